// The movie trigger: which message fires it, which movie it plays or hands
// on, the forward in the next frame, and numbers the movie names cannot carry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/LevelContent/LVLmovieTrigger.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "PCShell/PCvideo.h"

namespace {

// Checks a movie trigger by sending it messages and reading what it leaves behind after each
// frame. Build loads the trigger with two forward targets and runs its Init; Reset puts the
// request variables, the requested video name and the targets' message boxes back to known values
// between rounds. A round then sends message 110, runs one frame to see where the movie number
// went, and another to see the forward arrive. kNothing is the requested name that remains when no
// movie was asked for.
constexpr const char* kNothing = "nothing.int";

class MovieTriggers : public leveltest::LevelTest {
protected:
    // Movie is the trigger under test; A and B share its layout but serve as forward targets, with
    // their boxes enabled so that forwards can be counted there. Init is run here for Movie only,
    // after its message fields are set. The fatal assertion inside leaves only this method, so the
    // tests wrap the call to stop as well.
    void Build() {
        AddGameState();
        scriptmodel::ModelObject global;
        global.name = "Global";
        global.layout = "Global";
        global.key = Global_C_ObjectKey;
        Add(global);
        for (const char* n : {"Movie", "A", "B"}) {
            scriptmodel::ModelObject o;
            o.name = n;
            o.layout = "MovieTrigger";
            o.functions = {MovieTrigger_C_Key_trk_Main, MovieTrigger_C_Key_trk_Init};
            Add(o);
        }
        ASSERT_NO_FATAL_FAILURE(Load());
        movie = Object("Movie");
        for (const char* n : {"A", "B"}) AI_EvalFunc_MSGBoxEnable_C(Object(n));
        AI_EvalFunc_MSGBoxEnable_C(movie);
        SetInt(movie, "mi_TriggerMessage", 110);
        // The id sits in the upper 16 bits and the type in the lower 16: the targets receive type
        // 120 with id 9.
        SetInt(movie, "mi_ForwardMessage", (9 << 16) | 120);
        SetObject(movie, "mk_ForwardTarget1", Object("A"));
        SetObject(movie, "mk_ForwardTarget2", Object("B"));
        RunAs(movie, MovieTrigger_trk_Init, 0);
        RunFrames(1);
    }
    // Without this a round would still see the requests, the movie name and the forwards of the
    // round before. -1 stands for no request.
    void Reset() {
        SetInt(Object(GameState_C_ObjectKey), "mi_MapMovie", -1);
        SetInt(Object(Global_C_ObjectKey), "mi_DeathMovie", -1);
        VIDEO_Play(kNothing, 1, 0);
        VIDEO_Update();
        for (const char* n : {"A", "B"}) AI_EvalFunc_MSGBoxEmpty_C(Object(n));
    }
    OBJ_tdst_GameObject* movie = nullptr;
};

TEST_F(MovieTriggers, TheNumberDecidesWhereTheMovieGoes) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The number is mi_MovieBase + 10 * mi_MovieIndex: 800 and 2 give 820 for the game state, 800
    // and 3 give 830 for the global object. Type 1 writes 50 as three digits, so 1000 is reported;
    // type 2 has room for two, so 40 plays and 100 is reported. Type 0 with -20 and 1 gives -10,
    // which is reported too.
    const struct {
        int type, base, index;
        int game_state, global;  // the requests written (-1 none)
        const char* played;
        bool reported;
    } cases[] = {
        {1, 0, 1, 10, -1, kNothing, false},
        {1, 100, 1, 110, -1, kNothing, false},
        {1, 800, 2, 820, -1, kNothing, false},
        {1, 800, 3, -1, 830, kNothing, false},
        {1, 0, 5, -1, -1, "Cine_050.int", false},
        {0, 3, 1, -1, -1, "Vis_013.int", false},
        {2, 0, 4, -1, -1, "Intersti\\Inter_40.int", false},
        {1, 0, 100, -1, -1, kNothing, true},
        {2, 0, 10, -1, -1, kNothing, true},
        {0, -20, 1, -1, -1, kNothing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.base << " " << c.index);
        Reset();
        Reports().clear();
        SetInt(movie, "mi_MovieType", c.type);
        SetInt(movie, "mi_MovieBase", c.base);
        SetInt(movie, "mi_MovieIndex", c.index);
        AI_EvalFunc_MSGSendId_C(movie, 110, 0);
        RunFrames(1);
        EXPECT_EQ(GetInt(Object(GameState_C_ObjectKey), "mi_MapMovie"), c.game_state);
        EXPECT_EQ(GetInt(Object(Global_C_ObjectKey), "mi_DeathMovie"), c.global);
        EXPECT_EQ(std::string(VIDEO_RequestedName()), c.played);
        EXPECT_EQ(ReportsOf(MovieTrigger_sz_BadNumber), c.reported ? 1 : 0);
        // Fired either way: the forward goes out in the next frame.
        EXPECT_EQ(GetInt(movie, "mi_Played"), 1);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(Object("A")), 0);
        RunFrames(1);
        EXPECT_EQ(GetInt(movie, "mi_Played"), 0);
        for (const char* n : {"A", "B"}) {
            ASSERT_EQ(AI_EvalFunc_MSGCount_C(Object(n)), 1) << n;
            EXPECT_EQ(AI_EvalFunc_MSGGet_C(Object(n), 0)->i_Type, 120);
            EXPECT_EQ(AI_EvalFunc_MSGGet_C(Object(n), 0)->i_Id, 9);
        }
    }
}

TEST_F(MovieTriggers, IndexZeroNeverFiresAndTwoMessagesStartOneMovie) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Reset();
    SetInt(movie, "mi_MovieType", 1);
    SetInt(movie, "mi_MovieIndex", 0);
    AI_EvalFunc_MSGSendId_C(movie, 110, 0);
    // Two frames cover the firing and the later forward, so the empty box shows that neither
    // happened.
    RunFrames(2);
    EXPECT_EQ(std::string(VIDEO_RequestedName()), kNothing);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(Object("A")), 0);
    // Two in one frame: the second finds the trigger fired.
    SetInt(movie, "mi_MovieIndex", 2);
    AI_EvalFunc_MSGSendId_C(movie, 110, 0);
    AI_EvalFunc_MSGSendId_C(movie, 110, 0);
    RunFrames(1);
    EXPECT_EQ(std::string(VIDEO_RequestedName()), "Cine_020.int");
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(Object("A")), 1);
    // A further frame would bring a second forward if the second message had fired as well.
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(Object("A")), 1);
    // A configured id: only that id fires.
    Reset();
    SetInt(movie, "mi_TriggerMessage", (4 << 16) | 110);
    // The type matches but id 3 is not the configured 4, so mi_Played stays 0.
    AI_EvalFunc_MSGSendId_C(movie, 110, 3);
    RunFrames(1);
    EXPECT_EQ(GetInt(movie, "mi_Played"), 0);
    AI_EvalFunc_MSGSendId_C(movie, 110, 4);
    RunFrames(1);
    EXPECT_EQ(GetInt(movie, "mi_Played"), 1);
}

}  // namespace
