// Climbing onto wall edges in the edge world: a wall 2 wide across the
// hero's way at y = 10 whose top front edge (value 0x100, or 0x40000 for a
// vault edge) the test sets in height; the hero pushes into it facing +y.

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoWallEdgeClimb.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using edgeworld::Block;
using edgeworld::EdgeWorldTest;

std::string F(float v) { return std::to_string(v); }

Block Wall(float h, const char* value = "0x100") {
    return {"Wall", {-1, 10, 0}, {1, 11, h}, {"-1 10 " + F(h) + " 1 10 " + F(h) + " " + value + " 0 -1 0"}};
}

int32_t g_mask = 0x40103;
int32_t g_result = -1;
int32_t CallClimb() {
    Tarvo_fn_bClimbWallEdge(AI_gpst_CurrentGameObject, &g_result, g_mask);
    return AI_C_CodeCompiledEnd;
}

class HeroWallEdge : public EdgeWorldTest {
protected:
    // The hero against the wall, facing it, and what the movement track
    // keeps of his way (facing and wanted direction +y).
    void Load(std::vector<Block> blocks, MATH_tdst_Vector sight = {0, 1, 0}) {
        for (Block& b : blocks) extra.push_back(b);
        scriptmodel::ModelObject h = Hero({}, 420);
        h.functions = {Tarvo_C_Key_trk_ClimbUpFinish, Tarvo_C_Key_trk_Movement, Tarvo_C_Key_trk_Hang,
                       Tarvo_C_Key_trk_Vault, Tarvo_C_Key_trk_Airborne};
        if (with_registry) {
            scriptmodel::ModelObject registry;
            registry.name = "ObjectRegistry";
            registry.layout = "ObjectRegistry";
            registry.position = {0.0f, -10.0f, -5.0f};
            registry.key = Tarvo_C_Obj_ObjectRegistry;
            Add(registry);
        }
        // The loading frame pushes him out of the wall, touching it.
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, {0, 9.62f, 0}, sight));
        ASSERT_NE(AI_EvalFunc_COLReportTest_C(hero, 0x80), 0) << "he touches the wall";
        SetVector(hero, "mv_FaceDir", {0, 1, 0});
        SetVector(hero, "mv_DesiredDir", {0, 1, 0});
        AI_EvalFunc_ACTActionSet_C(hero, 2);
    }
    int32_t Climb(int32_t mask = 0x40103) {
        g_mask = mask;
        g_result = -1;
        RunAs(hero, CallClimb, 2);
        return g_result;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    AI_Function* TrackOf2() const { return InstanceOf(hero)->apst_Tracks[2]; }
    static AI_Function* Fn(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
    OBJ_tdst_GameObject* Wall() const { return ExtraBlock(0); }
    bool with_registry = false;
};

struct HeightCase {
    float h;
    int32_t action;  // 0: refused
};
class HeroWallEdgeHeight : public HeroWallEdge, public testing::WithParamInterface<HeightCase> {};

TEST_P(HeroWallEdgeHeight, TheEdgesHeightChoosesTheClimb) {
    const HeightCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({::Wall(c.h)}));
    const int32_t r = Climb();
    if (c.action == 0) {
        EXPECT_EQ(r, 0);
        EXPECT_EQ(Action(), 2);
        EXPECT_NE(GetInt(hero, "mi_MoveId"), 1033);
        return;
    }
    ASSERT_EQ(r, 1);
    EXPECT_EQ(Action(), c.action);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1033);
    EXPECT_NEAR(GetFloat(hero, "mf_WallClimbStartTime"), Now(), 1e-4f);
    // The climb's end track turns him towards this: over the edge, the way
    // he faces the wall, not back where he came from.
    const MATH_tdst_Vector face = GetVector(hero, "mv_FaceDir");
    EXPECT_NEAR(face.y, 1.0f, 1e-4f);
    EXPECT_EQ(TrackOf2(), Fn(Tarvo_C_Key_trk_ClimbUpFinish));
}

INSTANTIATE_TEST_SUITE_P(Heights, HeroWallEdgeHeight,
                         testing::Values(HeightCase{0.7f, 0}, HeightCase{1.0f, 366}, HeightCase{2.0f, 367},
                                         HeightCase{2.51f, 0}));

TEST_F(HeroWallEdge, HeMustFaceTheWallWithin45Degrees) {
    const float a = 46.0f * 3.14159265f / 180.0f;
    ASSERT_NO_FATAL_FAILURE(Load({::Wall(1.0f)}, {std::sin(a), std::cos(a), 0}));
    EXPECT_EQ(Climb(), 0);
    EXPECT_EQ(Action(), 2);
    // Facing it, but his way runs along the edge.
    const MATH_tdst_Vector sight{0, 1, 0}, up{0, 0, 1};
    AI_EvalFunc_OBJBankingSightSet_C(hero, &up, &sight);
    SetVector(hero, "mv_DesiredDir", {1, 0, 0});
    EXPECT_EQ(Climb(), 0);
    SetVector(hero, "mv_DesiredDir", {0, 1, 0});
    EXPECT_EQ(Climb(), 1);
    EXPECT_EQ(Action(), 366);
}

// A vault edge needs 1.2 free past it at each of four points beside him.
class HeroWallVault : public HeroWallEdge, public testing::WithParamInterface<float> {};

TEST_P(HeroWallVault, AnythingJustBeyondTheEdgeForbidsTheVault) {
    const float x = GetParam();  // where a thin post stands beyond the edge (0: none)
    std::vector<Block> blocks{::Wall(1.0f, "0x40000")};
    if (x != 0.0f) blocks.push_back({"Behind", {x - 0.05f, 10.4f, 1.0f}, {x + 0.05f, 10.5f, 2.0f}, {}});
    ASSERT_NO_FATAL_FAILURE(Load(blocks));
    if (x != 0.0f) {
        EXPECT_EQ(Climb(0x40101), 0);
        EXPECT_EQ(GetInt(hero, "mb_VaultOverEdge"), 0);
        return;
    }
    ASSERT_EQ(Climb(0x40101), 1);
    EXPECT_EQ(GetInt(hero, "mb_VaultOverEdge"), 1);
    const MATH_tdst_Vector start = GetVector(hero, "mv_VaultStartPoint");
    EXPECT_NEAR(start.x, 0.0f, 1e-3f);
    EXPECT_NEAR(start.y, 10.0f - 0.5f, 1e-3f) << "as far before the edge as he stands";
    // While he goes up, the climb's end track keeps him facing over the edge.
    for (int i = 0; i < 10; ++i) RunAs(hero, Tarvo_trk_ClimbUpFinish, 2);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(hero, &sight);
    EXPECT_GT(sight.y, 0.99f) << "turned away from the wall";
}

INSTANTIATE_TEST_SUITE_P(Posts, HeroWallVault, testing::Values(0.0f, 0.55f, -0.18f));

TEST_F(HeroWallEdge, ARegisteredObjectIsClimbedOnlyAfterPushingIt) {
    with_registry = true;
    ASSERT_NO_FATAL_FAILURE(Load({::Wall(1.0f)}));
    ObjectRegistry_fn_AddTyped(Object(Tarvo_C_Obj_ObjectRegistry), ObjectRegistry_C_Type_Box, Wall());
    SetInt(hero, "mb_PushingWall", 1);
    SetFloat(hero, "mf_WallPushTime", Now() - 0.3f);
    EXPECT_EQ(Climb(), 0);
    SetFloat(hero, "mf_WallPushTime", Now() - 0.45f);
    EXPECT_EQ(Climb(), 1);
    EXPECT_EQ(Action(), 366);
}

// The end of the climb: after a vault, no ground within 3.5 below makes
// him hang from the edge, ground nearer lets him drop; a plain climb walks
// on.
struct FinishCase {
    const char* what;
    int32_t vault;
    float z;
    uint32_t track;
    int32_t action, state;
};
class HeroClimbFinish : public HeroWallEdge, public testing::WithParamInterface<FinishCase> {};

TEST_P(HeroClimbFinish, WhenTheClimbEndsTheGroundBelowDecides) {
    const FinishCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({::Wall(1.0f)}));
    ASSERT_EQ(Climb(), 1);
    Place({0, 0, c.z}, {0, 1, 0});
    SetInt(hero, "mb_VaultOverEdge", c.vault);
    SetFloat(hero, "mf_WallClimbStartTime", Now() - 1.0f);
    RunAs(hero, Tarvo_trk_ClimbUpFinish, 2);
    EXPECT_EQ(TrackOf2(), Fn(Tarvo_C_Key_trk_ClimbUpFinish)) << "the climb plays on";
    ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
    ASSERT_NE(l0, nullptr);
    l0->uw_Flags |= ANI_C_LayerEnded;
    uintptr_t node = 0;
    uintptr_t* const previous = AI_gpul_CurrentNodeHolder;
    AI_gpul_CurrentNodeHolder = &node;
    RunAs(hero, Tarvo_trk_ClimbUpFinish, 2);
    AI_gpul_CurrentNodeHolder = previous;
    EXPECT_EQ(TrackOf2(), Fn(c.track));
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), c.state);
    if (c.action) {
        EXPECT_EQ(Action(), c.action);
    }
    EXPECT_EQ(GetInt(hero, "mb_VaultOverEdge"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HeroClimbFinish,
    testing::Values(FinishCase{"vault, nothing below", 1, 4.0f, Tarvo_C_Key_trk_Hang, 372, 7},
                    FinishCase{"vault, ground 1 below", 1, 1.0f, Tarvo_C_Key_trk_Airborne, 59, 4},
                    FinishCase{"plain climb", 0, 1.0f, Tarvo_C_Key_trk_Movement, 0, 3}));

}  // namespace
