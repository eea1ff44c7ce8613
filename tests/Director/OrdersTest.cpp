// The director's order messages, the nearest listed actor, the grid walk
// toward a point and the free points about a combat navigation node.

#include <gtest/gtest.h>

#include <cmath>

#include "Director/DirectorFixture.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorOrders.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using directortest::DirectorTest;

// A combat navigation node: its radius at its place.
const AI_tdst_LayoutVar kNodeVars[] = {{"mf_Radius", 0x04, AI_LayoutType::Float}};
const AI_tdst_ModelLayout kNodeLayout = {"CombatNodeProbe", 0x08002881u, 8, kNodeVars};
const AI_tdst_ModelLayout* const kLayouts[] = {&kNodeLayout, nullptr};

// 16 x 16 cells over -8..8 (grid x = world x + 8): a wall along world
// x 4 to 5 (column 12), a cell of both cost bits at world (-2.5, -2.5), and
// walls 5 cells square about world (-4.5, 4.5), so that nothing is
// reachable from there.
constexpr const char* kGrid =
    "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\n"
    "wall = 12 0 12 15\ncost = 5 5 5 5 24\nwall = 1 10 5 14";

class Orders : public DirectorTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kLayouts;
        DirectorTest::SetUp();
        scriptmodel::ModelObject node;
        node.name = "Node";
        node.layout = "CombatNodeProbe";
        node.position = {0.0f, 0.0f, 0.0f};
        more.push_back(node);
        SetWorldGrid(kGrid);
        Build();
        node_ = Object("Node");
        for (OBJ_tdst_GameObject* a : actors) AI_EvalFunc_OBJStatusFlagsSet_C(a, 0x40000, 0);
        TakeReports();
    }
    void TearDown() override {
        DirectorTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    MATH_tdst_Vector Walk(MATH_tdst_Vector start, MATH_tdst_Vector end) {
        MATH_tdst_Vector out{-99.0f, -99.0f, -99.0f};
        fn_vWalkToReachablePoint(node_, &out, &start, &end);
        return out;
    }
    OBJ_tdst_GameObject* node_ = nullptr;
};

TEST_F(Orders, OrderMessagesCarryTheirIdTheClockAndTheirPayloadOnly) {
    AI_Message m{};
    m.f_Value2 = 7.0f;
    m.i_Param = 9;
    m.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(plat::ToEngineAddress(actors[0]));
    const MATH_tdst_Vector at{1.0f, 2.0f, 3.0f}, facing{1.0f, 0.0f, 0.0f};
    fn_MakeOrderMessage1(director, &m, &at, &facing, node_);
    EXPECT_EQ(m.i_Type, 2048);
    EXPECT_EQ(m.i_Id, 1);
    EXPECT_FLOAT_EQ(m.f_Value1, AI_EvalFunc_TIMEGet_C());
    EXPECT_EQ(m.pst_Sender.address(), plat::ToEngineAddress(node_));
    EXPECT_EQ(m.st_Vector1.y, 2.0f);
    EXPECT_EQ(m.st_Vector2.x, 1.0f);
    EXPECT_EQ(m.pst_Object2.address(), 0u) << "cleared first";
    EXPECT_EQ(m.f_Value2, 0.0f);
    EXPECT_EQ(m.i_Param, 0);
    fn_MakeOrderMessage7(director, &m);
    EXPECT_EQ(m.i_Type, 2048);
    EXPECT_EQ(m.i_Id, 7);
    EXPECT_EQ(m.pst_Sender.address(), 0u);
    EXPECT_EQ(m.st_Vector1.y, 0.0f);
}

TEST_F(Orders, TheNearestActiveListedActorWithinTheRadius) {
    // actors[i] stand at (1 + i, 1); protagonists actors 3 and 4, enemies
    // actors 0 and 1.
    int32_t added = 0;
    ActorDirector_fn_bAddActor(director, &added, 2, actors[3]);
    ActorDirector_fn_bAddActor(director, &added, 2, actors[4]);
    ActorDirector_fn_bAddActor(director, &added, 1, actors[0]);
    ActorDirector_fn_bAddActor(director, &added, 1, actors[1]);
    // The protagonists' rings were built on a level that gives no ring size.
    EXPECT_EQ(TakeReports(), std::vector<std::string>(2, "Invalid Segment length"));
    struct Case {
        const char* what;
        int32_t list;
        float radius;
        int inactive;  // index of an actor made inactive, -1 none
        int expected;  // index in actors, -1 none
    };
    const Case cases[] = {
        {"protagonists", 1, 10.0f, -1, 3},
        {"protagonists, the nearest inactive", 1, 10.0f, 3, 4},
        {"protagonists beyond the radius", 1, 0.9f, -1, -1},
        {"enemies", 2, 10.0f, -1, 1},
        {"enemies, strictly closer than the radius", 2, 1.0f, -1, -1},
        {"another list", 3, 10.0f, -1, -1},
    };
    // The asker stands at (3, 1): actor 2, listed nowhere.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.inactive >= 0) AI_EvalFunc_OBJStatusFlagsSet_C(actors[c.inactive], 0, 0x40000);
        OBJ_tdst_GameObject* out = director;
        ActorDirector_fn_oFindNearestListedActor(director, &out, actors[2], c.list, c.radius);
        EXPECT_EQ(out, c.expected < 0 ? nullptr : actors[c.expected]);
        if (c.inactive >= 0) AI_EvalFunc_OBJStatusFlagsSet_C(actors[c.inactive], 0x40000, 0);
    }
    EXPECT_TRUE(TakeReports().empty());
    OBJ_tdst_GameObject* out = director;
    ActorDirector_fn_oFindNearestListedActor(director, &out, nullptr, 1, 10.0f);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Invalid Actor"});
}

TEST_F(Orders, TheWalkStopsBeforeTheFirstBlockedOrOutsideSample) {
    struct Case {
        const char* what;
        MATH_tdst_Vector start, end;
        float x, y;
    };
    const Case cases[] = {
        // Samples at 1.5, 2.25, 3.0, 3.75; 4.5 is in the wall column.
        {"up to the wall", {0.0f, 0.0f, 0.0f}, {7.0f, 0.0f, 0.0f}, 3.75f, 0.0f},
        {"the whole way short of the end", {0.0f, 0.0f, 0.0f}, {-3.2f, 0.0f, 0.0f}, -3.0f, 0.0f},
        {"the first sample blocked: the start", {3.0f, 0.0f, 0.0f}, {7.0f, 0.0f, 0.0f}, 3.0f, 0.0f},
        {"a cell of both cost bits", {-5.5f, -2.5f, 0.0f}, {0.0f, -2.5f, 0.0f}, -3.25f, -2.5f},
        {"leaving the grid", {-5.0f, 0.0f, 0.0f}, {-12.0f, 0.0f, 0.0f}, -8.0f, 0.0f},
        {"start and end the same: the end moves by (5, 5)", {-6.0f, -6.0f, 0.0f}, {-6.0f, -6.0f, 0.0f},
         -6.0f + 3.75f / std::sqrt(2.0f), -6.0f + 3.75f / std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MATH_tdst_Vector p = Walk(c.start, c.end);
        EXPECT_NEAR(p.x, c.x, 1e-4f);
        EXPECT_NEAR(p.y, c.y, 1e-4f);
    }
}

TEST_F(Orders, ACombatNodeGivesAReachablePointAtLeast2AndAHalfFromTheActor) {
    SetFloat(node_, "mf_Radius", 3.5f);
    for (const MATH_tdst_Vector from : {MATH_tdst_Vector{0.0f, 0.0f, 0.0f}, MATH_tdst_Vector{-1.0f, 1.0f, 0.0f},
                                        MATH_tdst_Vector{2.0f, -2.0f, 0.0f}}) {
        for (int draw = 0; draw < 5; ++draw) {
            MATH_tdst_Vector p{};
            ActorDirector_fn_vGetCombatNavigationPoint(node_, &p, &from);
            const float d = std::hypot(p.x - from.x, p.y - from.y);
            EXPECT_GE(d, 2.5f);
            EXPECT_LE(std::hypot(p.x, p.y), 3.5f + 1e-4f) << "within the node's radius";
            EXPECT_LT(p.x, 4.0f) << "never beyond the wall";
        }
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(Orders, WithoutAQualifyingPointTheNodeStepsAwayFromTheActor) {
    // Walled in: every candidate is the node's own place.
    SetFloat(node_, "mf_Radius", 3.5f);
    const MATH_tdst_Vector boxed{-4.5f, 4.5f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(node_, &boxed);
    MATH_tdst_Vector p{};
    const MATH_tdst_Vector beside{-4.0f, 4.5f, 0.0f};
    ActorDirector_fn_vGetCombatNavigationPoint(node_, &p, &beside);
    EXPECT_NEAR(p.x, -2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.5f, 1e-5f);
    EXPECT_TRUE(TakeReports().empty());
    ActorDirector_fn_vGetCombatNavigationPoint(node_, &p, &boxed);
    EXPECT_NEAR(p.x, -4.4f, 1e-5f);
    EXPECT_NEAR(p.y, 4.6f, 1e-5f);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"AI Error: Combat Navigation AI - Is Bad"});
}

}  // namespace
