// Sidling along ledges in the edge world: the ledge block's front edge
// (x = 3, y from -4 to 4, value 0x1000A) is joined at y = 4 to a second
// ledge and at y = -4 to nothing it takes as an edge; two more ledges at
// x = 10 and x = 14 run into a ground edge at y = 4, the second with a post
// standing in the way. The hero stands on a ledge facing +x, the wall.

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoLedgeShimmy.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using edgeworld::Block;
using edgeworld::EdgeWorldTest;
using edgeworld::kLedgeTop;

Block GroundLedge(float x) {
    const std::string sx = std::to_string(x), top = std::to_string(kLedgeTop);
    Block b{"GroundLedge" + sx,
            {x, -4, 0},
            {x + 1, 6, kLedgeTop},
            {sx + " -4 " + top + " " + sx + " 4 " + top + " 0x1000A -1 0 0", sx + " 4 " + top + " " + sx + " 6 " + top + " 0x4 -1 0 0"}};
    return b;
}

class HeroLedge : public EdgeWorldTest {
protected:
    void Load(MATH_tdst_Vector at, int32_t action) {
        extra = {GroundLedge(10.0f), GroundLedge(14.0f),
                 Block{"Post", {14.1f, 4.2f, 0}, {15, 5, 5}, {}}};
        scriptmodel::ModelObject h = Hero({}, 420);
        h.action_items = {{197, {8}}, {198, {16}}, {199, {8}}, {200, {16}}};
        h.functions = {Tarvo_C_Key_trk_LedgeShimmy, Tarvo_C_Key_trk_Airborne,    Tarvo_C_Key_trk_Movement,
                       Tarvo_C_Key_trk_LedgeLanding, Tarvo_C_Key_trk_BeamWalk,   Tarvo_C_Key_trk_LedgeAttack,
                       Tarvo_C_Key_trk_Hang,         Tarvo_C_Key_trk_JumpTakeOff, Tarvo_C_Key_trk_OrientToObject};
        BindRecorder(Tarvo_C_Key_trk_LedgeLanding);
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, at, {1, 0, 0}));
        Place(at, {1, 0, 0});
        SetInt(hero, "mi_BehaviourState", 8);
        SetInt(hero, "mi_MoveId", 1081);
        SetInt(hero, "mi_MoveClass", action);
        SetFloat(hero, "mf_HangStickWorldAngle", -1000.0f);
        AI_EvalFunc_ACTActionSet_C(hero, action);
        SetTrack(Tarvo_C_Key_trk_LedgeShimmy);
    }
    void SetTrack(uint32_t key) { InstanceOf(hero)->apst_Tracks[2] = key ? Fn(key) : nullptr; }
    AI_Function* Track() const { return InstanceOf(hero)->apst_Tracks[2]; }
    static AI_Function* Fn(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
    // The stick at `angle` from his facing, `world` in the world.
    void Stick(float magnitude, float angle, float world) {
        SetFloat(hero, "mf_StickMagnitude", magnitude);
        SetFloat(hero, "mf_StickMagnitudeSmooth", magnitude);
        SetFloat(hero, "mf_StickAngle", angle);
        SetFloat(hero, "mf_StickWorldAngle", world);
    }
    void Press(int b) {
        HoldButton(b, true);
        RunFrames(1);
    }
    int32_t Run() {
        uintptr_t node = 0;
        uintptr_t* const previous = AI_gpul_CurrentNodeHolder;
        AI_gpul_CurrentNodeHolder = &node;
        const int32_t code = RunAs(hero, Tarvo_trk_LedgeShimmy, 2);
        AI_gpul_CurrentNodeHolder = previous;
        return code;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    // The sidling action that moves him toward +y.
    int32_t SidleTowardPlusY() const {
        MATH_tdst_Vector x{};
        AI_EvalFunc_OBJAxisXGet_C(hero, &x);
        return x.y > 0.0f ? 199 : 200;
    }
};

// The stick's direction is latched in the world: the camera turning under
// a held stick keeps the latched angle, the stick itself turning more than
// 10 degrees latches it again.
TEST_F(HeroLedge, TheSidlingDirectionHoldsWhileTheCameraTurns) {
    ASSERT_NO_FATAL_FAILURE(Load({3, 0, kLedgeTop}, 197));
    Stick(1.0f, 1.5f, 1.0f);
    Run();
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_HangStickAngle"), 1.5f);
    Stick(1.0f, 0.4f, 1.0f + 0.15f);  // the camera turned; the stick 8.6 degrees
    Run();
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_HangStickAngle"), 1.5f);
    Stick(1.0f, 0.4f, 1.0f + 0.19f);  // 10.9 degrees from the latch
    Run();
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_HangStickAngle"), 0.4f);
    Stick(0.1f, 0.4f, 1.19f);  // let go
    Run();
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_HangStickAngle"), 0.0f);
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_HangStickWorldAngle"), -1000.0f);
}

// The stick straight ahead or back stands him; across it sidles him, and
// across the other way from his sidling turns him first.
struct ChoiceCase {
    int32_t from;
    float angle;
    int32_t action;
};
class HeroLedgeChoice : public HeroLedge, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(HeroLedgeChoice, TheStickChoosesStandingSidlingOrTurning) {
    const ChoiceCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({3, 0, kLedgeTop}, c.from));
    Stick(1.0f, c.angle, 0.0f);
    Run();
    EXPECT_EQ(Action(), c.action);
    EXPECT_EQ(GetInt(hero, "mi_MoveClass"), c.action);
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_LedgeShimmy));
}

INSTANTIATE_TEST_SUITE_P(Sticks, HeroLedgeChoice,
                         testing::Values(ChoiceCase{199, 0.1f, 197}, ChoiceCase{199, 3.0f, 197},
                                         ChoiceCase{200, -0.05f, 198}, ChoiceCase{199, 1.0f, 195},
                                         ChoiceCase{200, -1.0f, 194}, ChoiceCase{197, -1.0f, 199},
                                         ChoiceCase{198, 1.0f, 200}));

// Sidling toward the ledge's end at y = -4, where no edge joins it: he
// stops 0.84 before it.
struct EndCase {
    float y;
    bool stops;
};
class HeroLedgeEnd : public HeroLedge, public testing::WithParamInterface<EndCase> {};

TEST_P(HeroLedgeEnd, WithoutAJoinedEdgeHeStopsBeforeTheEnd) {
    const EndCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({3, c.y, kLedgeTop}, 199));
    const int32_t toward_minus_y = SidleTowardPlusY() == 199 ? 200 : 199;
    SetInt(hero, "mi_MoveClass", toward_minus_y);
    AI_EvalFunc_ACTActionSet_C(hero, toward_minus_y);
    Stick(1.0f, toward_minus_y == 199 ? -1.5f : 1.5f, 0.0f);
    Run();
    const int32_t standing = toward_minus_y == 199 ? 197 : 198;
    EXPECT_EQ(Action(), c.stops ? standing : toward_minus_y);
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_LedgeShimmy));
}

INSTANTIATE_TEST_SUITE_P(Ends, HeroLedgeEnd, testing::Values(EndCase{-4.0f + 0.9f, false}, EndCase{-4.0f + 0.8f, true}));

// At a ledge's end joined to a ground edge he steps off onto the ground,
// unless something stands in his way.
struct StepCase {
    float x;
    bool steps_off;
};
class HeroLedgeStepOff : public HeroLedge, public testing::WithParamInterface<StepCase> {};

TEST_P(HeroLedgeStepOff, AtAGroundEdgeHeStepsOffWhenThereIsRoom) {
    const StepCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({c.x, 3.5f, kLedgeTop}, 199));
    const int32_t sidle = SidleTowardPlusY();
    SetInt(hero, "mi_MoveClass", sidle);
    AI_EvalFunc_ACTActionSet_C(hero, sidle);
    Stick(1.0f, sidle == 199 ? -1.5f : 1.5f, 0.0f);
    Run();
    if (c.steps_off) {
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Movement));
        EXPECT_EQ(Action(), sidle == 199 ? 204 : 205) << "the step off plays before walking (3)";
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 3);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1031);
        EXPECT_EQ(GetInt(hero, "mi_MoveClass"), 1);
        const MATH_tdst_Vector face = GetVector(hero, "mv_FaceDir");
        EXPECT_NEAR(face.y, 1.0f, 1e-3f) << "toward the ground he sidled to";
    } else {
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_LedgeShimmy));
        EXPECT_EQ(Action(), sidle == 199 ? 197 : 198);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, HeroLedgeStepOff, testing::Values(StepCase{10.0f, true}, StepCase{14.0f, false}));

// Jump on the ledge: the stick back jumps away from the wall; otherwise,
// with nothing above to catch, a jump on the spot hands over to the ledge
// landing.
struct JumpCase {
    float angle;
    uint32_t track;
    int32_t action;
};
class HeroLedgeJump : public HeroLedge, public testing::WithParamInterface<JumpCase> {};

TEST_P(HeroLedgeJump, JumpsLeaveTheLedgeBackwardOrStraightUp) {
    const JumpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({3, 0, kLedgeTop}, 197));
    Press(0);
    Stick(1.0f, c.angle, 0.0f);
    Run();
    EXPECT_EQ(Track(), Fn(c.track));
    EXPECT_EQ(Action(), c.action);
}

INSTANTIATE_TEST_SUITE_P(Sticks, HeroLedgeJump,
                         testing::Values(JumpCase{3.0f, Tarvo_C_Key_trk_Airborne, 218},
                                         JumpCase{0.0f, Tarvo_C_Key_trk_LedgeLanding, 206}));

}  // namespace
