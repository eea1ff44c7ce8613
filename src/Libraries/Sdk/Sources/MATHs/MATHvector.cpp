/*
 * Computes line-plane intersections, nearest points on segments and parabolas, real cubic roots
 * and the turn from one vector to another. The segment queries start from the line foot of the
 * script helpers. The corner query moves its point into a local frame, where the planar query
 * reduces the problem to a cubic. Segment and turning queries build their result in a local and
 * write out last, so out may be one of the sources.
 */
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

// pow has no real result for a negative base with a fractional exponent, so the root is taken of
// the magnitude and the sign put back: -8 gives -2.
float MATH_fCubeRoot(float f) {
    if (f == 0.0f) return 0.0f;
    const float f_Root = std::pow(std::fabs(f), 1.0f / 3.0f);
    return f < 0.0f ? -f_Root : f_Root;
}

// Each call takes one draw from the calling thread's generator, so adding or removing a call
// shifts the later draws on that thread. Both ends can occur: draw 0 gives a, draw 32767 the b
// end.
float MATH_fRandomRange(float a, float b) {
    const float f_R = static_cast<float>(MATH_rand());
    return a + (b - a) * (f_R / 32767.0f);
}

// ---------------------------------------------------------------------------
// Line and plane

void MATH_LinePlaneIntersectionEx(MATH_tdst_Vector* out, const MATH_tdst_Vector* P,
                                  const MATH_tdst_Vector* Q, const MATH_tdst_Vector* N,
                                  const MATH_tdst_Vector* D) {
    const bool b_Same = N->x == D->x && N->y == D->y && N->z == D->z;
    // With equal vectors the division is skipped, which fits a unit normal. P = (0,0,5), Q =
    // (0,0,2), N = D = (0,0,1) gives t = -3 and out = (0,0,2).
    const float d = b_Same ? 1.0f : MATH_fDotProduct(N, D);
    // Only an exact zero counts as parallel. Since out is then untouched and nothing is returned,
    // a caller that needs a defined result must set out beforehand.
    if (d == 0.0f) return;
    MATH_tdst_Vector st_QP;
    MATH_SubVector(&st_QP, P, Q);
    float t = -MATH_fDotProduct(&st_QP, N);
    if (!b_Same) t /= d;
    MATH_AddScaleVector(out, P, D, t);
}

void MATH_LinePlaneIntersection(MATH_tdst_Vector* out, const MATH_tdst_Vector* P,
                                const MATH_tdst_Vector* N, const MATH_tdst_Vector* D) {
    const MATH_tdst_Vector st_Origin{0.0f, 0.0f, 0.0f};
    MATH_LinePlaneIntersectionEx(out, P, &st_Origin, N, D);
}

// ---------------------------------------------------------------------------
// Closest points on segments

void MATH_ClosestPointOnSegment(MATH_tdst_Vector* out, const MATH_tdst_Vector* P,
                                const MATH_tdst_Vector* A, const MATH_tdst_Vector* B) {
    MATH_tdst_Vector X;
    AI_EvalFunc_MATHTriangleNormal_C(&X, P, A, B);
    MATH_tdst_Vector st_XA, st_XB;
    MATH_SubVector(&st_XA, &X, A);
    MATH_SubVector(&st_XB, &X, B);
    // With A = (0,0,0), B = (2,0,0) and the foot at (3,0,0), the offsets are (3,0,0) and (1,0,0).
    // Their product 3 is positive, and the foot lies on B's side, so B is taken. When A == B both
    // offsets are null and the foot, A, stays.
    if (MATH_fDotProduct(&st_XA, &st_XB) > 0.0f) {
        // Offsets to both ends point the same way: the foot is off the segment.
        MATH_tdst_Vector st_AB;
        MATH_SubVector(&st_AB, B, A);
        X = MATH_fDotProduct(&st_XA, &st_AB) < 0.0f ? *A : *B;
    }
    *out = X;
}

void MATH_ClosestPointOnShrunkSegment(MATH_tdst_Vector* out, const MATH_tdst_Vector* P,
                                      const MATH_tdst_Vector* A, const MATH_tdst_Vector* B,
                                      float f_Margin) {
    MATH_tdst_Vector M;
    MATH_AddVector(&M, A, B);
    MATH_ScaleEqualVector(&M, 0.5f);
    const float h = MATH_fDistance(&M, A);
    // h is half the length, so the midpoint is used once the margin exceeds a quarter of the
    // segment: for length 10, margin 3 gives the midpoint, margin 2 does not.
    if (2.0f * f_Margin > h) {
        *out = M;
        return;
    }
    MATH_tdst_Vector X;
    MATH_ClosestPointOnSegment(&X, P, A, B);
    const MATH_tdst_Vector* pst_End = nullptr;
    if (MATH_fDistance(&X, A) < f_Margin) {
        pst_End = A;
    } else if (MATH_fDistance(&X, B) < f_Margin) {
        pst_End = B;
    }
    // The midpoint lies inward from either end, so one formula serves both. On a segment of length
    // 10 with margin 2, a point 1 away from A moves to 2 away from A.
    if (pst_End) {
        MATH_tdst_Vector st_Dir;
        MATH_SubVector(&st_Dir, &M, pst_End);
        MATH_NormalizeVector(&st_Dir, &st_Dir);
        MATH_AddScaleVector(&X, pst_End, &st_Dir, f_Margin);
    }
    *out = X;
}

// ---------------------------------------------------------------------------
// Cubic equation and parabolas

int MATH_SolveThirdDegree(float* out, float a, float b, float c) {
    // Substituting x = z - a/3 removes the square term and leaves z^3 + 3pz + 2q = 0. The sign of
    // D = q^2 + p^3 then decides the number of real roots.
    const float p = (b - a * a / 3.0f) / 3.0f;
    const float q = (a * a * a * 0.074074075f - a * b * 0.33333334f + c) * 0.5f;
    const float D = q * q + p * p * p;
    int i_Count;
    if (std::fabs(D) < 0.00001f) {
        if (std::fabs(q) < 0.00001f) {
            out[0] = out[1] = out[2] = 0.0f;
            i_Count = 1;
        } else {
            // With D near 0 the roots are 2u and a double -u: z^3 - 3z + 2 has p = -1, q = 1, u =
            // -1 and roots -2, 1, 1.
            const float u = MATH_fCubeRoot(-q);
            out[0] = 2.0f * u;
            out[1] = out[2] = -u;
            i_Count = 2;
        }
    } else if (D < 0.0f) {
        // D < 0 forces p below 0, so both square roots here are defined. For x^3 - 6x^2 + 11x - 6,
        // p = -1/3 and q = 0, phi is pi/6, z is 1, 0, -1, and the shift of -2 gives 3, 2, 1.
        const float f_SqrtMp = std::sqrt(-p);
        // D < 0 puts the quotient inside [-1, 1]; rounding may step just
        // outside it, where acos has no value.
        float f_Cos = -q / std::sqrt(-p * p * p);
        if (f_Cos > 1.0f) f_Cos = 1.0f;
        if (f_Cos < -1.0f) f_Cos = -1.0f;
        const float phi = std::acos(f_Cos) / 3.0f;
        out[0] = 2.0f * f_SqrtMp * std::cos(phi);
        out[1] = -2.0f * f_SqrtMp * std::cos(phi + 1.0471976f);
        out[2] = -2.0f * f_SqrtMp * std::cos(phi - 1.0471976f);
        i_Count = 3;
    } else {
        const float f_SqrtD = std::sqrt(D);
        // For z^3 + 3z - 4, p = 1, q = -2 and D = 5, so the root is about 1.618 - 0.618 = 1.
        out[0] = out[1] = out[2] = MATH_fCubeRoot(f_SqrtD - q) - MATH_fCubeRoot(f_SqrtD + q);
        i_Count = 1;
    }
    // Undoes the substitution in all three slots, including the repeated ones.
    const float f_Shift = a / 3.0f;
    out[0] -= f_Shift;
    out[1] -= f_Shift;
    out[2] -= f_Shift;
    return i_Count;
}

void MATH_ClosestPointOnParabola2D(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, float k,
                                   float y0) {
    // A nearly flat parabola is treated as the line y = y0, which keeps the divisions by k below
    // finite.
    if (std::fabs(k) < 1e-9f) {
        *out = {p->x, y0, 0.0f};
        return;
    }
    const float f_InvK = 1.0f / k;
    // Setting the derivative of the squared distance to zero and dividing by 2k^2 gives x^3 + m x
    // + n = 0, with no square term.
    const float m = f_InvK * (1.0f / (2.0f * k) + y0 - p->y);
    const float n = -f_InvK * (p->x / (2.0f * k));
    float af_Roots[3];
    float x;
    if (MATH_SolveThirdDegree(af_Roots, 0.0f, m, n) == 1) {
        x = af_Roots[0];
    } else {
        // Several roots can include a local maximum of the distance, so they are compared. For k =
        // 1, y0 = 0, p = (0,1) the roots are 0 and about ±0.707, with squared distances 1 and
        // 0.75. The solver fills all three slots even when it returns 2.
        float d[3];
        for (int i = 0; i < 3; ++i) {
            const float dx = af_Roots[i] - p->x;
            const float dy = y0 + k * af_Roots[i] * af_Roots[i] - p->y;
            d[i] = dx * dx + dy * dy;
        }
        if (d[0] < d[1]) {
            x = d[0] < d[2] ? af_Roots[0] : af_Roots[2];
        } else {
            x = d[1] < d[2] ? af_Roots[1] : af_Roots[2];
        }
    }
    *out = {x, y0 + k * x * x, 0.0f};
}

void MATH_ClosestPointOnParabola(MATH_tdst_Vector* out, MATH_tdst_Vector* out_Tangent,
                                 const MATH_tdst_Vector* A, const MATH_tdst_Vector* B,
                                 const MATH_tdst_Vector* C, float r, const MATH_tdst_Vector* p) {
    MATH_tdst_Vector u, w, st_Tmp;
    // Both arms must be unit length first: only then are w - u and w + u perpendicular, as the
    // frame axes need.
    MATH_SubVector(&u, A, C);
    MATH_NormalizeVector(&u, &u);
    MATH_SubVector(&w, B, C);
    MATH_NormalizeVector(&w, &w);

    // Local frame at the corner: x across the arms, y along the bisector.
    MATH_tdst_Matrix st_Frame;
    MATH_tdst_Vector I, J, K;
    MATH_SubVector(&st_Tmp, &w, &u);
    MATH_NormalizeVector(&I, &st_Tmp);
    MATH_AddVector(&st_Tmp, &w, &u);
    MATH_NormalizeVector(&J, &st_Tmp);
    MATH_CrossProduct(&K, &J, &I);
    const MATH_tdst_Vector st_NoScale{0.0f, 0.0f, 0.0f};
    MATH_MakeMatrix(&st_Frame, &I, &J, &K, C, &st_NoScale, 1.0f,
                    MATH_Ci_TypeRotation | MATH_Ci_TypeTranslation);

    MATH_tdst_Vector st_Arm, st_ArmLocal;
    MATH_AddScaleVector(&st_Arm, C, &u, r);
    MATH_InvTransformVertex(&st_ArmLocal, &st_Frame, &st_Arm);
    const float x1 = st_ArmLocal.x, y1 = st_ArmLocal.y;
    // These values make the curve meet the arm at (x1, y1) with slope y1/x1, the arm's own, so it
    // joins without a kink. For x1 = 3, y1 = 4: y0 = 2, k = 2/9, height 2 + 2 = 4 and slope 4/3.
    const float y0 = y1 * 0.5f;
    const float k = y1 / (2.0f * x1 * x1);

    MATH_tdst_Vector st_PLocal, st_Local;
    MATH_InvTransformVertex(&st_PLocal, &st_Frame, p);
    MATH_ClosestPointOnParabola2D(&st_Local, &st_PLocal, k, y0);
    MATH_TransformVertex(out, &st_Frame, &st_Local);

    // The derivative of (x, y0 + k x^2). Its x part is 1 and the local x axis runs from A's arm to
    // B's, so the tangent points that way.
    const MATH_tdst_Vector st_TangentLocal{1.0f, 2.0f * k * st_Local.x, 0.0f};
    MATH_TransformVector(out_Tangent, &st_Frame, &st_TangentLocal);
}

// ---------------------------------------------------------------------------
// Spherical interpolation of vectors

void MATH_SlerpVector(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t,
                      MATH_tdst_Vector* out) {
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    const uint32_t ul_Tol7 = std::bit_cast<uint32_t>(1e-7f);
    const uint32_t ul_Tol5 = std::bit_cast<uint32_t>(1e-5f);
    const uint32_t ul_Tol3 = std::bit_cast<uint32_t>(0.001f);

    MATH_tdst_Vector st_Out;
    // A null vector has no direction, so the other one supplies it and no turn is made. The length
    // is still blended below, so a null a with t = 0.25 gives b at a quarter of its length.
    const bool b_ANull = VEC_IsNullEpsilon(a, ul_Tol7);
    if (b_ANull) st_Out = *b;
    if (VEC_IsNullEpsilon(b, ul_Tol7)) {
        st_Out = *a;
    } else if (!b_ANull) {
        MATH_tdst_Vector st_Axis;
        MATH_CrossProduct(&st_Axis, a, b);
        bool b_Turn = true;
        if (VEC_IsNullEpsilon(&st_Axis, ul_Tol5)) {
            if (MATH_fDotProduct(a, b) > 0.0f) {
                st_Out = *a;
                b_Turn = false;
            } else {
                // Opposite directions: any axis across a will do.
                MATH_CrossProduct(&st_Axis, a, &MATH_gst_AxisX);
                // An a lying along the x axis makes the first product vanish; the y axis is then
                // certain to be across it.
                if (VEC_IsNullEpsilon(&st_Axis, ul_Tol3)) {
                    MATH_CrossProduct(&st_Axis, a, &MATH_gst_AxisY);
                }
            }
        }
        if (b_Turn) {
            MATH_NormalizeVector(&st_Axis, &st_Axis);
            const float f_Angle = t * AI_EvalFunc_MATHVecAngleSigned_C(a, b, &st_Axis);
            MATH_tdst_Matrix st_Rot;
            st_Rot.ul_Type = 0;
            MATH_MakeRotationMatrixAxisAngle(&st_Rot, &st_Axis, f_Angle, nullptr, 1);
            MATH_TransformVector(&st_Out, &st_Rot, a);
        }
    }

    if (VEC_IsNullEpsilon(&st_Out, ul_Tol7)) {
        *out = {0.0f, 0.0f, 0.0f};
    } else {
        // Length is blended apart from direction: lengths 2 and 4 with t = 0.5 give 3. Both are
        // read before out is written.
        const float f_Length =
            AI_EvalFunc_MATHLerp_C(MATH_fNormVector(a), MATH_fNormVector(b), t);
        MATH_ScaleToLength(out, &st_Out, f_Length);
    }
}
