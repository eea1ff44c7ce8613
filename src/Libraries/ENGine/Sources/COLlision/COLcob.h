#pragma once
// Triangle cobs: the collision form of a mesh. Builds cobs from an object's
// visual mesh when its data brings none, fills in each triangle's three
// neighbours, and sorts the triangles of large cobs into cells (boxes that
// list the triangles touching them) so that queries visit only the
// triangles near them. Also the sphere cobs made at run time and the copy of
// a cob's points that deforming modifiers need. Main thread.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"

struct MeshRecord;

// A cob gets cells from this many triangles, and a cell splits above it.
constexpr uint32_t COL_C_CellTriangles = 75;
// A cob whose points span less than this on every axis gets no cells.
constexpr float COL_C_CellMinExtent = 2.0f;
// Cell arrays grow by this many cells.
constexpr int32_t COL_C_CellGrowth = 50;
// No split pattern given: chosen from the cell's shape.
constexpr int COL_C_AutoPattern = -1;

// Appends a new cob of kind 2 (a sphere: from the model sphere cob, at the
// centre when given) or 5 (triangles from the mesh, or from the object's
// visual mesh when null) to the object's cob set, which must exist. Returns
// the cob; null when a triangle cob finds no geometry (nothing is added).
// A ninth cob is the fatal assertion "Sorry, Max number of Cobs reached".
COL_tdst_Cob* COL_CreateCob(OBJ_tdst_GameObject* o, uint8_t kind, const void* model, const MATH_tdst_Vector* centre);
void COL_InitCobKind2(COL_tdst_Cob* cob, const COL_tdst_Cob* model, const MATH_tdst_Vector* centre);
// 0 when there is no mesh, or it has no points or no elements.
int COL_InitCobKind5(COL_tdst_Cob* cob, const MeshRecord* mesh, const OBJ_tdst_GameObject* o);
// Fills every triangle's neighbour triple.
void COL_PrepareCobElements(COL_tdst_Cob* cob);
// Builds the cells of the object's first cob (mode 0 does nothing).
void COL_BuildCobCells(OBJ_tdst_GameObject* o, int mode, int rebuild);
// Splits cell `index` into 2, 4 or 8 children (pattern bits: 1 z, 2 y, 4 x)
// and sorts its triangles into them; 0 when the cell is too small to split.
int COL_BuildCellFaceLists(COL_tdst_CobGeometry* g, int32_t index, int pattern, int mode);
// A triangle cob without rest points gets a copy of its points.
void COL_CobAllocPoints(COL_tdst_Cob* cob);
