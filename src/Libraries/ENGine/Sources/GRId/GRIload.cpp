// Grid files, the world's grid lists and the global list.
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"

// Turns grid files into records in memory and keeps one flat list of the grids in play. A list
// file registers a reference for each grid it names, and a grid file that passes its checks
// registers its blocks file, so those pointers fill in only as the loader works through the
// references. GRID_AddWorldGrids has to run before a grid can be found by position, and removal
// takes entries out of the same list. That list and its counter are shared globals, while each
// grid owns its tables, window, search nodes and packed data.
GRID_tdst_Grid* GRID_gapst_AllGrids[GRID_C_MaxGrids];
uint8_t GRID_guc_AllGrids_Count = 0;
int8_t GRID_gc_WriteMask = 0;
float GRID_gf_ScriptValueA = 0;
float GRID_gf_ScriptValueB = 0;

namespace {

constexpr uint32_t kAbsent = LOA_C_SpeedModeAbsent;
constexpr uint32_t kListEntry = 8;
// A height this far from 0 is no height the levels use.
constexpr float kMaxHeight = 500.0f;
// Window cells are addressed by 16-bit coordinates in the path search.
constexpr int32_t kMaxWindowCells = 32767;

// The rollback to waiting_at_start comes before the caller frees its record, so a reference made
// since then cannot outlive the memory it points into.
void Damaged(const char* caller, const OBJ_tdst_Reader& r, int32_t waiting_at_start) {
    PC_DebugPrintf("%s: file 0x%08X is damaged: %s (offset %u)\n", caller, LOA_GetCurrentRefKey(),
                   r.Error() ? r.Error() : "unreadable", r.ErrorOffset());
    LOA_WithdrawRefsAfter(waiting_at_start);
}

// Callers count on this not returning: in GRID_AddWorldGrids the store after a failed bounds test
// has no branch of its own to skip it.
[[noreturn]] void Assert(int line, const char* expression, const char* message) {
    ERR_AssertFailed(0, "Libraries\\ENGine\\Sources\\GRId\\GRI_compute", line, expression, message, nullptr, 1);
}

}  // namespace

// ------------------------------------------------------------ grid lists

GRID_tdst_GridList* GRID_LoadGridListFromBuffer(const uint8_t* data, uint32_t length) {
    if (!data) return nullptr;
    // An entry is a 4-byte key followed by a 4-byte extension. The division drops a trailing
    // fragment, so 20 bytes give 2 entries.
    const uint32_t entries = length / kListEntry;
    // Counting comes first because LOA_MakeFileRef receives the address of each slot, so the array
    // needs its final size before the first reference is made. Both passes must accept the same
    // entries, or the second would run past the array.
    uint32_t grids = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t key;
        std::memcpy(&key, data + i * kListEntry, 4);
        if (key && std::memcmp(data + i * kListEntry + 4, ".gri", 4) == 0) ++grids;
    }
    auto* list = OBJ_New<GRID_tdst_GridList>();
    list->ppst_AllGrids = grids ? OBJ_NewArray<GRID_tdst_Grid*>(grids) : nullptr;
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t key;
        std::memcpy(&key, data + i * kListEntry, 4);
        const uint8_t* ext = data + i * kListEntry + 4;
        if (!key) continue;
        if (std::memcmp(ext, ".gri", 4) == 0) {
            LOA_MakeFileRef(key, reinterpret_cast<void**>(&list->ppst_AllGrids[list->ul_NbGrids++]),
                            GRID_ul_CallbackLoadGrid, LOA_C_MustExist);
        } else if (std::memcmp(ext, ".lkg", 4) == 0) {
            Assert(120, "0L", "Grid LINK not supported YET");
        }
    }
    return list;
}

void* GRID_ul_CallbackLoadGridList(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "GRID_ul_CallbackLoadGridList");
    return GRID_LoadGridListFromBuffer(data, length);
}

// ------------------------------------------------------------ grids

GRID_tdst_Grid* GRID_LoadGridFromBuffer(const uint8_t* data, uint32_t length) {
    // Taken before the first read, so that a failure at any point below can roll back to here.
    const int32_t waiting = LOA_GetWaitingRefCount();
    OBJ_tdst_Reader r(data, length);
    GRID_gf_ScriptValueA = 0;
    // The failure path frees pointers that an early error has not set yet, so it depends on the
    // record starting out cleared.
    auto* g = OBJ_New<GRID_tdst_Grid>();
    r.Skip(8, kAbsent);
    const uint32_t blocks_key = r.Long();
    r.Skip(8, kAbsent);
    g->f_Height = r.Float();
    // The negated range test also catches NaN, which fails both comparisons. A height of 500 is
    // kept, 500.5 becomes 0.
    if (!(g->f_Height >= -kMaxHeight && g->f_Height <= kMaxHeight)) g->f_Height = 0;
    g->f_OriginX = r.Float();
    g->f_OriginY = r.Float();
    g->f_WindowX = r.Float();
    g->f_WindowY = r.Float();
    g->w_NumBlocksX = static_cast<int16_t>(r.Short());
    g->w_NumBlocksY = static_cast<int16_t>(r.Short());
    g->w_WindowBlocksX = static_cast<int16_t>(r.Short());
    g->w_WindowBlocksY = static_cast<int16_t>(r.Short());
    g->w_WindowOriginX = static_cast<int16_t>(r.Short());
    g->w_WindowOriginY = static_cast<int16_t>(r.Short());
    g->c_BlockSize = static_cast<int8_t>(r.Char());
    r.Skip(4, kAbsent);
    r.Skip(3, kAbsent);
    // Sizes are checked before they are multiplied or used to allocate. A block size byte of 200
    // reads as -56 in the signed field and is refused; 300 window blocks of 110 cells make 33000,
    // over the limit.
    if (!r.Failed()) {
        if (g->w_NumBlocksX <= 0 || g->w_NumBlocksY <= 0)
            r.Fail("no blocks");
        else if (g->c_BlockSize < 1)
            r.Fail("block size outside 1 to 127");
        else if (g->w_WindowBlocksX <= 0 || g->w_WindowBlocksY <= 0 ||
                 g->w_WindowBlocksX * g->c_BlockSize > kMaxWindowCells ||
                 g->w_WindowBlocksY * g->c_BlockSize > kMaxWindowCells)
            r.Fail("window size outside the coordinates of the search");
    }
    // Both counts are positive 16-bit values once the checks pass, so the product is at most 32767
    // * 32767 = 1073676289 and fits 32 bits.
    const uint32_t blocks = r.Failed() ? 0 : static_cast<uint32_t>(g->w_NumBlocksX) * static_cast<uint32_t>(g->w_NumBlocksY);
    if (r.CheckCount(blocks, 4, "offset table longer than the file")) {
        g->pul_BlockOffsets = OBJ_NewArray<uint32_t>(blocks);
        r.Bytes(g->pul_BlockOffsets, blocks * 4);
    }
    if (!r.Failed()) {
        // The window's size comes from the file: one the memory cannot hold
        // is refused as damaged.
        const uint64_t cells = uint64_t(GRID_WindowCellsX(g)) * uint64_t(GRID_WindowCellsY(g));
        // The window is tried only once the nodes are in hand; a null from either allocation ends
        // in the same refusal below.
        g->pst_SearchNodes =
            static_cast<GRID_tdst_SearchNode*>(OBJ_p_TryAllocZero(cells * sizeof(GRID_tdst_SearchNode)));
        if (g->pst_SearchNodes) g->puc_Window = static_cast<uint8_t*>(OBJ_p_TryAllocZero(cells));
        if (!g->puc_Window || !g->pst_SearchNodes) r.Fail("window larger than the memory");
    }
    if (r.Failed()) {
        Damaged("GRID_ul_CallbackLoadGrid", r, waiting);
        // Only these pieces can exist at this point: the stored block table and the packed data
        // come after the last failure exit.
        OBJ_Free(g->pul_BlockOffsets);
        OBJ_Free(g->puc_Window);
        OBJ_Free(g->pst_SearchNodes);
        OBJ_Free(g);
        return nullptr;
    }
    g->ppuc_StoredBlocks = OBJ_NewArray<uint8_t*>(blocks);
    // Registered last, when the grid can no longer be refused, because the reference holds the
    // address of a field inside it.
    LOA_MakeFileRef(blocks_key, reinterpret_cast<void**>(&g->puc_PackedData), GRID_ul_CallbackLoadGridBlocks,
                    LOA_C_MustExist);
    return g;
}

void* GRID_ul_CallbackLoadGrid(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "GRID_ul_CallbackLoadGrid");
    return data ? GRID_LoadGridFromBuffer(data, length) : nullptr;
}

uint8_t* GRID_LoadGridBlocksFromBuffer(const uint8_t* data, uint32_t length) {
    // The blocks keep their file's length in front, so that every offset and
    // length word can be checked against it; an empty file leaves only that
    // word, 0.
    auto* buffer = static_cast<uint8_t*>(OBJ_p_AllocZero(size_t{length} + 4));
    // A 10-byte file gives a 14-byte buffer: the value 10 in the first four bytes, then the blocks
    // from byte 4.
    std::memcpy(buffer, &length, 4);
    if (data && length) std::memcpy(buffer + 4, data, length);
    return buffer;
}

void* GRID_ul_CallbackLoadGridBlocks(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "GRID_ul_CallbackLoadGridBlocks");
    // An unreadable file leaves the pointer null, while an empty one still gets its length word,
    // so the two stay distinct.
    return data ? GRID_LoadGridBlocksFromBuffer(data, length) : nullptr;
}

// ------------------------------------------------------------ lists

void GRID_AddWorldGrids(GRID_tdst_GridList* grids) {
    // A null list adds nothing. The grid references must have been resolved by now, since a slot
    // that is still null stops here. Duplicates are not looked for.
    for (uint32_t i = 0; grids && i < grids->ul_NbGrids; ++i) {
        if (!grids->ppst_AllGrids || !grids->ppst_AllGrids[i])
            Assert(180, "_pst_Grids->ppst_AllGrids[i]", "Not a real Grid to add");
        // The counter is a byte, so GRID_C_MaxGrids has to stay at 255 or below for this test to
        // work.
        if (GRID_guc_AllGrids_Count >= GRID_C_MaxGrids) Assert(182, "GRID_guc_AllGrids_Count < 100", "Grid Out of Bound");
        GRID_gapst_AllGrids[GRID_guc_AllGrids_Count++] = grids->ppst_AllGrids[i];
        GRID_ResetWindow(grids->ppst_AllGrids[i]);
    }
}

// Removes the first matching entry and, when asked, frees the grid. A grid that is not listed
// leaves the list alone but is still freed. An empty list asserts, so callers test the counter
// first.
void GRID_RemoveGrid(GRID_tdst_Grid* grid, int free) {
    if (!GRID_guc_AllGrids_Count) Assert(200, "GRID_guc_AllGrids_Count > 0", "Grid Out of Bound");
    for (uint32_t i = 0; i < GRID_guc_AllGrids_Count; ++i) {
        if (GRID_gapst_AllGrids[i] != grid) continue;
        const uint32_t last = GRID_guc_AllGrids_Count - 1u;
        // The last entry fills the hole, which does not preserve order: removing A from A, B, C
        // leaves C, B.
        GRID_gapst_AllGrids[i] = GRID_gapst_AllGrids[last];
        GRID_gapst_AllGrids[last] = nullptr;
        --GRID_guc_AllGrids_Count;
        break;
    }
    if (free) GRID_Free(grid);
}

void GRID_FreeWorldGrids(void* address_of_list) {
    // The argument is the address of the owner's list pointer, which is cleared at the end so that
    // a second call finds null and returns.
    auto** slot = static_cast<GRID_tdst_GridList**>(address_of_list);
    GRID_tdst_GridList* list = slot ? *slot : nullptr;
    if (!list) return;
    for (uint32_t i = 0; list->ppst_AllGrids && i < list->ul_NbGrids; ++i) {
        if (!list->ppst_AllGrids[i]) continue;
        // Grids that were loaded but not added can meet an empty global list, where
        // GRID_RemoveGrid would assert, so they are freed directly.
        if (GRID_guc_AllGrids_Count)
            GRID_RemoveGrid(list->ppst_AllGrids[i], 1);
        else
            GRID_Free(list->ppst_AllGrids[i]);
    }
    OBJ_Free(list->ppst_AllGrids);
    // The loader has to drop the address while it still belongs to this list; after the free, the
    // same address could be handed out again.
    OBJ_ForgetLoadedAddress(list);
    OBJ_Free(list);
    *slot = nullptr;
}

void GRID_ClearWorldGridList(WOR_tdst_World* world) {
    if (!world || !world->pst_AllGrids)
        Assert(240, "pst_World && pst_World->pst_AllGrids", "Invalid Group Grid");
    auto* list = static_cast<GRID_tdst_GridList*>(world->pst_AllGrids);
    // Only the pointer array goes. The grids themselves and their entries in the global list stay,
    // and the emptied list record can still be passed to GRID_FreeWorldGrids.
    OBJ_Free(list->ppst_AllGrids);
    list->ppst_AllGrids = nullptr;
    list->ul_NbGrids = 0;
}

// Does not touch the global list, so a listed grid must go through GRID_RemoveGrid or its entry
// would dangle.
void GRID_Free(GRID_tdst_Grid* grid) {
    if (!grid) return;
    // The dimensions must be unchanged since loading, as they give the length of the stored block
    // table walked here.
    const uint32_t blocks = static_cast<uint32_t>(grid->w_NumBlocksX) * static_cast<uint32_t>(grid->w_NumBlocksY);
    for (uint32_t i = 0; grid->ppuc_StoredBlocks && i < blocks; ++i) OBJ_Free(grid->ppuc_StoredBlocks[i]);
    if (grid->puc_PackedData) {
        OBJ_ForgetLoadedAddress(grid->puc_PackedData);
        OBJ_Free(grid->puc_PackedData);
    }
    OBJ_Free(grid->pul_BlockOffsets);
    OBJ_Free(grid->ppuc_StoredBlocks);
    OBJ_Free(grid->puc_Window);
    OBJ_Free(grid->pst_SearchNodes);
    OBJ_ForgetLoadedAddress(grid);
    OBJ_Free(grid);
}

GRID_tdst_Grid* GRID_FindGridAtPosition(const MATH_tdst_Vector* p) {
    if (!GRID_guc_AllGrids_Count)
        ERR_AssertFailed(0, "GRI_compute", 300, "GRID_guc_AllGrids_Count > 0",
                         "No Grid Available. Check that the current world has a grid", nullptr, 1);
    GRID_tdst_Grid* best = nullptr;
    float best_height = 0, best_distance = 0;
    for (uint32_t i = 0; i < GRID_guc_AllGrids_Count; ++i) {
        GRID_tdst_Grid* g = GRID_gapst_AllGrids[i];
        int32_t x, y;
        // Only grids that have a cell for the position compete.
        if (!g || !GRID_GetCellCoords(g, p, &x, &y)) continue;
        const float height = std::fabs(p->z - g->f_Height);
        // Measures to the point 25 units per block from the origin: with origin 0, 4 blocks and
        // p->x at 30, rx is 70. The distance stays squared because it is only compared.
        const float rx = g->f_OriginX + 25.0f * g->w_NumBlocksX - p->x;
        const float ry = g->f_OriginY + 25.0f * g->w_NumBlocksY - p->y;
        const float distance = rx * rx + ry * ry;
        // Height decides first and distance only breaks an exact tie. With grids at 0 and 10, a z
        // of 3 picks the first by 3 against 7; a z of 5 ties and goes to the smaller distance.
        if (!best || height < best_height || (height == best_height && distance < best_distance)) {
            best = g;
            best_height = height;
            best_distance = distance;
        }
    }
    // When no grid covers the position, the first listed one is returned, and which one that is
    // can change after a removal.
    return best ? best : GRID_gapst_AllGrids[0];
}
