// Grid functions over tool-built grids: cell reads and writes, walls, locks
// and the write mask, footprints and rectangles, snapping, steps and ways.

#include "Collision/GridFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "LibraryFixture.h"

namespace libtest {
namespace {

constexpr uint8_t kWall = 0x20;
constexpr uint8_t kLock = 0x80;

class Grids : public LibraryTest {
protected:
    void TearDown() override {
        GRID_guc_AllGrids_Count = 0;
        GRID_gc_WriteMask = 0;
        for (GRID_tdst_Grid* g : grids_) GRID_Free(g);
        LibraryTest::TearDown();
    }
    // A registered grid; cells row after row, blocks_x * 8 wide.
    GRID_tdst_Grid* Grid(coltest::GridSpec s) {
        GRID_tdst_Grid* g = coltest::MakeGrid(s);
        EXPECT_NE(g, nullptr);
        grids_.push_back(g);
        GRID_tdst_Grid* one[] = {g};
        GRID_tdst_GridList list{one, 1};
        GRID_AddWorldGrids(&list);
        return g;
    }
    static uint8_t Cell(const GRID_tdst_Grid* g, int x, int y) { return GRID_GetWindowCell(g, x, y); }
    static std::string At(float x, float y) { return Vec(x + 0.5f, y + 0.5f, 0); }
    std::vector<GRID_tdst_Grid*> grids_;
};

// An 8 x 8 grid at the origin; cell (x, y) is cells[y * 8 + x].
coltest::GridSpec Small(std::vector<uint8_t> cells = {}) {
    cells.resize(64);
    return {.cells = cells};
}

TEST_F(Grids, CellWritesSaturateAndRespectWallsLocksAndTheMask) {
    struct Case {
        const char* what;
        uint8_t cell;
        int32_t delta;
        int8_t mask;
        uint8_t expected;
    };
    const Case cases[] = {
        {"saturates at 63", 60, 10, 0, 63},
        {"saturates at 0", 4, -10, 0, 0},
        {"a negative delta on 0 changes nothing", 0, -3, 0, 0},
        {"bits 6 kept", 0x40 | 5, 3, 0, 0x40 | 8},
        {"a locked cell stays", kLock | 5, 3, 0, kLock | 5},
        {"a wall stays", kWall, -3, 0, kWall},
        {"the mask opens walls to negative deltas", kWall, -3, 1, 29},
        {"but not to positive ones", kWall, 3, 1, kWall},
        {"a sum of 32 reads as a wall", 30, 2, 0, kWall},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> cells(64, 0);
        GRID_tdst_Grid* g = Grid(Small(cells));
        // Cells from the file are locked when not 0: write the test value
        // into the window itself.
        g->puc_Window[3 * GRID_WindowCellsX(g) + 2] = c.cell;
        Run(object, Int(c.mask) + "func 12662\n" + At(2, 3) + Int(c.delta) + "func 12656\n");
        EXPECT_EQ(Cell(g, 2, 3), c.expected) << c.what;
        GRID_guc_AllGrids_Count = 0;
    }
}

TEST_F(Grids, CellReadsAndSetsAndWindowTests) {
    std::vector<uint8_t> cells(64, 0);
    cells[1 * 8 + 1] = kWall;
    cells[1 * 8 + 2] = 5;  // locked by the loader
    GRID_tdst_Grid* g = Grid(Small(cells));
    EXPECT_EQ(RunInt(At(1, 1) + "func 12652\n"), 32);
    EXPECT_EQ(RunInt(At(2, 1) + "func 12652\n"), 5);
    EXPECT_EQ(RunInt(At(3, 1) + "func 12652\n"), 0);
    EXPECT_EQ(RunInt(Vec(-4, 1, 0) + "func 12652\n"), 0);
    // Set stores the whole byte, except on a locked cell.
    Run(object, At(3, 1) + Int(0x47) + "func 12651\n" + At(2, 1) + Int(9) + "func 12651\n");
    EXPECT_EQ(Cell(g, 3, 1), 0x47);
    EXPECT_EQ(Cell(g, 2, 1), kLock | 5);
    EXPECT_EQ(RunInt(At(7, 7) + "func 12653\n"), 1);
    EXPECT_EQ(RunInt(Vec(8.5f, 1, 0) + "func 12653\n"), 0);
    EXPECT_EQ(RunInt("func 12667\n"), 1);
}

TEST_F(Grids, FootprintsAndRectangles) {
    std::vector<uint8_t> cells(64, 0);
    cells[2 * 8 + 4] = kWall;
    GRID_tdst_Grid* g = Grid(Small(cells));
    // 12659 towards a wall: the wall keeps its value, the cell gets the delta.
    EXPECT_EQ(RunInt(At(3, 2) + Int(0) + Int(4) + Vec(1, 0, 0) + "func 12659\n"), 1);
    EXPECT_EQ(Cell(g, 3, 2), 4);
    EXPECT_EQ(Cell(g, 4, 2) & 0x3F, kWall);
    // A rectangle of 3 x 2 cells is written; 16 x 15 = 240 cells is refused.
    EXPECT_EQ(RunInt(At(0, 5) + At(2, 6) + Int(2) + "func 12666\n"), 1);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(Cell(g, x, 5), 2) << x;
        EXPECT_EQ(Cell(g, x, 6), 2) << x;
    }
    EXPECT_EQ(Cell(g, 3, 5), 0);
    EXPECT_EQ(RunInt(At(0, 0) + At(15, 14) + Int(1) + "func 12666\n"), 0);
    EXPECT_EQ(Cell(g, 0, 0), 0);
    // Pattern A writes its cells and hands them to the array it fits in.
    std::memset(instance->pc_VarsBuffer + 16, 0x55, 4);
    EXPECT_EQ(RunInt(Vec(6.9f, 6.9f, 0) + VectorArray(0, 1) + Float(0.45f) + Int(3) + "func 12664\n"), 1);
    EXPECT_EQ(Cell(g, 6, 6), 3);
    EXPECT_EQ(Cell(g, 7, 6), 3);
    EXPECT_EQ(Cell(g, 6, 7), 3);
    EXPECT_EQ(Cell(g, 7, 7), 3);
    EXPECT_FLOAT_EQ(VectorElement(0, 0).x, 6.5f);
    uint32_t after;
    std::memcpy(&after, instance->pc_VarsBuffer + 16, 4);
    EXPECT_EQ(after, 0x55555555u);
}

TEST_F(Grids, SnapStepAndCount) {
    std::vector<uint8_t> cells(64, 0);
    cells[0 * 8 + 3] = kWall;
    GRID_tdst_Grid* g = Grid({.origin_x = 10, .origin_y = 20, .height = 2, .cells = cells});
    Run(object, Vec(12.2f, 21.9f, 7) + "func 12655\n");
    MATH_tdst_Vector v = TopVector();
    coltest::ExpectVec(v, 12.5f, 21.5f, 2);
    MATH_tdst_Vector out;
    const MATH_tdst_Vector outside{5, 21.2f, 0};
    EXPECT_EQ(AI_EvalFunc_GRIDCellCenterSnap_C(&outside, &out), 0);
    coltest::ExpectVec(out, 10.5f, 21.5f, 2);
    // A step towards the object's own position is the null vector.
    OBJ_tdst_GameObject* walker = Make(objtest::kBase, V(10.5f, 20.5f, 2));
    Run(walker, Vec(10.5f, 20.5f, 2) + Float(1.0f) + "func 12663\n");
    coltest::ExpectVec(TopVector(), 0, 0, 0);
    // Two cells towards a point beyond the wall lands on the wall: the
    // first free neighbour's centre is taken instead.
    Run(walker, Vec(16.5f, 20.5f, 2) + Float(3.0f) + "func 12663\n");
    coltest::ExpectVec(TopVector(), 12.5f, 20.5f, 2);
    EXPECT_EQ(GRID_GetCellAtPosition(g, &v), 0);
    Run(walker, Vec(11.5f, 20.5f, 2) + Float(0.0f) + "func 12663\n");
    coltest::ExpectVec(TopVector(), 11.5f, 20.5f, 2);
}

TEST_F(Grids, ShortWays) {
    // A corridor along row 3 of a 160 x 8 grid; every other row is wall.
    coltest::GridSpec s{.blocks_x = 20, .window_x = 20};
    s.cells.assign(160 * 8, kWall);
    for (int x = 0; x < 160; ++x) s.cells[3 * 160 + x] = 1;
    GRID_tdst_Grid* g = Grid(s);
    ASSERT_NE(g, nullptr);
    AI_EvalFunc_GRIDGlobalBSet_C(4);
    // The same cell: its centre and 1.
    EXPECT_EQ(RunInt(VectorArray(0, 4) + Vec(5.2f, 3.7f, 0) + Vec(5.8f, 3.1f, 0) + Int(0) + Int(2) + Float(99.0f) +
                     Int(99) + Int(99) + "func 12654\n"),
              1);
    coltest::ExpectVec(VectorElement(0, 0), 5.5f, 3.5f, 0);
    EXPECT_EQ(AI_gul_GridGlobalB, 0u);
    // 150 cells with at most 99 points: the 99 nearest the start, goal end first.
    std::vector<MATH_tdst_Vector> path(160);
    const MATH_tdst_Vector from{0.5f, 3.5f, 0}, to{149.5f, 3.5f, 0};
    EXPECT_EQ(AI_EvalFunc_GRIDShortWay_C(object, path.data(), &from, &to, 0, 2, 200.0f, 200, 99), 99);
    coltest::ExpectVec(path[98], 0.5f, 3.5f, 0);
    coltest::ExpectVec(path[0], 98.5f, 3.5f, 0);
    // The handler also cuts the way to its array.
    std::memset(instance->pc_VarsBuffer + 4 + 12 * 3, 0x55, 4);
    EXPECT_EQ(RunInt(VectorArray(0, 3) + Vec(0.5f, 3.5f, 0) + Vec(20.5f, 3.5f, 0) + Int(0) + Int(2) + Float(99.0f) +
                     Int(99) + Int(99) + "func 12654\n"),
              3);
    coltest::ExpectVec(VectorElement(0, 2), 0.5f, 3.5f, 0);
    uint32_t after;
    std::memcpy(&after, instance->pc_VarsBuffer + 4 + 12 * 3, 4);
    EXPECT_EQ(after, 0x55555555u);
}

TEST_F(Grids, ParametersAndTheWriteMask) {
    Run(object, Float(2.6f) + "func 12660\n" + Int(9) + "func 12661\n" + Int(1) + "func 12662\n");
    EXPECT_EQ(AI_gul_GridGlobalA, 3u);
    EXPECT_EQ(AI_gul_GridGlobalB, 9u);
    EXPECT_EQ(GRID_gc_WriteMask, 1);
    AI_EvalFunc_GRIDGlobalASet_C(0);
    AI_EvalFunc_GRIDGlobalBSet_C(0);
}

using GridsDeathTest = Grids;

TEST_F(GridsDeathTest, AWorldWithoutGridIsFatal) {
    GRID_guc_AllGrids_Count = 0;
    EXPECT_EXIT(Run(object, At(1, 1) + "func 12652\n"), testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace libtest
