// The teleport attack: the vanish steps frame by frame, the wait for the
// director and for the distance, the reappearance with or without its hit;
// and the fall of action 7 with its landing, its get-up and its deaths.

#include <vector>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainTeleport.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using enemydecide::DecisionTest;

// Load() registers the player under this key and finds him by it once the objects exist.
constexpr uint32_t kPlayerKey = 0xcc000431u;

// Drives the teleport track by hand: a test moves the vanish action from item to item, switches
// the director between busy and idle, and reads the mode after each frame. A whole cycle shows the
// modes 2, 6, 10 (hidden, waiting), 12 (reappearing) and 2 again.
class Teleport : public DecisionTest {
protected:
    // The enemy on the teleport track, its vanish three items long, the
    // director busy; the foe (3, 0, 0) its target at `distance`. With `hero`
    // the target is the hero at the foe's place instead, and a spawner of
    // the given activity is the enemy's.
    void Load(float distance, bool hero = false, int32_t activity = 0) {
        if (hero) {
            scriptmodel::ModelObject player;
            // This description hides the fixture's `player` pointer inside the block; the pointer
            // is set further down, after LoadEnemy() has created the object.
            player.name = "Player";
            player.layout = "Tarvo";
            player.key = kPlayerKey;
            player.position = {3.0f, 0.0f, 0.0f};
            Add(player);
            scriptmodel::ModelObject wave;
            wave.name = "Spawner";
            wave.layout = "Spawner";
            wave.position = {0.0f, 21.0f, 0.0f};
            Add(wave);
        }
        Setup s;
        // Slot 3 of the tracks, the same number the tests hand to RunAs().
        s.tracks = {0, 0, 0, EnemyBrain_C_Key_trk_TeleportAttack, 0};
        // Action 94, the vanish, has items 0 to 2, which SetItem() steps through; action 98, the
        // reappearance, has one.
        s.action_items = {{94, {0, 0, 0}}, {98, {0}}};
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        SetActions({16}, {100});
        I(EnemyBrain_mb_Started) = 1;
        // The distance is written into the brain, not measured: the hit cases give 0.5 while the
        // hero stands 3 units away. It therefore sets the length of the wait without moving
        // anybody.
        F(EnemyBrain_mf_TargetDistanceXY) = distance;
        if (hero) {
            player = Object(kPlayerKey);
            AI_EvalFunc_AIMainActorSet_C(player, 0);
            I(EnemyBrain_mo_Target) = int32_t(Ref(player));
            // Must match the position in the hero's description above, as the brain's copy is
            // filled in by hand.
            Vc(EnemyBrain_mv_TargetPosition) = {3.0f, 0.0f, 0.0f};
            OBJ_tdst_GameObject* spawner = Object("Spawner");
            SetInt(spawner, "mi_Activity", activity);
            I(EnemyBrain_mo_Spawner) = int32_t(Ref(spawner));
        } else {
            TargetFoe();
        }
    }
    int32_t Mode() { return I(EnemyBrain_mi_Mode); }
    int32_t Item() const { return AI_EvalFunc_ACTCurrentItemGet_C(enemy); }
    bool Hidden() const { return (enemy->ul_StatusFlags & OBJ_C_StatusFlag_Hidden) != 0; }
    // mi_Busy is the reverse of idle: 0 lets a hidden enemy come back.
    void Idle(bool idle) { SetDirectorInt("mi_Busy", idle ? 0 : 1); }
    // The kit's current action goes on to its item n.
    void SetItem(int n) {
        // Writes the item straight into the animation data, so no test has to play an item to its
        // end. The assertion only leaves this function, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ANI_tdst_Data* d = OBJ_pst_GetAnimData(enemy);
        ASSERT_NE(d, nullptr);
        d->uc_CurrentItem = uint8_t(n);
    }
    // The vanish starts, its first two items play a frame each, and its
    // last item plays.
    void RunToFullVanish() {
        // Stops with item 2 set but no frame run on it, so the caller's next frame is the one that
        // hides the enemy. Settings that must be in place at that moment can still be made after
        // this returns.
        RunFrames(1);
        ASSERT_EQ(KitAction(), 94);
        ASSERT_NO_FATAL_FAILURE(SetItem(1));
        RunFrames(1);
        ASSERT_NO_FATAL_FAILURE(SetItem(2));
    }
    // The modes seen frame by frame, each change once.
    void Trace(std::vector<int32_t>& seen, int frames) {
        // `seen` is kept across calls and a mode is added only when it differs from the last one,
        // so 60 frames of waiting leave a single 10, while a return to 2 at the end is recorded
        // again.
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            if (seen.empty() || seen.back() != Mode()) seen.push_back(Mode());
        }
    }
    OBJ_tdst_GameObject* player = nullptr;
};

TEST_F(Teleport, TheCycleVanishesWaitsForTheDirectorReappearsAndEnds) {
    // Distance 0 puts the wait formula below zero, where it is held at 0, so the busy director
    // alone keeps the enemy hidden.
    ASSERT_NO_FATAL_FAILURE(Load(0.0f));
    std::vector<int32_t> seen;
    RunFrames(1);
    EXPECT_EQ(KitAction(), 94) << "the vanish starts";
    seen.push_back(Mode());
    Trace(seen, 30);
    ASSERT_NO_FATAL_FAILURE(SetItem(1));
    Trace(seen, 30);
    EXPECT_EQ(F(EnemyBrain_mf_TeleportDuration), AI_EvalFunc_ACTItemDurationGet_C(enemy, 94, 1))
        << "the short vanish keeps its item's length";
    EXPECT_EQ(I(EnemyBrain_mi_VisibilityStep), 1);
    EXPECT_FALSE(Hidden());
    ASSERT_NO_FATAL_FAILURE(SetItem(2));
    // The director is busy: the enemy stays hidden, waiting.
    Trace(seen, 60);
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 6, 10}));
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(KitAction(), 94);
    Idle(true);
    // A single frame is enough: with no distance left to wait for, the enemy shows itself as soon
    // as the director is idle.
    Trace(seen, 1);
    EXPECT_EQ(seen.back(), 12);
    EXPECT_FALSE(Hidden());
    EXPECT_EQ(KitAction(), 98);
    EXPECT_EQ(I(EnemyBrain_mi_VisibilityStep), 4);
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 0);
    // Action 98 ends: idle again, a wait action next and decisions allowed.
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    Trace(seen, 1);
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 6, 10, 12, 2}));
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 1);
    EXPECT_NE(KitAction(), 98) << "a wait action started";
    // The low 16 bits of the request are the action's number; the upper bits are masked off before
    // comparing.
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest) & 0xffff, KitAction()) << "through the dispatcher";
    EXPECT_EQ(F(EnemyBrain_mf_TeleportTime), 0.0f);
}

TEST_F(Teleport, TheFullVanishStraightFromIdleTakesAnInstantItem) {
    ASSERT_NO_FATAL_FAILURE(Load(8.0f));
    ASSERT_NO_FATAL_FAILURE(RunToFullVanish());
    // Puts the mode back to idle although the vanish is already at its last item, so the track
    // meets the full vanish without having gone through the short one.
    I(EnemyBrain_mi_Mode) = 2;
    // A value the formula cannot give, so that a delay left untouched would show.
    F(EnemyBrain_mf_ReappearDelay) = 99.0f;
    RunAs(enemy, EnemyBrain_trk_TeleportAttack, 3);
    EXPECT_EQ(F(EnemyBrain_mf_TeleportDuration), 0.0001f);
    EXPECT_EQ(Mode(), 10) << "hidden and waiting in the same frame";
    EXPECT_TRUE(Hidden());
    // 0.75 x (8 - 0.5) / 15 = 0.375.
    EXPECT_FLOAT_EQ(F(EnemyBrain_mf_ReappearDelay), 0.375f) << "0 at the vanish, then the distance term";
    EXPECT_EQ(F(EnemyBrain_mf_HideTime), Now());
}

// The bounds are in frames. At 60 frames a second the 0.375 s for 8 units is 22.5 frames. For 40
// units the formula gives 1.975 s, held at 0.75 s, which is 45 frames.
struct WaitCase {
    float distance;
    int min_frames, max_frames;
};

class TeleportWait : public Teleport, public testing::WithParamInterface<WaitCase> {};

// The reappearance waits 0.75 s x (distance - 0.5) / 15 after the enemy hid,
// 0 to 0.75 s, once the director is idle.
TEST_P(TeleportWait, AFartherTargetIsWaitedForLonger) {
    const WaitCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(c.distance));
    // Idle from the start, so that the distance is the only thing waited for.
    Idle(true);
    ASSERT_NO_FATAL_FAILURE(RunToFullVanish());
    // The frame that hides the enemy. At distance 0.5 it also brings it back, so the loop below
    // does not run and `waited` stays 0.
    RunFrames(1);
    int waited = 0;
    // The limit of 200 frames ends the loop if the enemy never returns; the check of mode 12 then
    // fails.
    while (Mode() == 10 && waited < 200) {
        RunFrames(1);
        ++waited;
    }
    EXPECT_EQ(Mode(), 12);
    EXPECT_GE(waited, c.min_frames);
    EXPECT_LE(waited, c.max_frames);
}

INSTANTIATE_TEST_SUITE_P(Distances, TeleportWait,
                         testing::Values(WaitCase{0.5f, 0, 0}, WaitCase{8.0f, 21, 24}, WaitCase{40.0f, 44, 46}));

struct HitCase {
    const char* what;
    int32_t hits, activity;
    bool hit;
};

class TeleportHit : public Teleport, public testing::WithParamInterface<HitCase> {};

// The enemy is first held in mode 10 by the busy director, then the switches are set, and a single
// run of the track brings it back. It reappears in every case; the switches decide only whether it
// moves onto the hero and sends him a hit.
TEST_P(TeleportHit, StrikesAndStandsAtTheTargetOnlyWithBothSwitches) {
    const HitCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(0.5f, true, c.activity));
    ASSERT_NO_FATAL_FAILURE(RunToFullVanish());
    RunFrames(1);
    ASSERT_EQ(Mode(), 10);
    I(EnemyBrain_mb_TeleportHits) = c.hits;
    I(EnemyBrain_mi_TeleportHitClass) = 3;
    I(EnemyBrain_mi_AttackParam) = 2;
    // The director lets the hero be struck by teleport: he stands on the
    // ground and the fight is old enough.
    SetFloat(director, "mf_CombatStamp2", Now() - 20.0f);
    SetFloat(director, "mf_FirstAttackTime", Now() - 20.0f);
    // Emptied so that the count of one below can only be the teleport's own message.
    AI_EvalFunc_MSGBoxEmpty_C(player);
    Idle(true);
    enemydecide::AddGroundReport(player, 0);
    RunAs(enemy, EnemyBrain_trk_TeleportAttack, 3);
    EXPECT_EQ(Mode(), 12);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(enemy, &at);
    // Stays null when the box is empty, which is what the cases without a hit expect.
    AI_Message* m = AI_EvalFunc_MSGCount_C(player) > 0 ? AI_EvalFunc_MSGGet_C(player, 0) : nullptr;
    if (c.hit) {
        // 3 x 0.9999 = 2.9997, just short of the hero's own position.
        EXPECT_NEAR(at.x, 3.0f * 0.9999f, 1e-5f) << "0.9999 of the way to the target";
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->i_Type, 1);
        const AI_tdst_AttackId id = AI_st_UnpackAttackId(m->i_Id);
        // The four parts of the id are expected as 3, 5, 2 and 4, all different, so two of them
        // swapped would be noticed.
        EXPECT_EQ(id.i_Strength, 3) << "the teleport hit's class";
        EXPECT_EQ(id.i_Direction, 5);
        EXPECT_EQ(id.i_DescA, 2);
        EXPECT_EQ(id.i_DescB, 4);
        EXPECT_EQ(AI_f_AttackDamage(*m), 0.0f);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(player), 1) << "one message";
        // The stamp was set 20 s back above, so a value less than a second old was written by this
        // hit.
        EXPECT_GT(GetFloat(director, "mf_CombatStamp2"), Now() - 1.0f) << "the director stamped the hit";
    } else {
        EXPECT_EQ(at.x, 0.0f) << "not moved onto the target";
        EXPECT_EQ(m, nullptr);
    }
}

// Each failing case turns off one switch and leaves the other on, which shows that neither is
// enough alone.
INSTANTIATE_TEST_SUITE_P(Cases, TeleportHit,
                         testing::Values(HitCase{"both", 1, 1, true}, HitCase{"no teleport hits", 0, 1, false},
                                         HitCase{"spawner not engaged", 1, 0, false}));

// Runs the fall track one step at a time through its actions: 7 while falling, 43 for the landing
// or death, 6 for getting up, after which decisions are allowed again.
class Fall : public DecisionTest {
protected:
    void Load() {
        Setup s;
        s.tracks = {0, 0, 0, EnemyBrain_C_Key_trk_Fall, 0};
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        SetActions({16}, {100});
        I(EnemyBrain_mi_Life) = 10;
        // Not zero, so the test of the ten-second death can see it cleared.
        I(EnemyBrain_mi_KnockHits) = 3;
        AI_EvalFunc_ACTActionSet_C(enemy, 7);
    }
    void Step() { RunAs(enemy, EnemyBrain_trk_Fall, 3); }
};

// Only the start height changes; the enemy is not moved. A landing begins somewhere above 0.2 and
// at the latest at 0.25, and a fall of 5.0 is survived while 5.5 kills.
TEST_F(Fall, TheLandingHeightDecidesNothingALandingOrDeath) {
    const struct {
        float height;
        int32_t action;
        bool dies;
    } cases[] = {{0.2f, 7, false}, {0.25f, 43, false}, {5.0f, 43, false}, {5.5f, 43, true}};
    ASSERT_NO_FATAL_FAILURE(Load());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        // The case before may have left action 43 and no life, so both are set again.
        AI_EvalFunc_ACTActionSet_C(enemy, 7);
        I(EnemyBrain_mi_Life) = 10;
        Vc(EnemyBrain_mv_StartPosition) = {0.0f, 0.0f, c.height};
        // Ground contact just now keeps the ten-second limit out of these cases.
        F(EnemyBrain_mf_LastGroundTime) = Now();
        Step();
        EXPECT_EQ(KitAction(), c.action);
        EXPECT_EQ(I(EnemyBrain_mi_Life) == 0, c.dies);
        EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 0);
    }
}

TEST_F(Fall, TenSecondsWithoutGroundKill) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // With no height to fall from, time alone can cause the death.
    Vc(EnemyBrain_mv_StartPosition) = {0.0f, 0.0f, 0.0f};
    F(EnemyBrain_mf_LastGroundTime) = Now() - 9.9f;
    Step();
    EXPECT_EQ(I(EnemyBrain_mi_Life), 10) << "still falling";
    EXPECT_EQ(KitAction(), 7);
    // The limit includes 10.0 itself: 9.9 s changes nothing, exactly 10 s kills.
    F(EnemyBrain_mf_LastGroundTime) = Now() - 10.0f;
    Step();
    EXPECT_EQ(I(EnemyBrain_mi_Life), 0);
    EXPECT_EQ(I(EnemyBrain_mi_KnockHits), 0);
    EXPECT_EQ(KitAction(), 43);
    EXPECT_EQ(Track(3), FunctionOf(EnemyBrain_C_Key_trk_DeathPlay)) << "the death track of action 43";
}

TEST_F(Fall, TheLandingGetsUpAndGivesTheDecisionsBack) {
    ASSERT_NO_FATAL_FAILURE(Load());
    AI_EvalFunc_ACTActionSet_C(enemy, 43);
    // While the landing still plays, a step must leave action 43 alone; only its end leads on to
    // action 6.
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
    Step();
    EXPECT_EQ(KitAction(), 43);
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    Step();
    EXPECT_EQ(KitAction(), 6);
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    // Set so that its clearing at the end of the get-up can be seen.
    I(EnemyBrain_mb_RequestPending) = 1;
    Step();
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 1);
    EXPECT_EQ(I(EnemyBrain_mb_RequestPending), 0);
    // The ground time is renewed on getting up, so the ten seconds of a later fall do not count
    // from before this one.
    EXPECT_EQ(F(EnemyBrain_mf_LastGroundTime), Now());
}

}  // namespace
