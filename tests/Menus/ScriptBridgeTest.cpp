// The front end's side of the script menus: kinds told by name texts, the
// page a started menu shows, script boxes and the save and load results.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrontEndFixture.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCsaves.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace frontendtest;

namespace {

// Gives each test the front end with a profile folder, the text tables and just enough pages for
// the bridge to open. TearDown frees the tables after the base has shut down, the reverse of the
// order in SetUp.
struct Bridge : FrontEndWithProfiles {
    void SetUp() override {
        FrontEndWithProfiles::SetUp();
        LOA_InitTables();
        const std::string common = Area("PAGE", "P_MessageBoxOK", TextEl("Text") + Btn("OK", "Common")) +
                                   Area("PAGE", "P_MessageBoxInfo", TextEl("Text"));
        const std::string main = Page("P_MainMenu", "Main", {"NewGame", "LoadGame"}) +
                                 Page("P_CreateProfile", "Main", {"Create", "Back"}) +
                                 Page("P_ProfileMenu", "Main", {"Select", "Back"}) +
                                 Page("P_LoadSavedGame", "Main", {"Back"});
        const std::string in_game = Page("P_PreInGameMenu", "InGame", {"Resume"}) +
                                    Page("P_SaveConfirmation", "InGame", {"Save", "ReplayVision"}) +
                                    Page("P_GameOver", "InGame", {"Retry"}) + Page("P_SaveGame", "InGame", {"Back"});
        // SaveSucceded is spelled as the message key in the save test is, since the text is found
        // by that key.
        Start(common, main, in_game, "[SaveSucceded]\r\nText=Saved\r\n");
    }
    void TearDown() override {
        // The pause flag is a global and would otherwise stay set for the next test.
        ENG_gb_Paused = 0;
        FrontEndWithProfiles::TearDown();
        LOA_FreeTables();
    }
    // Names from the bottom of the stack to the top, so the last one is the page on show.
    std::vector<std::string> Pages() {
        std::vector<std::string> out;
        for (const auto& e : root_->GetPageStack().m_Entries) out.push_back(e.m_pPage->GetName());
        return out;
    }
};

TEST_F(Bridge, MenuKindsByNameTextTheSaveMenuFirst) {
    // The save menu's and the game-over menu's names are the same text here.
    TextFile game(0x0B00411F, {"Pause", "", "", "", "Menu", "", "", "", "Confirm", "", "Menu", "", "", "", "", "", "",
                               "Alternate", "", "AtOnce"});
    TextFile front(0x0B0041D2, {"Front"});
    // Names are compared exactly: pause is not Pause. An empty name is no menu, even though many
    // entries of the text file are empty too and would match it. Each case stores under a script
    // id of its own, so a kind left by one cannot pass for the next.
    struct Case {
        const char* name;
        int32_t kind;
    } cases[] = {{"Menu", PCMenu_SK_Save},   {"Front", PCMenu_SK_FrontEnd}, {"Pause", PCMenu_SK_InGame},
                 {"pause", PCMenu_SK_None},  {"", PCMenu_SK_None},          {"Other", PCMenu_SK_None}};
    int32_t id = 10;
    for (const Case& c : cases) {
        PCMenu_ClassifyScriptText(c.name, id);
        EXPECT_EQ(manager->GetScriptMenuState(id), c.kind) << c.name;
        ++id;
    }
    // Without the text files loaded an empty name is nothing either.
    LOA_FreeTables();
    // Fresh tables, so that TearDown has something to free and the text files are gone for the
    // last lookup.
    LOA_InitTables();
    PCMenu_ClassifyScriptText("", 30);
    EXPECT_EQ(manager->GetScriptMenuState(30), PCMenu_SK_None);
}

TEST_F(Bridge, TheFrontEndOpensOnTheRightProfilePage) {
    manager->SetScriptMenuState(1, PCMenu_SK_FrontEnd);
    PCMenu_ShowScriptMenu(1);
    EXPECT_EQ(Top(), "P_CreateProfile") << "no profile on disk";
    EXPECT_EQ(PCMenu_GetLastScriptMenu(), 1);

    // A request while a page is up is dropped.
    manager->SetScriptMenuState(2, PCMenu_SK_GameOver);
    // The call still records 2 as the last script menu, although the page does not change.
    PCMenu_ShowScriptMenu(2);
    EXPECT_EQ(Top(), "P_CreateProfile");
    EXPECT_EQ(PCMenu_GetLastScriptMenu(), 2);

    ASSERT_EQ(PCHD_AddProfile(u"Hero"), 0);
    // With a page still up the next request would be dropped too, so the stack is emptied before
    // each one.
    manager->CloseAllPages();
    PCMenu_ShowScriptMenu(1);
    EXPECT_EQ(Top(), "P_ProfileMenu") << "profiles, none chosen";
    manager->CloseAllPages();
    manager->m_bProfileSelected = true;
    PCMenu_ShowScriptMenu(1);
    EXPECT_EQ(Top(), "P_MainMenu") << "after a choice in this visit";

    struct Case {
        int32_t kind;
        const char* page;
    } cases[] = {{PCMenu_SK_InGame, "P_PreInGameMenu"},
                 {PCMenu_SK_GameOver, "P_GameOver"},
                 {PCMenu_SK_Save, "P_SaveGame"},
                 {PCMenu_SK_None, ""}};
    for (const Case& c : cases) {
        manager->CloseAllPages();
        manager->SetScriptMenuState(5, c.kind);
        PCMenu_ShowScriptMenu(5);
        EXPECT_EQ(Top(), c.page) << c.kind;
    }
    manager->CloseAllPages();
    PCMenu_ShowScriptMenu(77);  // never classified
    EXPECT_TRUE(manager->IsClosed());
}

TEST_F(Bridge, ScriptBoxesKnownByTheirText) {
    // Texts 8, 17 and 19, counted from 0, mark the three kinds of box tried here; the rest stay
    // empty.
    TextFile game(0x0B00411F, {"", "", "", "", "", "", "", "", "Confirm", "", "", "", "", "", "", "", "",
                               "Alternate", "", "AtOnce"});
    // The last argument is the number of choices: 3 sets the flag and 2 clears it.
    PCMenu_OpenScriptBox(1, "Confirm", 3);
    EXPECT_EQ(Top(), "P_SaveConfirmation");
    EXPECT_TRUE(manager->m_bScriptBoxThreeChoices);
    EXPECT_EQ(PCMenu_GetScriptBoxAnswer(), 0);
    PCMenu_SetScriptBoxAnswer(3);
    EXPECT_EQ(PCMenu_GetScriptBoxAnswer(), 3);
    PCMenu_OpenScriptBox(2, "Confirm", 2);
    EXPECT_FALSE(manager->m_bScriptBoxThreeChoices);
    EXPECT_EQ(PCMenu_GetScriptBoxAnswer(), 0) << "a new box starts unanswered";

    PCMenu_OpenScriptBox(3, "AtOnce", 2);
    EXPECT_EQ(PCMenu_GetScriptBoxAnswer(), 1);
    // Each read of this box flips the answer, 0, 1, 0, so an extra read would change what the next
    // one gives.
    PCMenu_OpenScriptBox(4, "Alternate", 2);
    EXPECT_EQ(PCMenu_GetScriptBoxAnswer(), 0);
    EXPECT_EQ(PCMenu_GetScriptBoxAnswer(), 1);
    EXPECT_EQ(PCMenu_GetScriptBoxAnswer(), 0);
    PCMenu_OpenScriptBox(5, "Unknown", 2);
    // Three reads, because a single 0 could also come from a box that alternates.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PCMenu_GetScriptBoxAnswer(), 0) << "never answered";
}

TEST_F(Bridge, SaveSuccessWaitsWhilePausedThenLetsTheGameGo) {
    manager->m_bInGameMenuOpen = true;
    ENG_gb_Paused = 1;
    // The result is polled: 0 means call again, 1 means done. The first call opens the notice and
    // plays the cue.
    EXPECT_EQ(PCMenu_OnSaveResult(true), 0);
    EXPECT_EQ(Top(), "P_MessageBoxInfo");
    EXPECT_EQ(manager->m_MessageKey, "SaveSucceded");
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].event, AI_ResolveKey(47, 0xF00A0008u)) << "the save cue";
    root_->GetPageStack().Update(3.0f);
    EXPECT_EQ(PCMenu_OnSaveResult(true), 0) << "the window is away: the notice stays";
    ENG_gb_Paused = 0;
    // Unpaused, two half-second updates take the notice off the stack; after the first of them the
    // call still says 0.
    root_->GetPageStack().Update(0.5f);
    EXPECT_EQ(PCMenu_OnSaveResult(true), 0);
    root_->GetPageStack().Update(0.5f);
    EXPECT_TRUE(manager->IsClosed());
    ENG_gb_Paused = 1;  // the result's second phase takes the pause away
    EXPECT_EQ(PCMenu_OnSaveResult(true), 1);
    EXPECT_EQ(ENG_gb_Paused, 0u);
    EXPECT_FALSE(manager->m_bInGameMenuOpen);
    EXPECT_TRUE(manager->m_bReleaseInGame);

    // A failure reports and keeps the in-game pages' package.
    manager->m_bReleaseInGame = false;
    EXPECT_EQ(PCMenu_OnSaveResult(false), 0);
    EXPECT_EQ(manager->m_MessageKey, "SaveFailed_WriteFailed");
    // Unlike the success notice, this box waits for OK.
    Element("OK")->Activate();
    EXPECT_EQ(PCMenu_OnSaveResult(false), 1);
    EXPECT_FALSE(manager->m_bReleaseInGame);
}

TEST_F(Bridge, AFailedLoadLandsOnTheLoadPageOverTheMainMenu) {
    ASSERT_EQ(PCHD_AddProfile(u"Hero"), 0);
    ASSERT_TRUE(PCHD_SelectProfile(u"Hero"));
    // The save gone between the listing and the load; its header's checksum
    // no longer that of its data.
    const struct {
        const char* damage;
        uint32_t status;
        const char* key;
    } cases[] = {{"removed", PCHD_IO_READ_FAILED, "LoadFailed_ReadFailed"},
                 {"header", PCHD_IO_INVALID_DATA, "LoadFailed_InvalidData"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        std::vector<uint8_t> state(PCHD_SAVE_DATA_SIZE, 1);
        ASSERT_TRUE(PCHD_SaveGame(-1, 1, state.data(), PCHD_SAVE_DATA_SIZE));
        // The list is built again after the save and before the damage, since PCHD_LoadGame takes
        // an index into it. In the second round the save of the first is gone from disk, so one is
        // again the right count.
        PCHD_FreeSaveList();
        PCHD_ListSaves();
        ASSERT_EQ(PCHD_GetSaveCount(), 1u);
        std::filesystem::path save;
        for (const auto& e : std::filesystem::directory_iterator(ProfilesDir() + "/Hero"))
            if (e.path().extension() == ".SAV") save = e.path();
        ASSERT_FALSE(save.empty());
        if (std::strcmp(c.damage, "removed") == 0) {
            std::filesystem::remove(save);
        } else {
            // Opened for both reading and writing, so the file is not truncated. Inverting the
            // bits of byte 28 gives a different value whatever was there.
            std::fstream f(save, std::ios::in | std::ios::out | std::ios::binary);
            f.seekg(28);
            const char was = static_cast<char>(f.get());
            // A stream needs a seek between reading and writing, and get has moved the position on
            // to 29.
            f.seekp(28);
            f.put(static_cast<char>(~was));
        }
        // The load has to fail first: PCMenu_OnLoadResult takes no argument and goes by the status
        // left behind.
        ASSERT_FALSE(PCHD_LoadGame(0, state.data(), PCHD_SAVE_DATA_SIZE));
        ASSERT_EQ(PCHD_GetLastIOStatus(), c.status);

        EXPECT_EQ(PCMenu_OnLoadResult(), 0);
        EXPECT_EQ(Top(), "P_MessageBoxOK");
        EXPECT_EQ(manager->m_MessageKey, c.key);
        EXPECT_EQ(PCMenu_OnLoadResult(), 0) << "the box waits";
        Element("OK")->Activate();
        EXPECT_EQ(PCMenu_OnLoadResult(), 1);
        EXPECT_EQ(Pages(), (std::vector<std::string>{"P_MainMenu", "P_LoadSavedGame"}));
        manager->CloseAllPages();
    }
}

}  // namespace
