// The load and save pages over real saves of a profile in the test's folder,
// and the save confirmation page of the scripts' save question.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FrontEndFixture.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "MenuRenderer.h"
#include "Menus/Common/MNU_Widget.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCsaves.h"
#include "PCShell/PCtimer.h"
#include "ProfileWriter.h"

using namespace frontendtest;
using qartools::SaveFile;

namespace {

// Runs the load, save and save confirmation pages against save files on disk and checks rows,
// pictures, questions and the messages sent to the scripts. The fixture builds the packages,
// selects a profile and records drawing through a renderer that keeps its calls. WriteSave puts
// files with chosen save point, play time and date into the profile's folder, which must happen
// before a page is shown, since the page lists them on opening. Tests then activate elements by
// name and read the list, the manager's flags and g_sent.
std::string List(const std::string& name, const std::string& package) {
    const std::string link = "</PACKAGE><AREA>";
    return "<LIST><NAME>" + name + "</NAME><KEYFRAMES/><BUTTONCOUNT>4</BUTTONCOUNT><ITEMLINK><PACKAGE>" + package + link +
           "A_Slot</AREA></ITEMLINK><NEIGHBORS/></LIST>";
}
// An area with one placeholder of 100 by 20 units that serves as a list slot. The double click
// test relies on the height when it picks its pointer positions.
std::string Strip(const std::string& name) {
    return Area("AREA", name,
                "<PLACEHOLDER><NAME>R</NAME><KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION><LEFT>0</LEFT>"
                "<RIGHT>100</RIGHT><TOP>0</TOP><BOTTOM>20</BOTTOM></K></KEYFRAMES></PLACEHOLDER>");
}
// The picture's place: 320..480 x 100..220 in menu units.
std::string Picture() {
    return "<PLACEHOLDER><NAME>SPImage</NAME><KEYFRAMES><K><IDX>0</IDX><INTERPOLATION>None</INTERPOLATION>"
           "<LEFT>320</LEFT><RIGHT>480</RIGHT><TOP>100</TOP><BOTTOM>220</BOTTOM></K></KEYFRAMES></PLACEHOLDER>";
}
// One button per name, in the order given, all linked to the same package.
std::string Buttons(const std::vector<std::string>& names, const std::string& package) {
    std::string out;
    for (const std::string& n : names) out += Btn(n, package);
    return out;
}

// The day is the same for all saves, so only the time can order them. The weekday is a free
// argument that need not fit the date, which lets a test show that sorting ignores it.
plat::LocalTime At(uint16_t weekday, uint16_t hour, uint16_t minute, uint16_t second = 0, uint16_t ms = 0) {
    return plat::LocalTime{2025, 3, weekday, 3, hour, minute, second, ms};
}

struct SaveLoadPages : FrontEndWithProfiles {
    std::unique_ptr<menutest::RecordingRenderer> renderer;

    void SetUp() override {
        FrontEndWithProfiles::SetUp();
        renderer = std::make_unique<menutest::RecordingRenderer>();
        // Twice the 640 by 480 menu units in both directions, so a picture edge at 320 units is
        // expected at pixel 640.
        renderer->screen_width = 1280;
        renderer->screen_height = 960;
        const std::string common = Area("PAGE", "P_MessageBoxOK", TextEl("Text") + Btn("OK", "Common")) +
                                   Area("PAGE", "P_MessageBoxYN", TextEl("Text") + Buttons({"Yes", "No"}, "Common"));
        const std::string main =
            Area("PAGE", "P_MainMenu", Buttons({"NewGame", "LoadGame"}, "Main")) +
            Area("PAGE", "P_LoadSavedGame",
                 List("SaveLoadList", "Main") + Buttons({"Load", "Delete", "Back"}, "Main") + Picture()) +
            Strip("A_Slot");
        // The slot strip is defined in this package too, because the save list's item link names
        // InGame, not Main.
        const std::string in_game =
            Area("PAGE", "P_SaveGame",
                 List("SaveList", "InGame") + Buttons({"Save", "Delete", "Back"}, "InGame") + TextEl("SaveGameDesc") +
                     Picture()) +
            Area("PAGE", "P_SaveConfirmation", Buttons({"Yes", "No", "ReplayVision"}, "InGame")) + Strip("A_Slot");
        // Each page has its own time format, and the save page also has the label of its new save
        // row. Only pictures 0, 1 and 4 are supplied, the table entries that the saves in these
        // tests lead to.
        Start(common, main, in_game,
              "[P_LoadSavedGame]\r\nSaveTime=%dh%02d\r\n[P_SaveGame]\r\nSaveTime=%dh%02d\r\nEmptySlot=New save\r\n",
              {{"menu/texture/savepoints/sp_00.dds", "zero"},
               {"menu/texture/savepoints/sp_01.dds", "one"},
               {"menu/texture/savepoints/sp_04.dds", "four"}});
        ASSERT_EQ(PCHD_AddProfile(u"Hero"), 0);
        // The pages list the saves of the selected profile, so it is selected before any test
        // opens one.
        ASSERT_TRUE(PCHD_SelectProfile(u"Hero"));
        ENG_gb_Paused = 0;
    }
    void TearDown() override {
        // The manager goes first and the pages' own state second, both while the renderer still
        // exists, because a page can still hold a picture the renderer made.
        manager.reset();
        PCMenu_ResetSaveLoadPages();
        renderer.reset();
        ENG_gb_Paused = 0;
        FrontEndWithProfiles::TearDown();
    }
    // Writes the file itself instead of saving through the game, so that a test can choose the
    // save point, play seconds and date. The number n only names the file.
    static void WriteSave(int n, uint32_t point, uint32_t seconds, plat::LocalTime date) {
        SaveFile s;
        s.savePoint = point;
        s.gameSeconds = seconds;
        s.date = date;
        s.data.assign(PCHD_SAVE_DATA_SIZE, 0);
        std::string dir = PCHD_GetProfileDir(u"Hero");
        // The folder comes with backslashes; slashes are taken as separators by std::filesystem on
        // every platform.
        for (char& c : dir) {
            if (c == '\\') c = '/';
        }
        std::filesystem::create_directories(dir);
        const auto bytes = s.Build();
        // Binary mode keeps bytes that look like line ends unchanged. The stream is a temporary,
        // so the file is closed at the end of this statement, before any page reads it.
        std::ofstream(dir + "/Save" + std::to_string(n) + ".SAV", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Null when the top page has no such element or the element is no list.
    MNU_CList* TheList(const char* name) {
        MNU_CElement* e = PCMenu_FindTopElement(name);
        return e ? dynamic_cast<MNU_CList*>(e->GetWidget()) : nullptr;
    }
    // Text of one cell, or an empty string when the row has fewer columns. The row itself must
    // exist.
    static std::string Column(const MNU_CList* l, size_t row, size_t column) {
        const MenuListEntry& e = l->m_Items[row];
        return column < e.m_Columns.size() ? Narrow(e.m_Columns[column].m_Text) : "";
    }
    // The value behind each row: the index of its save, or -1 for the new save row of the save
    // page. It is also what goes to the scripts as the message parameter.
    static std::vector<int32_t> Values(const MNU_CList* l) {
        std::vector<int32_t> out;
        for (const MenuListEntry& e : l->m_Items) out.push_back(static_cast<int32_t>(e.m_UserValue));
        return out;
    }
    // Draws the picture element and gives the quads it drew.
    std::vector<menutest::Quad> DrawPicture() {
        // Emptied first so that the result holds this drawing alone.
        renderer->quads.clear();
        MNU_CElement* e = PCMenu_FindTopElement("SPImage");
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void; the null check
        // after it keeps the draw call from running on nothing.
        EXPECT_NE(e, nullptr);
        if (e) e->Draw();
        return renderer->quads;
    }
    // Counts over all calls recorded since the renderer was made, as DrawPicture clears only the
    // quads. A second drawing that loaded the picture again would show up here as 2.
    size_t Created(const std::string& name) const {
        size_t n = 0;
        for (const auto& c : renderer->calls) n += c.op == "create" && c.name == name;
        return n;
    }
};

TEST_F(SaveLoadPages, LoadListNewestFirstWithTimeAndCompletion) {
    // Three saves share 10:05:00 and differ only in milliseconds: 0, 900 and 100. Newest first is
    // therefore save 2, 3, 1 and then save 0 from 10:00.
    WriteSave(0, 0, 60, At(6, 10, 0));
    WriteSave(1, 5, 3725, At(0, 10, 5));
    WriteSave(2, 2, 7200, At(0, 10, 5, 0, 900));
    WriteSave(3, 1, 1, At(0, 10, 5, 0, 100));
    manager->ShowPage(PCMenu_P_LoadSavedGame, false, true);
    MNU_CList* list = TheList("SaveLoadList");
    ASSERT_NE(list, nullptr);
    // Each entry is known by its play seconds. The weekday of the 10:00 save
    // is the larger: it must not count.
    std::vector<uint32_t> seconds;
    for (int32_t value : Values(list)) {
        uint32_t point = 0, s = 0;
        plat::LocalTime date{};
        ASSERT_TRUE(PCHD_GetSaveInfo(static_cast<uint32_t>(value), point, s, date));
        seconds.push_back(s);
    }
    EXPECT_EQ(seconds, (std::vector<uint32_t>{7200, 1, 3725, 60}));
    ASSERT_EQ(list->m_ColumnNames, (std::vector<std::string>{"Caption", "Time", "Pct"}));
    // 3725 seconds are one hour and 125 seconds, so two whole minutes; the remaining 5 seconds are
    // dropped.
    EXPECT_EQ(Column(list, 2, 1), "1h02");
    EXPECT_EQ(Column(list, 0, 1), "2h00");
    // Save points 2, 1, 5 and 0 read table entries 1, 1, 4 and 0.
    EXPECT_EQ(Column(list, 0, 2), "2%");
    EXPECT_EQ(Column(list, 1, 2), "2%");
    EXPECT_EQ(Column(list, 2, 2), "10%");
    EXPECT_EQ(Column(list, 3, 2), "0%");
    EXPECT_EQ(list->m_iCurrent, 0);
    EXPECT_TRUE(list->m_bShowCurrent);
    EXPECT_TRUE(list->m_bShowUnfocused);
}

TEST_F(SaveLoadPages, SavePointsPickTheirTableEntriesAndPictures) {
    struct Case {
        uint32_t point;
        int32_t index;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {5, 4}, {42, 41}, {43, -1}, {200, -1}};
    // Points 1 and 2 share entry 1, so the later points checked here sit one entry lower: 5 gives
    // 4 and 42 gives 41. From 43 on the cases expect -1, no entry.
    for (const Case& c : cases) EXPECT_EQ(PCMenu_SavePointTableIndex(c.point), c.index) << c.point;

    // Save point 5 reads table entry 4, hence the picture sp_04.dds.
    WriteSave(0, 5, 10, At(1, 9, 0));
    manager->ShowPage(PCMenu_P_LoadSavedGame, false, true);
    std::vector<menutest::Quad> quads = DrawPicture();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Created("sp_04.dds"), 1u);
    const menutest::Quad& q = quads[0];
    EXPECT_FLOAT_EQ(q.x0, 640.0f);
    EXPECT_FLOAT_EQ(q.x1, 960.0f);
    EXPECT_FLOAT_EQ(q.y0, 200.0f);
    EXPECT_FLOAT_EQ(q.y1, 440.0f);
    EXPECT_FLOAT_EQ(q.tu0, 0.0f);
    EXPECT_FLOAT_EQ(q.tu1, 1.0f);
    // An eighth is cut off at the top and at the bottom. The three quarters left of a square
    // picture have the 4 to 3 shape of its place, 160 by 120 units.
    EXPECT_FLOAT_EQ(q.tv0, 0.125f);
    EXPECT_FLOAT_EQ(q.tv1, 0.875f);
    EXPECT_EQ(q.c[0], 0xFFFFFFFFu);
    EXPECT_EQ(q.c[3], 0xFFFFFFFFu);
    EXPECT_EQ(q.blend, 0u);
    // Drawn again: the same picture, not loaded twice.
    EXPECT_EQ(DrawPicture().size(), 1u);
    EXPECT_EQ(Created("sp_04.dds"), 1u);
    // Leaving the page lets the picture go before its package can.
    Element("Back")->Activate();
    EXPECT_EQ(Top(), "");
    EXPECT_EQ(renderer->RefCount("sp_04.dds"), 0);
}

TEST_F(SaveLoadPages, ASavePointBeyondTheTableListsWithoutPictureOrCaption) {
    TextFile captions(0x0B004F7D, {"Gate", "Quay", "Pier", "Tower"});
    // The save with the point beyond the table is the newer one, so it is row 0, the current row
    // whose picture would be drawn.
    WriteSave(0, 200, 10, At(1, 9, 0));
    WriteSave(1, 3, 10, At(1, 8, 0));
    manager->ShowPage(PCMenu_P_LoadSavedGame, false, true);
    MNU_CList* list = TheList("SaveLoadList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_Items.size(), 2u);
    EXPECT_EQ(Narrow(list->m_Items[0].m_Label), "");
    EXPECT_EQ(Column(list, 0, 2), "0%");
    EXPECT_EQ(Narrow(list->m_Items[1].m_Label), "Tower") << "save point 3 names caption entry 3";
    EXPECT_EQ(Column(list, 1, 0), "Tower");
    EXPECT_TRUE(DrawPicture().empty());
    // Not a single texture was made in the whole test, so no picture was even tried for the
    // missing entry.
    for (const auto& c : renderer->calls) EXPECT_NE(c.op, "create") << c.name;
}

TEST_F(SaveLoadPages, LoadingDeletingAndDoubleClicks) {
    // Save 1 is half an hour newer than save 0 and therefore the current row when the page opens.
    WriteSave(0, 1, 10, At(1, 9, 0));
    WriteSave(1, 1, 10, At(1, 9, 30));
    // The main menu lies under the load page, so the test can tell whether loading closes one page
    // or all of them.
    manager->ShowPage(PCMenu_P_MainMenu, false, true);
    manager->ShowPage(PCMenu_P_LoadSavedGame, false, true);
    // "No" to the delete question keeps both.
    Element("Delete")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "SaveDeleteConfirm");
    Element("No")->Activate();
    ASSERT_EQ(Top(), "P_LoadSavedGame");
    EXPECT_EQ(PCHD_GetSaveCount(), 2u);
    // "Yes" deletes the current (newest) one; the other stays listed.
    Element("Delete")->Activate();
    Element("Yes")->Activate();
    ASSERT_EQ(Top(), "P_LoadSavedGame");
    EXPECT_EQ(Values(TheList("SaveLoadList")), (std::vector<int32_t>{0}));
    // Double click on empty list space does nothing; on an entry it loads.
    MNU_CElement* list_element = PCMenu_FindTopElement("SaveLoadList");
    auto* list_focus = dynamic_cast<MNU_CFocusable*>(list_element);
    ASSERT_NE(list_focus, nullptr);
    MNU_CList* list = TheList("SaveLoadList");
    // Four slots of 20 units from 20 down, one entry.
    list->Layout();
    // The slots run from 20 to 100, so 90 is inside the fourth one, but a single entry fills only
    // the first. PartAt gives a negative part there and row 0 at 30.
    MNU_tdst_PointerEvent empty{1, 50, 90};
    ASSERT_LT(list->PartAt(empty.w_X, empty.w_Y), 0);
    list_focus->OnDoubleClick(empty);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(Top(), "P_LoadSavedGame");
    MNU_tdst_PointerEvent on{1, 50, 30};
    ASSERT_EQ(list->PartAt(on.w_X, on.w_Y), 0);
    list_focus->OnDoubleClick(on);
    ASSERT_EQ(g_sent.size(), 1u);
    // Message 21 asks for a load, and its parameter is the index of the save.
    EXPECT_EQ(g_sent[0].i_Id, 21);
    EXPECT_EQ(g_sent[0].i_Param, 0);
    EXPECT_TRUE(manager->m_bLoadStarted);
    EXPECT_TRUE(manager->m_bReleaseMainMenu);
    EXPECT_EQ(Top(), "");
    EXPECT_EQ(PCHD_GetSaveCount(), 1u) << "the list stays for the scripts' load";
}

TEST_F(SaveLoadPages, DeletingTheLastSaveClosesTheLoadPage) {
    WriteSave(0, 1, 10, At(1, 9, 0));
    manager->ShowPage(PCMenu_P_MainMenu, false, true);
    manager->ShowPage(PCMenu_P_LoadSavedGame, false, true);
    Element("Delete")->Activate();
    Element("Yes")->Activate();
    // With no save left there is nothing to show, so the page gives way to the main menu under it.
    EXPECT_EQ(Top(), "P_MainMenu");
    EXPECT_EQ(PCHD_GetSaveCount(), 0u);
}

TEST_F(SaveLoadPages, SavePageStartsWithTheNewSaveOfTheCurrentGame) {
    TextFile captions(0x0B004F7D, {"Gate", "Quay", "Pier", "Tower", "Bridge", "Well"});
    WriteSave(0, 1, 10, At(1, 9, 0));
    // The new save row has no file to read. Its time comes from the running game, 3725 seconds,
    // and its percentage and picture from the current save point, 5.
    PCTimer_SetGameTimeSeconds(3725);
    PCHD_SetCurrentSaveSlot(5);
    manager->ShowPage(PCMenu_P_SaveGame, false, true);
    MNU_CList* list = TheList("SaveList");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(manager->m_bInGameMenuOpen);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{-1, 0}));
    EXPECT_EQ(Narrow(list->m_Items[0].m_Label), "New save");
    EXPECT_EQ(Column(list, 0, 1), "1h02");
    EXPECT_EQ(Column(list, 0, 2), "10%");
    EXPECT_EQ(Narrow(list->m_Items[1].m_Label), "Quay");
    // The new save row is current at first, and there is nothing in it to delete.
    EXPECT_FALSE(Element("Delete")->IsEnabled());
    MNU_CElement* desc = PCMenu_FindTopElement("SaveGameDesc");
    // The caption is taken by the save point itself, entry 5, while the picture goes through the
    // table to entry 4.
    EXPECT_EQ(Narrow(dynamic_cast<MNU_CText*>(desc->GetWidget())->GetString()), "Well");
    // The new save's picture is the current save point's.
    EXPECT_EQ(DrawPicture().size(), 1u);
    EXPECT_EQ(Created("sp_04.dds"), 1u);
    // Moving to the old save enables "Delete" and blanks the description.
    list->m_iCurrent = 1;
    // Setting m_iCurrent tells the page nothing; its next update notices the other row and adjusts
    // the button and the description.
    manager->GetPage(PCMenu_P_SaveGame)->Update(0.01f);
    EXPECT_TRUE(Element("Delete")->IsEnabled());
    EXPECT_EQ(Narrow(dynamic_cast<MNU_CText*>(desc->GetWidget())->GetString()), " ");
}

TEST_F(SaveLoadPages, OverwritingAsksAndNoKeepsThePageAsItWas) {
    WriteSave(0, 1, 10, At(1, 9, 0));
    // The game is paused beforehand so that the test can see which answer lets it go on.
    ENG_gb_Paused = 1;
    manager->ShowPage(PCMenu_P_SaveGame, false, true);
    MNU_CList* list = TheList("SaveList");
    ASSERT_NE(list, nullptr);
    list->m_iCurrent = 1;
    // A label no save would produce. If "No" made the page fill its list again, the caption would
    // replace it.
    list->m_Items[1].m_Label = u"marked";
    Element("Save")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "SaveOverwriteConfirm");
    Element("No")->Activate();
    ASSERT_EQ(Top(), "P_SaveGame");
    EXPECT_EQ(Narrow(list->m_Items[1].m_Label), "marked") << "not filled again";
    EXPECT_EQ(list->m_iCurrent, 1);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(ENG_gb_Paused, 1u);
    // Yes sends the save of that entry and lets the game go on.
    Element("Save")->Activate();
    Element("Yes")->Activate();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].i_Id, 20);
    EXPECT_EQ(g_sent[0].i_Param, 0);
    EXPECT_EQ(ENG_gb_Paused, 0u);
    EXPECT_TRUE(manager->m_bSaveStarted);
    EXPECT_EQ(Top(), "");
    EXPECT_EQ(PCHD_GetSaveCount(), 1u) << "kept for the scripts' overwrite";
}

TEST_F(SaveLoadPages, NewSaveAndBackOnTheSavePage) {
    ENG_gb_Paused = 1;
    manager->ShowPage(PCMenu_P_SaveGame, false, true);
    Element("Save")->Activate();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].i_Id, 20);
    // The new save row is the only one here, so "Save" sends -1 at once, with no question about
    // overwriting.
    EXPECT_EQ(g_sent[0].i_Param, -1);
    EXPECT_EQ(Top(), "");
    g_sent.clear();
    ENG_gb_Paused = 1;
    // This flag and the pause are put back by hand, as the save above changed them and the second
    // half starts from a fresh visit.
    manager->m_bSaveStarted = false;
    PCMenu_ShowScriptMenu(7);  // the id the cancel names
    manager->ShowPage(PCMenu_P_SaveGame, false, true);
    Element("Back")->Activate();
    ASSERT_EQ(g_sent.size(), 1u);
    // Cancelling sends the id of the script menu opened before, 7, both as the message id and as
    // its parameter.
    EXPECT_EQ(g_sent[0].i_Id, 7);
    EXPECT_EQ(g_sent[0].i_Param, 7);
    EXPECT_EQ(ENG_gb_Paused, 0u);
    EXPECT_EQ(Top(), "");
}

TEST_F(SaveLoadPages, SaveConfirmationWithTwoAndThreeChoices) {
    // Two choices: "No" asks first; Yes to that answers 2 and closes all.
    manager->m_bScriptBoxThreeChoices = false;
    ENG_gb_Paused = 1;
    manager->ShowPage(PCMenu_P_SaveConfirmation, false, true);
    EXPECT_TRUE(manager->m_bInGameMenuOpen);
    EXPECT_FALSE(Element("ReplayVision")->IsEnabled());
    // This is the page's own "No", which opens the question. The next "No" is the one in the box,
    // since elements are looked up on the top page.
    Element("No")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "SaveAbortConfirm");
    Element("No")->Activate();
    ASSERT_EQ(Top(), "P_SaveConfirmation");
    // Declining the question leaves the answer at 0, so the scripts have been told nothing yet.
    EXPECT_EQ(manager->m_ScriptBoxAnswer, 0u);
    Element("No")->Activate();
    Element("Yes")->Activate();
    EXPECT_EQ(manager->m_ScriptBoxAnswer, 2u);
    EXPECT_EQ(Top(), "");
    EXPECT_EQ(ENG_gb_Paused, 0u);
    EXPECT_FALSE(manager->m_bInGameMenuOpen);
    EXPECT_TRUE(manager->m_bReleaseInGame);

    // Three choices: the vision can be seen again (answer 3); "No" answers at once.
    manager->m_bReleaseInGame = false;
    // Set before the page is shown, since opening it decides whether "ReplayVision" is enabled.
    manager->m_bScriptBoxThreeChoices = true;
    manager->ShowPage(PCMenu_P_SaveConfirmation, false, true);
    EXPECT_TRUE(Element("ReplayVision")->IsEnabled());
    Element("ReplayVision")->Activate();
    EXPECT_EQ(manager->m_ScriptBoxAnswer, 3u);
    EXPECT_EQ(Top(), "");
    manager->ShowPage(PCMenu_P_SaveConfirmation, false, true);
    Element("No")->Activate();
    // With three choices no question comes in between: one press gives answer 2 and closes the
    // page.
    EXPECT_EQ(manager->m_ScriptBoxAnswer, 2u);
    EXPECT_TRUE(manager->m_bReleaseInGame);
    manager->ShowPage(PCMenu_P_SaveConfirmation, false, true);
    Element("Yes")->Activate();
    EXPECT_EQ(manager->m_ScriptBoxAnswer, 1u);
    EXPECT_EQ(Top(), "");
}

TEST(PlayTime, OnlyCountConversionsOfTheFormatAreHonoured) {
    // Hours fill the first conversion and minutes the second, so 59 seconds give "0:00" and 7200
    // with "%d%%" gives "2%". A third %d finds no value and stays as text, as do %s, %n and %x,
    // which would be undefined behaviour if printf got them with these integers.
    struct Case {
        const char* format;
        uint32_t seconds;
        const char* expected;
    } cases[] = {
        {"%dh%02d", 3725, "1h02"},
        {"%u:%02d", 59, "0:00"},
        {"%d%%", 7200, "2%"},
        {"%dh%02d and %d", 3725, "1h02 and %d"},
        {"%s %n %x", 3725, "%s %n %x"},
        {"", 3725, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PCMenu_FormatPlayTime(c.format, c.seconds), c.expected) << c.format;
}

}  // namespace
