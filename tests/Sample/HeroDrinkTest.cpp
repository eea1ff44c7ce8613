// The harbour's hero in the shallow pool by the loose crate, under the
// sample's input script (hero-drink.input) on a steady 1/60 s clock: a
// hurt takes his life to 40, and the action button held makes him drink
// from the pool, sip after sip, until his life is full.

#include <cstring>
#include <vector>

#include <SDL.h>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace sampletest {
namespace {

constexpr int32_t kStanding = 3;

class SampleDrink : public ScriptedHarbour {
protected:
    int32_t Int(int32_t offset) const {
        int32_t v;
        std::memcpy(&v, ai_->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero_); }
    OBJ_tdst_GameObject* hero_ = nullptr;
    AI_Instance* ai_ = nullptr;
};

TEST_F(SampleDrink, HurtHeDrinksFromThePoolUntilHisLifeIsFull) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    ASSERT_NE(Loaded("PoolFloor"), nullptr);
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-drink.input"));

    // In the pool, a metre north of the crate, facing west.
    StepTo(100);
    ASSERT_EQ(Int(Tarvo_mi_BehaviourState), kStanding);
    const MATH_tdst_Vector at{2.0f, -2.0f, 0.1f}, west{-1.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJPosSet_C(hero_, &at);
    AI_EvalFunc_COLPrevMatrixPosSet_C(hero_, &at);
    AI_EvalFunc_OBJSightBankingSet_C(hero_, &west, &up);
    StepTo(130);
    ASSERT_EQ(Int(Tarvo_mi_Life), 100);

    // A blow of 60 from the front.
    AI_tdst_AttackId blow;
    blow.i_Category = 4;
    blow.i_SubKind = 1;
    blow.i_Direction = 1;
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_MSGSendFull_C(hero_, 1, nullptr, nullptr, &zero, &zero, 60.0f, 0.0f, AI_i_PackAttackId(blow), 0);
    StepTo(140);
    EXPECT_EQ(Int(Tarvo_mi_Life), 40);
    ASSERT_TRUE(StepUntil(399, [&] { return Int(Tarvo_mi_BehaviourState) == kStanding; }))
        << "still hurt: state " << Int(Tarvo_mi_BehaviourState);

    // The button held from 400: the drinking actions in turn, his life up by
    // 30 at each sip, and full at the end.
    std::vector<int32_t> actions;
    std::vector<int32_t> lives;
    while (frame_ < 700) {
        Step();
        const int32_t a = Action();
        if (a >= 378 && a <= 380 && (actions.empty() || actions.back() != a)) {
            actions.push_back(a);
            lives.push_back(Int(Tarvo_mi_Life));
        }
    }
    EXPECT_EQ(actions, (std::vector<int32_t>{378, 379, 380}));
    EXPECT_EQ(lives, (std::vector<int32_t>{40, 70, 100}));
    EXPECT_EQ(Int(Tarvo_mi_Life), 100);
    EXPECT_EQ(Int(Tarvo_mi_BehaviourState), kStanding) << "on his feet again";
}

}  // namespace
}  // namespace sampletest
