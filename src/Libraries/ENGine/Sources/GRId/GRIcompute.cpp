// Cells, edits, footprints and the window of a grid.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "PCShell/PClog.h"

namespace {

// A rectangle edit lists fewer cells than this.
constexpr int32_t kMaxRectangleCells = 200;

int32_t BlockCount(const GRID_tdst_Grid* g) { return int32_t{g->w_NumBlocksX} * g->w_NumBlocksY; }

// The window's origin is clamped only to the last block, so the window can hang over the grid's
// far edges. Window blocks must pass this test before their row-major index is used in the block
// tables.
bool BlockOnGrid(const GRID_tdst_Grid* g, int32_t gx, int32_t gy) {
    return gx >= 0 && gy >= 0 && gx < g->w_NumBlocksX && gy < g->w_NumBlocksY;
}

// Converts one axis of a position to a grid cell.
bool AxisCell(float position, float origin, int32_t extent, int32_t* cell) {
    const float d = position - origin;
    // Written as a negated comparison so that a NaN distance also lands here instead of reaching
    // the integer cast. On failure the cell still gets the nearest edge value, and the return
    // value alone tells that the position was off the grid.
    if (!(d >= 0.0f)) {
        *cell = 0;
        return false;
    }
    if (d > static_cast<float>(extent)) {
        *cell = extent - 1;
        return false;
    }
    *cell = static_cast<int32_t>(d);
    return true;
}

// Takes window cells, so the window's block origin is added back first: with blocks of 8 cells and
// the window at block 2, window cell 3 is grid cell 19 and its centre lies 19.5 units from the
// grid's origin.
MATH_tdst_Vector CellCentre(const GRID_tdst_Grid* g, int32_t wx, int32_t wy, float z) {
    return {static_cast<float>(wx + g->w_WindowOriginX * g->c_BlockSize) + g->f_OriginX + 0.5f,
            static_cast<float>(wy + g->w_WindowOriginY * g->c_BlockSize) + g->f_OriginY + 0.5f, z};
}

// Where the position lies in its cell along an axis: +1 in the upper half.
float Side(float position, float origin) {
    const float d = position - origin;
    // Subtracting the floor gives a fraction from 0 up to 1 even for a negative distance. A
    // distance of 3.7 gives +1, 3.2 gives -1, and exactly half way counts as the lower half.
    return d - std::floor(d) > 0.5f ? 1.0f : -1.0f;
}

// Decodes packed codes into a block of the window; runs that spill past the
// block stop at its last cell, codes cut short end the block.
void Decode(const uint8_t* codes, uint32_t n, uint8_t* window, int32_t stride, int32_t bs) {
    const int32_t cells = bs * bs;
    int32_t at = 0;
    uint32_t i = 0;
    auto put = [&](int32_t count, uint8_t v) {
        // The lock bit is added on decoding, so a zero cell stays editable while any other cell is
        // closed to later edits. Copies packed from the window already carry the bit and come
        // through unchanged.
        if (v) v |= GRID_C_Locked;
        // Cells are counted through the whole block, so a run may go on into the next row. With
        // blocks of 8, cell 10 is row 1, column 2; the stride is the width of the whole window,
        // not of the block.
        for (; count > 0 && at < cells; --count, ++at) window[(at / bs) * stride + at % bs] = v;
    };
    while (at < cells && i < n) {
        const uint8_t b = codes[i];
        // The top two bits of the first byte choose the form. Below 0x40 the byte is one cell's
        // value; from 0xC0 its low six bits are a run length and a value follows; from 0x80 a
        // length byte and a value follow; from 0x40 a 16-bit length and a value follow.
        if (b < 0x40) {
            put(1, b);
            i += 1;
        } else if (b >= 0xC0) {
            if (i + 2 > n) break;
            put(b & 0x3F, codes[i + 1]);
            i += 2;
        } else if (b >= 0x80) {
            if (i + 3 > n) break;
            put(codes[i + 1], codes[i + 2]);
            i += 3;
        } else {
            if (i + 4 > n) break;
            uint16_t count;
            std::memcpy(&count, codes + i + 1, 2);
            put(count, codes[i + 3]);
            i += 4;
        }
    }
}

// Writes one run in the shortest form Decode reads back. The two short forms can only be used for
// values below 64, because the first form has no room for larger ones and the second is held to
// the same limit here.
void PutRun(std::vector<uint8_t>& out, uint32_t run, uint8_t v) {
    if (run == 1 && v < 64) {
        out.push_back(v);
    } else if (run >= 2 && run <= 63 && v <= 63) {
        out.push_back(static_cast<uint8_t>(0xC0 | run));
        // Five cells of value 9 become 0xC5, 0x09.
        out.push_back(v);
    } else if (run <= 255) {
        // A single cell of 64 or more also ends up here. This is the three bytes per cell that
        // GRID_PackBlockRoom counts as the worst case.
        out.insert(out.end(), {0x80, static_cast<uint8_t>(run), v});
    } else {
        // The length goes out low byte first, which is the order Decode copies back into its
        // 16-bit count.
        out.insert(out.end(), {0x40, static_cast<uint8_t>(run), static_cast<uint8_t>(run >> 8), v});
    }
}

}  // namespace

// This is also the row stride of puc_Window and pst_SearchNodes, which are indexed as y * width +
// x.
int32_t GRID_WindowCellsX(const GRID_tdst_Grid* g) { return int32_t{g->w_WindowBlocksX} * g->c_BlockSize; }
int32_t GRID_WindowCellsY(const GRID_tdst_Grid* g) { return int32_t{g->w_WindowBlocksY} * g->c_BlockSize; }

// ------------------------------------------------------------ cells

int GRID_GetCellCoords(const GRID_tdst_Grid* g, const MATH_tdst_Vector* p, int32_t* x, int32_t* y) {
    // Both axes are converted before the results are joined, so y is filled in even when x is off
    // the grid.
    const bool in_x = AxisCell(p->x, g->f_OriginX, int32_t{g->w_NumBlocksX} * g->c_BlockSize, x);
    const bool in_y = AxisCell(p->y, g->f_OriginY, int32_t{g->w_NumBlocksY} * g->c_BlockSize, y);
    return in_x && in_y;
}

// Converts grid cells to window cells in place. A cell outside the window is moved to the nearest
// window edge and the result is 0, so the coordinates can be used only as an approximation then.
int GRID_ToWindowCoords(const GRID_tdst_Grid* g, int32_t* x, int32_t* y) {
    bool ok = true;
    const int32_t limits[2] = {GRID_WindowCellsX(g), GRID_WindowCellsY(g)};
    int32_t* v[2] = {x, y};
    const int32_t origin[2] = {g->w_WindowOriginX * g->c_BlockSize, g->w_WindowOriginY * g->c_BlockSize};
    for (int a = 0; a < 2; ++a) {
        *v[a] -= origin[a];
        if (*v[a] < 0) {
            *v[a] = 0;
            ok = false;
        } else if (*v[a] >= limits[a]) {
            *v[a] = limits[a] - 1;
            ok = false;
        }
    }
    return ok;
}

int GRID_PositionToWindowCell(const GRID_tdst_Grid* g, const MATH_tdst_Vector* p, int32_t* x, int32_t* y) {
    // Both steps run even if the first fails, because the second must still turn the clamped grid
    // cell into window coordinates.
    const bool on_grid = GRID_GetCellCoords(g, p, x, y);
    const bool in_window = GRID_ToWindowCoords(g, x, y);
    return on_grid && in_window;
}

// Gives the whole byte with its flag bits, unlike GRID_GetCellAtPosition, which masks it down to
// the cost.
uint8_t GRID_GetWindowCell(const GRID_tdst_Grid* g, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= GRID_WindowCellsX(g) || y >= GRID_WindowCellsY(g)) return 0;
    return g->puc_Window[y * GRID_WindowCellsX(g) + x];
}

GRID_tdst_SearchNode* GRID_GetSearchNode(GRID_tdst_Grid* g, int32_t x, int32_t y) {
    // Coordinates outside the window get the node of window cell (0,0) rather than null, so the
    // caller can't recognise them from the pointer and a write would change that first node.
    if (x < 0 || y < 0 || x >= GRID_WindowCellsX(g) || y >= GRID_WindowCellsY(g)) return g->pst_SearchNodes;
    return &g->pst_SearchNodes[y * GRID_WindowCellsX(g) + x];
}

// Replaces the whole byte, flags included, where GRID_WriteCellAtPosition adds to the cost. A
// value with bit 7 set locks the cell against further edits by either function.
void GRID_SetCellAtPosition(GRID_tdst_Grid* g, const MATH_tdst_Vector* p, uint8_t value) {
    int32_t x, y;
    if (!GRID_PositionToWindowCell(g, p, &x, &y)) return;
    uint8_t& cell = g->puc_Window[y * GRID_WindowCellsX(g) + x];
    if (!(cell & GRID_C_Locked)) cell = value;
}

// Adds a signed amount to the cost of the cell. The result is 1 in every case, so it doesn't tell
// whether the cell was changed.
int GRID_WriteCellAtPosition(GRID_tdst_Grid* g, const MATH_tdst_Vector* p, int32_t value) {
    int32_t x, y;
    if (!GRID_PositionToWindowCell(g, p, &x, &y)) return 1;
    uint8_t& cell = g->puc_Window[y * GRID_WindowCellsX(g) + x];
    if (cell & GRID_C_Locked) return 1;
    const int32_t cost = cell & GRID_C_CostMask;
    // Only a cost of exactly 32 is treated as a wall. It can never be raised, and it can be
    // lowered only while bit 0 of the write mask is set.
    if (cost == GRID_C_WallCost && (!(GRID_gc_WriteMask & 1) || value > 0)) return 1;
    if (value < 0 && cost == 0) return 1;
    // The limit makes edits irreversible near the ends: 60 plus 10 stops at 63, and taking 10 away
    // again leaves 53.
    const int32_t now = std::clamp(cost + value, 0, 63);
    // A cost of 32 or more has bit 5 set and so blocks the path search. For example 0x5E is the
    // kept bit with cost 30; adding 5 gives cost 35 and the byte 0x63.
    cell = static_cast<uint8_t>((cell & GRID_C_Kept) | now);
    return 1;
}

// A result of 0 can mean a free cell or a position outside the grid or window.
uint8_t GRID_GetCellAtPosition(const GRID_tdst_Grid* g, const MATH_tdst_Vector* p) {
    int32_t x, y;
    if (!GRID_PositionToWindowCell(g, p, &x, &y)) return 0;
    return g->puc_Window[y * GRID_WindowCellsX(g) + x] & GRID_C_CostMask;
}

// Moves the position to the centre of its own cell, or of the first unblocked neighbour in kOrder
// if its own is blocked. The height is kept, and on failure the position is left untouched.
int GRID_SnapToFreeCell(const GRID_tdst_Grid* g, MATH_tdst_Vector* p) {
    int32_t x, y;
    if (!GRID_PositionToWindowCell(g, p, &x, &y)) return 0;
    static const int8_t kOrder[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    // The range test is needed because GRID_GetWindowCell reads 0 outside the window, which would
    // pass as an unblocked cell.
    auto free = [&](int32_t cx, int32_t cy) {
        return cx >= 0 && cy >= 0 && cx < GRID_WindowCellsX(g) && cy < GRID_WindowCellsY(g) &&
               !(GRID_GetWindowCell(g, cx, cy) & GRID_C_Blocked);
    };
    if (!free(x, y)) {
        bool found = false;
        for (const auto& o : kOrder) {
            if (free(x + o[0], y + o[1])) {
                x += o[0];
                y += o[1];
                found = true;
                // The search must stop here: x and y have already moved, so further offsets would
                // be taken from the new cell.
                break;
            }
        }
        if (!found) return 0;
    }
    *p = CellCentre(g, x, y, p->z);
    return 1;
}

int GRID_TrimPath(const GRID_tdst_Grid*, const GRID_tdst_Grid* d, const MATH_tdst_Vector* points, int32_t count) {
    static const int8_t kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    // Drops points from the end of the list as long as each lies in the destination's window with
    // all eight neighbours unblocked. The array isn't changed; the caller gets the number of
    // points that remain, 0 if every one was dropped.
    while (count > 0) {
        int32_t x, y;
        if (!GRID_PositionToWindowCell(d, &points[count - 1], &x, &y)) break;
        bool clear = true;
        for (const auto& o : kAround) {
            const int32_t nx = x + o[0], ny = y + o[1];
            // A neighbour beyond the window counts as blocked, so a point in a cell on the
            // window's border ends the trimming.
            if (nx < 0 || ny < 0 || nx >= GRID_WindowCellsX(d) || ny >= GRID_WindowCellsY(d) ||
                (GRID_GetWindowCell(d, nx, ny) & GRID_C_Blocked)) {
                clear = false;
                break;
            }
        }
        if (!clear) break;
        --count;
    }
    return count;
}

// ------------------------------------------------------------ footprints

int32_t GRID_CollectCellsA(const GRID_tdst_Grid* g, const MATH_tdst_Vector* p, float r, MATH_tdst_Vector* out) {
    const float cx = g->f_OriginX + std::floor(p->x - g->f_OriginX) + 0.5f;
    const float cy = g->f_OriginY + std::floor(p->y - g->f_OriginY) + 0.5f;
    const float ox = p->x - cx, oy = p->y - cy;
    // A neighbour is included when the position is closer than r to the border with it. At 3.8
    // along an axis with origin 0 the centre is 3.5 and the offset 0.3; with r at 0.3 the limit is
    // 0.2, so cell 4 is added. A larger r never reaches past the adjacent cells, so `out` needs
    // room for four.
    const bool nx = std::fabs(ox) > 0.5f - r, ny = std::fabs(oy) > 0.5f - r;
    const float sx = ox > 0 ? 1.0f : -1.0f, sy = oy > 0 ? 1.0f : -1.0f;
    int32_t n = 0;
    out[n++] = {cx, cy, 0};
    if (nx) out[n++] = {cx + sx, cy, 0};
    if (ny) out[n++] = {cx, cy + sy, 0};
    if (nx && ny) out[n++] = {cx + sx, cy + sy, 0};
    return n;
}

int GRID_SetCellsA(GRID_tdst_Grid* g, const MATH_tdst_Vector* p, float r, MATH_tdst_Vector* out, int32_t value) {
    const int32_t n = GRID_CollectCellsA(g, p, r, out);
    // Cells that are locked, walls or outside the window are skipped one by one, so a footprint
    // may be applied in part.
    for (int32_t i = 0; i < n; ++i) GRID_WriteCellAtPosition(g, &out[i], value);
    return 1;
}

// Lists the cell of the position and, without the flag, a second one beside it; `out` needs room
// for two. The direction chooses only the axis. Which way the second cell lies comes from the half
// of the cell the position is in.
int32_t GRID_CollectCellsB(const GRID_tdst_Grid* g, const MATH_tdst_Vector* p, int flag, int32_t,
                           const MATH_tdst_Vector* d, MATH_tdst_Vector* out) {
    out[0] = *p;
    if (flag) return 1;
    out[1] = *p;
    // When both components are equal x wins, except for a zero direction, which falls through to
    // the y axis.
    if (std::fabs(d->x) >= std::fabs(d->y) && d->x != 0.0f)
        out[1].x += Side(p->x, g->f_OriginX);
    else
        out[1].y += Side(p->y, g->f_OriginY);
    return 2;
}

int GRID_SetCellsB(GRID_tdst_Grid* g, const MATH_tdst_Vector* p, int flag, int32_t value, const MATH_tdst_Vector* d,
                   MATH_tdst_Vector* out) {
    const int32_t n = GRID_CollectCellsB(g, p, flag, value, d, out);
    for (int32_t i = 0; i < n; ++i) GRID_WriteCellAtPosition(g, &out[i], value);
    return 1;
}

// Mode 0 gives the two by two cells around the nearest cell corner, mode 2 the three by three
// around the position, any other mode the position alone. `out` must have room for nine to serve
// every mode.
int32_t GRID_CollectCellsC(const GRID_tdst_Grid* g, const MATH_tdst_Vector* p, int mode, int32_t, MATH_tdst_Vector* out) {
    if (mode == 0) {
        const float sx = Side(p->x, g->f_OriginX), sy = Side(p->y, g->f_OriginY);
        out[0] = *p;
        out[1] = {p->x + sx, p->y, p->z};
        out[2] = {p->x + sx, p->y + sy, p->z};
        out[3] = {p->x, p->y + sy, p->z};
        return 4;
    }
    if (mode == 2) {
        static const int8_t kAround[9][2] = {{0, 0}, {-1, 0}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 1}, {0, 1}, {1, 1}};
        for (int i = 0; i < 9; ++i) out[i] = {p->x + kAround[i][0], p->y + kAround[i][1], p->z};
        return 9;
    }
    out[0] = *p;
    return 1;
}

int GRID_SetCellsC(GRID_tdst_Grid* g, const MATH_tdst_Vector* p, int mode, int32_t value, MATH_tdst_Vector* out) {
    const int32_t n = GRID_CollectCellsC(g, p, mode, value, out);
    for (int32_t i = 0; i < n; ++i) GRID_WriteCellAtPosition(g, &out[i], value);
    return 1;
}

// Adds the value to each cell of the rectangle, both corner cells included. The corners may come
// in any order, and a refused rectangle returns 0 before any cell is written.
int GRID_AddToRectangle(GRID_tdst_Grid* g, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, int32_t value) {
    const float ax = std::floor(a->x - g->f_OriginX), ay = std::floor(a->y - g->f_OriginY);
    const float bx = std::floor(b->x - g->f_OriginX), by = std::floor(b->y - g->f_OriginY);
    // Two equal infinities would give a NaN width, which passes the size test below, and the loop
    // would then never end.
    if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by))) return 0;
    const double w = std::fabs(double{bx} - ax) + 1, h = std::fabs(double{by} - ay) + 1;
    // Ten by nineteen cells, 190, are accepted; ten by twenty reach 200 and are refused.
    if (w * h >= kMaxRectangleCells) return 0;
    for (float x = std::min(ax, bx); x <= std::max(ax, bx); x += 1.0f) {
        for (float y = std::min(ay, by); y <= std::max(ay, by); y += 1.0f) {
            const MATH_tdst_Vector corner{g->f_OriginX + x, g->f_OriginY + y, 0};
            GRID_WriteCellAtPosition(g, &corner, value);
        }
    }
    return 1;
}

int GRID_TestArea(const GRID_tdst_Grid* g, const MATH_tdst_Vector* p, const MATH_tdst_Vector* d) {
    // The two cells beside the position across the main axis and the two
    // diagonal cells one step ahead are read; what the test should report
    // is not settled, and its one caller hands the script 0.
    const bool along_x = std::fabs(d->x) >= std::fabs(d->y);
    const float ahead = along_x ? d->x : d->y;
    if (ahead == 0.0f) return 0;
    const float step = ahead > 0 ? 1.0f : -1.0f;
    const MATH_tdst_Vector side = along_x ? MATH_tdst_Vector{0, 1, 0} : MATH_tdst_Vector{1, 0, 0};
    const MATH_tdst_Vector fwd = along_x ? MATH_tdst_Vector{step, 0, 0} : MATH_tdst_Vector{0, step, 0};
    uint32_t costs = 0;
    for (float s : {-1.0f, 1.0f}) {
        const MATH_tdst_Vector beside{p->x + s * side.x, p->y + s * side.y, p->z};
        const MATH_tdst_Vector diagonal{beside.x + fwd.x, beside.y + fwd.y, p->z};
        costs += GRID_GetCellAtPosition(g, &beside) + GRID_GetCellAtPosition(g, &diagonal);
    }
    (void)costs;
    return 0;
}

// ------------------------------------------------------------ window

void GRID_UnpackBlock(GRID_tdst_Grid* g, uint8_t* window, int32_t column, int32_t row, int32_t window_blocks_x,
                      int32_t, int32_t bs) {
    const int32_t gx = g->w_WindowOriginX + column, gy = g->w_WindowOriginY + row;
    if (!BlockOnGrid(g, gx, gy)) return;
    const int32_t index = gy * g->w_NumBlocksX + gx;
    const int32_t stride = window_blocks_x * bs;
    uint8_t* at = window + row * bs * stride + column * bs;
    // Decode writes only the cells its codes cover, and an empty block has no codes, so what the
    // window showed before must be cleared first.
    for (int32_t r = 0; r < bs; ++r) std::memset(at + r * stride, 0, static_cast<size_t>(bs));
    const uint8_t* block = nullptr;
    uint32_t length = 0;
    // A stored copy takes precedence over the block file, since it holds the locked cells as they
    // were when the window last moved.
    if (const uint8_t* stored = g->ppuc_StoredBlocks ? g->ppuc_StoredBlocks[index] : nullptr) {
        std::memcpy(&length, stored, 4);
        block = stored;
    } else if (g->pul_BlockOffsets[index] != GRID_C_EmptyBlock && g->puc_PackedData) {
        uint32_t size;
        std::memcpy(&size, g->puc_PackedData, 4);
        const uint32_t offset = g->pul_BlockOffsets[index];
        const uint8_t* data = g->puc_PackedData + 4;
        // Offsets count from behind the file's size word. The offset is compared with the size
        // first, so the unsigned subtraction can't wrap; if either test fails the length stays 0
        // and the next check rejects the block.
        if (offset <= size && size - offset >= 4) std::memcpy(&length, data + offset, 4);
        // A block's length includes its own four-byte word, so less than 4 is invalid. With a size
        // of 100 and an offset of 90, a length of 12 exceeds the 10 bytes left and the block stays
        // zero.
        if (length < 4 || size - offset < length) {
            PC_DebugPrintf("GRID_UnpackBlock: block %d of a grid lies outside its block data (offset %u, length %u)\n",
                           index, offset, length);
            return;
        }
        block = data + offset;
    }
    if (block) Decode(block + 4, length - 4, at, stride, bs);
}

// Reads the window's origin through GRID_UnpackBlock, so the origin must be set before the call.
// Edits in the window that weren't stored are overwritten.
void GRID_FillWindow(GRID_tdst_Grid* g, int32_t blocks_x, int32_t blocks_y) {
    for (int32_t row = 0; row < blocks_y; ++row) {
        for (int32_t col = 0; col < blocks_x; ++col) {
            GRID_UnpackBlock(g, g->puc_Window, col, row, g->w_WindowBlocksX, g->w_WindowBlocksY, g->c_BlockSize);
        }
    }
}

// Besides packing, this changes the window: cells that fail the keep mask are set to 0 in place.
// The value mask affects only what is written to `out`.
uint32_t GRID_PackBlock(GRID_tdst_Grid* g, uint8_t* window, int32_t column, int32_t row, uint8_t* out,
                        uint8_t value_mask, uint8_t keep_mask) {
    const int32_t bs = g->c_BlockSize;
    const int32_t stride = GRID_WindowCellsX(g);
    uint8_t* at = window + row * bs * stride + column * bs;
    std::vector<uint8_t> cells;
    cells.reserve(static_cast<size_t>(bs * bs));
    bool any = false;
    for (int32_t r = 0; r < bs; ++r) {
        for (int32_t c = 0; c < bs; ++c) {
            uint8_t& cell = at[r * stride + c];
            // With a keep mask of 0x80, 0x05 is dropped because it isn't locked and 0x80 because
            // nothing but the lock is left, while 0x85 stays.
            if (!(cell & keep_mask) || cell == keep_mask) cell = 0;
            cells.push_back(cell & value_mask);
            any |= cells.back() != 0;
        }
    }
    if (!any) return 0;
    // Four bytes are held free for the length word, which is known only after all runs are
    // written. A block of 8 by 8 cells all 0x85 is one run of 64 and packs to 7 bytes in total.
    std::vector<uint8_t> codes = {0, 0, 0, 0};
    for (size_t i = 0; i < cells.size();) {
        size_t run = 1;
        while (i + run < cells.size() && cells[i + run] == cells[i] && run < 0xFFFF) ++run;
        PutRun(codes, static_cast<uint32_t>(run), cells[i]);
        i += run;
    }
    const uint32_t length = static_cast<uint32_t>(codes.size());
    std::memcpy(codes.data(), &length, 4);
    std::memcpy(out, codes.data(), length);
    return length;
}

// Prepares a move of the window to the given first block. It must run before the origin changes,
// because the old origin tells which grid block each part of the window belongs to.
void GRID_StoreWindow(GRID_tdst_Grid* g, int32_t first_x, int32_t first_y) {
    std::vector<uint8_t> scratch(GRID_PackBlockRoom(g->c_BlockSize));
    for (int32_t row = 0; row < g->w_WindowBlocksY; ++row) {
        for (int32_t col = 0; col < g->w_WindowBlocksX; ++col) {
            const int32_t gx = g->w_WindowOriginX + col, gy = g->w_WindowOriginY + row;
            if (!BlockOnGrid(g, gx, gy)) continue;
            uint8_t*& stored = g->ppuc_StoredBlocks[gy * g->w_NumBlocksX + gx];
            // Only blocks visible both before and after the move are packed. With a window four
            // blocks wide going from block 0 to block 2, blocks 2 and 3 are kept, while 0 and 1
            // lose their copies and come from the block file when next shown.
            const bool stays = gx >= first_x && gx < first_x + g->w_WindowBlocksX && gy >= first_y &&
                               gy < first_y + g->w_WindowBlocksY;
            const uint32_t length =
                stays ? GRID_PackBlock(g, g->puc_Window, col, row, scratch.data(), 0xFF, GRID_C_Locked) : 0;
            if (!length) {
                OBJ_Free(stored);
                stored = nullptr;
                continue;
            }
            uint32_t old = 0;
            if (stored) std::memcpy(&old, stored, 4);
            // An allocation of the same length is reused. Without a stored copy the old length is
            // 0, which no packed block has, so a new one is then allocated.
            if (old != length) {
                OBJ_Free(stored);
                stored = static_cast<uint8_t*>(OBJ_p_Alloc(length));
            }
            std::memcpy(stored, scratch.data(), length);
        }
    }
}

// Takes a grid cell and moves the window so that its block is about in the middle. A move clears
// unlocked cells, and with them cost edits, even in blocks that stay in view.
void GRID_CentreWindow(GRID_tdst_Grid* g, int32_t cell_x, int32_t cell_y) {
    const int32_t bs = g->c_BlockSize;
    // With blocks of 8 and a window of four, cell 50 is in block 6 and the window starts at block
    // 4; cell 10 would give -1 and is held at 0. The clamp requires at least one block on each
    // axis.
    const int32_t nx = std::clamp(cell_x / bs - g->w_WindowBlocksX / 2, 0, g->w_NumBlocksX - 1);
    const int32_t ny = std::clamp(cell_y / bs - g->w_WindowBlocksY / 2, 0, g->w_NumBlocksY - 1);
    // Leaving early when the origin is the same also keeps the unlocked edits, which storing and
    // refilling would lose.
    if (nx == g->w_WindowOriginX && ny == g->w_WindowOriginY) return;
    GRID_StoreWindow(g, nx, ny);
    g->w_WindowOriginX = static_cast<int16_t>(nx);
    g->w_WindowOriginY = static_cast<int16_t>(ny);
    GRID_FillWindow(g, g->w_WindowBlocksX, g->w_WindowBlocksY);
    g->f_WindowX = static_cast<float>(bs * nx) + g->f_OriginX;
    g->f_WindowY = static_cast<float>(bs * ny) + g->f_OriginY;
}

// Brings the window back to the first block with the contents of the block file, dropping all
// edits. A null grid is accepted.
void GRID_ResetWindow(GRID_tdst_Grid* g) {
    if (!g) return;
    for (int32_t i = 0; g->ppuc_StoredBlocks && i < BlockCount(g); ++i) {
        // The copies have to go before the refill, because GRID_UnpackBlock would otherwise prefer
        // them to the file. Clearing each entry keeps the freed pointer from being used again.
        OBJ_Free(g->ppuc_StoredBlocks[i]);
        g->ppuc_StoredBlocks[i] = nullptr;
    }
    g->w_WindowOriginX = g->w_WindowOriginY = 0;
    GRID_FillWindow(g, g->w_WindowBlocksX, g->w_WindowBlocksY);
}
