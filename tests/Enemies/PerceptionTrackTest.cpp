// The enemy brain's perception track, frame by frame at 1/60 s: the steps
// spread over the frame slots and all at once on a first update, the
// movement watch, and the side-step and re-path requests.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainPerceptionTrack.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "fixtures/GlobalFixture.h"

namespace {

using enemytest::BrainTest;

class PerceptionTrack : public BrainTest {
protected:
    // The guard running the perception on track 0, started, with a foe.
    void Start(bool track = true) {
        AddGuard({0.0f, 0.0f, 0.0f}, {}, {track ? EnemyBrain_C_Key_trk_Perception : 0u, 0, 0, 0, 0}, 10, true);
        AddPlain("Foe", {3.0f, 0.0f, 0.0f});
        Add(globalfix::GlobalObject({0.0f, -15.0f, 0.0f}));
        {
            scriptmodel::ModelObject director_object;
            director_object.name = "Director";
            director_object.layout = "ActorDirector";
            director_object.position = {0.0f, -17.0f, 0.0f};
            director_object.key = EnemyBrain_C_Obj_ActorDirector;
            // Another model's frame: the director is not idle unless a test says so.
            director_object.values = {"mi_Busy 1"};
            Add(director_object);
        }
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        SetInt(guard, "mb_Started", 1);
        SetInt(guard, "mi_Mode", 2);
    }
    // One frame; the ground clock is kept fresh (the body's ground reports
    // are not what these tests watch).
    void Frame() {
        SetFloat(guard, "mf_GroundTime", float(AI_EvalFunc_TIMEGet_C()));
        RunFrames(1);
    }
    float OffsetSample() { return GetVector(guard, "mav_TargetOffsetHistory", 4).x; }
    // The step-aside requests waiting in the guard's messages (taken).
    int StepAsides() {
        int n = 0;
        AI_Message m{};
        while (AI_TakeNewestMessage(guard, &m))
            if (m.i_Type == 9345 && m.i_Id == 6235) ++n;
        return n;
    }
};

TEST_F(PerceptionTrack, PeriodicStepsRunOnTheirSlotsAndAllAtOnceOnAFirstUpdate) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The pass counter is 8 bits: the counts below hold when it does not
    // wrap during the frames counted (it carries over from earlier tests).
    while (AI_guc_FrameCounter > 100) RunFrames(1);
    SetObject(guard, "mo_Target", Object("Foe"));
    // The foe has no ring, so each layout request leaves the director's
    // layout index at -1: the word set otherwise shows whether one was made.
    OBJ_tdst_GameObject* director = Object(EnemyBrain_C_Obj_ActorDirector);
    SetInt(director, "mi_LayoutIndex", 7);
    // A first update runs the slot and offset steps at once, whatever slot.
    SetInt(guard, "mb_FirstUpdate", 1);
    MATH_tdst_Vector foe{3.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(Object("Foe"), &foe);
    Frame();
    EXPECT_EQ(GetInt(guard, "mb_FirstUpdate"), 0);
    EXPECT_EQ(GetInt(director, "mi_LayoutIndex"), -1) << "a layout request";
    EXPECT_NEAR(OffsetSample(), 3.0f, 1e-3f) << "the offset was sampled";
    // Then: the layout every other frame, the offset every 5th frame. The
    // foe moves every frame so that each sample differs.
    int samples = 0, slots5 = 0, parity = 0, requests = 0;
    float last = OffsetSample();
    for (int frame = 0; frame < 110; ++frame) {
        foe.x += 0.01f;
        AI_EvalFunc_OBJPosSet_C(Object("Foe"), &foe);
        SetInt(director, "mi_LayoutIndex", 7);
        Frame();
        if (GetInt(director, "mi_LayoutIndex") == -1) ++requests;
        // The slot tests as the track saw them in this frame.
        slots5 += AI_EvalFunc_AIFrameSlot5_C(guard);
        parity += AI_EvalFunc_AIFrameParity_C(guard);
        if (OffsetSample() != last) ++samples;
        last = OffsetSample();
    }
    EXPECT_EQ(samples, slots5);
    EXPECT_EQ(slots5, 22);
    EXPECT_EQ(requests, parity);
    EXPECT_EQ(parity, 55);
}

TEST_F(PerceptionTrack, AnEnemyStandingStillDropsItsWayOnceEveryTwentySeconds) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(guard, "mi_PathIndex", 3);
    SetInt(guard, "mb_RequestPending", 1);
    Frame();
    const double start = Seconds();
    double dropped_at = -1.0;
    for (int frame = 0; frame < 60 * 21 && dropped_at < 0.0; ++frame) {
        Frame();
        if (GetInt(guard, "mi_PathIndex") == -1) dropped_at = Seconds();
    }
    ASSERT_GT(dropped_at, 0.0) << "dropped within 21 s";
    EXPECT_NEAR(dropped_at - start, 20.0, 0.1);
    EXPECT_EQ(GetInt(guard, "mb_RequestPending"), 0);
    // Once: a new path is kept for the next 20 s.
    SetInt(guard, "mi_PathIndex", 2);
    for (int frame = 0; frame < 60 * 19; ++frame) Frame();
    EXPECT_EQ(GetInt(guard, "mi_PathIndex"), 2);
    for (int frame = 0; frame < 60 * 2; ++frame) Frame();
    EXPECT_EQ(GetInt(guard, "mi_PathIndex"), -1);
}

TEST_F(PerceptionTrack, ABlockedWayAsksForAStrafeOrAPathWhileTheDirectorIsIdle) {
    // An open grid to plan the way on.
    SetWorldGrid("origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2");
    ASSERT_NO_FATAL_FAILURE(Start(false));
    SetObject(guard, "mo_Target", Object("Foe"));
    SetVector(guard, "mv_Position", {0.0f, 0.0f, 0.0f});
    SetVector(guard, "mv_Sight", {1.0f, 0.0f, 0.0f});
    SetVector(guard, "mv_AwayFromTarget", {-3.0f, 1.0f, 0.0f});
    // Its layout place about the target, the best place, is near: the side
    // rule decides.
    SetVector(guard, "mv_LayoutDestination", {1.5f, 1.5f, 0.0f});
    // Find a frame on the guard's 5th-frame slot.
    for (int i = 0; i < 5 && !AI_EvalFunc_AIFrameSlot5_C(guard); ++i) RunFrames(1);
    ASSERT_TRUE(AI_EvalFunc_AIFrameSlot5_C(guard));
    const struct {
        const char* what;
        int left, right, idle;
        const char* report;  // a strafe asked, or none
        bool path;
    } cases[] = {
        {"both sides free: away from the target's side", 0, 0, 1, "AI Action Request: Strafe Right", false},
        {"left taken", 32, 0, 1, "AI Action Request: Strafe Right", false},
        {"right taken", 0, 32, 1, "AI Action Request: Strafe Left", false},
        {"both taken, director idle", 32, 32, 1, nullptr, true},
        {"both taken, director busy", 32, 32, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports().clear();
        TestRecorder_Reset();
        PlaceInAttackRange(Object("Foe"), true);
        SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", c.idle != 0 ? 0 : 1);
        SetInt(guard, "mb_RequestPending", 0);
        SetInt(guard, "mi_PathIndex", -1);
        SetInt(guard, "mi_CellFront", 32);
        SetInt(guard, "mi_CellLeft", c.left);
        SetInt(guard, "mi_CellRight", c.right);
        SetObject(guard, "mo_Me", guard);
        StepAsides();
        EnemyBrain_fn_RequestSideStep(guard);
        // The director sends the strafe to the guard at once.
        EXPECT_EQ(StepAsides(), c.report ? 1 : 0);
        if (c.report) {
            EXPECT_EQ(ReportsOf(c.report), 1);
        }
        EXPECT_EQ(GetInt(guard, "mb_RequestPending"), c.report || c.path ? 1 : 0);
        EXPECT_EQ(GetInt(guard, "mi_PathIndex") != -1, c.path);
    }
    // Nothing is asked during an attack or while a request is pending.
    Reports().clear();
    TestRecorder_Reset();
    PlaceInAttackRange(Object("Foe"), true);
    SetInt(guard, "mi_CellLeft", 0);
    SetInt(guard, "mi_CellRight", 0);
    SetInt(guard, "mb_RequestPending", 1);
    SetInt(guard, "mi_PathIndex", 4);
    EnemyBrain_fn_RequestSideStep(guard);
    EXPECT_EQ(StepAsides(), 0);
    EXPECT_EQ(GetInt(guard, "mb_RequestPending"), 1);
}

// Off the ground for more than 10 s the enemy falls dead; the clock starts
// with its start-up (which names the enemy itself), so an enemy whose
// start-up has not run yet (a copy of a template that never ran meets this
// track first) does not.
class PerceptionFall : public PerceptionTrack, public testing::WithParamInterface<bool> {};

TEST_P(PerceptionFall, TenSecondsOffTheGroundKillOnlyOnceTheClockRuns) {
    const bool started = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(guard, "mi_Life", 10);
    SetFloat(guard, "mf_GroundTime", 0.0f);
    SetObject(guard, "mo_Me", started ? guard : nullptr);
    RunFrames(9 * 60);
    EXPECT_EQ(GetInt(guard, "mi_Life"), 10) << "still within 10 s of its start";
    RunFrames(3 * 60);
    EXPECT_GT(AI_EvalFunc_TIMEGet_C(), 11.0f);
    EXPECT_EQ(GetInt(guard, "mi_Life"), started ? 0 : 10);
    EXPECT_EQ(GetInt(guard, "mb_Dead"), started ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Clock, PerceptionFall, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Started" : "NotStarted"; });

}  // namespace
