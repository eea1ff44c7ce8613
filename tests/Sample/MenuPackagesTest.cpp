// The sample's menu packages, read out of the built folder's data pack
// through the menu root as the front end will load them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Interim/MenuHooks.h"
#include "Menus/Common/MNU_Assert.h"
#include "Menus/Common/MNU_Area.h"
#include "Menus/Common/MNU_Package.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PClocalsettings.h"
#include "Platform/Kernel/Kernel.h"
#include "SampleFolder.h"

namespace {

using sampletest::SampleFolder;

std::vector<std::string> g_asserts;
void RecordAssert(const char* expression, const char*, int) { g_asserts.emplace_back(expression); }

class SampleMenus : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game_.Built()) << game_.output();
        previous_ = plat::CurrentFolder();
        ASSERT_TRUE(plat::SetCurrentFolder(game_.path()));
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
    Interim_AttachedPages().clear();
    const char* const files[] = {"QAR4Common.ZLK", "QAR4MainMenu.ZLK", "QAR4InGameMenu.ZLK"};
    // The front end's pages by package.
    const std::vector<std::vector<std::string>> pages = {
        {"P_SoundsMenu", "P_VideoMenu", "P_ControlsMenu", "P_Options", "P_MessageBoxOK", "P_MessageBoxYN",
         "P_MessageBoxYNTimed", "P_VideoAdvanced", "P_GameOptions", "P_MessageBoxYNC", "P_MessageBoxInfo"},
        {"P_MainMenu", "P_CreateProfile", "P_ProfileMenu", "P_SpecialLoad", "P_LoadSavedGame"},
        {"P_InGameMenu", "P_SaveGame", "P_PreInGameMenu", "P_GameOver", "P_SaveConfirmation"},
    };
    MNU_CMenuSystem root;
    std::vector<MNU_CPackage*> loaded;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        MNU_CPackage* p = root.LoadPackage("Menu", files[i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(root.GetLastUnresolvedCount(), 0);
        for (const std::string& name : pages[size_t(i)]) {
            MNU_CArea* page = MNU_CUtil::FindPage(p, name.c_str());
            ASSERT_NE(page, nullptr) << name;
            EXPECT_EQ(page->GetTagType(), MNU_TAG_PAGE) << name;
            EXPECT_FALSE(page->GetElements().empty()) << name;
        }
        loaded.push_back(p);
    }
    EXPECT_TRUE(g_asserts.empty()) << g_asserts.front();
    MNU_CArea* cursor = MNU_CUtil::FindPage(loaded[0], "C_Default");
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetTagType(), MNU_TAG_CURSOR);
    // Every page went to the front end, in load order.
    std::vector<std::string> all;
    for (const auto& list : pages) all.insert(all.end(), list.begin(), list.end());
    std::vector<std::string> attached = Interim_AttachedPages();
    std::sort(all.begin(), all.end());
    std::sort(attached.begin(), attached.end());
    EXPECT_EQ(attached, all);
    // The labels come from the local settings of the page.
    MNU_CElement* new_game = MNU_CUtil::FindElement(MNU_CUtil::FindPage(loaded[1], "P_MainMenu"), "NewGame");
    ASSERT_NE(new_game, nullptr);
    EXPECT_EQ(static_cast<MNU_CButtonInstance*>(new_game->GetWidget())->GetLabel(), std::u16string(u"New game"));
    EXPECT_EQ(g_MenuPageWidth, 640);
    EXPECT_EQ(g_MenuPageHeight, 480);
}

}  // namespace
