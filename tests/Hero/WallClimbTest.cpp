// Climbing a climbable wall in the edge world: a wall block west of the
// ledge block (-13 <= x <= -12) whose top edge, 3 high at x = -12, is of
// kind 0x1000 and faces +x. The hero hangs from it facing -x, his hands
// (0.5 ahead and 1.4 up) on the edge. Some tests add a second edge further
// ahead over the wall, 4 high.

#include <cmath>
#include <string>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoWallClimb.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using edgeworld::Block;
using edgeworld::EdgeWorldTest;

constexpr MATH_tdst_Vector kHanging{-11.5f, 0.0f, 1.6f};

class HeroWallClimb : public EdgeWorldTest {
protected:
    // Hanging in `action`, the button-5 latch `latch`; `far_x` puts a
    // second edge there (0: none).
    void Load(int32_t action, int32_t latch, float far_x = 0.0f, MATH_tdst_Vector at = kHanging) {
        extra = {Block{"ClimbWall", {-13, -4, 0}, {-12, 4, 3}, {"-12 -4 3 -12 4 3 0x1000 1 0 0"}}};
        if (far_x != 0.0f) {
            const std::string x = std::to_string(far_x);
            extra.push_back(Block{"FarEdge", {far_x - 0.1f, -2, 3.9f}, {far_x, 2, 4}, {x + " -2 4 " + x + " 2 4 0x2 1 0 0"}});
        }
        scriptmodel::ModelObject global;
        global.name = "Global";
        global.layout = "Global";
        global.key = Global_C_ObjectKey;
        global.position = {-15, 12, 0};
        Add(global);
        scriptmodel::ModelObject h = Hero({}, 420);
        h.values = {"mb_PadInputEnabled 1"};
        h.action_items = {{348, {4, 0, 0}}, {349, {0}}, {355, {0x20}}};
        h.functions = {Tarvo_C_Key_trk_WallClimb, Tarvo_C_Key_trk_Hang, Tarvo_C_Key_trk_Airborne,
                       Tarvo_C_Key_trk_JumpTakeOff, Tarvo_C_Key_trk_Movement};
        BindRecorder(Tarvo_C_Key_trk_Hang);
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, at, {-1, 0, 0}));
        Place(at, {-1, 0, 0});
        global_ = Object(Global_C_ObjectKey);
        ASSERT_NE(global_, nullptr);
        SetFloat(global_, "maf_ButtonPressTimes", -100.0f, 0);
        SetVector(hero, "mv_HangHandOffset", {0.0f, -0.5f, 1.4f});
        SetInt(hero, "mi_BehaviourState", 7);
        SetInt(hero, "mi_MoveId", 1074);
        SetInt(hero, "mb_HangButton5", latch);
        AI_EvalFunc_ACTActionSet_C(hero, action);
        SetTrack(Tarvo_C_Key_trk_WallClimb);
    }
    void SetTrack(uint32_t key) { InstanceOf(hero)->apst_Tracks[2] = key ? Fn(key) : nullptr; }
    AI_Function* Track() const { return InstanceOf(hero)->apst_Tracks[2]; }
    static AI_Function* Fn(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
    // Button `b` goes down: a frame reads the pad, with the climb off
    // track 2 so that only the run the test makes counts.
    void Press(int b) {
        SetTrack(0);
        HoldButton(b, true);
        RunFrames(1);
        SetTrack(Tarvo_C_Key_trk_WallClimb);
    }
    void EndLayer() {
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        ASSERT_NE(l0, nullptr);
        l0->uw_Flags |= ANI_C_LayerEnded;
    }
    int32_t Run() {
        uintptr_t node = 0;
        uintptr_t* const previous = AI_gpul_CurrentNodeHolder;
        AI_gpul_CurrentNodeHolder = &node;
        const int32_t code = RunAs(hero, Tarvo_trk_WallClimb, 2);
        AI_gpul_CurrentNodeHolder = previous;
        return code;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    // The jump button (0 of pad 0) went down `ago` seconds ago.
    void JumpPressed(float ago) { SetFloat(global_, "maf_ButtonPressTimes", Now() - ago, 0); }
    OBJ_tdst_GameObject* global_ = nullptr;
};

TEST_F(HeroWallClimb, HisHandsStayOnTheEdge) {
    ASSERT_NO_FATAL_FAILURE(Load(349, 1, 0.0f, {-11.3f, 1.0f, 1.2f}));
    Press(5);
    Run();
    const MATH_tdst_Vector p = Where();
    EXPECT_NEAR(p.x, -11.5f, 1e-3f) << "his hands 0.5 ahead of him on the edge";
    EXPECT_NEAR(p.y, 1.0f, 1e-3f);
    EXPECT_NEAR(p.z, 1.6f, 1e-3f) << "his hands 1.4 above his feet at the edge's height";
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_WallClimb));
}

// The chain with button 5 held goes 349, 350, 348 and then 348 again as
// each ends, counting the repeats; released at a chain step he goes back to
// the hang.
struct ChainCase {
    int32_t from;
    bool held;
    int32_t action;
    bool to_hang;
};
class HeroWallClimbChain : public HeroWallClimb, public testing::WithParamInterface<ChainCase> {};

TEST_P(HeroWallClimbChain, TheButtonDecidesEachStepOfTheChain) {
    const ChainCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(c.from, 1));
    if (c.held) Press(5);
    Run();
    EXPECT_EQ(Action(), c.action);
    EXPECT_EQ(Track(), Fn(c.to_hang ? Tarvo_C_Key_trk_Hang : Tarvo_C_Key_trk_WallClimb));
    if (c.to_hang) {
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 7);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1073);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, HeroWallClimbChain,
                         testing::Values(ChainCase{349, true, 350, false}, ChainCase{350, true, 348, false},
                                         ChainCase{351, true, 350, false}, ChainCase{352, true, 349, false},
                                         ChainCase{152, true, 349, false}, ChainCase{348, false, 351, true},
                                         ChainCase{349, false, 352, true}, ChainCase{350, false, 351, true},
                                         ChainCase{351, false, 351, false}));

TEST_F(HeroWallClimb, HeldThroughTheChainTheRepeatsOf348AreCounted) {
    ASSERT_NO_FATAL_FAILURE(Load(349, 1));
    Press(5);
    Run();
    Run();
    EXPECT_EQ(Action(), 348);
    Run();
    EXPECT_EQ(GetInt(hero, "mi_HangClimbMark"), 0) << "348 plays on until it ends";
    ASSERT_NO_FATAL_FAILURE(EndLayer());
    Run();
    EXPECT_EQ(Action(), 348);
    EXPECT_EQ(GetInt(hero, "mi_HangClimbMark"), 1);
}

// Button 1 lets go only with the latch clear; without an edge near his
// hands he lets go as well.
struct LetGoCase {
    int32_t latch;
    MATH_tdst_Vector at;
    bool falls;
};
class HeroWallClimbLetGo : public HeroWallClimb, public testing::WithParamInterface<LetGoCase> {};

TEST_P(HeroWallClimbLetGo, HeLetsGoWithTheLatchClearOrWithoutAnEdge) {
    const LetGoCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(353, c.latch, 0.0f, c.at));
    Press(1);
    Run();
    if (c.falls) {
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Airborne));
        EXPECT_EQ(Action(), 362) << "no lean";
    } else {
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_WallClimb));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroWallClimbLetGo,
                         testing::Values(LetGoCase{0, kHanging, true}, LetGoCase{1, kHanging, false},
                                         LetGoCase{1, {-11.5f, 12.0f, 1.6f}, true}));

// The stick straight back in a push-off window pushes him off the wall.
struct PushCase {
    float angle;
    int32_t action;
};
class HeroWallClimbPush : public HeroWallClimb, public testing::WithParamInterface<PushCase> {};

TEST_P(HeroWallClimbPush, TheStickBackInAPushOffWindowPushesOff) {
    const PushCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(355, 1));
    SetInt(hero, "mi_HangClimbMark", 3);
    SetInt(hero, "mb_HangClimbArmed", 1);
    AI_EvalFunc_ACTActionSet_C(hero, 348);
    // 348's first item carries flag 4, not the window: take 355's.
    AI_EvalFunc_ACTActionSet_C(hero, 355);
    Press(5);
    SetFloat(hero, "mf_StickMagnitude", 1.0f);
    SetFloat(hero, "mf_StickAngle", c.angle);
    Run();
    EXPECT_EQ(Action(), c.action);
    const bool pushed = c.angle > 2.1f;
    EXPECT_EQ(GetInt(hero, "mi_HangClimbMark"), pushed ? 0 : 3);
    EXPECT_EQ(GetInt(hero, "mb_HangClimbArmed"), pushed ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Sticks, HeroWallClimbPush, testing::Values(PushCase{2.5f, 355}, PushCase{1.5f, 355}));

// The jump pressed in the jump window of 348 jumps off as item 1 begins:
// the long jump with an edge facing him within 4 ahead, the short one
// otherwise.
struct JumpCase {
    float far_x;
    int32_t action;
};
class HeroWallClimbJump : public HeroWallClimb, public testing::WithParamInterface<JumpCase> {};

TEST_P(HeroWallClimbJump, TheJumpOffTakesTheLongJumpOnlyWithAnEdgeWithinReach) {
    const JumpCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(348, 1, c.far_x));
    Press(5);
    JumpPressed(0.1f);
    Run();
    EXPECT_EQ(GetInt(hero, "mb_ClimbJumpArmed"), 1);
    EXPECT_EQ(Action(), 348);
    // Item 1 of 348 begins.
    ANI_tdst_Data* anim = OBJ_pst_GetAnimData(hero);
    ASSERT_NE(anim, nullptr);
    ACT_NextItem(hero, anim);
    ASSERT_EQ(AI_EvalFunc_ACTCurrentItemGet_C(hero), 1);
    Run();
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Airborne));
    EXPECT_EQ(Action(), c.action);
}

INSTANTIATE_TEST_SUITE_P(Edges, HeroWallClimbJump,
                         testing::Values(JumpCase{-14.5f, 357}, JumpCase{-16.5f, 356}, JumpCase{0.0f, 356}));

}  // namespace
