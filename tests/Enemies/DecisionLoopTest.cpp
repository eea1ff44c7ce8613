// The combat and approach loops on track 2.

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Enemies/EnemyBrainDecision.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"

namespace {

using enemydecide::DecisionTest;

class Loop : public DecisionTest {
public:
    // A fighting enemy with a living foe in range, running the loop of
    // `key` on track 2; nothing on track 3.
    void Fight(uint32_t key) {
        Setup s;
        s.tracks = {0, 0, key, 0, 0};
        s.network = true;
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        SetActions({61}, {100});
        TargetFoe();
        I(EnemyBrain_mi_Life) = 10;
        I(EnemyBrain_mi_Mode) = 2;
        I(EnemyBrain_mb_LinkWait) = 0;
        I(EnemyBrain_mb_InZone) = 0;
        I(EnemyBrain_mi_ActionRequest) = 0x08000000;
        I(EnemyBrain_mi_ActionStatus) = 0;
        I(EnemyBrain_mb_DecisionAllowed) = 1;
        F(EnemyBrain_mf_LastGroundTime) = 1.0e9f;
        SetFoeLife(10);
        PlaceInAttackRange(true);
        SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_MusicRunning", 1);
        InstanceOf(enemy)->apst_Tracks[3] = nullptr;
    }
    // A two-point path whose next point (index 1) lies where the enemy
    // stands: a walk step passes it and goes on to index 0.
    void WalkablePath() {
        Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
        Vc(EnemyBrain_mav_PathPoints_Data) = {10.0f, 0.0f, 0.0f};
        Vc(EnemyBrain_mav_PathPoints_Data + 12) = {0.1f, 0.0f, 0.0f};
        I(EnemyBrain_mi_PathIndex) = 1;
    }
};

TEST_F(Loop, StatusZeroLetsTheCandidateThroughAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Fight(EnemyBrain_C_Key_trk_Combat));
    I(EnemyBrain_mb_RequestPending) = 1;  // the candidate is step 19
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), 0x02020013);
    EXPECT_EQ(I(EnemyBrain_mi_ActionStatus), 0x02000000);
    EXPECT_EQ(KitAction(), 19);
    EXPECT_EQ(Track(3), FunctionOf(EnemyBrain_C_Key_trk_StepPlay));
}

TEST_F(Loop, HoldStatusKeepsTheCodeWhileTheRuleSaysKeep) {
    ASSERT_NO_FATAL_FAILURE(Fight(EnemyBrain_C_Key_trk_Combat));
    I(EnemyBrain_mb_RequestPending) = 1;
    I(EnemyBrain_mi_ActionRequest) = 0x02020014;  // step 20, same priority as 19
    I(EnemyBrain_mi_ActionStatus) = 0x08000000;
    I(EnemyBrain_mb_DecisionAllowed) = 0;
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), 0x02020014) << "level 20 with decisions closed keeps the code";
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 0);
}

// The candidate is the code being played (step 19, attack status).
void SameCode(Loop& t, bool ended, uint16_t item_value = 0) {
    ASSERT_NO_FATAL_FAILURE(t.Fight(EnemyBrain_C_Key_trk_Combat));
    t.I(EnemyBrain_mb_RequestPending) = 1;
    t.I(EnemyBrain_mi_ActionRequest) = 0x02020013;
    t.I(EnemyBrain_mi_PrevActionRequest) = 0x08000000;
    t.I(EnemyBrain_mi_ActionStatus) = 0x02000000;
    AI_EvalFunc_ACTActionSet_C(t.enemy, 19);
    t.I(EnemyBrain_mi_AnimAction) = -5;  // a reset takes the action it sees
    ASSERT_NO_FATAL_FAILURE(t.SetItemValues(item_value));
    ASSERT_NO_FATAL_FAILURE(t.SetLayerEnded(ended));
    t.RunFrames(1);
    EXPECT_EQ(t.I(EnemyBrain_mi_ActionRequest), 0x02020013);
    EXPECT_EQ(t.I(EnemyBrain_mi_PrevActionRequest), ended ? 0x02020013 : 0x08000000);
    // The same action is set again with the restart bit only when the next
    // item's value has bit 0; only a restart resets the frequency.
    EXPECT_EQ(t.I(EnemyBrain_mi_AnimAction), ended && (item_value & 1) ? 19 : -5);
}

TEST_F(Loop, TheSameCodeWaitsWhileItsActionPlays) { SameCode(*this, false); }

TEST_F(Loop, TheSameCodeIsDispatchedAgainOnceItsActionEnded) { SameCode(*this, true); }

TEST_F(Loop, TheSameCodeRestartsWhenTheNextItemAsksIt) { SameCode(*this, true, 1); }

TEST_F(Loop, LinkWaitFollowsThePathButNeverChooses) {
    ASSERT_NO_FATAL_FAILURE(Fight(EnemyBrain_C_Key_trk_Combat));
    I(EnemyBrain_mb_LinkWait) = 1;
    I(EnemyBrain_mb_RequestPending) = 1;
    WalkablePath();
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex), 0) << "the point it stood on was passed";
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), 0x08000000);
}

TEST_F(Loop, CinematicOrOtherModeStopsEverything) {
    ASSERT_NO_FATAL_FAILURE(Fight(EnemyBrain_C_Key_trk_Combat));
    WalkablePath();
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(1));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex), 1) << "the path was not walked";
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(0));
    I(EnemyBrain_mi_Mode) = 1;
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex), 1) << "the path was not walked";
}

void DeadTarget(Loop& t, int idle) {
    t.SetFoeLife(0);
    t.SetDirectorInt("mi_Busy", idle != 0 ? 0 : 1);
    t.F(EnemyBrain_mf_VictoryChance) = 0.0f;  // the victory draw fails
    t.I(EnemyBrain_mb_OrderKind1) = 1;
    t.I(EnemyBrain_mb_RequestPending) = 1;
    t.NodeOrders();
    t.RunFrames(1);
    EXPECT_EQ(t.I(EnemyBrain_mo_Target), 0) << "the dead target is let go";
    EXPECT_EQ(t.I(EnemyBrain_mo_NextTarget), 0) << "the director has no ring target to give";
    // The default order (kind 1) is built, queued, taken and applied: its
    // track goes on track 4 in place of the decision loop and, the director
    // idle, runs in the same frame: the enemy walks to its node on the
    // engagement track, out of the combat loop.
    const AI_Message current = t.V<AI_Message>(EnemyBrain_mm_CurrentOrder);
    if (idle) {
        EXPECT_EQ(current.i_Id, 1) << "kind 1, to the next node";
        EXPECT_EQ(current.pst_Sender.address(), t.Ref(t.Waypoint("WpB")));
        EXPECT_EQ(t.Track(4), nullptr);
        EXPECT_EQ(t.Track(2), t.FunctionOf(EnemyBrain_C_Key_trk_Engage));
        EXPECT_EQ(t.I(EnemyBrain_mb_InCombatLoop), 0);
        EXPECT_EQ(t.I(EnemyBrain_mi_ActionRequest), 0x08000000) << "nothing was chosen";
    } else {
        EXPECT_NE(current.i_Id, 1) << "no order";
        EXPECT_EQ(t.Track(2), t.FunctionOf(EnemyBrain_C_Key_trk_Combat));
        EXPECT_EQ(t.I(EnemyBrain_mi_ActionRequest), 0x02020013) << "it decides normally: the asked step";
    }
}

TEST_F(Loop, ADeadTargetSendsTheDefaultOrderWhileTheDirectorIsIdle) {
    ASSERT_NO_FATAL_FAILURE(Fight(EnemyBrain_C_Key_trk_Combat));
    DeadTarget(*this, 1);
}

TEST_F(Loop, ADeadTargetWithABusyDirectorDecidesNormally) {
    ASSERT_NO_FATAL_FAILURE(Fight(EnemyBrain_C_Key_trk_Combat));
    DeadTarget(*this, 0);
}

TEST_F(Loop, ANewAttackTargetStartsTheTargetTrack) {
    ASSERT_NO_FATAL_FAILURE(Fight(EnemyBrain_C_Key_trk_Combat));
    SetFoeLife(0);
    // The director's choice gives the foe again: it holds a ring, and the
    // enemy's flags ask neither its life, a sight ray nor a range (the
    // standing enemy's move vector is null).
    RingFoe(4363 & ~(0x1 | 0x2 | 0x8));
    I(EnemyBrain_mi_Team) = 1;  // the choice's mode: the ring targets
    RunFrames(1);
    // The combat entry goes on track 4 and runs in the same frame: the next
    // target becomes the target and the combat loop takes track 2.
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_Target)), Ref(foe));
    EXPECT_EQ(I(EnemyBrain_mo_NextTarget), 0);
    EXPECT_EQ(Track(4), nullptr);
    EXPECT_EQ(Track(2), FunctionOf(EnemyBrain_C_Key_trk_Combat));
    EXPECT_EQ(I(EnemyBrain_mb_InCombatLoop), 1);
}

TEST_F(Loop, ApproachDispatchesItsFirstChoiceWithoutRestart) {
    ASSERT_NO_FATAL_FAILURE(Fight(EnemyBrain_C_Key_trk_Approach));
    // A path to walk whose point lies ahead, nothing in the way.
    E<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0) = {5.0f, 0.0f, 0.0f};
    I(EnemyBrain_mi_PathIndex) = 0;
    I(EnemyBrain_mi_CellFront) = 0;
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), 0x08020003) << "the run toward a far path point";
    EXPECT_EQ(KitAction(), 3);
    EXPECT_EQ(Track(3), FunctionOf(EnemyBrain_C_Key_Track594));
}

}  // namespace
