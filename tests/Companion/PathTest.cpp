// The companion on the navigation grid: planning, the per-frame path step,
// ladders on the way and gap jumps.

#include <gtest/gtest.h>

#include <cmath>

#include "Companion/CompanionFixture.h"
#include "GameScripts/Companion/NALpath.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

// 16 x 16 cells of 1 m over -8..8, height 0: a wall row across x = 3
// (world 3..4) from y -8 to 2 (grid 0..10); ladder ends at grid (12, 12)
// (value 2) and (12, 13) (value 4); a cell valued 16 at grid (14, 2).
constexpr const char* kGrid =
    "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\n"
    "wall = 11 0 11 10\ncost = 12 12 12 12 2\ncost = 12 13 12 13 4";

class Step : public CompanionTest {
protected:
    // A straight path along x at y = 0.5, point i at x = i + 0.5.
    void Straight(int count) {
        for (int i = 0; i < count; ++i) SetVector(her, "mv_Path", {float(i) + 0.5f, 0.5f, 0.0f}, i);
        SetInt(her, "mi_PathLength", count);
    }
    void At(float x, float y) { SetVector(her, "mv_Position", {x, y, 0.0f}); }
};

// Reaching the walked point: the last one within 0.5, the others within 1.
TEST_F(Step, PointsCountAsReachedByTheirRadius) {
    Build();
    const struct {
        int index;
        float distance;
        int expected;
    } cases[] = {{0, 0.49f, -1}, {0, 0.51f, 0}, {2, 0.99f, 1}, {2, 1.01f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " at " << c.distance);
        Straight(4);
        SetObject(her, "mk_Destination", target);
        SetFloat(her, "mf_ArrivalDistance", 0.1f);
        SetInt(her, "mi_Flags", 0);
        SetInt(her, "mi_NoPath", 0);
        SetInt(her, "mi_PathStep", c.index);
        At(float(c.index) + 0.5f, 0.5f + c.distance);
        Nalith_fn_FollowPathStep(her, 0);
        EXPECT_EQ(GetInt(her, "mi_PathStep"), c.expected);
        EXPECT_EQ(GetInt(her, "mi_Flags") & Nalith_C_Flag_Arrived, 0) << "the walk is not ended by a point";
        if (c.expected >= 0 && c.expected != c.index) {
            EXPECT_FLOAT_EQ(GetVector(her, "mv_Waypoint").x, 1.5f);
        }
    }
}

// The walk ends near the goal, when the goal has gone, and when the index
// names no planned point (the mend: nothing is read past the path).
TEST_F(Step, WalkEnds) {
    Build();
    const struct {
        const char* what;
        int index, length;
        float arrival;
        bool goal;
    } cases[] = {
        {"within the arrival radius of point 0", 3, 4, 3.5f, true},
        {"the goal object has gone", 3, 4, 0.1f, false},
        {"the index past the planned points", 5, 4, 0.1f, true},
        {"the index past the path's room", 120, 99, 0.1f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Straight(4);
        SetInt(her, "mi_PathLength", c.length);
        SetObject(her, "mk_Destination", c.goal ? target : nullptr);
        SetFloat(her, "mf_ArrivalDistance", c.arrival);
        SetInt(her, "mi_Flags", 0);
        SetInt(her, "mi_NoPath", 0);
        SetInt(her, "mi_PathStep", c.index);
        At(3.5f, 0.5f);
        Nalith_fn_FollowPathStep(her, 0);
        EXPECT_EQ(GetInt(her, "mi_PathStep"), -1);
        EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_Arrived, 0);
        EXPECT_EQ(GetInt(her, "mi_NoPath"), 0);
    }
    // No path: nothing happens at all.
    SetInt(her, "mi_Flags", 0);
    SetInt(her, "mi_NoPath", 1);
    SetInt(her, "mi_PathStep", -1);
    Nalith_fn_FollowPathStep(her, 0);
    EXPECT_EQ(GetInt(her, "mi_Flags"), 0);
}

TEST_F(Step, TheGoalDestroyedMidWalkEndsItThatFrame) {
    Build();
    Straight(4);
    // A goal made at run time, which its destruction removes from the world.
    const MATH_tdst_Vector there{3.5f, 0.5f, 0.0f};
    OBJ_tdst_GameObject* goal = AI_EvalFunc_OBJCreateCopy_C(target, &there, nullptr);
    ASSERT_NE(goal, nullptr);
    SetObject(her, "mk_Destination", goal);
    SetFloat(her, "mf_ArrivalDistance", 0.1f);
    SetInt(her, "mi_PathStep", 3);
    At(0.5f, -3.0f);
    Nalith_fn_FollowPathStep(her, 0);
    ASSERT_EQ(GetInt(her, "mi_PathStep"), 3);
    AI_EvalFunc_OBJDestroy_C(goal);
    Nalith_fn_FollowPathStep(her, 0);
    EXPECT_EQ(GetInt(her, "mi_PathStep"), -1);
    EXPECT_EQ(GetReference(her, "mk_Destination"), 0u) << "the gone reference is not kept";
}

// Following: a reached point plans the path again instead of advancing
// (here without a grid, so the planning finds no path).
TEST_F(Step, FollowingReplansAtEveryReachedPoint) {
    Build();
    Straight(4);
    SetObject(her, "mk_Destination", target);
    SetFloat(her, "mf_ArrivalDistance", 0.1f);
    SetInt(her, "mi_Flags", Nalith_C_Flag_Following);
    SetInt(her, "mi_PathStep", 2);
    At(2.5f, 0.5f);
    Nalith_fn_FollowPathStep(her, 0);
    EXPECT_EQ(GetInt(her, "mi_NoPath"), 1) << "planned again";
    EXPECT_EQ(GetInt(her, "mi_PathStep"), -1);
}

// Cells with the ladder bits under two consecutive points start a climb; a
// ladder ahead keeps a following walk advancing.
TEST_F(Step, LadderCellsStartAClimb) {
    World w;
    w.grid = kGrid;
    Build(w);
    // Points 3..0 at world (4.5, 3.5..6.5), grid (12, 11..14): point 2 on
    // the value-2 cell, point 1 on the value-4 cell.
    SetVector(her, "mv_Path", {4.5f, 6.5f, 0.0f}, 0);
    SetVector(her, "mv_Path", {4.5f, 5.5f, 0.0f}, 1);
    SetVector(her, "mv_Path", {4.5f, 4.5f, 0.0f}, 2);
    SetVector(her, "mv_Path", {4.5f, 3.5f, 0.0f}, 3);
    SetInt(her, "mi_PathLength", 4);
    SetObject(her, "mk_Destination", target);
    SetFloat(her, "mf_ArrivalDistance", 0.1f);
    // At point 3 (plain cell) the ladder lies ahead (points 2 and 1):
    // following, she still advances.
    SetInt(her, "mi_Flags", Nalith_C_Flag_Following);
    SetInt(her, "mi_PathStep", 3);
    At(4.5f, 3.5f);
    Nalith_fn_FollowPathStep(her, 0);
    EXPECT_EQ(GetInt(her, "mi_PathStep"), 2);
    EXPECT_EQ(GetInt(her, "mi_LadderOnPath"), 0);
    // At point 2 (value 2) with point 1 (value 4): the climb starts.
    At(4.5f, 4.5f);
    SetInt(her, "mi_Flags", 0);
    Nalith_fn_FollowPathStep(her, 0);
    EXPECT_EQ(GetInt(her, "mi_LadderOnPath"), 1);
    // No ladder's line event stands there: nothing more starts.
    EXPECT_NE(TrackOf(2), Fn(Nalith_C_Key_trk_Ladder));
}

class Plan : public CompanionTest {};

TEST_F(Plan, ArrivalDistanceByTheEndCell) {
    World w;
    w.grid = kGrid;
    Build(w);
    SetInt(her, "mi_Flags", Nalith_C_Flag_Following);
    // Reachable: the path ends in the destination's cell.
    Place(her, {-5.5f, -5.5f, 0.0f});
    const MATH_tdst_Vector reachable{-1.5f, -5.5f, 0.0f};
    Nalith_fn_PlanPathTo(her, &reachable);
    EXPECT_EQ(GetInt(her, "mi_NoPath"), 0);
    EXPECT_GT(GetInt(her, "mi_PathLength"), 1);
    EXPECT_EQ(GetInt(her, "mi_PathStep"), GetInt(her, "mi_PathLength") - 2);
    EXPECT_FLOAT_EQ(GetFloat(her, "mf_ArrivalDistance"), 2.5f);
    // Not following: always 0.5.
    SetInt(her, "mi_Flags", 0);
    Nalith_fn_PlanPathTo(her, &reachable);
    EXPECT_FLOAT_EQ(GetFloat(her, "mf_ArrivalDistance"), 0.5f);
}

TEST_F(Plan, NoGridUnderAnEndPlansNothing) {
    World w;
    w.grid = kGrid;
    Build(w);
    SetInt(her, "mi_PathStep", 4);
    Place(her, {-5.5f, -5.5f, 0.0f});
    const MATH_tdst_Vector off_grid{15.0f, 15.0f, 0.0f};
    Nalith_fn_PlanPathTo(her, &off_grid);
    EXPECT_EQ(GetInt(her, "mi_PathStep"), -1);
    EXPECT_EQ(GetInt(her, "mi_NoPath"), 1);
    // She off the grid, the destination on it.
    Place(her, {15.0f, 15.0f, 0.0f});
    SetInt(her, "mi_NoPath", 0);
    const MATH_tdst_Vector on_grid{-1.5f, -5.5f, 0.0f};
    Nalith_fn_PlanPathTo(her, &on_grid);
    EXPECT_EQ(GetInt(her, "mi_NoPath"), 1);
}

TEST_F(Plan, AWorldWithoutGridsPlansNothing) {
    Build();
    const MATH_tdst_Vector somewhere{2.0f, 2.0f, 0.0f};
    Nalith_fn_PlanPathTo(her, &somewhere);
    EXPECT_EQ(GetInt(her, "mi_PathStep"), -1);
    EXPECT_EQ(GetInt(her, "mi_NoPath"), 1);
}

TEST_F(Plan, GapStepsAreSkipped) {
    World w;
    w.grid = "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\ncost = 8 3 8 5 16\ncost = 8 6 8 6 17";
    Build(w);
    // Points 0..5 at grid (8, 1..6): 2..4 are gap cells (16), 5 is 17.
    for (int i = 0; i < 6; ++i) SetVector(her, "mv_Path", {0.5f, -6.5f + float(i), 0.0f}, i);
    const struct {
        int n, expected;
    } cases[] = {{5, 1}, {3, 1}, {2, 1}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        int32_t out = -1;
        Nalith_fn_iSkipGapSteps(her, &out, c.n);
        EXPECT_EQ(out, c.expected) << c.n;
    }
    const struct {
        int step, near;
    } near_cases[] = {{6, 1}, {5, 1}, {2, 1}, {1, 0}, {0, 0}};
    for (const auto& c : near_cases) {
        SetInt(her, "mi_PathStep", c.step);
        int32_t out = -1;
        Nalith_fn_bIsNearGapStep(her, &out);
        EXPECT_EQ(out, c.near) << c.step;
    }
}

}  // namespace
