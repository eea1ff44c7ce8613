// The main menu, profile creation and the profile list over small packages,
// with real profiles and saves in the test's working folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FrontEndFixture.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Menus/Common/MNU_Widget.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCsaves.h"

using namespace frontendtest;

namespace {

// Drives the menu pages through their elements and checks what reaches the page stack, the
// manager's message fields, the profile files and the script messages in g_sent. The helpers write
// markup for single elements; the fixture's SetUp joins them into two packages and starts the
// front end with them. A test then creates the profiles it needs, shows a page, activates elements
// by name and reads the results back. Profiles and saves have to exist before the page is shown,
// because focus, labels and list rows are expected to match them.
std::string Edit(const std::string& name) {
    return "<EDITBOX><NAME>" + name + "</NAME><KEYFRAMES/><LIMIT>10</LIMIT><NEIGHBORS/></EDITBOX>";
}
// Four slots of 20 units, then a footer 20 high that steps on.
std::string List(const std::string& name) {
    const std::string link = "</PACKAGE><AREA>";
    return "<LIST><NAME>" + name + "</NAME><KEYFRAMES/><BUTTONCOUNT>4</BUTTONCOUNT><ITEMLINK><PACKAGE>Main" + link +
           "A_Slot</AREA></ITEMLINK><FOOTERLINK><PACKAGE>Main" + link + "A_Foot</AREA></FOOTERLINK><NEIGHBORS/></LIST>";
}
// An area with one placeholder of 100 by 20 units. The list takes it for its slots and its footer,
// so the pointer positions in the tests depend on this size: four slots cover 20 to 100 and the
// footer 100 to 120.
std::string Strip(const std::string& name) {
    return Area("AREA", name,
                "<PLACEHOLDER><NAME>R</NAME><KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><LEFT>0</LEFT>"
                "<RIGHT>100</RIGHT><TOP>0</TOP><BOTTOM>20</BOTTOM></K></KEYFRAMES></PLACEHOLDER>");
}
// One button per name, joined in the order given; no names give an empty string.
std::string Buttons(const std::vector<std::string>& names, const std::string& package) {
    std::string out;
    for (const std::string& n : names) out += Btn(n, package);
    return out;
}

struct ProfilePages : FrontEndWithProfiles {
    void SetUp() override {
        FrontEndWithProfiles::SetUp();
        // The message boxes live in the common package, because pages of the main menu package
        // open them. Their button names matter: the tests answer a box by activating "OK", "Yes"
        // or "No" on whatever page is then on top.
        const std::string common = Area("PAGE", "P_MessageBoxOK", TextEl("Text") + Btn("OK", "Common")) +
                                   Area("PAGE", "P_MessageBoxYN", TextEl("Text") + Buttons({"Yes", "No"}, "Common")) +
                                   Page("P_Options", "Common", {"Back"});
        const std::string main =
            Area("PAGE", "P_MainMenu",
                 Buttons({"NewGame", "LoadGame", "Options", "Credits", "Quit", "Back"}, "Main") +
                     TextEl("SpecialLoad")) +
            Area("PAGE", "P_CreateProfile", Edit("ProfileName") + Buttons({"Create", "Back"}, "Main")) +
            Area("PAGE", "P_ProfileMenu", List("ProfileList") + Buttons({"Select", "CreateNew", "Delete", "Quit"}, "Main")) +
            Page("P_LoadSavedGame", "Main", {"Back"}) + Strip("A_Slot") + Strip("A_Foot");
        // The create page has one "Back" button but two texts for it: "Back" is shown while
        // profiles exist, "Quit" when there are none and leaving the page means leaving the game.
        Start(common, main, "", "[P_CreateProfile]\r\nBack=Go back\r\nQuit=Leave\r\n");
    }
    void TearDown() override {
        // The quit flag is a global that outlives the fixture. The test that answers "Yes" to
        // quitting leaves it at 1, so it is cleared for the next one.
        ENG_gb_Quit = 0;
        FrontEndWithProfiles::TearDown();
    }
    // Name of the focused element of the page on the stack, or an empty string when there is no
    // page or nothing has the focus.
    std::string Focused() {
        MNU_CPage* p = root_->GetPageStack().GetPage(false);
        return p && p->m_pFocused ? p->m_pFocused->GetName() : "";
    }
    // Looked up anew on each call instead of being kept, so it follows the page now shown. Null
    // when the element is absent or its widget is of another type.
    MNU_CEditBox* NameBox() {
        MNU_CElement* e = PCMenu_FindTopElement("ProfileName");
        return e ? dynamic_cast<MNU_CEditBox*>(e->GetWidget()) : nullptr;
    }
    MNU_CList* ProfileList() {
        MNU_CElement* e = PCMenu_FindTopElement("ProfileList");
        return e ? dynamic_cast<MNU_CList*>(e->GetWidget()) : nullptr;
    }
    // Label of the current row, or an empty string without a list or with a negative row. The row
    // is not checked against the item count, so a test that sets m_iCurrent must keep it in range.
    std::string Current() {
        MNU_CList* l = ProfileList();
        if (!l || l->m_iCurrent < 0) return "";
        return Narrow(l->m_Items[static_cast<size_t>(l->m_iCurrent)].m_Label);
    }
    // Puts the text into the field directly, without key events. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void Type(const std::u16string& name) {
        ASSERT_NE(NameBox(), nullptr);
        NameBox()->SetText(name);
    }
    // A profile on disk, listed.
    static void AddProfile(const std::u16string& name) {
        // Zero is the success result here, unlike the calls that return true.
        ASSERT_EQ(PCHD_AddProfile(name.c_str()), 0);
    }
    std::string CurrentProfile() {
        const PCHD_ProfileEntry* e = PCHD_GetCurrentProfile();
        return e ? Narrow(e->awc_Name) : "";
    }
};

TEST_F(ProfilePages, NamesAreCheckedWithTheirBoxesAndTheTypedNameStays) {
    // One profile has to exist before the page opens: it decides the label of "Back" and is the
    // duplicate that the last case runs into.
    AddProfile(u"Anna");
    manager->ShowPage(PCMenu_P_CreateProfile, false, true);
    EXPECT_EQ(Top(), "P_CreateProfile");
    MNU_CElement* back = PCMenu_FindTopElement("Back");
    EXPECT_EQ(Narrow(dynamic_cast<MNU_CButtonInstance*>(back->GetWidget())->GetLabel()), "Go back")
        << "profiles exist: back, not quit";
    // An empty name, a name with a space, one with a letter outside ASCII and one already taken.
    // Only the last box names the profile, so the others must leave the argument empty.
    struct Case {
        std::u16string name;
        const char* box;
        const char* argument;
    } cases[] = {
        {u"", "ProfileEmptyName", ""},
        {u"Bad Name", "ProfileInvalidName", ""},
        {u"\u00C9va", "ProfileInvalidName", ""},
        {u"Anna", "ProfileAlreadyExists", "Anna"},
    };
    for (const Case& c : cases) {
        // Cleared in each round so that the argument checked below can only come from this round's
        // box.
        manager->m_MessageArgs[0].clear();
        Type(c.name);
        Element("Create")->Activate();
        EXPECT_EQ(Top(), "P_MessageBoxOK") << Narrow(c.name);
        EXPECT_EQ(manager->m_MessageKey, c.box) << Narrow(c.name);
        EXPECT_EQ(manager->m_MessageArgs[0], c.argument) << Narrow(c.name);
        Element("OK")->Activate();
        ASSERT_EQ(Top(), "P_CreateProfile");
        EXPECT_EQ(Narrow(NameBox()->GetText()), Narrow(c.name)) << "kept after the box";
    }
    // None of the four refused names left a profile behind; Anna is still the only one.
    EXPECT_EQ(PCHD_GetProfileCount(), 1u);

    // Enter released in the field creates it as "Create" does.
    Type(u"Hero1");
    EXPECT_TRUE(Element("ProfileName")->OnKeyUp({13, 0}));
    EXPECT_EQ(Top(), "P_MainMenu");
    EXPECT_EQ(CurrentProfile(), "Hero1");
    EXPECT_TRUE(manager->m_bProfileSelected);
    EXPECT_TRUE(std::filesystem::is_directory(ProfilesDir() + "/Hero1"));

    // A new visit starts with an empty field.
    Element("Back")->Activate();
    ASSERT_EQ(Top(), "P_ProfileMenu");
    Element("CreateNew")->Activate();
    ASSERT_EQ(Top(), "P_CreateProfile");
    EXPECT_TRUE(NameBox()->GetText().empty());
    // "Back" on the main menu gave Hero1 up, and opening the create page selects nothing in its
    // place.
    EXPECT_FALSE(manager->m_bProfileSelected);
}

TEST_F(ProfilePages, WithoutProfilesBackAsksToQuit) {
    manager->ShowPage(PCMenu_P_CreateProfile, false, true);
    MNU_CElement* back = PCMenu_FindTopElement("Back");
    EXPECT_EQ(Narrow(dynamic_cast<MNU_CButtonInstance*>(back->GetWidget())->GetLabel()), "Leave");
    Element("Back")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "ConfirmQuit");
    // The box opens with "No" focused, so confirming it without moving does not quit.
    EXPECT_STREQ(root_->GetPageStack().GetPage(false)->m_pFocused->GetName(), "No");
    Element("No")->Activate();
    EXPECT_EQ(Top(), "P_CreateProfile");
    EXPECT_EQ(ENG_gb_Quit, 0u);
    Element("Back")->Activate();
    Element("Yes")->Activate();
    EXPECT_EQ(ENG_gb_Quit, 1u);
    EXPECT_TRUE(manager->IsClosed());
}

TEST_F(ProfilePages, TheMainMenuFocusesLoadGameOnlyWithSaves) {
    AddProfile(u"Hero");
    // Saves belong to the selected profile, so one is selected before the menu looks for them and
    // before any are written.
    PCHD_SelectProfile(u"Hero");
    manager->ShowPage(PCMenu_P_MainMenu, false, true);
    EXPECT_EQ(Focused(), "NewGame");
    EXPECT_FALSE(Element("LoadGame")->IsEnabled());
    EXPECT_FALSE(PCMenu_FindTopElement("SpecialLoad")->m_bVisible);
    // The menu is closed and shown again because focus and the state of "LoadGame" are expected to
    // be worked out when the page opens.
    manager->CloseAllPages();

    const std::vector<uint8_t> state(PCHD_SAVE_DATA_SIZE, 7);
    // Slot -1 asks for a new save, so the two calls give two saves instead of one written twice.
    ASSERT_TRUE(PCHD_SaveGame(-1, 1, state.data(), PCHD_SAVE_DATA_SIZE));
    ASSERT_TRUE(PCHD_SaveGame(-1, 2, state.data(), PCHD_SAVE_DATA_SIZE));
    // The list is dropped from memory first, so the count of 2 below has to come from a later
    // listing.
    PCHD_FreeSaveList();
    manager->ShowPage(PCMenu_P_MainMenu, false, true);
    EXPECT_EQ(PCHD_GetSaveCount(), 2u);
    EXPECT_EQ(Focused(), "LoadGame");
    EXPECT_TRUE(Element("LoadGame")->IsEnabled());
    EXPECT_TRUE(Element("LoadGame")->IsOver()) << "the pointer is placed on it";
    Element("LoadGame")->Activate();
    EXPECT_EQ(Top(), "P_LoadSavedGame");
}

TEST_F(ProfilePages, NewGameTellsTheScriptsAndLetsThePackageGo) {
    AddProfile(u"Hero");
    manager->ShowPage(PCMenu_P_MainMenu, false, true);
    Element("NewGame")->Activate();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].i_Type, 50);
    EXPECT_EQ(g_sent[0].i_Id, 999);
    // The parameter is compared as unsigned, so the hexadecimal constant matches bit for bit
    // whatever the field's sign.
    EXPECT_EQ(static_cast<uint32_t>(g_sent[0].i_Param), 0x0B0044C9u);
    EXPECT_TRUE(manager->IsClosed());
    EXPECT_TRUE(manager->m_bReleaseMainMenu);
    // Leaving the menu only marks package 1 for release. It stays loaded until
    // ReleasePendingPackages runs, which the two checks around that call pin down.
    EXPECT_TRUE(manager->IsPackageLoaded(1));
    manager->ReleasePendingPackages();  // the next frame
    EXPECT_FALSE(manager->IsPackageLoaded(1));

    // "Credits" leaves the same way with its own message.
    g_sent.clear();
    manager->ShowPage(PCMenu_P_MainMenu, false, true);
    Element("Credits")->Activate();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].i_Id, 2007);
    EXPECT_TRUE(manager->m_bReleaseMainMenu);
}

TEST_F(ProfilePages, TheListReopensOnTheLastChosenProfile) {
    // The names are in alphabetical order, so the rows are known: Anna 0, Bert 1, Cleo 2.
    for (const char16_t* n : {u"Anna", u"Bert", u"Cleo"}) AddProfile(n);
    manager->ShowPage(PCMenu_P_ProfileMenu, false, true);
    ASSERT_NE(ProfileList(), nullptr);
    ASSERT_EQ(ProfileList()->m_Items.size(), 3u);
    EXPECT_EQ(Current(), "Anna") << "none chosen yet: the first";
    EXPECT_TRUE(ProfileList()->m_bShowCurrent);
    EXPECT_TRUE(ProfileList()->m_bShowUnfocused);
    // The row is set directly, then the list is activated as a click or Enter would do; after that
    // Bert must be the chosen name.
    ProfileList()->m_iCurrent = 1;
    Element("ProfileList")->Activate();
    EXPECT_EQ(PCMenu_GetChosenProfileName(), "Bert");
    Element("Select")->Activate();
    EXPECT_EQ(Top(), "P_MainMenu");
    EXPECT_EQ(CurrentProfile(), "Bert");
    EXPECT_TRUE(manager->m_bProfileSelected);

    // "Back" on the main menu: the list again, the profile given up.
    Element("Back")->Activate();
    EXPECT_EQ(Top(), "P_ProfileMenu");
    EXPECT_EQ(CurrentProfile(), "");
    EXPECT_FALSE(manager->m_bProfileSelected);
    // The selected profile is gone, but the chosen name is kept apart from it and still places the
    // list on Bert.
    EXPECT_EQ(Current(), "Bert");

    // After a game and its package reload, still Bert.
    manager->CloseAllPages();
    // Sets by hand the mark that "NewGame" leaves, so the next call drops the package and the list
    // with it. Bert must therefore be remembered outside the list.
    manager->m_bReleaseMainMenu = true;
    manager->ReleasePendingPackages();
    manager->ShowPage(PCMenu_P_ProfileMenu, false, true);
    EXPECT_EQ(Current(), "Bert");
}

TEST_F(ProfilePages, DeletingProfiles) {
    AddProfile(u"Anna");
    AddProfile(u"Bert");
    manager->ShowPage(PCMenu_P_ProfileMenu, false, true);
    ProfileList()->m_iCurrent = 1;
    Element("ProfileList")->Activate();
    Element("Delete")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "ConfirmProfileDelete");
    EXPECT_EQ(manager->m_MessageArgs[0], "Bert");
    Element("Yes")->Activate();
    EXPECT_EQ(Top(), "P_ProfileMenu");
    EXPECT_EQ(PCHD_GetProfileCount(), 1u);
    EXPECT_FALSE(std::filesystem::exists(ProfilesDir() + "/Bert"));
    // The rows are filled again after the deletion, and the current row falls back to the profile
    // that is left.
    ASSERT_EQ(ProfileList()->m_Items.size(), 1u);
    EXPECT_EQ(Current(), "Anna");

    // The last one gone: a profile must be made.
    Element("Delete")->Activate();
    Element("Yes")->Activate();
    EXPECT_EQ(PCHD_GetProfileCount(), 0u);
    EXPECT_EQ(Top(), "P_CreateProfile");
}

TEST_F(ProfilePages, AProfileThatFailsToLoadIsRewrittenAndReported) {
    AddProfile(u"Anna");
    // Cut to 10 bytes, the profile file still exists and is listed but can no longer be loaded.
    std::filesystem::resize_file(ProfilesDir() + "/Anna/Profile.DAT", 10);
    manager->ShowPage(PCMenu_P_ProfileMenu, false, true);
    Element("Select")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "ProfileLoadError");
    EXPECT_EQ(Count("[Error] Profile load failed -> using default options\r\n"), 1u);
    EXPECT_GT(std::filesystem::file_size(ProfilesDir() + "/Anna/Profile.DAT"), 10u) << "written again";
    Element("OK")->Activate();
    EXPECT_EQ(Top(), "P_ProfileMenu");
    // The first try replaced the damaged file with default options, so the same selection now goes
    // through to the main menu.
    Element("Select")->Activate();
    EXPECT_EQ(Top(), "P_MainMenu") << "the second try loads";
}

TEST_F(ProfilePages, HeldArrowRepeatsAfterFourTenthsThenEveryFifteenHundredths) {
    // Eight profiles give rows 0 to 7, enough for the highest row reached below.
    for (const char16_t* n : {u"A1", u"A2", u"A3", u"A4", u"A5", u"A6", u"A7", u"A8"}) AddProfile(n);
    manager->ShowPage(PCMenu_P_ProfileMenu, false, true);
    MNU_CFocusable* list = Element("ProfileList");
    ASSERT_NE(list, nullptr);
    MNU_CPageStack& stack = root_->GetPageStack();
    list->GetWidget()->OnKeyDown(list, {40, 0});  // the press steps once itself
    EXPECT_EQ(ProfileList()->m_iCurrent, 1);
    std::vector<int32_t> seen;
    // The fourth frame ends at 0.5 s, the first time past 0.4 s, and moves row 1 to 2. The sixth,
    // eighth and tenth frames each add one more, which ends at row 5.
    for (int i = 0; i < 10; ++i) {
        stack.Update(0.125f);
        seen.push_back(ProfileList()->m_iCurrent);
    }
    // Past 0.4 s: a step; then one past each 0.15 s (at 0.125 s frames: every
    // second frame).
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 1, 2, 2, 3, 3, 4, 4, 5}));
    list->GetWidget()->OnKeyUp(list, {40, 0});
    for (int i = 0; i < 10; ++i) stack.Update(0.125f);
    EXPECT_EQ(ProfileList()->m_iCurrent, 5) << "released: no more steps";

    // The left button held on the footer (100-120, under the four slots)
    // steps the same way until the pointer leaves it or the button comes up.
    ASSERT_EQ(ProfileList()->PartAt(50, 110), MNU_CList::PART_FOOTER);
    list->GetWidget()->OnPointerDown(list, {1, 50, 110});
    // Four frames make 0.5 s: past the first delay but too short for a second step, so row 5
    // becomes 6.
    for (int i = 0; i < 4; ++i) stack.Update(0.125f);
    EXPECT_EQ(ProfileList()->m_iCurrent, 6);
    list->GetWidget()->OnPointerMove(list, {1, 50, 30});  // onto an entry
    for (int i = 0; i < 4; ++i) stack.Update(0.125f);
    EXPECT_EQ(ProfileList()->m_iCurrent, 6) << "off the footer";
    // A new press starts the delay over, so four more frames again give exactly one step.
    list->GetWidget()->OnPointerDown(list, {1, 50, 110});
    for (int i = 0; i < 4; ++i) stack.Update(0.125f);
    EXPECT_EQ(ProfileList()->m_iCurrent, 7);
    list->GetWidget()->OnPointerUp(list, {1, 50, 110});
    for (int i = 0; i < 4; ++i) stack.Update(0.125f);
    EXPECT_EQ(ProfileList()->m_iCurrent, 7) << "button up";
}

}  // namespace
