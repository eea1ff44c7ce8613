// A knocked-down enemy: its fall, the lying with the rising effect and the
// get-up, the holds of a retrieve; the rising effect's sequence; and the
// clean-up of the effect objects at death.

#include <cstdio>
#include <string>

#include "Enemies/DecisionFixture.h"
#include "Enemies/EnemyFixture.h"
#include "GameScripts/Enemies/EnemyBrainKnockDown.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using enemydecide::DecisionTest;

// The five keys name the manifest sections that Load adds and are used again to look the objects
// up. They have to stay apart from each other, from the pelvis key 0x0B1E0305 and from the zone
// keys starting at 0x0B1E0310.
constexpr uint32_t kEffectKey = 0x0B1E0300u;
constexpr uint32_t kColumnKey = 0x0B1E0301u;
constexpr uint32_t kNoiseKey = 0x0B1E0302u;
constexpr uint32_t kGlowKey = 0x0B1E0303u;
constexpr uint32_t kExtraKey = 0x0B1E0304u;

// The text is cut at 255 characters, so name and position must stay short; a longer pair would
// lose the end of the position line and run into the next section.
std::string Section(uint32_t key, const char* name, const char* position) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "[object 0x%08X]\nworld = 0x0B100003\nname = \"%s\"\nidentity = BaseObject ExtendedObject\n"
                  "position = %s\n",
                  key, name, position);
    return text;
}

// Pads to eight digits, so the result has ten characters and fits the buffer with its terminator.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

constexpr uint32_t kEnemyZones = 0x0B1E0310u;  // zonedef, zone set at + 1
// Two above the enemy's key, because BodyZones also takes key + 1 for the zone set: 0x310 and
// 0x311 belong to the enemy, 0x312 and 0x313 to the other body.
constexpr uint32_t kOtherZones = 0x0B1E0312u;

// A body whose zone 2 (a box, tested) touches other bodies' zone 2.
std::string BodyZones(uint32_t key) {
    // Zones count from 0, so the two small spheres only fill places 0 and 1 and make the box zone
    // 2. The box reaches 0.3 to each side: bodies set 0.3 apart in x overlap, -0.3 to 0.3 against
    // 0.0 to 0.6.
    return "[zonedef " + Hex(key) +
           "]\nzone = sphere 0 0 0 0.1\nzone = sphere 0 0 0 0.1\nzone = box -0.3 -0.3 0 0.3 0.3 1.7 tested\n\n"
           "[zoneset " + Hex(key + 1) + "]\ndefinition = " + Hex(key) + "\n\n";
}

// The tests set brain fields, then run the track or one effect procedure directly. Time is
// simulated by moving stored start times back from Now(), not by waiting, so a test can compare a
// freshly stamped time with Now() for exact equality.
class KnockedDown : public DecisionTest {
protected:
    // The enemy on the knock-down track, lying (action 88) since now; the
    // rising effect's copy, its three parts and an extra object already in
    // the world, the enemy standing at (1, 2, 0).
    void Load() {
        // Sections and models are added before LoadEnemy, and the object pointers are looked up
        // after it. A test needing one more object follows the same order and adds its section
        // before calling Load.
        AddManifest(Section(kEffectKey, "Effect", "0 -20 0"));
        AddManifest(Section(kColumnKey, "Column", "1 -20 0"));
        AddManifest(Section(kNoiseKey, "Noise", "2 -20 0"));
        AddManifest(Section(kGlowKey, "Glow", "3 -20 0"));
        AddManifest(Section(kExtraKey, "Extra", "4 -20 0"));
        scriptmodel::ModelObject rumble;
        rumble.name = "Rumble";
        rumble.layout = "PadRumbleManager";
        rumble.key = EnemyBrain_C_Obj_PadRumbleManager;
        Add(rumble);
        // The enemy and another enemy beside it touch with their zone 2.
        AddManifest(BodyZones(kEnemyZones) + BodyZones(kOtherZones));
        AddOtherBrain("Beside", {0.3f, 0.0f, 0.0f}, "identity+ = ZDE\nzones = " + Hex(kOtherZones + 1) + "\n");
        Setup s;
        // The knock-down track sits at index 3, the same index that Step runs and that the tests
        // read back with Track(3).
        s.tracks = {0, 0, 0, EnemyBrain_C_Key_trk_KnockDown, 0};
        s.fields = "identity+ = ZDE\nzones = " + Hex(kEnemyZones + 1) + "\n";
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        SetActions({16}, {100});
        other = Object("Beside");
        // A fatal assertion leaves only this function, so callers wrap Load in
        // ASSERT_NO_FATAL_FAILURE; otherwise the test would go on with null pointers.
        ASSERT_NE(other, nullptr);
        // BesideHits counts what arrives in this box, just as ExtraMessages needs the extra
        // object's box enabled further down.
        AI_EvalFunc_MSGBoxEnable_C(other);
        effect = Object(kEffectKey);
        column = Object(kColumnKey);
        noise = Object(kNoiseKey);
        glow = Object(kGlowKey);
        extra = Object(kExtraKey);
        MDF_tdst_Modifier* m = enemytest::AppendModifier(noise, MDF_C_Type_LightShafts);
        ASSERT_NE(m, nullptr);
        // Noise() looks the modifier up by id 0, so the id is set here explicitly.
        static_cast<MDF_tdst_LightShafts*>(m->p_Data)->ul_Id = 0;
        AI_EvalFunc_MSGBoxEnable_C(extra);
        I(EnemyBrain_mk_Self) = int32_t(Ref(enemy));
        // Template and copy refer to the same object. The start then finds a copy already present,
        // which lets a test check that it is reused and not replaced.
        I(EnemyBrain_mk_RiseTemplate) = int32_t(Ref(effect));
        I(EnemyBrain_mk_RiseEffect) = int32_t(Ref(effect));
        I(EnemyBrain_mk_RiseColumn) = int32_t(Ref(column));
        I(EnemyBrain_mk_RiseNoise) = int32_t(Ref(noise));
        I(EnemyBrain_mk_RiseGlow) = int32_t(Ref(glow));
        I(EnemyBrain_mk_RiseExtra) = int32_t(Ref(extra));
        // Differs from the parked places of the effect objects, which all have y = -20, so a y of
        // 2 or an x of 1 shows that an object was brought to the enemy.
        Vc(EnemyBrain_mv_Position) = {1.0f, 2.0f, 0.0f};
        AI_EvalFunc_ACTActionSet_C(enemy, 88);
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
        F(EnemyBrain_mf_KnockDownTime) = Now();
        Reports().clear();
    }
    void Step() { RunAs(enemy, EnemyBrain_trk_KnockDown, 3); }
    bool Hidden(OBJ_tdst_GameObject* o) const { return (o->ul_StatusFlags & OBJ_C_StatusFlag_Hidden) != 0; }
    MATH_tdst_Vector At(OBJ_tdst_GameObject* o) const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(o, &p);
        return p;
    }
    MDF_tdst_LightShafts* Noise() const { return MDF_FindNoiseEffect(noise, 0); }
    // The rising effect's update at t seconds into the sequence.
    void RiseAt(float t) {
        // Sets the elapsed time by moving the start, then calls the update without the track. The
        // sequence must have been started before, since this sets only the start time and not the
        // active flag.
        F(EnemyBrain_mf_RiseEffectStart) = Now() - t;
        EnemyBrain_fn_UpdateRiseEffect(enemy);
    }
    // The messages of a type the extra object has received.
    int ExtraMessages(int32_t type) {
        int n = 0;
        // The box is read without being emptied, so the count covers everything received since
        // Load; an expected 1 therefore also rules out a repeated message.
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(extra); ++i) n += AI_EvalFunc_MSGGet_C(extra, i)->i_Type == type;
        return n;
    }

    // The hit messages (type 1) the enemy beside has received.
    int BesideHits() {
        int n = 0;
        // Counts add up over several steps unless the test empties the box in between.
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(other); ++i) n += AI_EvalFunc_MSGGet_C(other, i)->i_Type == 1;
        return n;
    }

    // Null until Load has run. The objects belong to the loaded world; the fixture only borrows
    // them.
    OBJ_tdst_GameObject* other = nullptr;
    OBJ_tdst_GameObject* effect = nullptr;
    OBJ_tdst_GameObject* column = nullptr;
    OBJ_tdst_GameObject* noise = nullptr;
    OBJ_tdst_GameObject* glow = nullptr;
    OBJ_tdst_GameObject* extra = nullptr;
};

TEST_F(KnockedDown, LyingSevenSecondsRisesAtFiveAndGetsUpAtSeven) {
    ASSERT_NO_FATAL_FAILURE(Load());
    F(EnemyBrain_mf_LieDuration) = 7.0f;
    // The rows run in order on one enemy, and the rising flag set in the second row is expected to
    // last through the others. Both limits are inclusive: 5.0 already rises and 7.0 already gets
    // up.
    const struct {
        float lain;
        bool rising;
        int32_t action;
    } steps[] = {{4.9f, false, 88}, {5.0f, true, 88}, {6.9f, true, 88}, {7.0f, true, 44}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.lain);
        F(EnemyBrain_mf_KnockDownTime) = Now() - s.lain;
        Step();
        EXPECT_EQ(I(EnemyBrain_mi_RiseEffectActive) != 0, s.rising);
        EXPECT_EQ(KitAction(), s.action);
        EXPECT_EQ(I(EnemyBrain_mi_ActionDone), 0);
    }
    EXPECT_EQ(Track(3), FunctionOf(EnemyBrain_C_Key_Track586)) << "the get-up's track";
}

TEST_F(KnockedDown, ALyingAnimationThatEndsGetsUpAtOnceWithTheRisingEffect) {
    // The hold bit 0x40000 stops only the plain get-up, action 44. With the alternative set,
    // action 90 is chosen even under the hold. The rising effect is expected in all four rows,
    // also where the enemy stays down.
    const struct {
        const char* what;
        int32_t alt, sense;
        int32_t action;
    } cases[] = {
        {"plain get-up", 0, 0, 44},
        {"the other get-up", 1, 0, 90},
        {"a retrieve holds it down", 0, 0x40000, 88},
        {"the other get-up despite the hold", 1, 0x40000, 90},
    };
    ASSERT_NO_FATAL_FAILURE(Load());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier row may have left action 44 or 90 and the effect active, so each row puts the
        // lying action and a cleared flag back first.
        AI_EvalFunc_ACTActionSet_C(enemy, 88);
        I(EnemyBrain_mi_RiseEffectActive) = 0;
        I(EnemyBrain_mi_AltGetUp) = c.alt;
        I(EnemyBrain_mi_SenseFlags) = c.sense;
        // No time has been lain, so it is the ended animation, not the duration, that is under
        // test.
        F(EnemyBrain_mf_KnockDownTime) = Now();
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
        Step();
        EXPECT_EQ(I(EnemyBrain_mi_RiseEffectActive), 1);
        EXPECT_EQ(KitAction(), c.action);
    }
}

TEST_F(KnockedDown, TheFallEndsLyingOrWithTheOtherGetUp) {
    AddManifest(Section(0x0B1E0305u, "Pelvis", "5 -20 0"));
    ASSERT_NO_FATAL_FAILURE(Load());
    // A pelvis with the pelvis modifiers: the body state's reset at the
    // fall's end sets its noise modifiers 9 and 10 (the normal action set).
    OBJ_tdst_GameObject* pelvis = Object(0x0B1E0305u);
    ASSERT_NE(pelvis, nullptr);
    // Eleven modifiers give positions 0 to 10, just enough for 9 and 10 to exist; position 8
    // serves as the untouched neighbour.
    for (int i = 0; i < 11; ++i) ASSERT_NE(enemytest::AppendModifier(pelvis, MDF_C_Type_LightShafts), nullptr);
    I(EnemyBrain_mk_Pelvis) = int32_t(Ref(pelvis));
    I(EnemyBrain_mi_PelvisModifiers) = 1;
    auto modifier = [&](uint32_t i) {
        return MDF_FindModifier(pelvis, MDF_C_Type_LightShafts, i, MDF_C_FindByPosition);
    };
    for (int32_t alt : {0, 1}) {
        SCOPED_TRACE(alt);
        TestRecorder_Reset();
        // The first row leaves both modifiers inactive, so the flag is cleared again; otherwise
        // the second row would pass without the reset happening.
        for (uint32_t i : {9u, 10u}) modifier(i)->ul_Flags &= ~MDF_C_Inactive;
        I(EnemyBrain_mi_AltGetUp) = alt;
        AI_EvalFunc_ACTActionSet_C(enemy, 87);
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
        // Fifty seconds back makes the stamp visible: going on to lie restarts the time at Now(),
        // while the other get-up leaves the old value.
        F(EnemyBrain_mf_KnockDownTime) = Now() - 50.0f;
        I(EnemyBrain_mi_LandingPending) = 0;
        Step();
        EXPECT_EQ(KitAction(), alt ? 90 : 88);
        EXPECT_EQ(F(EnemyBrain_mf_KnockDownTime) == Now(), alt == 0);
        EXPECT_EQ(I(EnemyBrain_mi_LandingPending), 1);
        EXPECT_NE(modifier(9)->ul_Flags & MDF_C_Inactive, 0u);
        EXPECT_NE(modifier(10)->ul_Flags & MDF_C_Inactive, 0u);
        EXPECT_EQ(modifier(8)->ul_Flags & MDF_C_Inactive, 0u) << "the others stay";
    }
}

// On material 53 the landing rumbles past 30 % of the fall; elsewhere the
// dust comes at 70 %. Either happens once per fall.
TEST_F(KnockedDown, TheLandingRumblesOnSpecialGroundEarlierThanTheDust) {
    // The rows lie around the two thresholds: on special ground 0.29 does nothing and 0.31
    // rumbles; elsewhere 0.5 does nothing and 0.7 ends the wait without a rumble.
    const struct {
        int32_t special;
        float fraction;
        bool done;
        int rumbles;
    } cases[] = {{1, 0.29f, false, 0}, {1, 0.31f, true, 1}, {0, 0.5f, false, 0}, {0, 0.7f, true, 0}};
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* rumble = Object(EnemyBrain_C_Obj_PadRumbleManager);
    AI_EvalFunc_MSGBoxEnable_C(rumble);
    AI_EvalFunc_ACTActionSet_C(enemy, 87);
    const int32_t frames = AI_EvalFunc_ANIFrameCountGet_C(enemy, 0);
    // Fractions are turned into frames, so a count of zero would put each row on frame 0, and a
    // very short animation would hardly separate 0.29 from 0.31.
    ASSERT_GT(frames, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        AI_EvalFunc_MSGBoxEmpty_C(rumble);
        AI_EvalFunc_MSGBoxEmpty_C(other);
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(false));
        // Armed again for each row, because a landing that has happened clears it.
        I(EnemyBrain_mi_LandingPending) = 1;
        I(EnemyBrain_mi_OnSpecialGround) = c.special;
        AI_EvalFunc_ANIFrameSet_C(enemy, 0, c.fraction * float(frames), 0);
        TestRecorder_Reset();
        Step();
        EXPECT_EQ(I(EnemyBrain_mi_LandingPending), c.done ? 0 : 1);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(rumble), c.rumbles);
        // Expected in all rows, before and after the landing moment, so the hit does not depend on
        // the pending flag.
        EXPECT_EQ(BesideHits(), 1) << "the falling body hits the enemy it touches";
        AI_EvalFunc_MSGBoxEmpty_C(other);
    }
}

TEST_F(KnockedDown, AHitWhileLyingRestartsTheLyingWithAMark) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Bit 0x2 lies outside the cleared range and must survive; 0x100 and 0x800 are the two ends of
    // that range.
    I(EnemyBrain_mi_SenseFlags) = 0x100 | 0x800 | 0x2;
    F(EnemyBrain_mf_KnockDownTime) = Now() - 6.5f;
    F(EnemyBrain_mf_KnockStartTime) = Now() - 50.0f;
    I(EnemyBrain_mi_SpecialState) = 0;
    Step();
    EXPECT_EQ(I(EnemyBrain_mi_SenseFlags), 0x2) << "0x100 to 0x800 cleared";
    EXPECT_EQ(F(EnemyBrain_mf_KnockDownTime), Now());
    EXPECT_EQ(F(EnemyBrain_mf_KnockDownStart), Now());
    EXPECT_EQ(I(EnemyBrain_mi_HitState), 2);
    EXPECT_EQ(KitAction(), 88);
    EXPECT_EQ(I(EnemyBrain_mi_RiseEffectActive), 0) << "nothing else that frame";
}

TEST_F(KnockedDown, TheHoldsAreReleasedThreeSecondsAfterTheLastStep) {
    ASSERT_NO_FATAL_FAILURE(Load());
    I(EnemyBrain_mi_SenseFlags) = 0x400 | 0x40000 | 0x8000;
    // Shorter than the 2.9 seconds lain, so staying in action 88 shows that the hold, not the
    // duration, keeps the enemy down.
    F(EnemyBrain_mf_LieDuration) = 1.0f;
    F(EnemyBrain_mf_KnockDownTime) = Now() - 2.9f;
    Step();
    EXPECT_EQ(I(EnemyBrain_mi_SenseFlags), 0x48400) << "not yet";
    EXPECT_EQ(KitAction(), 88) << "nothing else while the release waits";
    // The limit is inclusive. The release clears all three bits, 0x48400 to 0, and restarts the
    // lying time, so the wait before getting up counts from zero again.
    F(EnemyBrain_mf_KnockDownTime) = Now() - 3.0f;
    Step();
    EXPECT_EQ(I(EnemyBrain_mi_SenseFlags), 0);
    EXPECT_EQ(F(EnemyBrain_mf_KnockDownTime), Now());
}

TEST_F(KnockedDown, TheHoldProceduresSetAndClearTheirBits) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Setting adds 0x40000 and the plain clear removes just that bit, leaving 0x8000. The standing
    // clear removes both, 0x48002 to 0x2. Bit 0x2 is there to show that other bits are kept.
    I(EnemyBrain_mi_SenseFlags) = 0x8002;
    EnemyBrain_fn_SetRetrieveHold(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_SenseFlags), 0x48002);
    EnemyBrain_fn_ClearRetrieveHold(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_SenseFlags), 0x8002);
    I(EnemyBrain_mi_SenseFlags) = 0x48002;
    EnemyBrain_fn_ClearStandingRetrieveHold(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_SenseFlags), 0x2);
}

TEST_F(KnockedDown, TheRisingEffectStartsShownAtTheEnemyAndTellsTheExtraObject) {
    ASSERT_NO_FATAL_FAILURE(Load());
    AI_EvalFunc_OBJStatusFlag200000Set_C(column, 1);
    AI_EvalFunc_OBJStatusFlag200000Set_C(noise, 1);
    EnemyBrain_fn_StartRiseEffect(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_RiseEffectActive), 1);
    EXPECT_EQ(F(EnemyBrain_mf_RiseEffectStart), Now());
    EXPECT_FALSE(Hidden(column));
    EXPECT_FALSE(Hidden(noise));
    EXPECT_EQ(At(effect).y, 2.0f);
    EXPECT_EQ(At(extra).y, 2.0f);
    EXPECT_EQ(ExtraMessages(110), 1);
    EXPECT_EQ(I(EnemyBrain_mk_RiseEffect), int32_t(Ref(effect))) << "the copy is kept, not made again";
}

// D < 1: from D on the fade overrides what the rise sets, while the column
// still rises.
TEST_F(KnockedDown, AShortRisingEffectFadesWhileTheColumnStillRises) {
    ASSERT_NO_FATAL_FAILURE(Load());
    F(EnemyBrain_mf_RiseDuration) = 0.5f;
    EnemyBrain_fn_StartRiseEffect(enemy);
    RiseAt(0.6f);
    // With D = 0.5 at 0.6 seconds, rise is 0.35 / 0.75 = 0.467 and fade is 0.1 / 0.5 = 0.2. The
    // column stands at -0.533, alpha is 0.4, length 1.4 and width 0.24.
    const float rise = (0.6f - 0.25f) / 0.75f, fade = (0.6f - 0.5f) / 0.5f;
    EXPECT_FLOAT_EQ(At(column).z, -1.0f + rise);
    EXPECT_FLOAT_EQ(At(column).x, 1.0f);
    EXPECT_FLOAT_EQ(Noise()->f_Alpha, 0.5f - 0.5f * fade);
    EXPECT_FLOAT_EQ(Noise()->f_Length, 2.0f - 3.0f * fade);
    EXPECT_FLOAT_EQ(Noise()->f_Width, 0.3f - 0.3f * fade);
    EXPECT_FLOAT_EQ(Noise()->f_LengthNoiseAmp, rise) << "parameter 1 keeps the rise's value";
}

TEST_F(KnockedDown, TheRisingEffectSwellsStandsSinksAndStops) {
    ASSERT_NO_FATAL_FAILURE(Load());
    F(EnemyBrain_mf_RiseDuration) = 2.0f;
    EnemyBrain_fn_StartRiseEffect(enemy);
    // The swell takes a quarter of a second, so 0.1 seconds is 0.4 of it: length 2.0 and alpha
    // 0.2. The column starts to move only after that.
    RiseAt(0.1f);
    EXPECT_FLOAT_EQ(At(column).z, -1.0f) << "still at its base";
    EXPECT_FLOAT_EQ(Noise()->f_Length, 5.0f * 0.4f);
    EXPECT_FLOAT_EQ(Noise()->f_Alpha, 0.5f * 0.4f);
    RiseAt(1.5f);
    EXPECT_FLOAT_EQ(At(column).z, 0.0f) << "risen one unit";
    EXPECT_FLOAT_EQ(Noise()->f_Length, 2.0f);
    EXPECT_FLOAT_EQ(Noise()->f_LengthNoiseAmp, 1.0f);
    RiseAt(2.4f);
    const float length = Noise()->f_Length;
    // The fade lasts half a second from D, so 2.4 is 0.8 of the way and the length is -0.4, below
    // zero. Subtracting nearly equal numbers enlarges the rounding of the stored start time, hence
    // the wider tolerance.
    EXPECT_NEAR(length, 2.0f - 3.0f * 0.8f, 1e-5f);
    // Between D + 0.5 and D + 1 the column is back at its base and the noise
    // keeps its last values.
    RiseAt(2.7f);
    EXPECT_FLOAT_EQ(At(column).z, -1.0f);
    EXPECT_FLOAT_EQ(Noise()->f_Length, length);
    EXPECT_EQ(I(EnemyBrain_mi_RiseEffectActive), 1);
    // D + 1 is the end, limit included. Length and alpha are now set to zero instead of keeping
    // the fade's last values, and the extra object gets message 111, the counterpart of 110 at the
    // start.
    RiseAt(3.0f);
    EXPECT_EQ(I(EnemyBrain_mi_RiseEffectActive), 0);
    EXPECT_TRUE(Hidden(column));
    EXPECT_TRUE(Hidden(noise));
    EXPECT_EQ(Noise()->f_Length, 0.0f);
    EXPECT_EQ(Noise()->f_Alpha, 0.0f);
    EXPECT_EQ(ExtraMessages(111), 1);
}

TEST_F(KnockedDown, SkippingToTheEndOnlyMovesAnEarlierStart) {
    ASSERT_NO_FATAL_FAILURE(Load());
    F(EnemyBrain_mf_RiseDuration) = 2.0f;
    EnemyBrain_fn_StartRiseEffect(enemy);
    F(EnemyBrain_mf_RiseEffectStart) = Now() - 0.5f;
    EnemyBrain_fn_SkipRiseEffectToEnd(enemy);
    // The start moves to exactly D seconds ago, the point where the fade begins. An effect 2.2
    // seconds old is past it, and moving that one would replay 0.2 seconds of the fade.
    EXPECT_FLOAT_EQ(F(EnemyBrain_mf_RiseEffectStart), Now() - 2.0f);
    F(EnemyBrain_mf_RiseEffectStart) = Now() - 2.2f;
    EnemyBrain_fn_SkipRiseEffectToEnd(enemy);
    EXPECT_FLOAT_EQ(F(EnemyBrain_mf_RiseEffectStart), Now() - 2.2f) << "already fading: unchanged";
}

TEST_F(KnockedDown, AnEnemyWithoutTemplateOnlyMarksTheSequenceAndTellsTheExtra) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Only template and copy are cleared; the column and the other parts keep their references.
    // The extra object still has to move, from x = 4 to the enemy's x = 1.
    I(EnemyBrain_mk_RiseTemplate) = 0;
    I(EnemyBrain_mk_RiseEffect) = 0;
    const MATH_tdst_Vector column_at = At(column);
    EnemyBrain_fn_StartRiseEffect(enemy);
    EXPECT_EQ(I(EnemyBrain_mi_RiseEffectActive), 1);
    EXPECT_EQ(At(extra).x, 1.0f);
    EXPECT_EQ(ExtraMessages(110), 1);
    RiseAt(1.5f);
    EXPECT_EQ(At(column).z, column_at.z) << "no update without a template";
}

// At death the attached effect, the rising effect's copy and a second half
// are destroyed and forgotten, with the life and its reserve.
TEST_F(KnockedDown, TheEffectObjectsAreDestroyedAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const MATH_tdst_Vector at{0.0f, -25.0f, 0.0f};
    // Copies are made for the destruction, so the objects created by Load are not the ones handed
    // over in these three fields.
    OBJ_tdst_GameObject* attached = AI_EvalFunc_OBJCreateCopy_C(glow, &at, nullptr);
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(effect, &at, nullptr);
    OBJ_tdst_GameObject* half = AI_EvalFunc_OBJCreateCopy_C(extra, &at, nullptr);
    ASSERT_NE(attached, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(half, nullptr);
    I(EnemyBrain_mk_AttachedEffect) = int32_t(Ref(attached));
    I(EnemyBrain_mk_RiseEffect) = int32_t(Ref(copy));
    I(EnemyBrain_mk_SecondHalf) = int32_t(Ref(half));
    I(EnemyBrain_mi_Life) = 4;
    I(EnemyBrain_mi_LifeReserve) = 2;
    // Taken before the call, because it clears the fields. Afterwards the objects are checked
    // through these references, as the pointers may no longer be followed.
    const uint32_t words[] = {Ref(attached), Ref(copy), Ref(half)};
    EnemyBrain_fn_DestroyEffectObjects(enemy);
    for (uint32_t w : words) EXPECT_EQ(AI_pst_LiveObject(w), nullptr);
    // Column, noise and glow are forgotten along with the copy they belong to; for these three
    // only the cleared reference is checked, not a destruction.
    for (int32_t v : {EnemyBrain_mk_AttachedEffect, EnemyBrain_mk_RiseEffect, EnemyBrain_mk_RiseColumn,
                      EnemyBrain_mk_RiseNoise, EnemyBrain_mk_RiseGlow, EnemyBrain_mk_SecondHalf})
        EXPECT_EQ(I(v), 0) << v;
    EXPECT_EQ(I(EnemyBrain_mi_Life), 0);
    EXPECT_EQ(I(EnemyBrain_mi_LifeReserve), 0);
}

}  // namespace
