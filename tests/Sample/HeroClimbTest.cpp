// The harbour's hero at the mooring post near the quay's north end, under
// the sample's own input script (hero-climb.input) on a steady 1/60 s
// clock: he runs into the post and takes hold of it, climbs it, and jumps
// off back to the quay, judged by his model's state and his place.

#include <cmath>
#include <cstring>

#include <SDL.h>

#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"

namespace sampletest {
namespace {

constexpr int32_t kStanding = 3, kInTheAir = 4, kOnColumn = 9;
constexpr int32_t kColumnMove = 1093;
constexpr int32_t kJumpOff = 249;
constexpr int32_t kMoving = 1031;
// The mooring post's axis, and how near his feet come to it when he walks
// into it (his body's radius and its own).
constexpr float kPostX = 5.8f, kPostY = 9.1f;
constexpr float kReach = 0.85f;

class SampleClimb : public ScriptedHarbour {
protected:
    int32_t Int(int32_t offset) const {
        int32_t v;
        std::memcpy(&v, ai_->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    int32_t State() const { return Int(Tarvo_mi_BehaviourState); }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero_); }
    const MATH_tdst_Vector& At() const { return hero_->pst_Matrices[0].T; }

    OBJ_tdst_GameObject* hero_ = nullptr;
    AI_Instance* ai_ = nullptr;
};

TEST_F(SampleClimb, TheKeyboardTakesHimUpThePostAndOffIt) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);

    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-climb.input"));

    // W from 200 (with D for three seconds): he walks north-east, then
    // north-north-east into the post and takes hold of it within a second of
    // reaching it.
    StepTo(199);
    ASSERT_EQ(State(), kStanding);
    int reached = 0;
    ASSERT_TRUE(StepUntil(780, [&] {
        const float dx = At().x - kPostX, dy = At().y - kPostY;
        if (!reached && std::sqrt(dx * dx + dy * dy) < kReach) reached = frame_;
        return State() == kOnColumn && Int(Tarvo_mi_MoveId) == kColumnMove;
    })) << "no hold; state " << State() << " at " << At().x << " " << At().y;
    ASSERT_NE(reached, 0);
    EXPECT_LE(frame_ - reached, 60);
    const float held_at = At().z;

    // W still held: he climbs; at its release he is higher and still on it.
    StepTo(799);
    EXPECT_EQ(State(), kOnColumn);
    EXPECT_GT(At().z, held_at + 0.5f);
    StepTo(859);
    EXPECT_EQ(State(), kOnColumn);
    const float before_jump = At().z;
    EXPECT_GT(before_jump, held_at + 0.5f) << "he slid down while holding on";

    // Space: he jumps off with 249, then lands and moves on foot again.
    EXPECT_TRUE(StepUntil(870, [&] { return State() == kInTheAir && Action() == kJumpOff; }))
        << "state " << State() << " action " << Action();
    EXPECT_TRUE(StepUntil(980, [&] { return State() == kStanding; })) << "state " << State();
    EXPECT_EQ(Int(Tarvo_mi_MoveId), kMoving);
    EXPECT_NEAR(At().z, 0.0f, 0.02f);
}

}  // namespace
}  // namespace sampletest
