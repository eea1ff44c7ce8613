// The short tracks that hand the hero on: the recovery from a hurt, the
// column mount, the timed turn, and the walk-to trigger's notice.

#include <cmath>

#include "GameScripts/AIlayout.h"
#include "GameScripts/Hero/TarvoSmallTracks.h"
#include "Hero/FightFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

namespace {

using T = AI_LayoutType;
// The object field lies at byte 4, behind a four-byte int, which makes 8 bytes in all; a field
// added here has to raise the size in kTriggerLayout too.
const AI_tdst_LayoutVar kTriggerVars[] = {{"mi_Unused", 0, T::Int}, {"mo_NotifyTarget", 4, T::Object}};
const AI_tdst_ModelLayout kTriggerLayout = {"TestWalkToTrigger", 0, 8, kTriggerVars};
const AI_tdst_LayoutVar kListenerVars[] = {{"mi_Unused", 0, T::Int}};
const AI_tdst_ModelLayout kListenerLayout = {"TestListener", 0, 4, kListenerVars};
// The null entry ends the list: SetUp hands over a bare pointer, without a count.
const AI_tdst_ModelLayout* const kLayouts[] = {&kTriggerLayout, &kListenerLayout, nullptr};

// Objects are added before Load and looked up by key after it. A test then puts the fields and
// track 2 into the state a track expects, runs frames, and reads what took over or, for the
// trigger, what reached the listener's box.
class SmallTracks : public herofight::FightTest {
protected:
    void SetUp() override {
        // The layouts are set before the base fixture starts and taken away after it has ended, so
        // they hold for its whole life.
        AI_gppst_TestModelLayouts = kLayouts;
        FightTest::SetUp();
        for (uint32_t k : {Tarvo_C_Key_trk_FightStance, Tarvo_C_Key_trk_ClimbPipe}) BindRecorder(k);
    }
    void TearDown() override {
        FightTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    void Load() {
        // Hurt actions of two items: the hurt, then its end.
        for (int a : {409, 413, 420}) hero_action_items[a] = {0, 0};
        ASSERT_NO_FATAL_FAILURE(LoadFight({Tarvo_C_Key_trk_HurtRecover, Tarvo_C_Key_trk_ColumnMount,
                                           Tarvo_C_Key_trk_TimedTurn, Tarvo_C_Key_trk_FightStance,
                                           Tarvo_C_Key_trk_ClimbPipe, Tarvo_C_Key_trk_Airborne,
                                           Tarvo_C_Key_trk_JumpTakeOff}));
    }
};

TEST_F(SmallTracks, TheRecoveryStartsAtTheHurtsBlendPointOfItem1) {
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_NO_FATAL_FAILURE(Gravity());
    RunFrames(10);  // on the ground
    // A case runs two frames: one in item 0, which must leave move 1801 alone, and one in item 1,
    // which must switch to 1802 and to the recovery action. For 420 the recovery is the same
    // action, so there the move id alone shows the change.
    struct Case {
        int32_t action, recovery;
    } const cases[] = {{413, 414}, {409, 410}, {420, 420}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        SetTrack(2, Tarvo_C_Key_trk_HurtRecover);
        V<int32_t>(Tarvo_mi_BehaviourState) = 18;
        V<int32_t>(Tarvo_mi_MoveId) = 1801;
        V<float>(Tarvo_mf_HurtBlend) = 0.0f;
        AI_EvalFunc_ACTActionSet_C(hero, c.action | int32_t(0x80000000u));
        RunFrames(1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1801) << "item 0 still plays";
        // Item 1 from its first frame: blend 0 starts the recovery at once.
        OBJ_pst_GetAnimData(hero)->uc_CurrentItem = 1;
        AI_EvalFunc_ANIFrameSet_C(hero, 0, 0.0f, 1);
        // Tests the preparation itself: were he still in item 0, the next frame would rightly keep
        // move 1801 and the failure would point at the wrong place.
        ASSERT_EQ(AI_EvalFunc_ACTCurrentItemGet_C(hero), 1);
        RunFrames(1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1802);
        EXPECT_EQ(Action(), c.recovery);
    }
    // The recovery's end, sword in hand: back to the fight stance.
    V<int32_t>(Tarvo_mb_WeaponDrawn) = 1;
    EndLayer();
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 10);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_FightStance));
}

TEST_F(SmallTracks, AColumnMountEndsOnAHalfUnitStep) {
    const uint32_t column_key = AddPlain("Column", {4.0f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Load());
    // An upright column at (4, 0, 0).
    V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(Object(column_key));
    for (float height : {1.12f, 2.4f, 0.3f}) {
        SCOPED_TRACE(height);
        // He stands 0.55 short of the column in y and faces it. The mount may change his height,
        // while x and y have to come out as given.
        Place(hero, {4.0f, -0.55f, height});
        Face({0.0f, 1.0f, 0.0f});
        SetTrack(2, Tarvo_C_Key_trk_ColumnMount);
        AI_EvalFunc_ACTActionSet_C(hero, 5);
        EndLayer();
        RunFrames(1);
        const MATH_tdst_Vector p = Pos(hero);
        // The added 1e-4 keeps a height just under a step from failing: 0.99995 alone would leave
        // 0.49995, but 1.00005 leaves 0.00005. The check asks for some multiple of 0.5, not for a
        // particular one.
        EXPECT_NEAR(std::fmod(p.z + 1e-4f, 0.5f), 0.0f, 1e-3f) << p.z;
        EXPECT_NEAR(p.x, 4.0f, 1e-4f);
        EXPECT_NEAR(p.y, -0.55f, 1e-4f);
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_ClimbPipe));
    }
}

TEST_F(SmallTracks, TheTimedTurnEndsInTheFrameItsTimeIsReached) {
    // The camera hears the end of the turn: the player's request A.
    scriptmodel::ModelObject camera;
    camera.name = "Camera";
    camera.layout = "Camera";
    camera.key = 0xCC000403u;
    camera.position = {0.0f, -20.0f, 3.0f};
    Add(camera);
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* view = Object(0xCC000403u);
    ASSERT_NE(view, nullptr);
    SetTrack(2, Tarvo_C_Key_trk_TimedTurn);
    V<int32_t>(Tarvo_mi_BehaviourState) = 4;
    V<int32_t>(Tarvo_mi_MoveId) = 1043;
    E<float>(Tarvo_maf_TurnDurations_Data, 0) = 0.1f;
    V<float>(Tarvo_mf_MoveStartTime) = Now();
    V<MATH_tdst_Vector>(Tarvo_mv_TurnStartSight) = {0.0f, 1.0f, 0.0f};
    E<MATH_tdst_Vector>(Tarvo_mv_TurnTargetSight_Data, 0) = {1.0f, 0.0f, 0.0f};
    V<MATH_tdst_Vector>(Tarvo_mv_TurnPivot) = {0.0f, 0.0f, 0.0f};
    int frames = 0;
    // The limit of 30 frames makes a turn that does not end fail at the count below instead of
    // looping for good. The request is read before each frame, so it may appear no sooner than the
    // frame that changes the track.
    while (TrackOf(2) == Function(Tarvo_C_Key_trk_TimedTurn) && frames < 30) {
        EXPECT_EQ(GetInt(view, "mi_PlayerRequestA"), 0) << "not before the end";
        RunFrames(1);
        ++frames;
    }
    // Six frames of 1/60 s make up the 0.1 s: the turn ends when the time is reached, not in the
    // frame after.
    EXPECT_EQ(frames, 6) << "0.1 s at 60 frames a second";
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Airborne));
    EXPECT_NEAR(SightOf(hero).x, 1.0f, 1e-4f) << "already the target facing";
    // The facing is +x by now, so 0.7 behind the pivot at the origin is x = 0 - 0.7.
    EXPECT_NEAR(Pos(hero).x, -0.7f, 1e-3f) << "0.7 behind the pivot";
    EXPECT_EQ(GetInt(view, "mi_PlayerRequestA"), 1);
    EXPECT_EQ(GetInt(view, "mi_PlayerRequestB"), 0);
}

TEST_F(SmallTracks, TheTriggerTellsOnceWhenTheHeroIsFree) {
    scriptmodel::ModelObject listener;
    listener.name = "Listener";
    listener.layout = "TestListener";
    const uint32_t listener_key = Add(listener);
    scriptmodel::ModelObject trigger;
    trigger.name = "Trigger";
    trigger.layout = "TestWalkToTrigger";
    trigger.tracks[2] = Tarvo_C_Key_WalkToTrigger_trk_NotifyWhenFree;
    const uint32_t trigger_key = Add(trigger);
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* box = Object(listener_key);
    OBJ_tdst_GameObject* t = Object(trigger_key);
    AI_EvalFunc_MSGBoxEnable_C(box);
    SetObject(t, "mo_NotifyTarget", box);
    // The load's first frames found him free with no one to tell: the
    // track ended then; it is given again, as the waiting track does.
    EXPECT_EQ(InstanceOf(t)->apst_Tracks[2], nullptr);
    {
        // The track is set on the object the context names, here the trigger rather than the hero.
        // The inner block ends the context before further frames run.
        AI_ProcedureContext context(t);
        AI_EvalFunc_AITrackSet_C(2, Function(Tarvo_C_Key_WalkToTrigger_trk_NotifyWhenFree));
    }
    // Not free to act: nothing is sent.
    V<int32_t>(Tarvo_mi_FreeToAct) = 0;
    RunFrames(3);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(box), 0);
    // The track has to be still waiting, or the count of 0 would merely mean that it had ended
    // early.
    ASSERT_NE(InstanceOf(t)->apst_Tracks[2], nullptr);
    V<int32_t>(Tarvo_mi_FreeToAct) = 1;
    // Three frames, not one: a track that stayed on after telling would send more than the one
    // message counted below.
    RunFrames(3);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(box), 1);
    const AI_Message* m = AI_EvalFunc_MSGGet_C(box, 0);
    EXPECT_EQ(m->i_Type, 110);
    EXPECT_EQ(m->pst_Sender.get(), t);
    EXPECT_EQ(InstanceOf(t)->apst_Tracks[2], nullptr) << "the track cleared itself";
}

}  // namespace
