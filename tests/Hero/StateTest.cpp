// The procedures through which scripts steer the hero (pad switch, placing,
// the reset after a death, the power state, the game-state flags), his
// per-frame fades and accessory replays, the button codes and the debug
// keys.

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Hero/PadFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "WeaponSlots.h"

namespace {

using heropad::HeroTest;

// Has no SetUp of its own: some tests must add objects before LoadHero, so the tests call it
// themselves.
class State : public HeroTest {};

TEST_F(State, SwitchingPadInputOnResetsTheMovementState) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    V<float>(Tarvo_mf_StickMagnitude) = 0.5f;
    V<float>(Tarvo_mf_TurnRamp) = 0.0f;
    Tarvo_fn_SetPadInputEnabled(hero, 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_PadInputEnabled), 0);
    EXPECT_EQ(V<float>(Tarvo_mf_StickMagnitude), 0.5f);
    Tarvo_fn_SetPadInputEnabled(hero, 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_PadInputEnabled), 1);
    EXPECT_EQ(V<float>(Tarvo_mf_StickMagnitude), 0.0f) << "the movement state was reset";
    EXPECT_EQ(V<float>(Tarvo_mf_TurnRamp), 1.0f);
}

TEST_F(State, PlaceAtKeepsWhatIsGivenAsZero) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    RunFrames(1);
    MATH_tdst_Vector start, start_sight;
    AI_EvalFunc_OBJPosGet_C(hero, &start);
    AI_EvalFunc_OBJSightGet_C(hero, &start_sight);
    const MATH_tdst_Vector zero{0, 0, 0};
    // The cases build on each other: the second gives no position and so expects the first one's.
    // Its sight {3, 0, 4} loses its height before it is scaled, giving {1, 0, 0}; scaling first
    // would have left {0.6, 0, 0}. As zero means keep, the world's origin cannot be asked for this
    // way.
    const struct {
        MATH_tdst_Vector position, sight;
        MATH_tdst_Vector expected_position, expected_sight;
    } cases[] = {
        {{2, 3, 0.5f}, zero, {2, 3, 0.5f}, start_sight},
        {zero, {3, 0, 4}, {2, 3, 0.5f}, {1, 0, 0}},  // made horizontal and unit
        {{-1, 1, 0}, {0, 2, 0}, {-1, 1, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        Tarvo_fn_PlaceAt(hero, &c.position, &c.sight);
        MATH_tdst_Vector p, s;
        AI_EvalFunc_OBJPosGet_C(hero, &p);
        AI_EvalFunc_OBJSightGet_C(hero, &s);
        EXPECT_NEAR(p.x, c.expected_position.x, 1e-5f);
        EXPECT_NEAR(p.y, c.expected_position.y, 1e-5f);
        EXPECT_NEAR(p.z, c.expected_position.z, 1e-5f);
        EXPECT_NEAR(s.x, c.expected_sight.x, 1e-5f);
        EXPECT_NEAR(s.y, c.expected_sight.y, 1e-5f);
        EXPECT_NEAR(s.z, 0.0f, 1e-5f);
    }
    EXPECT_NEAR(V<MATH_tdst_Vector>(Tarvo_mv_DesiredDir).y, 1.0f, 1e-5f);
    EXPECT_NEAR(V<MATH_tdst_Vector>(Tarvo_mv_FaceDir).y, 1.0f, 1e-5f);
    // Each placing ends in movement with class 0.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 3);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1031);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveClass), 0);
}

TEST_F(State, PlacingOffARopeForgetsTheRope) {
    const uint32_t rope_key = AddPlain("Rope", {3, 3, 0});
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    // The rope is held in two fields; a placing that cleared one of them would leave him tied to
    // it through the other.
    V<int32_t>(Tarvo_mi_BehaviourState) = 9;
    V<int32_t>(Tarvo_mi_MoveId) = 1092;
    V<uint32_t>(Tarvo_mo_RopeObject) = plat::ToEngineAddress(Object(rope_key));
    V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(Object(rope_key));
    const MATH_tdst_Vector p{1, 1, 0}, s{0, 0, 0};
    Tarvo_fn_PlaceAt(hero, &p, &s);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_RopeObject), 0u);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), 0u);
}

TEST_F(State, TheResetAfterDeathFreesHimAndEndsTheTimeEffect) {
    const uint32_t marker = AddPlain("Marker", {1, 1, 0}, Tarvo_C_Obj_MarkerDD);
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    ASSERT_NE(Object(marker), nullptr);
    const int32_t effect = AI_EvalFunc_GFXCreate2_C(hero, 26);
    ASSERT_GE(effect, 0);
    V<int32_t>(Tarvo_mi_SlowMotionEffectId) = effect;
    V<int32_t>(Tarvo_mi_FreeToAct) = 0;
    V<int32_t>(Tarvo_mi_KeepHeld) = 1;
    V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(Object(marker));
    V<int32_t>(Tarvo_mi_MoveId) = 2101;
    V<int32_t>(Tarvo_mi_AuraState) = 2;
    V<float>(Tarvo_mf_AuraLevel) = 120.0f;
    V<float>(Tarvo_mf_GlowLevel) = 0.4f;
    V<float>(Tarvo_mf_GlowTarget) = 0.6f;
    Tarvo_fn_ResetAfterDeath(hero);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_FreeToAct), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_KeepHeld), 0);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), 0u);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_SlowMotionEffectId), -1);
    // Asked through the local id, because the hero's own field has already gone to -1.
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(hero, effect, 26100), 2);
    // The aura stopped and the glow out.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AuraState), 0);
    EXPECT_EQ(V<float>(Tarvo_mf_AuraLevel), 0.0f);
    EXPECT_EQ(V<float>(Tarvo_mf_GlowLevel), 0.0f);
    EXPECT_EQ(V<float>(Tarvo_mf_GlowTarget), 0.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1031) << "back to movement";
    // Without a running effect nothing is touched.
    Tarvo_fn_ResetAfterDeath(hero);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_SlowMotionEffectId), -1);
}

// The flag passed in asks for the fight stance but does not override the state: with 1 in state 10
// nothing changes, with 0 in state 23 the block, the effect and the noise end while the state
// stays. EndState23 with 1 then makes the change to state 10.
TEST_F(State, ThePowerStateEndsOnlyInState23) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    const int32_t effect = AI_EvalFunc_GFXCreate2_C(hero, 26);
    V<int32_t>(Tarvo_mi_PlayerEffectId) = effect;
    V<float>(Tarvo_mf_TimeFxNoise) = 0.7f;
    V<int32_t>(Tarvo_mi_BehaviourState) = 10;
    SetInt(director, "mi_ActionBlock", 1);
    Tarvo_fn_EndPowerState(hero, 1);
    EXPECT_EQ(GetInt(director, "mi_ActionBlock"), 1) << "actions stay blocked";
    EXPECT_EQ(V<float>(Tarvo_mf_TimeFxNoise), 0.7f);
    V<int32_t>(Tarvo_mi_BehaviourState) = 23;
    Tarvo_fn_EndPowerState(hero, 0);
    EXPECT_EQ(GetInt(director, "mi_ActionBlock"), 0) << "the director lets actions go on";
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(hero, effect, 26100), 2);
    EXPECT_EQ(V<float>(Tarvo_mf_TimeFxNoise), 0.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 23) << "no fight without the flag";
    Tarvo_fn_EndState23(hero, 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 10) << "the fight stance";
}

TEST_F(State, GameStateFlagsByType) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    // The word builds up over the cases: type n sets bit n for 0 to 2, so it goes 1, 1 + 2 = 3, 3
    // + 4 = 7. Types outside that range must leave it at 7; a plain shift by -1 would be
    // undefined, and one by 31 would reach the sign bit.
    const struct {
        int32_t type, word;
    } cases[] = {{0, 1}, {1, 3}, {2, 7}, {3, 7}, {-1, 7}, {31, 7}};
    for (const auto& c : cases) {
        Tarvo_fn_MarkGameStateFlag(hero, c.type);
        EXPECT_EQ(GameStateWord<int32_t>(GameState_mi_UpgradeFlags), c.word) << "type " << c.type;
    }
}

TEST_F(State, TheAuraRisesHoldsAndFallsAt500PerSecond) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    RunFrames(1);
    V<int32_t>(Tarvo_mi_AuraState) = 1;
    V<float>(Tarvo_mf_AuraLevel) = 0.0f;
    V<float>(Tarvo_mf_AuraDuration) = 0.5f;
    V<float>(Tarvo_mf_AuraStart) = Now();
    // One frame, then one update, so that a call sees 1/60 s of new time, worth 500 / 60 = 8.33 of
    // level.
    auto step = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            Tarvo_fn_UpdateAuraFade(hero);
        }
    };
    step(15);  // 0.25 s: 125
    EXPECT_NEAR(V<float>(Tarvo_mf_AuraLevel), 125.0f, 1.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AuraState), 1);
    // 15 + 16 = 31 frames are 0.517 s. Thirty frames of rising give 250, so the level turns round
    // before it reaches 255, and the bounds leave room for the first step down.
    step(16);  // past 0.5 s: the duration has passed, falling from near full
    EXPECT_GT(V<float>(Tarvo_mf_AuraLevel), 200.0f);
    EXPECT_LT(V<float>(Tarvo_mf_AuraLevel), 255.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AuraState), 3);
    EXPECT_EQ(V<float>(Tarvo_mf_AuraDuration), -1.0f);
    // 31 frames take off up to 258, more than the level holds, so it must stop at 0 and not go
    // below.
    step(31);
    EXPECT_EQ(V<float>(Tarvo_mf_AuraLevel), 0.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AuraState), 0);
}

TEST_F(State, TheAccessoryActionIsReplayedWhenItsTimeHasPassed) {
    AddPlain("Accessory", {0, 0, 0}, Tarvo_C_Obj_Accessory);
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    RunFrames(1);
    // Two times run from the same start: B passes at 0.5 s, A not before 2 s. The updates come
    // after 20 frames (0.33 s) and 40 frames (0.67 s), so the replay seen at the second one is due
    // to B alone.
    V<float>(Tarvo_mf_AccessoryStartTime) = Now();
    V<float>(Tarvo_mf_AccessoryTimeB) = 0.5f;
    V<float>(Tarvo_mf_AccessoryTimeA) = 2.0f;
    V<int32_t>(Tarvo_mi_AccessoryColumnA) = 3;
    Tarvo_fn_InitWaitActionTables(hero);
    // A row is drawn only when the action is played.
    V<int32_t>(Tarvo_mi_AccessoryRowA) = -5;
    RunFrames(20);
    Tarvo_fn_UpdateAccessoryAction(hero);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AccessoryRowA), -5);
    RunFrames(20);
    Tarvo_fn_UpdateAccessoryAction(hero);
    EXPECT_GE(V<int32_t>(Tarvo_mi_AccessoryRowA), 0) << "column 3 played";
    EXPECT_LE(V<int32_t>(Tarvo_mi_AccessoryRowA), 2);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AccessoryColumnA), 3);
    EXPECT_GE(V<float>(Tarvo_mf_AccessoryTimeA), 1.0f);
    EXPECT_LE(V<float>(Tarvo_mf_AccessoryTimeA), 5.0f);
    EXPECT_EQ(V<float>(Tarvo_mf_AccessoryTimeB), 0.0f);
    // The A time counts again from the replay: not passed yet.
    V<int32_t>(Tarvo_mi_AccessoryRowA) = -5;
    // No frame has run since the replay, so the new A time of at least 1 s is still ahead; the
    // cleared B time of 0 must not count as passed.
    Tarvo_fn_UpdateAccessoryAction(hero);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AccessoryRowA), -5);
}

// Button codes are followed while button 11 is held. SetUp writes the watched buttons and the
// codes into the hero's tables, Press enters them, and Refills reads from his life and charges
// which codes have completed.
class Codes : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadHero());
        // Buttons 0 to 3 sit at the index equal to their own number, so a code step reads the same
        // as index or as button; 11 is the one that differs, at index 4.
        const float watched[5] = {0, 1, 2, 3, 11};
        for (int k = 0; k < 5; ++k) E<float>(Tarvo_af_WatchedButtons_Data, k) = watched[k];
        // Code 0: 0 1 2; code 1: 0 3; code 2: 1 1; codes 3 and 4 empty.
        const int32_t codes[5][8] = {{0, 1, 2, -1}, {0, 3, -1}, {1, 1, -1}, {-1}, {-1}};
        for (int i = 0; i < 5; ++i)
            for (int s = 0; s < 8; ++s)
                tarvo::Elem2<int32_t>(InstanceOf(hero), Tarvo_ai_ButtonSequences_Data, 5, i, s) =
                    s == 0 || codes[i][s - 1] != -1 ? codes[i][s] : -1;
        // Marks each refill leaves: life full (0), charges full (1), life
        // and its maximum 250 (2).
        Unmark();
        V<int32_t>(Tarvo_mb_SwordDrawAllowed) = 1;
        // Button 11 held, then 0.6 s for the codes its own press broke.
        HoldButton(11, true);
        RunFrames(36);
    }
    // With the default a press takes 1 + 6 = 7 frames, 0.12 s, well inside the half second in
    // which a code goes on. The release is needed too: the same button twice, as in code 2, would
    // otherwise be one long press.
    void Press(int button, int frames_after = 6) {
        HoldButton(button, true);
        RunFrames(1);
        HoldButton(button, false);
        RunFrames(frames_after);
    }
    // Sets the fields away from their marks: life 1 against 100 or 250, maximum 100 against 250,
    // charges 0 against 3. Without this a refill once seen would be counted again at the next
    // look.
    void Unmark() {
        V<int32_t>(Tarvo_mi_Life) = 1;
        V<int32_t>(Tarvo_mi_LifeMax) = 100;
        V<int32_t>(Tarvo_mi_TimeCharges) = 0;
        V<int32_t>(Tarvo_mi_MaxTimeCharges) = 3;
    }
    // The refills since the last look, read from their marks.
    std::vector<double> Refills() {
        // The maximum is asked first because refill 2 changes life as well. Two refills of one
        // kind between looks would count once.
        if (V<int32_t>(Tarvo_mi_LifeMax) == 250) {
            refills_.push_back(2);
        } else if (V<int32_t>(Tarvo_mi_Life) == 100) {
            refills_.push_back(0);
        }
        if (V<int32_t>(Tarvo_mi_TimeCharges) == 3) refills_.push_back(1);
        Unmark();
        // Returns the whole list since the test began, so later expectations repeat the earlier
        // entries.
        return refills_;
    }
    std::vector<double> refills_;
};

TEST_F(Codes, ACompletedCodeRefills) {
    Press(0);
    Press(1);
    EXPECT_TRUE(Refills().empty());
    Press(2);
    EXPECT_EQ(Refills(), (std::vector<double>{0}));
    // All counters start again.
    Press(0);
    // Pressing 1 had broken code 1, which wanted 3 after 0. That 0 3 completes it now, with no
    // long pause between, shows that a completed code resets the others as well.
    Press(3);
    EXPECT_EQ(Refills(), (std::vector<double>{0, 1}));
}

TEST_F(Codes, AWrongButtonBreaksOnlyTheCodesThatExpectedAnother) {
    Press(0);
    Press(3);  // code 0 expected 1: broken; code 1 completes
    EXPECT_EQ(Refills(), (std::vector<double>{1}));
    Press(0);
    Press(2);  // breaks codes 0 and 1
    // Were the wrong 2 just ignored, the presses 0, 1, 2 would complete code 0 here.
    Press(1);
    Press(2);
    EXPECT_EQ(Refills(), (std::vector<double>{1})) << "broken until the counters return to 0";
}

TEST_F(Codes, APauseOfHalfASecondStartsAgain) {
    Press(0, 31);  // 0.53 s to the next press: code 0 starts again
    Press(1);
    Press(2);
    EXPECT_TRUE(Refills().empty());
    // Code 2 took the first 1, then 2 broke every code: a pause mends them.
    RunFrames(31);
    Press(1);
    Press(1);
    EXPECT_EQ(Refills(), (std::vector<double>{2}));
}

// The conditions are tried one by one with 1 1, which is code 2. The same presses complete it at
// the end, with all conditions lifted, so the empty lists before come from the conditions and not
// from the way the buttons were pressed. One condition has to be lifted before the next is set, or
// it would hide it.
TEST_F(Codes, NothingWithoutButton11OrPadInputOrInAClosedState) {
    HoldButton(11, false);
    RunFrames(40);
    Press(1);
    Press(1);
    EXPECT_TRUE(Refills().empty());
    HoldButton(11, true);
    RunFrames(40);
    V<int32_t>(Tarvo_mi_BehaviourState) = 17;
    Press(1);
    Press(1);
    EXPECT_TRUE(Refills().empty());
    V<int32_t>(Tarvo_mi_BehaviourState) = 3;
    SetInt(global, "mi_CinematicCount", 1);
    Press(1);
    Press(1);
    EXPECT_TRUE(Refills().empty());
    SetInt(global, "mi_CinematicCount", 0);
    SetInt(director, "mi_ActionBlock", 1);
    Press(1);
    Press(1);
    EXPECT_TRUE(Refills().empty());
    SetInt(director, "mi_ActionBlock", 0);
    Press(1);
    Press(1);
    EXPECT_EQ(Refills(), (std::vector<double>{2}));
}

class Debug : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadHero());
        GameStateWord<int32_t>(GameState_mb_DebugKeys) = 1;
        RunFrames(1);
    }
    void Press(int button) {
        HoldButton(button, true);
        RunFrames(1);
        HoldButton(button, false);
        RunFrames(1);
    }
};

TEST_F(Debug, LifeKeysStayWithinTheirBounds) {
    // Button 14 takes 15 and stops at 5: 12 - 15 = -3 becomes 5. Button 12 gives 15 and stops at
    // 100: 95 + 15 = 110 becomes 100.
    const struct {
        int32_t button, life_before, life_after;
    } cases[] = {{14, 50, 35}, {14, 12, 5}, {14, 5, 5}, {12, 50, 65}, {12, 95, 100}};
    for (const auto& c : cases) {
        V<int32_t>(Tarvo_mi_Life) = c.life_before;
        Press(c.button);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), c.life_after) << "button " << c.button << " from " << c.life_before;
    }
}

TEST_F(Debug, NothingWhileButton5Or7IsHeldOrWithoutTheDebugFlag) {
    V<int32_t>(Tarvo_mi_Life) = 50;
    for (int blocker : {5, 7}) {
        HoldButton(blocker, true);
        RunFrames(1);
        Press(14);
        HoldButton(blocker, false);
        RunFrames(1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), 50) << "button " << blocker << " held";
    }
    GameStateWord<int32_t>(GameState_mb_DebugKeys) = 0;
    Press(14);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), 50);
    // -1 is neither yes nor no, so the 0 below must have been written by the call.
    int32_t handled = -1;
    Tarvo_fn_bDebugKeys(hero, &handled);
    EXPECT_EQ(handled, 0);
}

TEST_F(Debug, Button15CyclesTheWeaponKind) {
    V<int32_t>(Tarvo_mi_WeaponIndex) = 2;
    V<int32_t>(Tarvo_mb_WeaponDrawn) = 1;
    for (int k = 0; k < 4; ++k) E<uint32_t>(Tarvo_ao_SwordTable_Data, k) = 0x100u + k;  // stands for the swords
    heroslots::ArmWeaponSlots(hero);
    Press(15);
    // 2 goes to 3, and the sword, the zone object and the trail object of slot 0 all take entry 3
    // of the table, 0x100 + 3. The three have to change together, or strikes and trail would stay
    // with the old sword.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_WeaponIndex), 3);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_Sword), 0x103u);
    EXPECT_EQ(E<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, 0), 0x103u);
    EXPECT_EQ(E<uint32_t>(Tarvo_ao_WeaponTrailObjects_Data, 0), 0x103u);
    // The weapon zones off around the swap.
    EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_WeaponDrawn), 1);
    // 3 is the last kind, so the index wraps to 0 rather than reading a fifth entry. An index of
    // 9, below, goes to 0 in the same way, not on to 10.
    Press(15);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_WeaponIndex), 0);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_Sword), 0x100u);
    V<int32_t>(Tarvo_mi_WeaponIndex) = 9;  // outside the tables
    Press(15);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_WeaponIndex), 0);
}

}  // namespace
