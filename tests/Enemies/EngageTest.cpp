// The engagement track on track 2.

#include <string>
#include <utility>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/EnemyBrainEngage.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using enemydecide::DecisionTest;

class Engage : public DecisionTest {
protected:
    // The default selection flags without the sight ray and the life tests.
    static constexpr int32_t kFlags = 4363 & ~(0x2 | 0x8);

    void Start(bool network = false) {
        Setup s;
        s.tracks = {0, 0, EnemyBrain_C_Key_trk_Engage, 0, 0};
        s.network = network;
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        SetActions({61}, {100});
        I(EnemyBrain_mi_Life) = 10;
        I(EnemyBrain_mi_Mode) = 2;
        I(EnemyBrain_mo_Target) = 0;
        I(EnemyBrain_mo_NextTarget) = 0;
        I(EnemyBrain_mb_LinkWait) = 0;
        I(EnemyBrain_mi_HeldByActor) = 0;
        I(EnemyBrain_mi_AbilityFlags) = 0;
        I(EnemyBrain_mi_BehaviorState) = 10;
        I(EnemyBrain_mi_ActionRequest) = 0x08000000;
        I(EnemyBrain_mi_ActionStatus) = 0x08000000;
        // A one-point path far ahead: the enemy walks and has not arrived.
        I(EnemyBrain_mi_PathIndex) = 0;
        Vc(EnemyBrain_mav_PathPoints_Data) = {10.0f, 0.0f, 0.0f};
        Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
        I(EnemyBrain_mo_NavNode) = int32_t(Ref(foe));
        F(EnemyBrain_mf_NodeBandLow) = -1.0f;
        F(EnemyBrain_mf_NodeBandHigh) = 1.0f;
        F(EnemyBrain_mf_OrderRange) = 8.0f;
        Vc(EnemyBrain_mv_Sight) = {0.0f, 1.0f, 0.0f};
        InstanceOf(enemy)->apst_Tracks[3] = nullptr;
    }
};

TEST_F(Engage, ACinematicStopsEvenThePath) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The path point is where it stands: walking would count it reached.
    Vc(EnemyBrain_mav_PathPoints_Data) = {0.1f, 0.0f, 0.0f};
    RingFoe(kFlags);
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(1));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex), 0) << "the path was not walked";
    EXPECT_EQ(I(EnemyBrain_mo_NextTarget), 0) << "nor the foe in its cone chosen";
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(0));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex), -1) << "after the cinematic the point is reached";
}

TEST_F(Engage, WithATargetItNeverSearchesButStillApproaches) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TargetFoe();
    I(EnemyBrain_mi_StateFlags) = 0x1000;
    I(EnemyBrain_mi_LayoutSlot) = 0;
    Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    // Another actor with a ring stands in its cone; it is never chosen.
    RingFoe(kFlags);
    OBJ_tdst_GameObject* other = Object("Rewind");
    const MATH_tdst_Vector near{0.0f, 2.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(other, &near);
    MatrixLayout_RemoveActor(director, foe);
    int32_t index = -1;
    MatrixLayout_AddActor(director, &index, other);
    AI_EvalFunc_OBJStatusFlagsSet_C(other, 0x40000, 0);
    RunFrames(1);
    EXPECT_NE(uint32_t(I(EnemyBrain_mo_NextTarget)), Ref(other)) << "no search for another";
    EXPECT_EQ(I(EnemyBrain_mi_Engaged), 1);
    // The director's order 3 on the foe.
    const AI_Message order = V<AI_Message>(EnemyBrain_mm_CurrentOrder);
    EXPECT_EQ(order.i_Type, 2048);
    EXPECT_EQ(order.i_Id, 3);
    EXPECT_EQ(order.pst_Object2.address(), Ref(foe));
    // The order (id 3) is queued, taken and applied: the track that enters
    // the fight goes on track 4 and this track ends.
    EXPECT_EQ(Track(4), FunctionOf(EnemyBrain_C_Key_trk_EnterCombat));
    EXPECT_EQ(Track(2), nullptr);
}

TEST_F(Engage, AnAirborneEnemyWithoutSightBitsFindsNoTarget) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // On a link, a spawner in a mode other than 0 and neither sight bit:
    // the sight cone has no length.
    I(EnemyBrain_mb_LinkWait) = 1;
    I(EnemyBrain_mi_LinkFlags) = 0x400;
    I(EnemyBrain_mo_Spawner) = int32_t(Ref(director));
    ActorDirector_fn_SetMode(director, 1);  // the spawner's mode word
    RingFoe(kFlags);
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mo_NextTarget), 0) << "it cannot see";
    I(EnemyBrain_mi_LinkFlags) = 0x40;
    RunFrames(1);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_NextTarget)), Ref(foe));
}

// Without a spawner the range flag holds: the foe is chosen within the
// enemy's sight distance (8, along its sight), not beyond.
class EngageRange : public Engage, public testing::WithParamInterface<std::pair<float, bool>> {};

TEST_P(EngageRange, TheSearchReachesHalfTheSightDistanceAlongTheSight) {
    const auto [y, chosen] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start());
    const MATH_tdst_Vector at{0.0f, y, 0.0f};
    AI_EvalFunc_OBJPosSet_C(foe, &at);
    RingFoe(kFlags);
    RunFrames(1);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_NextTarget)), chosen ? Ref(foe) : 0u);
}

INSTANTIATE_TEST_SUITE_P(FoeDistance, EngageRange,
                         testing::Values(std::pair{7.9f, true}, std::pair{8.2f, false}));

TEST_F(Engage, PlayStatusTakesTheNextActionOnlyWhenTheAnimationEnded) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_ActionStatus) = 0x04000000;
    I(EnemyBrain_mb_DecisionAllowed) = 1;
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), 0x08000000) << "standing on while it plays";
    I(EnemyBrain_mi_ActionStatus) = 0x04000000;
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    // Without a target, its path point ahead: the chooser walks.
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), 0x08020001);
}

TEST_F(Engage, ANewActorInTheConeAsksForALayoutPlaceAndAnOrder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RingFoe(kFlags);
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    F(EnemyBrain_mf_NewTargetChance) = 0.0f;  // no attack at once
    F(EnemyBrain_mf_LeashDistance) = 50.0f;
    Vc(EnemyBrain_mv_Position) = {0.0f, 0.0f, 0.0f};
    RunFrames(1);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_NextTarget)), Ref(foe));
    EXPECT_EQ(I(EnemyBrain_mi_Engaged), 1);
    // It took a slot of the foe's ring (layout 0, which lets it engage).
    EXPECT_EQ(GetInt(director, "mi_LayoutIndex"), 0);
    int held = 0;
    for (int s = 0; s < 4; ++s) held += GetObject(director, "mak_SlotHolder", s) == enemy;
    EXPECT_EQ(held, 1);
    // The director's order 2 on the foe.
    const AI_Message order = V<AI_Message>(EnemyBrain_mm_CurrentOrder);
    EXPECT_EQ(order.i_Id, 2);
    EXPECT_EQ(order.pst_Object2.address(), Ref(foe));
    // The order (id 2) is queued, taken and applied: the re-engagement track
    // goes on track 4.
    EXPECT_EQ(Track(4), FunctionOf(EnemyBrain_C_Key_trk_ReEngage));
    EXPECT_EQ(Track(2), nullptr);
}

TEST_F(Engage, WithoutATargetANewActorIsNotAttackedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RingFoe(kFlags);
    F(EnemyBrain_mf_NewTargetChance) = 100.0f;
    TargetFoe();
    I(EnemyBrain_mo_Target) = 0;  // the selection needs no target
    Vc(EnemyBrain_mv_AwayFromTarget) = {20.0f, 0.0f, 0.0f};
    SetInt(director, "mi_LayoutIndex", 7);
    RunFrames(1);
    // The search runs only without a target, and a new target is wanted
    // only while one is held: the layout step follows instead of playing
    // the registered action 51.
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), 0x08000000);
    EXPECT_EQ(GetInt(director, "mi_LayoutIndex"), 0) << "a layout place was asked for and given";
}

// An enemy at its place (no path) with no stored order, on the director's
// idle frame: the order it may build itself comes first; without one (its
// node has no next node) it searches and is sent for the foe in its cone;
// the director busy, it only watches the foe.
struct AtPlaceCase {
    const char* name;
    bool network;
    bool idle;
    int32_t order_id;    // the current order afterwards (0 none)
    uint32_t track4;     // the order track put on track 4 (0 none)
    bool watches_foe;
};

class EngageAtPlace : public Engage, public testing::WithParamInterface<AtPlaceCase> {};

TEST_P(EngageAtPlace, TheIdleFrameGivesTheNodeOrderOrElseTheSearch) {
    const AtPlaceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(c.network));
    I(EnemyBrain_mi_PathIndex) = -1;
    I(EnemyBrain_mb_OrderKind1) = 1;
    if (c.network) NodeOrders();
    RingFoe(kFlags);
    F(EnemyBrain_mf_NewTargetChance) = 0.0f;
    F(EnemyBrain_mf_LeashDistance) = 50.0f;
    SetDirectorInt("mi_Busy", 0);
    SetDirectorInt("mi_IdleCounter", c.idle ? 0 : 3);
    RunFrames(1);
    const AI_Message current = V<AI_Message>(EnemyBrain_mm_CurrentOrder);
    EXPECT_EQ(current.i_Id, c.order_id);
    EXPECT_EQ(current.i_Type, c.order_id ? 2048 : 0);
    if (c.order_id == 2) {
        EXPECT_EQ(current.pst_Object2.address(), Ref(foe)) << "sent for the foe";
    }
    if (c.order_id == 1) {
        EXPECT_EQ(current.pst_Sender.address(), Ref(Waypoint("WpB"))) << "to the next node";
    }
    EXPECT_EQ(Track(4), c.track4 ? FunctionOf(c.track4) : nullptr);
    EXPECT_EQ(Track(2), c.order_id ? nullptr : FunctionOf(EnemyBrain_C_Key_trk_Engage));
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_NextTarget)), c.watches_foe ? Ref(foe) : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngageAtPlace,
    testing::Values(AtPlaceCase{"NoNextNode", false, true, 2, EnemyBrain_C_Key_trk_ReEngage, true},
                    AtPlaceCase{"NextNode", true, true, 1, EnemyBrain_C_Key_trk_FollowNavOrder, false},
                    AtPlaceCase{"DirectorBusy", false, false, 0, 0, true}),
    [](const testing::TestParamInfo<AtPlaceCase>& i) { return std::string(i.param.name); });

}  // namespace
