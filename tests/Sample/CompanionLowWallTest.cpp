// The companion sent across the low wall near the quay's east edge: her
// path runs straight through it, the wall stops her, and she climbs over
// it by its height (1 m: the climb for 1 to 1.8 m; below a metre the lower
// one), walks on across its top and drops off its far side with the landing
// of a fall of a metre, then walks on to her goal.

#include <algorithm>
#include <cmath>
#include <vector>

#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Companion/NALmodelLayout.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// The wall's middle, the unit vector across it from its south-west face to
// its north-east one, its half thickness and its top.
constexpr float kWallX = 8.6f, kWallY = 2.5f, kAcrossX = 0.667f, kAcrossY = 0.745f;
constexpr float kWallHalf = 0.15f, kWallTop = 1.0f;

class SampleCompanionLowWall : public ScriptedHarbour {
protected:
    float Across(OBJ_tdst_GameObject* o) const {
        const MATH_tdst_Vector& p = o->pst_Matrices[0].T;
        return (p.x - kWallX) * kAcrossX + (p.y - kWallY) * kAcrossY;
    }
};

TEST_F(SampleCompanionLowWall, SheClimbsOverItAndDropsOffItsFarSide) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* her = Loaded("Companion");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_NE(her, nullptr);
    ASSERT_NE(hero, nullptr);
    StepTo(150);  // she is down from her crate stack

    // She stands 1.8 m before its south-west face, facing it; she is sent
    // to the hero, 2 m beyond its other face.
    const MATH_tdst_Vector across{kAcrossX, kAcrossY, 0.0f};
    PlaceAt(hero, {kWallX + 2.0f * kAcrossX, kWallY + 2.0f * kAcrossY, 0.0f}, across);
    PlaceAt(her, {kWallX - 1.8f * kAcrossX, kWallY - 1.8f * kAcrossY, 0.0f}, across);
    Nalith_fn_GoToObject(her, hero);

    std::vector<int32_t> seen;
    int32_t climb = 0, expected = 0;
    float climb_from = 0.0f, peak = -1.0f, top_z = -1.0f, facing = 0.0f;
    const bool landed = StepUntil(frame_ + 600, [&] {
        const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(her);
        if (seen.empty() || seen.back() != a) seen.push_back(a);
        const float z = her->pst_Matrices[0].T.z;
        if ((a == 84 || a == 85 || a == 86) && climb == 0) {
            climb = a;
            climb_from = Across(her);
            expected = kWallTop - z < 1.0f ? 84 : 85;
        }
        if (climb != 0 && a == climb) {
            facing = -her->pst_Matrices[0].Jx * kAcrossX - her->pst_Matrices[0].Jy * kAcrossY;
            peak = std::max(peak, z);
        }
        // Walking on along its top.
        if (climb != 0 && (a == 3 || a == 4 || a == 5) && std::fabs(Across(her)) <= kWallHalf) top_z = z;
        return a == 109;
    });
    ASSERT_NE(climb, 0) << "she never climbed; actions seen: " << seen.size();
    EXPECT_EQ(climb, expected) << "the climb for the wall's height";
    EXPECT_LT(climb_from, -kWallHalf) << "from its near side";
    EXPECT_GT(facing, 0.9f) << "turned to the wall";
    EXPECT_GT(peak, kWallTop) << "up past its top";
    EXPECT_NEAR(top_z, kWallTop, 0.05f) << "then on its top";
    ASSERT_TRUE(landed) << "no landing";

    // Walked before, the climb, then on (run or walk), the fall's action
    // (20), the landing (109), in that order.
    const auto at = [&](int32_t a) { return std::find(seen.begin(), seen.end(), a) - seen.begin(); };
    EXPECT_TRUE(at(3) < at(climb) || at(4) < at(climb));
    EXPECT_LT(at(climb), at(20));
    EXPECT_LT(at(20), at(109));
    EXPECT_EQ(seen.back(), 109);

    // Down on the far side, she walks on to him.
    EXPECT_GT(Across(her), kWallHalf + 0.3f);
    StepTo(frame_ + 120);
    EXPECT_NEAR(her->pst_Matrices[0].T.z, 0.0f, 0.05f);
    EXPECT_GT(Across(her), kWallHalf + 0.3f);
    EXPECT_LT(Apart(her, hero), 1.5f);
}

}  // namespace
}  // namespace sampletest
