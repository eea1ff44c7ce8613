#pragma once
// Navigation grids: height-tagged rectangles of square cells, one world unit
// each, whose bytes tell the path search and the scripts where characters may
// walk and at what cost. Cells are stored packed in blocks; only a window of
// blocks is unpacked, one byte per cell, and the window can be moved. Every
// loaded grid is also entered in one global list that grid queries search.
//
// Cell byte: bits 0-5 the cost (32 is a wall for cost edits), bit 5 blocks
// the path search, bit 6 is kept by cost edits, bit 7 locks the cell (set on
// every non-zero cell that comes from the file). Outside the window a cell
// reads as 0.
//
// Loaders run on whichever thread loads; everything else, the path search
// with its shared work lists included, on the thread that runs the scripts.
// Nothing is locked and nothing re-enters.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

struct GRID_tdst_SearchNode {
    float f_Cost;
    int16_t w_ParentX, w_ParentY;  // (-1, -1) for the start
    uint8_t uc_State;              // 0 untouched, 1 closed, 2 open
};

struct GRID_tdst_Grid {
    uint32_t* pul_BlockOffsets;      // per block, row after row; 0xFFFFFFFF: empty block
    uint8_t** ppuc_StoredBlocks;     // per block: a packed copy kept when the window moved, or null
    uint8_t* puc_PackedData;         // the block data file: its byte length word, then the blocks
    uint8_t* puc_Window;             // one byte per window cell, row after row
    GRID_tdst_SearchNode* pst_SearchNodes;  // one per window cell
    float f_OriginX, f_OriginY;      // world position of cell (0,0)'s corner
    float f_Height;
    float f_WindowX, f_WindowY;      // world position of the window's first cell
    int16_t w_NumBlocksX, w_NumBlocksY;
    int16_t w_WindowBlocksX, w_WindowBlocksY;
    int16_t w_WindowOriginX, w_WindowOriginY;  // grid block of the window's first block
    int8_t c_BlockSize;
};

// A world's grids.
struct GRID_tdst_GridList {
    GRID_tdst_Grid** ppst_AllGrids;  // null without grid
    uint32_t ul_NbGrids;
};

constexpr uint32_t GRID_C_MaxGrids = 100;
constexpr uint32_t GRID_C_EmptyBlock = 0xFFFFFFFFu;
constexpr uint8_t GRID_C_CostMask = 0x3F;
constexpr uint8_t GRID_C_Blocked = 0x20;
constexpr uint8_t GRID_C_Kept = 0x40;
constexpr uint8_t GRID_C_Locked = 0x80;
constexpr uint8_t GRID_C_WallCost = 32;

extern GRID_tdst_Grid* GRID_gapst_AllGrids[GRID_C_MaxGrids];
extern uint8_t GRID_guc_AllGrids_Count;
// Bit 0: cost edits may change wall cells (set by a script function).
extern int8_t GRID_gc_WriteMask;
// Set by the grid script functions; cleared by grid loads and world resets.
extern float GRID_gf_ScriptValueA;
extern float GRID_gf_ScriptValueB;

// ------------------------------------------------------------ files
// Loader callbacks. A damaged file is reported on the debugger output with
// its key and what was wrong, and gives null.
void* GRID_ul_CallbackLoadGridList(uint32_t locator);
void* GRID_ul_CallbackLoadGrid(uint32_t locator);
void* GRID_ul_CallbackLoadGridBlocks(uint32_t locator);
// The same from bytes in memory (tests, fuzzing); references are queued.
GRID_tdst_GridList* GRID_LoadGridListFromBuffer(const uint8_t* data, uint32_t length);
GRID_tdst_Grid* GRID_LoadGridFromBuffer(const uint8_t* data, uint32_t length);
uint8_t* GRID_LoadGridBlocksFromBuffer(const uint8_t* data, uint32_t length);

// ------------------------------------------------------------ lists
// Enters every grid of the list in the global list and resets its window;
// a null entry and a full list are fatal assertions.
void GRID_AddWorldGrids(GRID_tdst_GridList* grids);
// Takes the grid out of the global list (the last one fills its slot) and
// frees it when asked.
void GRID_RemoveGrid(GRID_tdst_Grid* grid, int free);
// Removes and frees every grid of the list, then the list, and clears the
// pointer.
void GRID_FreeWorldGrids(void* address_of_list);
// Frees the world's list array, leaving the grids.
void GRID_ClearWorldGridList(WOR_tdst_World* world);
void GRID_Free(GRID_tdst_Grid* grid);
// The grid of the global list under the position: the one containing it at
// the nearest height, then the nearest reference point; the first grid when
// none contains it.
GRID_tdst_Grid* GRID_FindGridAtPosition(const MATH_tdst_Vector* position);

// ------------------------------------------------------------ cells
int GRID_GetCellCoords(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, int32_t* x, int32_t* y);
int GRID_ToWindowCoords(const GRID_tdst_Grid* grid, int32_t* x, int32_t* y);
int GRID_PositionToWindowCell(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, int32_t* x, int32_t* y);
void GRID_SetCellAtPosition(GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, uint8_t value);
int GRID_WriteCellAtPosition(GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, int32_t value);
uint8_t GRID_GetCellAtPosition(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* position);
uint8_t GRID_GetWindowCell(const GRID_tdst_Grid* grid, int32_t x, int32_t y);
GRID_tdst_SearchNode* GRID_GetSearchNode(GRID_tdst_Grid* grid, int32_t x, int32_t y);
int GRID_SnapToFreeCell(const GRID_tdst_Grid* grid, MATH_tdst_Vector* position);
int GRID_TrimPath(const GRID_tdst_Grid* grid, const GRID_tdst_Grid* destination, const MATH_tdst_Vector* points,
                  int32_t count);
// Window width and height in cells.
int32_t GRID_WindowCellsX(const GRID_tdst_Grid* grid);
int32_t GRID_WindowCellsY(const GRID_tdst_Grid* grid);

// ------------------------------------------------------------ footprints
int32_t GRID_CollectCellsA(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, float r, MATH_tdst_Vector* out);
int GRID_SetCellsA(GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, float r, MATH_tdst_Vector* out, int32_t value);
int32_t GRID_CollectCellsB(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, int flag, int32_t value,
                           const MATH_tdst_Vector* direction, MATH_tdst_Vector* out);
int GRID_SetCellsB(GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, int flag, int32_t value,
                   const MATH_tdst_Vector* direction, MATH_tdst_Vector* out);
int32_t GRID_CollectCellsC(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, int mode, int32_t value,
                           MATH_tdst_Vector* out);
int GRID_SetCellsC(GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, int mode, int32_t value, MATH_tdst_Vector* out);
int GRID_AddToRectangle(GRID_tdst_Grid* grid, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, int32_t value);
int GRID_TestArea(const GRID_tdst_Grid* grid, const MATH_tdst_Vector* position, const MATH_tdst_Vector* direction);

// ------------------------------------------------------------ window
void GRID_FillWindow(GRID_tdst_Grid* grid, int32_t blocks_x, int32_t blocks_y);
void GRID_UnpackBlock(GRID_tdst_Grid* grid, uint8_t* window, int32_t column, int32_t row, int32_t window_blocks_x,
                      int32_t window_blocks_y, int32_t block_size);
// Packs a window block into `out` (room for GRID_PackBlockRoom bytes) and
// returns its length, 0 for a block of zeros.
uint32_t GRID_PackBlock(GRID_tdst_Grid* grid, uint8_t* window, int32_t column, int32_t row, uint8_t* out,
                        uint8_t value_mask, uint8_t keep_mask);
// A block's worst case: three bytes a cell and the length word.
inline uint32_t GRID_PackBlockRoom(int32_t block_size) {
    return 4 + 3 * static_cast<uint32_t>(block_size) * static_cast<uint32_t>(block_size);
}
void GRID_StoreWindow(GRID_tdst_Grid* grid, int32_t first_x, int32_t first_y);
void GRID_CentreWindow(GRID_tdst_Grid* grid, int32_t cell_x, int32_t cell_y);
void GRID_ResetWindow(GRID_tdst_Grid* grid);

// ------------------------------------------------------------ path search
constexpr int32_t GRID_C_OpenListSize = 1000;
constexpr int32_t GRID_C_ClosedListSize = 2000;
// Writes up to max_points cell centres of a way from start to end, goal side
// first; returns their count (0 without way).
int32_t GRID_ShortWay(OBJ_tdst_GameObject* actor, GRID_tdst_Grid* grid, GRID_tdst_Grid* destination,
                      const MATH_tdst_Vector* start, const MATH_tdst_Vector* end, MATH_tdst_Vector* points,
                      OBJ_tdst_GameObject* unused_object, int32_t unused_distance, float max_distance,
                      int32_t radius, int32_t max_points);
// The companion's way across two grids through their link cells; -1 when
// they cannot be joined.
int32_t GRID_ShortWayTwoGrids(OBJ_tdst_GameObject* actor, GRID_tdst_Grid* grid, GRID_tdst_Grid* destination,
                              const MATH_tdst_Vector* start, const MATH_tdst_Vector* end, MATH_tdst_Vector* points,
                              OBJ_tdst_GameObject* unused_object, int32_t unused_distance, float max_distance,
                              int32_t radius, int32_t max_points);
