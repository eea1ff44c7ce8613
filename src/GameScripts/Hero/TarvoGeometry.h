#pragma once
// Small geometry the hero's tracks share: segment and line against a plane,
// projections, the side of a ledge or an object, interpolation bounds and
// the rope's reach. No effect on the hero; results through the pointer that
// follows the object. Main thread, script pass.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// The point where segment a-b crosses the plane through p with normal n;
// (100000, 100000, 100000) when it does not.
void Tarvo_fn_vIntersectSegmentPlane(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result, const MATH_tdst_Vector* p,
                                     const MATH_tdst_Vector* n, const MATH_tdst_Vector* a,
                                     const MATH_tdst_Vector* b);
// The same for the line through a and b.
void Tarvo_fn_vIntersectLinePlane(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result, const MATH_tdst_Vector* p,
                                  const MATH_tdst_Vector* n, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
// q moved along d onto the plane through the origin with normal n.
void Tarvo_fn_vProjectAlongOnPlane(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result, const MATH_tdst_Vector* q,
                                   const MATH_tdst_Vector* n, const MATH_tdst_Vector* d);
// The horizontal unit direction a quarter turn clockwise from a to b (both
// flattened in place).
void Tarvo_fn_vGetSideDirection(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result, MATH_tdst_Vector* a,
                                MATH_tdst_Vector* b);
// The axis of the object (sight, X, or their negations) nearest to the
// direction (flattened and normalised in place).
void Tarvo_fn_vSnapToObjectSide(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result, OBJ_tdst_GameObject* object,
                                MATH_tdst_Vector* direction);
// 1 when a and b differ by at most the distance on each axis.
void Tarvo_fn_bIsWithinBox(OBJ_tdst_GameObject* o, int32_t* result, const MATH_tdst_Vector* a,
                           const MATH_tdst_Vector* b, float distance);
// min + coef (max - min); 0 for a coefficient outside [0, 1] or min > max.
void Tarvo_fn_fGetCoefNormWithBoundary(OBJ_tdst_GameObject* o, float* result, float f_NormCoef, float f_Min,
                                       float f_Max);
// distance / speed; 0 for a negative distance or a speed below 0.001.
void Tarvo_fn_fGetTimeToTravelAtSpeed(OBJ_tdst_GameObject* o, float* result, float f_Distance, float f_Speed);
// How far along the rope the hero reaches, 0.3 to 1.
void Tarvo_fn_fGetRopeSwingCoef(OBJ_tdst_GameObject* o, float* result, OBJ_tdst_GameObject* rope);

inline void Tarvo_fn_vProjectOnPlane(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result, const MATH_tdst_Vector* q,
                                     const MATH_tdst_Vector* n, const MATH_tdst_Vector* d) {
    Tarvo_fn_vProjectAlongOnPlane(o, result, q, n, d);
}
inline void Tarvo_fn_vGetLedgeFacing(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result, MATH_tdst_Vector* a,
                                     MATH_tdst_Vector* b) {
    Tarvo_fn_vGetSideDirection(o, result, a, b);
}
inline void Tarvo_fn_vSnapToQuarter(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result, OBJ_tdst_GameObject* object,
                                    MATH_tdst_Vector* direction) {
    Tarvo_fn_vSnapToObjectSide(o, result, object, direction);
}
inline void Tarvo_fn_bVecNear(OBJ_tdst_GameObject* o, int32_t* result, const MATH_tdst_Vector* a,
                              const MATH_tdst_Vector* b, float distance) {
    Tarvo_fn_bIsWithinBox(o, result, a, b, distance);
}
inline void Tarvo_fn_fGetRopeReachRatio(OBJ_tdst_GameObject* o, float* result, OBJ_tdst_GameObject* rope) {
    Tarvo_fn_fGetRopeSwingCoef(o, result, rope);
}
