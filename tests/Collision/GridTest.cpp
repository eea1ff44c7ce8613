// Navigation grids: the files, the block codes, the window and the cell
// operations.
#include "GridFixture.h"

namespace coltest {
namespace {

using Grids = GridTest;
using GridsDeathTest = GridTest;

// The description d is shared by both halves: first it is loaded in each file form and read back
// field by field, then each case changes one property of a copy and checks whether the loader
// accepts it.
TEST_F(Grids, GriFilesInBothFormsAndTheirChecks) {
    coltools::GridDesc d;
    d.blockDataKey = 0x3D000010;
    d.height = 12.5f;
    d.originX = -4;
    d.originY = 6;
    d.windowX = 1;
    d.windowY = 2;
    d.blocksX = 3;
    d.blocksY = 2;
    d.windowBlocksX = 2;
    d.windowBlocksY = 1;
    d.windowOriginX = 1;
    d.blockSize = 4;
    // One offset per block is needed, 3 x 2 = 6, so the case below that declares only 5 is
    // refused.
    d.offsets = {0, 1, 2, 3, 4, 0xFFFFFFFF};
    for (Form form : {Form::File, Form::Stream}) {
        SCOPED_TRACE(form == Form::File ? "archive" : "stream");
        const Bytes file = coltools::BuildGri(d, form);
        StreamForm stream(form == Form::Stream);
        // A nonzero value is planted first, so the check for 0 after the load proves that loading
        // a grid resets this global.
        GRID_gf_ScriptValueA = 3;
        GRID_tdst_Grid* g = GRID_LoadGridFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(GRID_gf_ScriptValueA, 0.0f);
        EXPECT_FLOAT_EQ(g->f_Height, 12.5f);
        EXPECT_FLOAT_EQ(g->f_OriginX, -4);
        EXPECT_FLOAT_EQ(g->f_WindowY, 2);
        EXPECT_EQ(g->w_NumBlocksX, 3);
        EXPECT_EQ(g->w_WindowBlocksX, 2);
        EXPECT_EQ(g->w_WindowOriginX, 1);
        EXPECT_EQ(g->c_BlockSize, 4);
        EXPECT_EQ(g->pul_BlockOffsets[5], 0xFFFFFFFFu);
        // The loader only queues a reference to the block data. It is withdrawn before the grid is
        // freed, so nothing stays waiting for the next pass.
        EXPECT_EQ(LOA_GetWaitingRefCount(), 1);  // the block data
        DropRefs();
        GRID_Free(g);
    }
    struct Case {
        const char* what;
        void (*change)(coltools::GridDesc&);
        bool loads;
        float height;
    } cases[] = {
        {"height above 500", [](coltools::GridDesc& g) { g.height = 500.5f; }, true, 0},
        {"height of -500", [](coltools::GridDesc& g) { g.height = -500; }, true, -500},
        {"block size 0", [](coltools::GridDesc& g) { g.blockSize = 0; }, false, 0},
        {"block size 128", [](coltools::GridDesc& g) { g.blockSize = -128; }, false, 0},
        {"no blocks", [](coltools::GridDesc& g) { g.blocksY = 0; }, false, 0},
        {"no window", [](coltools::GridDesc& g) { g.windowBlocksX = 0; }, false, 0},
        {"window beyond 16-bit cells", [](coltools::GridDesc& g) { g.blockSize = 127, g.windowBlocksY = 300; }, false, 0},
        {"offsets cut short", [](coltools::GridDesc& g) { g.offsetCountOverride = 5; }, false, 0},
        // 25,400 cells square: 7.7 GB of search nodes, refused, not thrown.
        {"window larger than the memory", [](coltools::GridDesc& g) { g.blockSize = 127, g.windowBlocksX = g.windowBlocksY = 200; }, false, 0},
    };
    // A height out of range is replaced by 0 and the grid still loads, while -500 is kept as it
    // is. The size cases refuse the whole file: 127 * 300 = 38,100 cells do not fit a signed
    // 16-bit count, whose limit is 32,767. 127 * 200 = 25,400 do fit, so that case gets as far as
    // the memory request.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        coltools::GridDesc e = d;
        c.change(e);
        const Bytes file = coltools::BuildGri(e);
        GRID_tdst_Grid* g = GRID_LoadGridFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
        EXPECT_EQ(g != nullptr, c.loads);
        if (g) {
            EXPECT_FLOAT_EQ(g->f_Height, c.height);
        }
        DropRefs();
        // For the refused files g is null here, so GRID_Free has to accept a null pointer.
        GRID_Free(g);
    }
}

// A block of 20 x 20 cells from runs of (count, value).
std::vector<uint8_t> Runs(std::initializer_list<std::pair<int, uint8_t>> runs) {
    std::vector<uint8_t> cells;
    for (auto [n, v] : runs) cells.insert(cells.end(), static_cast<size_t>(n), v);
    // Pads with zeros to the full 20 x 20 cells, so Runs({}) is a block of 400 zeros.
    cells.resize(400);
    return cells;
}

// The expected codes show the format. A byte below 0x40 is one cell of that value; 0xC0 + n and a
// value is a run of 2 to 63; 0x80, n, value holds a count of up to 255; 0x40, low, high, value
// holds a longer one, so 398 is 142 + 1 * 256. A single 0x45 needs the 0x80 form with count 1,
// because its own bits would read as a code.
TEST_F(Grids, BlockCodesDecodePackAndDecodeAgain) {
    struct Case {
        const char* what;
        std::vector<uint8_t> cells;
        std::vector<uint8_t> codes;  // the codes the writer gives, after the length word
    } cases[] = {
        {"single values below and from 64", Runs({{1, 5}, {1, 0x45}, {398, 0}}), {5, 0x80, 1, 0x45, 0x40, 142, 1, 0}},
        {"runs of 2 and 63", Runs({{2, 7}, {63, 9}, {335, 0}}), {0xC2, 7, 0xFF, 9, 0x40, 79, 1, 0}},
        {"a run of 64", Runs({{64, 5}, {336, 0}}), {0x80, 64, 5, 0x40, 80, 1, 0}},
        {"runs of 255 and 145", Runs({{255, 3}, {145, 4}}), {0x80, 255, 3, 0x80, 145, 4}},
        {"a run of 300 across rows", Runs({{300, 6}, {100, 0}}), {0x40, 44, 1, 6, 0x80, 100, 0}},
        {"an empty block", Runs({}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes packed = coltools::EncodeBlock(c.cells);
        // The 4 extra bytes are the length word in front of the codes. A block of zeros packs to
        // no bytes at all, not even that word.
        ASSERT_EQ(packed.size(), c.codes.empty() ? 0 : c.codes.size() + 4);
        EXPECT_TRUE(std::equal(c.codes.begin(), c.codes.end(), packed.begin() + (packed.empty() ? 0 : 4)));
        GRID_tdst_Grid* g = MakeGrid({.block_size = 20, .cells = c.cells});
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->pul_BlockOffsets[0] == GRID_C_EmptyBlock, c.codes.empty());
        for (int i = 0; i < 400; ++i) {
            // Decoding sets bit 0x80 on each nonzero cell, so a 5 in the file becomes 0x85 in the
            // window, while zeros stay 0.
            const uint8_t want = c.cells[i] ? c.cells[i] | 0x80 : 0;
            ASSERT_EQ(g->puc_Window[i], want) << i;
        }
        // The engine's packer gives the same codes for the cost bits, and
        // they decode to the same window.
        std::vector<uint8_t> out(GRID_PackBlockRoom(20));
        const uint32_t length = GRID_PackBlock(g, g->puc_Window, 0, 0, out.data(), 0x7F, 0x80);
        // The length must match before the bytes are compared: out is sized for the packer's room,
        // and only its first length bytes are meaningful. For the empty block it is 0, and the
        // stored copy is skipped.
        ASSERT_EQ(length, packed.size());
        EXPECT_TRUE(std::equal(packed.begin(), packed.end(), out.begin()));
        if (length) {
            // The copy comes from the engine's allocator and is handed to the grid; the test does
            // not free it itself.
            g->ppuc_StoredBlocks[0] = static_cast<uint8_t*>(OBJ_p_Alloc(length));
            std::memcpy(g->ppuc_StoredBlocks[0], out.data(), length);
            // 0xEE is not an expected value in any case, so a cell that the refill misses shows
            // up.
            std::fill(g->puc_Window, g->puc_Window + 400, 0xEE);
            GRID_FillWindow(g, 1, 1);
            for (int i = 0; i < 400; ++i) ASSERT_EQ(g->puc_Window[i], c.cells[i] ? c.cells[i] | 0x80 : 0) << i;
        }
        GRID_Free(g);
    }
}

// The length word counts its own 4 bytes: 7 means three bytes of codes. In the second case a
// length of 5 admits 0xC4 but not the value after it, so no run is written. An offset of 3 in 5
// bytes leaves 2, too few for a length word. All such blocks must read as zeros, not as the old
// window contents.
TEST_F(Grids, DamagedBlocksStayInsideTheirCells) {
    GRID_tdst_Grid* g = Grid({.blocks_x = 2, .window_x = 2, .block_size = 4});
    ASSERT_NE(g, nullptr);
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        uint32_t offset;
        uint8_t first, last;
    } cases[] = {
        // A run of 255 in a block of 16 cells stops at its last cell.
        {"run past the cells", {7, 0, 0, 0, 0x80, 255, 3}, 0, 0x83, 0x83},
        {"codes cut short by the length", {5, 0, 0, 0, 0xC4, 9}, 0, 0, 0},
        {"length beyond the data", {40, 0, 0, 0, 1}, 0, 0, 0},
        {"offset beyond the data", {5, 0, 0, 0, 1}, 9, 0, 0},
        {"offset just before the end", {5, 0, 0, 0, 1}, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The grid holds a single data pointer, so the previous buffer is released before it is
        // replaced; on the first pass that is the one MakeGrid loaded.
        OBJ_Free(g->puc_PackedData);
        g->puc_PackedData = GRID_LoadGridBlocksFromBuffer(c.data.data(), static_cast<uint32_t>(c.data.size()));
        g->pul_BlockOffsets[0] = c.offset;
        // The window is 8 x 4 = 32 cells. Only its first block is refilled below, so a decode that
        // runs too far would overwrite the 0xEE in column 4.
        std::fill(g->puc_Window, g->puc_Window + 32, 0xEE);
        GRID_FillWindow(g, 1, 1);
        EXPECT_EQ(GRID_GetWindowCell(g, 0, 0), c.first);
        EXPECT_EQ(GRID_GetWindowCell(g, 3, 3), c.last);
        EXPECT_EQ(GRID_GetWindowCell(g, 4, 0), 0xEE);  // the next block untouched
    }
    // An empty block data file gives its length word alone.
    uint8_t* empty = GRID_LoadGridBlocksFromBuffer(nullptr, 0);
    uint32_t size;
    std::memcpy(&size, empty, 4);
    EXPECT_EQ(size, 0u);
    OBJ_Free(empty);
}

// The cost sits in the low six bits and is held within 0 to 63; bits 0x40 and 0x80 are not part of
// the sum. Only the exact cost 32 is treated as a wall: 62 + 5 is an ordinary edit that stops at
// 63. With the mask set a wall can be lowered, 32 - 5 = 27, but not raised.
TEST_F(Grids, CostEdits) {
    struct Case {
        const char* what;
        uint8_t cell;
        int32_t value;
        int8_t mask;
        uint8_t result;
    } cases[] = {
        {"30 + 5", 30, 5, 0, 35},
        {"62 + 5 saturates", 62, 5, 0, 63},
        {"3 - 5 saturates", 3, -5, 0, 0},
        {"0 - 5 stays", 0, -5, 0, 0},
        {"locked", 0x80 | 10, 5, 0, 0x80 | 10},
        {"wall without the mask", 32, -5, 0, 32},
        {"wall with the mask", 32, -5, 1, 27},
        {"wall given more", 32, 5, 1, 32},
        {"bit 6 kept", 0x40 | 10, 5, 0, 0x40 | 15},
    };
    GRID_tdst_Grid* g = Grid({.block_size = 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GRID_gc_WriteMask = c.mask;
        g->puc_Window[5] = c.cell;  // cell (1, 1)
        const MATH_tdst_Vector p = At(g, 1, 1);
        // The result is 1 even where the cell is locked or a wall and keeps its value, so it does
        // not tell whether anything changed.
        EXPECT_EQ(GRID_WriteCellAtPosition(g, &p, c.value), 1);
        EXPECT_EQ(g->puc_Window[5], c.result);
    }
    // Setting a byte: refused on a locked cell, nothing outside.
    const MATH_tdst_Vector p = At(g, 1, 1), outside = At(g, 9, 1);
    g->puc_Window[5] = 0x81;
    GRID_SetCellAtPosition(g, &p, 7);
    EXPECT_EQ(g->puc_Window[5], 0x81);
    g->puc_Window[5] = 1;
    // The lock bit can be set together with the value. Afterwards the window holds 0x87, but
    // GRID_GetCellAtPosition returns 7, without the lock bit.
    GRID_SetCellAtPosition(g, &p, 0x87);
    EXPECT_EQ(g->puc_Window[5], 0x87);
    GRID_SetCellAtPosition(g, &outside, 7);
    EXPECT_EQ(GRID_GetCellAtPosition(g, &p), 7);
    EXPECT_EQ(GRID_GetCellAtPosition(g, &outside), 0);
}

// The grid covers x from 10 to 18 and y from 20 to 24. A point at 17.9 gives 7.9, cut to cell 7. A
// point outside still yields coordinates, clamped to the nearest edge cell, so callers must look
// at the result and not only at x and y.
TEST_F(Grids, CellCoordinatesAtAndBeyondTheEdges) {
    GRID_tdst_Grid* g = Grid({.blocks_x = 2, .window_x = 2, .block_size = 4, .origin_x = 10, .origin_y = 20});
    struct Case {
        MATH_tdst_Vector p;
        int32_t x, y;
        bool inside;
    } cases[] = {
        {{10, 20, 0}, 0, 0, true},
        {{17.9f, 23.5f, 0}, 7, 3, true},
        {{18, 24, 0}, 8, 4, true},  // origin + extent: the extent itself, inside
        {{18.5f, 22, 0}, 7, 2, false},
        {{9.5f, 22, 0}, 0, 2, false},
        {{12, 19, 0}, 2, 0, false},
    };
    for (const Case& c : cases) {
        int32_t x = -1, y = -1;
        EXPECT_EQ(GRID_GetCellCoords(g, &c.p, &x, &y), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // The window clamps what the grid lets through.
    int32_t x = 8, y = 4;
    // Column 8 and row 4 are one past the last cell, so they must pass through this clamp before
    // they index the window.
    EXPECT_FALSE(GRID_ToWindowCoords(g, &x, &y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(GRID_GetSearchNode(g, -1, 0), g->pst_SearchNodes);
}

// The order is the cell itself, then (-1, 0), (-1, -1), (0, -1), (1, -1) and (1, 0). Each case
// blocks the earlier candidates to expose a later one; the last blocks all nine cells.
TEST_F(Grids, SnappingTriesTheNeighboursInOrder) {
    struct Case {
        std::vector<std::pair<int, int>> blocked;
        bool snaps;
        int x, y;
    } cases[] = {
        {{}, true, 2, 2},
        {{{2, 2}}, true, 1, 2},
        {{{2, 2}, {1, 2}}, true, 1, 1},
        {{{2, 2}, {1, 2}, {1, 1}, {2, 1}, {3, 1}}, true, 3, 2},
        {{{2, 2}, {1, 2}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}}, false, 0, 0},
    };
    for (const Case& c : cases) {
        GRID_tdst_Grid* g = MakeGrid({.block_size = 4});
        for (auto [x, y] : c.blocked) g->puc_Window[y * 4 + x] = 0x20;
        // The point lies in cell (2, 2) off its centre, so even the unblocked case moves it, to
        // (2.5, 2.5). The z of 7 must come through unchanged.
        MATH_tdst_Vector p{2.2f, 2.9f, 7};
        ASSERT_EQ(GRID_SnapToFreeCell(g, &p), c.snaps) << c.blocked.size();
        if (c.snaps) {
            EXPECT_FLOAT_EQ(p.x, c.x + 0.5f);
            EXPECT_FLOAT_EQ(p.y, c.y + 0.5f);
            EXPECT_FLOAT_EQ(p.z, 7);
        }
        GRID_Free(g);
    }
    // A corner cell's neighbours outside the window count as blocked.
    GRID_tdst_Grid* g = Grid({.block_size = 4});
    // These four are the corner cell and its three neighbours inside the 4 x 4 window.
    g->puc_Window[0] = g->puc_Window[1] = g->puc_Window[4] = g->puc_Window[5] = 0x20;
    MATH_tdst_Vector corner{0.5f, 0.5f, 0};
    EXPECT_FALSE(GRID_SnapToFreeCell(g, &corner));
}

TEST_F(Grids, FootprintCollectors) {
    GRID_tdst_Grid* g = Grid({.blocks_x = 2, .blocks_y = 2, .window_x = 2, .window_y = 2, .block_size = 4});
    MATH_tdst_Vector out[9];
    struct CaseA {
        MATH_tdst_Vector p;
        int32_t n;
        MATH_tdst_Vector last;
    } a_cases[] = {
        {{3.5f, 3.5f, 1}, 1, {3.5f, 3.5f, 0}},
        {{3.9f, 3.5f, 1}, 2, {4.5f, 3.5f, 0}},
        {{3.1f, 3.9f, 1}, 4, {2.5f, 4.5f, 0}},
    };
    for (const CaseA& c : a_cases) {
        ASSERT_EQ(GRID_CollectCellsA(g, &c.p, 0.3f, out), c.n) << c.p.x;
        ExpectVec(out[c.n - 1], c.last.x, c.last.y, c.last.z);
    }
    const MATH_tdst_Vector p{3.7f, 3.2f, 1};
    const MATH_tdst_Vector along_x{2, 1, 0}, along_y{0, -3, 0};
    EXPECT_EQ(GRID_CollectCellsB(g, &p, 1, 5, &along_x, out), 1);
    // The second cell lies one step along the larger component of the direction, so (2, 1) gives x
    // + 1 and (0, -3) gives y - 1.
    ASSERT_EQ(GRID_CollectCellsB(g, &p, 0, 5, &along_x, out), 2);
    ExpectVec(out[1], 4.7f, 3.2f, 1);
    ASSERT_EQ(GRID_CollectCellsB(g, &p, 0, 5, &along_y, out), 2);
    ExpectVec(out[1], 3.7f, 2.2f, 1);
    // The size argument does not grow with the count: 0 collects four cells, 1 collects one and 2
    // collects the full 3 x 3, which is why out has room for nine.
    ASSERT_EQ(GRID_CollectCellsC(g, &p, 0, 5, out), 4);
    ExpectVec(out[2], 4.7f, 2.2f, 1);
    ASSERT_EQ(GRID_CollectCellsC(g, &p, 2, 5, out), 9);
    ExpectVec(out[3], 4.7f, 2.2f, 1);
    ExpectVec(out[8], 4.7f, 4.2f, 1);
    EXPECT_EQ(GRID_CollectCellsC(g, &p, 1, 5, out), 1);
    // The setters write every collected cell.
    EXPECT_EQ(GRID_SetCellsC(g, &p, 2, 4, out), 1);
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x) EXPECT_EQ(GRID_GetWindowCell(g, x, y), 4) << x << "," << y;
}

// Both corners count: x from 0 to 198 in one row is 199 cells and is accepted, while 10 x 20 = 200
// is refused with nothing written. The corners may come in either order.
TEST_F(Grids, RectanglesOfFewerThan200Cells) {
    GRID_tdst_Grid* g = Grid({.blocks_x = 4, .window_x = 4, .block_size = 64});
    const MATH_tdst_Vector a{0.5f, 0.5f, 0}, b199{198.5f, 0.5f, 0}, b200{9.5f, 19.5f, 0};
    EXPECT_FALSE(GRID_AddToRectangle(g, &a, &b200, 3));
    EXPECT_EQ(GRID_GetWindowCell(g, 0, 0), 0);
    EXPECT_TRUE(GRID_AddToRectangle(g, &b199, &a, 3));
    EXPECT_EQ(GRID_GetWindowCell(g, 0, 0), 3);
    EXPECT_EQ(GRID_GetWindowCell(g, 198, 0), 3);
    EXPECT_EQ(GRID_GetWindowCell(g, 199, 0), 0);
}

// Window indices are relative to the window, so the same cell of block 1 is at column 5 while
// block 0 is first and at column 1 once block 1 is first. Locked edits last only in block 1, which
// lies in both the old and the new window; those of block 0, which leaves, are gone when it
// returns.
TEST_F(Grids, TheWindowMovesAndComesBack) {
    // Four blocks in a row, a window of two; block 1 comes locked with 3s.
    GridSpec s{.blocks_x = 4, .window_x = 2, .block_size = 4};
    s.cells.assign(16 * 4, 0);
    for (int x = 4; x < 8; ++x) s.cells[x] = 3;
    GRID_tdst_Grid* g = Grid(s);
    const int stride = 8;
    g->puc_Window[1 * stride + 5] = 0x85;  // a locked edit of block 1
    g->puc_Window[2 * stride + 5] = 0x05;  // an unlocked one
    g->puc_Window[1 * stride + 1] = 0x86;  // a locked edit of block 0, which leaves
    // The window is two blocks of 4 cells wide, so centring on x = 8 spans 4 to 12 and starts at
    // block 1.
    GRID_CentreWindow(g, 8, 0);            // first block 1
    ASSERT_EQ(g->w_WindowOriginX, 1);
    EXPECT_FLOAT_EQ(g->f_WindowX, 4);
    EXPECT_EQ(g->puc_Window[1 * stride + 1], 0x85);  // kept
    EXPECT_EQ(g->puc_Window[2 * stride + 1], 0);     // lost
    EXPECT_EQ(g->puc_Window[0 * stride + 1], 0x83);  // from the file
    EXPECT_EQ(g->puc_Window[0 * stride + 5], 0);     // block 2
    GRID_CentreWindow(g, 4, 0);                      // back to block 0
    ASSERT_EQ(g->w_WindowOriginX, 0);
    EXPECT_EQ(g->puc_Window[1 * stride + 1], 0);     // block 0 from its file again
    EXPECT_EQ(g->puc_Window[1 * stride + 5], 0x85);  // block 1 from its copy
    // Moved to the last block, the window's second block lies beyond the
    // grid and keeps what it held.
    g->puc_Window[3 * stride + 6] = 0x09;
    GRID_CentreWindow(g, 16, 0);
    ASSERT_EQ(g->w_WindowOriginX, 3);
    EXPECT_EQ(g->puc_Window[3 * stride + 6], 0x09);
    EXPECT_EQ(g->puc_Window[1 * stride + 5], 0x85);
    // A reset forgets every copy.
    GRID_ResetWindow(g);
    EXPECT_EQ(g->puc_Window[0 * stride + 5], 0x83);
    EXPECT_EQ(g->puc_Window[1 * stride + 5], 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g->ppuc_StoredBlocks[i], nullptr) << i;
}

TEST_F(Grids, TheGridUnderAPosition) {
    GRID_tdst_Grid* low = Grid({.blocks_x = 2, .block_size = 8});
    GRID_tdst_Grid* high = Grid({.blocks_x = 2, .block_size = 8, .height = 10});
    GRID_tdst_Grid* far = Grid({.blocks_x = 4, .block_size = 8, .origin_x = -16, .height = 10});
    GRID_tdst_GridList list{nullptr, 3};
    GRID_tdst_Grid* all[] = {low, high, far};
    list.ppst_AllGrids = all;
    // The global list now points at grids the fixture owns. TearDown sets the count to 0 before
    // freeing them, so the list never offers a freed grid.
    GRID_AddWorldGrids(&list);
    ASSERT_EQ(GRID_guc_AllGrids_Count, 3);
    const MATH_tdst_Vector by_height{3, 3, 9}, by_reference{3, 3, 10}, nowhere{100, 100, 0}, low_z{3, 3, 1};
    EXPECT_EQ(GRID_FindGridAtPosition(&low_z), low);
    EXPECT_EQ(GRID_FindGridAtPosition(&by_height), high);
    // high's reference point (50, 25) is nearer than far's (84, 25).
    EXPECT_EQ(GRID_FindGridAtPosition(&by_reference), high);
    // A position that no grid covers still gets a grid, not null.
    EXPECT_EQ(GRID_FindGridAtPosition(&nowhere), low);
    GRID_RemoveGrid(low, 0);
    // The last entry fills the gap, so removal does not keep the order of the list.
    EXPECT_EQ(GRID_gapst_AllGrids[0], far);
    EXPECT_EQ(GRID_guc_AllGrids_Count, 2);
}

TEST_F(Grids, GridListsSkipKeyZero) {
    const Bytes file = coltools::BuildGridList({{0x3D000001}, {0, ".gri"}, {0x3D000002, ".xyz"}, {0x3D000003}});
    GRID_tdst_GridList* list = GRID_LoadGridListFromBuffer(file.data(), static_cast<uint32_t>(file.size()) + 3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ul_NbGrids, 2u);
    EXPECT_EQ(LOA_GetWaitingRefCount(), 2);
    DropRefs();
    void* slot = list;
    // The references were dropped, so no grids were loaded into the entries; a count of 0 gives
    // the free none to visit.
    list->ul_NbGrids = 0;
    GRID_FreeWorldGrids(&slot);
    EXPECT_EQ(slot, nullptr);
    const Bytes none = coltools::BuildGridList({{0}});
    list = GRID_LoadGridListFromBuffer(none.data(), static_cast<uint32_t>(none.size()));
    ASSERT_NE(list, nullptr);
    // A list with nothing but zero keys is still a valid list, only without an array, and it must
    // be possible to free it.
    EXPECT_EQ(list->ppst_AllGrids, nullptr);
    slot = list;
    GRID_FreeWorldGrids(&slot);
}

// EXPECT_EXIT runs each statement in a child process, so the test goes on after a fatal error and
// changes to globals made there do not reach the parent. The last check therefore still finds no
// grid registered.
TEST_F(GridsDeathTest, LinksAndMissingGridsAreFatal) {
    const Bytes link = coltools::BuildGridList({{0x3D000001, ".lkg"}});
    EXPECT_EXIT(GRID_LoadGridListFromBuffer(link.data(), static_cast<uint32_t>(link.size())),
                testing::ExitedWithCode(255), "Grid LINK not supported YET");
    GRID_tdst_Grid* none[] = {nullptr};
    GRID_tdst_GridList list{none, 1};
    EXPECT_EXIT(GRID_AddWorldGrids(&list), testing::ExitedWithCode(255), "Not a real Grid to add");
    const MATH_tdst_Vector p{0, 0, 0};
    EXPECT_EXIT(GRID_FindGridAtPosition(&p), testing::ExitedWithCode(255), "No Grid Available");
}

}  // namespace
}  // namespace coltest
