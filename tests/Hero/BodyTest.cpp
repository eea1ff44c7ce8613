// The effects of the hero's body: the distortion, the glow, the marks, the
// aura, the flash, the fade value and the dust of his steps.

#include <cmath>

#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "Hero/HeroBodyFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "fixtures/GlobalFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using herobody::HeroBodyTest;

// The tests set the hero's script variables by name, call one effect function directly and read
// the variables back. Rates are per second, so expected values are worked out from the current
// frame time, and RunFrames moves the clock where an effect has to wait. Dust is judged by the
// entries its particle generators received, and equipment by the inactive flag of modifiers hung
// on the hero's bones. Every test loads its world first, because the objects and variables it
// touches come from that load.
constexpr uint32_t kGlobal = 0x4E000254u;

class Body : public HeroBodyTest {
protected:
    // Each string in values is a variable name and its starting value. The Global and the
    // generators are added before LoadHero so that they are part of the loaded world, and the
    // Global's start-up runs only once its object exists.
    void LoadBody(std::vector<std::string> values = {}) {
        Add(globalfix::GlobalObject({0, 0, 3}));
        AddManifest(globalfix::ParticleGenerators());
        ASSERT_NO_FATAL_FAILURE(LoadHero(std::move(values)));
        globalfix::RunStartUp(Object(kGlobal));
    }
    // The emission entries a generator received since the load.
    std::vector<MATH_tdst_Vector> Dust(uint32_t generator) const {
        return globalfix::EmissionsSinceLoad(Object(generator));
    }
};

TEST_F(Body, TheDistortionFadesByTwoASecondAndStopsAtZero) {
    ASSERT_NO_FATAL_FAILURE(LoadBody({"mf_TimeFxNoise 1"}));
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    // With a frame time of 0 the first fade check would pass without any fading.
    ASSERT_GT(dt, 0.0f);
    Tarvo_fn_FadeNoiseEffect(hero);
    EXPECT_NEAR(GetFloat(hero, "mf_TimeFxNoise"), 1.0f - 2.0f * dt, 1e-6f);
    // At 60 frames a second one step is about 0.033, more than the 0.01 left, so the value has to
    // stop at 0 instead of going negative.
    SetFloat(hero, "mf_TimeFxNoise", 0.01f);
    Tarvo_fn_FadeNoiseEffect(hero);
    EXPECT_EQ(GetFloat(hero, "mf_TimeFxNoise"), 0.0f);
    SetFloat(hero, "mf_TimeFxNoise", 0.7f);
    Tarvo_fn_StopNoiseEffect(hero);
    EXPECT_EQ(GetFloat(hero, "mf_TimeFxNoise"), 0.0f);
}

TEST_F(Body, TheGlowFollowsItsHeldTargetOnlyWhileEnabled) {
    ASSERT_NO_FATAL_FAILURE(LoadBody());
    Tarvo_fn_RaiseGlowHold(hero, 0.8f);
    EXPECT_EQ(GetFloat(hero, "mf_GlowTarget"), 0.0f) << "disabled";
    Tarvo_fn_SetGlowEnabled(hero, 1);
    Tarvo_fn_RaiseGlowHold(hero, 0.8f);
    Tarvo_fn_RaiseGlowHold(hero, 0.5f);
    EXPECT_EQ(GetFloat(hero, "mf_GlowTarget"), 0.8f) << "the higher hold stays";
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    Tarvo_fn_UpdateGlow(hero);
    // The level closes ten times the frame time of its gap to the target: at 60 frames a second
    // from 0 to about 0.133. It uses the target as it was before this call lowers it; the lowered
    // one would give about 0.131 and fail.
    EXPECT_NEAR(GetFloat(hero, "mf_GlowLevel"), 0.8f * 10.0f * dt, 1e-5f);
    EXPECT_NEAR(GetFloat(hero, "mf_GlowTarget"), 0.8f - dt, 1e-5f);
    // Switched off, the glow goes out at once.
    Tarvo_fn_SetGlowEnabled(hero, 0);
    EXPECT_EQ(GetFloat(hero, "mf_GlowLevel"), 0.0f);
    EXPECT_EQ(GetFloat(hero, "mf_GlowTarget"), 0.0f);
}

TEST_F(Body, MarksRiseFallAndClearWithinTheirRange) {
    ASSERT_NO_FATAL_FAILURE(LoadBody({"af_EquipmentWear[2] 50", "af_EquipmentWear[4] 240"}));
    // Starts at a value that is neither answer, so a call that writes nothing is noticed.
    int32_t above = -1;
    Tarvo_fn_bHasMarkAbove50(hero, &above);
    // The mark at 240 is enough for a yes. Once it is down to 40 and the other at 0, the same
    // question gives 0 below.
    EXPECT_EQ(above, 1);
    Tarvo_fn_LowerMarkLevel(hero, 4, 200.0f);
    EXPECT_EQ(GetFloat(hero, "af_EquipmentWear", 4), 40.0f);
    Tarvo_fn_LowerMarkLevel(hero, 2, 80.0f);
    EXPECT_EQ(GetFloat(hero, "af_EquipmentWear", 2), 0.0f) << "not below 0";
    Tarvo_fn_LowerMarkLevel(hero, 6, 10.0f);  // past the six marks: nothing
    Tarvo_fn_LowerMarkLevel(hero, -1, 10.0f);
    Tarvo_fn_bHasMarkAbove50(hero, &above);
    EXPECT_EQ(above, 0);
    // Five rounds raise the marks and three lower them, so both directions start from levels built
    // up by earlier rounds.
    for (int round = 0; round < 8; ++round) {
        std::vector<float> before;
        for (int i = 0; i < 6; ++i) before.push_back(GetFloat(hero, "af_EquipmentWear", i));
        const int32_t raise = round < 5 ? 1 : 0;
        Tarvo_fn_ChangeMarkLevels(hero, raise);
        for (int i = 0; i < 6; ++i) {
            const float after = GetFloat(hero, "af_EquipmentWear", i);
            EXPECT_GE(after, 0.0f);
            EXPECT_LE(after, 255.0f);
            if (raise) {
                EXPECT_GE(after, before[i]);
                // The change is only bounded, not exact: at most 70 up, cut off at 255. A mark at
                // 240 may reach 255 but not 310.
                EXPECT_LE(after, std::min(before[i] + 70.0f, 255.0f));
            } else {
                EXPECT_LE(after, before[i]);
                // Likewise at most 50 down, cut off at 0: a mark at 30 may end at 0 but not at
                // -20.
                EXPECT_GE(after, std::max(before[i] - 50.0f, 0.0f));
            }
        }
    }
    Tarvo_fn_ClearMarkLevels(hero);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(GetFloat(hero, "af_EquipmentWear", i), 0.0f);
}

TEST_F(Body, TheAuraRisesUnlessFullAndFallsOnlyWhenOn) {
    ASSERT_NO_FATAL_FAILURE(LoadBody());
    // Switching on stamps the start time from states 0 and 2, but leaves state 1 alone. State 2
    // stays 2 and merely starts its time again. Switching off turns 2 into 3 and leaves 0 as it
    // is. The duration is stored in every case.
    const struct {
        int32_t state, on;
        float duration;
        int32_t state_after;
        bool stamped;
    } cases[] = {
        {0, 1, 2.0f, 1, true}, {2, 1, 2.0f, 2, true}, {1, 1, 0.0f, 1, false},
        {0, 0, 1.0f, 0, false}, {2, 0, 1.0f, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " on " << c.on);
        SetInt(hero, "mi_AuraState", c.state);
        // A marker no real start time matches, so any other value afterwards means the start was
        // stamped.
        SetFloat(hero, "mf_AuraStart", -50.0f);
        Tarvo_fn_SetAuraEffect(hero, c.on, c.duration);
        EXPECT_EQ(GetInt(hero, "mi_AuraState"), c.state_after);
        EXPECT_EQ(GetFloat(hero, "mf_AuraDuration"), c.duration);
        EXPECT_EQ(GetFloat(hero, "mf_AuraStart") != -50.0f, c.stamped);
    }
    SetFloat(hero, "mf_AuraLevel", 120.0f);
    // The last row left state 3 and duration 1, and the level was just set, so all three zeros
    // below are real changes.
    Tarvo_fn_StopAuraEffect(hero);
    EXPECT_EQ(GetInt(hero, "mi_AuraState"), 0);
    EXPECT_EQ(GetFloat(hero, "mf_AuraLevel"), 0.0f);
    EXPECT_EQ(GetFloat(hero, "mf_AuraDuration"), 0.0f);
}

TEST_F(Body, AFlashRisesHoldsHalfASecondAndFalls) {
    ASSERT_NO_FATAL_FAILURE(LoadBody({"mi_FlashState 1", "mf_FlashLevel 0.99"}));
    Tarvo_fn_UpdateFlash(hero);
    EXPECT_EQ(GetInt(hero, "mi_FlashState"), 2);
    EXPECT_EQ(GetFloat(hero, "mf_FlashLevel"), 1.0f);
    // 20 frames are about 0.33 s, short of the half second; the 12 further down bring it to about
    // 0.53 s, past it.
    RunFrames(20);
    Tarvo_fn_UpdateFlash(hero);
    EXPECT_EQ(GetInt(hero, "mi_FlashState"), 2) << "still held";
    RunFrames(12);
    Tarvo_fn_UpdateFlash(hero);
    EXPECT_EQ(GetInt(hero, "mi_FlashState"), 3);
    // Close enough to 0 for a single step to finish the fall, which also returns the state to 0.
    SetFloat(hero, "mf_FlashLevel", 0.01f);
    Tarvo_fn_UpdateFlash(hero);
    EXPECT_EQ(GetInt(hero, "mi_FlashState"), 0);
    EXPECT_EQ(GetFloat(hero, "mf_FlashLevel"), 0.0f);
}

TEST_F(Body, TheFadeValueMovesAThousandASecondWithinItsRange) {
    ASSERT_NO_FATAL_FAILURE(LoadBody({"mf_FadeTarget 255"}));
    const float step = 1000.0f * AI_EvalFunc_TIMEFrameGet_C();
    Tarvo_fn_UpdateFadeValue(hero);
    EXPECT_NEAR(GetFloat(hero, "mf_FadeValue"), step, 1e-3f);
    // One step is about 16.7 at 60 frames a second, so from 250 it would overshoot to about 267
    // and is held at 255.
    SetFloat(hero, "mf_FadeValue", 250.0f);
    Tarvo_fn_UpdateFadeValue(hero);
    EXPECT_EQ(GetFloat(hero, "mf_FadeValue"), 255.0f);
    // A target below the range does not pull the value under 0.
    SetFloat(hero, "mf_FadeTarget", -40.0f);
    SetFloat(hero, "mf_FadeValue", 3.0f);
    Tarvo_fn_UpdateFadeValue(hero);
    EXPECT_EQ(GetFloat(hero, "mf_FadeValue"), 0.0f);
}

TEST_F(Body, FootstepDustNeedsAMaterialAndPuffsMoreTheFasterHeGoes) {
    // Material 3: footsteps from 0x2e00587a, the type-2 dust from 0x2e010502.
    constexpr uint32_t kStep = 0x2e00587au, kDust = 0x2e010502u;
    ASSERT_NO_FATAL_FAILURE(LoadBody({"mi_ProbedMaterial -1"}));
    const MATH_tdst_Vector at = {1, 2, 0};
    Tarvo_fn_EmitFootstepDust(hero, &at, 9.0f);
    EXPECT_TRUE(Dust(kStep).empty());
    EXPECT_TRUE(Dust(kDust).empty());
    SetInt(hero, "mi_ProbedMaterial", 3);
    // Below the slowest puffing speed the step itself still leaves its one entry. The spread is a
    // tenth of the speed, so at 6.0 four puffs lie within 0.6 of the point on each axis.
    const struct {
        float speed;
        size_t puffs;
        double spread;
    } cases[] = {{1.9f, 0, 0}, {4.0f, 2, 0.4}, {6.0f, 4, 0.6}, {8.0f, 6, 0.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        // The entries add up over the whole test, so each case counts only what came after these
        // sizes.
        const size_t steps = Dust(kStep).size(), dust = Dust(kDust).size();
        Tarvo_fn_EmitFootstepDust(hero, &at, c.speed);
        const auto step_entries = Dust(kStep);
        ASSERT_EQ(step_entries.size(), steps + 1 + c.puffs);
        ASSERT_EQ(Dust(kDust).size(), dust + 1);
        EXPECT_FLOAT_EQ(Dust(kDust).back().x, at.x);
        EXPECT_FLOAT_EQ(step_entries[steps].x, at.x);  // the step itself, at the point
        for (size_t i = steps; i < step_entries.size(); ++i) {
            // The first new entry is the step and must lie exactly at the point; only the puffs
            // after it may scatter.
            const double spread = i == steps ? 0.0 : c.spread;
            EXPECT_LE(std::fabs(step_entries[i].x - at.x), spread + 1e-6);
            EXPECT_LE(std::fabs(step_entries[i].y - at.y), spread + 1e-6);
            EXPECT_EQ(step_entries[i].z, 0.0f);
        }
    }
}

TEST_F(Body, SparksComeOnAGrowingIntervalForTenSecondsAfterAPowerMoveOrAWetWallRun) {
    // The times of -100 lie far enough back that no interval holds the first sparks up. Action 460
    // in the alternative stance counts as the power move.
    ASSERT_NO_FATAL_FAILURE(LoadBody({"mb_AltStance 1", "mi_CurrentAction 460", "mf_PowerSparkTime -100",
                                      "mf_FootSparkTime -100", "mf_WaterContactTime -100"}));
    // A function rather than a stored value, because RunFrames moves the clock between the checks.
    const auto now = [] { return AI_EvalFunc_TIMEGet_C(); };
    // In a power move the start is renewed, and the first sparks fly at once.
    Tarvo_fn_EmitPowerSparks(hero);
    EXPECT_EQ(GetFloat(hero, "mf_PowerMoveStart"), now());
    EXPECT_EQ(GetFloat(hero, "mf_PowerSparkTime"), now());
    RunFrames(6);  // 0.1 s: within the 0.2 s interval
    const float first = GetFloat(hero, "mf_PowerSparkTime");
    Tarvo_fn_EmitPowerSparks(hero);
    EXPECT_EQ(GetFloat(hero, "mf_PowerSparkTime"), first);
    // Together with the 6 frames before this makes 15, about 0.25 s, so the 0.2 s interval is
    // over.
    RunFrames(9);
    Tarvo_fn_EmitPowerSparks(hero);
    EXPECT_EQ(GetFloat(hero, "mf_PowerSparkTime"), now());
    // Out of the move, the interval grows with the time since it: 5 s after
    // it sparks come 0.6 s apart, and after 10 s no more.
    SetInt(hero, "mi_CurrentAction", 1);
    SetFloat(hero, "mf_PowerMoveStart", now() - 5.0f);
    // Half a second since the last sparks is still inside the 0.6 s interval; the 0.65 s set next
    // is outside it.
    SetFloat(hero, "mf_PowerSparkTime", now() - 0.5f);
    Tarvo_fn_EmitPowerSparks(hero);
    EXPECT_EQ(GetFloat(hero, "mf_PowerSparkTime"), now() - 0.5f);
    SetFloat(hero, "mf_PowerSparkTime", now() - 0.65f);
    Tarvo_fn_EmitPowerSparks(hero);
    EXPECT_EQ(GetFloat(hero, "mf_PowerSparkTime"), now());
    SetFloat(hero, "mf_PowerMoveStart", now() - 10.5f);
    // Long overdue by any interval, so only the ten-second limit can hold these sparks back.
    SetFloat(hero, "mf_PowerSparkTime", -100.0f);
    Tarvo_fn_EmitPowerSparks(hero);
    EXPECT_EQ(GetFloat(hero, "mf_PowerSparkTime"), -100.0f);
    // Foot sparks only off the alternative stance.
    SetFloat(hero, "mf_WaterContactTime", now());
    Tarvo_fn_EmitFootSparks(hero);
    EXPECT_EQ(GetFloat(hero, "mf_FootSparkTime"), -100.0f);
    SetInt(hero, "mb_AltStance", 0);
    Tarvo_fn_EmitFootSparks(hero);
    EXPECT_EQ(GetFloat(hero, "mf_FootSparkTime"), now());
}

TEST_F(Body, ALandingRaisesDustByItsSpeedOnlyInTheFrameOfItsGroundReport) {
    // Set before the load, which places the hero; from this height he needs some frames to fall,
    // and the loop stops in the very frame of the ground report.
    hero_start = {0, 0, 0.6f};
    ASSERT_NO_FATAL_FAILURE(LoadBody());
    bool landed = false;
    for (int frame = 0; frame < 40 && !landed; ++frame) {
        RunFrames(1);
        landed = AI_EvalFunc_COLReportTest_C(hero, 64) != 0;
    }
    ASSERT_TRUE(landed);
    // The tools give every material the byte 0 (no particles): the ground
    // he landed on gets footstep particles 2 (generators 0x2e004f59 and
    // 0x2e004f22).
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    for (uint32_t i = 0; i < w->ul_NbReports; ++i) {
        // Only reports of the hero that carry a material are changed. The byte belongs to the
        // material, not the report, and must be set before the next frame replaces the landing's
        // reports.
        if (w->pst_Reports[i].pst_A == hero && w->pst_Reports[i].pst_Material) w->pst_Reports[i].pst_Material->uc_Extra = 2;
    }
    ASSERT_EQ(AI_EvalFunc_COLReportElementByteGet_C(hero, 64), 2);
    Tarvo_fn_EmitLandingEffects(hero, 6.0f);
    EXPECT_EQ(Dust(0x2e004f59u).size(), 5u) << "one at his feet and four puffs";
    EXPECT_EQ(Dust(0x2e004f22u).size(), 5u);
    RunFrames(3);  // at rest: no ground report
    Tarvo_fn_EmitLandingEffects(hero, 6.0f);
    // The count includes the first landing, so an unchanged 5 means the second call added nothing.
    EXPECT_EQ(Dust(0x2e004f59u).size(), 5u);
}

// Load builds the bones and the outfit, then the test applies states and compares the flags as a
// row of eight, where place i stands for bone 50 + i.
class EquipmentModifiers : public HeroBodyTest {
protected:
    // The hero with bones up to 57, each of 50 to 57 carrying a modifier of
    // type 0, and an equipment source of the state.
    void Load(int32_t state) {
        scriptmodel::ModelObject outfit;
        outfit.name = "Outfit";
        outfit.layout = "Outfit";
        outfit.values = {"mi_W7 " + std::to_string(state)};
        Add(outfit);
        ASSERT_NO_FATAL_FAILURE(LoadHero({}, "identity+ = Anims\n" + AddSkeleton(0x0B1D0000u, 58)));
        for (int b = 50; b < 58; ++b) {
            OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(hero, b);
            ASSERT_NE(bone, nullptr);
            ASSERT_NE(bone->pst_Extended, nullptr);
            MDF_tdst_Modifier* m = MDF_Create(bone, MDF_C_Type_VertexBoneLink, nullptr);
            ASSERT_NE(m, nullptr);
            // The new modifier goes to the head of the bone's list, and the old head is linked
            // back to it, so modifiers already there are kept.
            m->pst_Next = bone->pst_Extended->pst_Modifiers;
            if (m->pst_Next) m->pst_Next->pst_Prev = m;
            bone->pst_Extended->pst_Modifiers = m;
            modifiers.push_back(m);
        }
        source = Object("Outfit");
    }
    std::vector<int> Inactive() const {
        std::vector<int> v;
        // Reduced to 0 or 1 so that other flag bits do not disturb the comparison.
        for (const MDF_tdst_Modifier* m : modifiers) v.push_back((m->ul_Flags & MDF_C_Inactive) ? 1 : 0);
        return v;
    }
    std::vector<MDF_tdst_Modifier*> modifiers;
    OBJ_tdst_GameObject* source = nullptr;
};

TEST_F(EquipmentModifiers, StateOneSwitchesTheLowerBodyPartsAndStateFiveLeavesThem) {
    ASSERT_NO_FATAL_FAILURE(Load(1));
    Tarvo_fn_ApplyEquipmentState(hero, source, 0);
    // State 1 makes bones 54 to 57 inactive and leaves 50 to 53 active.
    EXPECT_EQ(Inactive(), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1}));
    SetInt(source, "mi_W7", 5);
    Tarvo_fn_ApplyEquipmentState(hero, source, 0);
    // The new state is recorded even though no modifier changes for it.
    EXPECT_EQ(GetInt(hero, "mi_EquipmentState"), 5);
    EXPECT_EQ(Inactive(), (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1})) << "state 5 has no row";
    SetInt(source, "mi_W7", 2);
    Tarvo_fn_ApplyEquipmentState(hero, source, 0);
    // Bone 57 becomes active again, so a state with a row switches parts on as well as off.
    EXPECT_EQ(Inactive(), (std::vector<int>{1, 1, 0, 0, 1, 1, 1, 0}));
    // Undressed: every one inactive.
    Tarvo_fn_ApplyEquipmentState(hero, nullptr, -1);
    EXPECT_EQ(Inactive(), (std::vector<int>(8, 1)));
}

}  // namespace
