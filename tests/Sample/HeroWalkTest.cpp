// The harbour's hero under the keyboard: the sample's own input script plays
// its keys through the input layer's device path, frame by frame on a steady
// 1/60 s clock, and the hero's model answers as a player would see it.

#include <cmath>
#include <cstring>

#include <SDL.h>

#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"

namespace sampletest {
namespace {

class SampleHero : public ScriptedHarbour {
protected:
    int32_t Int(int32_t offset) const {
        int32_t v;
        std::memcpy(&v, ai_->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero_); }
    MATH_tdst_Vector Sight() const {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(hero_, &s);
        return s;
    }

    OBJ_tdst_GameObject* hero_ = nullptr;
    AI_Instance* ai_ = nullptr;
};

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The script's frames count from the harbour's first frame here (the game
// counts its logo pictures too): W 200-320, Shift+W 360-441, W 480-540
// then S 540-560, E at 1300.
TEST_F(SampleHero, TheKeyboardWalksRunsAndTurnsHimAndHeDrawsHisSword) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);

    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-walk.input"));

    StepTo(199);
    EXPECT_EQ(Int(Tarvo_mi_BehaviourState), 3);
    EXPECT_NE(Action(), -1);  // standing, or one of his idle steps
    const MATH_tdst_Vector start = hero_->pst_Matrices[0].T;
    const MATH_tdst_Vector first_sight = Sight();

    // W held two seconds: moving, and running by the end, along his sight.
    StepTo(319);
    EXPECT_EQ(Int(Tarvo_mi_BehaviourState), 3);
    EXPECT_EQ(Int(Tarvo_mi_MoveId), 1031);
    EXPECT_EQ(Action(), 4);
    const MATH_tdst_Vector& at = hero_->pst_Matrices[0].T;
    const MATH_tdst_Vector moved{at.x - start.x, at.y - start.y, at.z - start.z};
    EXPECT_GT(Dot(moved, first_sight), 1.5f);

    // Shift and W: the slow walk.
    StepTo(439);
    EXPECT_EQ(Action(), 3);

    // W, then S: the stick turns round, and within a tenth of a second (the
    // smoothed stick sweeps round over a few frames) he turns at a run.
    StepTo(539);
    ASSERT_EQ(Action(), 4);
    const MATH_tdst_Vector before_turn = Sight();
    int turned_at = 0;
    while (frame_ < 548 && !turned_at) {
        Step();
        if (Action() == 14) turned_at = frame_;
    }
    EXPECT_NE(turned_at, 0) << "no quick turn";
    EXPECT_LE(turned_at, 546);
    // His facing goes after the stick: it has left the way he ran.
    StepTo(559);
    EXPECT_LT(Dot(Sight(), before_turn), 0.9f);

    // Released: through the stop's short move to standing, and after the
    // 10 s idle wait the idle sequence moves to its next step.
    StepTo(620);
    EXPECT_EQ(Action(), 1);
    EXPECT_EQ(Int(Tarvo_mi_IdleStage), 0);
    StepTo(1290);
    EXPECT_GT(Int(Tarvo_mi_IdleStage), 0);
    EXPECT_NE(Action(), -1);

    // E: the sword is drawn as a secondary action.
    EXPECT_EQ(Int(Tarvo_mb_WeaponDrawn), 0);
    StepTo(1302);
    EXPECT_EQ(AI_EvalFunc_ACTSecondaryActionGet_C(hero_), 440);
    EXPECT_EQ(Int(Tarvo_mb_WeaponDrawn), 1);
}

}  // namespace
}  // namespace sampletest
