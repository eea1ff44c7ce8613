// The harbour's hero at the flight of stone steps west of the climbing
// course, under the sample's input script (hero-steps.input) on a steady
// 1/60 s clock: the script walks him to the foot of the flight; standing
// across the edge between two steps, his feet find each its own step and
// his pelvis drops.

#include <cmath>
#include <cstring>

#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace sampletest {
namespace {

constexpr int32_t kStanding = 3;
// The steps' tops and where the edge between the first and the second runs.
constexpr float kStep = 0.3f, kSecondStepTop = 0.6f, kFirstEdgeY = 8.8f;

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

    // The walk ends at the foot of the flight, its first step in his way.
    StepTo(1130);
    ASSERT_EQ(Var<int32_t>(Tarvo_mi_BehaviourState), kStanding);
    const MATH_tdst_Vector foot_of_flight = At(hero_);
    EXPECT_GT(foot_of_flight.x, -9.6f);
    EXPECT_LT(foot_of_flight.x, -7.8f);
    EXPECT_GT(foot_of_flight.y, 7.4f);
    EXPECT_LT(foot_of_flight.y, 8.2f);
    EXPECT_NEAR(foot_of_flight.z, 0.0f, 0.01f);

    // Up on the second step, facing west, a few centimetres past its edge:
    // his left foot over the first step, the right over the second.
    const MATH_tdst_Vector at{-8.7f, kFirstEdgeY + 0.06f, kSecondStepTop}, west{-1.0f, 0.0f, 0.0f},
        up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJPosSet_C(hero_, &at);
    AI_EvalFunc_COLPrevMatrixPosSet_C(hero_, &at);
    AI_EvalFunc_OBJSightBankingSet_C(hero_, &west, &up);
    StepTo(1230);
    ASSERT_EQ(Var<int32_t>(Tarvo_mi_FootIKMode), 1);
    const MATH_tdst_Vector root = At(hero_);
    EXPECT_NEAR(root.x, at.x, 0.01f) << "the feet move, not the hero";
    EXPECT_NEAR(root.y, at.y, 0.01f);
    EXPECT_NEAR(root.z, at.z, 0.01f);
    const float z0 = At(feet[0]).z, z1 = At(feet[1]).z;
    const float high = std::fmax(z0, z1), low = std::fmin(z0, z1);
    EXPECT_NEAR(high - low, kStep, 0.02f) << "feet at " << z0 << " and " << z1;
    EXPECT_NEAR(high, kSecondStepTop + 0.05f, 0.02f);
    EXPECT_NEAR(low, kSecondStepTop - kStep + 0.05f, 0.02f);
    // The lower foot is the one over the first step, south of the edge.
    const OBJ_tdst_GameObject* lower = z0 < z1 ? feet[0] : feet[1];
    EXPECT_LT(At(lower).y, kFirstEdgeY);

    // The pelvis comes down by half the rise the feet make along the line
    // between them, 0.3 over 0.24 across.
    const float goal = 0.5f * kStep / std::sqrt(kStep * kStep + 0.24f * 0.24f);
    const float offset = Var<MATH_tdst_Vector>(Tarvo_mv_PelvisOffset).z;
    EXPECT_NEAR(offset, goal, 0.03f);
    EXPECT_NEAR(At(pelvis).z, root.z + 1.0f - offset, 0.02f);
}

}  // namespace
}  // namespace sampletest
