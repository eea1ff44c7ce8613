// The game-flow functions: save slots from level codes, save and load
// results through the front end's stand-ins, the next movie, the real clock,
// the packed options and the pending menu text.

#include <gtest/gtest.h>

#include <string>

#include "Menus/FrontEnd/PCMenuManager.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCsaves.h"
#include "PCShell/PCtimer.h"
#include "PCShell/PCvideo.h"
#include "PCShell/PCvideoplayer.h"
#include "ScriptLibrary/LibraryFixture.h"

namespace flowtest {
namespace {

using libtest::LibraryTest;

// Runs the game-flow functions, by number in a script or by direct call, and checks what they
// leave in the front end, the save slot, the movie player and the pending text. These live in
// globals and not in the fixture's world, so each test sets the state it needs first and clears it
// afterwards. The cases come in tables, and where an earlier case could hide a failure the state
// is reset inside the loop.
class Flow : public LibraryTest {
protected:
    // Runs after each test, also after those that never created a menu manager or a pending text.
    // The movie player, the movie request and the settings are not released here; the tests that
    // use them do that.
    void TearDown() override {
        AI_PendingTextFree();
        PC_SetTimeSource(nullptr);
        PCMenuManager_Destroy();
        PCHD_SetCurrentSaveSlot(0);
        LibraryTest::TearDown();
    }
};

// 0x1000 + 111 is 4207 and gives the same slot as 111, so the added 0x1000 does not count. A code
// without a slot sets -1.
TEST_F(Flow, SaveSlotOfALevelCode) {
    struct Case {
        int32_t code;
        int32_t slot;
    } cases[] = {{111, 3}, {11, 1}, {999, -1}, {0x1000 + 111, 3}};
    for (const Case& c : cases) {
        // No case expects 7, so a function that left the slot alone would fail, also for the
        // unknown code.
        PCHD_SetCurrentSaveSlot(7);
        Run(object, Int(c.code) + "func 16500\n");
        EXPECT_EQ(static_cast<int32_t>(PCHD_GetCurrentSaveSlot()), c.slot) << c.code;
    }
}

TEST_F(Flow, SaveAndLoadResultsGoToTheFrontEnd) {
    // The player has just closed the result's box: the front end is done,
    // and only a written save (state 1) lets the in-game pages go.
    struct Case {
        // 0x201 has 1 in its low byte and still releases nothing: the whole value is compared, not
        // its low byte.
        int32_t status;
        bool released;
    } cases[] = {{1, true}, {2, false}, {0, false}, {0x201, false}};
    PCMenuManager_Create();
    for (const Case& c : cases) {
        // Both flags are set back for each case, since the call before may have changed them.
        g_pPCMenuManager->m_bReleaseInGame = false;
        g_pPCMenuManager->m_bInGameMenuOpen = true;
        // Plays the part of the player pressing OK. With the box answered, 16503 reports 1,
        // meaning finished, whatever the status was.
        g_pPCMenuManager->m_MessageBoxResult = PCMenu_MR_OK;
        EXPECT_EQ(RunInt(Int(c.status) + "func 16503\n"), 1) << c.status;
        EXPECT_EQ(g_pPCMenuManager->m_bReleaseInGame, c.released) << c.status;
        EXPECT_FALSE(g_pPCMenuManager->m_bInGameMenuOpen) << c.status;
    }
    g_pPCMenuManager->m_MessageBoxResult = PCMenu_MR_OK;
    EXPECT_EQ(RunInt("func 16504\n"), 1);
    // Until then both wait on the box they opened.
    g_pPCMenuManager->m_bMessageBoxOpen = true;
    // 0 means not finished yet. The line after it uses status 1, which finished above, so the open
    // box is what holds it back.
    EXPECT_EQ(RunInt("func 16504\n"), 0);
    EXPECT_EQ(RunInt(Int(1) + "func 16503\n"), 0);
}

// Kinds 0 and 1 pad the number to three digits, so 4 becomes 004; kind 2 pads to two and adds its
// folder.
TEST_F(Flow, NextMovieByKind) {
    struct Case {
        int32_t kind, number;
        const char* name;
    } cases[] = {{0, 4, "Vis_004.int"}, {1, 12, "Cine_012.int"}, {2, 3, "Intersti\\Inter_03.int"}};
    for (const Case& c : cases) {
        Run(object, Int(c.kind) + Int(c.number) + "func 16502\n");
        // The test never creates the player itself; the script function has to, and the pointer is
        // used right after.
        ASSERT_NE(PCVideoPlayer::Existing(), nullptr);
        EXPECT_TRUE(PCVideoPlayer::Existing()->HasNextMovie());
        EXPECT_EQ(std::string(PCVideoPlayer::Existing()->NextMovieName()), c.name);
    }
    PCVideoPlayer::Destroy();
}

TEST_F(Flow, MovieRequestsStayInTheMovieFolder) {
    struct Case {
        // A name is refused when it holds either slash, a drive colon or two dots in a row, or
        // when it is empty. "x..int" has no folder part at all, and the Intersti name is refused
        // here although kind 2 builds such names itself.
        const char* file;
        int32_t result;
    } cases[] = {{"Cine_002.int", 1},   {"..\\qar.ini", 0}, {"../qar.ini", 0},  {"Intersti\\Inter_01.int", 0},
                 {"C:autoexec.int", 0}, {"a/b.int", 0},     {"x..int", 0},      {"", 0}};
    for (const Case& c : cases) {
        // Without this, the request accepted in the first case would still be there when the
        // refused names are checked.
        VIDEO_Reset();
        EXPECT_EQ(AI_EvalFunc_GAMEVideoPlayFile_C(c.file, 1, 0), c.result) << c.file;
        EXPECT_EQ(VIDEO_IsMovieRequested(), c.result == 1) << c.file;
        if (c.result) {
            EXPECT_EQ(std::string(VIDEO_GetInfo().name), c.file);
        }
    }
    VIDEO_Reset();
    // By kind: 0-2 are requested, kind 3 requests nothing.
    EXPECT_EQ(RunInt(Int(3) + Int(1) + Int(1) + Int(0) + "func 16201\n"), 0);
    EXPECT_FALSE(VIDEO_IsMovieRequested());
    EXPECT_EQ(RunInt(Int(1) + Int(5) + Int(1) + Int(0) + "func 16201\n"), 1);
    EXPECT_TRUE(VIDEO_IsMovieRequested());
    // Kind 1 with number 5 gives the same three-digit pattern that 16502 uses.
    EXPECT_EQ(std::string(VIDEO_GetInfo().name), "Cine_005.int");
    VIDEO_Reset();
}

// A fixed time makes the answer exact; TearDown takes the function out again.
float FixedClock() { return 12.5f; }

TEST_F(Flow, RealClockInSeconds) {
    PC_SetTimeSource(FixedClock);
    Run(object, "func 16505\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 12.5f);
}

// The two rounds hold opposite values of the three switches: the first yields bits 0x4 and 0x200,
// the second only 0x8. The frequency sits unshifted in the low bits.
TEST_F(Flow, OptionFlagsPackTheSettings) {
    PC_CreateGameSettings();
    GameSettingsMgr* g = PC_GetGameSettings();
    ASSERT_NE(g, nullptr);
    GameSettingsVideo& v = g->m.st_Video;
    v.l_Frequency = 2;
    v.l_LookNormal = 0;
    v.l_NavNormal = 1;
    v.l_Tutorials = 0;
    // Each volume is scaled to 0-15 and cut to a whole number: 1.0 gives 15 at bit 24, 0.5 gives 7
    // at bit 20 and 0.2 gives 3 at bit 16.
    g->m.st_Audio.af_Volume[0] = 1.0f;   // music
    g->m.st_Audio.af_Volume[1] = 0.5f;   // voices: 7.5 truncated
    g->m.st_Audio.af_Volume[2] = 0.2f;   // effects: 3
    EXPECT_EQ(AI_EvalFunc_GAMEOptionFlagsGet_C(), static_cast<int32_t>(2 | 0x4 | 0x200 | (3 << 16) | (7 << 20) | (15 << 24)));
    v.l_LookNormal = 1;
    v.l_NavNormal = 0;
    v.l_Tutorials = 1;
    g->m.st_Audio.af_Volume[0] = 0.0f;
    EXPECT_EQ(AI_EvalFunc_GAMEOptionFlagsGet_C(), static_cast<int32_t>(2 | 0x8 | (3 << 16) | (7 << 20)));
    PC_DestroyGameSettings();
}

// An append that does not fit is dropped whole and not cut: 252 + 3 is exactly 255 and fits, while
// 253 + 3 would be 256 and leaves 253.
TEST_F(Flow, PendingTextKeepsAtMost255Characters) {
    struct Case {
        size_t before;
        const char* text;
        size_t after;
    } cases[] = {{0, "", 0}, {252, "abc", 255}, {253, "abc", 253}, {255, "x", 255}, {10, "hello", 15}};
    for (const Case& c : cases) {
        AI_PendingTextFree();
        // Skipped for 0, so the first case shows that appending an empty text alone already makes
        // a buffer.
        if (c.before) AI_EvalFunc_SEQTextAppend_C(std::string(c.before, 'q').c_str());
        AI_EvalFunc_SEQTextAppend_C(c.text);
        ASSERT_NE(AI_PendingText(), nullptr);
        EXPECT_EQ(std::string(AI_PendingText()).size(), c.after) << c.before << " + " << c.text;
    }
    // Taken over, the next append starts a new empty buffer.
    char* taken = AI_PendingTextTake();
    ASSERT_NE(taken, nullptr);
    AI_EvalFunc_SEQTextAppend_C("new");
    EXPECT_EQ(std::string(AI_PendingText()), "new");
    // Taking the text hands its buffer to the caller, who has to free it with delete[].
    delete[] taken;
}

}  // namespace
}  // namespace flowtest
