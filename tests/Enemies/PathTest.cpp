// The enemy brain on a navigation grid: planning a path, its corners, the
// walk along it, the held cell and the teleport requests of a way that
// cannot be walked.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "fixtures/GlobalFixture.h"

namespace {

using enemytest::BrainTest;

// 16 x 16 cells over -8..8: a wall column at grid x 10 (world 2..3) from
// grid y 4 to 11 (world -4..4), and a patch of special cells (both cost
// bits) at grid (3..4, 12..13).
constexpr const char* kGrid =
    "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\n"
    "wall = 10 4 10 11\ncost = 3 12 4 13 24";

// One guard on a small grid, with the path functions called directly on him. The path lives in his
// variables: mav_PathPoints holds the points from the goal at entry 0 back towards him, and
// mi_PathIndex names the one he walks to next. It counts down as points are reached, and -1 means
// no path.
class Paths : public BrainTest {
protected:
    // The guard at (0.5, 0.5) on the grid, engaging (track 2), active in
    // its normal body state, marking cells; the global object that says
    // whether a cinematic runs.
    void Start(const std::string& grid = kGrid) {
        SetWorldGrid(grid);
        AddGuard({0.5f, 0.5f, 0.0f}, {}, {0, 0, EnemyBrain_C_Key_trk_Engage, 0, 0}, 0, true);
        Add(globalfix::GlobalObject({0.0f, -9.0f, 0.0f}));
        {
            scriptmodel::ModelObject director_object;
            director_object.name = "Director";
            director_object.layout = "ActorDirector";
            director_object.key = EnemyBrain_C_Obj_ActorDirector;
            // Another model's frame: the director is not idle unless a test says so.
            director_object.values = {"mi_Busy 1"};
            Add(director_object);
        }
        // A fatal failure returns from Start alone, so the tests wrap their call to Start in the
        // same macro to stop as well.
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        SetInt(guard, "mi_Active", 1);
        SetInt(guard, "mi_Mode", 2);
        SetInt(guard, "mi_GridMarking", 1);
        // Set after loading, so a test begins without a path.
        SetInt(guard, "mi_PathIndex", -1);
        Place({0.5f, 0.5f, 0.0f});
    }
    // Stands the guard at a place (object and kept position).
    void Place(MATH_tdst_Vector p) {
        // The object's place and the kept position are separate. Writing both keeps them in
        // agreement for functions that read either.
        AI_EvalFunc_OBJPosSet_C(guard, &p);
        SetVector(guard, "mv_Position", p);
    }
    MATH_tdst_Vector Point(int i) { return GetVector(guard, "mav_PathPoints", i); }
    void SetPoint(int i, MATH_tdst_Vector p) { SetVector(guard, "mav_PathPoints", p, i); }
    // Cells are 1 unit wide from -8, so (0.5, 0.5) is cell (8, 8). A wall reads 32, and a cell
    // with both cost bits reads 24.
    static int Cell(MATH_tdst_Vector p) { return AI_EvalFunc_GRIDCellGet_C(&p); }
};

// The straight way from x 0.5 to 5.5 runs into the wall at x 2..3, which spans y -4 to 4, so the
// path has to go round one of its ends.
TEST_F(Paths, PlanningAroundTheWallKeepsTheCornersAndWalksTheFirstStep) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Idle at first, so the busy mark checked below must come from the search.
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    const MATH_tdst_Vector goal{5.5f, 0.5f, 0.0f};
    EnemyBrain_fn_PlanPath(guard, &goal);
    const int index = GetInt(guard, "mi_PathIndex");
    ASSERT_GE(index, 1) << "a way around the wall turns";
    ASSERT_LE(index, 99);
    // Entry 0 is the goal's end of the path, compared within half a cell.
    EXPECT_NEAR(Point(0).x, 5.5f, 0.5f);
    EXPECT_NEAR(Point(0).y, 0.5f, 0.5f);
    // No kept point lies on the wall, and each step between kept points
    // keeps clear of the wall's cells.
    for (int i = 0; i <= index; ++i) {
        EXPECT_EQ(Cell(Point(i)) & 0x20, 0) << i;
        // The goal has no point after it, so no step starts there.
        if (i == 0) continue;
        // Walking order runs from the higher index to the lower, so a step goes from i to i - 1.
        const MATH_tdst_Vector a = Point(i), b = Point(i - 1);
        // Takes 21 samples along the step, both ends included.
        for (int s = 0; s <= 20; ++s) {
            const float t = float(s) / 20.0f;
            const MATH_tdst_Vector m{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0.0f};
            EXPECT_NE(Cell(m), 32) << "step " << i << " crosses the wall at " << m.x << ", " << m.y;
        }
    }
    // The search marked the director busy; the guard faces its next point.
    EXPECT_EQ(GetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy"), 1);
    // He faces the next point of the path, not the goal behind the wall.
    const MATH_tdst_Vector next = Point(index);
    const MATH_tdst_Vector look = GetVector(guard, "mv_FacePoint");
    EXPECT_FLOAT_EQ(look.x, next.x);
    EXPECT_FLOAT_EQ(look.y, next.y);
}

TEST_F(Paths, AStraightWayIsOneSegment) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Along y, clear of the wall: every point is on one line.
    Place({-1.5f, -6.5f, 0.0f});
    const MATH_tdst_Vector goal{-1.5f, 6.5f, 0.0f};
    EnemyBrain_fn_PlanPath(guard, &goal);
    // Index 0 means the goal is the one point left. The start is not kept, since he already stands
    // there.
    EXPECT_EQ(GetInt(guard, "mi_PathIndex"), 0);
    EXPECT_NEAR(Point(0).y, 6.5f, 0.5f);
    // Into the next cell: the search's two points give index 0 as well.
    Place({-1.5f, -6.5f, 0.0f});
    // Back to -1, so the 0 below comes from the second plan and not from the first.
    SetInt(guard, "mi_PathIndex", -1);
    const MATH_tdst_Vector next{-0.5f, -6.5f, 0.0f};
    EnemyBrain_fn_PlanPath(guard, &next);
    EXPECT_EQ(GetInt(guard, "mi_PathIndex"), 0);
    EXPECT_NEAR(Point(0).x, -0.5f, 0.5f);
}

// The first goal, (0.9, 0.1), shares cell (8, 8) with the guard, and the second lies beyond the
// grid's edge at 8. Both must leave the old path as it was.
TEST_F(Paths, ADestinationInTheOwnCellOrOffTheGridChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(guard, "mi_HoldsGridCell", 1);
    SetVector(guard, "mv_HeldCell", {0.5f, 0.5f, 0.0f});
    SetInt(guard, "mi_SavedCell", 0);
    const MATH_tdst_Vector here{0.5f, 0.5f, 0.0f};
    AI_EvalFunc_GRIDCellSet_C(&here, 32);
    // The far point and index 3 are markers: any replanning would overwrite them.
    SetPoint(0, {7.0f, 7.0f, 0.0f});
    SetInt(guard, "mi_PathIndex", 3);
    // Set idle because a search would turn it to 1.
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    for (const MATH_tdst_Vector goal : {MATH_tdst_Vector{0.9f, 0.1f, 0.0f}, MATH_tdst_Vector{30.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(goal.x);
        EnemyBrain_fn_PlanPath(guard, &goal);
        EXPECT_EQ(GetInt(guard, "mi_PathIndex"), 3);
        EXPECT_FLOAT_EQ(Point(0).x, 7.0f);
        EXPECT_EQ(GetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy"), 0);
        EXPECT_EQ(Cell(here), 32) << "the held cell was neither released nor marked";
    }
}

TEST_F(Paths, AFailedSearchGoesStraightAndAsksForATeleportOnlyWhenEngagingFarAway) {
    // Walls all round the guard's cell (grid 8, 8): no search gets out.
    ASSERT_NO_FATAL_FAILURE(
        Start(std::string(kGrid) + "\nwall = 7 7 9 7\nwall = 7 9 9 9\nwall = 7 8 7 8\nwall = 9 8 9 8"));
    // Kept so that the loop can take the track away for one case and put it back for the next.
    AI_Function* engage = InstanceOf(guard)->apst_Tracks[2];
    ASSERT_NE(engage, nullptr);
    const struct {
        const char* what;
        MATH_tdst_Vector goal;
        bool engaging;
        int index;
        bool teleport;
    } cases[] = {
        {"far, engaging", {5.5f, 5.5f, 0.0f}, true, 0, true},
        {"far, on another track", {5.5f, 5.5f, 0.0f}, false, 0, false},
        {"near: no path at all", {0.5f, 2.5f, 0.0f}, true, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyBrain_fn_ClearTeleportRequest(guard);
        // An old path lies ready, so a case that leaves it untouched fails on the index or on the
        // point.
        SetPoint(0, {-7.5f, -7.5f, 0.0f});
        SetInt(guard, "mi_PathIndex", 5);
        // Track 2 decides whether he is engaging; clearing it stands for being on another track.
        InstanceOf(guard)->apst_Tracks[2] = c.engaging ? engage : nullptr;
        EnemyBrain_fn_PlanPath(guard, &c.goal);
        EXPECT_EQ(GetInt(guard, "mi_PathIndex"), c.index);
        if (c.index == 0) {
            // With no search result the goal itself becomes the one point, exact and not moved to
            // a cell's middle. The far goal is about 7.1 units off and the near one 2, which gives
            // no path at all.
            EXPECT_FLOAT_EQ(Point(0).x, c.goal.x);
            EXPECT_FLOAT_EQ(Point(0).y, c.goal.y);
        }
        EXPECT_EQ(GetInt(guard, "mi_TeleportRequested"), c.teleport ? 1 : 0);
    }
}

// The tolerance is 0.35 when slow, 0.5 when fast, back to 0.35 beside blocked cells, and 1.5 while
// pushing into a wall. The pairs lie just inside and just outside: 0.45 counts at speed 1, but not
// with a wall cell in front.
TEST_F(Paths, TheWalkCountsAPointReachedWithinItsTolerance) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        float speed, off;
        bool wall_contact, in_wall_cell;
        bool reached;
    } cases[] = {
        {"slow, within 0.35", 0.5f, 0.3f, false, false, true},
        {"slow, beyond 0.35", 0.5f, 0.4f, false, false, false},
        {"fast, within 0.5", 1.0f, 0.45f, false, false, true},
        {"fast, beyond 0.5", 1.0f, 0.55f, false, false, false},
        {"blocked cells: 0.35 even when fast", 1.0f, 0.45f, false, true, false},
        {"walking into a wall: within 1.5", 1.0f, 1.4f, true, true, true},
        {"walking into a wall: beyond 1.5", 1.0f, 1.6f, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place({0.0f, 0.0f, 0.0f});
        // Far away, so reaching point 1 lowers the index by one and no further.
        SetPoint(0, {7.0f, 7.0f, 0.0f});
        SetPoint(1, {c.off, 0.0f, 0.0f});
        SetInt(guard, "mi_PathIndex", 1);
        const MATH_tdst_Vector v{c.speed, 0.0f, 0.0f};
        AI_EvalFunc_DYNSpeedSet_C(guard, &v);
        SetInt(guard, "mi_CellFront", c.in_wall_cell ? 32 : 0);
        SetVector(guard, "mv_Sight", {1.0f, 0.0f, 0.0f});
        SetVector(guard, "mv_ContactNormal", {-1.0f, 0.0f, 0.0f});
        // A contact now, with a normal straight against his sight, counts as walking into a wall.
        // A time of -5 is long past, so the same normal is ignored.
        SetFloat(guard, "mf_ContactTime", c.wall_contact ? AI_EvalFunc_TIMEGet_C() : -5.0f);
        EnemyBrain_fn_FollowPath(guard);
        EXPECT_EQ(GetInt(guard, "mi_PathIndex"), c.reached ? 0 : 1);
        // Shows which point he faces: x is 7 once he has moved on to point 0, and the offset while
        // he still heads for point 1.
        EXPECT_FLOAT_EQ(GetVector(guard, "mv_FacePoint").x, c.reached ? 7.0f : c.off);
    }
    // The last point reached ends the walk.
    SetInt(guard, "mi_Moving", 1);
    SetPoint(0, {0.1f, 0.0f, 0.0f});
    SetInt(guard, "mi_PathIndex", 0);
    EnemyBrain_fn_FollowPath(guard);
    EXPECT_EQ(GetInt(guard, "mi_PathIndex"), -1);
    EXPECT_EQ(GetInt(guard, "mi_Moving"), 0);
}

// Simplifying works in place on mav_PathPoints and gives the last kept index, so the count is k +
// 1. At a corner two points stay: where the old line ends, (2, 0), and the first of the new one,
// (2, 1). A repeated point makes a step of length zero, which has no direction and must not turn
// into a NaN.
TEST_F(Paths, SimplifyingKeepsCornersAndNeverMakesANaNOfARepeatedPoint) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        std::vector<MATH_tdst_Vector> points;
        std::vector<MATH_tdst_Vector> kept;
    } cases[] = {
        {"two points", {{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {1, 0, 0}}},
        {"a straight line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {{0, 0, 0}, {4, 0, 0}}},
        {"one corner",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}, {2, 3, 0}},
         {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 3, 0}}},
        {"a repeated point on a line",
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{0, 0, 0}, {3, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t i = 0; i < c.points.size(); ++i) SetPoint(int(i), c.points[i]);
        // An unlikely start value, so a result that was never written fails the count.
        int32_t k = -7;
        EnemyBrain_fn_SimplifyPath(guard, &k, int32_t(c.points.size()));
        ASSERT_EQ(k + 1, int(c.kept.size()));
        for (int i = 0; i <= k; ++i) {
            const MATH_tdst_Vector p = Point(i);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
            EXPECT_FLOAT_EQ(p.x, c.kept[i].x) << i;
            EXPECT_FLOAT_EQ(p.y, c.kept[i].y) << i;
        }
    }
    // A point before a special cell is kept though the line goes on.
    const std::vector<MATH_tdst_Vector> through{{-6.5f, 4.5f, 0}, {-5.5f, 4.5f, 0}, {-4.5f, 4.5f, 0}, {-3.5f, 4.5f, 0}};
    // The row at y 4.5 enters the special patch between x -5.5 and -4.5. The point at -5.5 stays
    // although the line is straight, which leaves three points and k = 2.
    for (size_t i = 0; i < through.size(); ++i) SetPoint(int(i), through[i]);
    int32_t k = 0;
    EnemyBrain_fn_SimplifyPath(guard, &k, 4);
    EXPECT_EQ(k, 2);
    EXPECT_FLOAT_EQ(Point(1).x, -5.5f);
}

TEST_F(Paths, TheHeldCellFollowsTheGuardAndIsNeverAWall) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const MATH_tdst_Vector first{0.5f, 0.5f, 0.0f}, second{1.5f, 0.5f, 0.0f}, wall{2.5f, 0.5f, 0.0f};
    // A value other than 0 lets the test see that the cell's own value is saved and given back.
    AI_EvalFunc_GRIDCellSet_C(&second, 5);
    EnemyBrain_fn_UpdateHeldGridCell(guard);
    EXPECT_EQ(Cell(first), 32);
    EXPECT_EQ(GetInt(guard, "mi_HoldsGridCell"), 1);
    // Inside the same cell nothing moves.
    SetVector(guard, "mv_Position", {0.9f, 0.1f, 0.0f});
    EnemyBrain_fn_UpdateHeldGridCell(guard);
    EXPECT_EQ(Cell(first), 32);
    // Into the next cell: the first gets its value back, the second (cost
    // 5) is marked and its value kept.
    SetVector(guard, "mv_Position", second);
    EnemyBrain_fn_UpdateHeldGridCell(guard);
    EXPECT_EQ(Cell(first), 0);
    EXPECT_EQ(Cell(second), 32);
    EXPECT_EQ(GetInt(guard, "mi_SavedCell"), 5);
    // Release and mark around a search.
    EnemyBrain_fn_ReleaseGridCell(guard);
    EXPECT_EQ(Cell(second), 5);
    EXPECT_EQ(GetInt(guard, "mi_HoldsGridCell"), 1);
    EnemyBrain_fn_MarkGridCell(guard);
    EXPECT_EQ(Cell(second), 32);
    // Into a wall cell: the old cell is given back and none is held.
    SetVector(guard, "mv_Position", wall);
    EnemyBrain_fn_UpdateHeldGridCell(guard);
    EXPECT_EQ(Cell(second), 5);
    EXPECT_EQ(Cell(wall), 32) << "the wall stays a wall";
    EXPECT_EQ(GetInt(guard, "mi_HoldsGridCell"), 0);
    EnemyBrain_fn_ReleaseGridCell(guard);
    EXPECT_EQ(Cell(wall), 32) << "a cell not held is never written";
}

// Having no path counts as reached, and a goal is compared by cell, not by distance. The null goal
// also lies in his own cell (8, 8), so the usable answer of 0 is what sets it apart. With move
// flags 1 the missing path no longer matters.
TEST_F(Paths, ReachedUsableAndBlocked) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        int index;
        MATH_tdst_Vector goal;
        int move_flags;
        int reached, usable;
    } cases[] = {
        {"no path", -1, {3.5f, -6.5f, 0}, 2, 1, 0},
        {"the goal in the own cell", 2, {0.9f, 0.9f, 0}, 2, 1, 1},
        {"the goal elsewhere", 2, {3.5f, -6.5f, 0}, 2, 0, 1},
        {"a null goal", 0, {0, 0, 0}, 2, 1, 0},
        {"no path needed", -1, {3.5f, -6.5f, 0}, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Place({0.5f, 0.5f, 0.0f});
        SetInt(guard, "mi_PathIndex", c.index);
        SetPoint(0, c.goal);
        SetInt(guard, "mi_MoveFlags", c.move_flags);
        int32_t reached = -1, usable = -1;
        EnemyBrain_fn_bReachedDestination(guard, &reached);
        EnemyBrain_fn_bHasUsablePath(guard, &usable);
        EXPECT_EQ(reached, c.reached);
        EXPECT_EQ(usable, c.usable);
    }
    // A 1 in any of the four neighbours blocks. For his own cell it takes 0x20 or both bits of
    // 0x18; 0x10 alone does not block.
    const struct {
        const char* cell;
        int value, blocked;
    } cells[] = {
        {"mi_CellFront", 1, 1}, {"mi_CellLeft", 1, 1}, {"mi_CellRight", 1, 1}, {"mi_CellBack", 1, 1},
        {"mi_CellHere", 0x20, 1}, {"mi_CellHere", 0x18, 1}, {"mi_CellHere", 0x10, 0}, {"mi_CellHere", 0, 0},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(std::string(c.cell) + " " + std::to_string(c.value));
        // All five are cleared first, so the answer depends on the one cell set next.
        for (const char* n : {"mi_CellFront", "mi_CellLeft", "mi_CellRight", "mi_CellBack", "mi_CellHere"})
            SetInt(guard, n, 0);
        SetInt(guard, c.cell, c.value);
        int32_t blocked = -1;
        EnemyBrain_fn_bIsCellBlocked(guard, &blocked);
        EXPECT_EQ(blocked, c.blocked);
    }
}

// A request is taken when he is active, in mode 2 and no cinematic runs. The last three cases
// break one of these conditions each.
TEST_F(Paths, TeleportRequestsAreTakenOnlyByAnActiveNormalEnemy) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        int active, mode, cinematic;
        int requested;
    } cases[] = {
        {"active and normal", 1, 2, 0, 1},
        {"inactive", 0, 2, 0, 0},
        {"another body state", 1, 1, 0, 0},
        {"during a cinematic", 1, 2, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A request left by the case before would otherwise make a refused one look accepted.
        EnemyBrain_fn_ClearTeleportRequest(guard);
        SetInt(guard, "mi_Active", c.active);
        SetInt(guard, "mi_Mode", c.mode);
        SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(double(c.cinematic)));
        EnemyBrain_fn_RequestTeleport(guard);
        EXPECT_EQ(GetInt(guard, "mi_TeleportRequested"), c.requested);
        int32_t busy = -1;
        EnemyBrain_fn_bIsTeleportBusy(guard, &busy);
        // Busy covers more than a request: mode 1 reports 1 with nothing requested, while the
        // inactive guard in mode 2 reports 0.
        EXPECT_EQ(busy, c.requested || c.mode != 2 ? 1 : 0);
    }
}

}  // namespace
