// The rising lift: the first rise with its half turn, the shaft stream that
// recycles its pieces, the stop at the second piece after the request, the
// final rise that opens the way out, the player's carried flag and the cap
// on the time step.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/RisingLift.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "PCShell/PCtimer.h"

namespace {

// Builds a level around one lift and steps it frame by frame, checking phase, heights and the
// player's flag against numbers worked out by hand. Build places the objects, hooks them into the
// lift's variables and runs the set-up track; the tests then start the lift by message or run one
// of its tracks directly. mi_Phase carries the course: 1 is the first rise, 2 the stream of
// pieces, 3 the last rise. StartStream writes phase 2 itself, so in those tests the platform is
// still near its starting height. Build has to come first, because it fills the pointers the tests
// work with.
constexpr float kPi = 3.14159265f;

class Lift : public leveltest::LevelTest {
protected:
    void Build() {
        AddPlain("Platform", {2.0f, 3.0f, 10.0f});
        // The pieces stand at 0, 30 and 60, the spacing the stream has to keep. P0 is already at
        // the bottom, so it is the first to be recycled.
        for (int i = 0; i < 3; ++i) AddPlain("P" + std::to_string(i), {2.0f, 3.0f, 30.0f * i});
        blocker_key = AddCobObject("Blocker", {-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 2.0f}, {});
        AddPlain("Hidden", {0.0f, 5.0f, 0.0f});
        // A scripted player object whose variables reach the carried flag.
        scriptmodel::ModelObject player;
        player.name = "Player";
        player.layout = "ObjectRegistry";
        player.key = RisingLift_C_PlayerKey;
        Add(player);
        scriptmodel::ModelObject l;
        l.name = "Lift";
        l.layout = "RisingLift";
        l.tracks[0] = RisingLift_C_Key_trk_Messages;
        l.functions = {RisingLift_C_Key_trk_Init, RisingLift_C_Key_trk_Run, RisingLift_C_Key_trk_RequestStop};
        Add(l);
        Load();
        RunFrames(1);
        me = Object(std::string_view("Lift"));
        platform = O("Platform");
        const MATH_tdst_Vector x{1, 0, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJSightBankingSet_C(platform, &x, &up);
        // The references are filled before the set-up track runs, because it works on them: it
        // hides the blocker and derives the end of the first rise from the platform's height, 10 +
        // 70 = 80.
        SetObject(me, "mo_Platform", platform);
        SetObject(me, "mo_Blocker", Object(blocker_key));
        SetObject(me, "mo_HiddenAtTop", O("Hidden"));
        for (int i = 0; i < 3; ++i) SetObject(me, "mo_Pieces", O("P" + std::to_string(i)), i);
        RunAs(me, RisingLift_trk_Init, 1);
    }
    OBJ_tdst_GameObject* O(const std::string& n) { return Object(std::string_view(n)); }
    float Z(OBJ_tdst_GameObject* o) {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(o, &p);
        return p.z;
    }
    int32_t Carried() {
        // Reads the flag straight from the player's variable buffer at a fixed offset, so the
        // player needs an instance with a layout that reaches that far.
        return *reinterpret_cast<int32_t*>(InstanceOf(Object(RisingLift_C_PlayerKey))->pc_VarsBuffer +
                                           RisingLift_C_PlayerCarried);
    }
    int Phase() { return GetInt(me, "mi_Phase"); }
    // Frames until the phase is reached; -1 when it is not within `limit`.
    int RunUntilPhase(int phase, int limit) {
        // The phase is tested before each frame, so 0 means it was reached already. After the last
        // frame it is tested once more, so a change in exactly `limit` frames still counts.
        for (int i = 0; i < limit; ++i) {
            if (Phase() == phase) return i;
            RunFrames(1);
        }
        return Phase() == phase ? limit : -1;
    }
    // Into the stream at once (the time step measured in a first run).
    void StartStream() {
        AI_EvalFunc_MSGSendId_C(me, 110, 0);
        // One frame lets the lift take the message, enter phase 1 and store mf_Dt, from which the
        // stream test works out its step.
        RunFrames(1);
        ASSERT_EQ(Phase(), 1);
        // Skips the rest of the first rise, about a thousand frames. What the end of that rise
        // does, such as clearing the carried flag, therefore does not happen here.
        SetInt(me, "mi_Phase", 2);
    }
    uint32_t blocker_key = 0;
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* platform = nullptr;
};

TEST_F(Lift, TheSetUpHidesTheBlockerAndKeepsThePlatformsPlace) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* blocker = Object(blocker_key);
    EXPECT_NE(blocker->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    EXPECT_EQ(AI_EvalFunc_COLCobFlagsGet_C(blocker), 0);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_FirstRise"), 80.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_Top"), 164.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_Bottom"), 0.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_Turns", 3), 2.35619f);
    RunFrames(5);
    EXPECT_FLOAT_EQ(Z(platform), 10.0f) << "nothing moves before the start";
}

TEST_F(Lift, TheFirstRiseEndsAtSeventyWithAHalfTurnOfExactlyPi) {
    ASSERT_NO_FATAL_FAILURE(Build());
    AI_EvalFunc_MSGSendId_C(me, 2, 206);
    RunFrames(2);
    EXPECT_EQ(Phase(), 1);
    EXPECT_EQ(Carried(), 1);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_Dt"), TIM_gf_FrameTime);
    const int frames = RunUntilPhase(2, 1200);
    ASSERT_GT(frames, 0);
    // 70 units at 4 a second.
    EXPECT_NEAR(frames, 1048, 4);
    EXPECT_EQ(Carried(), 0);
    // The rise ends on the first frame at or above 80, so it may overshoot by less than one step,
    // 4 / 60 or about 0.067.
    EXPECT_GE(Z(platform), 80.0f);
    EXPECT_LT(Z(platform), 80.1f);
    // Compared without tolerance: a turn summed over a thousand frames must still land on exactly
    // this float.
    EXPECT_EQ(GetFloat(me, "mf_Turned"), kPi);
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(platform, &s);
    EXPECT_NEAR(s.x, -1.0f, 1e-6f);
    EXPECT_NEAR(s.y, 0.0f, 1e-6f);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(platform, &at);
    EXPECT_FLOAT_EQ(at.x, 2.0f);
    EXPECT_FLOAT_EQ(at.y, 3.0f);
}

TEST_F(Lift, TheStreamRecyclesItsPiecesThirtyAboveThePrevious) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_NO_FATAL_FAILURE(StartStream());
    const float step = 4.0f * GetFloat(me, "mf_Dt");
    RunFrames(1);
    // P0 was at the bottom: it goes 30 above P2 (at 60), then all move down.
    EXPECT_NEAR(Z(O("P0")), 90.0f - step, 1e-4f);
    EXPECT_NEAR(Z(O("P2")), 60.0f - step, 1e-4f);
    EXPECT_EQ(GetInt(me, "mi_Index"), 1);
    // P1 reaches the bottom next and goes above P0.
    for (int i = 0; i < 500 && GetInt(me, "mi_Index") == 1; ++i) RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Index"), 2);
    // The tolerance covers a few steps of about 0.067, as the piece is moved up on a whole frame
    // and not at the exact bottom.
    EXPECT_NEAR(Z(O("P1")) - Z(O("P0")), 30.0f, 0.2f);
    EXPECT_EQ(Carried(), 1) << "the flag of the first run stays while the platform stands in the stream";
}

TEST_F(Lift, AStopEndsTheStreamAtTheSecondPieceAndTheTopOpensTheWayOut) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_NO_FATAL_FAILURE(StartStream());
    RunFrames(1);
    // Stopped by its own track while P1 is on its way down.
    RunAs(me, RisingLift_trk_RequestStop, 2);
    EXPECT_EQ(GetInt(me, "mi_StopRequest"), 1);
    // P1 reaches the bottom: counted and still recycled.
    for (int i = 0; i < 500 && GetInt(me, "mi_Count") == 0; ++i) RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Count"), 1);
    EXPECT_EQ(Phase(), 2);
    EXPECT_EQ(GetInt(me, "mi_Index"), 2);
    // P2 is 30 above the piece just recycled, and 30 / (4 / 60) gives about 450 frames, which lies
    // between the 400 and 500 used here.
    const int frames = RunUntilPhase(3, 500);
    EXPECT_GT(frames, 400) << "the next piece must come down first";
    EXPECT_EQ(Carried(), 1);
    // Near the top, then the last frames of the rise (15 of them).
    const MATH_tdst_Vector near{2.0f, 3.0f, 163.0f};
    // Set by hand to save the long climb from about 10. One unit is left, 15 steps of 4 / 60, so
    // the first ten frames stop short of the top and the next ten pass it.
    AI_EvalFunc_OBJPosSet_C(platform, &near);
    RunFrames(10);
    EXPECT_LT(Z(platform), 164.0f);
    EXPECT_NE(Object(blocker_key)->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    RunFrames(10);
    EXPECT_FLOAT_EQ(Z(platform), 164.0f);
    OBJ_tdst_GameObject* blocker = Object(blocker_key);
    EXPECT_EQ(blocker->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    EXPECT_EQ(AI_EvalFunc_COLCobFlagsGet_C(blocker), 0xFF);
    const uint32_t hidden = O("Hidden")->ul_StatusFlags;
    EXPECT_NE(hidden & OBJ_C_StatusFlag_Hidden, 0u);
    EXPECT_NE(hidden & OBJ_C_StatusFlag_Deactivated, 0u);
    EXPECT_EQ(Carried(), 0);
    // Slot 4 holds the run track; empty means the lift has ended its own run.
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[4], nullptr);
}

TEST_F(Lift, ASecondStartKeepsThePhase) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_NO_FATAL_FAILURE(StartStream());
    // The run track is still active, so this second start must neither take the lift back to phase
    // 1 nor stop the track.
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    RunFrames(2);
    EXPECT_EQ(Phase(), 2);
    EXPECT_NE(InstanceOf(me)->apst_Tracks[4], nullptr);
}

TEST_F(Lift, TheTimeStepOfTheFirstRunIsTakenNoLargerThanAFiftieth) {
    const struct {
        // The cap is 0.05 seconds: a frame of 0.5 is cut to 0.05, while 0.01 and 0.05 pass
        // unchanged.
        float frame, dt;
    } cases[] = {{0.01f, 0.01f}, {0.05f, 0.05f}, {0.5f, 0.05f}};
    ASSERT_NO_FATAL_FAILURE(Build());
    const float saved = TIM_gf_FrameTime;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // Phase 0 makes the run track start afresh and measure the time step again for each case.
        SetInt(me, "mi_Phase", 0);
        const MATH_tdst_Vector start{2.0f, 3.0f, 10.0f};
        AI_EvalFunc_OBJPosSet_C(platform, &start);
        // The frame time is global, so it is changed only around this one run and put back before
        // the checks.
        TIM_gf_FrameTime = c.frame;
        RunAs(me, RisingLift_trk_Run, 4);
        TIM_gf_FrameTime = saved;
        EXPECT_FLOAT_EQ(GetFloat(me, "mf_Dt"), c.dt);
        // The first run already moves the platform by one step: with the capped 0.05 it goes from
        // 10 to 10.2.
        EXPECT_NEAR(Z(platform), 10.0f + 4.0f * c.dt, 1e-5f);
    }
}

}  // namespace
