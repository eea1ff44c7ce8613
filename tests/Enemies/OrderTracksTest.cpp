// The order tracks: the combat entry that takes its target from the order,
// the navigation order that walks the enemy to its next node, and the
// re-engagement that places it about its target; each waits until the
// running action may be left.

#include <cmath>
#include <cstring>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Enemies/EnemyBrainOrderTracks.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using enemydecide::DecisionTest;

// Shared ground for the three order tracks. Load leaves the enemy in combat mode with its gate
// open, and a test then closes what it wants to see waited for, runs frames and looks at which
// functions stand on tracks 2 and 4.
class OrderTrack : public DecisionTest {
public:
    // The enemy with an order track on track 4, a second actor "Near" 1 unit
    // away and the foe 3 away, a current order of `id` naming `object`.
    void Load(uint32_t track, int32_t id = 3) {
        AddPlain("Near", {1.0f, 0.0f, 0.0f});
        // On the other side of the enemy from the foe and farther off, so a position or sight
        // taken from the node differs in sign from one taken from the foe.
        AddPlain("Node", {-4.0f, 0.0f, 0.0f});
        Setup s;
        s.tracks = {0, 0, 0, 0, track};
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        near_actor = Object("Near");
        node = Object("Node");
        SetActions({16}, {100});
        AI_EvalFunc_ACTActionSet_C(enemy, 16);
        // Mode 2 is the combat mode the tracks ask for. With it and the decision allowed, a track
        // gets past its gate in the first frame unless a test changes this.
        I(EnemyBrain_mi_Mode) = 2;
        I(EnemyBrain_mb_DecisionAllowed) = 1;
        Order(id, foe);
    }
    // Rewrites the current order in place, past the queue and the promotion. It may be called
    // again after Load, which several tests do to name another actor.
    void Order(int32_t id, OBJ_tdst_GameObject* object) {
        AI_Message& m = V<AI_Message>(EnemyBrain_mm_CurrentOrder);
        m = AI_Message{};
        m.i_Type = 2048;
        m.i_Id = id;
        // The navigation order reads its node from the sender, while the combat entry takes its
        // actor from the second object. Both are filled, so one message serves each kind of track.
        m.pst_Sender = node;
        m.pst_Object2 = object;
        m.st_Vector1 = {-4.0f, 0.0f, 0.0f};
    }
    // A track that has done its work takes itself off track 4, so a test that wants a further pass
    // has to put one back.
    void SetTrack4(uint32_t key) { InstanceOf(enemy)->apst_Tracks[4] = FunctionOf(key); }
    bool Reported(const std::string& part) {
        for (const std::string& r : Reports())
            if (r.find(part) != std::string::npos) return true;
        return false;
    }

    OBJ_tdst_GameObject* near_actor = nullptr;
    OBJ_tdst_GameObject* node = nullptr;
};

// ------------------------------------------------------------ combat entry

TEST_F(OrderTrack, WithoutTargetsTheOrdersActorIsFoughtFromTheNextPass) {
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_EnterCombat));
    // One high bit and bit 0: the entry must clear the high one and leave the other, so the
    // expected value afterwards is 1.
    I(EnemyBrain_mi_AbilityFlags) = 0x10000001;
    RunFrames(1);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_Target)), Ref(foe));
    EXPECT_EQ(I(EnemyBrain_mo_NextTarget), 0);
    EXPECT_EQ(Track(2), FunctionOf(EnemyBrain_C_Key_trk_Combat));
    EXPECT_EQ(Track(4), nullptr);
    EXPECT_EQ(I(EnemyBrain_mb_InCombatLoop), 1);
    EXPECT_EQ(I(EnemyBrain_mi_AbilityFlags), 1);
    // A new order (the previous one had another id): the approach flags,
    // the spawn point at the target and the wanted sight toward it.
    EXPECT_EQ(I(EnemyBrain_mi_ApproachFlags) & 3, 3);
    // The foe stands at x 3 while the order's own vector says -4, so this shows that the spawn
    // point came from the target.
    EXPECT_EQ(Vc(EnemyBrain_mv_SpawnPoint).x, 3.0f);
    // The way to the foe is (3,0,0), and the wanted sight is that way at length 1.
    EXPECT_EQ(Vc(EnemyBrain_mv_WantedSight).x, 1.0f);
    EXPECT_EQ(Vc(EnemyBrain_mv_WantedSight).y, 0.0f);
    EXPECT_FALSE(Reported("trk_EnterCombat"));
}

// One choice between the next target already held and the actor the order names, with their
// distances of 1 and 3 units from the enemy.
struct NextTargetCase {
    const char* what;
    bool next_near;  // the next target already chosen is Near (1 unit) or the foe (3)
    bool order_near; // the order names Near or the foe
    bool previous_is_order;
    bool order_wins;
};

class NextTargetChoice : public OrderTrack, public testing::WithParamInterface<NextTargetCase> {};

// Two reasons let the order's actor win: it is nearer than the next target, or it is the previous
// target. With the foe held at 3 and Near ordered at 1, Near wins. With the two swapped, the foe
// wins only if it was the previous target.
TEST_P(NextTargetChoice, TheOrdersActorReplacesAFartherOrFormerNextTarget) {
    const NextTargetCase& c = GetParam();
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_EnterCombat));
    OBJ_tdst_GameObject* next = c.next_near ? near_actor : foe;
    OBJ_tdst_GameObject* ordered = c.order_near ? near_actor : foe;
    // Load has already given an order naming the foe, so it is written anew with the actor of this
    // case.
    Order(3, ordered);
    I(EnemyBrain_mo_NextTarget) = int32_t(Ref(next));
    I(EnemyBrain_mo_PreviousTarget) = c.previous_is_order ? int32_t(Ref(ordered)) : 0;
    RunFrames(1);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_Target)), Ref(c.order_wins ? ordered : next));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextTargetChoice,
    testing::Values(NextTargetCase{"a farther next target gives way", false, true, false, true},
                    NextTargetCase{"a nearer next target stays", true, false, false, false},
                    NextTargetCase{"the former target named again wins though farther", true, false, true, true}));

TEST_F(OrderTrack, WithATargetTheNextTargetTakesOverAndTheOldOneIsKept) {
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_EnterCombat));
    // With a target already held, the next target moves up and the old one goes to the previous
    // target. The order names the foe too, so both sources agree on the new target.
    I(EnemyBrain_mo_Target) = int32_t(Ref(near_actor));
    I(EnemyBrain_mo_NextTarget) = int32_t(Ref(foe));
    RunFrames(1);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_Target)), Ref(foe));
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_PreviousTarget)), Ref(near_actor));
    EXPECT_FALSE(Reported("next target is the target"));
}

// One state of the enemy before a single pass and what the pass must leave: the mode, and whether
// the track got through its gate.
struct GateCase {
    const char* what;
    uint32_t track;
    int32_t action;
    int32_t mode;       // before the pass
    int32_t allowed;    // mb_DecisionAllowed
    int32_t status;     // mi_ActionStatus
    bool ended;         // the first layer
    bool cinematic;
    int32_t mode_after;
    bool passes;
};

class OrderGate : public OrderTrack, public testing::WithParamInterface<GateCase> {};

// Either order track puts an enemy out of combat mode into it first, unless
// it plays action 94 or 98, and waits until the running action may be left.
TEST_P(OrderGate, WaitsUntilTheActionMayBeLeft) {
    const GateCase& c = GetParam();
    SCOPED_TRACE(c.what);
    // The order's id has to fit the track under test: 3 for the combat entry and 1 for the
    // navigation order.
    ASSERT_NO_FATAL_FAILURE(Load(c.track, c.track == EnemyBrain_C_Key_trk_EnterCombat ? 3 : 1));
    // Load gave the enemy a shorter set of actions, so the set is widened before the case's action
    // is started.
    SetActions({16}, {100, 94, 98, 4, 5});
    AI_EvalFunc_ACTActionSet_C(enemy, c.action);
    I(EnemyBrain_mi_Mode) = c.mode;
    I(EnemyBrain_mb_DecisionAllowed) = c.allowed;
    I(EnemyBrain_mi_ActionStatus) = c.status;
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(c.ended));
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(c.cinematic));
    // A busy director holds the navigation order back by itself. With it idle, a track still on
    // track 4 can be put down to the gate.
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_Mode), c.mode_after);
    // An empty track 4 is the sign of having passed, as the track clears itself once the order is
    // carried out.
    EXPECT_EQ(Track(4) == nullptr, c.passes);
    // Drawing the weapons makes the enemy hurtable.
    EXPECT_EQ(I(EnemyBrain_mb_Hurtable), c.passes ? 1 : 0);
}

constexpr uint32_t kEnter = EnemyBrain_C_Key_trk_EnterCombat;
constexpr uint32_t kNav = EnemyBrain_C_Key_trk_FollowNavOrder;

// An enemy drawn into combat mode goes on at once, even with decisions forbidden. Already in the
// mode, it needs the decision, unless status 0x4000000 marks an action to be played through: then
// the end of the first layer counts instead. Falling, action 4, goes by the decision although that
// status is set and a cinematic runs.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderGate,
    testing::Values(
        GateCase{"out of mode: combat mode, then on", kEnter, 16, 0, 0, 0, false, false, 2, true},
        GateCase{"out of mode, navigation order", kNav, 16, 0, 0, 0, false, false, 2, true},
        GateCase{"action 94 keeps the mode and waits", kEnter, 94, 0, 1, 0, true, false, 0, false},
        GateCase{"action 98 keeps the mode and waits", kNav, 98, 0, 1, 0, true, false, 0, false},
        GateCase{"decisions forbidden", kEnter, 16, 2, 0, 0, true, false, 2, false},
        GateCase{"a played-through action before its end", kEnter, 16, 2, 1, 0x4000000, false, false, 2, false},
        GateCase{"a played-through action at its end", kNav, 16, 2, 0, 0x4000000, true, false, 2, true},
        GateCase{"a cinematic", kEnter, 16, 2, 1, 0, true, true, 2, false},
        GateCase{"falling: the decision door only, cinematic or not", kEnter, 4, 2, 1, 0x4000000, false, true, 2,
                 true},
        GateCase{"landing without the door", kNav, 5, 2, 0, 0, true, false, 2, false}));

TEST_F(OrderTrack, WeaponsAreDrawnOnceByTheFirstTrackPastItsGate) {
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_EnterCombat));
    // Closes the gate, so the first frame shows that the weapons are not drawn by a track that is
    // still waiting.
    I(EnemyBrain_mb_DecisionAllowed) = 0;
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_Hurtable), 0) << "waiting at the gate";
    I(EnemyBrain_mb_DecisionAllowed) = 1;
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_Hurtable), 1);
    EXPECT_EQ(I(EnemyBrain_mb_Started), 1);
    // Cleared by hand: a second drawing would set it again.
    I(EnemyBrain_mb_Hurtable) = 0;
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    // No actor is named here. The navigation order needs just the node, which Order puts into the
    // sender.
    Order(1, nullptr);
    SetTrack4(EnemyBrain_C_Key_trk_FollowNavOrder);
    RunFrames(1);
    // Checked before the hurtable flag, because a navigation order that had not run would leave
    // that flag at 0 as well.
    EXPECT_EQ(Track(2), FunctionOf(EnemyBrain_C_Key_trk_Engage)) << "the navigation order ran";
    EXPECT_EQ(I(EnemyBrain_mb_Hurtable), 0) << "drawn once";
}

// ------------------------------------------------------------ navigation order

TEST_F(OrderTrack, ANavigationOrderWalksToItsNodeOnTheEngagementTrack) {
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_FollowNavOrder, 1));
    TargetFoe();
    // The enemy begins with a slot on the foe, so that giving up the fight has something to
    // release.
    HoldFoeSlot(1);
    I(EnemyBrain_mo_NextTarget) = int32_t(Ref(near_actor));
    // Two bits are set, and the order must clear bit 0 while bit 1 stays, which gives the 2
    // expected below.
    I(EnemyBrain_mi_ApproachFlags) = 3;
    I(EnemyBrain_mi_ApproachStep) = 4;
    I(EnemyBrain_mb_InCombatLoop) = 1;
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    RunFrames(1);
    // The node comes from the order's sender, and the spawn point checked next from its vector.
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_NavNode)), Ref(node));
    EXPECT_EQ(Vc(EnemyBrain_mv_SpawnPoint).x, -4.0f);
    EXPECT_EQ(Track(2), FunctionOf(EnemyBrain_C_Key_trk_Engage));
    EXPECT_EQ(Track(4), nullptr);
    EXPECT_EQ(I(EnemyBrain_mi_ApproachFlags), 2);
    EXPECT_EQ(I(EnemyBrain_mi_ApproachStep), 0);
    // Target and next target are both dropped, so the walk to the node is not turned back into the
    // fight by a target left over.
    EXPECT_EQ(I(EnemyBrain_mo_Target), 0);
    EXPECT_EQ(I(EnemyBrain_mo_NextTarget), 0);
    EXPECT_EQ(I(EnemyBrain_mb_InCombatLoop), 0);
    EXPECT_EQ(FoeSlotReady(), 0) << "its slot on the foe is no longer ready";
}

TEST_F(OrderTrack, ABusyDirectorKeepsTheNavigationOrderWaitingOnRestActions) {
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_FollowNavOrder, 1));
    AI_EvalFunc_ACTActionSet_C(enemy, 16);
    // The director is left busy in this test. While the running action has not ended, the waiting
    // track must not cut it off with a rest action.
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
    RunFrames(1);
    EXPECT_EQ(KitAction(), 16) << "the action has not ended";
    EXPECT_EQ(Track(4), FunctionOf(EnemyBrain_C_Key_trk_FollowNavOrder));
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    EXPECT_EQ(KitAction(), 0) << "the rest action of a director without state";
    EXPECT_EQ(Track(4), FunctionOf(EnemyBrain_C_Key_trk_FollowNavOrder));
    // Playing a rest action is still waiting: the node is taken over only once the order is really
    // followed.
    EXPECT_EQ(I(EnemyBrain_mo_NavNode), 0) << "the order is not followed yet";
}

// ------------------------------------------------------------ re-engagement

TEST_F(OrderTrack, ReEngagementWaitsWhileTheDirectorIsBusyAndPlaysIdles) {
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_ReEngage, 2));
    TargetFoe();
    AI_EvalFunc_ACTActionSet_C(enemy, 16);
    // Lets the track past its wait for the action, so that the busy director is what holds it in
    // the first two frames.
    I(EnemyBrain_mi_ActionDone) = 1;
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
    RunFrames(1);
    EXPECT_EQ(KitAction(), 16);
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    EXPECT_EQ(KitAction(), 0) << "an idle once the last action ended";
    EXPECT_EQ(Track(4), FunctionOf(EnemyBrain_C_Key_trk_ReEngage));
    // Combat and weapons belong to the part after the wait, so neither may have changed while the
    // enemy idles.
    EXPECT_EQ(I(EnemyBrain_mi_InCombat), 0);
    EXPECT_EQ(I(EnemyBrain_mb_Hurtable), 0) << "no weapon trails made";
    // The director idle: the enemy goes for its target.
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    RunFrames(1);
    EXPECT_EQ(Track(2), FunctionOf(EnemyBrain_C_Key_trk_Approach));
    EXPECT_EQ(Track(4), nullptr);
}

TEST_F(OrderTrack, TheWeaponTrailsAreMadeOncePerLife) {
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_ReEngage, 2));
    TargetFoe();
    I(EnemyBrain_mi_ActionDone) = 1;
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    for (int pass = 0; pass < 3; ++pass) {
        // The pass before took the track off, so it is put on again. The re-engagement runs afresh
        // each time, and what is made once must be remembered outside the track.
        SetTrack4(EnemyBrain_C_Key_trk_ReEngage);
        I(EnemyBrain_mi_ActionDone) = 1;
        RunFrames(1);
        // The combat flag shows that the pass really ran, so a hurtable flag of 0 in the later
        // passes is not due to a track that did nothing.
        EXPECT_EQ(I(EnemyBrain_mi_InCombat), 1);
        EXPECT_EQ(Track(4), nullptr);
        // Made at the first pass only: cleared by hand, it stays clear.
        EXPECT_EQ(I(EnemyBrain_mb_Hurtable), pass == 0 ? 1 : 0) << pass;
        I(EnemyBrain_mb_Hurtable) = 0;
    }
}

// Says who the enemy has as target and watched actor, and whether its place in the layout
// survives. A 0 for track 2 means left as it was, while a 0 for track 4 means emptied.
struct ReEngageCase {
    const char* what;
    bool target;
    bool watched;       // mk_WatchedActor set (the foe)
    bool same;          // the target is the watched actor
    bool layout_kept;
    uint32_t track2;    // 0: unchanged
    uint32_t track4;    // 0: cleared
};

class ReEngagement : public OrderTrack, public testing::WithParamInterface<ReEngageCase> {};

TEST_P(ReEngagement, PlacesTheEnemyAboutItsTarget) {
    const ReEngageCase& c = GetParam();
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_ReEngage, 2));
    // When target and watched actor differ, the target is Near and the watched actor the foe.
    // Without a target the variable stays 0.
    if (c.target) I(EnemyBrain_mo_Target) = int32_t(Ref(c.same ? foe : near_actor));
    I(EnemyBrain_mk_WatchedActor) = c.watched ? int32_t(Ref(foe)) : 0;
    // Values unlike the reset ones, so a kept place reads x 2 and slot 3 and a dropped one x 0 and
    // slot -1.
    Vc(EnemyBrain_mv_LayoutPosition) = {2.0f, 1.0f, 0.0f};
    I(EnemyBrain_mi_LayoutSlot) = 3;
    I(EnemyBrain_mi_MoveFlags) = 3;
    I(EnemyBrain_mi_TeleportRequested) = 1;
    I(EnemyBrain_mi_ActionDone) = 1;
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    RunFrames(1);
    EXPECT_EQ(Vc(EnemyBrain_mv_LayoutPosition).x, c.layout_kept ? 2.0f : 0.0f);
    EXPECT_EQ(I(EnemyBrain_mi_LayoutSlot), c.layout_kept ? 3 : -1);
    // Load puts nothing on track 2, so an unchanged track 2 is empty here.
    EXPECT_EQ(Track(2), c.track2 ? FunctionOf(c.track2) : nullptr);
    EXPECT_EQ(Track(4), c.track4 ? FunctionOf(c.track4) : nullptr);
    EXPECT_EQ(I(EnemyBrain_mi_MoveFlags), 2);
    EXPECT_EQ(I(EnemyBrain_mi_TeleportRequested), 0);
    // The target stays; the watched actor's data are measured from the enemy.
    const uint32_t before = c.target ? Ref(c.same ? foe : near_actor) : 0u;
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_Target)), before);
    if (c.watched) {
        MATH_tdst_Vector at{};
        AI_EvalFunc_OBJPosGet_C(foe, &at);
        EXPECT_EQ(Vc(EnemyBrain_mv_TargetPosition).x, at.x);
        EXPECT_EQ(Vc(EnemyBrain_mv_TargetPosition).y, at.y);
        const MATH_tdst_Vector t = Vc(EnemyBrain_mv_TargetPosition), p = Vc(EnemyBrain_mv_Position);
        const float d = std::sqrt((t.x - p.x) * (t.x - p.x) + (t.y - p.y) * (t.y - p.y) + (t.z - p.z) * (t.z - p.z));
        // The distance is worked out again from the two stored positions. In the case with Near as
        // target it is still the foe's, since the data follow the watched actor.
        EXPECT_NEAR(F(EnemyBrain_mf_TargetDistance), d, 1e-4f);
        // With two unset positions the comparison above would hold as 0 against 0, so the distance
        // must also be more than nothing.
        EXPECT_GT(F(EnemyBrain_mf_TargetDistance), 0.0f);
    }
}

constexpr uint32_t kApproach = EnemyBrain_C_Key_trk_Approach;

// The place is dropped in one case, a target that is not the watched actor. A watched actor alone
// is enough for the approach, though it does not become the target. With neither, track 4 is
// handed to the navigation order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReEngagement,
    testing::Values(
        ReEngageCase{"the watched target keeps its place", true, true, true, true, kApproach, 0},
        ReEngageCase{"a changed target drops the old place", true, true, false, false, kApproach, 0},
        ReEngageCase{"only a watched actor", false, true, false, true, kApproach, 0},
        ReEngageCase{"nobody: the navigation order", false, false, false, true, 0,
                     EnemyBrain_C_Key_trk_FollowNavOrder}));

TEST_F(OrderTrack, InTheLandingReEngagementWaitsForItsEndEvenInACinematic) {
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_ReEngage, 2));
    SetActions({16}, {100, 5});
    TargetFoe();
    AI_EvalFunc_ACTActionSet_C(enemy, 5);
    // In the gate cases above a cinematic held back an enemy playing action 16. In action 5 it
    // must not: the end of the action alone decides.
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(1));
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    I(EnemyBrain_mi_ActionDone) = 0;
    RunFrames(1);
    EXPECT_EQ(Track(4), FunctionOf(EnemyBrain_C_Key_trk_ReEngage));
    // The one thing changed between the two frames, so the release can come from nothing else.
    I(EnemyBrain_mi_ActionDone) = 1;
    RunFrames(1);
    EXPECT_EQ(Track(4), nullptr);
    EXPECT_EQ(Track(2), FunctionOf(EnemyBrain_C_Key_trk_Approach));
}

}  // namespace
