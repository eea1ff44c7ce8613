// The enemy's hurt handling: the event-flag tree, the message decoding,
// the damage to the life, the blocking tests and the whole answer to a hurt
// message in the states that decide it.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Enemies/EnemyBrainHurt.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemydecide::DecisionTest;

// Feeds hand-built attack messages to the enemy brain and checks what they leave in its variables,
// its chosen action, its time stack and the reports. A test first calls Start, which builds the
// scene and loads the enemy; the helpers then work on that enemy. Hit packs a message and Process
// runs it through the whole hurt handling, while other tests set the hit variables themselves and
// call one brain function alone. Tables hold inputs beside expected results. Brain variables keep
// their values from one case to the next, so a loop either calls Reset or writes each input its
// function depends on.
class Hurt : public DecisionTest {
public:
    // The enemy fighting the foe, hurtable, with a spawner, 10 life points
    // and a player far away (12 units) unless a test moves him (of the
    // hero's model, on another side than the enemy's).
    void Start() {
        scriptmodel::ModelObject hero;
        hero.name = "Player";
        hero.layout = "Tarvo";
        hero.position = {0.0f, -12.0f, 0.0f};
        Add(hero);
        AddPlain("Spawner", {0.0f, 20.0f, 0.0f});
        // Wave has the Spawner layout, so tests can write its script fields by name: mk_Path and
        // mi_PathState for a busy path, mi_Total and mi_Killed for a reserve. The object named
        // Spawner is added plain and serves where a bare reference is enough.
        scriptmodel::ModelObject wave;
        wave.name = "Wave";
        wave.layout = "Spawner";
        wave.position = {0.0f, 22.0f, 0.0f};
        Add(wave);
        // The hit mark objects have to be in the scene before it is loaded; the ordinary blow test
        // later looks them up by key to see which mark was shown.
        AddManifest(enemydecide::HitMarkObjects());
        // A fatal failure inside LoadEnemy ends that function alone, so the macro passes it on by
        // leaving Start. The tests wrap Start in the same way, otherwise they would go on with a
        // null player.
        ASSERT_NO_FATAL_FAILURE(LoadEnemy());
        player = Object("Player");
        // Main actor 0 is what the hurt code takes as the player. The slowing test moves this role
        // to the foe for a while, and two tests put a companion in slot 1.
        AI_EvalFunc_AIMainActorSet_C(player, 0);
        SetActions({61}, {100});
        Reset();
    }
    // The enemy's spawner is one whose path object has not said it is free.
    void BusyPathSpawner() {
        // Both fields matter: the path object must be set and the state must be 1. A hit on an
        // enemy with this spawner is then ignored, as RefusedHits expects.
        OBJ_tdst_GameObject* wave = Object("Wave");
        SetObject(wave, "mk_Path", Object("Spawner"));
        SetInt(wave, "mi_PathState", 1);
        I(EnemyBrain_mo_Spawner) = int32_t(Ref(wave));
    }
    // Puts back the baseline between cases, because a processed hit changes life, target, flags
    // and counters. It covers just the fields listed here: ModelFlags, Team, BlockCount,
    // CounterCount, HitState, TimeSlowed and the time segments keep their last value, so a test
    // that depends on them must set them after this call.
    void Reset() {
        TargetFoe();
        // A hit is accepted only with a usable spawner, Hurtable set, Dead clear, a suitable
        // special state and no blocking state flag. RefusedHits spoils these one at a time, so the
        // baseline has to satisfy them all.
        I(EnemyBrain_mo_Spawner) = int32_t(Ref(Object("Spawner")));
        I(EnemyBrain_mb_Hurtable) = 1;
        I(EnemyBrain_mb_Dead) = 0;
        I(EnemyBrain_mi_SpecialState) = 0;
        // With 0 here the enemy would be refilled from KnockLife and KnockHitsInit instead of
        // losing life, and the life checks after Process would fail.
        I(EnemyBrain_mb_LosesLife) = 1;
        I(EnemyBrain_mb_LifeCounts) = 1;
        I(EnemyBrain_mi_Life) = 10;
        SetDirectorInt("mi_ActionBlock", 0);
        I(EnemyBrain_mi_KnockHits) = 0;
        // At -1 no counter is available: a hit that staggers ends as staggered and leaves this
        // limit at 0, as the last row of the stagger table shows.
        I(EnemyBrain_mi_MaxCounters) = -1;
        I(EnemyBrain_mi_MaxCounters2) = -1;
        I(EnemyBrain_mi_MaxCounterBlocks) = -1;
        I(EnemyBrain_mi_EventFlags) = 0;
        I(EnemyBrain_mi_BlockAbility) = 0;
        I(EnemyBrain_mb_HurtSeen) = 0;
        I(EnemyBrain_mb_ActReady) = 0;
        I(EnemyBrain_mi_StateFlags) = 0;
        // Many unanswered hits before the enemy wants to answer by a block.
        I(EnemyBrain_mi_UnansweredHits) = 0;
        I(EnemyBrain_mi_MaxHitsUnanswered) = 100;
        F(EnemyBrain_mf_Armour) = 0.0f;
        // The lock belongs to the manager object, not to the enemy. Left alone, the 0.3 of a
        // deadly hit would still be there when the next case expects 0.
        SetFloat(Object(EnemyBrain_C_Obj_VcrManager), "mf_RewindLock", 0.0f);
        // Recorded actions and reports pile up over the cases; an old report would satisfy
        // Reported for a hit that wrote none.
        TestRecorder_Reset();
        Reports().clear();
    }
    // A hurt message from the sender: kind, class, direction, power, the
    // first parameter field and the damage.
    static AI_Message Hit(OBJ_tdst_GameObject* sender, int32_t kind, int32_t direction, float damage,
                          int32_t hit_class = 0, int32_t power = 0, int32_t param1 = 0) {
        // The brain reads the hit from packed words, so the values go through the same packing as
        // a real attack. The names differ on the two sides: category arrives as HitKind, strength
        // as HitClass and block type as HitPower.
        AI_Message m{};
        m.pst_Sender = sender;
        m.i_Type = AI_C_MsgTypeAttack;
        AI_tdst_AttackId id;
        id.i_Category = kind;
        id.i_Strength = hit_class;
        id.i_Direction = direction;
        id.i_BlockType = power;
        m.i_Id = AI_i_PackAttackId(id);
        AI_tdst_AttackParam p;
        // Arrives as HitParam1, the second of the four parameters. The others stay 0; a test that
        // needs them packs i_Param itself after this call.
        p.i_Param1 = param1;
        m.i_Param = AI_i_PackAttackParam(p);
        AI_SetAttackDamage(m, damage);
        return m;
    }
    int32_t Process(const AI_Message& m) {
        // Starts at -1 so that a call which writes no result does not pass for one of the hurt
        // results.
        int32_t out = -1;
        EnemyBrain_fn_iProcessHurtMessage(enemy, &out, &m);
        return out;
    }
    float RewindLock() { return GetFloat(Object(EnemyBrain_C_Obj_VcrManager), "mf_RewindLock"); }
    // The direction the engine object really faces, as opposed to the variable mv_Sight. The
    // turning test gives the two different values and checks this one.
    MATH_tdst_Vector BodySight() {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(enemy, &s);
        return s;
    }
    // Searches for a part of the text, so a test need not repeat a whole report.
    bool Reported(const std::string& part) {
        for (const std::string& r : Reports())
            if (r.find(part) != std::string::npos) return true;
        return false;
    }

    // Null until Start has loaded the scene.
    OBJ_tdst_GameObject* player = nullptr;
};

// ------------------------------------------------------------------ event flags
TEST_F(Hurt, EventFlagsFollowTheirTreeRuleByRule) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // An accepted event adds a bit to the open sequence: 0x80000 with event 1 becomes 0x90000.
    // Opening a sequence sets its own bit together with 0x80000000, hence the unsigned columns.
    // When no rule matches, the word is cleared to 0. Event 0x40000000 replaces the word instead
    // of extending it: 0x40000010 becomes 0xc0000000 and loses its 0x10.
    const struct {
        uint32_t before;
        int32_t event;
        uint32_t after;
    } cases[] = {
        {0x80000, 1, 0x90000},
        {0x0, 0x20000000, 0xa0000000},
        {0x20000000, 1, 0x20080000},
        {0x20000000, 2, 0x20040000},
        {0x8000000, 1, 0x9000000},
        {0x8000000, 2, 0x8800000},
        {0x4000000, 1, 0x4200000},
        {0x0, 0x40000000, 0xc0000000},
        {0x40000000, 1, 0x48000000},
        {0x40000000, 3, 0x44000000},
        {0x40000000 | 0x10, 0x40000000, 0xc0000000},
        {0x2000, 1, 0x2400},
        {0x2000, 2, 0x2200},
        {0x1000, 1, 0x1080},
        {0x10000000, 1, 0x10002000},
        {0x10002400, 1, 0x0},
        {0x10000000, 3, 0x10001000},
        {0x10001000, 3, 0x0},
        {0x0, 0x10000000, 0x90000000},
        {0x0, 0x20, 0x80000020},
        // First match wins: 0x80000 with 0x20000000 extends the first rule.
        {0x20080000, 1, 0x20090000},
        // A sequence already open is not opened again: nothing matches.
        {0x20000000, 0x20000000, 0x0},
        {0x10000000, 0x10000000, 0x0},
        {0x20, 0x20, 0x0},
        // Event 4 matches no rule; an event no open sequence takes clears too.
        {0xa0000000, 4, 0x0},
        {0x0, 1, 0x0},
        {0x0, 3, 0x0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.before << " event " << c.event);
        I(EnemyBrain_mi_EventFlags) = int32_t(c.before);
        // A time that Now() does not return, so the check below proves the stamp was written.
        F(EnemyBrain_mf_EventFlagsTime) = -5.0f;
        EnemyBrain_fn_AdvanceEventFlags(enemy, c.event);
        EXPECT_EQ(uint32_t(I(EnemyBrain_mi_EventFlags)), c.after);
        // The stamp is expected in every case, also in those where the event clears the flags.
        EXPECT_EQ(F(EnemyBrain_mf_EventFlagsTime), Now());
    }
}

// ------------------------------------------------------------------ decoding
TEST_F(Hurt, TheMessageFieldsGoToTheHitVariables) {
    ASSERT_NO_FATAL_FAILURE(Start());
    AI_Message m{};
    m.pst_Sender = foe;
    // The order is kind, sub kind, class, direction, two fields this test does not look at, then
    // power. The checked values 4, 1, 5, 6 and 3 differ from each other, so two swapped fields
    // would show.
    AI_tdst_AttackId id{4, 1, 5, 6, 1, 2, 3};
    m.i_Id = AI_i_PackAttackId(id);
    m.i_Param = AI_i_PackAttackParam({2, 9, 3, 1});
    AI_SetAttackDamage(m, 2.5f);
    EnemyBrain_fn_ReadHurtMessage(enemy, &m);
    EXPECT_EQ(I(EnemyBrain_mi_HitKind), 4);
    EXPECT_EQ(I(EnemyBrain_mi_HitSubKind), 1);
    EXPECT_EQ(I(EnemyBrain_mi_HitClass), 5);
    EXPECT_EQ(I(EnemyBrain_mi_HitDirection), 6);
    EXPECT_EQ(I(EnemyBrain_mi_HitPower), 3);
    EXPECT_EQ(I(EnemyBrain_mi_HitParam0), 2);
    EXPECT_EQ(I(EnemyBrain_mi_HitParam1), 9);
    EXPECT_EQ(I(EnemyBrain_mi_HitParam2), 3);
    EXPECT_EQ(I(EnemyBrain_mi_HitParam3), 1);
    EXPECT_EQ(F(EnemyBrain_mf_HitDamage), 2.5f);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_Attacker)), Ref(foe));
    // The foe stands at x = 3 with the enemy at the origin, so the position is stored as it is
    // while the direction to it is scaled to length 1: (3, 0, 0) gives (1, 0, 0).
    EXPECT_EQ(Vc(EnemyBrain_mv_AttackerPosition).x, 3.0f);
    EXPECT_FLOAT_EQ(Vc(EnemyBrain_mv_ToAttacker).x, 1.0f);
    // Direction 6 was given, so the fallback that reports a missing direction must not run.
    EXPECT_FALSE(Reported("No Direction"));
}

TEST_F(Hurt, DecodingEdgeCases) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The strength column travels as the fourth message parameter and is compared with the enemy's
    // own AttackParam. For class 3, strength 1 against 2 drops the class to 0; 2 against 2 keeps
    // it at 3, or makes it 6 while time is slowed.
    const struct {
        const char* what;
        bool own_place, from_self, slowed;
        int32_t direction, hit_class, strength, own_strength;
        int32_t want_direction, want_class;
    } cases[] = {
        {"no direction becomes 3", false, false, false, 0, 0, 0, 0, 3, 0},
        {"class 3 weaker than the own attack drops to 0", false, false, false, 2, 3, 1, 2, 2, 0},
        {"class 3 as strong while slowed becomes 6", false, false, true, 2, 3, 2, 2, 2, 6},
        {"class 3 as strong, not slowed, stays", false, false, false, 2, 3, 2, 2, 2, 3},
        {"an attacker at the own place", true, false, false, 1, 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports().clear();
        // 99 is no direction used in the table, so an expected value can come only from this
        // decoding.
        I(EnemyBrain_mi_HitDirection) = 99;
        // The foe stands at (3, 0, 0). With the enemy's position there too, the difference has
        // length 0 and scaling it to length 1 would divide by zero; the decoder must leave a zero
        // vector and no NaN.
        Vc(EnemyBrain_mv_Position) = c.own_place ? MATH_tdst_Vector{3.0f, 0.0f, 0.0f} : MATH_tdst_Vector{};
        I(EnemyBrain_mb_TimeSlowed) = c.slowed;
        I(EnemyBrain_mi_AttackParam) = c.own_strength;
        AI_Message m = Hit(foe, 4, c.direction, 1.0f, c.hit_class);
        m.i_Param = AI_i_PackAttackParam({0, 0, 0, c.strength});
        EnemyBrain_fn_ReadHurtMessage(enemy, &m);
        EXPECT_EQ(I(EnemyBrain_mi_HitDirection), c.want_direction);
        EXPECT_EQ(I(EnemyBrain_mi_HitClass), c.want_class);
        // Checked both ways: the report must appear for direction 0 and be absent for the others.
        EXPECT_EQ(Reported("No Direction found in Attack Message"), c.direction == 0);
        const MATH_tdst_Vector& to = Vc(EnemyBrain_mv_ToAttacker);
        EXPECT_FALSE(std::isnan(to.x) || std::isnan(to.y) || std::isnan(to.z));
        if (c.own_place) {
            EXPECT_TRUE(to.x == 0.0f && to.y == 0.0f && to.z == 0.0f);
        }
    }
    // The enemy's own message is never decoded.
    I(EnemyBrain_mi_HitDirection) = 99;
    // Sender and receiver are the same object here, so the 99 written before must survive.
    const AI_Message own = Hit(enemy, 4, 2, 1.0f);
    EnemyBrain_fn_ReadHurtMessage(enemy, &own);
    EXPECT_EQ(I(EnemyBrain_mi_HitDirection), 99);
}

// ------------------------------------------------------------------ life
TEST_F(Hurt, DamageReachesTheLifeRoundedHalvesToEven) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // What is left is rounded, not the damage: 3 - 2.5 = 0.5 gives 0 and 3 - 1.5 = 1.5 gives 2,
    // whereas rounding the damage first would leave 1 in both. In the same way 70.5 gives 70 and
    // 71.5 gives 72. Below zero the life stays at 0. want_getter is the sum of life and knock
    // hits, for example 2 + 2 = 4.
    const struct {
        const char* what;
        int32_t kind, hit_class, loses, life, knock;
        float damage;
        int32_t want_life, want_knock, want_getter;
    } cases[] = {
        {"2.5 on 3 leaves 0", 4, 0, 1, 3, 2, 2.5f, 0, 2, 2},
        {"1.5 on 3 leaves 2", 4, 0, 1, 3, 2, 1.5f, 2, 2, 4},
        {"3.7 on 3 leaves 0", 4, 0, 1, 3, 2, 3.7f, 0, 2, 2},
        {"29.5 on 100 leaves 70", 4, 0, 1, 100, 0, 29.5f, 70, 0, 70},
        {"28.5 on 100 leaves 72", 4, 0, 1, 100, 0, 28.5f, 72, 0, 72},
        {"1000 kills at once", 4, 0, 1, 50, 3, 1000.0f, 0, 0, 0},
        {"class 3 kills at once", 4, 3, 1, 50, 3, 1.0f, 0, 0, 0},
        {"no life left: the reserve absorbs the hit", 4, 0, 1, 0, 3, 1.0f, 0, 0, 0},
        {"no life left, no damage: the reserve stays", 4, 0, 1, 0, 3, 0.0f, 0, 3, 3},
        {"an enemy that loses no life refills", 4, 0, 0, 2, 0, 5.0f, 9, 4, 13},
        {"a deadly kind", 1, 0, 1, 50, 3, 0.0f, 0, 0, 0},
        {"another kind changes nothing", 2, 3, 1, 50, 3, 1000.0f, 50, 3, 53},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // These are the variables the decoding would fill. Writing them directly tests the life
        // rules without a message and without the refusals that come before them.
        I(EnemyBrain_mi_HitKind) = c.kind;
        I(EnemyBrain_mi_HitClass) = c.hit_class;
        I(EnemyBrain_mb_LosesLife) = c.loses;
        I(EnemyBrain_mi_Life) = c.life;
        I(EnemyBrain_mi_KnockHits) = c.knock;
        // The refill values: an enemy that loses no life goes from 2 to 9 with 4 knock hits, and
        // the getter then gives 13. They differ from the other columns of that row, so the source
        // of the result is clear.
        I(EnemyBrain_mi_KnockLife) = 9;
        I(EnemyBrain_mi_KnockHitsInit) = 4;
        F(EnemyBrain_mf_HitDamage) = c.damage;
        EnemyBrain_fn_ApplyHurtToLife(enemy);
        EXPECT_EQ(I(EnemyBrain_mi_Life), c.want_life);
        EXPECT_EQ(I(EnemyBrain_mi_KnockHits), c.want_knock);
        int32_t life = -1;
        EnemyBrain_fn_iGetLife(enemy, &life);
        EXPECT_EQ(life, c.want_getter);
    }
}

// ------------------------------------------------------------------ blocking tests
TEST_F(Hurt, BlockingTests) {
    ASSERT_NO_FATAL_FAILURE(Start());
    OBJ_tdst_GameObject* companion = Object("Spawner");
    // Slot 1 of the main actors marks the companion. The Spawner object takes the part because
    // only its identity as a target counts here.
    AI_EvalFunc_AIMainActorSet_C(companion, 1);
    // Blocking needs hits of at least the number before a block (3 of 3, not 2 of 3) and a count
    // below a positive maximum. A maximum of 0 means no limit, so a count of 100 passes. Hurt kind
    // 3 suppresses the limit answer but not its effect on blocking: at 2 of 2 both answers are 0.
    // The always flag forces the limit answer even for kind 3 and leaves blocking at 1.
    const struct {
        const char* what;
        bool companion_target;
        int32_t count, max, hits, before, state, segments, always, hurt_kind;
        int32_t should_block, limit;
    } cases[] = {
        {"enough hits, no limit", false, 5, 0, 3, 3, 0, 0, 0, 0, 1, 0},
        {"max 0 never limits", false, 100, 0, 3, 3, 0, 0, 0, 0, 1, 0},
        {"the limit reached", false, 2, 2, 3, 3, 0, 0, 0, 0, 0, 1},
        {"below the limit", false, 1, 2, 3, 3, 0, 0, 0, 0, 1, 0},
        {"too few hits", false, 0, 0, 2, 3, 0, 0, 0, 0, 0, 0},
        {"a special state", false, 0, 0, 3, 3, 1, 0, 0, 0, 0, 0},
        {"time segments", false, 0, 0, 3, 3, 0, 1, 0, 0, 0, 0},
        {"the companion as target, whatever the hits", true, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0},
        {"the limit always reached", false, 0, 0, 3, 3, 0, 0, 1, 3, 1, 1},
        {"hurt kind 3 never reaches the limit", false, 2, 2, 3, 3, 0, 0, 0, 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.companion_target)
            I(EnemyBrain_mo_Target) = int32_t(Ref(companion));
        else
            TargetFoe();
        // Each case writes all its inputs, so no Reset is needed here. The state column goes to
        // HitState, not to SpecialState.
        I(EnemyBrain_mi_BlockCount) = c.count;
        I(EnemyBrain_mi_BlockCountMax) = c.max;
        I(EnemyBrain_mi_HitCount) = c.hits;
        I(EnemyBrain_mi_HitsBeforeBlock) = c.before;
        I(EnemyBrain_mi_HitState) = c.state;
        I(EnemyBrain_mi_TimeSegmentCount) = c.segments;
        I(EnemyBrain_mi_AlwaysBlockLimit) = c.always;
        I(EnemyBrain_mi_HurtKind) = c.hurt_kind;
        int32_t block = -1, limit = -1;
        // Both questions are put to the same state, since they can agree or differ: a reached
        // limit stops the block and asks for a stagger, while the always flag makes both answer 1.
        EnemyBrain_fn_bWantsAnswer(enemy, &block);
        EnemyBrain_fn_bMustStagger(enemy, &limit);
        EXPECT_EQ(block, c.should_block);
        EXPECT_EQ(limit, c.limit);
    }
}

// An enemy may counter right after an evade, or, with model flag 0x40000 or
// director flag 0x20000, while it blocks idle or stepping; never against
// the companion.
TEST_F(Hurt, CounterTests) {
    ASSERT_NO_FATAL_FAILURE(Start());
    OBJ_tdst_GameObject* companion = Object("Spawner");
    AI_EvalFunc_AIMainActorSet_C(companion, 1);
    // Idle actions 5, 6, 7 (and 0); 150 more counts as the same while the
    // other action set is on.
    E<int32_t>(EnemyBrain_mai_WaitActions_Data, 0) = 5;
    E<int32_t>(EnemyBrain_mai_WaitActions_Data, 1) = 6;
    E<int32_t>(EnemyBrain_mai_WaitActions_Data, 2) = 7;
    // The action number is in the low bits of a code: 0x04080027 holds 0x27 = 39, the evade, and
    // 0x02020014 holds 0x14 = 20, a step. With the other set on, 156 - 150 = 6 matches an idle
    // action; 169 would become 19, but steps are compared without this subtraction, so it is
    // refused.
    const struct {
        const char* what;
        bool companion_target;
        uint32_t model_flags, director_flags;
        int32_t previous, action, alt_set, blocking;
        int32_t counter;
    } cases[] = {
        {"after an evade", false, 0x1000000, 0, 39, 61, 0, 0, 1},
        {"after an evade, high bits of the code ignored", false, 0x1000000, 0, 0x04080027, 61, 0, 0, 1},
        {"after another action", false, 0x1000000, 0, 38, 61, 0, 0, 0},
        {"an evade without the model flag", false, 0, 0, 39, 0, 0, 1, 0},
        {"the companion as target", true, 0x1000000 | 0x40000, 0, 39, 0, 0, 1, 0},
        {"blocking idle", false, 0x40000, 0, 0, 0, 0, 1, 1},
        {"idle, not blocking", false, 0x40000, 0, 0, 0, 0, 0, 0},
        {"blocking in an idle action of its own", false, 0x40000, 0, 0, 6, 0, 1, 1},
        {"the director's flag", false, 0, 0x20000, 0, 0x02020014, 0, 1, 1},
        {"stepping right", false, 0x40000, 0, 0, 21, 0, 1, 1},
        {"blocking while attacking", false, 0x40000, 0, 0, 100, 0, 1, 0},
        {"action 22 is no step", false, 0x40000, 0, 0, 22, 0, 1, 0},
        {"an idle action of the other set", false, 0x40000, 0, 0, 156, 1, 1, 1},
        {"150 more without the other set", false, 0x40000, 0, 0, 156, 0, 1, 0},
        {"steps are not lowered by 150", false, 0x40000, 0, 0, 169, 1, 1, 0},
        {"neither flag", false, 0, 0, 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.companion_target)
            I(EnemyBrain_mo_Target) = int32_t(Ref(companion));
        else
            TargetFoe();
        // Model and director flags are separate words, and one suitable bit in either is enough
        // for the idle or stepping counter. Both are written in each case so that no bit stays
        // from the row before.
        I(EnemyBrain_mi_ModelFlags) = int32_t(c.model_flags);
        I(EnemyBrain_mi_DirectorFlags) = int32_t(c.director_flags);
        I(EnemyBrain_mi_PreviousAction) = c.previous;
        I(EnemyBrain_mi_Action) = c.action;
        I(EnemyBrain_mi_AltActionSet) = c.alt_set;
        I(EnemyBrain_mi_Blocking) = c.blocking;
        int32_t counter = -1;
        EnemyBrain_fn_bCanCounter(enemy, &counter);
        EXPECT_EQ(counter, c.counter);
    }
}

// ------------------------------------------------------------------ processing
TEST_F(Hurt, ADeadlyHitKillsAnEnemyWithLifeAndLocksTheRewind) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        float armour;
        int32_t action;
    } cases[] = {{0.0f, 87}, {1.0f, 95}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Needed before each hit: the first case leaves the enemy dead, and a dead enemy ignores
        // the second.
        Reset();
        // Has to follow Reset, which sets the armour to 0.
        F(EnemyBrain_mf_Armour) = c.armour;
        // A weapon whose trail the breaking armour fades.
        I(EnemyBrain_mi_TrailsEnabled) = 1;
        E<uint32_t>(EnemyBrain_mk_TrailObject_Data, 0) = Ref(Object("Spawner"));
        // Mode 1 is a trail that shows and 2 one that fades. Breaking armour turns 1 into 2;
        // without armour the 1 must remain.
        E<int32_t>(EnemyBrain_mi_TrailMode_Data, 0) = 1;
        EXPECT_EQ(Process(Hit(player, 1, 2, 5.0f)), EnemyBrain_C_HurtTaken);
        EXPECT_EQ(I(EnemyBrain_mb_Dead), 1);
        EXPECT_EQ(I(EnemyBrain_mi_SpecialState), 6);
        EXPECT_EQ(KitAction(), c.action);
        EXPECT_FLOAT_EQ(RewindLock(), 0.3f);
        // The kind is gone once Process returns, while direction and power can still be read.
        // Checks of the decoded kind therefore call EnemyBrain_fn_ReadHurtMessage directly.
        EXPECT_EQ(I(EnemyBrain_mi_HitKind), 0) << "a processed hit leaves the kind cleared";
        EXPECT_EQ(E<int32_t>(EnemyBrain_mi_TrailMode_Data, 0), c.armour > 0.0f ? 2 : 1) << "the armour breaks";
    }
    // While the director blocks actions the lock stays.
    Reset();
    SetDirectorInt("mi_ActionBlock", 1);
    // The player's hit gets through the action block, whereas the same block makes RefusedHits'
    // foe be ignored.
    EXPECT_EQ(Process(Hit(player, 1, 2, 5.0f)), EnemyBrain_C_HurtTaken);
    EXPECT_EQ(RewindLock(), 0.0f);
}

TEST_F(Hurt, StaggersCounterWhileCountersAreLeft) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // With a maximum of 2 and none used, the stagger becomes a counter and the count rises to 1.
    // At 2 of 2 the enemy staggers and the maximum drops to 0, the count staying at 2. A maximum
    // of -1 also ends at 0.
    const struct {
        int32_t max, count;
        int32_t result, max_after, count_after;
    } cases[] = {
        {2, 0, EnemyBrain_C_HurtCountered, 2, 1},
        {2, 2, EnemyBrain_C_HurtStaggered, 0, 2},
        {-1, 0, EnemyBrain_C_HurtStaggered, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max << " " << c.count);
        Reset();
        I(EnemyBrain_mi_BlockAbility) = 0x40000000 | 0x400;
        I(EnemyBrain_mi_MaxCounters) = c.max;
        // Reset does not touch this count, so without this line the 1 left by the first case would
        // reach the next.
        I(EnemyBrain_mi_CounterCount) = c.count;
        I(EnemyBrain_mb_ActReady) = 1;
        // Power 1 with parameter 1 = 2 keeps its power under ability 0x400.
        EXPECT_EQ(Process(Hit(player, 4, 1, 3.0f, 0, 1, 2)), c.result);
        EXPECT_EQ(I(EnemyBrain_mi_MaxCounters), c.max_after);
        EXPECT_EQ(I(EnemyBrain_mi_CounterCount), c.count_after);
        EXPECT_EQ(I(EnemyBrain_mb_Stagger), 0) << "cleared after the hit";
        // The readiness set above is used up by the hit, whether it ended in a counter or a
        // stagger.
        EXPECT_EQ(I(EnemyBrain_mb_ActReady), 0);
        EXPECT_EQ(I(EnemyBrain_mi_Life), 10) << "a stagger takes no life";
    }
    // Without ability 0x400 the power drops to 0: the ready enemy blocks it
    // instead of staggering.
    Reset();
    I(EnemyBrain_mb_ActReady) = 1;
    // The same message as in the loop; what differs is the enemy, whose abilities Reset has
    // cleared. HitPower shows 0 afterwards, although 1 was sent.
    EXPECT_EQ(Process(Hit(player, 4, 1, 3.0f, 0, 1, 2)), EnemyBrain_C_HurtBlocked);
    EXPECT_EQ(I(EnemyBrain_mi_Life), 10);
    EXPECT_EQ(I(EnemyBrain_mi_HitPower), 0);
}

TEST_F(Hurt, ABlockedHitTurnsTheEnemyOnlyWhenItLookedAway) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The enemy looks away from its target when its sight and the direction away from the target
    // agree. The rows 0.72 and 0.70 enclose the threshold for turning, and -1 is an enemy that
    // already faces the target.
    const struct {
        float dot;
        bool turns;
    } cases[] = {{1.0f, true}, {0.72f, true}, {0.70f, false}, {-1.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dot);
        Reset();
        // A spawner reserve makes every hit a block: the enemy counts its
        // group and its spawner has 2 of 5 still to come.
        OBJ_tdst_GameObject* wave = Object("Wave");
        SetInt(wave, "mi_Total", 5);
        SetInt(wave, "mi_Killed", 3);
        I(EnemyBrain_mo_Spawner) = int32_t(Ref(wave));
        I(EnemyBrain_mi_BlockAbility) = 0x2000000;
        // On the player's side (2): his blow does not make him the target.
        I(EnemyBrain_mi_Team) = 2;
        const MATH_tdst_Vector away{0.0f, -1.0f, 0.0f};
        // The body is turned to -y, while the foe lies along +x. A turn therefore shows as x = 1,
        // and a body left alone still has y = -1.
        AI_EvalFunc_OBJSightSet_C(enemy, &away);
        Vc(EnemyBrain_mv_Sight) = {1.0f, 0.0f, 0.0f};
        // Builds a unit vector whose dot product with the sight (1, 0, 0) is the wanted one: for
        // 0.72 the second part is sqrt(1 - 0.5184), about 0.694. The max keeps a rounding error
        // below zero out of the square root.
        Vc(EnemyBrain_mv_AwayFromTarget) = {c.dot, std::sqrt(std::max(0.0f, 1.0f - c.dot * c.dot)), 0.0f};
        I(EnemyBrain_mi_BlockCount) = 4;
        EXPECT_EQ(Process(Hit(player, 4, 1, 3.0f)), EnemyBrain_C_HurtBlocked);
        EXPECT_EQ(I(EnemyBrain_mi_Life), 10);
        EXPECT_EQ(I(EnemyBrain_mi_BlockCount), 5);
        EXPECT_EQ(I(EnemyBrain_mb_ActReady), 1);
        EXPECT_EQ(I(EnemyBrain_mi_EventFlags), 0) << "a block ends the sequence";
        const MATH_tdst_Vector s = BodySight();
        if (c.turns) {
            EXPECT_NEAR(s.x, 1.0f, 1e-4f) << "toward the foe";
        } else {
            EXPECT_NEAR(s.y, -1.0f, 1e-4f) << "unchanged";
        }
    }
}

TEST_F(Hurt, ATimeSlowingHitNeedsAnArmouredEnemyInState0Or1) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Kinds 2 and 6 both need armour above 0 and special state 0 or 1. Each refused row breaks one
    // of these conditions and leaves the others met.
    const struct {
        int32_t kind, state;
        float armour;
        bool slows;
    } cases[] = {
        {2, 0, 1.0f, true},  {2, 1, 1.0f, true},  {2, 0, 0.0f, false}, {2, 9, 1.0f, false},
        {6, 0, 1.0f, true},  {6, 1, 0.0f, false}, {6, 4, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " state " << c.state << " armour " << c.armour);
        Reset();
        I(EnemyBrain_mi_SpecialState) = c.state;
        F(EnemyBrain_mf_Armour) = c.armour;
        // Governs kind 6, whose slowing is expected at 2.3, or down to 2.15 when the hit-stop
        // shortens it. Kind 2 ignores it and lasts more than 1e7, practically without end.
        F(EnemyBrain_mf_SlowHitDuration) = 2.5f;
        // Reset leaves the time stack alone. Entries from an earlier case would move the two that
        // are read below by index and hide whether this hit added any.
        I(EnemyBrain_mi_TimeSegmentCount) = 0;
        I(EnemyBrain_mb_TimeSlowed) = 0;
        const int32_t result = Process(Hit(player, c.kind, 2, 1.0f));
        if (c.slows) {
            EXPECT_NE(result, EnemyBrain_C_HurtIgnored);
            // Frozen: the glide back at the bottom, then the slowing (the
            // hurt reaction's hit-stop may shorten it by 0.15 s and add its
            // own entries on top).
            ASSERT_GE(I(EnemyBrain_mi_TimeSegmentCount), 3);
            // Entry 0 brings the time back to its full rate of 1.0 and entry 1 is the slowing
            // itself, at a tenth.
            EXPECT_FLOAT_EQ(E<float>(EnemyBrain_mf_TimeFactorValue_Data, 0), 1.0f);
            EXPECT_FLOAT_EQ(E<float>(EnemyBrain_mf_TimeFactorValue_Data, 1), 0.1f);
            const float slowing = E<float>(EnemyBrain_mf_TimeFactorDuration_Data, 1);
            if (c.kind == 2) {
                EXPECT_GT(slowing, 1e7f);
            } else {
                EXPECT_GE(slowing, 2.3f - 0.15f - 1e-4f);
                EXPECT_LE(slowing, 2.3f + 1e-4f);
            }
            EXPECT_EQ(I(EnemyBrain_mb_TimeSlowed), 1);
        } else {
            EXPECT_EQ(result, EnemyBrain_C_HurtIgnored);
            EXPECT_EQ(I(EnemyBrain_mi_TimeSegmentCount), 0);
            EXPECT_EQ(I(EnemyBrain_mb_TimeSlowed), 0);
        }
    }
    // Near the player the palette takes the slowing's place.
    Reset();
    F(EnemyBrain_mf_Armour) = 1.0f;
    I(EnemyBrain_mi_TimeSegmentCount) = 0;
    I(EnemyBrain_mb_TimeSlowed) = 0;
    // Makes the foe, 3 units away, count as the player, who otherwise stands 12 units off.
    AI_EvalFunc_AIMainActorSet_C(foe, 0);
    Process(Hit(foe, 2, 2, 1.0f));
    // The factor falls with the square of the distance: 0.35 - 3 * 3 / 50 = 0.17.
    EXPECT_NEAR(F(EnemyBrain_mf_ProximityFactor), 0.35f - 9.0f / 50.0f, 1e-6f);
    EXPECT_EQ(I(EnemyBrain_mb_TimeSlowed), 0) << "not frozen";
    AI_EvalFunc_AIMainActorSet_C(player, 0);
}

TEST_F(Hurt, RefusedHits) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Each setter spoils one condition of an otherwise hittable enemy. The last column tells
    // whether the refusal also gives up the enemy's slot on the foe: an enemy that cannot be hurt,
    // is dead, in state 8 or flagged 0x10000 gives it up; a spawner problem, being down or an
    // action block does not.
    const struct {
        const char* what;
        std::function<void(Hurt&)> set;
        bool frees_attacker_slot;
    } cases[] = {
        {"no spawner", [](Hurt& t) { t.I(EnemyBrain_mo_Spawner) = 0; }, false},
        {"the spawner's path is not free", [](Hurt& t) { t.BusyPathSpawner(); }, false},
        {"not hurtable", [](Hurt& t) { t.I(EnemyBrain_mb_Hurtable) = 0; }, true},
        {"dead", [](Hurt& t) { t.I(EnemyBrain_mb_Dead) = 1; }, true},
        {"special state 8", [](Hurt& t) { t.I(EnemyBrain_mi_SpecialState) = 8; }, true},
        {"state flag 0x10000", [](Hurt& t) { t.I(EnemyBrain_mi_StateFlags) = 0x10000; }, true},
        {"down", [](Hurt& t) { t.I(EnemyBrain_mi_SpecialState) = 2; }, false},
        {"actions blocked, a sender that is not the player",
         [](Hurt& t) { t.SetDirectorInt("mi_ActionBlock", 1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        I(EnemyBrain_mi_StateFlags) = 0;
        // Runs after Reset, which would undo it.
        c.set(*this);
        HoldFoeSlot(1);
        // The foe is the sender on purpose: under the action block a hit by the player would be
        // taken.
        EXPECT_EQ(Process(Hit(foe, 4, 2, 3.0f)), EnemyBrain_C_HurtIgnored);
        EXPECT_EQ(I(EnemyBrain_mi_Life), 10);
        EXPECT_EQ(FoeSlotReady(), c.frees_attacker_slot ? 0 : 1) << "its slot on the foe";
    }
    // The enemy's own message, and one from a sender that is gone.
    Reset();
    EXPECT_EQ(Process(Hit(enemy, 4, 2, 3.0f)), EnemyBrain_C_HurtIgnored);
    // HurtSeen becomes 1 on an ordinary blow, so 0 shows that the message was dropped before it
    // was handled as a hit.
    EXPECT_EQ(I(EnemyBrain_mb_HurtSeen), 0);
    AI_Message gone = Hit(foe, 4, 2, 3.0f);
    // A handle that is not null but has no game object behind it, so a plain null test would not
    // be enough to refuse it.
    gone.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(plat::kEngineAddressBase + 0x10);
    EXPECT_EQ(Process(gone), EnemyBrain_C_HurtIgnored);
    EXPECT_EQ(I(EnemyBrain_mb_HurtSeen), 0);
    EXPECT_EQ(I(EnemyBrain_mi_Life), 10);
}

TEST_F(Hurt, AnOrdinaryBlowTakesLifeAndCountsAsUnanswered) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_UnansweredHits) = 1;
    F(EnemyBrain_mf_ActPauseTime) = 0.0f;
    EXPECT_EQ(Process(Hit(player, 4, 0, 3.0f)), EnemyBrain_C_HurtTaken);
    // 10 - 3 = 7: with no block, counter or armour the damage reaches the life in full.
    EXPECT_EQ(I(EnemyBrain_mi_Life), 7);
    EXPECT_EQ(I(EnemyBrain_mi_HitDirection), 3);
    EXPECT_TRUE(Reported("No Direction found in Attack Message"));
    EXPECT_EQ(I(EnemyBrain_mi_UnansweredHits), 2);
    EXPECT_EQ(I(EnemyBrain_mb_HurtSeen), 1);
    // Corresponds to the row of the event table where event 1 meets an empty word: no sequence is
    // open, so it stays 0.
    EXPECT_EQ(uint32_t(I(EnemyBrain_mi_EventFlags)), 0u) << "event 1 opens nothing";
    EXPECT_EQ(F(EnemyBrain_mf_ActPauseTime), Now());
    // Without armour the plain hit mark, 1 above the enemy.
    const auto marks = enemydecide::VisualEntriesOf(Object(0x33000baau));
    ASSERT_EQ(marks.size(), 1u);
    const MATH_tdst_Vector at = Vc(EnemyBrain_mv_Position);
    EXPECT_FLOAT_EQ(marks[0].at.z, at.z + 1.0f);
    // The other hit mark object must show nothing, so exactly one kind of mark appears for the
    // blow.
    EXPECT_TRUE(enemydecide::VisualEntriesOf(Object(0x2e004ed2u)).empty());
    // The player hit the enemy that fought the foe: he is chosen now.
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_NextTarget)), Ref(player));
    EXPECT_EQ(uint32_t(I(EnemyBrain_mo_Target)), Ref(player));
}

// An enemy that may counter blocks the blow it would otherwise take, and its
// block count starts over.
TEST_F(Hurt, AnEnemyThatMayCounterBlocksAndStartsItsBlockCountOver) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const bool counter : {false, true}) {
        SCOPED_TRACE(counter);
        Reset();
        // Written in both passes, since Reset does not clear it. The previous action is the evade
        // 39 each time, so this flag alone decides between block and blow.
        I(EnemyBrain_mi_ModelFlags) = counter ? 0x1000000 : 0;
        I(EnemyBrain_mi_PreviousAction) = 39;
        I(EnemyBrain_mi_BlockCount) = 4;
        I(EnemyBrain_mi_UnansweredHits) = 1;
        EXPECT_EQ(Process(Hit(player, 4, 1, 3.0f)), counter ? EnemyBrain_C_HurtBlocked : EnemyBrain_C_HurtTaken);
        EXPECT_EQ(I(EnemyBrain_mi_Life), counter ? 10 : 7);
        // Blocked, the count starts over before this block counts (a taken
        // hit clears it).
        EXPECT_EQ(I(EnemyBrain_mi_BlockCount), counter ? 1 : 0);
        // A block counts as an answer and clears the tally; a taken blow raises it from 1 to 2.
        EXPECT_EQ(I(EnemyBrain_mi_UnansweredHits), counter ? 0 : 2);
    }
}

TEST_F(Hurt, AHitWithoutTargetEngagesThePlayer) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        bool by_player;
        int32_t ability;
        bool engages;
    } cases[] = {
        {"the player's hit", true, 0, true},
        {"another sender's hit", false, 0, false},
        {"ability 0x800 engages the player whoever hit", false, 0x800, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // Has to follow Reset, which makes the foe the target.
        I(EnemyBrain_mo_Target) = 0;
        I(EnemyBrain_mi_AbilityFlags) = c.ability;
        // No order has this id, so a 3 afterwards comes from this hit and -1 means that no order
        // was taken.
        I(EnemyBrain_mi_LastOrderId) = -1;
        I(EnemyBrain_mo_NextTarget) = 0;
        // No order queued, pending or current.
        I(EnemyBrain_mi_OrderCount) = 0;
        V<AI_Message>(EnemyBrain_mm_PendingOrder) = AI_Message{};
        V<AI_Message>(EnemyBrain_mm_CurrentOrder) = AI_Message{};
        // Track 4 is emptied so that the combat track found there later was started by this hit.
        InstanceOf(enemy)->apst_Tracks[4] = nullptr;
        Process(Hit(c.by_player ? player : foe, 4, 2, 1.0f));
        EXPECT_EQ(I(EnemyBrain_mi_LastOrderId), c.engages ? 3 : -1);
        EXPECT_EQ(Track(4), c.engages ? FunctionOf(EnemyBrain_C_Key_trk_EnterCombat) : nullptr);
        EXPECT_EQ(uint32_t(I(EnemyBrain_mo_NextTarget)), c.engages ? Ref(player) : 0u);
    }
}

TEST_F(Hurt, TheHurtReactionByStateAndDirection) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Every reaction is a registered action: its code is the action itself.
    std::vector<int32_t> all;
    for (int32_t a : {23, 24, 27, 28, 74, 76, 87, 88, 95, 121, 122, 124, 125, 126}) all.push_back(a);
    // Directions 1 and 2 mirror each other: from the front they give 28 and 27, from the back 27
    // and 28. Without life the choice depends on knock hits, class and state instead, and -1
    // stands for no reaction.
    const struct {
        const char* what;
        int32_t life, knock, hit_class, state, direction;
        // -1 means the enemy faces its target, so the blow comes from the front. 0 already counts
        // as the back, as the direction 5 row shows with 24.
        float k;  // sight . away-from-target direction
        int32_t want;
    } cases[] = {
        {"front, direction 1", 5, 0, 0, 0, 1, -1.0f, 28},
        {"front, direction 2", 5, 0, 0, 0, 2, -1.0f, 27},
        {"front, direction 3", 5, 0, 0, 0, 3, -1.0f, 23},
        {"back, direction 1", 5, 0, 0, 0, 1, 1.0f, 27},
        {"back, direction 2", 5, 0, 0, 0, 2, 1.0f, 28},
        {"back, direction 5", 5, 0, 0, 0, 5, 0.0f, 24},
        {"no life, knock hits left: knocked down from the front", 0, 2, 0, 0, 1, -1.0f, 125},
        {"no life, class 3", 0, 0, 3, 0, 1, -1.0f, 87},
        {"no life, state 1 without armour", 0, 0, 0, 1, 1, -1.0f, 121},
        {"no life, state 0", 0, 0, 0, 0, 1, 1.0f, 124},
        {"no life, state 5", 0, 0, 0, 5, 1, 1.0f, -1},
        {"class 7 without finisher", 5, 0, 7, 0, 1, 1.0f, -1},
        {"class 6 without time segments", 5, 0, 6, 0, 1, 1.0f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        SetActions({61}, all);
        I(EnemyBrain_mi_Life) = c.life;
        I(EnemyBrain_mi_KnockHits) = c.knock;
        I(EnemyBrain_mi_HitClass) = c.hit_class;
        I(EnemyBrain_mi_SpecialState) = c.state;
        I(EnemyBrain_mi_HitDirection) = c.direction;
        Vc(EnemyBrain_mv_Sight) = {1.0f, 0.0f, 0.0f};
        // With the sight at (1, 0, 0) the dot product is k itself. Both vectors get the same
        // value, so the result does not depend on which of them the choice reads.
        Vc(EnemyBrain_mv_AwayFromTargetDir) = {c.k, 0.0f, 0.0f};
        Vc(EnemyBrain_mv_AwayFromTargetXY) = {c.k, 0.0f, 0.0f};
        // Starts at -2 because -1 is a real answer here, the one for no reaction.
        int32_t code = -2;
        EnemyBrain_fn_iChooseHurtAction(enemy, &code);
        // The code can carry more than the action number, so the number is taken out first; -1 is
        // no code and must bypass that step.
        EXPECT_EQ(code == -1 ? -1 : ebd::ActionNumber(code), c.want);
    }
}

}  // namespace
