/*
 * Evaluates a clamped blend, the cosine and signed angle between two vectors, and the foot of a
 * point on a line. Directions are scaled by an inverse length that is 0 for a null vector, so null
 * input flows through as zeros. The signed angle starts from the cosine, and no state lasts
 * between calls.
 */
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

#include <cmath>

float AI_EvalFunc_MATHLerp_C(float a, float b, float t) {
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return (1.0f - t) * a + t * b;
}

float AI_EvalFunc_MATHVecCos_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    MATH_tdst_Vector st_A, st_B;
    MATH_ScaleVector(&st_A, a, MATH_fInvNormVector(a));
    MATH_ScaleVector(&st_B, b, MATH_fInvNormVector(b));
    return MATH_fDotProduct(&st_A, &st_B);
}

float AI_EvalFunc_MATHVecAngleSigned_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                       const MATH_tdst_Vector* pst_Axis) {
    const float f_Cos = AI_EvalFunc_MATHVecCos_C(a, b);
    float f_Angle;
    // Rounding can carry the cosine of parallel vectors just past 1 or -1, where acos has no
    // value. A null vector has cosine 0 and so yields pi/2.
    if (f_Cos >= 1.0f) {
        f_Angle = 0.0f;
    } else if (f_Cos <= -1.0f) {
        f_Angle = 3.1415927f;
    } else {
        f_Angle = std::acos(f_Cos);
    }
    if (pst_Axis) {
        MATH_tdst_Vector st_A, st_B, st_Cross;
        MATH_NormalizeVector(&st_A, a);
        MATH_NormalizeVector(&st_B, b);
        MATH_CrossProduct(&st_Cross, &st_A, &st_B);
        // For a = (1,0,0), b = (0,1,0) and axis (0,0,-1), the cross product is (0,0,1), the dot
        // product -1 and the result -pi/2.
        if (MATH_fDotProduct(&st_Cross, pst_Axis) < 0.0f) f_Angle = -f_Angle;
    }
    return f_Angle;
}

MATH_tdst_Vector* AI_EvalFunc_MATHTriangleNormal_C(MATH_tdst_Vector* out,
                                                   const MATH_tdst_Vector* P,
                                                   const MATH_tdst_Vector* A,
                                                   const MATH_tdst_Vector* B) {
    // The inverse length of a null AB is 0, so a degenerate line gives A
    // instead of a NaN foot.
    MATH_tdst_Vector st_U, st_AP;
    MATH_SubVector(&st_U, B, A);
    MATH_ScaleEqualVector(&st_U, MATH_fInvNormVector(&st_U));
    MATH_SubVector(&st_AP, P, A);
    // The foot is not limited to the segment: A = (0,0,0), B = (2,0,0), P = (3,1,0) gives (3,0,0),
    // beyond B.
    MATH_AddScaleVector(out, A, &st_U, MATH_fDotProduct(&st_AP, &st_U));
    return out;
}
