#pragma once
// Grids for tests: cells given one byte each (row after row) are packed by
// the grid writers into a .gri file and its block data, and loaded by the
// engine's loaders from memory.

#include <vector>

#include "CollisionFixture.h"
#include "Libraries/ENGine/Sources/GRId/GRI.h"

namespace coltest {

struct GridSpec {
    int blocks_x = 1, blocks_y = 1;
    int window_x = 1, window_y = 1;
    int block_size = 8;
    float origin_x = 0, origin_y = 0, height = 0;
    std::vector<uint8_t> cells{};  // blocks_x * block_size wide; empty: all 0
};

// A loaded grid with its window filled at block (0,0).
inline GRID_tdst_Grid* MakeGrid(const GridSpec& s) {
    const int w = s.blocks_x * s.block_size, h = s.blocks_y * s.block_size;
    std::vector<uint8_t> cells = s.cells;
    cells.resize(static_cast<size_t>(w * h));
    const coltools::PackedGrid packed = coltools::PackGrid(cells, w, h, s.block_size);
    coltools::GridDesc d;
    d.blockDataKey = 0x3D0000FF;
    d.height = s.height;
    d.originX = s.origin_x;
    d.originY = s.origin_y;
    d.blocksX = static_cast<int16_t>(s.blocks_x);
    d.blocksY = static_cast<int16_t>(s.blocks_y);
    d.windowBlocksX = static_cast<int16_t>(s.window_x);
    d.windowBlocksY = static_cast<int16_t>(s.window_y);
    d.blockSize = static_cast<int8_t>(s.block_size);
    d.offsets = packed.offsets;
    const Bytes file = coltools::BuildGri(d);
    GRID_tdst_Grid* g = GRID_LoadGridFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
    if (!g) return nullptr;
    LOA_WithdrawRefsAfter(0);
    LOA_Resolve();
    g->puc_PackedData = GRID_LoadGridBlocksFromBuffer(packed.data.data(), static_cast<uint32_t>(packed.data.size()));
    GRID_ResetWindow(g);
    return g;
}

// The world position of a cell's centre (grid cell coordinates).
inline MATH_tdst_Vector At(const GRID_tdst_Grid* g, float x, float y, float z = 0) {
    return {g->f_OriginX + x + 0.5f, g->f_OriginY + y + 0.5f, z};
}

class GridTest : public CollisionTest {
protected:
    void TearDown() override {
        GRID_guc_AllGrids_Count = 0;
        GRID_gc_WriteMask = 0;
        for (GRID_tdst_Grid* g : grids_) GRID_Free(g);
        AI_gpst_MainActors[1] = nullptr;
        CollisionTest::TearDown();
    }
    GRID_tdst_Grid* Grid(const GridSpec& s) {
        GRID_tdst_Grid* g = MakeGrid(s);
        if (g) grids_.push_back(g);
        return g;
    }
    std::vector<GRID_tdst_Grid*> grids_;
};

}  // namespace coltest
