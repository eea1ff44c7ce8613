// The short tracks: the wait behaviour with its fall death, the fall of
// action 4 and its landing, the get-up, the looping, committed and free
// action tracks, and the action block near the player.

#include <cmath>
#include <vector>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Enemies/EnemyBrainShortTracks.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "fixtures/GlobalFixture.h"

namespace {

using enemydecide::DecisionTest;

// A track of the test's own on track 2 (before the action track on 3):
// while set, the enemy touches the ground in that frame.
constexpr uint32_t kTouchKey = 0x7E57C601u;
// File-wide because TouchGround is bound by key as a plain function without arguments. Load and
// TearDown both clear it, so a touch left on by one test can't reach the next.
bool g_touch = false;
// Stamps the current time into the enemy's GroundTime. As track 2 runs before track 3, the action
// track sees a touch that is 0 s old in the same frame. With the flag off the stamp stays as it
// was and ages.
int32_t TouchGround() {
    AI_Instance* i = AI_gpst_CurrentInstance;
    if (g_touch && i && i->pc_VarsBuffer) {
        *reinterpret_cast<float*>(i->pc_VarsBuffer + EnemyBrain_mf_GroundTime) = AI_EvalFunc_TIMEGet_C();
        // Ground whose footstep particles are those of index 2.
        enemydecide::AddGroundReport(AI_gpst_CurrentGameObject, 2);
    }
    return AI_C_CodeCompiledEnd;
}

class ShortTrack : public DecisionTest {
public:
    // Binds the touch track before loading, since track2 may name its key; a 0 leaves that track
    // empty. The assertions in here return from Load alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Load(uint32_t track2, uint32_t track3, std::map<int, std::vector<int>> items = {}) {
        g_touch = false;
        Bind(kTouchKey, TouchGround);
        AddPlain("Node", {0.0f, -4.0f, 0.0f});
        AddManifest(globalfix::ParticleGenerators());
        Setup s;
        s.tracks = {0, 0, track2, track3, 0};
        s.action_items = std::move(items);
        // Copied at load time, so a test that wants the network must set network_ before it calls
        // Load.
        s.network = network_;
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        globalfix::RunStartUp(global);
        vcr = Object(EnemyBrain_C_Obj_VcrManager);
        ASSERT_NE(vcr, nullptr);
        SetActions({16}, {100});
        // Stamped last, so that the time without ground counts from the end of the loading and not
        // from an older value.
        F(EnemyBrain_mf_GroundTime) = Now();
    }
    bool network_ = false;
    // The footstep emissions of ground index 2 since the load.
    std::vector<MATH_tdst_Vector> Dust() const { return globalfix::EmissionsSinceLoad(Object(0x2e004f59u)); }
    // Reads the manager's own variable buffer at the field's offset. It uses vcr without a check,
    // so Load must have succeeded first.
    float RewindLock() {
        return *reinterpret_cast<float*>(InstanceOf(vcr)->pc_VarsBuffer + VCR_Manager_mf_RewindLock);
    }
    void TearDown() override {
        g_touch = false;
        DecisionTest::TearDown();
    }

    OBJ_tdst_GameObject* vcr = nullptr;
};

// ------------------------------------------------------------ wait

struct GroundDeathCase {
    const char* what;
    float alt_body;
    int32_t action;
    // Used as zero or non-zero: it decides whether the trail is expected in mode 2 (fading) or
    // still in mode 1.
    size_t palette_kills;
};

class WaitGroundDeath : public ShortTrack, public testing::WithParamInterface<GroundDeathCase> {};

// Moves the ground stamp back instead of running the 420 frames that 7 s would take, and checks
// one frame on either side of the limit.
TEST_P(WaitGroundDeath, SevenSecondsWithoutGroundKill) {
    const GroundDeathCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_Wait, 0));
    F(EnemyBrain_mf_AltBodyEffects) = c.alt_body;
    // Far enough ahead that the wait can't run out in these two frames; the death can then come
    // from the time without ground alone.
    F(EnemyBrain_mf_WaitUntil) = Now() + 100.0f;
    // With the frame of 1/60 s that follows, the age is about 6.92 s, still under 7.
    F(EnemyBrain_mf_GroundTime) = Now() - 6.9f;
    // A weapon trail, and the palette effect of the pelvis.
    I(EnemyBrain_mi_TrailsEnabled) = 1;
    E<uint32_t>(EnemyBrain_mk_TrailObject_Data, 1) = Ref(foe);
    E<int32_t>(EnemyBrain_mi_TrailMode_Data, 1) = 1;
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_Dead), 0) << "6.9 s is not yet 7";
    // Set against the new clock: 7.0 s plus one frame is about 7.02 s, past the limit.
    F(EnemyBrain_mf_GroundTime) = Now() - 7.0f;
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_Dead), 1);
    EXPECT_EQ(KitAction(), c.action);
    EXPECT_FLOAT_EQ(RewindLock(), 0.3f);
    // The palette kills fade the trails.
    EXPECT_EQ(E<int32_t>(EnemyBrain_mi_TrailMode_Data, 1), c.palette_kills ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitGroundDeath,
                         testing::Values(GroundDeathCase{"plain body", 0.0f, 87, 0},
                                         GroundDeathCase{"palette presentation", 1.0f, 95, 1}));

// The wait needs two things to end: its time must be over and sense flag 2 must be set. The steps
// give the flag without the time, then the time without the flag, then both.
TEST_F(ShortTrack, TheWaitEndsOnTheGroundWithTheNextOrder) {
    ASSERT_NO_FATAL_FAILURE(Load(EnemyBrain_C_Key_trk_Wait, 0));
    AI_Message& pending = V<AI_Message>(EnemyBrain_mm_PendingOrder);
    pending = AI_Message{};
    pending.i_Type = 2048;
    pending.i_Id = 3;
    pending.pst_Object2 = foe;
    I(EnemyBrain_mi_SenseFlags) = 2;
    // 0.5 s is 30 frames, so the single frame below ends well inside the wait.
    F(EnemyBrain_mf_WaitUntil) = Now() + 0.5f;
    RunFrames(1);
    EXPECT_EQ(Track(4), nullptr) << "still waiting";
    EXPECT_GT(F(EnemyBrain_mf_WaitUntil), 0.0f);
    // Over, but in the air: nothing is followed.
    I(EnemyBrain_mi_SenseFlags) = 0;
    // 41 frames in all, about 0.68 s: past the wait's 0.5 s, yet far below the 7 s without ground
    // that would kill the enemy.
    RunFrames(40);
    // The time is put to 0 as soon as it is over, even in the air, while the track itself stays
    // and goes on looking for the ground.
    EXPECT_EQ(F(EnemyBrain_mf_WaitUntil), 0.0f);
    EXPECT_EQ(Track(4), nullptr);
    EXPECT_EQ(Track(2), FunctionOf(EnemyBrain_C_Key_trk_Wait));
    I(EnemyBrain_mi_SenseFlags) = 2;
    RunFrames(1);
    // The pending order has become the current one, known by the id 3 given above.
    EXPECT_EQ(V<AI_Message>(EnemyBrain_mm_CurrentOrder).i_Id, 3);
    EXPECT_EQ(Track(2), nullptr) << "the order's track replaces the wait";
    EXPECT_NE(Track(4), nullptr);
}

// ------------------------------------------------------------ fall and landing

TEST_F(ShortTrack, ALandingInTheFirstHalfOfTheStartIsNotTaken) {
    // Action 4: a start item and a looping fall item (60 frames each).
    ASSERT_NO_FATAL_FAILURE(Load(kTouchKey, EnemyBrain_C_Key_Track593, {{4, {0, 0}}}));
    AI_EvalFunc_ACTActionSet_C(enemy, 4);
    // Pins the length that the frames below rely on: half of 60 is 30, so frame 30 itself still
    // counts as the first half and 31 is the first frame past it.
    ASSERT_EQ(AI_EvalFunc_ANIFrameCountGet_C(enemy, 0), 60);
    g_touch = true;
    for (float frame : {0.0f, 20.0f, 30.0f}) {
        AI_EvalFunc_ANIFrameSet_C(enemy, 0, frame, 0);
        RunFrames(1);
        EXPECT_EQ(KitAction(), 4) << "touching ground at frame " << frame << " of the start";
    }
    EXPECT_TRUE(Dust().empty());
    // Past the half but without a touch. The last stamp is one frame old by now, and that is not
    // enough to land.
    AI_EvalFunc_ANIFrameSet_C(enemy, 0, 31.0f, 0);
    g_touch = false;
    RunFrames(1);
    EXPECT_EQ(KitAction(), 4) << "the second half in the air";
    g_touch = true;
    RunFrames(1);
    EXPECT_EQ(KitAction(), 5) << "the second half lands";
    // A landing of strength 2: a burst at the feet and two within 0.4.
    const auto dust = Dust();
    // One emission at the feet and two around it. The refused touches before gave none, so the
    // count since the load belongs to this landing.
    ASSERT_EQ(dust.size(), 3u);
    // The offsets are checked on x and y separately, so the two outer bursts may lie anywhere in a
    // square of 0.8 by 0.8 around the enemy.
    const MATH_tdst_Vector at = Vc(EnemyBrain_mv_Position);
    for (const MATH_tdst_Vector& p : dust) {
        EXPECT_LE(std::fabs(p.x - at.x), 0.4f);
        EXPECT_LE(std::fabs(p.y - at.y), 0.4f);
    }
}

TEST_F(ShortTrack, TheFallLoopLandsOnAnyGroundAndDiesAfterSevenSeconds) {
    ASSERT_NO_FATAL_FAILURE(Load(kTouchKey, EnemyBrain_C_Key_Track593, {{4, {0, 0}}}));
    AI_EvalFunc_ACTActionSet_C(enemy, 4);
    ANI_tdst_Data* anim = OBJ_pst_GetAnimData(enemy);
    ASSERT_NE(anim, nullptr);
    // Goes straight to the looping item, for which the rule of the first half does not hold.
    anim->uc_CurrentItem = 1;
    RunFrames(1);
    EXPECT_EQ(KitAction(), 4);
    EXPECT_EQ(I(EnemyBrain_mi_ActionDone), 0);
    g_touch = true;
    RunFrames(1);
    EXPECT_EQ(KitAction(), 5) << "the loop lands at its first touch";
    // Another fall that never meets the ground.
    g_touch = false;
    // The landing left the enemy in action 5, so the fall and its looping item are both set up
    // again.
    AI_EvalFunc_ACTActionSet_C(enemy, 4);
    anim->uc_CurrentItem = 1;
    // Works only with g_touch off: otherwise the touch track would replace this stamp with the
    // current time before the action track reads it.
    F(EnemyBrain_mf_GroundTime) = Now() - 6.9f;
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_Dead), 0);
    F(EnemyBrain_mf_GroundTime) = Now() - 7.0f;
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_Dead), 1);
    // The same action and rewind lock as the plain body's death in the wait, reached here from the
    // action track.
    EXPECT_EQ(KitAction(), 87);
    EXPECT_FLOAT_EQ(RewindLock(), 0.3f);
}

// Without a second item the landing depends on the distance moved in the frame together with a
// touch. A move of 0.5 with a touch and one of 0.9 without both stay in action 4; the two together
// land. The exact limit lies somewhere between 0.5 and 0.9.
TEST_F(ShortTrack, AOneItemFallLandsOnAFastMoveRightAfterGround) {
    ASSERT_NO_FATAL_FAILURE(Load(kTouchKey, EnemyBrain_C_Key_Track593));
    AI_EvalFunc_ACTActionSet_C(enemy, 4);
    const struct {
        float moved;
        bool touch;
        int32_t action;
    } cases[] = {{0.5f, true, 4}, {0.9f, false, 4}, {0.9f, true, 5}};
    for (const auto& c : cases) {
        AI_EvalFunc_ACTActionSet_C(enemy, 4);
        // An old stamp, so that ground can be fresh only through g_touch in this very frame.
        F(EnemyBrain_mf_GroundTime) = Now() - 1.0f;
        // The move is the difference of these two positions, written by hand so that it doesn't
        // depend on any real motion of the enemy.
        Vc(EnemyBrain_mv_PreviousPosition) = {0.0f, 0.0f, 0.0f};
        Vc(EnemyBrain_mv_Position) = {c.moved, 0.0f, 0.0f};
        g_touch = c.touch;
        RunFrames(1);
        EXPECT_EQ(KitAction(), c.action) << c.moved << (c.touch ? " touching" : " in the air");
    }
}

TEST_F(ShortTrack, TheLandingEndsOnTheGroundWithTheDoorOpen) {
    ASSERT_NO_FATAL_FAILURE(Load(0, EnemyBrain_C_Key_Track593));
    AI_EvalFunc_ACTActionSet_C(enemy, 5);
    I(EnemyBrain_mi_SenseFlags) = 0x400000;
    I(EnemyBrain_mi_IgnoreFrontWall) = 1;
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionDone), 0);
    EXPECT_EQ(I(EnemyBrain_mi_SenseFlags), 0x400000);
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionDone), 1);
    // Compares the whole word: flag 0x400000 must be gone as well as flag 2 set.
    EXPECT_EQ(I(EnemyBrain_mi_SenseFlags), 2);
    EXPECT_EQ(I(EnemyBrain_mi_IgnoreFrontWall), 0);
}

// ------------------------------------------------------------ get-up and loop

TEST_F(ShortTrack, GettingUpGivesHalfTheFullLifeAndResumesTheOrder) {
    ASSERT_NO_FATAL_FAILURE(Load(0, EnemyBrain_C_Key_Track586));
    AI_EvalFunc_ACTActionSet_C(enemy, 44);
    // The target decides what follows the get-up: with one the current order is resumed, without
    // one a new order is taken, as the next test shows.
    TargetFoe();
    AI_Message& current = V<AI_Message>(EnemyBrain_mm_CurrentOrder);
    current = AI_Message{};
    current.i_Type = 2048;
    current.i_Id = 3;
    // An odd number, to show that the half is rounded down: 7 / 2 gives 3.
    I(EnemyBrain_mi_LifeMax) = 7;
    I(EnemyBrain_mi_LifeReserveInit) = 2;
    // Non-zero beforehand, so that the zeros checked at the end must have been written by the
    // track.
    for (int32_t v : {EnemyBrain_mi_HitState, EnemyBrain_mi_EvadeCount, EnemyBrain_mi_ReactionCounter,
                      EnemyBrain_mi_HurtLatch, EnemyBrain_mi_HurtCounter, EnemyBrain_mi_IgnoreFrontWall})
        I(v) = 5;
    I(EnemyBrain_mi_NoiseEffects) = 1;
    // 0x15 is the mark 0x10 with state 5 in the low bits; it must come out as 0x10. Slot 4, with
    // state 2, must not change.
    E<int32_t>(EnemyBrain_mi_NoiseSlotState_Data, 3) = 0x15;
    E<int32_t>(EnemyBrain_mi_NoiseSlotState_Data, 4) = 0x12;
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionDone), 0);
    EXPECT_EQ(I(EnemyBrain_mi_Life), 0) << "still getting up";
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_Life), 3) << "7 / 2";
    EXPECT_EQ(I(EnemyBrain_mi_LifeReserve), 2);
    EXPECT_EQ(I(EnemyBrain_mi_ActionDone), 1);
    for (int32_t v : {EnemyBrain_mi_HitState, EnemyBrain_mi_EvadeCount, EnemyBrain_mi_ReactionCounter,
                      EnemyBrain_mi_HurtLatch, EnemyBrain_mi_HurtCounter, EnemyBrain_mi_IgnoreFrontWall})
        EXPECT_EQ(I(v), 0);
    // Track 2 was loaded empty, so its function here comes from resuming the order.
    EXPECT_EQ(Track(2), FunctionOf(EnemyBrain_C_Key_trk_EnterCombat)) << "the current order's track";
    EXPECT_EQ(KitAction(), 16);
    // The ended hit-mark slot is idle again, its mark kept.
    EXPECT_EQ(E<int32_t>(EnemyBrain_mi_NoiseSlotState_Data, 3), 0x10);
    EXPECT_EQ(E<int32_t>(EnemyBrain_mi_NoiseSlotState_Data, 4), 0x12) << "a flashing slot goes on";
}

TEST_F(ShortTrack, GettingUpWithoutATargetTakesAnOrder) {
    // Must come before Load, which copies it into the setup.
    network_ = true;
    ASSERT_NO_FATAL_FAILURE(Load(0, EnemyBrain_C_Key_Track586));
    AI_EvalFunc_ACTActionSet_C(enemy, 44);
    I(EnemyBrain_mb_OrderKind1) = 1;
    NodeOrders();
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    // The director's order: to the node after the enemy's.
    const AI_Message pending = V<AI_Message>(EnemyBrain_mm_PendingOrder);
    // The order is still pending after this frame, which is why track 2 is empty below.
    EXPECT_EQ(pending.i_Id, 1);
    EXPECT_EQ(pending.pst_Sender.address(), Ref(Object("WpB")));
    EXPECT_EQ(Track(2), nullptr);
}

TEST_F(ShortTrack, ALoopActionEndsItsLoopWithTheAnimation) {
    ASSERT_NO_FATAL_FAILURE(Load(0, EnemyBrain_C_Key_Track583));
    AI_EvalFunc_ACTActionSet_C(enemy, 34);
    I(EnemyBrain_mi_LoopAction) = 4;
    // Starts at 1 to prove that the track itself takes it back to 0 while the animation runs.
    I(EnemyBrain_mi_ActionDone) = 1;
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionDone), 0);
    EXPECT_EQ(I(EnemyBrain_mi_LoopAction), 4);
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionDone), 1);
    EXPECT_EQ(I(EnemyBrain_mi_LoopAction), 0);
}

// ------------------------------------------------------------ committed and free actions

struct ActionDoorCase {
    const char* what;
    uint32_t track;
    int32_t flags;
    bool ended;
    int32_t done;
    int32_t held;       // mi_ActionBlockHeld
    int32_t sense;      // mi_SenseFlags
    // A reach of 1.4 is already too short for a target at 1, while 2.0 is enough: the claim keeps
    // a margin and doesn't compare the two directly.
    float reach;        // mf_AttackReach (the target is 1 away)
    bool claims;
};

class ActionDoor : public ShortTrack, public testing::WithParamInterface<ActionDoorCase> {};

// Checks two results of one frame that vary independently: whether the action may be left, and
// whether the enemy's slot on the foe is made ready. A committed attack, for example, may not be
// left but still claims.
TEST_P(ActionDoor, SaysWhenTheActionMayBeLeftAndClaimsASlotInReach) {
    const ActionDoorCase& c = GetParam();
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load(0, c.track));
    AI_EvalFunc_ACTActionSet_C(enemy, 3);
    TargetFoe();
    I(EnemyBrain_mo_NavNode) = int32_t(Ref(Object("Node")));
    F(EnemyBrain_mf_NodeBandLow) = -1.0f;
    F(EnemyBrain_mf_NodeBandHigh) = 1.0f;
    F(EnemyBrain_mf_TargetRange) = 1.0f;
    F(EnemyBrain_mf_AttackReach) = c.reach;
    // The same slot number as in HoldFoeSlot below; the slot has to be held already, as the track
    // is expected to make it ready and not to take it.
    I(EnemyBrain_mi_LayoutSlot) = 0;
    I(EnemyBrain_mi_ActionFlags) = c.flags;
    I(EnemyBrain_mi_ActionBlockHeld) = c.held;
    I(EnemyBrain_mi_SenseFlags) = c.sense;
    HoldFoeSlot(0);
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(c.ended));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionDone), c.done);
    EXPECT_EQ(FoeSlotReady(), c.claims ? 1 : 0) << "its slot on the foe made ready";
}

// With flag 0x2000000 or 0x4000000 this track keeps the action closed until its animation ends;
// without them it is open at once.
constexpr uint32_t kCommitted = EnemyBrain_C_Key_Track594;
// Open even with flag 0x4000000 and a running animation, where the committed track stays closed.
constexpr uint32_t kFree = EnemyBrain_C_Key_Track596;

INSTANTIATE_TEST_SUITE_P(
    Cases, ActionDoor,
    testing::Values(
        ActionDoorCase{"committed, plain", kCommitted, 0, false, 1, 0, 0x1000, 2.0f, true},
        ActionDoorCase{"committed attack", kCommitted, 0x2000000, false, 0, 0, 0x1000, 2.0f, true},
        ActionDoorCase{"committed play-through", kCommitted, 0x4000000, false, 0, 0, 0x1000, 2.0f, true},
        ActionDoorCase{"committed at its end: no claim", kCommitted, 0x2000000, true, 1, 0, 0x1000, 2.0f, false},
        ActionDoorCase{"out of reach", kCommitted, 0, false, 1, 0, 0x1000, 1.4f, false},
        ActionDoorCase{"held by the block", kCommitted, 0, false, 1, 1, 0x1000, 2.0f, false},
        ActionDoorCase{"target not in sight", kCommitted, 0, false, 1, 0, 0, 2.0f, false},
        ActionDoorCase{"free action", kFree, 0x4000000, false, 1, 0, 0x1000, 2.0f, true},
        ActionDoorCase{"free action, out of sight", kFree, 0, true, 1, 0, 0, 2.0f, false}));

// ------------------------------------------------------------ action block

struct BlockCase {
    const char* what;
    int32_t blocked, near, held, special;
    // Never both true. With both false the call must leave the stack of time factors as it was.
    bool enters, leaves;
};

class ActionBlock : public ShortTrack, public testing::WithParamInterface<BlockCase> {};

// Calls the update directly with no tracks loaded and runs no frame after setting up, so the stack
// seen afterwards is exactly what this one call left.
TEST_P(ActionBlock, FollowsTheDirectorsBlockNearThePlayer) {
    const BlockCase& c = GetParam();
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load(0, 0));
    I(EnemyBrain_mb_SlowedFx) = 1;
    I(EnemyBrain_mi_ActionBlockHeld) = c.held;
    I(EnemyBrain_mi_SpecialMode) = c.special;
    Vc(EnemyBrain_mv_Position) = {1.0f, 2.0f, 0.0f};
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_ActionBlock", c.blocked);
    // The foe plays the player, just within 15 of the enemy or just beyond.
    AI_gpst_MainActors[0] = foe;
    // The enemy stands at y = 2 with the same x and z, so the distances are 14.9 and 15.1, just
    // either side of 15.
    const MATH_tdst_Vector player_at{1.0f, c.near ? 16.9f : 17.1f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(foe, &player_at);
    // A stack of five entries that neither entering nor leaving keeps.
    I(EnemyBrain_mi_TimeSegmentCount) = 5;
    for (int i = 0; i < 5; ++i) E<float>(EnemyBrain_mf_TimeFactorValue_Data, i) = 7.0f;
    EnemyBrain_fn_UpdateActionBlock(enemy);
    // Reset before the assertions: a failing ASSERT_EQ returns at once and would leave this global
    // pointing at the test's foe.
    AI_gpst_MainActors[0] = nullptr;
    const int32_t count = I(EnemyBrain_mi_TimeSegmentCount);
    if (c.enters) {
        EXPECT_EQ(I(EnemyBrain_mi_ActionBlockHeld), 1);
        // The glide back, the held slowing, the glide in.
        ASSERT_EQ(count, 3);
        // The top entry runs first, so entry 1 is the hold between the glide in above it and the
        // glide back below.
        EXPECT_EQ(E<float>(EnemyBrain_mf_TimeFactorValue_Data, 1), 0.1f) << "the time factor in the block";
        // So long that it doesn't run out by itself; the slowing lasts until the block is left.
        EXPECT_EQ(E<float>(EnemyBrain_mf_TimeFactorDuration_Data, 1), 1e8f);
    } else if (c.leaves) {
        EXPECT_EQ(I(EnemyBrain_mi_ActionBlockHeld), 0);
        // Only the glide back to normal speed is left.
        ASSERT_EQ(count, 1);
        EXPECT_EQ(E<float>(EnemyBrain_mf_TimeFactorValue_Data, 0), 1.0f);
    } else {
        EXPECT_EQ(count, 5);
        EXPECT_EQ(E<float>(EnemyBrain_mf_TimeFactorValue_Data, 0), 7.0f);
    }
}

// The numbers are blocked, near, held and special. An enemy already held is not put in a second
// time, special mode 4 keeps it out even when near, and moving away matters only to one that is
// held.
INSTANTIATE_TEST_SUITE_P(Cases, ActionBlock,
                         testing::Values(BlockCase{"no block", 0, 1, 0, 0, false, false},
                                         BlockCase{"near the player", 1, 1, 0, 0, true, false},
                                         BlockCase{"near, already in", 1, 1, 1, 0, false, false},
                                         BlockCase{"near, never blocked", 1, 1, 0, 4, false, false},
                                         BlockCase{"away from the player", 1, 0, 1, 0, false, true},
                                         BlockCase{"away, not in", 1, 0, 0, 0, false, false}));

}  // namespace
