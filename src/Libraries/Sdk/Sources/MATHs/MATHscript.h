#pragma once
// The compiled forms of the script mathematics that the vector helpers share.

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// t clamped to [0, 1]; returns (1 - t) a + t b.
float AI_EvalFunc_MATHLerp_C(float a, float b, float t);

// Cosine of the angle between a and b; a null vector gives 0.
float AI_EvalFunc_MATHVecCos_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);

// Angle from a to b in [0, pi]; negated when pst_Axis is given and
// (unit(a) x unit(b)) . axis < 0.
float AI_EvalFunc_MATHVecAngleSigned_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                       const MATH_tdst_Vector* pst_Axis);

// Writes the foot of P on the line AB (A itself when A == B); returns out.
MATH_tdst_Vector* AI_EvalFunc_MATHTriangleNormal_C(MATH_tdst_Vector* out,
                                                   const MATH_tdst_Vector* P,
                                                   const MATH_tdst_Vector* A,
                                                   const MATH_tdst_Vector* B);
