// Melee hits on the hero: the hurt actions by strength and angle, counters,
// parries, the damage and its blend, the purge of pending swing events and
// the fall off a beam, on the fight fixture (actor A attacks).

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Hero/TarvoHurts.h"
#include "Hero/FightFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "fixtures/RumbleManager.h"

namespace {

constexpr float kPi = 3.14159265f;

// The watch is a plain function pointer and can carry no state of its own, so the texts gather in
// this file-wide list. It outlives each test, which is why SetUp empties it.
std::vector<std::string> g_errors;
void WatchErrors(const char* text) { g_errors.emplace_back(text); }

class Hurts : public herofight::FightTest {
protected:
    void SetUp() override {
        FightTest::SetUp();
        for (uint32_t k : {Tarvo_C_Key_trk_FightStance, Tarvo_C_Key_trk_FinishingStrike, Tarvo_C_Key_trk_HurtRecover,
                           Tarvo_C_Key_trk_Crouch})
            BindRecorder(k);
        AI_gpfn_DiagErrorWatch = WatchErrors;
        g_errors.clear();
    }
    void TearDown() override {
        // The hook is global: left set, it would go on collecting errors from tests outside this
        // fixture.
        AI_gpfn_DiagErrorWatch = nullptr;
        FightTest::TearDown();
    }
    void Load() {
        // An ASSERT in a helper ends only the helper, so this call and each test's call of Load
        // are wrapped to stop the test itself as well.
        ASSERT_NO_FATAL_FAILURE(LoadFight({Tarvo_C_Key_trk_FightStance, Tarvo_C_Key_trk_FinishingStrike,
                                           Tarvo_C_Key_trk_HurtRecover, Tarvo_C_Key_trk_Crouch,
                                           Tarvo_C_Key_trk_Airborne, Tarvo_C_Key_trk_Hang}));
        V<int32_t>(Tarvo_mi_Life) = 100;
        // The action his upkeep samples; not the hang's action.
        V<int32_t>(Tarvo_mi_CurrentAction) = 1;
        V<int32_t>(Tarvo_mi_HangAction) = 150;
    }
    // Builds a hit message of type 1 with actor A as the sender. The attack id is packed into
    // i_Id, its fourth field being the direction, while the damage is stored separately
    // afterwards. A test with another attacker must replace pst_Sender itself.
    AI_Message Blow(AI_tdst_AttackId id, float damage) {
        AI_Message m{};
        m.pst_Sender = actor_a;
        m.i_Type = 1;
        m.i_Id = AI_i_PackAttackId(id);
        AI_SetAttackDamage(m, damage);
        return m;
    }
    // Hands the message straight to the hit handler, as if track 2 had called it, and does not go
    // through the message box. The track the handler switches to is then read with TrackOf(2).
    void Hit(const AI_Message& m) {
        AsTrack2([&] { Tarvo_fn_ProcessMeeleeWeaponHits(hero, &m); });
    }
};

TEST(HurtAction, ByStrengthThenByTheAttackersSide) {
    struct Case {
        int32_t strength, direction;
        float angle;
        int32_t action;
    } const cases[] = {
        {0, 0, kPi, 415},          // straight behind
        {0, 0, -kPi * 0.99f, 415},
        {0, 0, kPi / 3, 411},      // to one side
        {0, 0, -kPi / 3, 413},     // the other
        {0, 1, 0.0f, 413},         // the front, direction 1
        {0, 2, 0.1f, 411},
        {0, 5, -0.1f, 409},
        {4, 1, 0.0f, 418},         // strength 4 whatever the angle
        {4, 0, kPi, 418},
        {3, 0, kPi / 3, 417},
        {5, 2, -kPi / 2, 419},
    };
    // Strength is looked at before the angle: {4, 0, pi} gives 418 although strength 0 from behind
    // gives 415. At strength 0 the direction picks the action near angle 0. Behind spans the wrap
    // of the angle, so pi and -0.99 pi agree.
    for (const Case& c : cases) EXPECT_EQ(Tarvo_HurtAction(c.strength, c.direction, c.angle), c.action) << c.angle;
}

TEST_F(Hurts, DamageSetsTheHurtBlendAndTheRecoveryTrack) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        float damage;
        float blend;
        // Damage 2 and 30 lie at the two ends of the blend and 12.5 halfway. Life is an integer:
        // 12.5 damage takes it from 100 to 88, the half point being dropped from the cost.
        int32_t life;
    } const cases[] = {{30.0f, 1.0f, 70}, {2.0f, 0.0f, 98}, {12.5f, 0.5f, 88}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        // Each hit leaves a lower life and state 18 behind, so both are set again before the next
        // case.
        V<int32_t>(Tarvo_mi_Life) = 100;
        V<int32_t>(Tarvo_mi_BehaviourState) = 3;
        Hit(Blow({4, 1, 0, 1, 0, 0, 2}, c.damage));
        EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_HurtBlend), c.blend);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), c.life);
        EXPECT_EQ(Action(), 413) << "from the front with direction 1";
        EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 18);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1801);
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_HurtRecover));
    }
}

// The target and the item flag are held fixed for all three attackers; only the engagement
// changes, and only the value 2 turns the counter into a plain hurt.
TEST_F(Hurts, ACounterNeedsTheTargetTheItemFlagAndAnEngagementOtherThan2) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Action 30's item carries flag 0x400: the counter window.
    ACT_tdst_ActionKit* kit = OBJ_pst_GetAnimData(hero)->pst_ActionKit;
    kit->dpst_Actions[30]->dst_Items[0].uw_Value = 0x400;
    // The director answers the attacker's engagement by its model: A's is
    // 0, B's (an enemy) its own word, C's (a bird) 3.
    aivars::Var<int32_t>(AI_pst_GetInstance(actor_b), 0x880) = 2;
    struct Case {
        const char* what;
        OBJ_tdst_GameObject* attacker;
        bool countered;
    } const cases[] = {{"engagement 0", actor_a, true}, {"engagement 2", actor_b, false}, {"engagement 3", actor_c, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at a value that no case expects, so an answer that was never written fails the
        // check below.
        int32_t engagement = -1;
        ActorDirector_fn_iGetActorEngagement(Object(Tarvo_C_Obj_ActorDirector), &engagement, c.attacker);
        ASSERT_EQ(engagement, c.attacker == actor_a ? 0 : c.attacker == actor_b ? 2 : 3);
        Place(c.attacker, {0.0f, 2.0f, 0.0f});
        V<int32_t>(Tarvo_mi_Life) = 100;
        V<int32_t>(Tarvo_mi_BehaviourState) = 10;
        V<int32_t>(Tarvo_mi_MoveId) = 1101;
        // The target is kept as a 32-bit engine address, not as a native pointer. It has to name
        // the attacker of this very case.
        V<uint32_t>(Tarvo_mo_TargetActor) = plat::ToEngineAddress(c.attacker);
        AI_EvalFunc_ACTActionSet_C(hero, 30);
        // The action is set in two places: on the object, whose item carries the flag, and in the
        // hero's own variable.
        V<int32_t>(Tarvo_mi_CurrentAction) = 30;
        AI_Message blow = Blow({4, 1, 0, 2, 0, 0, 2}, 10.0f);
        blow.pst_Sender = c.attacker;
        Hit(blow);
        // A counter goes to move 1143 and costs nothing; otherwise the hit lands as move 1801 and
        // 10 damage leaves 90.
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), c.countered ? 1143 : 1801);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), c.countered ? 100 : 90);
        if (c.countered) {
            EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_FinishingStrike));
        }
    }
}

TEST_F(Hurts, AParryWithAnUnknownDirectionStillRumblesAndReturnsToTheStance) {
    ASSERT_NO_FATAL_FAILURE(Load());
    V<int32_t>(Tarvo_mi_BehaviourState) = 10;
    V<int32_t>(Tarvo_mi_MoveId) = 1107;  // guarding
    // A known action beforehand lets the check below show that the parry set no other.
    AI_EvalFunc_ACTActionSet_C(hero, 5);
    Hit(Blow({4, 1, 0, 7, 0, 0, 0}, 10.0f));
    EXPECT_EQ(Action(), 5) << "no parry action for direction 7";
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1120);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), 100);
    EXPECT_FALSE(rumbletest::Pulses(Object(Tarvo_C_Obj_PadRumbleManager)).empty());
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_FightStance));
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "Tarvo -> fn_ProcessMeeleeWeaponHits : Invalid attack direction in block");
    // Direction 1 from the front parries with 448.
    Hit(Blow({4, 1, 0, 1, 0, 0, 0}, 10.0f));
    // This blow meets the hero in move 1120, left by the first parry, and not in 1107; he still
    // guards.
    EXPECT_EQ(Action(), 448);
}

TEST_F(Hurts, Move1806NeverCostsLife) {
    ASSERT_NO_FATAL_FAILURE(Load());
    V<int32_t>(Tarvo_mi_BehaviourState) = 18;
    V<int32_t>(Tarvo_mi_MoveId) = 1806;
    Hit(Blow({4, 1, 2, 1, 0, 0, 2}, 50.0f));
    // An ordinary hit of 50 would leave 50.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), 100);
    EXPECT_EQ(Action(), 424) << "the block recoil, through its transition";
}

TEST_F(Hurts, ThePurgeTakesOnlyPendingSwingEvents) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // An event is purged only if both type 2 and id 213 match. Matches stand first, in the middle
    // and last, so the removal is tried at both ends of the box, and the two survivors must keep
    // their order.
    const int32_t kinds[][2] = {{2, 213}, {1, 0x14}, {2, 213}, {2, 214}, {2, 213}};
    for (const auto& k : kinds) {
        AI_Message m{};
        m.i_Type = k[0];
        m.i_Id = k[1];
        AI_EvalFunc_MSGSend_C(hero, &m);
    }
    Tarvo_fn_PurgeSwingEvents(hero);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(hero), 2);
    EXPECT_EQ(AI_EvalFunc_MSGGet_C(hero, 0)->i_Id, 0x14) << "the pending hurt stays, first";
    EXPECT_EQ(AI_EvalFunc_MSGGet_C(hero, 1)->i_Id, 214);
}

TEST_F(Hurts, OnABeamWithoutAnEdgeInReachHeFalls) {
    ASSERT_NO_FATAL_FAILURE(Load());
    V<int32_t>(Tarvo_mi_BehaviourState) = 15;
    V<int32_t>(Tarvo_mi_MoveId) = 1501;
    Hit(Blow({4, 1, 0, 1, 0, 0, 2}, 10.0f));
    // The blow is paid for before the fall: 10 damage is taken although the hero ends on the
    // airborne track and not on the hurt recovery.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), 90);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 4);
    EXPECT_EQ(Action(), 346) << "the fall action 399, through its transition";
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1042);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Airborne));
}

}  // namespace
