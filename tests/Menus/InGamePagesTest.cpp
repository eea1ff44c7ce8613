// The pause menu with its one-second wait, the in-game quit countdown, game
// over and the level select.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrontEndFixture.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "Menus/Common/MNU_Widget.h"

using namespace frontendtest;

namespace {

// Drives the pause, quit, game over and level select pages by activating their buttons and
// stepping time by hand, then checks the top page, the pause flag, the sounds and the messages
// sent. The fixture builds the packages as text, with the buttons the page code looks up by name,
// and starts the front end from them. Time moves only through Update, so each wait is exact. Pause
// flag and menu key count are globals, cleared before and after each test.
std::string Buttons(const std::vector<std::string>& names, const std::string& package) {
    std::string out;
    for (const std::string& n : names) out += Btn(n, package);
    return out;
}

// Fifteen slots named 000 to 014 plus the paging and back buttons. The names are slot numbers, not
// level numbers: the label in a slot changes as the list pages.
std::string LevelButtons() {
    std::vector<std::string> names;
    for (int i = 0; i < 15; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "%03d", i);
        names.push_back(name);
    }
    names.insert(names.end(), {"Prev15", "Next15", "Back"});
    return Buttons(names, "Main");
}

struct InGamePages : FrontEndWithProfiles {
    // The sound keys are resolved once for each fixture object and compared with the recorded
    // events in PlayedCount.
    const uint32_t sound2 = AI_ResolveKey(47, 0xF00A0004u);
    const uint32_t sound3 = AI_ResolveKey(47, 0xF00A0003u);

    void SetUp() override {
        FrontEndWithProfiles::SetUp();
        const std::string cursor =
            "<CURSOR><NAME>C_Default</NAME><FRAMERATE>25</FRAMERATE><CURRENTFRAME>0</CURRENTFRAME><CHILDREN/>"
            "<HOTSPOT>0 0</HOTSPOT></CURSOR>";
        const std::string common = cursor + Area("PAGE", "P_MessageBoxYN", TextEl("Text") + Buttons({"Yes", "No"}, "Common")) +
                                   Page("P_Options", "Common", {"Back"});
        const std::string main = Area("PAGE", "P_SpecialLoad", LevelButtons());
        const std::string in_game = Area("PAGE", "P_PreInGameMenu", TextEl("Wait")) +
                                    Page("P_InGameMenu", "InGame", {"Continue", "Options", "MainMenu"}) +
                                    Page("P_GameOver", "InGame", {"Retry", "Quit"});
        std::string local = "[MapNames]\r\n";
        // 126 maps do not divide evenly by fifteen, which gives the level select a short last step
        // to handle.
        for (int i = 0; i < 126; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "SL_%03d=Map %d\r\n", i, i);
            local += line;
        }
        Start(common, main, in_game, local);
        ENG_gb_Paused = 0;
        INO_gb_MenuKeyRequest = 0;
    }
    void TearDown() override {
        ENG_gb_Paused = 0;
        INO_gb_MenuKeyRequest = 0;
        FrontEndWithProfiles::TearDown();
    }
    void Update(float t) { root_->GetPageStack().Update(t); }
    // Pauses through the waiting page and lands on the in-game menu.
    void Pause() {
        manager->ShowPage(PCMenu_P_PreInGameMenu, true, true);
        // One step of 0.6 is still within the second; the two together make 1.2 and pass it.
        Update(0.6f);
        Update(0.6f);
        // A failed ASSERT here leaves only this helper, so the calling test would still run on.
        ASSERT_EQ(Top(), "P_InGameMenu");
    }
    // Counts over the whole test, so a later check includes sounds from earlier steps.
    size_t PlayedCount(uint32_t event) const {
        size_t n = 0;
        for (const frontendtest::Played& p : g_played) n += p.event == event;
        return n;
    }
    // Gives an empty string when the element is missing or is not a button, so a comparison fails
    // instead of crashing.
    std::string Label(const char* name) {
        MNU_CElement* e = PCMenu_FindTopElement(name);
        auto* b = e ? dynamic_cast<MNU_CButtonInstance*>(e->GetWidget()) : nullptr;
        return b ? Narrow(b->GetLabel()) : "";
    }
};

TEST_F(InGamePages, ThePauseComesAfterOneSecondAndEscapeResumes) {
    manager->ShowPage(PCMenu_P_PreInGameMenu, true, true);
    EXPECT_TRUE(manager->m_bInGameMenuOpen);
    // Quarters add up exactly in floating point, so the sum is 1.0 with no rounding error and the
    // wait must be passed, not just reached.
    for (int i = 0; i < 4; ++i) Update(0.25f);
    EXPECT_EQ(Top(), "P_PreInGameMenu") << "exactly one second: not yet";
    EXPECT_EQ(ENG_gb_Paused, 0u);
    Update(0.01f);
    EXPECT_EQ(Top(), "P_InGameMenu");
    EXPECT_EQ(ENG_gb_Paused, 1u);
    Update(2.0f);
    // The two pages are the waiting page and the menu above it; two more seconds must not push
    // another menu.
    EXPECT_EQ(root_->GetPageStack().GetPageCount(), 2) << "pushed once";

    // Escape activates "Continue": pages gone, the game goes on, and the
    // scripts get one menu key.
    EXPECT_TRUE(Element("Options")->OnKeyUp({27, 0}));
    EXPECT_EQ(Top(), "");
    EXPECT_EQ(ENG_gb_Paused, 0u);
    EXPECT_FALSE(manager->m_bInGameMenuOpen);
    EXPECT_EQ(INO_gb_MenuKeyRequest, 1u);
    EXPECT_TRUE(manager->m_bReleaseInGame);

    // The next pause waits its second again.
    INO_gb_MenuKeyRequest = 0;
    manager->ShowPage(PCMenu_P_PreInGameMenu, true, true);
    // A timer left over from the first pause would open the menu already here; the step of 0.2
    // brings the new wait to 1.1.
    Update(0.9f);
    EXPECT_EQ(Top(), "P_PreInGameMenu");
    Update(0.2f);
    EXPECT_EQ(Top(), "P_InGameMenu");
}

TEST_F(InGamePages, OptionsOpensOverThePauseMenu) {
    Pause();
    Element("Options")->Activate();
    EXPECT_EQ(Top(), "P_Options");
    Element("Back")->Activate();
    EXPECT_EQ(Top(), "P_InGameMenu");
    EXPECT_EQ(ENG_gb_Paused, 1u) << "still paused under the options";
}

TEST_F(InGamePages, QuittingToTheMainMenuWaitsOneSecondAndSwallowsActivations) {
    Pause();
    // No: the menu stays.
    Element("MainMenu")->Activate();
    EXPECT_EQ(PlayedCount(sound3), 1u);
    EXPECT_EQ(manager->m_MessageKey, "ConfirmInGameQuit");
    Element("No")->Activate();
    EXPECT_EQ(Top(), "P_InGameMenu");
    // Longer than the countdown, so one wrongly started by No would have sent its message by now.
    Update(2.0f);
    EXPECT_TRUE(g_sent.empty());

    Element("MainMenu")->Activate();
    ASSERT_NE(root_->GetPageStack().GetPage(false)->GetCursor(), nullptr) << "the box has its pointer";
    Element("Yes")->Activate();
    EXPECT_EQ(Top(), "P_InGameMenu");
    EXPECT_EQ(PlayedCount(sound2), 1u);
    EXPECT_EQ(root_->GetPageStack().GetPage(false)->GetCursor(), nullptr);
    // Yes only starts the countdown; the page stays up and nothing is sent until it runs out.
    EXPECT_FLOAT_EQ(PCMenu_GetQuitTimer(), 1.0f);
    Update(0.5f);
    // A resume during the countdown is swallowed.
    Element("Continue")->Activate();
    EXPECT_EQ(Top(), "P_InGameMenu");
    EXPECT_TRUE(g_sent.empty());
    // 0.5 + 0.5 uses up the timer exactly, and that is enough here, unlike the pause wait, which
    // must be exceeded.
    Update(0.5f);
    EXPECT_EQ(Top(), "");
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].i_Id, 0);
    EXPECT_EQ(g_sent[0].i_Param, static_cast<int32_t>(0x0E00016C));
    EXPECT_EQ(g_sent[0].i_Type, 50);
    EXPECT_EQ(ENG_gb_Paused, 0u);
    // -1 means no countdown is running, as distinct from one that has reached 0.
    EXPECT_EQ(PCMenu_GetQuitTimer(), -1.0f);
    EXPECT_TRUE(manager->m_bReleaseInGame);
}

TEST_F(InGamePages, GameOverRetriesOrQuits) {
    ENG_gb_Paused = 1;
    manager->ShowPage(PCMenu_P_GameOver, true, true);
    Element("Retry")->Activate();
    // Game over sends its message at once: no Update is called anywhere in this test.
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].i_Id, 6);
    EXPECT_EQ(ENG_gb_Paused, 0u);
    EXPECT_EQ(Top(), "");

    // Cleared so that the count of one below covers the quit alone.
    g_sent.clear();
    ENG_gb_Paused = 1;
    manager->ShowPage(PCMenu_P_GameOver, true, true);
    Element("Quit")->Activate();
    EXPECT_EQ(manager->m_MessageKey, "ConfirmGameOverQuit");
    Element("No")->Activate();
    EXPECT_EQ(Top(), "P_GameOver");
    EXPECT_TRUE(g_sent.empty());
    Element("Quit")->Activate();
    Element("Yes")->Activate();
    EXPECT_EQ(Top(), "");
    // One in the whole test: neither Retry nor No plays this sound.
    EXPECT_EQ(PlayedCount(sound2), 1u);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].i_Id, 0);
    EXPECT_EQ(ENG_gb_Paused, 0u);
}

TEST_F(InGamePages, LevelSelectPagesThroughFifteenAtATime) {
    manager->ShowPage(PCMenu_P_SpecialLoad, false, true);
    EXPECT_EQ(Label("000"), "Map 0");
    EXPECT_EQ(Label("014"), "Map 14");
    EXPECT_FALSE(Element("Prev15")->IsEnabled());
    std::vector<uint32_t> firsts;
    for (int i = 0; i < 8; ++i) {
        Element("Next15")->Activate();
        firsts.push_back(PCMenu_GetFirstLevel());
    }
    // The last step is cut to 126 - 15 = 111 instead of 120, so the final page is still full and
    // its last slot shows map 125.
    EXPECT_EQ(firsts, (std::vector<uint32_t>{15, 30, 45, 60, 75, 90, 105, 111}));
    EXPECT_FALSE(Element("Next15")->IsEnabled());
    EXPECT_EQ(Label("014"), "Map 125");
    Element("Prev15")->Activate();
    // Going back subtracts fifteen from 111 and does not return to a multiple of fifteen, so slot
    // 003 now stands for 96 + 3 = 99.
    EXPECT_EQ(PCMenu_GetFirstLevel(), 96u);
    EXPECT_TRUE(Element("Next15")->IsEnabled());
    EXPECT_EQ(Label("003"), "Map 99");
    Element("003")->Activate();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].i_Id, 1001);
    // The message carries the level number, first level plus slot, and not the button's own number
    // 3.
    EXPECT_EQ(g_sent[0].i_Param, 99);
    // Choosing a level also resets the paging to the first level.
    EXPECT_EQ(PCMenu_GetFirstLevel(), 0u);
    EXPECT_EQ(Top(), "");
    EXPECT_TRUE(manager->m_bReleaseMainMenu);
}

}  // namespace
