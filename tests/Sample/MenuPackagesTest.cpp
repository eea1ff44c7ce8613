// The sample's menu packages, read out of the built folder's data pack
// through the menu root as the front end will load them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Area.h"
#include "Menus/Common/MNU_Package.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PClocalsettings.h"
#include "Platform/Kernel/Kernel.h"
#include "SampleFolder.h"

namespace {

using sampletest::SampleFolder;

// A global because the assert handler is a plain function and can carry no state of its own.
// Nothing here empties it between tests, so an entry made in one test is still there for the next
// in the same process.
std::vector<std::string> g_asserts;
// Returns after noting the expression, so the menu code runs on past a failed assert and the test
// reports it at its end.
void RecordAssert(const char* expression, const char*, int) { g_asserts.emplace_back(expression); }

// Runs each test from inside the built game folder, with the data pack and the local settings
// open. TearDown takes these down in the reverse order and goes back to the earlier folder;
// googletest calls it even after a fatal failure in SetUp.
class SampleMenus : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Built()) << game_.output();
        previous_ = plat::CurrentFolder();
        ASSERT_TRUE(plat::SetCurrentFolder(game_.path()));
        // Set before the pack and the settings are opened, so that asserts raised while they load
        // are recorded as well.
        MNU_SetAssertHandler(RecordAssert);
        PC_CreateDataPack("QARData");
        ASSERT_TRUE(PC_CreateLocalSettings());
    }
    void TearDown() override {
        PC_DestroyLocalSettings();
        PC_DestroyDataPack();
        MNU_SetAssertHandler(nullptr);
        plat::SetCurrentFolder(previous_);
    }

    SampleFolder& game_ = SampleFolder::Shared();
    std::string previous_;
};

TEST_F(SampleMenus, EveryPageLoadsWithAllLinksResolved) {
    // The position in this list, in `pages` and in the manager's package numbers has to agree: the
    // loop uses one index for all three, and the comparison with PCMenu_gasz_PackageNames catches
    // a change of order.
    const char* const files[] = {"QAR4Common.ZLK", "QAR4MainMenu.ZLK", "QAR4InGameMenu.ZLK"};
    // The front end's pages by package.
    const std::vector<std::vector<std::string>> pages = {
        {"P_SoundsMenu", "P_VideoMenu", "P_ControlsMenu", "P_Options", "P_MessageBoxOK", "P_MessageBoxYN",
         "P_MessageBoxYNTimed", "P_VideoAdvanced", "P_GameOptions", "P_MessageBoxYNC", "P_MessageBoxInfo"},
        {"P_MainMenu", "P_CreateProfile", "P_ProfileMenu", "P_SpecialLoad", "P_LoadSavedGame"},
        {"P_InGameMenu", "P_SaveGame", "P_PreInGameMenu", "P_GameOver", "P_SaveConfirmation"},
    };
    // The manager is declared after the root and so is destroyed before it. The two globals point
    // at these locals, so they must be reset before the test returns.
    MNU_CMenuSystem root;
    g_pMenuSystem = &root;
    PCMenuManager manager;
    g_pPCMenuManager = &manager;
    manager.RegisterAllPageHandlers();
    std::vector<MNU_CPackage*> loaded;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        MNU_CPackage* p = manager.GetPackage(i);
        EXPECT_STREQ(PCMenu_gasz_PackageNames[i], files[i]);
        ASSERT_NE(p, nullptr);
        // Read after each load rather than once at the end, so a link left open by one package
        // isn't hidden by the count of the next.
        EXPECT_EQ(root.GetLastUnresolvedCount(), 0);
        for (const std::string& name : pages[size_t(i)]) {
            MNU_CArea* page = MNU_CUtil::FindPage(p, name.c_str());
            ASSERT_NE(page, nullptr) << name;
            // Finding the name isn't enough: FindPage also returns areas that are no pages, as the
            // cursor "C_Default" below shows.
            EXPECT_EQ(page->GetTagType(), MNU_TAG_PAGE) << name;
            EXPECT_FALSE(page->GetElements().empty()) << name;
        }
        loaded.push_back(p);
    }
    // front() on an empty list would be undefined, but the macro evaluates the streamed part only
    // when the check fails, and then the list has an entry.
    EXPECT_TRUE(g_asserts.empty()) << g_asserts.front();
    MNU_CArea* cursor = MNU_CUtil::FindPage(loaded[0], "C_Default");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetTagType(), MNU_TAG_CURSOR);
    // Every page went to the front end: the focus handlers of a page (its
    // own, then the shared ones) sit on each of its focusable elements.
    const struct {
        int32_t id;
        size_t focus_handlers;
    } shared[] = {{PCMenu_P_Options, 4}, {PCMenu_P_SoundsMenu, 3}, {PCMenu_P_LoadSavedGame, 2},
                  {PCMenu_P_MessageBoxYN, 3}, {PCMenu_P_PreInGameMenu, 0}, {PCMenu_P_GameOver, 3}};
    for (const auto& row : shared) {
        MNU_CPage* page = manager.GetPage(row.id);
        ASSERT_NE(page, nullptr) << row.id;
        // Counted so that the handler check can't pass merely because the page has no focusable
        // element. Elements of other kinds fail the cast and are passed over. A row that expects 0
        // handlers skips the count check, so its page may have none.
        size_t focusable = 0;
        for (MNU_CElement* e : page->GetElements()) {
            if (auto* f = dynamic_cast<MNU_CFocusable*>(e)) {
                ++focusable;
                EXPECT_EQ(f->GetHandlers().size(), row.focus_handlers) << page->GetName() << " " << e->GetName();
            }
        }
        if (row.focus_handlers) {
            EXPECT_GT(focusable, 0u) << page->GetName();
        }
    }
    // The labels come from the local settings of the page.
    MNU_CElement* new_game = MNU_CUtil::FindElement(MNU_CUtil::FindPage(loaded[1], "P_MainMenu"), "NewGame");
    ASSERT_NE(new_game, nullptr);
    // The cast is unchecked, so "NewGame" has to stay a button instance in the package. The
    // u16string on the right makes this a comparison of characters, not of addresses.
    EXPECT_EQ(static_cast<MNU_CButtonInstance*>(new_game->GetWidget())->GetLabel(), std::u16string(u"New game"));
    EXPECT_EQ(g_MenuPageWidth, 640);
    EXPECT_EQ(g_MenuPageHeight, 480);
    // Has to come while the root still exists and before the globals are reset: it empties the
    // root's own package list, as the next line checks.
    manager.Clear();
    EXPECT_TRUE(root.GetPackages().empty());
    g_pPCMenuManager = nullptr;
    g_pMenuSystem = nullptr;
}

// Each box with buttons laid out round its text: every button inside the menu
// screen and none over another, the message above their row, the two-line
// messages among them. (No font is loaded here: the message's own size is
// looked at in the road's pictures.)
TEST_F(SampleMenus, EveryMessageBoxShowsItsTextAndEachOfItsButtons) {
    MNU_CMenuSystem root;
    g_pMenuSystem = &root;
    PCMenuManager manager;
    g_pPCMenuManager = &manager;
    manager.Init();
    const struct {
        int32_t type;
        const char* key;
        std::vector<const char*> buttons;
    } boxes[] = {{PCMenu_MB_OK, "ProfileLoadError", {"OK"}},
                 {PCMenu_MB_YesNo, "ConfirmInGameQuit", {"Yes", "No"}},
                 {PCMenu_MB_YesNo, "ConfirmQuit", {"Yes", "No"}},
                 {PCMenu_MB_YesNoCancel, "SoundApplyConfirm", {"Yes", "No", "Cancel"}},
                 {PCMenu_MB_TimedYesNo, "VideoApplyValidation", {"Yes", "No"}}};
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.key);
        manager.ShowMessageBox(box.type, box.key, 1);
        root.GetPageStack().Update(0.5f);  // past the buttons' slide
        MNU_CPage* page = root.GetPageStack().GetPage(false);
        ASSERT_NE(page, nullptr);
        std::vector<std::pair<std::string, MNU_SRect>> parts;
        std::vector<const char*> names = box.buttons;
        // The message goes in front, so parts[0] is the text and the buttons start at 1; the last
        // loop over the parts relies on this.
        names.insert(names.begin(), "Text");
        for (const char* name : names) {
            MNU_CElement* e = MNU_CUtil::FindElement(page, name);
            ASSERT_TRUE(e && e->GetWidget()) << name;
            MNU_SRect r;
            e->GetWidget()->GetRect(r);
            EXPECT_TRUE(r.left >= 0 && r.right <= 640 && r.top >= 0 && r.bottom <= 480)
                << name << " " << r.left << ".." << r.right << " x " << r.top << ".." << r.bottom;
            parts.emplace_back(name, r);
        }
        // Takes each pair once: the box with three buttons has four parts and so six pairs.
        for (size_t i = 0; i < parts.size(); ++i)
            for (size_t j = i + 1; j < parts.size(); ++j) {
                const MNU_SRect &a = parts[i].second, &b = parts[j].second;
                // Two rectangles are clear of each other when one ends before the other starts, on
                // either axis. Shared edges are allowed: spans of 100 to 200 and 200 to 300 pass,
                // while 100 to 201 and 200 to 300 fail unless the parts are apart in height.
                EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
                    << parts[i].first << " over " << parts[j].first;
            }
        // Stricter than the overlap check, which would accept a message beside a button or
        // touching it: the text must end above the top of every button with some space between.
        for (size_t i = 1; i < parts.size(); ++i)
            EXPECT_LT(parts[0].second.bottom, parts[i].second.top) << "the message is not above " << parts[i].first;
        // Clears the stack so that the next round looks at its own box and not at this one.
        manager.CloseAllPages();
    }
    EXPECT_TRUE(g_asserts.empty()) << g_asserts.front();
    manager.Clear();
    g_pPCMenuManager = nullptr;
    g_pMenuSystem = nullptr;
}

}  // namespace
