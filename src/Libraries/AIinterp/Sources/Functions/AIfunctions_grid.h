#pragma once
// Grid script functions (12650-12667): cells under positions, snapping,
// cost marks and shortest ways over the navigation grids. Main thread only.
// A position on no grid is the data's error: the engine assertion ends the
// game.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Grid parameters A and B: set by scripts, cleared by the world reset; B
// also after every shortest-way search. Nothing else reads them.
extern uint32_t AI_gul_GridGlobalA;
extern uint32_t AI_gul_GridGlobalB;

// The path search's fixed limit on the cells one call of 12666 may write.
constexpr int32_t AI_C_GridLineMaxCells = 199;

// ------------------------------------------------------------------ direct bodies
void AI_EvalFunc_GRIDWindowsCentre_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position);
void AI_EvalFunc_GRIDCellSet_C(const MATH_tdst_Vector* position, int32_t value);
int32_t AI_EvalFunc_GRIDCellGet_C(const MATH_tdst_Vector* position);
int32_t AI_EvalFunc_GRIDIsInGrid_C(const MATH_tdst_Vector* position);
int32_t AI_EvalFunc_GRIDShortWay_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* path, const MATH_tdst_Vector* start,
                                   const MATH_tdst_Vector* target, int32_t mode, int32_t near_distance,
                                   float max_distance, int32_t radius, int32_t max_points);
// Writes the snapped position into out; 1 when the position lay inside the
// grid on x and y.
int32_t AI_EvalFunc_GRIDCellCenterSnap_C(const MATH_tdst_Vector* position, MATH_tdst_Vector* out);
void AI_EvalFunc_GRIDCellWrite_C(const MATH_tdst_Vector* position, int32_t delta);
int32_t AI_EvalFunc_GRIDPathTrim_C(const MATH_tdst_Vector* path, int32_t count);
void AI_EvalFunc_GRIDGlobalASet_C(uint32_t value);
void AI_EvalFunc_GRIDGlobalBSet_C(uint32_t value);
void AI_EvalFunc_GRIDWriteMaskSet_C(int32_t value);
void AI_EvalFunc_GRIDStepTowards_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position, float distance,
                                   MATH_tdst_Vector* out);
int32_t AI_EvalFunc_GRIDRegionTest_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_GRIDLineTest_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, int32_t delta);
int32_t AI_EvalFunc_GRIDCountGet_C();

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_GRIDWindowsCentre(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDCellSet(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDCellGet(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDIsInGrid(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDShortWay(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDCellCenterSnap(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDCellWrite(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDCellsCSet(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDPathTrim(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDCellsBSet(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDGlobalASet(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDGlobalBSet(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDWriteMaskSet(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDStepTowards(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDCellsASet(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDRegionTest(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDLineTest(AI_Node* node);
AI_Node* AI_EvalFunc_GRIDCountGet(AI_Node* node);
