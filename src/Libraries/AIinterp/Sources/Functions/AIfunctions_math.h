/*
 * Declares vector, scalar, random, rotation and intersection maths in two forms. The plain
 * functions take typed arguments, return scalars directly and write vectors through pointers. The
 * handlers share one signature, an AI_Node pointer in and one out, so their operands and results
 * do not show in the declaration. Several handlers have a plain function of the same name ending
 * in _C, which lets compiled code reach the calculation without a node. Check the const markers
 * before a call: a vector parameter without const is written to, whether it is an output or an
 * input changed in place.
 */
#pragma once
// The AI module's maths functions (6000, 6040-6046, 6100-6166) and the
// maths helpers that compiled code and the interpreter call directly.
// Vectors go by pointer; a vector result goes through the last argument.
// Main thread only: the tolerance, the random generator and the stored
// rotations of the orientation blend are shared.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

// A forward declaration is enough here because objects appear only as pointers. A source that
// reads the object's fields has to include the full structure itself.
struct OBJ_tdst_GameObject;

// The scripts' tolerance; worlds set it back to 0.0001 when they are
// prepared or reinitialised.
extern float AI_gf_Epsilon;
// A compile-time constant, kept apart from the variable so that the starting value is still known
// after a script has changed the tolerance.
constexpr float AI_C_DefaultEpsilon = 0.0001f;

// ------------------------------------------------------------------ helpers
float AI_EvalFunc_MATHAcosSafe_C(float x);
// The three inputs have the same type, so the compiler accepts them in a wrong order: the point
// comes first, then the two ends.
void AI_EvalFunc_MATHPointOnSegment_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                      const MATH_tdst_Vector* b, MATH_tdst_Vector* out);
// The margin sits between the inputs and the result, so out is still the last argument.
void AI_EvalFunc_MATHPointOnSegmentMargin_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                            const MATH_tdst_Vector* b, float margin, MATH_tdst_Vector* out);
// Takes no tolerance, whereas AI_EvalFunc_MATHFloatEqual_C is given one by its caller.
int32_t AI_EvalFunc_MATHIsZero_C(float x);
void AI_EvalFunc_MATHVecSlerp_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t,
                                MATH_tdst_Vector* out);
// Integer form; AI_EvalFunc_MATHSign_C is the float one. A float passed here is converted first,
// so 0.5 arrives as 0.
int32_t AI_EvalFunc_MATHSignInt_C(int32_t a);
float AI_EvalFunc_MATHLog10_C(float x);
// b = 0 gives 0.
int32_t AI_EvalFunc_MATHMod_C(int32_t a, int32_t b);
// Separate from the integer version, which would silently cut a float argument: 5.5 would reach it
// as 5.
float AI_EvalFunc_MATHFMod_C(float a, float b);
int32_t AI_EvalFunc_MATHFloatEqual_C(float a, float b, float tolerance);
// The line is given as a point and a direction, and the direction comes after the plane's normal.
// AI_EvalFunc_MATHLinePlaneIntersect_C differs: it starts with the plane and takes two points of
// the line.
void AI_EvalFunc_MATHLinePlaneIntersectEx_C(const MATH_tdst_Vector* line_point, const MATH_tdst_Vector* plane_point,
                                            const MATH_tdst_Vector* normal, const MATH_tdst_Vector* dir,
                                            MATH_tdst_Vector* out);
// Has no plane point, unlike the Ex form above, so the normal alone describes the plane.
void AI_EvalFunc_MATHLineOriginPlaneIntersect_C(const MATH_tdst_Vector* line_point, const MATH_tdst_Vector* normal,
                                                const MATH_tdst_Vector* dir, MATH_tdst_Vector* out);
int32_t AI_EvalFunc_MATHPointInBox_C(const MATH_tdst_Vector* c1, const MATH_tdst_Vector* c2,
                                     const MATH_tdst_Vector* p);
float AI_EvalFunc_MATHPow_C(float a, float b);
// Bounds go minimum first. AI_EvalFunc_MATHRandBinomial_C takes them the other way round, and as
// they are all floats a swap compiles.
float AI_EvalFunc_MATHClamp_C(float value, float min, float max);
// The result comes first here. Both vectors have the same type, so swapping two writable ones
// compiles and overwrites the input.
void AI_EvalFunc_MATHVecDivide_C(MATH_tdst_Vector* out, const MATH_tdst_Vector* v, float s);
// Works in place: v is both input and result, so a caller that still needs the old value must copy
// it first.
void AI_MATHVecRoundToStep(MATH_tdst_Vector* v, float step);
float AI_MATHPointLineDistance(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
// Takes the result first, while AI_EvalFunc_MATHPointOnLine_C takes the same points with the
// result last.
void AI_MATHPointOnLine(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                        const MATH_tdst_Vector* b);
// In space two vectors alone give an angle without a sign; a sign needs a reference direction,
// hence the third vector.
float AI_MATHVecSine(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* axis);
float AI_EvalFunc_MATHVecAngle_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);

// ------------------------------------------------------------------ direct bodies
void AI_EvalFunc_MATHVecSet_C(float x, float y, float z, MATH_tdst_Vector* out);
// Leaves v alone and writes to out, unlike the XY version below, which changes its argument.
void AI_EvalFunc_MATHVecNormalize_C(const MATH_tdst_Vector* v, MATH_tdst_Vector* out);
// In place; the null vector stays null.
void AI_EvalFunc_MATHVecNormalizeXY_C(MATH_tdst_Vector* v);
// Overwrites v; there is no separate output.
void AI_EvalFunc_MATHVecScaleTo_C(MATH_tdst_Vector* v, float length);
// The order of a and b matters, since swapping the factors of a cross product flips the result: x
// cross y is z, y cross x is minus z.
void AI_EvalFunc_MATHCrossProduct_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, MATH_tdst_Vector* out);
void AI_EvalFunc_MATHVecProject_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, MATH_tdst_Vector* out);
void AI_EvalFunc_MATHVecBlend_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t,
                                MATH_tdst_Vector* out);
// Here t comes first, whereas AI_EvalFunc_MATHVecBlend_C and AI_EvalFunc_MATHVecSlerp_C take it
// after their vectors.
void AI_EvalFunc_MATHBezier_C(float t, const MATH_tdst_Vector* p0, const MATH_tdst_Vector* p1,
                              const MATH_tdst_Vector* p2, MATH_tdst_Vector* out);
int32_t AI_EvalFunc_MATHVecIsNull_C(const MATH_tdst_Vector* v);
int32_t AI_EvalFunc_MATHVecIsSmall_C(const MATH_tdst_Vector* v, float bound);
// The tolerance is the caller's own argument, not a read of the shared one implied by the
// signature.
int32_t AI_EvalFunc_MATHVecEqual_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float tolerance);
float AI_EvalFunc_MATHSin_C(float x);
float AI_EvalFunc_MATHCos_C(float x);
float AI_EvalFunc_MATHSign_C(float x);
float AI_EvalFunc_MATHRound_C(float value, float step);
float AI_EvalFunc_MATHRandFloat_C(float a, float b);
int32_t AI_EvalFunc_MATHRandInt_C(int32_t a, int32_t b);
// The maximum comes before the minimum. All four arguments are floats, so the compiler does not
// notice a swap.
float AI_EvalFunc_MATHRandBinomial_C(float mean, float step, float max, float min);
// Normalises the caller's axis in place.
void AI_EvalFunc_MATHVecRotateAround_C(const MATH_tdst_Vector* v, MATH_tdst_Vector* axis, float angle,
                                       MATH_tdst_Vector* out);
// Normalises the caller's direction in place unless flag 1 says it is a
// unit vector; a null vector gives the null vector.
void AI_EvalFunc_MATHVecConeClamp_C(const MATH_tdst_Vector* v, MATH_tdst_Vector* dir, float angle, int32_t flags,
                                    MATH_tdst_Vector* out);
void AI_EvalFunc_MATHVecGlobalToLocal_C(const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v,
                                        MATH_tdst_Vector* out);
void AI_EvalFunc_MATHVecLocalToGlobal_C(const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v,
                                        MATH_tdst_Vector* out);
// Points have a conversion from local to global only; vectors have one in each direction.
void AI_EvalFunc_MATHPointLocalToGlobal_C(const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* p,
                                          MATH_tdst_Vector* out);
// The frame is given by two vectors instead of an object, and the result comes first.
void AI_EvalFunc_MATHVecFrameToGlobal_C(MATH_tdst_Vector* out, const MATH_tdst_Vector* v,
                                        const MATH_tdst_Vector* forward, const MATH_tdst_Vector* up);
// Both outputs come first. The stored rotations are one set for the whole program, so a caller
// that alternates between two blends has to mind the rebuild argument.
void AI_EvalFunc_MATHOrientationBlend_C(MATH_tdst_Vector* forward_out, MATH_tdst_Vector* up_out,
                                        const MATH_tdst_Vector* forward0, const MATH_tdst_Vector* up0,
                                        const MATH_tdst_Vector* forward1, const MATH_tdst_Vector* up1, float t,
                                        int32_t rebuild);
void AI_EvalFunc_MATHPointOnLine_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                   MATH_tdst_Vector* out);
// Null when the segment (6154) or the line (6155) does not cross the plane.
void AI_EvalFunc_MATHLinePlaneIntersect_C(const MATH_tdst_Vector* plane_point, const MATH_tdst_Vector* normal,
                                          const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                          MATH_tdst_Vector* out);
// Same parameters as the version above, so mixing them up compiles. With a segment from z = 1 to z
// = 2 and the plane z = 3, the segment version gives null and the line version gives z = 3. A true
// crossing at the origin looks the same as null.
void AI_EvalFunc_MATHLinePlaneIntersect2_C(const MATH_tdst_Vector* plane_point, const MATH_tdst_Vector* normal,
                                           const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                           MATH_tdst_Vector* out);
// sphere: centre x, y, z, then the radius.
int32_t AI_EvalFunc_MATHRaySphere_C(MATH_tdst_Vector* hit_out, float* distance_out, const MATH_tdst_Vector* from,
                                    const MATH_tdst_Vector* to, const float* sphere);
// A target out of reach (no real root) gives the target's position.
void AI_EvalFunc_MATHInterceptPoint_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* c, float speed,
                                      const MATH_tdst_Vector* velocity, MATH_tdst_Vector* out);

// ------------------------------------------------------------------ handlers
AI_Node* AI_EvalFunc_MATHVecMake(AI_Node* node);
// The bit handlers have no plain function in this header, so a node is the way in.
AI_Node* AI_EvalFunc_MATHBitSet(AI_Node* node);
AI_Node* AI_EvalFunc_MATHBitClear(AI_Node* node);
AI_Node* AI_EvalFunc_MATHBitTest(AI_Node* node);
AI_Node* AI_EvalFunc_MATHSin(AI_Node* node);
AI_Node* AI_EvalFunc_MATHCos(AI_Node* node);
AI_Node* AI_EvalFunc_MATHRandFloat(AI_Node* node);
AI_Node* AI_EvalFunc_MATHRandInt(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecNorm(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecNormalize(AI_Node* node);
AI_Node* AI_EvalFunc_MATHDistance(AI_Node* node);
AI_Node* AI_EvalFunc_MATHDotProduct(AI_Node* node);
AI_Node* AI_EvalFunc_MATHCrossProduct(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecGlobalToLocal(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecLocalToGlobal(AI_Node* node);
AI_Node* AI_EvalFunc_MATHAbs(AI_Node* node);
AI_Node* AI_EvalFunc_MATHAbsInt(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecIsZero(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecIsNull(AI_Node* node);
AI_Node* AI_EvalFunc_MATHPointLineDistance(AI_Node* node);
AI_Node* AI_EvalFunc_MATHPointOnLine(AI_Node* node);
AI_Node* AI_EvalFunc_MATHPointOnSegment(AI_Node* node);
AI_Node* AI_EvalFunc_MATHPointOnParabola(AI_Node* node);
AI_Node* AI_EvalFunc_MATHOrientationBlend(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecFrameToGlobal(AI_Node* node);
AI_Node* AI_EvalFunc_MATHClamp(AI_Node* node);
AI_Node* AI_EvalFunc_MATHMin(AI_Node* node);
AI_Node* AI_EvalFunc_MATHMax(AI_Node* node);
AI_Node* AI_EvalFunc_MATHIsZero(AI_Node* node);
// The tolerance is one variable for the program, so a change made by one script is seen by those
// that run later, until a world resets it.
AI_Node* AI_EvalFunc_MATHEpsilonSet(AI_Node* node);
AI_Node* AI_EvalFunc_MATHEpsilonGet(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecBlend(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecScaleTo(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecSetNull(AI_Node* node);
AI_Node* AI_EvalFunc_MATHRound(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecRound(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecSlerp(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecAngle(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecAngleSigned(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecCos(AI_Node* node);
// The plain counterpart is AI_MATHVecSine, which lacks the usual _C ending.
AI_Node* AI_EvalFunc_MATHVecSinSigned(AI_Node* node);
AI_Node* AI_EvalFunc_MATHLerp(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecIsSmall(AI_Node* node);
AI_Node* AI_EvalFunc_MATHIsSmall(AI_Node* node);
AI_Node* AI_EvalFunc_MATHSign(AI_Node* node);
AI_Node* AI_EvalFunc_MATHSignInt(AI_Node* node);
AI_Node* AI_EvalFunc_MATHSqrt(AI_Node* node);
AI_Node* AI_EvalFunc_MATHLog(AI_Node* node);
AI_Node* AI_EvalFunc_MATHLog10(AI_Node* node);
AI_Node* AI_EvalFunc_MATHMod(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecRotateAround(AI_Node* node);
AI_Node* AI_EvalFunc_MATHRandBinomial(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecConeClamp(AI_Node* node);
AI_Node* AI_EvalFunc_MATHBitToggle(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecNormalizeSelf(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecNormalizeXY(AI_Node* node);
AI_Node* AI_EvalFunc_MATHFMod(AI_Node* node);
AI_Node* AI_EvalFunc_MATHRaySphere(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecEqual(AI_Node* node);
AI_Node* AI_EvalFunc_MATHFloatEqual(AI_Node* node);
AI_Node* AI_EvalFunc_MATHLinePlaneIntersect(AI_Node* node);
AI_Node* AI_EvalFunc_MATHLinePlaneIntersect2(AI_Node* node);
AI_Node* AI_EvalFunc_MATHLinePlaneIntersectEx(AI_Node* node);
AI_Node* AI_EvalFunc_MATHLineOriginPlaneIntersect(AI_Node* node);
AI_Node* AI_EvalFunc_MATHPointInBox(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecProject(AI_Node* node);
AI_Node* AI_EvalFunc_MATHInterceptPoint(AI_Node* node);
AI_Node* AI_EvalFunc_MATHPointOnSegmentMargin(AI_Node* node);
AI_Node* AI_EvalFunc_MATHAcos(AI_Node* node);
AI_Node* AI_EvalFunc_MATHPow(AI_Node* node);
AI_Node* AI_EvalFunc_MATHVecNormSquared(AI_Node* node);
AI_Node* AI_EvalFunc_MATHBezier(AI_Node* node);
AI_Node* AI_EvalFunc_MATHPointLocalToGlobal(AI_Node* node);
