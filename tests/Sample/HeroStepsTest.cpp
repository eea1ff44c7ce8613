// The harbour's hero at the flight of stone steps west of the climbing
// course, under the sample's input script (hero-steps.input) on a steady
// 1/60 s clock: the script walks him up onto the flight and turns him to
// stand across the edge between two steps; his feet find each its own step
// and his pelvis drops.

#include <cmath>
#include <cstring>

#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace sampletest {
namespace {

constexpr int32_t kStanding = 3;
// The steps' tops, the flight's sides, the first step's front edge and where
// the edge between the first and the second runs.
constexpr float kStep = 0.3f, kSecondStepTop = 0.6f;
constexpr float kFlightWest = -9.6f, kFlightEast = -7.8f, kFirstStepSouth = 8.2f, kFirstEdgeY = 8.8f;

class SampleSteps : public ScriptedHarbour {
protected:
    template <typename T>
    T Var(int32_t offset) const {
        T v;
        std::memcpy(&v, ai_->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static MATH_tdst_Vector At(const OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    OBJ_tdst_GameObject* hero_ = nullptr;
    AI_Instance* ai_ = nullptr;
};

TEST_F(SampleSteps, AcrossTwoStepsEachFootStandsOnItsOwnAndThePelvisDrops) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    for (const char* step : {"StoneStep1", "StoneStep2", "StoneStep3"}) ASSERT_NE(Loaded(step), nullptr) << step;
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);
    OBJ_tdst_GameObject* feet[2] = {AI_EvalFunc_ANIBoneObjectGet_C(hero_, 5), AI_EvalFunc_ANIBoneObjectGet_C(hero_, 6)};
    OBJ_tdst_GameObject* pelvis = AI_EvalFunc_ANIBoneObjectGet_C(hero_, 3);
    ASSERT_TRUE(feet[0] && feet[1] && pelvis);
    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-steps.input"));

    // On the quay his feet stand where his animation puts them, the pelvis
    // at its height: flat ground lowers nothing.
    StepTo(400);
    ASSERT_EQ(Var<int32_t>(Tarvo_mi_FootIKMode), 1) << "his landing asks for the feet on the ground";
    const MATH_tdst_Vector running = At(hero_);
    EXPECT_NEAR(At(feet[0]).z - running.z, 0.05f, 0.01f);
    EXPECT_NEAR(At(feet[1]).z - running.z, 0.05f, 0.01f);
    EXPECT_NEAR(Var<MATH_tdst_Vector>(Tarvo_mv_PelvisOffset).z, 0.0f, 1e-3f);

    // Up the flight on foot: the steps' rise neither stops him nor throws
    // him into the air. He lets go on the first step, then turns west and
    // steps along the flight onto the edge of the second.
    const auto off_his_feet = [&] { return Var<int32_t>(Tarvo_mi_BehaviourState) != kStanding; };
    EXPECT_FALSE(StepUntil(1104, off_his_feet)) << "at frame " << frame_;
    const MATH_tdst_Vector first_step = At(hero_);
    EXPECT_GT(first_step.y, kFirstStepSouth) << "he walked onto the flight";
    EXPECT_LT(first_step.y, kFirstEdgeY);
    EXPECT_GT(first_step.z, kStep) << "his body rose with the steps";
    EXPECT_FALSE(StepUntil(1150, off_his_feet)) << "at frame " << frame_;
    const MATH_tdst_Vector across = At(hero_);
    EXPECT_GT(across.x, kFlightWest + 0.3f);
    EXPECT_LT(across.x, kFlightEast - 0.3f);
    EXPECT_LT(across.x, first_step.x) << "his last steps took him west";
    EXPECT_NEAR(across.y, kFirstEdgeY, 0.06f);
    EXPECT_GT(across.z, kStep);
    EXPECT_LT(across.z, kSecondStepTop);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(hero_, &sight);
    EXPECT_LT(sight.x, -0.98f) << "he faces west";

    // Standing there, one foot over the first step, the other over the
    // second.
    EXPECT_FALSE(StepUntil(1230, off_his_feet)) << "at frame " << frame_;
    ASSERT_EQ(Var<int32_t>(Tarvo_mi_FootIKMode), 1);
    const MATH_tdst_Vector root = At(hero_);
    EXPECT_NEAR(root.x, across.x, 0.01f) << "the feet move, not the hero";
    EXPECT_NEAR(root.y, across.y, 0.01f);
    EXPECT_NEAR(root.z, across.z, 0.01f);
    const float z0 = At(feet[0]).z, z1 = At(feet[1]).z;
    const float high = std::fmax(z0, z1), low = std::fmin(z0, z1);
    EXPECT_NEAR(high - low, kStep, 0.02f) << "feet at " << z0 << " and " << z1;
    EXPECT_NEAR(high, kSecondStepTop + 0.05f, 0.02f);
    EXPECT_NEAR(low, kSecondStepTop - kStep + 0.05f, 0.02f);
    // The lower foot is the one over the first step, south of the edge.
    const OBJ_tdst_GameObject* lower = z0 < z1 ? feet[0] : feet[1];
    const OBJ_tdst_GameObject* higher = z0 < z1 ? feet[1] : feet[0];
    EXPECT_GT(At(lower).y, kFirstStepSouth);
    EXPECT_LT(At(lower).y, kFirstEdgeY);
    EXPECT_GT(At(higher).y, kFirstEdgeY);

    // The pelvis comes down by half the rise the feet make along the line
    // between them, 0.3 over 0.24 across.
    const float goal = 0.5f * kStep / std::sqrt(kStep * kStep + 0.24f * 0.24f);
    const float offset = Var<MATH_tdst_Vector>(Tarvo_mv_PelvisOffset).z;
    EXPECT_NEAR(offset, goal, 0.03f);
    EXPECT_NEAR(At(pelvis).z, root.z + 1.0f - offset, 0.02f);
}

}  // namespace
}  // namespace sampletest
