// The enemy brain's target measures: the five-sample means of the target's
// offset and speed, and the layout slot with its bands.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "EnemyFixture.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainMeasures.h"

namespace {

using enemytest::BrainTest;

class Measures : public BrainTest {
protected:
    void Start() {
        AddGuard({1.0f, 2.0f, 0.0f});
        AddPlain("Foe", {4.0f, 2.0f, 0.0f});
        {
            scriptmodel::ModelObject director_object;
            director_object.name = "Director";
            director_object.layout = "ActorDirector";
            director_object.position = {0.0f, -17.0f, 0.0f};
            director_object.key = EnemyBrain_C_Obj_ActorDirector;
            // Another model's frame: the director is not idle unless a test says so.
            director_object.values = {"mi_Busy 1"};
            Add(director_object);
        }
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        SetVector(guard, "mv_Position", {1.0f, 2.0f, 0.0f});
    }
};

TEST_F(Measures, TheOffsetMeanCountsTheNewestAndTheSpeedMeanTheFourBefore) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const MATH_tdst_Vector v{2.0f, -4.0f, 7.0f};
    for (int i = 0; i < 5; ++i) {
        MATH_tdst_Vector offset = v;
        EnemyBrain_fn_AverageTargetOffset(guard, &offset);
        EXPECT_EQ(offset.z, 0.0f) << "flattened in place";
        EnemyBrain_fn_AverageTargetSpeed(guard, &v);
        const MATH_tdst_Vector mean = GetVector(guard, "mv_MeanTargetSpeed");
        // From an empty history: the first call gives 0, then a fifth more each.
        EXPECT_FLOAT_EQ(mean.x, 0.2f * float(i) * v.x) << i;
        EXPECT_FLOAT_EQ(mean.z, 0.2f * float(i) * v.z) << i;
    }
    const MATH_tdst_Vector mean = GetVector(guard, "mv_MeanTargetOffset");
    EXPECT_FLOAT_EQ(mean.x, 2.0f);
    EXPECT_FLOAT_EQ(mean.y, -4.0f);
    EXPECT_EQ(mean.z, 0.0f);
    EXPECT_FLOAT_EQ(GetFloat(guard, "mf_MeanTargetDistance"), std::sqrt(20.0f));
    const MATH_tdst_Vector speed = GetVector(guard, "mv_MeanTargetSpeed");
    EXPECT_FLOAT_EQ(speed.x, 0.8f * v.x) << "four of five samples count";
    EXPECT_FLOAT_EQ(speed.y, 0.8f * v.y);
}

TEST_F(Measures, TheLayoutSlotGivesTheDestinationOffsetsAndBands) {
    AddPlain("Marker", {1.6f, 2.0f, 0.0f});
    AddPlain("OtherA", {4.0f, 0.0f, 0.0f});
    AddPlain("OtherB", {6.0f, 2.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Start());
    OBJ_tdst_GameObject* director = Object(EnemyBrain_C_Obj_ActorDirector);
    // Without a target nothing changes.
    SetInt(guard, "mi_LayoutSlot", 4);
    SetVector(guard, "mv_LayoutDestination", {9.0f, 9.0f, 9.0f});
    SetInt(director, "mi_LayoutIndex", 7);
    EnemyBrain_fn_UpdateLayoutSlot(guard);
    EXPECT_EQ(GetInt(guard, "mi_LayoutSlot"), 4);
    EXPECT_EQ(GetInt(director, "mi_LayoutIndex"), 7) << "no request made";
    // A foe without a ring: no slot; just beyond its own place, away from
    // the target; bands kept.
    SetObject(guard, "mo_Target", Object("Foe"));
    SetVector(guard, "mv_AwayFromTarget", {-3.0f, 0.0f, 0.0f});
    SetFloat(guard, "mf_DepthBand", 0.35f);
    EnemyBrain_fn_UpdateLayoutSlot(guard);
    EXPECT_EQ(GetInt(director, "mi_LayoutIndex"), -1) << "the request asked for the layout index";
    EXPECT_EQ(GetInt(guard, "mi_LayoutSlot"), -1);
    EXPECT_FLOAT_EQ(GetVector(guard, "mv_LayoutDestination").x, 1.0f - 0.0003f);
    EXPECT_EQ(GetFloat(guard, "mf_DepthBand"), 0.35f);
    // The foe's ring of four slots turned by 0.35 pi, two of them held by
    // others: the guard, due west of the foe, stands at 0.3 of slot 1.
    SetObject(guard, "mo_Me", guard);
    SetObject(director, "mk_Target0", Object("Foe"));
    SetInt(director, "mi_SlotCount0", 4);
    SetFloat(director, "mf_SegmentBuilt0", 8.0f);
    SetFloat(director, "mf_RingAngle0", 0.35f * 3.1415927f);
    SetObject(director, "mak_SlotMarkers", Object("Marker"), 1);
    SetObject(director, "mak_SlotHolder", Object("OtherA"), 0);
    SetObject(director, "mak_SlotHolder", Object("OtherB"), 3);
    EnemyBrain_fn_UpdateLayoutSlot(guard);
    EXPECT_EQ(GetInt(guard, "mi_LayoutSlot"), 0) << "a place on the ring, the attack layout";
    EXPECT_EQ(GetObject(director, "mak_SlotHolder", 1), guard);
    const MATH_tdst_Vector d = GetVector(guard, "mv_LayoutDestination");
    EXPECT_FLOAT_EQ(d.x, 1.6f) << "the slot's marker";
    EXPECT_FLOAT_EQ(d.y, 2.0f);
    // Depth: (3 to the foe - 0.6 to the slot) / (8 / 2) = 0.6, less 0.5.
    EXPECT_NEAR(GetFloat(guard, "mf_LayoutDepth"), 0.1f, 1e-5f);
    EXPECT_NEAR(GetFloat(guard, "mf_LayoutLateral"), 0.3f, 1e-5f);
    EXPECT_NEAR(GetFloat(guard, "mf_LayoutSignedDistance"), 0.6f, 1e-5f);
    EXPECT_NEAR(GetFloat(guard, "mf_LayoutExtra"), 0.15f * 3.1415927f - 0.5f, 1e-5f);
    EXPECT_EQ(GetFloat(guard, "mf_DepthBand"), 0.2f);
    EXPECT_EQ(GetFloat(guard, "mf_LateralBand"), 0.35f) << "0.2 to 0.35 with depth band 0.2";
}

TEST_F(Measures, BandsByTheirRanges) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        float depth, lateral;
        float depth_band;
        std::set<float> lateral_bands;  // the ones a draw may give
    } cases[] = {
        {0.1f, 0.1f, 0.2f, {0.2f, -1.0f}},
        {0.3f, 0.1f, 0.35f, {-1.0f}},
        {0.3f, 0.3f, 0.35f, {0.35f, -1.0f}},
        {-0.1f, -0.3f, 0.2f, {0.35f}},
        {5.0f, 5.0f, 9999.0f, {9999.0f}},
        {10000.0f, 10000.0f, -1.0f, {-1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.lateral);
        std::set<float> seen;
        for (int draw = 0; draw < 64; ++draw) {
            SetFloat(guard, "mf_LayoutDepth", c.depth);
            SetFloat(guard, "mf_LayoutLateral", c.lateral);
            EnemyBrain_fn_SetLayoutBands(guard);
            EXPECT_EQ(GetFloat(guard, "mf_DepthBand"), c.depth_band);
            seen.insert(GetFloat(guard, "mf_LateralBand"));
        }
        EXPECT_EQ(seen, c.lateral_bands);
    }
}

}  // namespace
