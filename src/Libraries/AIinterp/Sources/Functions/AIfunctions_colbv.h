#pragma once
// Bounding-volume, object-test and object-search script functions: the
// object's volume read and resized, objects tested against each other's
// volumes, positions and zones, the objects of the current world that pass
// such a test and an object filter collected into a script array, the broad
// phase entered at once, and the rest, upright and edge helpers of rigid
// bodies. Main thread only.
//
// The table handlers bound every object they write by the script array's
// size; the direct bodies trust their caller's counts.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// At most this many objects per collection by test byte.
constexpr uint32_t AI_C_MaxCollected = 255;

// ------------------------------------------------------------------ direct bodies
float AI_EvalFunc_COLBVRadiusGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_COLBVLocalMinGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_COLBVLocalMaxGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_COLBVRandomPointGet_C(OBJ_tdst_GameObject* o, int32_t mid_height, MATH_tdst_Vector* out);
int32_t AI_EvalFunc_COLPosInBVTest_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);
int32_t AI_EvalFunc_COLPosInBVTestReverse_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);
int32_t AI_EvalFunc_COLPointInBVTest_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point);
int32_t AI_EvalFunc_COLObjectsTouch_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);
OBJ_tdst_GameObject* AI_EvalFunc_COLCollidingObjectFind_C(OBJ_tdst_GameObject* o, int32_t include, int32_t exclude,
                                                          int32_t kind);
// Writes the partners and one empty entry: the array holds count + 1.
int32_t AI_EvalFunc_COLCollidingObjectsList_C(OBJ_tdst_GameObject* o, uint32_t* array, int32_t include,
                                              int32_t exclude, int32_t kind);
int32_t AI_EvalFunc_COLObjectsCollect_C(OBJ_tdst_GameObject* o, uint32_t* array, int32_t n, int32_t test,
                                        int32_t include, int32_t exclude, int32_t kind);
int32_t AI_EvalFunc_COLObjectsCollectZDE_C(OBJ_tdst_GameObject* o, uint32_t* array, int32_t n, int32_t include,
                                           int32_t exclude, int32_t kind);
int32_t AI_EvalFunc_COLObjectsOnSegmentCollect_C(OBJ_tdst_GameObject* o, uint32_t* array, int32_t count,
                                                 const MATH_tdst_Vector* p, const MATH_tdst_Vector* q, int32_t n,
                                                 int32_t include, int32_t exclude, int32_t kind);
int32_t AI_EvalFunc_COLObjectsSearch_C(OBJ_tdst_GameObject* o, uint32_t* array, const MATH_tdst_Vector* centre,
                                       float radius, int32_t include, int32_t exclude, int32_t kind, int32_t flags,
                                       int32_t count);
void AI_EvalFunc_COLPrevMatrixPosSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position);
int32_t AI_EvalFunc_COLIsAtRest_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_COLUpAxisTest_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_COLSegmentSearch_C(OBJ_tdst_GameObject* o, float push, float turn);
void AI_EvalFunc_COLSlopeLimitSet_C(float value);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_COLBroadPhaseEnter(AI_Node* node);
AI_Node* AI_EvalFunc_COLCollidingObjectFind(AI_Node* node);
AI_Node* AI_EvalFunc_COLCollidingObjectsList(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsTouch(AI_Node* node);
AI_Node* AI_EvalFunc_COLSlopeLimitSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsSearch(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsOnSegmentCollect(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsCollect(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsCollectKind255(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsCollectKind251(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsCollectKind253(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsCollectZDE(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsCollectKind250(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsCollectKind252(AI_Node* node);
AI_Node* AI_EvalFunc_COLPosInBVTest(AI_Node* node);
AI_Node* AI_EvalFunc_COLPosInBVTestReverse(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsCollectKind239(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectsCollectKind238(AI_Node* node);
AI_Node* AI_EvalFunc_COLPrevMatrixPosSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLObjectNearFind(AI_Node* node);
AI_Node* AI_EvalFunc_COLPointInBVTest(AI_Node* node);
AI_Node* AI_EvalFunc_COLListedObjectsCollect(AI_Node* node);
AI_Node* AI_EvalFunc_COLFrameParityReset(AI_Node* node);
AI_Node* AI_EvalFunc_COLIsAtRest(AI_Node* node);
AI_Node* AI_EvalFunc_COLSegmentSearch(AI_Node* node);
AI_Node* AI_EvalFunc_COLUpAxisTest(AI_Node* node);
AI_Node* AI_EvalFunc_COLBVRadiusGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLBVRandomPointGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLBVLocalMinGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLBVLocalMinSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLBVLocalMaxGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLBVLocalMaxSet(AI_Node* node);
AI_Node* AI_EvalFunc_COLBVRadiusGet2(AI_Node* node);
