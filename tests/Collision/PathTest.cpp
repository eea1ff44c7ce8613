// The path search over one grid and the companion's crossing between two.
#include "GridFixture.h"

namespace coltest {
namespace {

using Paths = GridTest;

// A 16 x 16 grid of one block whose walls are the cells given.
GridSpec Walled(std::initializer_list<std::pair<int, int>> walls, int size = 16) {
    GridSpec s{.block_size = size};
    s.cells.assign(static_cast<size_t>(size * size), 0);
    for (auto [x, y] : walls) s.cells[static_cast<size_t>(y * size + x)] = 0x20;
    return s;
}

int32_t Way(GRID_tdst_Grid* g, MATH_tdst_Vector from, MATH_tdst_Vector to, MATH_tdst_Vector* points,
            int32_t max_points = 64, float max_distance = 1000, int32_t radius = 100, GRID_tdst_Grid* d = nullptr) {
    return GRID_ShortWay(nullptr, g, d ? d : g, &from, &to, points, nullptr, 0, max_distance, radius, max_points);
}

bool AllNodesClear(const GRID_tdst_Grid* g) {
    for (int32_t i = 0; i < GRID_WindowCellsX(g) * GRID_WindowCellsY(g); ++i) {
        if (g->pst_SearchNodes[i].uc_State) return false;
    }
    return true;
}

TEST_F(Paths, TheSameCellGivesItsCentre) {
    GRID_tdst_Grid* g = Grid(Walled({}));
    g->f_Height = 4;
    MATH_tdst_Vector pts[4];
    ASSERT_EQ(Way(g, {3.2f, 5.9f, 0}, {3.8f, 5.1f, 0}, pts), 1);
    ExpectVec(pts[0], 3.5f, 5.5f, 4);
}

TEST_F(Paths, ABlockedGoalMovesToItsFirstFreeNeighbour) {
    GRID_tdst_Grid* g = Grid(Walled({{8, 8}}));
    MATH_tdst_Vector pts[64];
    const int32_t n = Way(g, At(g, 2, 2), At(g, 8, 8), pts);
    ASSERT_GT(n, 0);
    ExpectVec(pts[0], 8.5f, 7.5f, 0);  // (0, -1) of the goal
    ExpectVec(pts[n - 1], 2.5f, 2.5f, 0);
    EXPECT_TRUE(AllNodesClear(g));
    // A goal whose neighbours are all walls gives nothing.
    GRID_tdst_Grid* boxed = Grid(Walled({{7, 7}, {8, 7}, {9, 7}, {7, 8}, {8, 8}, {9, 8}, {7, 9}, {8, 9}, {9, 9}}));
    EXPECT_EQ(Way(boxed, At(boxed, 2, 2), At(boxed, 8, 8), pts), 0);
}

TEST_F(Paths, ADiagonalBetweenTwoWallsIsRefused) {
    // The start's only way out is the diagonal between the two walls.
    GRID_tdst_Grid* g = Grid(Walled({{1, 0}, {0, 1}}));
    MATH_tdst_Vector pts[64];
    EXPECT_EQ(Way(g, At(g, 0, 0), At(g, 5, 5), pts), 0);
    EXPECT_TRUE(AllNodesClear(g));
    // With one wall only, the diagonal is still refused but the way round is open.
    GRID_tdst_Grid* open = Grid(Walled({{1, 0}}));
    const int32_t n = Way(open, At(open, 0, 0), At(open, 5, 5), pts);
    ASSERT_GT(n, 1);
    ExpectVec(pts[n - 2], 0.5f, 1.5f, 0);
}

TEST_F(Paths, ALongWayKeepsThePointsNearestTheStart) {
    // A corridor along y = 0 from x = 0 to x = 11.
    GridSpec s = Walled({});
    for (int x = 0; x < 16; ++x) s.cells[16 + x] = 0x20;
    for (int x = 12; x < 16; ++x) s.cells[x] = 0x20;
    GRID_tdst_Grid* g = Grid(s);
    MATH_tdst_Vector pts[16];
    ASSERT_EQ(Way(g, At(g, 0, 0), At(g, 11, 0), pts, 5), 5);
    for (int i = 0; i < 5; ++i) ExpectVec(pts[i], 4.5f - i, 0.5f, 0);
    ASSERT_EQ(Way(g, At(g, 0, 0), At(g, 11, 0), pts), 12);
    ExpectVec(pts[0], 11.5f, 0.5f, 0);
}

TEST_F(Paths, AnEndBeyondTheMaximumDistanceIsApproached) {
    GRID_tdst_Grid* g = Grid(Walled({}));
    MATH_tdst_Vector pts[32];
    const int32_t n = Way(g, At(g, 1, 3), At(g, 13, 3), pts, 32, 4.0f);
    ASSERT_GT(n, 0);
    ExpectVec(pts[0], 5.5f, 3.5f, 0);
}

TEST_F(Paths, FullListsEndTheSearchAndLeaveEveryNodeClear) {
    // The goal is walled in; the search fills its closed list first.
    GridSpec s{.blocks_x = 2, .blocks_y = 2, .window_x = 2, .window_y = 2, .block_size = 32};
    s.cells.assign(64 * 64, 0);
    for (int y = 59; y <= 61; ++y)
        for (int x = 59; x <= 61; ++x)
            if (x != 60 || y != 60) s.cells[static_cast<size_t>(y * 64 + x)] = 0x20;
    GRID_tdst_Grid* g = Grid(s);
    MATH_tdst_Vector pts[64];
    EXPECT_EQ(Way(g, At(g, 1, 1), At(g, 60, 60), pts), 0);
    EXPECT_TRUE(AllNodesClear(g));
    EXPECT_EQ(Way(g, At(g, 1, 1), At(g, 60, 60), pts), 0);
    // The same window finds a way that needs fewer cells.
    EXPECT_GT(Way(g, At(g, 1, 1), At(g, 20, 20), pts), 0);
    EXPECT_TRUE(AllNodesClear(g));
}

TEST_F(Paths, ARadiusKeepsTheSearchNearTheStart) {
    GRID_tdst_Grid* g = Grid(Walled({}));
    MATH_tdst_Vector pts[32];
    EXPECT_EQ(Way(g, At(g, 1, 1), At(g, 9, 1), pts, 32, 1000, 4), 0);
    EXPECT_GT(Way(g, At(g, 1, 1), At(g, 5, 1), pts, 32, 1000, 4), 0);
}

TEST_F(Paths, TheCompanionCrossesToAHigherGridThroughLinkCells) {
    // The lower grid's code-2 cells at x = 14 lie within 3 units of the
    // higher grid's code-4 cells at its x = 1 (world x = 13.5).
    GridSpec low = Walled({});
    GridSpec high = Walled({});
    high.origin_x = 12;
    high.height = 3;
    for (int y = 4; y < 6; ++y) {
        low.cells[static_cast<size_t>(y * 16 + 14)] = 2;
        high.cells[static_cast<size_t>(y * 16 + 1)] = 4;
    }
    GRID_tdst_Grid* a = Grid(low);
    GRID_tdst_Grid* b = Grid(high);
    OBJ_tdst_GameObject* companion = OBJ_GameObject_Create(0);
    AI_gpst_MainActors[1] = companion;
    const MATH_tdst_Vector start = At(a, 2, 4), end = {12 + 9.5f, 4.5f, 3};
    MATH_tdst_Vector pts[64];
    const int32_t n = GRID_ShortWay(companion, a, b, &start, &end, pts, nullptr, 0, 1000, 100, 64);
    ASSERT_GT(n, 2);
    ExpectVec(pts[0], 21.5f, 4.5f, 3);       // the end, on the higher grid
    ExpectVec(pts[n - 1], 2.5f, 4.5f, 0);    // the start, on the lower grid
    bool crossed = false;
    for (int32_t i = 1; i < n; ++i) crossed |= pts[i - 1].z == 3 && pts[i].z == 0;
    EXPECT_TRUE(crossed);
    EXPECT_EQ(GRID_ShortWayTwoGrids(companion, a, b, &start, &end, pts, nullptr, 0, 1000, 100, 64), n);
    // Anyone else stays on the lower grid's window, whose cells must be free
    // in both grids.
    const int32_t other = GRID_ShortWay(nullptr, a, b, &start, &end, pts, nullptr, 0, 1000, 100, 64);
    ASSERT_GT(other, 0);
    for (int32_t i = 0; i < other; ++i) EXPECT_EQ(pts[i].z, 0.0f) << i;
    OBJ_GameObject_Remove(companion, 0);
}

TEST_F(Paths, OnlyTheCompanionTriesTheDestinationGridAlone) {
    // The start is walled in on the lower grid and free on the higher one,
    // which lies over it; no link cells join the two.
    GridSpec low = Walled({{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}});
    GridSpec high = Walled({});
    high.height = 3;
    GRID_tdst_Grid* a = Grid(low);
    GRID_tdst_Grid* b = Grid(high);
    OBJ_tdst_GameObject* companion = OBJ_GameObject_Create(0);
    AI_gpst_MainActors[1] = companion;
    OBJ_tdst_GameObject* someone = OBJ_GameObject_Create(0);
    const MATH_tdst_Vector start = At(a, 2, 2), end = At(a, 9, 2);
    struct Case {
        const char* what;
        OBJ_tdst_GameObject* actor;
        bool found;  // a way on the higher grid
    } cases[] = {
        {"the companion, whose join fails", companion, true},
        {"another actor", someone, false},
        {"no actor", nullptr, false},
    };
    for (const Case& c : cases) {
        MATH_tdst_Vector pts[64];
        const int32_t n = GRID_ShortWay(c.actor, a, b, &start, &end, pts, nullptr, 0, 1000, 100, 64);
        if (!c.found) {
            EXPECT_EQ(n, 0) << c.what;
            continue;
        }
        ASSERT_GT(n, 1) << c.what;
        ExpectVec(pts[0], 9.5f, 2.5f, 3);
        ExpectVec(pts[n - 1], 2.5f, 2.5f, 3);
        EXPECT_TRUE(AllNodesClear(a) && AllNodesClear(b)) << c.what;
    }
    OBJ_GameObject_Remove(someone, 0);
    OBJ_GameObject_Remove(companion, 0);
}

}  // namespace
}  // namespace coltest
