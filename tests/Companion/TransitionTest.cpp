// The companion's orient-to-object transitions, the start of a fall and
// the stretching of an action item.

#include <gtest/gtest.h>

#include <cmath>

#include "Companion/CompanionFixture.h"
#include "GameScripts/Companion/NALtransition.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

// Runs her orient-to-object transitions frame by frame and checks where she stands, which way she
// looks, and which action and tracks she ends with. A test first sets the number of transitions,
// then fills entry 0, then starts it; the transition occupies track 1 while RunFrames passes the
// time, and track 1 is empty again once it is over. The last two tests call the action duration
// and the jump, fall and walk functions directly. Gravity is off in all of them, so a change of
// place comes from the code under test.
constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
// Stands for no target: as a place it keeps her where she is, and some tests also pass it for the
// sight and up vectors.
const MATH_tdst_Vector kNone{100000.0f, 100000.0f, 100000.0f};

class Transition : public CompanionTest {
protected:
    void Start() {
        World w;
        w.orders = 0;
        w.at = {0.0f, 0.0f, 0.0f};
        Build(w);
        // No gravity: only the transition moves her.
        const MATH_tdst_Vector null{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_DYNGravitySet_C(her, &null);
    }
    MATH_tdst_Vector Pos() const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(her, &p);
        return p;
    }
    MATH_tdst_Vector SightOf() const {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(her, &s);
        return s;
    }
};

// 0.05 s is one and a half frames at 1/30 s, so the second frame goes past the end and has to land
// exactly on the target instead of overshooting.
TEST_F(Transition, AShortStepReachesItsTargetWithinTwoSlowFrames) {
    Start();
    const MATH_tdst_Vector to{1.0f, 2.0f, 0.0f}, sight{1.0f, 0.0f, 0.0f};
    // Comes before the entry is filled, as it stores the count and puts the step back to 0.
    Nalith_fn_SetNbBhv_OrientToObjectTransitions(her, 1);
    // Action 3 is for the start and action 4 for the end; the Combat track is handed to track 2
    // when the transition is over.
    Nalith_fn_TransitionToBhv_OrientToObject(her, 0, &to, &sight, &kUp, 0.05f, 3, 0, Fn(Nalith_C_Key_trk_Combat), 4);
    Nalith_fn_StartTransition(her, 1, 1);
    EXPECT_EQ(Action(), 3);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_Transition, 0);
    EXPECT_EQ(TrackOf(1), Fn(Nalith_C_Key_trk_Transition));
    // Two frames at 1/30 s are four of the test's.
    RunFrames(4);
    const MATH_tdst_Vector p = Pos();
    EXPECT_NEAR(p.x, 1.0f, 1e-3f);
    EXPECT_NEAR(p.y, 2.0f, 1e-3f);
    EXPECT_NEAR(SightOf().x, 1.0f, 1e-3f);
    EXPECT_EQ(Action(), 4) << "the end action";
    EXPECT_EQ(TrackOf(1), nullptr);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Combat)) << "the track for afterwards";
    EXPECT_EQ(GetInt(her, "mi_Flags") & Nalith_C_Flag_Transition, 0);
}

// After 30 of the 60 frames she is at x = 1 of 2, and her sight, turning from +y to +x, stands at
// 45 degrees.
TEST_F(Transition, HalfwayAtHalfTheTime) {
    Start();
    const MATH_tdst_Vector to{2.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector sight{1.0f, 0.0f, 0.0f}, start_sight{0.0f, 1.0f, 0.0f};
    AI_EvalFunc_OBJSightBankingSet_C(her, &start_sight, &kUp);
    Nalith_fn_SetNbBhv_OrientToObjectTransitions(her, 1);
    Nalith_fn_TransitionToBhv_OrientToObject(her, 0, &to, &sight, &kUp, 1.0f, -1, 0, nullptr, -1);
    Nalith_fn_StartTransition(her, 1, 1);
    RunFrames(30);
    // She covers 2 m in 1 s, about 0.033 m a frame, so the tolerance forgives one frame of
    // difference but not two.
    EXPECT_NEAR(Pos().x, 1.0f, 0.05f);
    const MATH_tdst_Vector s = SightOf();
    EXPECT_NEAR(std::atan2(s.y, s.x), 3.14159f / 4.0f, 0.05f) << "half the turn";
}

TEST_F(Transition, TheNoneTargetKeepsHerPlace) {
    Start();
    Place(her, {1.0f, 1.0f, 0.0f});
    const MATH_tdst_Vector sight{-1.0f, 0.0f, 0.0f};
    Nalith_fn_SetNbBhv_OrientToObjectTransitions(her, 1);
    // Taken literally, this place would send her 100 km away; just the sight is to change here.
    Nalith_fn_TransitionToBhv_OrientToObject(her, 0, &kNone, &sight, &kUp, 0.1f, -1, 0, nullptr, -1);
    Nalith_fn_StartTransition(her, 1, 1);
    // The transition takes 6 frames, so 10 leave it finished.
    RunFrames(10);
    EXPECT_NEAR(Pos().x, 1.0f, 1e-3f);
    EXPECT_NEAR(Pos().y, 1.0f, 1e-3f);
    EXPECT_NEAR(SightOf().x, -1.0f, 1e-3f);
}

// Bad counts and times are reported, then kept inside what the arrays hold
// and what a division allows.
TEST_F(Transition, BadCountsAndTimes) {
    Start();
    const struct {
        int n, stored;
        bool reported;
    } cases[] = {{1, 1, false}, {0, 1, true}, {3, 1, true}, {-2, 1, true}};
    // A rejected count is stored as 1, whether it is too small or too large: 0, 3 and -2 all end
    // as 1.
    for (const auto& c : cases) {
        // Empties the reports first, so that the check below sees those of this case alone.
        TakeReports();
        Nalith_fn_SetNbBhv_OrientToObjectTransitions(her, c.n);
        EXPECT_EQ(GetInt(her, "mi_TransCount"), c.stored) << c.n;
        EXPECT_EQ(GetInt(her, "mi_TransStep"), 0);
        EXPECT_EQ(!TakeReports().empty(), c.reported) << c.n;
    }
    const MATH_tdst_Vector to{0.0f, 3.0f, 0.0f};
    // A time of 0 would divide by zero when the progress is worked out; it must be reported and
    // still give a transition that ends.
    Nalith_fn_TransitionToBhv_OrientToObject(her, 0, &to, &kNone, &kNone, 0.0f, -1, 0, nullptr, 6);
    EXPECT_TRUE(Reported("Nalith->fn_TransitionToBhv_OrientToObject : f_Time <= 0.0."));
    Nalith_fn_StartTransition(her, 1, 1);
    RunFrames(1);
    EXPECT_NEAR(Pos().y, 3.0f, 1e-3f) << "over on its first frame";
    // Start and target x are both 0, where a bad division would show as a value that is not
    // finite.
    EXPECT_TRUE(std::isfinite(Pos().x));
    EXPECT_EQ(TrackOf(1), nullptr);
    EXPECT_EQ(Action(), 6);
}

TEST_F(Transition, ATurningSupportCarriesTheTarget) {
    Start();
    OBJ_tdst_GameObject* support = orders.empty() ? Object("Target") : orders[0];
    const MATH_tdst_Vector at{4.0f, 4.0f, 0.0f}, facing{1.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(support, &at);
    AI_EvalFunc_OBJSightBankingSet_C(support, &facing, &kUp);
    Place(her, {4.0f, 4.0f, 0.0f});
    // She is attached before the transition is set up, so that the target can be held relative to
    // the support.
    AI_EvalFunc_OBJFatherSet_C(her, support);
    // The target lies 2 m along x from the support.
    const MATH_tdst_Vector to{6.0f, 4.0f, 0.0f};
    Nalith_fn_SetNbBhv_OrientToObjectTransitions(her, 1);
    Nalith_fn_TransitionToBhv_OrientToObject(her, 0, &to, &kNone, &kNone, 0.5f, -1, 0, nullptr, -1);
    Nalith_fn_StartTransition(her, 1, 1);
    // 10 of the 30 frames: the support turns while the transition is still running, and the 30
    // frames below are more than the rest needs.
    RunFrames(10);
    // The support turns a quarter turn about its place.
    const MATH_tdst_Vector turned{0.0f, 1.0f, 0.0f};
    AI_EvalFunc_OBJSightBankingSet_C(support, &turned, &kUp);
    RunFrames(30);
    EXPECT_EQ(TrackOf(1), nullptr);
    const MATH_tdst_Vector p = Pos();
    // The target's offset (2, 0) from the support turns with it into (0, 2), giving (4, 6). A
    // target fixed in the world would have left her at (6, 4).
    EXPECT_NEAR(p.x, 4.0f, 0.05f);
    EXPECT_NEAR(p.y, 6.0f, 0.05f);
}

TEST_F(Transition, ActionDurationAndItsCap) {
    Start();
    AI_EvalFunc_ACTActionSet_C(her, 3);
    const float natural = AI_EvalFunc_ANILayerFrequencyGet_C(her, 0);
    // With a natural frequency of 0 the expected values would be 0 too, and the checks would prove
    // nothing.
    ASSERT_GT(natural, 0.0f);
    const struct {
        float seconds, expected;
    } cases[] = {{2.0f, natural / 2.0f}, {0.0f, natural / 2.0f}, {-1.0f, natural / 2.0f}};
    // The order of the cases matters: 0 and -1 leave the frequency alone, so they expect the half
    // that the 2 s case has set.
    for (const auto& c : cases) {
        Nalith_fn_SetActionDuration(her, c.seconds);
        EXPECT_NEAR(AI_EvalFunc_ANILayerFrequencyGet_C(her, 0), c.expected, 1e-3f) << c.seconds;
    }
    // By the same division this would be 10000 times the natural frequency; it is held at 255.
    Nalith_fn_SetActionDuration(her, 1e-4f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_ANILayerFrequencyGet_C(her, 0), 255.0f);
}

TEST_F(Transition, FallStartAndBackToWalk) {
    Start();
    Nalith_fn_StartJumpOrFall(her, 20, 0, 0, -1, 0, 0);
    EXPECT_EQ(GetInt(her, "mi_State"), 2);
    EXPECT_EQ(Action(), 20);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Fall));
    EXPECT_EQ(AI_EvalFunc_DYNFlagsGet_C(her) & 0x40000000, 0);
    // Called while she is still in the fall, without a return to walking between: the track
    // changes from Fall to Jump.
    Nalith_fn_StartJumpOrFall(her, 18, 1, 1, -1, 0, 0);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Jump));
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_ComputeJump, 0);
    // Has to undo what the start of the fall changed: the state, track 2 and the dynamics flag
    // that was cleared. The action given is also kept as her move action.
    Nalith_fn_BackToWalk(her, 5);
    EXPECT_EQ(GetInt(her, "mi_State"), 1);
    EXPECT_EQ(GetInt(her, "mi_SubState"), 1000);
    EXPECT_EQ(GetInt(her, "mi_MoveAction"), 5);
    EXPECT_EQ(Action(), 5);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
    EXPECT_NE(AI_EvalFunc_DYNFlagsGet_C(her) & 0x40000000, 0);
}

}  // namespace
