// The enemy brain's readiness meters, facing class, event-flag expiry and
// the re-evaluation of the engaged stance.

#include <gtest/gtest.h>

#include <string>

#include "EnemyFixture.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainReadiness.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "fixtures/GlobalFixture.h"

namespace {

using enemytest::BrainTest;

// The tests write the guard's variables and call one update directly, without running frames in
// between. The clock therefore stands still within a test, and times can be given as offsets from
// Now() and compared with it exactly.
class Readiness : public BrainTest {
protected:
    // The guard on the combat track (2), with a kit, a foe as target and
    // the global object that says whether a cinematic runs.
    void Start() {
        // The combat key is the third entry of the track list, index 2. It is the same entry that
        // the attack readiness test later empties.
        AddGuard({0.0f, 0.0f, 0.0f}, {}, {0, 0, EnemyBrain_C_Key_trk_Combat, 0, 0}, 200);
        AddPlain("Foe", {3.0f, 0.0f, 0.0f});
        Add(globalfix::GlobalObject({0.0f, -15.0f, 0.0f}));
        {
            scriptmodel::ModelObject director_object;
            director_object.name = "Director";
            director_object.layout = "ActorDirector";
            director_object.key = EnemyBrain_C_Obj_ActorDirector;
            // Another model's frame: the director is not idle unless a test says so.
            director_object.values = {"mi_Busy 1"};
            Add(director_object);
        }
        {
            // The spawner is in the world for each test but has no tie to the guard until Reserve
            // links them.
            scriptmodel::ModelObject wave;
            wave.name = "Wave";
            wave.layout = "Spawner";
            wave.position = {0.0f, -18.0f, 0.0f};
            Add(wave);
        }
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        // Objects can be looked up only once the world is loaded, so the target is set last.
        SetObject(guard, "mo_Target", Object("Foe"));
    }
    static float Now() { return AI_EvalFunc_TIMEGet_C(); }
    // A spawner "Wave" with 2 of its 5 still to come is the guard's director;
    // with `on` the guard counts its group (model flag 0x2000000), so the
    // spawner's reserve holds for it.
    void Reserve(bool on) {
        OBJ_tdst_GameObject* wave = Object("Wave");
        ASSERT_NE(wave, nullptr);
        // A total of 5 less 3 killed leaves the 2 still to come. These numbers and the link to the
        // spawner are the same for both values of `on`; the model flag alone switches the reserve.
        SetInt(wave, "mi_Total", 5);
        SetInt(wave, "mi_Killed", 3);
        SetObject(guard, "mo_Spawner", wave);
        SetInt(guard, "mi_BlockAbility", on ? 0x2000000 : 0);
    }
    // The guard is its own body, with eleven noise modifiers (type 23), all
    // switched off.
    void GiveBody() {
        // The modifiers are found by position counted from 0, so eleven are needed for 9 and 10,
        // the two that the stance test looks at, to exist.
        for (int i = 0; i < 11; ++i) {
            MDF_tdst_Modifier* m = enemytest::AppendModifier(guard, MDF_C_Type_LightShafts);
            ASSERT_NE(m, nullptr);
            m->ul_Flags |= MDF_C_Inactive;
        }
        SetObject(guard, "mo_Body", guard);
    }
    // The flag the enemy code sets on a noise modifier is its inactive flag.
    bool Flag(uint32_t index) {
        MDF_tdst_Modifier* m = MDF_FindModifier(guard, MDF_C_Type_LightShafts, index, MDF_C_FindByPosition);
        // A missing modifier gives false, the same as one whose inactive flag is clear.
        return m && (m->ul_Flags & MDF_C_Inactive);
    }
};

TEST_F(Readiness, ActReadinessByItsRules) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A tick adds 10: 95 passes 100, 50 does not, and 105 starts over before anything is added.
    // The reserve goes before both the base of 0 and the companion. Ability 0x20000 needs no full
    // meter, but it gives way to the companion, a special state, blocked actions and a base of 0.
    const struct {
        const char* what;
        int reserve, companion, special, blocked, ability;
        float base, meter;
        int ready;
    } cases[] = {
        {"the meter reaches 100", 0, 0, 0, 0, 0, 10.0f, 95.0f, 1},
        {"the meter stays below", 0, 0, 0, 0, 0, 10.0f, 50.0f, 0},
        {"a full meter wraps first", 0, 0, 0, 0, 0, 10.0f, 105.0f, 0},
        {"base 0", 0, 0, 0, 0, 0, 0.0f, 95.0f, 0},
        // Base 0 is among the refusals that come before the ability's rule.
        {"base 0, ability 0x20000", 0, 0, 0, 0, 0x20000, 0.0f, 0.0f, 0},
        {"ability 0x20000 with an empty meter", 0, 0, 0, 0, 0x20000, 10.0f, 0.0f, 1},
        {"base 0, a spawner reserve", 1, 0, 0, 0, 0, 0.0f, 0.0f, 1},
        {"the companion as target", 0, 1, 0, 0, 0x20000, 10.0f, 95.0f, 0},
        {"the companion, a spawner reserve", 1, 1, 0, 0, 0, 10.0f, 95.0f, 1},
        {"a special state", 0, 0, 3, 0, 0x20000, 10.0f, 95.0f, 0},
        {"actions blocked", 0, 0, 0, 1, 0x20000, 10.0f, 95.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        ASSERT_NO_FATAL_FAILURE(Reserve(c.reserve != 0));
        SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_ActionBlock", int32_t(c.blocked));
        if (c.companion) {
            // The companion is given as the plain number 2 in the target word and not as a
            // reference to an object of this world.
            SetInt(guard, "mo_Target", 2);
        } else {
            SetObject(guard, "mo_Target", Object("Foe"));
        }
        SetInt(guard, "mi_SpecialState", c.special);
        SetInt(guard, "mi_AbilityFlags", c.ability);
        SetFloat(guard, "mf_ActMeterBase", c.base);
        SetFloat(guard, "mf_ActMeterRate", c.base);
        SetFloat(guard, "mf_ActMeter", c.meter);
        SetFloat(guard, "mf_ActMeterPeriod", 0.5f);
        // The last tick is 1 s old and the period is 0.5 s, so a tick is due in each row. The hurt
        // time 100 s back keeps the recovery rule out of the table.
        SetFloat(guard, "mf_ActMeterTickTime", Now() - 1.0f);
        SetFloat(guard, "mf_HurtTime", Now() - 100.0f);
        // The flag starts as the opposite of the expected answer, so the update has to write it
        // for the row to pass.
        SetInt(guard, "mb_ActReady", 1 - c.ready);
        EnemyBrain_fn_UpdateActReadiness(guard);
        EXPECT_EQ(GetInt(guard, "mb_ActReady"), c.ready);
    }
    // Between ticks the flag keeps its value; a fresh hurt answers at once.
    ASSERT_NO_FATAL_FAILURE(Reserve(false));
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_ActionBlock", 0);
    SetObject(guard, "mo_Target", Object("Foe"));
    SetInt(guard, "mi_SpecialState", 0);
    SetInt(guard, "mi_AbilityFlags", 0);
    SetFloat(guard, "mf_ActMeterBase", 10.0f);
    // A tick time of now means that none is due, and the flag must stay at 1 although nothing has
    // been worked out anew.
    SetFloat(guard, "mf_ActMeterTickTime", Now());
    SetInt(guard, "mb_ActReady", 1);
    EnemyBrain_fn_UpdateActReadiness(guard);
    EXPECT_EQ(GetInt(guard, "mb_ActReady"), 1);
    SetInt(guard, "mb_ActReady", 0);
    SetFloat(guard, "mf_HurtRecovery", 2.0f);
    // Hurt 1 s ago with a recovery of 2 s is still within it. The flag turns to 1 even though the
    // meter's tick is not due yet.
    SetFloat(guard, "mf_HurtTime", Now() - 1.0f);
    EnemyBrain_fn_UpdateActReadiness(guard);
    EXPECT_EQ(GetInt(guard, "mb_ActReady"), 1);
}

TEST_F(Readiness, AttackReadinessWaitsItsDelay) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The delay starts at 3 and a meter of 50 brings it to 2, so 2.1 s pass and 1.9 s do not.
    // Pressure 0.5 takes off another 1.5, leaving 0.5, which 0.6 s pass. With meter 99 and
    // pressure 1 the delay stops at 0, so an attack just made does not hold it back. Slots other
    // than 0 are refused whatever the meter.
    const struct {
        const char* what;
        int slot;
        float meter, pressure, since_attack;
        int ready;
    } cases[] = {
        // Base delay 3: meter 50 takes 1 off.
        {"meter 50: a delay of 2 has passed", 0, 50.0f, 0.0f, 2.1f, 1},
        {"meter 50: a delay of 2 has not passed", 0, 50.0f, 0.0f, 1.9f, 0},
        {"pressure 0.5 takes half the base off", 0, 50.0f, 0.5f, 0.6f, 1},
        {"never below 0", 0, 99.0f, 1.0f, 0.0f, 1},
        {"outside slot 0", 1, 99.0f, 1.0f, 9.0f, 0},
        {"no slot", -1, 99.0f, 1.0f, 9.0f, 0},
    };
    // The pressure is the director's crowd on the foe: the guard holding the
    // one slot of the foe's ring near it gives 1, half a point less against
    // an attack of value 220.
    OBJ_tdst_GameObject* director = Object(EnemyBrain_C_Obj_ActorDirector);
    SetObject(director, "mk_Target0", Object("Foe"));
    // With a single slot in the ring, the guard holding it makes the ring full, which is what
    // gives the pressure of 1.
    SetInt(director, "mi_SlotsPerRing", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetObject(director, "mak_SlotHolder", c.pressure > 0.0f ? guard : nullptr, 0);
        SetInt(guard, "mi_TargetAttackValue", c.pressure == 0.5f ? 220 : 0);
        float pressure = -1.0f;
        ActorDirector_fn_fGetAttackPressure(director, &pressure, Object("Foe"), c.pressure == 0.5f ? 220 : 0);
        // The director is asked for the pressure first, so that a wrong crowd set-up fails here
        // and is not taken for a fault of the readiness rule.
        ASSERT_EQ(pressure, c.pressure);
        SetInt(guard, "mb_AttackMeterOn", 1);
        SetInt(guard, "mi_LayoutSlot", c.slot);
        SetFloat(guard, "mf_AttackMeter", c.meter);
        // A rate of 0 lets the due tick happen without moving the meter, so the delay is worked
        // out from exactly the row's value.
        SetFloat(guard, "mf_AttackMeterRate", 0.0f);
        SetFloat(guard, "mf_AttackMeterPeriod", 0.5f);
        SetFloat(guard, "mf_AttackMeterTickTime", Now() - 1.0f);
        SetFloat(guard, "mf_BaseAttackDelay", 3.0f);
        SetFloat(guard, "mf_HurtTime", Now() - 100.0f);
        SetFloat(guard, "mf_LastAttackTime", Now() - c.since_attack);
        SetInt(guard, "mb_AttackReady", 1 - c.ready);
        EnemyBrain_fn_UpdateAttackReadiness(guard);
        EXPECT_EQ(GetInt(guard, "mb_AttackReady"), c.ready);
    }
    // Off the combat track the enemy is never attack-ready.
    InstanceOf(guard)->apst_Tracks[2] = nullptr;
    // The last row left the slot at -1, which refuses by itself. Slot 0 and a tick that is due
    // leave the missing track as the condition under test.
    SetInt(guard, "mi_LayoutSlot", 0);
    SetFloat(guard, "mf_AttackMeterTickTime", Now() - 1.0f);
    EnemyBrain_fn_UpdateAttackReadiness(guard);
    EXPECT_EQ(GetInt(guard, "mb_AttackReady"), 0);
}

TEST_F(Readiness, TheFacingClassAndItsParameters) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The values differ from class to class, so the damage found afterwards tells which class's
    // parameters were taken.
    SetFloat(guard, "mf_DamageFront", 1.0f);
    SetFloat(guard, "mf_DamageSide", 2.0f);
    SetFloat(guard, "mf_DamageBack", 3.0f);
    SetFloat(guard, "mf_AttackBonusFront", 10.0f);
    SetFloat(guard, "mf_AttackBonusSide", 20.0f);
    SetFloat(guard, "mf_AttackBonusBack", 30.0f);
    SetFloat(guard, "mf_ActBonusSide", 5.0f);
    SetFloat(guard, "mf_AttackMeterBase", 1.0f);
    SetFloat(guard, "mf_ActMeterBase", 1.0f);
    // With `away` along x, the dot product is the sight's x and the length of the cross product is
    // its y. The front needs a dot of at least 0.707107 and a short cross, so with y = 0.9 the
    // same dot counts as the side. At x = -0.8 and y = 0.9 neither the side nor the back fits.
    const struct {
        const char* what;
        MATH_tdst_Vector sight;
        int kept, kind;
        int answer;
        float damage, act_rate;
    } cases[] = {
        {"straight ahead", {1, 0, 0}, 0, 0, 1, 1.0f, 1.0f},
        {"dot exactly 0.707107: front", {0.707107f, 0.707107f, 0}, 0, 0, 1, 1.0f, 1.0f},
        {"dot 0.707107, a long cross: side", {0.707107f, 0.9f, 0}, 0, 0, 2, 2.0f, 1.0f},
        {"from behind", {-1, 0, 0}, 0, 0, 3, 3.0f, 1.0f},
        {"the side, kind 512 takes the act bonus", {0, 1, 0}, 0, 512, 2, 2.0f, 6.0f},
        {"the kept class answers 0", {0, 1, 0}, 2, 0, 0, -1.0f, -1.0f},
        {"behind, a long cross: none", {-0.8f, 0.9f, 0}, 0, 0, 0, -1.0f, -1.0f},
    };
    const MATH_tdst_Vector away{1.0f, 0.0f, 0.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(guard, "mi_FacingClass", c.kept);
        // The act rate is the base of 1, and the side bonus of 5 is added for kind 512 alone,
        // which makes 6.
        SetInt(guard, "mi_BehaviorKind", c.kind);
        // Both results start at -1, a value that no class gives. Where the answer is 0, because
        // the class is the kept one or there is none, they must still be -1.
        SetFloat(guard, "mf_AttackDamage", -1.0f);
        SetFloat(guard, "mf_ActMeterRate", -1.0f);
        int32_t answer = -1;
        EnemyBrain_fn_ClassifyFacing(guard, &answer, &c.sight, &away);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(GetFloat(guard, "mf_AttackDamage"), c.damage);
        EXPECT_EQ(GetFloat(guard, "mf_ActMeterRate"), c.act_rate);
    }
}

TEST_F(Readiness, EventFlagsExpire) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // An age of exactly 3 s already counts as expired. Without a target the flags go at once, even
    // at age 0.
    const struct {
        const char* what;
        float age;
        bool target;
        int flags;
        bool cleared;
    } cases[] = {
        {"fresh", 1.0f, true, 0x40000000, false},
        {"after 3 s", 3.0f, true, 0x5, true},
        {"without a target", 0.0f, false, 0x5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(guard, "mi_EventFlags", c.flags);
        SetInt(guard, "mi_EventCounterCount", 4);
        SetFloat(guard, "mf_EventFlagsTime", Now() - c.age);
        SetObject(guard, "mo_Target", c.target ? Object("Foe") : nullptr);
        EnemyBrain_fn_UpdateEventFlags(guard);
        EXPECT_EQ(GetInt(guard, "mi_EventFlags"), c.cleared ? 0 : c.flags);
        // The counter shares the flags' fate: it is reset to 0 together with them or keeps its 4.
        EXPECT_EQ(GetInt(guard, "mi_EventCounterCount"), c.cleared ? 0 : 4);
        int32_t all = -1;
        EnemyBrain_fn_bTestEventFlags(guard, &all, 0x5);
        // The fresh row holds 0x40000000, which has no bit in common with 0x5, and the other rows
        // hold 0 after clearing.
        EXPECT_EQ(all, c.cleared || c.flags != 0x5 ? 0 : 1);
    }
}

TEST_F(Readiness, TheStanceSwitchesOnItsDelayAndNeverDuringACinematic) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GiveBody());
    // The list is built once before the rows, because those with a choice go on to pick an action
    // for the stance.
    EnemyBrain_fn_BuildActionList(guard);
    // Mode 1 leaves the stance, mode 0 enters or keeps it, and mode 2 goes by the attack range. An
    // action is set only when the stance changes and a choice is allowed: 113 on leaving, 114 on
    // entering. With a delay of 1 s, 5 s since the last time are enough and 0.5 s are not.
    const struct {
        const char* what;
        int engaged, mode, choose, in_range, cinematic;
        float since;
        int engaged_after, action;  // the kit's action after (-1 unchanged)
        bool stamped;
    } cases[] = {
        {"leave with a choice", 1, 1, 1, 0, 0, 5.0f, 0, 113, true},
        {"leave without a choice", 1, 1, 0, 0, 0, 5.0f, 0, -1, true},
        {"enter with a choice", 0, 0, 1, 0, 0, 5.0f, 1, 114, true},
        {"engaged, asked to stay", 1, 0, 1, 0, 0, 5.0f, 1, -1, true},
        {"mode 2 in range enters", 0, 2, 0, 1, 0, 5.0f, 1, -1, true},
        {"mode 2 out of range leaves", 1, 2, 0, 0, 0, 5.0f, 0, -1, true},
        {"too soon", 1, 1, 1, 0, 0, 0.5f, 1, -1, false},
        {"during a cinematic", 1, 1, 1, 0, 1, 5.0f, 1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        PlaceInAttackRange(Object("Foe"), c.in_range != 0);
        SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(double(c.cinematic)));
        // Each row starts from action 1, so an unchanged action can be told from 113 and 114.
        AI_EvalFunc_ACTActionSet_C(guard, 1);
        SetInt(guard, "mb_ReevaluateOn", 1);
        SetInt(guard, "mb_NoReevaluate", 0);
        SetInt(guard, "mi_SpecialState", 0);
        SetInt(guard, "mb_Engaged", c.engaged);
        SetFloat(guard, "mf_ReevaluateDelay", 1.0f);
        // Despite its name this variable holds the time of the last re-evaluation, from which the
        // delay is counted.
        SetFloat(guard, "mf_ReappearDelay", Now() - c.since);
        EnemyBrain_fn_Reevaluate(guard, c.choose, c.mode);
        EXPECT_EQ(GetInt(guard, "mb_Engaged"), c.engaged_after);
        const int kit = AI_EvalFunc_ACTCurrentActionGet_C(guard);
        // The stance's action is set while the enemy is out of it (no 150
        // shift either way).
        EXPECT_EQ(kit, c.action == -1 ? 1 : c.action);
        // The stamp is written even when the stance stays as it was. The row's time lies at least
        // half a second back, so being equal to Now() proves a new stamp.
        EXPECT_EQ(GetFloat(guard, "mf_ReappearDelay") == Now(), c.stamped);
        // A stance that changed shows on the body: modifier 9 off and 10 on
        // while engaged, the reverse out of it; else both stay as they were.
        const bool shown = c.stamped && c.engaged != c.engaged_after;
        // In terms of the inactive flag: entering clears it on modifier 9 and leaves it set on 10,
        // and leaving the stance does the reverse. Where the stance did not change, both still
        // have it set.
        EXPECT_EQ(Flag(9), !shown || !c.engaged_after);
        EXPECT_EQ(Flag(10), !shown || c.engaged_after);
        for (uint32_t i : {9u, 10u}) {
            MDF_tdst_Modifier* m = MDF_FindModifier(guard, MDF_C_Type_LightShafts, i, MDF_C_FindByPosition);
            // Sets the flag on both again, so that the next row also starts with the two modifiers
            // inactive.
            if (m) m->ul_Flags |= MDF_C_Inactive;
        }
    }
    // The restart leaves the stance at once.
    SetInt(guard, "mb_Engaged", 1);
    // A delay of 50 s counted from now would hold back an ordinary re-evaluation, so leaving the
    // stance shows that the restart does not wait for it.
    SetFloat(guard, "mf_ReevaluateDelay", 50.0f);
    SetFloat(guard, "mf_ReappearDelay", Now());
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(0));
    EnemyBrain_fn_RestartReevaluation(guard);
    EXPECT_EQ(GetInt(guard, "mb_Engaged"), 0);
    EXPECT_GT(GetFloat(guard, "mf_ReevaluateDelay"), 0.0f);
    // Without the re-evaluation nothing is stamped.
    SetInt(guard, "mb_ReevaluateOn", 0);
    // The clock cannot read -7, so finding it again shows that neither call wrote a time while the
    // re-evaluation was off.
    SetFloat(guard, "mf_ReappearDelay", -7.0f);
    EnemyBrain_fn_StampReevaluation(guard);
    EnemyBrain_fn_RestartReevaluation(guard);
    EXPECT_EQ(GetFloat(guard, "mf_ReappearDelay"), -7.0f);
    SetInt(guard, "mb_ReevaluateOn", 1);
    EnemyBrain_fn_StampReevaluation(guard);
    EXPECT_EQ(GetFloat(guard, "mf_ReappearDelay"), Now());
}

}  // namespace
