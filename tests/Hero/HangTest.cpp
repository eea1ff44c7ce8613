// The hero hanging from the edge world's ledge (its front at x = 3, top
// 2.3; facing it, his right is -y): the stick latch and the shimmy, the
// corner onto the side ledge at y = 4, the change onto the high-kit edge
// past y = -4, the climb up, letting go, and the ground under him.

#include "GameScripts/Hero/TarvoHang.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"

namespace {

using edgeworld::Block;
using edgeworld::EdgeWorldTest;

constexpr float kFrame = 1.0f / 60.0f;

class HeroHang : public EdgeWorldTest {
protected:
    // Hanging by the low kit from the edge `top` high at x = 3 with his hands
    // at y, facing it, in the hang idle; no pull (his hands hold him).
    // `pulled`: his pull stays on, and the hang idle's item has the flag
    // (8) that holds his height at his hands.
    void Hang(float y, float top = 2.3f, bool pulled = false) {
        scriptmodel::ModelObject h = Hero({0, 0, Tarvo_C_Key_trk_Hang, 0, 0}, 420);
        h.values = {"mb_PadInputEnabled 1", "mf_HangStickWorldAngle -1000", "mf_FallEdgeTime -100",
                    "mf_HangFromFloorTime -100", "mf_DropTime -100"};
        if (pulled) h.action_items[123] = {8};
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, {-10, 0, 0}, {1, 0, 0}));
        RunFrames(3);  // at rest: his landing's ground report is gone
        const MATH_tdst_Vector none{0, 0, 0};
        if (!pulled) AI_EvalFunc_DYNGravitySet_C(hero, &none);
        Tarvo_fn_SetHangKind(hero, 1);
        Place({2.45f, y, top - 1.4f}, {1, 0, 0});
        SetInt(hero, "mi_BehaviourState", 7);
        SetInt(hero, "mi_MoveId", 1073);
        AI_EvalFunc_ACTActionSet_C(hero, 123);
        ASSERT_EQ(GetInt(hero, "mi_HangIdleAction"), 123);
    }
    void Stick(float magnitude, float angle, float world) {
        SetFloat(hero, "mf_StickMagnitude", magnitude);
        SetFloat(hero, "mf_StickMagnitudeSmooth", magnitude);
        SetFloat(hero, "mf_StickAngle", angle);
        SetFloat(hero, "mf_StickAngleSmooth", angle);
        SetFloat(hero, "mf_StickWorldAngle", world);
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    // He let go of the hang: the drop stamps its time and puts him in the
    // air state.
    bool Dropped() const { return GetFloat(hero, "mf_DropTime") > -50.0f; }
};

// The shimmy starts only with the stick strictly between 0.5 and 2.6 rad to
// either side.
struct ShimmyCase {
    float angle;
    int32_t direction, action;
};
class HeroShimmyStart : public HeroHang, public testing::WithParamInterface<ShimmyCase> {};

TEST_P(HeroShimmyStart, TheStickAngleDecides) {
    const ShimmyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Hang(0.0f));
    Stick(0.8f, c.angle, 1.0f);
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_ShimmyDirection"), c.direction);
    EXPECT_EQ(Action(), c.action);
    EXPECT_FALSE(Dropped());
}

INSTANTIATE_TEST_SUITE_P(Angles, HeroShimmyStart,
                         testing::Values(ShimmyCase{0.51f, 1, 125}, ShimmyCase{0.5f, 0, 123},
                                         ShimmyCase{2.6f, 0, 123}, ShimmyCase{2.59f, 1, 125},
                                         ShimmyCase{-0.51f, -1, 124}, ShimmyCase{-2.6f, 0, 123}));

TEST_F(HeroHang, ACameraTurnUnderAHeldStickKeepsTheShimmy) {
    ASSERT_NO_FATAL_FAILURE(Hang(0.0f));
    Stick(0.8f, 1.0f, 0.3f);
    RunFrames(1);
    ASSERT_EQ(GetInt(hero, "mi_ShimmyDirection"), 1);
    // The camera turns: the stick now reads to his left, its world way moved
    // by 9 degrees only.
    Stick(0.8f, -1.0f, 0.3f + 0.157f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_HangStickAngle"), 1.0f);
    EXPECT_EQ(GetInt(hero, "mi_ShimmyDirection"), 1);
    // A world change of 11 degrees is a new stick.
    Stick(0.8f, -1.0f, 0.3f + 0.192f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_HangStickAngle"), -1.0f);
    EXPECT_EQ(GetInt(hero, "mi_ShimmyDirection"), -1);
    // Letting the stick go clears the latch.
    Stick(0.2f, -1.0f, 0.0f);
    RunFrames(1);
    EXPECT_EQ(GetFloat(hero, "mf_HangStickWorldAngle"), -1000.0f);
    EXPECT_EQ(GetInt(hero, "mi_ShimmyDirection"), 0);
}

// Hanging still under the pull of his set-up (25 down): his hands hold
// him, no fall speed builds up, and after two seconds he still hangs with
// his hands at the edge.
TEST_F(HeroHang, HisHandsHoldHimAgainstThePull) {
    ASSERT_NO_FATAL_FAILURE(Hang(0.0f, 2.3f, true));
    MATH_tdst_Vector pull{};
    AI_EvalFunc_DYNGravityGet_C(hero, &pull);
    ASSERT_FLOAT_EQ(pull.z, -25.0f);
    Stick(0.0f, 0.0f, 0.0f);
    for (int frame = 0; frame < 120; ++frame) {
        RunFrames(1);
        MATH_tdst_Vector speed{};
        AI_EvalFunc_DYNSpeedGet_C(hero, &speed);
        // At most the pull of the one step since the track ran.
        ASSERT_GE(speed.z, -25.0f * kFrame - 0.001f) << "frame " << frame;
        ASSERT_FALSE(Dropped()) << "frame " << frame;
    }
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1073);
    EXPECT_EQ(Action(), 123);
    EXPECT_NEAR(Where().z, 2.3f - 1.4f, 0.02f);
}

// The side ledge turns 90 degrees at y = 4: with room he goes round the
// corner, without it he stops there.
class HeroCorner : public HeroHang, public testing::WithParamInterface<bool> {};

TEST_P(HeroCorner, TheCornerNeedsRoom) {
    const bool room = GetParam();
    if (!room) extra.push_back(Block{"Crate", {3.2f, 4.3f, 0.4f}, {3.8f, 5.0f, 2.0f}, {}});
    ASSERT_NO_FATAL_FAILURE(Hang(3.6f));
    Stick(0.8f, -1.0f, 1.0f);  // to his left, toward the corner
    RunFrames(1);
    if (room) {
        EXPECT_EQ(Action(), 135) << "the low kit's left corner for a clockwise turn";
        EXPECT_EQ(GetInt(hero, "mi_ShimmyDirection"), 0);
    } else {
        EXPECT_EQ(Action(), 123) << "stopped at the corner";
    }
}

INSTANTIATE_TEST_SUITE_P(Room, HeroCorner, testing::Bool());

TEST_F(HeroHang, FromTheLowKitLedgeOntoTheHighKitEdge) {
    ASSERT_NO_FATAL_FAILURE(Hang(-3.6f));
    Stick(0.8f, 1.0f, 1.0f);  // to his right, toward y = -4
    RunFrames(1);
    EXPECT_EQ(Action(), 127);
    EXPECT_EQ(GetInt(hero, "mi_HangIdleAction"), 152) << "the high kit";
    EXPECT_EQ(GetInt(hero, "mi_GrabKind"), 8);
}

TEST_F(HeroHang, FarFromTheEdgesEndTheShimmyGoesOn) {
    ASSERT_NO_FATAL_FAILURE(Hang(-2.0f));
    Stick(0.8f, 1.0f, 1.0f);
    RunFrames(1);
    EXPECT_EQ(Action(), 125);
    EXPECT_EQ(GetInt(hero, "mi_HangIdleAction"), 123);
}

// Button 0 climbs up when there is room on top.
class HeroClimbUp : public HeroHang, public testing::WithParamInterface<bool> {};

TEST_P(HeroClimbUp, OnlyWithRoomOnTop) {
    const bool room = GetParam();
    if (!room) extra.push_back(Block{"Crate", {3.3f, -0.5f, 2.4f}, {3.9f, 0.5f, 3.5f}, {}});
    ASSERT_NO_FATAL_FAILURE(Hang(0.0f));
    HoldButton(0, true);
    RunFrames(1);
    HoldButton(0, false);
    EXPECT_EQ(Action(), room ? 128 : 129);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), room ? 1071 : 1073);
}

INSTANTIATE_TEST_SUITE_P(Room, HeroClimbUp, testing::Bool());

// Button 1 held lets go, except on an edge of kind 0x1000 (only a fresh
// press does there).
struct LetGoCase {
    const char* what;
    float y;
    bool drops;
};
class HeroLetGo : public HeroHang, public testing::WithParamInterface<LetGoCase> {};

TEST_P(HeroLetGo, ButtonOneHeld) {
    const LetGoCase& c = GetParam();
    extra.push_back(Block{"Bar", {3, 10, 0}, {4, 14, 2.3f}, {"3 10 2.3 3 14 2.3 0x1000 -1 0 0"}});
    ASSERT_NO_FATAL_FAILURE(Hang(c.y));
    // Pressed while his pad is off: from then on it is only held.
    SetInt(hero, "mb_PadInputEnabled", 0);
    HoldButton(1, true);
    RunFrames(1);
    SetInt(hero, "mb_PadInputEnabled", 1);
    RunFrames(1);
    HoldButton(1, false);
    EXPECT_EQ(Dropped(), c.drops);
    if (c.drops) {
        EXPECT_NEAR(GetFloat(hero, "mf_DropTime"), Now(), 1e-3f);
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 4);
    } else {
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 7);
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, HeroLetGo,
                         testing::Values(LetGoCase{"the ledge", 0.0f, true}, LetGoCase{"kind 0x1000", 12.0f, false}));

// The ground under a hang taken from a fall lets him go only 0.5 s after.
class HeroHangGround : public HeroHang, public testing::WithParamInterface<float> {};

TEST_P(HeroHangGround, GroundContactAfterAFallToTheEdge) {
    const float since = GetParam();
    // His feet 0.1 above the floor; the pull brings them down onto it.
    extra.push_back(Block{"Low", {3, 16, 0}, {4, 18, 1.5f}, {"3 16 1.5 3 18 1.5 0x1000A -1 0 0"}});
    ASSERT_NO_FATAL_FAILURE(Hang(17.0f, 1.5f));
    const MATH_tdst_Vector pull{0, 0, -25.0f};
    AI_EvalFunc_DYNGravitySet_C(hero, &pull);
    int grounded = 0;
    for (int frame = 0; frame < 12; ++frame) {
        SetFloat(hero, "mf_FallEdgeTime", Now() + kFrame - since);
        RunFrames(1);
        grounded += AI_EvalFunc_COLReportTest_C(hero, 0x40) != 0;
    }
    ASSERT_GT(grounded, 0) << "his feet met the floor";
    EXPECT_EQ(Dropped(), since > 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Seconds, HeroHangGround, testing::Values(0.49f, 0.51f));

TEST_F(HeroHang, AHangWithoutAnEdgeLetsGo) {
    ASSERT_NO_FATAL_FAILURE(Hang(0.0f));
    Place({-10.0f, 0, 1.0f}, {1, 0, 0});
    RunFrames(1);
    EXPECT_TRUE(Dropped());
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 4);
}

}  // namespace
