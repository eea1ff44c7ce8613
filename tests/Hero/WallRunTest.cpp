// Running against a wall in the edge world: a wall 6 wide across the hero's
// way at y = 10 whose top front edge is a ledge (value 0x2) at a height the
// test sets; the hero stands against it facing +y.

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoWallRun.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

using edgeworld::Block;
using edgeworld::EdgeWorldTest;

constexpr float kPi = 3.14159265f;

Block HighWall(float h) {
    const std::string top = std::to_string(h);
    return {"HighWall", {-3, 10, 0}, {3, 11, h}, {"-3 10 " + top + " 3 10 " + top + " 0x2 0 -1 0"}};
}

MATH_tdst_Vector Turn(float degrees) {
    const float a = degrees * kPi / 180.0f;
    return {-std::sin(a), std::cos(a), 0.0f};
}

class HeroWallRun : public EdgeWorldTest {
protected:
    void Load(std::vector<Block> blocks, MATH_tdst_Vector at = {0, 9.62f, 0}) {
        for (Block& b : blocks) extra.push_back(b);
        scriptmodel::ModelObject h = Hero({}, 420);
        h.functions = {Tarvo_C_Key_trk_WallRun, Tarvo_C_Key_trk_Airborne, Tarvo_C_Key_trk_Hang,
                       Tarvo_C_Key_trk_OrientToObject, Tarvo_C_Key_trk_Movement};
        // The loading frame pushes him out of the wall, touching it.
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, at, {0, 1, 0}));
        SetInt(hero, "mi_BehaviourState", 5);
        SetInt(hero, "mi_MoveId", 1051);
        SetFloat(hero, "mf_WetFeetTime", Now() - 15.0f);
        SetVector(hero, "mv_WallingStartPos", {0, 0, 0});
        AI_EvalFunc_ACTActionSet_C(hero, 2);
        SetTrack(Tarvo_C_Key_trk_WallRun);
    }
    void SetTrack(uint32_t key) { InstanceOf(hero)->apst_Tracks[2] = key ? Fn(key) : nullptr; }
    AI_Function* Track() const { return InstanceOf(hero)->apst_Tracks[2]; }
    static AI_Function* Fn(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
    void Look(MATH_tdst_Vector sight) {
        const MATH_tdst_Vector up{0, 0, 1};
        AI_EvalFunc_OBJBankingSightSet_C(hero, &up, &sight);
    }
    // Button 5 held from a frame on which no track of his runs.
    void HoldFive(bool down) {
        SetTrack(0);
        HoldButton(5, down);
        RunFrames(1);
        SetTrack(Tarvo_C_Key_trk_WallRun);
    }
    int32_t Run() {
        uintptr_t node = 0;
        uintptr_t* const previous = AI_gpul_CurrentNodeHolder;
        AI_gpul_CurrentNodeHolder = &node;
        const int32_t code = RunAs(hero, Tarvo_trk_WallRun, 2);
        AI_gpul_CurrentNodeHolder = previous;
        return code;
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
};

// The first frame at the wall: too soon after wading he bounces off by the
// angle he meets it at; dry, facing it he runs up, at an angle along.
struct ContactCase {
    const char* what;
    float wet_ago, turn;
    uint32_t track;
    int32_t action, id;
};
class HeroWallContact : public HeroWallRun, public testing::WithParamInterface<ContactCase> {};

TEST_P(HeroWallContact, TheFirstFrameChoosesTheRun) {
    const ContactCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({HighWall(6.0f)}));
    ASSERT_NE(AI_EvalFunc_COLReportTest_C(hero, 0x80), 0);
    SetFloat(hero, "mf_WetFeetTime", Now() - c.wet_ago);
    Look(Turn(c.turn));
    Run();
    EXPECT_EQ(Track(), Fn(c.track));
    EXPECT_EQ(Action(), c.action);
    if (c.id) {
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), c.id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeroWallContact,
    testing::Values(ContactCase{"wet, head-on", 1.9f, 0.0f, Tarvo_C_Key_trk_Airborne, 88, 0},
                    ContactCase{"wet, to one side", 1.9f, 40.0f, Tarvo_C_Key_trk_Airborne, 101, 0},
                    ContactCase{"wet, to the other", 1.9f, -40.0f, Tarvo_C_Key_trk_Airborne, 102, 0},
                    ContactCase{"dry, within 30 degrees", 2.1f, 29.0f, Tarvo_C_Key_trk_WallRun, 77, 1052},
                    ContactCase{"dry, 31 degrees off", 2.1f, 31.0f, Tarvo_C_Key_trk_WallRun, 93, 1056},
                    ContactCase{"dry, 31 degrees the other way", 2.1f, -31.0f, Tarvo_C_Key_trk_WallRun, 94,
                                1056}));

// The entry leaves him just short of the wall, before the collision pass
// reports the contact: the wall right in front of his body counts; with
// nothing there he drops.
class HeroWallAhead : public HeroWallRun, public testing::WithParamInterface<float> {};

TEST_P(HeroWallAhead, AWallJustAheadCountsAsTheContact) {
    const float y = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({HighWall(6.0f)}));
    SetTrack(0);
    Place({0, y, 0}, {0, 1, 0});
    RunFrames(1);
    SetTrack(Tarvo_C_Key_trk_WallRun);
    Place({0, y, 0}, {0, 1, 0});
    ASSERT_EQ(AI_EvalFunc_COLReportTest_C(hero, 0x80), 0) << "no contact reported";
    Run();
    if (y > 9.0f) {
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_WallRun));
        EXPECT_EQ(Action(), 77);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1052);
    } else {
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Airborne));
        EXPECT_EQ(Action(), 59);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, HeroWallAhead, testing::Values(9.42f, 8.8f));

// Running up: a ledge less than 5.1 above the take-off height is caught, a
// higher one only stops him within 1.2 of it.
struct LedgeCase {
    const char* what;
    float top, z;
    int32_t action, id, state;
};
class HeroWallLedge : public HeroWallRun, public testing::WithParamInterface<LedgeCase> {};

TEST_P(HeroWallLedge, RunningUpHeCatchesALedgeWithinReachOfHisTakeOff) {
    const LedgeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({HighWall(c.top)}));
    HoldFive(true);
    Place({0, 9.5f, c.z}, {0, 1, 0});
    SetInt(hero, "mi_MoveId", 1052);
    AI_EvalFunc_ACTActionSet_C(hero, 77);
    Run();
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), c.id);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), c.state);
    if (c.action) {
        EXPECT_EQ(Action(), c.action);
    }
}

INSTANTIATE_TEST_SUITE_P(Ledges, HeroWallLedge,
                         testing::Values(LedgeCase{"5.0 up: caught", 5.0f, 3.0f, 0, 1073, 7},
                                         LedgeCase{"5.2 up, far: on", 5.2f, 3.0f, 77, 1052, 5},
                                         LedgeCase{"5.2 up, within 1.2: stops", 5.2f, 4.1f, 78, 1054, 5}));

TEST_F(HeroWallRun, LettingGoOfButtonFiveDropsHimOffTheWall) {
    ASSERT_NO_FATAL_FAILURE(Load({HighWall(6.0f)}));
    HoldFive(true);
    Place({0, 9.5f, 1.0f}, {0, 1, 0});
    SetInt(hero, "mi_MoveId", 1052);
    AI_EvalFunc_ACTActionSet_C(hero, 77);
    Run();
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_WallRun));
    HoldFive(false);
    Place({0, 9.5f, 1.0f}, {0, 1, 0});
    Run();
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Airborne));
    EXPECT_EQ(Action(), 89);
}

TEST_F(HeroWallRun, FallingOffARunAlongTheWallKeepsTheTakeOffFromBefore) {
    ASSERT_NO_FATAL_FAILURE(Load({HighWall(6.0f)}));
    // Away from the wall: no wall report.
    SetTrack(0);
    Place({0, 5.0f, 2.0f}, {1, 0, 0});
    RunFrames(1);
    SetTrack(Tarvo_C_Key_trk_WallRun);
    ASSERT_EQ(AI_EvalFunc_COLReportTest_C(hero, 0x80), 0);
    SetVector(hero, "mv_WallingStartPos", {0, 9.5f, 0.5f});
    SetFloat(hero, "mf_HitHeight", 0.5f);
    SetVector(hero, "mv_WallRunSight", {1, 0, 0});
    SetInt(hero, "mi_MoveId", 1056);
    AI_EvalFunc_ACTActionSet_C(hero, 95);
    Run();
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Airborne));
    EXPECT_EQ(Action(), 59);
    EXPECT_NEAR(GetVector(hero, "mv_WallingStartPos").z, 0.5f, 1e-5f);
    EXPECT_NEAR(GetFloat(hero, "mf_HitHeight"), 0.5f, 1e-5f);
}

// A wall report whose normal points straight up leaves no wall direction to
// run by: he drops as without a wall report.
TEST_F(HeroWallRun, AWallReportStraightUpGivesNoRun) {
    ASSERT_NO_FATAL_FAILURE(Load({HighWall(6.0f)}, {0, 5.0f, 0}));
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->pst_Reports, nullptr);
    const std::vector<MATH_tdst_Vector> normals{{0, 0, 1}};
    world->ul_NbReports = uint32_t(normals.size());
    for (size_t i = 0; i < normals.size(); ++i) {
        COL_tdst_Report& r = world->pst_Reports[i];
        r = {};
        r.pst_A = hero;
        r.st_Normal = normals[i];
        r.ul_Flags = COL_C_Report_Wall;
    }
    ASSERT_NE(AI_EvalFunc_COLReportTest_C(hero, 0x80), 0);
    Run();
    world->ul_NbReports = 0;
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Airborne));
    EXPECT_EQ(Action(), 59);
    EXPECT_EQ(AI_EvalFunc_DYNFlagsGet_C(hero) & 0x40000000, 0) << "the wall flag is clear";
}

}  // namespace
