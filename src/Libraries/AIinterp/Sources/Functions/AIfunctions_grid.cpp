// The grid functions 12650-12667.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

// Gives scripts the navigation grids: reading and changing cells, searching and trimming ways, and
// stepping an object towards a point. Functions that work from a position first find its grid
// through GridAt, and a way's far end through DestinationGridAt; both end the game when there is
// no grid, so the code after them can use the pointer unchecked. The table handlers take their
// arguments last first, call a _C body or, for the footprint functions, the grid code directly,
// and return the next node. Parameters A and B and the write mask are globals that outlive a call.
#define AI_C_SrcGrid "AIfunctions_grid"

uint32_t AI_gul_GridGlobalA = 0;
uint32_t AI_gul_GridGlobalB = 0;

namespace {

// A position on no grid is the data's error.
GRID_tdst_Grid* GridAt(const MATH_tdst_Vector* p) {
    GRID_tdst_Grid* g = GRID_FindGridAtPosition(p);
    if (!g) AI_RunFail(AI_C_SrcGrid, __LINE__, "pst_Grid", "Current world has no grid");
    return g;
}

// Kept apart from GridAt so that the failure names the destination and not the start.
GRID_tdst_Grid* DestinationGridAt(const MATH_tdst_Vector* p, const char* message) {
    GRID_tdst_Grid* g = GRID_FindGridAtPosition(p);
    if (!g) AI_RunFail(AI_C_SrcGrid, __LINE__, "pst_GridDest", message);
    return g;
}

// The reference points into the object's own matrix and follows it when it moves; o must not be
// null, which both callers check first.
const MATH_tdst_Vector& PositionOf(const OBJ_tdst_GameObject* o) { return OBJ_GetGlobalMatrixRef(o)->T; }

// Footprints collect at most this many cells.
constexpr int kFootprintCells = 20;

}  // namespace

// ------------------------------------------------------------------ direct bodies
void AI_EvalFunc_GRIDWindowsCentre_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position) {
    // A null object ends up with a null list and so fails in the same way as a world without
    // grids.
    const WOR_tdst_World* w = o ? o->pst_World : nullptr;
    const auto* list = w ? static_cast<const GRID_tdst_GridList*>(w->pst_AllGrids) : nullptr;
    if (!list || !list->ppst_AllGrids || !list->ul_NbGrids) {
        AI_RunFail(AI_C_SrcGrid, __LINE__, "pst_Grid", "Current world has no grid");
    }
    for (uint32_t i = 0; i < list->ul_NbGrids; ++i) {
        GRID_tdst_Grid* g = list->ppst_AllGrids[i];
        // The list may have empty slots, which are passed over.
        if (!g) continue;
        int32_t x, y;
        // The inside answer is not used, so a grid's window is centred even when the position lies
        // outside that grid.
        GRID_GetCellCoords(g, position, &x, &y);
        GRID_CentreWindow(g, x, y);
    }
}

void AI_EvalFunc_GRIDCellSet_C(const MATH_tdst_Vector* position, int32_t value) {
    // Only the low eight bits of the value are kept: 257 is written as 1.
    GRID_SetCellAtPosition(GridAt(position), position, static_cast<uint8_t>(value));
}

int32_t AI_EvalFunc_GRIDCellGet_C(const MATH_tdst_Vector* position) {
    // Bits outside GRID_C_CostMask are removed, so the answer can differ from the whole byte given
    // to GRIDCellSet_C.
    return GRID_GetCellAtPosition(GridAt(position), position) & GRID_C_CostMask;
}

// Tests the grid's window, not the whole grid: 0 means on a grid but outside its window. A
// position on no grid does not answer 0; it ends the game in GridAt.
int32_t AI_EvalFunc_GRIDIsInGrid_C(const MATH_tdst_Vector* position) {
    int32_t x, y;
    return GRID_PositionToWindowCell(GridAt(position), position, &x, &y) ? 1 : 0;
}

int32_t AI_EvalFunc_GRIDShortWay_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* path, const MATH_tdst_Vector* start,
                                   const MATH_tdst_Vector* target, int32_t, int32_t near_distance,
                                   float max_distance, int32_t radius, int32_t max_points) {
    GRID_tdst_Grid* from = GridAt(start);
    GRID_tdst_Grid* to = DestinationGridAt(target, "Current world has no Destination grid");
    const int32_t n = GRID_ShortWay(o, from, to, start, target, path, nullptr, near_distance, max_distance, radius,
                                    max_points);
    AI_gul_GridGlobalB = 0;
    return n;
}

int32_t AI_EvalFunc_GRIDCellCenterSnap_C(const MATH_tdst_Vector* position, MATH_tdst_Vector* out) {
    const GRID_tdst_Grid* g = GridAt(position);
    int32_t x, y;
    // The cell coordinates count whole units from the grid's origin, and the half moves to the
    // middle of the cell: cell 3 on a grid with origin 10 gives 13.5. The height comes from the
    // grid, not from the position.
    const int inside = GRID_GetCellCoords(g, position, &x, &y);
    *out = {static_cast<float>(x) + g->f_OriginX + 0.5f, static_cast<float>(y) + g->f_OriginY + 0.5f, g->f_Height};
    return inside ? 1 : 0;
}

void AI_EvalFunc_GRIDCellWrite_C(const MATH_tdst_Vector* position, int32_t delta) {
    GRID_WriteCellAtPosition(GridAt(position), position, delta);
}

int32_t AI_EvalFunc_GRIDPathTrim_C(const MATH_tdst_Vector* path, int32_t count) {
    // Without points there is no path[0] or path[count - 1] to look up, so the count goes back
    // unchanged and no grid is needed.
    if (count <= 0) return count;
    GRID_tdst_Grid* first = GridAt(&path[0]);
    GRID_tdst_Grid* last = DestinationGridAt(&path[count - 1], "Current world has no destination grid");
    return GRID_TrimPath(first, last, path, count);
}

void AI_EvalFunc_GRIDGlobalASet_C(uint32_t value) { AI_gul_GridGlobalA = value; }
void AI_EvalFunc_GRIDGlobalBSet_C(uint32_t value) { AI_gul_GridGlobalB = value; }
// Stored as a signed byte: 255 becomes -1, with the same eight bits set.
void AI_EvalFunc_GRIDWriteMaskSet_C(int32_t value) { GRID_gc_WriteMask = static_cast<int8_t>(value); }

// Moves from the object towards position by at most distance and snaps the end to a free cell. Out
// is zeroed first and stays (0, 0, 0) when no step is found, so it must not be the same vector as
// position.
void AI_EvalFunc_GRIDStepTowards_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position, float distance,
                                   MATH_tdst_Vector* out) {
    *out = {0.0f, 0.0f, 0.0f};
    if (!o) return;
    const MATH_tdst_Vector from = PositionOf(o);
    MATH_tdst_Vector d;
    MATH_SubVector(&d, position, &from);
    // Two equal points give no direction that could be scaled.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return;
    // Never steps past the goal: with the goal 10 away, a distance of 3 steps 3 and a distance of
    // 20 steps 10.
    float step = std::min(distance, MATH_fNormVector(&d));
    // A distance of 0 still steps one unit, since a zero length would lose the direction.
    if (step == 0.0f) step = 1.0f;
    MATH_tdst_Vector candidate;
    MATH_ScaleToLength(&candidate, &d, step);
    MATH_AddVector(&candidate, &candidate, &from);
    // The grid is looked up at the end of the step, not at the object, so a step that ends on no
    // grid ends the game. The snap may move candidate before it is copied out.
    if (GRID_SnapToFreeCell(GridAt(&candidate), &candidate)) *out = candidate;
}

int32_t AI_EvalFunc_GRIDRegionTest_C(OBJ_tdst_GameObject* o) {
    if (!o) return 0;
    MATH_tdst_Vector sight;
    OBJ_SightGet(o, &sight);
    return GRID_TestArea(GridAt(&PositionOf(o)), &PositionOf(o), &sight);
}

int32_t AI_EvalFunc_GRIDLineTest_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, int32_t delta) {
    // Only a chooses the grid; b is not looked up.
    return GRID_AddToRectangle(GridAt(a), a, b, delta);
}

int32_t AI_EvalFunc_GRIDCountGet_C() { return GRID_guc_AllGrids_Count; }

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_GRIDWindowsCentre(AI_Node* node) {
    // The vector must be taken before the target, so it gets its own statement; inside the call
    // the order of the two takes would be open.
    const MATH_tdst_Vector p = aiargs::TakeVector();
    AI_EvalFunc_GRIDWindowsCentre_C(aiargs::TakeTarget(), &p);
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDCellSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const MATH_tdst_Vector p = aiargs::TakeVector();
    AI_EvalFunc_GRIDCellSet_C(&p, value);
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDCellGet(AI_Node* node) {
    const MATH_tdst_Vector p = aiargs::TakeVector();
    AI_PushInt(AI_EvalFunc_GRIDCellGet_C(&p));
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDIsInGrid(AI_Node* node) {
    const MATH_tdst_Vector p = aiargs::TakeVector();
    AI_PushInt(AI_EvalFunc_GRIDIsInGrid_C(&p));
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDShortWay(AI_Node* node) {
    const int32_t max_points = AI_TakeInt();
    const int32_t radius = AI_TakeInt();
    const float max_distance = AI_TakeFloat();
    const int32_t near_distance = AI_TakeInt();
    const int32_t mode = AI_TakeInt();
    const MATH_tdst_Vector target = aiargs::TakeVector();
    const MATH_tdst_Vector start = aiargs::TakeVector();
    const AI_tdst_ArrayArg path = AI_TakeArray(sizeof(MATH_tdst_Vector));
    // The way is cut to the array as well as to the points asked for.
    const int32_t points = static_cast<int32_t>(AI_BoundCount(max_points, path.ul_Capacity));
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    int32_t n = 0;
    if (points > 0) {
        n = AI_EvalFunc_GRIDShortWay_C(o, static_cast<MATH_tdst_Vector*>(path.p_First), &start, &target, mode,
                                       near_distance, max_distance, radius, points);
    } else {
        // Nothing can be written; the grids are still looked up.
        GridAt(&start);
        DestinationGridAt(&target, "Current world has no Destination grid");
        // Does the same clearing as GRIDShortWay_C, so B is 0 afterwards whether or not a search
        // ran.
        AI_gul_GridGlobalB = 0;
    }
    AI_PushInt(n);
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDCellCenterSnap(AI_Node* node) {
    const MATH_tdst_Vector p = aiargs::TakeVector();
    MATH_tdst_Vector out;
    // The inside answer is dropped: scripts get the snapped position alone and cannot tell from it
    // that the point lay outside the grid.
    AI_EvalFunc_GRIDCellCenterSnap_C(&p, &out);
    aiargs::PushVector(out);
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDCellWrite(AI_Node* node) {
    const int32_t delta = AI_TakeInt();
    const MATH_tdst_Vector p = aiargs::TakeVector();
    AI_EvalFunc_GRIDCellWrite_C(&p, delta);
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDCellsCSet(AI_Node* node) {
    const int32_t delta = AI_TakeInt();
    const int32_t pattern = AI_TakeInt();
    const MATH_tdst_Vector p = aiargs::TakeVector();
    // Working space for the call; the script gets only the pushed number.
    MATH_tdst_Vector cells[kFootprintCells];
    AI_PushInt(GRID_SetCellsC(GridAt(&p), &p, pattern, delta, cells));
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDPathTrim(AI_Node* node) {
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg path = AI_TakeArray(sizeof(MATH_tdst_Vector));
    // The count is limited to the array first, because the body reads path[count - 1].
    const int32_t n = static_cast<int32_t>(AI_BoundCount(count, path.ul_Capacity));
    AI_PushInt(AI_EvalFunc_GRIDPathTrim_C(static_cast<const MATH_tdst_Vector*>(path.p_First), n));
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDCellsBSet(AI_Node* node) {
    // The direction is the script's last argument and so comes off first, although it goes late
    // into the call.
    const MATH_tdst_Vector direction = aiargs::TakeVector();
    const int32_t delta = AI_TakeInt();
    const int32_t single = AI_TakeInt();
    const MATH_tdst_Vector p = aiargs::TakeVector();
    MATH_tdst_Vector cells[kFootprintCells];
    AI_PushInt(GRID_SetCellsB(GridAt(&p), &p, single, delta, &direction, cells));
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDGlobalASet(AI_Node* node) {
    AI_EvalFunc_GRIDGlobalASet_C(static_cast<uint32_t>(AI_TakeInt()));
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDGlobalBSet(AI_Node* node) {
    AI_EvalFunc_GRIDGlobalBSet_C(static_cast<uint32_t>(AI_TakeInt()));
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDWriteMaskSet(AI_Node* node) {
    AI_EvalFunc_GRIDWriteMaskSet_C(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDStepTowards(AI_Node* node) {
    const float distance = AI_TakeFloat();
    const MATH_tdst_Vector p = aiargs::TakeVector();
    MATH_tdst_Vector out;
    AI_EvalFunc_GRIDStepTowards_C(aiargs::TakeTarget(), &p, distance, &out);
    aiargs::PushVector(out);
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDCellsASet(AI_Node* node) {
    const int32_t delta = AI_TakeInt();
    const float extent = AI_TakeFloat();
    const AI_tdst_ArrayArg out = AI_TakeArray(sizeof(MATH_tdst_Vector));
    const MATH_tdst_Vector p = aiargs::TakeVector();
    // Every cell of the footprint is written; the array takes what it holds.
    MATH_tdst_Vector cells[kFootprintCells];
    GRID_tdst_Grid* g = GridAt(&p);
    // Has to run before GRID_SetCellsA, which is handed the cells collected here; until then the
    // array is uninitialised.
    const int32_t n = GRID_CollectCellsA(g, &p, extent, cells);
    const int32_t r = GRID_SetCellsA(g, &p, extent, cells, delta);
    // Limits only the copy: with 9 cells and an array of 4, the script gets 4 positions, while the
    // cell change has already run on the full set. The pushed number is the result of
    // GRID_SetCellsA, not the number copied.
    const uint32_t copied = AI_BoundCount(n, out.ul_Capacity);
    if (copied) std::memcpy(out.p_First, cells, copied * sizeof(MATH_tdst_Vector));
    AI_PushInt(r);
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDRegionTest(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_GRIDRegionTest_C(aiargs::TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDLineTest(AI_Node* node) {
    const int32_t delta = AI_TakeInt();
    // The second corner comes off before the first; the order matters because a decides which grid
    // is used.
    const MATH_tdst_Vector b = aiargs::TakeVector();
    const MATH_tdst_Vector a = aiargs::TakeVector();
    AI_PushInt(AI_EvalFunc_GRIDLineTest_C(&a, &b, delta));
    return node + 1;
}

AI_Node* AI_EvalFunc_GRIDCountGet(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_GRIDCountGet_C());
    return node + 1;
}
