/*
 * Offers each query operation in two forms: a direct body ending in _C that takes plain values,
 * and a table handler that pops those values from the script stack, calls the body, pushes its
 * result if it has one and returns the next node. Calls are linked by the record number: a fill
 * comes first, and the readers, searches and cuts then address its hits by number. Orienting and
 * chaining act on the stored record, so they belong before any read that relies on their effect.
 */
#pragma once
// Line-event query script functions (11161-11182, 11184): fill one of the
// current world's two query records with the line events near a sphere or
// inside a box, then read, orient, chain and cut its hits. A record number
// other than 0 or 1 and a hit number outside the record answer 0, -1, no
// object or the null vector. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// A forward declaration is enough because objects are only passed and returned by pointer here.
struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ direct bodies
// Fills: 1 when a line event met the shape.
int32_t AI_EvalFunc_COLQuerySphere_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* centre, float radius);
int32_t AI_EvalFunc_COLQueryLocalSphere_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* centre,
                                          float radius);
// p is the lower corner and q the upper one; the box is aligned with the coordinate axes.
int32_t AI_EvalFunc_COLQueryPointsBox_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* p,
                                        const MATH_tdst_Vector* q);
int32_t AI_EvalFunc_COLQueryBox_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* p,
                                  const MATH_tdst_Vector* q);
int32_t AI_EvalFunc_COLQueryObjectBox_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* centre, float b,
                                        float c);
// u and v carry their lengths into the box. If they are not perpendicular, v is replaced by a
// perpendicular axis of equal length, while u is kept.
int32_t AI_EvalFunc_COLQueryOrientedBox_C(OBJ_tdst_GameObject* o, int32_t n, const MATH_tdst_Vector* centre,
                                          const MATH_tdst_Vector* u, const MATH_tdst_Vector* v);
// Readers.
int32_t AI_EvalFunc_COLQueryCountGet_C(int32_t n);
int32_t AI_EvalFunc_COLQueryHitKindGet_C(int32_t n, int32_t i);
int32_t AI_EvalFunc_COLQueryHitValueGet_C(int32_t n, int32_t i);
int32_t AI_EvalFunc_COLQueryHitDataGet_C(int32_t n, int32_t i);
OBJ_tdst_GameObject* AI_EvalFunc_COLQueryObjectGet_C(int32_t n, int32_t i);
// e picks one of the hit's two ends: 0 for the first, any other value for the second. out must not
// be null, as it is written unconditionally.
void AI_EvalFunc_COLQueryEndPointGet_C(int32_t n, int32_t i, int32_t e, MATH_tdst_Vector* out);
void AI_EvalFunc_COLQueryDirectionGet_C(int32_t n, int32_t i, MATH_tdst_Vector* out);
float AI_EvalFunc_COLQueryRadiusGet_C(int32_t n, int32_t i);
void AI_EvalFunc_COLQueryClosestToCenterGet_C(int32_t n, int32_t i, MATH_tdst_Vector* out);
void AI_EvalFunc_COLQueryClosestPointGet_C(int32_t n, int32_t i, const MATH_tdst_Vector* p, MATH_tdst_Vector* out);
// Returns a hit number that can be given to the other readers; test for -1 before using it.
int32_t AI_EvalFunc_COLQueryNearestGet_C(int32_t n, const MATH_tdst_Vector* p, int32_t kind, int32_t mask);
// Chaining and cuts.
void AI_EvalFunc_COLQueryHitOrient_C(int32_t n, int32_t i, const MATH_tdst_Vector* v);
// i and j are hit numbers within the same record, and their order is significant.
void AI_EvalFunc_COLQueryHitOrientAfter_C(int32_t n, int32_t i, int32_t j);
int32_t AI_EvalFunc_COLQueryNextHitFind_C(int32_t n, int32_t i, int32_t kind, int32_t mask, int32_t mode);
// Variant of the next-hit search that also takes a vector v; its result is a hit number or -1.
int32_t AI_EvalFunc_COLQueryNextHitDirFind_C(int32_t n, int32_t i, int32_t kind, int32_t mask,
                                             const MATH_tdst_Vector* v, int32_t mode);
// At most max points and hit numbers written.
int32_t AI_EvalFunc_COLQuerySphereCut_C(int32_t n, const MATH_tdst_Vector* centre, float radius, int32_t kind,
                                        int32_t mask, int32_t* hits, MATH_tdst_Vector* points, int32_t max);
// A max of zero or less lets nothing be written. Both arrays must have room for max entries.
int32_t AI_EvalFunc_COLQueryLocalSphereCut_C(int32_t n, const MATH_tdst_Vector* centre, float radius, int32_t kind,
                                             int32_t mask, int32_t* hits, MATH_tdst_Vector* points, int32_t max);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_COLQueryLocalSphere(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryCountGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryHitKindGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryClosestToCenterGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryEndPointGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryDirectionGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryRadiusGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryObjectGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLQuerySphere(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryHitValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryNearestGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryNextHitFind(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryHitOrientAfter(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryHitOrient(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryClosestPointGet(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryBox(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryPointsBox(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryObjectBox(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryOrientedBox(AI_Node* node);
AI_Node* AI_EvalFunc_COLQuerySphereCut(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryLocalSphereCut(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryNextHitDirFind(AI_Node* node);
AI_Node* AI_EvalFunc_COLQueryHitDataGet(AI_Node* node);
