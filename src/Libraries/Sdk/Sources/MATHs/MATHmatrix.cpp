#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// VEC_IsEqualEpsilon is given its tolerance as the bit pattern of a float, not as a number.
const uint32_t ul_Tol4 = std::bit_cast<uint32_t>(0.0001f);

constexpr MATH_tdst_Vector st_One{1.0f, 1.0f, 1.0f};
constexpr MATH_tdst_Vector st_Zero{0.0f, 0.0f, 0.0f};

// r times the 3x3 rows of M, scale ignored.
inline MATH_tdst_Vector RowTimes33(const MATH_tdst_Vector& r, const MATH_tdst_Matrix* M) {
    return {r.x * M->Ix + r.y * M->Jx + r.z * M->Kx, r.x * M->Iy + r.y * M->Jy + r.z * M->Ky,
            r.x * M->Iz + r.y * M->Jz + r.z * M->Kz};
}

// Writes the rows only; callers look after the scale, the translation and the type word
// themselves.
inline void SetRows(MATH_tdst_Matrix* M, const MATH_tdst_Vector& I, const MATH_tdst_Vector& J,
                    const MATH_tdst_Vector& K) {
    MATH_SetRowI(M, &I);
    MATH_SetRowJ(M, &J);
    MATH_SetRowK(M, &K);
}

inline MATH_tdst_Vector Unit(const MATH_tdst_Vector& v) {
    MATH_tdst_Vector st_Out;
    MATH_NormalizeVector(&st_Out, &v);
    return st_Out;
}

inline MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    MATH_tdst_Vector st_Out;
    MATH_CrossProduct(&st_Out, &a, &b);
    return st_Out;
}

// The clearing flag of the builders: no translation, no scale.
inline void ApplyClear(MATH_tdst_Matrix* M, uint8_t uc_Clear) {
    // Without the flag the old translation and scale stay in force. Even with it the remaining
    // bits of the type word are kept, so the word must hold a defined value before a builder is
    // called.
    if (!uc_Clear) return;
    M->T = st_Zero;
    M->Sx = M->Sy = M->Sz = 0.0f;
    M->ul_Type &= ~(MATH_Ci_TypeScale | MATH_Ci_TypeTranslation);
}

void QuaternionRows(MATH_tdst_Matrix* M, const MATH_tdst_Quaternion* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    M->Ix = 1.0f - 2.0f * y * y - 2.0f * z * z;
    M->Iy = 2.0f * x * y + 2.0f * z * w;
    M->Iz = 2.0f * x * z - 2.0f * y * w;
    M->Jx = 2.0f * x * y - 2.0f * z * w;
    M->Jy = 1.0f - 2.0f * x * x - 2.0f * z * z;
    M->Jz = 2.0f * y * z + 2.0f * x * w;
    M->Kx = 2.0f * x * z + 2.0f * y * w;
    M->Ky = 2.0f * y * z - 2.0f * x * w;
    M->Kz = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

// Rows of the elementary rotations, as MATH_MakeRotationMatrixX/Y/Z write them.
void RotationRowsX(MATH_tdst_Matrix* M, float a) {
    // A positive angle turns Y towards Z; the Y version turns Z towards X and the Z version X
    // towards Y.
    const float c = std::cos(a), s = std::sin(a);
    SetRows(M, {1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c});
}
void RotationRowsY(MATH_tdst_Matrix* M, float a) {
    const float c = std::cos(a), s = std::sin(a);
    SetRows(M, {c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c});
}
void RotationRowsZ(MATH_tdst_Matrix* M, float a) {
    const float c = std::cos(a), s = std::sin(a);
    SetRows(M, {c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f});
}

// M3 = M3 R: every row turned about a world axis.
void RotateGlobal(MATH_tdst_Matrix* M, const MATH_tdst_Matrix& R) {
    // All three products are finished before M is written, since M is also the input. Only the
    // rows of R are read, so the callers can leave the rest of R unset. T is not turned: the
    // object rotates in place.
    const MATH_tdst_Vector I = RowTimes33(MATH_GetRowI(M), &R);
    const MATH_tdst_Vector J = RowTimes33(MATH_GetRowJ(M), &R);
    const MATH_tdst_Vector K = RowTimes33(MATH_GetRowK(M), &R);
    SetRows(M, I, J, K);
    M->ul_Type |= MATH_Ci_TypeRotation;
}

// Holds the two end orientations, the angle between them and the inverse of its sine. An angle of
// zero marks equal ends, for which the slerp returns q0; the initial values therefore produce the
// identity rotation.
struct InterpolationCache {
    MATH_tdst_Quaternion q0{0.0f, 0.0f, 0.0f, 1.0f};
    MATH_tdst_Quaternion q1{0.0f, 0.0f, 0.0f, 1.0f};
    float f_Angle = 0.0f;
    float f_InvSin = 0.0f;
};
// Shared by every caller of MATH_InterpolateMatrix (main thread only).
InterpolationCache MATH_gst_InterpolationCache;

}  // namespace

// ---------------------------------------------------------------------------
// Construction and type word

void MATH_MakeMatrix(MATH_tdst_Matrix* M, const MATH_tdst_Vector* I, const MATH_tdst_Vector* J,
                     const MATH_tdst_Vector* K, const MATH_tdst_Vector* T,
                     const MATH_tdst_Vector* S, float /*f_Unused*/, uint32_t ul_Type) {
    SetRows(M, *I, *J, *K);
    M->Sx = S->x;
    M->Sy = S->y;
    M->Sz = S->z;
    M->T = *T;
    M->w = 1.0f;
    // The type word is stored as given, without a check against the rows, scale and translation.
    // Factors passed without the scale bit are kept but ignored by MATH_GetScale.
    M->ul_Type = ul_Type;
}

void MATH_CopyMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src) {
    if (dst != src) *dst = *src;
}

void MATH_SetIdentityMatrix(MATH_tdst_Matrix* M) {
    SetRows(M, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    M->Sx = M->Sy = M->Sz = 0.0f;
    M->T = st_Zero;
    M->w = 1.0f;
    // Only the bits in this mask are cleared and the others survive, so a matrix with an undefined
    // type word needs it zeroed first, as MATH_InitModule does.
    M->ul_Type &= ~MATH_Ci_Type33Mask;
}

// Works out the flags from the contents, but also cleans the rows on the way: nearly identity rows
// become exactly identity, and others are orthonormalized. Only the type word is put back, so
// callers must expect the rows to change.
uint32_t MATH_ComputeMatrixType(MATH_tdst_Matrix* M) {
    const uint32_t ul_Stored = M->ul_Type;
    uint32_t ul_Computed = 0;

    // Set for the moment so that MATH_GetScale returns the stored factors; without the bit it
    // would answer one and hide a scale whose flag is missing.
    M->ul_Type |= MATH_Ci_TypeScale;
    MATH_tdst_Vector st_S;
    MATH_GetScale(&st_S, M);
    // Factors of all ones and of all zeros both stand for no scale.
    if (!VEC_IsEqualEpsilon(&st_S, &st_One, ul_Tol4) &&
        !VEC_IsEqualEpsilon(&st_S, &st_Zero, ul_Tol4)) {
        ul_Computed |= MATH_Ci_TypeScale;
    }

    const MATH_tdst_Vector I = MATH_GetRowI(M), J = MATH_GetRowJ(M), K = MATH_GetRowK(M);
    if (VEC_IsEqualEpsilon(&I, &MATH_gst_AxisX, ul_Tol4) &&
        VEC_IsEqualEpsilon(&J, &MATH_gst_AxisY, ul_Tol4) &&
        VEC_IsEqualEpsilon(&K, &MATH_gst_AxisZ, ul_Tol4)) {
        SetRows(M, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    } else {
        MATH_Orthonormalize(M);
        ul_Computed |= MATH_Ci_TypeRotation;
    }

    if (std::fabs(M->T.x) >= 1e-9f || std::fabs(M->T.y) >= 1e-9f || std::fabs(M->T.z) >= 1e-9f) {
        ul_Computed |= MATH_Ci_TypeTranslation;
    }

    M->ul_Type = ul_Stored;
    return ul_Computed;
}

bool MATH_IsMatrixTypeValid(MATH_tdst_Matrix* M) {
    // This may alter the rows too. The comparison covers the whole word, so a stored bit outside
    // scale, rotation and translation makes the type invalid.
    return MATH_ComputeMatrixType(M) == M->ul_Type;
}

uint32_t MATH_UpdateMatrixType(MATH_tdst_Matrix* M) {
    // Replaces the whole word, so bits other than the three computed flags are dropped.
    M->ul_Type = MATH_ComputeMatrixType(M);
    if (!(M->ul_Type & MATH_Ci_TypeScale)) {
        M->Sx = M->Sy = M->Sz = 0.0f;
        // Zero here means only that there is no scale; rotation and translation have to be read
        // from the type word.
        return 0;
    }
    return M->ul_Type;
}

// ---------------------------------------------------------------------------
// Scale

void MATH_GetScale(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M) {
    // The bit decides, not the factors: unscaled matrices usually store zeros, which would flatten
    // everything if used directly.
    if (M->ul_Type & MATH_Ci_TypeScale) {
        *out = {M->Sx, M->Sy, M->Sz};
    } else {
        *out = st_One;
    }
}

void MATH_SetScale(MATH_tdst_Matrix* M, const MATH_tdst_Vector* S) {
    // A scale of all zeros is taken as no scale and so acts as one, while (0, 1, 1) is stored as a
    // real scale.
    if (VEC_IsEqualEpsilon(S, &st_One, ul_Tol4) || VEC_IsEqualEpsilon(S, &st_Zero, ul_Tol4)) {
        M->Sx = M->Sy = M->Sz = 0.0f;
        M->ul_Type &= ~MATH_Ci_TypeScale;
    } else {
        M->Sx = S->x;
        M->Sy = S->y;
        M->Sz = S->z;
        M->ul_Type |= MATH_Ci_TypeScale;
    }
}

void MATH_SetUniformScale(MATH_tdst_Matrix* M, float s) {
    // Unlike MATH_SetScale, this stores s = 0 as a true zero scale with the bit set.
    if (std::fabs(1.0f - s) < 0.0001f) {
        M->Sx = M->Sy = M->Sz = 0.0f;
        M->ul_Type &= ~MATH_Ci_TypeScale;
    } else {
        M->Sx = M->Sy = M->Sz = s;
        M->ul_Type |= MATH_Ci_TypeScale;
    }
}

float MATH_fGetMaxScale(const MATH_tdst_Matrix* M) {
    if (!(M->ul_Type & MATH_Ci_TypeScale)) return 1.0f;
    return MATH_fMax3(M->Sx, M->Sy, M->Sz);
}

void MATH_GetScaled33Matrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src) {
    if (src->ul_Type & MATH_Ci_TypeScale) {
        // Copied first because dst may be src, whose factors are zeroed below.
        const float fx = src->Sx, fy = src->Sy, fz = src->Sz;
        dst->Ix = src->Ix * fx;
        dst->Iy = src->Iy * fx;
        dst->Iz = src->Iz * fx;
        dst->Jx = src->Jx * fy;
        dst->Jy = src->Jy * fy;
        dst->Jz = src->Jz * fy;
        dst->Kx = src->Kx * fz;
        dst->Ky = src->Ky * fz;
        dst->Kz = src->Kz * fz;
        dst->T = src->T;
        dst->Sx = dst->Sy = dst->Sz = 0.0f;
        // In this branch the other bits of dst's word are its own and not taken from src; the
        // unscaled branch copies the word whole.
        dst->ul_Type &= ~MATH_Ci_TypeScale;
    } else {
        MATH_CopyMatrix(dst, src);
    }
    dst->w = 1.0f;
}

void MATH_Scale33MatrixRows(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src,
                            const MATH_tdst_Vector* S) {
    // Local copies let dst be src. Only the rows change: src's own factors are neither applied nor
    // copied.
    MATH_tdst_Vector I = MATH_GetRowI(src), J = MATH_GetRowJ(src), K = MATH_GetRowK(src);
    MATH_ScaleEqualVector(&I, S->x);
    MATH_ScaleEqualVector(&J, S->y);
    MATH_ScaleEqualVector(&K, S->z);
    SetRows(dst, I, J, K);
}

void MATH_Scale33Matrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src, float f) {
    MATH_tdst_Vector I = MATH_GetRowI(src), J = MATH_GetRowJ(src), K = MATH_GetRowK(src);
    MATH_ScaleEqualVector(&I, f);
    MATH_ScaleEqualVector(&J, f);
    MATH_ScaleEqualVector(&K, f);
    SetRows(dst, I, J, K);
}

void MATH_GetRowNorms(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M) {
    const MATH_tdst_Vector I = MATH_GetRowI(M), J = MATH_GetRowJ(M), K = MATH_GetRowK(M);
    *out = {MATH_fNormVector(&I), MATH_fNormVector(&J), MATH_fNormVector(&K)};
    // Removes the rounding noise of a product, so that a length of 0.99999998 becomes 1 and is
    // recognised as no scale.
    MATH_RoundVector(out);
}

void MATH_RoundVector(MATH_tdst_Vector* v) {
    // The product is exact in double precision, so only the rounding constant
    // rounds.
    auto round = [](float f) {
        // Keeps four decimals: 1.23456 becomes 12345.6, then 12346, then about 1.2346. The
        // magnitude must stay below about 214748, or the scaled value no longer fits 32 bits.
        return static_cast<float>(MATH_l_RoundToLong(static_cast<double>(f) * 10000.0)) *
               0.0001f;
    };
    v->x = round(v->x);
    v->y = round(v->y);
    v->z = round(v->z);
}

// ---------------------------------------------------------------------------
// Products, inverse, transforms

// Defined here, used by the inline MATH_MulMatrixMatrix: the factors are
// folded into the rows, multiplied, and found again from the row lengths.
void MATH_Rows::MulScaled(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B) {
    V4 BI = Load(&B->Ix), BJ = Load(&B->Jx), BK = Load(&B->Kx);
    if (B->ul_Type & MATH_Ci_TypeScale) {
        BI *= Splat(B->Sx);
        BJ *= Splat(B->Sy);
        BK *= Splat(B->Sz);
    }
    MATH_tdst_Matrix st_R;
    // MATH_SetScale below changes just the scale bit of this word, so it needs a defined start.
    st_R.ul_Type = 0;
    V4 AI = Load(&A->Ix), AJ = Load(&A->Jx), AK = Load(&A->Kx);
    if (A->ul_Type & MATH_Ci_TypeScale) {
        AI *= Splat(A->Sx);
        AJ *= Splat(A->Sy);
        AK *= Splat(A->Sz);
    }
    StoreRows(&st_R, Product(AI, AJ, AK, Load(&A->T.x), BI, BJ, BK, Load(&B->T.x)));

    MATH_tdst_Vector st_S;
    // With factors 2 in A and 3 in B the rows come out 6 long, so the result gets scale 6 and its
    // rows are divided by 6. Factors 2 and 0.5 give length 1 and no scale. Lengths are positive,
    // so the mirroring of a negative factor stays in the rows.
    MATH_GetRowNorms(&st_S, &st_R);
    MATH_SetScale(&st_R, &st_S);
    if (st_R.ul_Type & MATH_Ci_TypeScale) {
        // A row flattened to nothing keeps its (near) zero length rather than
        // being divided by a zero factor.
        MATH_tdst_Vector I = MATH_GetRowI(&st_R), J = MATH_GetRowJ(&st_R), K = MATH_GetRowK(&st_R);
        if (st_R.Sx != 0.0f) MATH_ScaleEqualVector(&I, 1.0f / st_R.Sx);
        if (st_R.Sy != 0.0f) MATH_ScaleEqualVector(&J, 1.0f / st_R.Sy);
        if (st_R.Sz != 0.0f) MATH_ScaleEqualVector(&K, 1.0f / st_R.Sz);
        SetRows(&st_R, I, J, K);
    }
    *dst = st_R;
}

void MATH_Mul33MatrixMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A,
                            const MATH_tdst_Matrix* B, int b_SetRotation) {
    // A matrix with none of these bits counts as identity and its rows are not read. If both are
    // clear, B's rows are copied.
    const bool b_A = (A->ul_Type & MATH_Ci_Type33Mask) != 0;
    const bool b_B = (B->ul_Type & MATH_Ci_Type33Mask) != 0;
    if (b_A && b_B) {
        // Scale factors take no part here. The new rows are complete before dst is written, so dst
        // may be A or B.
        const MATH_tdst_Vector I = RowTimes33(MATH_GetRowI(A), B);
        const MATH_tdst_Vector J = RowTimes33(MATH_GetRowJ(A), B);
        const MATH_tdst_Vector K = RowTimes33(MATH_GetRowK(A), B);
        const bool b_Rot = ((A->ul_Type | B->ul_Type) & MATH_Ci_TypeRotation) != 0;
        SetRows(dst, I, J, K);
        // The bit is only ever added: a rotation bit already in dst stays. b_SetRotation matters
        // only on this path; the copy path below sets the bit whenever its source has it.
        if (b_SetRotation && b_Rot) dst->ul_Type |= MATH_Ci_TypeRotation;
        return;
    }
    const MATH_tdst_Matrix* pst_Src = b_A ? A : B;
    const bool b_Rot = (pst_Src->ul_Type & MATH_Ci_TypeRotation) != 0;
    const MATH_tdst_Vector I = MATH_GetRowI(pst_Src), J = MATH_GetRowJ(pst_Src),
                           K = MATH_GetRowK(pst_Src);
    SetRows(dst, I, J, K);
    if (b_Rot) dst->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_InvertMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src) {
    MATH_tdst_Matrix st_R;
    // The transpose undoes the rows only if they are perpendicular and of unit length.
    // MATH_Invert33MatrixGeneral handles other rows through cofactors.
    SetRows(&st_R, {src->Ix, src->Jx, src->Kx}, {src->Iy, src->Jy, src->Ky},
            {src->Iz, src->Jz, src->Kz});
    st_R.ul_Type = src->ul_Type;
    if (src->ul_Type & MATH_Ci_TypeScale) {
        // Each factor must be nonzero when the scale bit is set, or its inverse is infinite.
        st_R.Sx = 1.0f / src->Sx;
        st_R.Sy = 1.0f / src->Sy;
        st_R.Sz = 1.0f / src->Sz;
    } else {
        st_R.Sx = src->Sx;
        st_R.Sy = src->Sy;
        st_R.Sz = src->Sz;
    }
    st_R.w = 1.0f;
    MATH_tdst_Vector st_NegT;
    MATH_NegVector(&st_NegT, &src->T);
    // Needs the finished rows, factors and type word of the inverse. For a quarter turn about Z
    // with T = (5, 0, 0) and no scale, -T goes through the inverse rows to (0, 5, 0), which brings
    // the point (5, 0, 0) back to the origin.
    MATH_TransformVector(&st_R.T, &st_R, &st_NegT);
    *dst = st_R;
}

void MATH_Invert33MatrixGeneral(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src) {
    const MATH_tdst_Vector I = MATH_GetRowI(src), J = MATH_GetRowJ(src), K = MATH_GetRowK(src);
    // Columns of the inverse are the cofactor rows J x K, K x I, I x J.
    const MATH_tdst_Vector JK = Cross(J, K), KI = Cross(K, I), IJ = Cross(I, J);
    // The determinant is I . (J x K), so one of the cofactor rows serves twice. Scale factors are
    // not considered.
    const float f_Det = MATH_fDotProduct(&I, &JK);
    // Only an exact zero is caught; nearly flat rows still give very large values.
    if (f_Det == 0.0f) {
        // No inverse: zeros rather than infinities that would spread.
        SetRows(dst, st_Zero, st_Zero, st_Zero);
        return;
    }
    const float f_Inv = 1.0f / f_Det;
    SetRows(dst, {JK.x * f_Inv, KI.x * f_Inv, IJ.x * f_Inv},
            {JK.y * f_Inv, KI.y * f_Inv, IJ.y * f_Inv}, {JK.z * f_Inv, KI.z * f_Inv, IJ.z * f_Inv});
}

void MATH_Transpose33Matrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src) {
    // All nine values are read before dst is written, so dst may be src.
    const MATH_tdst_Vector I{src->Ix, src->Jx, src->Kx};
    const MATH_tdst_Vector J{src->Iy, src->Jy, src->Ky};
    const MATH_tdst_Vector K{src->Iz, src->Jz, src->Kz};
    SetRows(dst, I, J, K);
}

void MATH_Transpose33MatrixInPlace(MATH_tdst_Matrix* M) {
    std::swap(M->Iy, M->Jx);
    std::swap(M->Iz, M->Kx);
    std::swap(M->Jz, M->Ky);
}

void MATH_InvTransformVector(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M,
                             const MATH_tdst_Vector* v) {
    MATH_tdst_Matrix st_Inv;
    // The full inverse is rebuilt on each call; for many vectors it is cheaper to invert once and
    // transform with the result.
    MATH_InvertMatrix(&st_Inv, M);
    MATH_TransformVectorNoScale(out, &st_Inv, v);
}

void MATH_InvTransformVertex(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M,
                             const MATH_tdst_Vector* p) {
    MATH_tdst_Matrix st_Inv;
    MATH_InvertMatrix(&st_Inv, M);
    MATH_TransformVector(out, &st_Inv, p);
    // MATH_TransformVector leaves the translation out, so a position needs it added here.
    MATH_AddEqualVector(out, &st_Inv.T);
}

// ---------------------------------------------------------------------------
// Rotation builders

void MATH_MakeRotationMatrixX(MATH_tdst_Matrix* M, float f_Angle, uint8_t uc_Clear) {
    RotationRowsX(M, f_Angle);
    ApplyClear(M, uc_Clear);
    // Set even for an angle of zero: the bit says that the rows must be used, not that they differ
    // from identity.
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_MakeRotationMatrixY(MATH_tdst_Matrix* M, float f_Angle, uint8_t uc_Clear) {
    RotationRowsY(M, f_Angle);
    ApplyClear(M, uc_Clear);
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_MakeRotationMatrixZ(MATH_tdst_Matrix* M, float f_Angle, uint8_t uc_Clear) {
    RotationRowsZ(M, f_Angle);
    ApplyClear(M, uc_Clear);
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_MakeRotationMatrixAxisAngle(MATH_tdst_Matrix* M, const MATH_tdst_Vector* n,
                                      float f_Angle, MATH_tdst_Quaternion* pst_Quat,
                                      uint8_t uc_Clear) {
    // The axis must have unit length, since the quaternion is built from it without normalizing. A
    // quarter turn about (0, 0, 1) gives (0, 0, 0.7071, 0.7071).
    const float s = std::sin(f_Angle * 0.5f);
    const MATH_tdst_Quaternion q{n->x * s, n->y * s, n->z * s, std::cos(f_Angle * 0.5f)};
    if (pst_Quat) *pst_Quat = q;
    QuaternionRows(M, &q);
    ApplyClear(M, uc_Clear);
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_MakeRotationMatrixAroundPoint(MATH_tdst_Matrix* M, const MATH_tdst_Vector* P,
                                        const MATH_tdst_Vector* n, float f_Angle,
                                        MATH_tdst_Quaternion* pst_Quat, uint8_t uc_Clear) {
    // Clearing is held back here because the translation is computed below; only the scale may be
    // dropped.
    MATH_MakeRotationMatrixAxisAngle(M, n, f_Angle, pst_Quat, 0);
    if (uc_Clear) {
        // Comes before the point is transformed, so that old factors take no part in the
        // translation.
        M->Sx = M->Sy = M->Sz = 0.0f;
        M->ul_Type &= ~MATH_Ci_TypeScale;
    }
    M->ul_Type |= MATH_Ci_TypeRotation | MATH_Ci_TypeTranslation;
    MATH_tdst_Vector st_PM;
    MATH_TransformVector(&st_PM, M, P);
    // T = P - P R maps P onto itself. For P = (1, 0, 0) and a quarter turn about Z, P R is (0, 1,
    // 0) and T is (1, -1, 0).
    MATH_SubVector(&M->T, P, &st_PM);
}

void MATH_RotateMatrixGlobalX(MATH_tdst_Matrix* M, float f_Angle) {
    MATH_tdst_Matrix st_R;
    RotationRowsX(&st_R, f_Angle);
    RotateGlobal(M, st_R);
}

void MATH_RotateMatrixGlobalY(MATH_tdst_Matrix* M, float f_Angle) {
    MATH_tdst_Matrix st_R;
    RotationRowsY(&st_R, f_Angle);
    RotateGlobal(M, st_R);
}

void MATH_RotateMatrixGlobalZ(MATH_tdst_Matrix* M, float f_Angle) {
    MATH_tdst_Matrix st_R;
    RotationRowsZ(&st_R, f_Angle);
    RotateGlobal(M, st_R);
}

void MATH_RotateMatrixLocalX(MATH_tdst_Matrix* M, float f_Angle) {
    const float c = std::cos(f_Angle), s = std::sin(f_Angle);
    // A turn about the matrix's own X row leaves that row alone and mixes the other two. Both are
    // copied because each new row needs both old ones. At a quarter turn J becomes the old K, and
    // K the old J negated.
    const MATH_tdst_Vector J = MATH_GetRowJ(M), K = MATH_GetRowK(M);
    M->Jx = c * J.x + s * K.x;
    M->Jy = c * J.y + s * K.y;
    M->Jz = c * J.z + s * K.z;
    M->Kx = c * K.x - s * J.x;
    M->Ky = c * K.y - s * J.y;
    M->Kz = c * K.z - s * J.z;
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_RotateMatrixLocalY(MATH_tdst_Matrix* M, float f_Angle) {
    const float c = std::cos(f_Angle), s = std::sin(f_Angle);
    const MATH_tdst_Vector I = MATH_GetRowI(M), K = MATH_GetRowK(M);
    M->Ix = c * I.x - s * K.x;
    M->Iy = c * I.y - s * K.y;
    M->Iz = c * I.z - s * K.z;
    M->Kx = c * K.x + s * I.x;
    M->Ky = c * K.y + s * I.y;
    M->Kz = c * K.z + s * I.z;
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_RotateMatrixLocalZ(MATH_tdst_Matrix* M, float f_Angle) {
    const float c = std::cos(f_Angle), s = std::sin(f_Angle);
    const MATH_tdst_Vector I = MATH_GetRowI(M), J = MATH_GetRowJ(M);
    M->Ix = c * I.x + s * J.x;
    M->Iy = c * I.y + s * J.y;
    M->Iz = c * I.z + s * J.z;
    M->Jx = c * J.x - s * I.x;
    M->Jy = c * J.y - s * I.y;
    M->Jz = c * J.z - s * I.z;
    M->ul_Type |= MATH_Ci_TypeRotation;
}

// ---------------------------------------------------------------------------
// Orientation from directions

void MATH_MakeOrientationFromSightEx(MATH_tdst_Matrix* M, const MATH_tdst_Vector* pst_Sight,
                                     const MATH_tdst_Vector* pst_Banking, uint8_t uc_Clear) {
    MATH_tdst_Vector st_NegSight;
    MATH_NegVector(&st_NegSight, pst_Sight);
    // The sight runs along minus J. With sight (0, -1, 0) and banking (0, 0, 1) the result is the
    // identity: J = (0, 1, 0), I = (1, 0, 0), K = (0, 0, 1).
    const MATH_tdst_Vector J = Unit(st_NegSight);
    MATH_tdst_Vector I;
    if (pst_Banking) {
        MATH_tdst_Vector st_Bank = Unit(*pst_Banking);
        I = Cross(st_Bank, *pst_Sight);
        if (std::fabs(I.x) < 1e-9f && std::fabs(I.y) < 1e-9f && std::fabs(I.z) < 1e-9f) {
            // Banking along the sight: nudge it off the line.
            st_Bank.x += 0.0001f;
            I = Cross(st_Bank, *pst_Sight);
        }
    } else {
        // Without a banking vector the present row K serves instead, so M must already hold an
        // orientation.
        I = Cross(J, MATH_GetRowK(M));
    }
    I = Unit(I);
    SetRows(M, I, J, Cross(I, J));
    ApplyClear(M, uc_Clear);
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_MakeOrientationFromBankingEx(MATH_tdst_Matrix* M, const MATH_tdst_Vector* pst_Sight,
                                       const MATH_tdst_Vector* pst_Banking, uint8_t uc_Clear) {
    // Here the banking is the exact direction, and the sight only guides the turn about it.
    const MATH_tdst_Vector K = Unit(*pst_Banking);
    MATH_tdst_Vector J;
    if (pst_Sight) {
        MATH_tdst_Vector st_NegSight;
        MATH_NegVector(&st_NegSight, pst_Sight);
        J = Unit(st_NegSight);
    } else {
        // Without a sight the present row J is the guide, so M must already hold an orientation.
        J = MATH_GetRowJ(M);
    }
    MATH_tdst_Vector I = Cross(J, K);
    if (std::fabs(I.x) < 1e-7f && std::fabs(I.y) < 1e-7f && std::fabs(I.z) < 1e-7f) {
        J.x += 1.0f;
        I = Cross(J, K);
    }
    I = Unit(I);
    SetRows(M, I, Cross(K, I), K);
    ApplyClear(M, uc_Clear);
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_MakeOrientationFromSight(MATH_tdst_Matrix* M, const MATH_tdst_Vector* pst_Sight,
                                   const MATH_tdst_Vector* pst_Banking) {
    // Passing no clear flag keeps the translation and scale that M already has.
    MATH_MakeOrientationFromSightEx(M, pst_Sight, pst_Banking, 0);
}

void MATH_MakeOrientationFromBanking(MATH_tdst_Matrix* M, const MATH_tdst_Vector* pst_Sight,
                                     const MATH_tdst_Vector* pst_Banking) {
    MATH_MakeOrientationFromBankingEx(M, pst_Sight, pst_Banking, 0);
}

void MATH_OrthonormalizeKeepI(MATH_tdst_Matrix* M, uint8_t uc_Clear) {
    MATH_tdst_Vector I = MATH_GetRowI(M);
    // A null row has no direction to keep, so its own axis replaces it.
    if (MATH_IsNullVector(&I)) I = {1.0f, 0.0f, 0.0f};
    // The old row K is ignored, so the result is right-handed even if M was mirrored. Row J must
    // not be parallel to I, or both cross products vanish.
    const MATH_tdst_Vector K = Cross(I, MATH_GetRowJ(M));
    const MATH_tdst_Vector J = Cross(K, I);
    SetRows(M, Unit(I), Unit(J), Unit(K));
    ApplyClear(M, uc_Clear);
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_OrthonormalizeKeepJ(MATH_tdst_Matrix* M, uint8_t uc_Clear) {
    MATH_tdst_Vector J = MATH_GetRowJ(M);
    if (MATH_IsNullVector(&J)) J = {0.0f, 1.0f, 0.0f};
    const MATH_tdst_Vector I = Cross(J, MATH_GetRowK(M));
    const MATH_tdst_Vector K = Cross(I, J);
    SetRows(M, Unit(I), Unit(J), Unit(K));
    ApplyClear(M, uc_Clear);
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_OrthonormalizeKeepK(MATH_tdst_Matrix* M, uint8_t uc_Clear) {
    MATH_tdst_Vector K = MATH_GetRowK(M);
    if (MATH_IsNullVector(&K)) K = {0.0f, 0.0f, 1.0f};
    const MATH_tdst_Vector J = Cross(K, MATH_GetRowI(M));
    const MATH_tdst_Vector I = Cross(J, K);
    SetRows(M, Unit(I), Unit(J), Unit(K));
    ApplyClear(M, uc_Clear);
    M->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_Orthonormalize(MATH_tdst_Matrix* M) {
    const MATH_tdst_Vector I = Unit(MATH_GetRowI(M));
    const MATH_tdst_Vector J = Unit(Cross(MATH_GetRowK(M), I));
    const MATH_tdst_Vector K = Unit(Cross(I, J));
    SetRows(M, I, J, K);
}

// ---------------------------------------------------------------------------
// Quaternions

void MATH_QuaternionToMatrix(MATH_tdst_Matrix* M, const MATH_tdst_Quaternion* q) {
    QuaternionRows(M, q);
    // The new rows carry no scale, so old factors are dropped; the translation of M stays.
    M->Sx = M->Sy = M->Sz = 0.0f;
    M->ul_Type = (M->ul_Type & ~MATH_Ci_TypeScale) | MATH_Ci_TypeRotation;
}

void MATH_MatrixToQuaternion(MATH_tdst_Quaternion* q, const MATH_tdst_Matrix* M) {
    // For unit rows the trace equals 4w^2 - 1, so a positive trace means that w is large enough to
    // divide by. Identity gives trace 3, r = 2 and w = 1. Scale folded into the rows would break
    // this relation.
    const float f_Trace = M->Ix + M->Jy + M->Kz;
    MATH_tdst_Quaternion st_Q;
    if (f_Trace > 0.0f) {
        const float r = std::sqrt(f_Trace + 1.0f);
        const float s = 0.5f / r;
        st_Q = {(M->Jz - M->Ky) * s, (M->Kx - M->Iz) * s, (M->Iy - M->Jx) * s, r * 0.5f};
    } else {
        // With w small, the largest diagonal term picks the largest of x, y and z, which keeps r
        // well away from zero. A half turn about X has the diagonal (1, -1, -1), so r = 2 and x =
        // 1.
        int i_Axis = (M->Jy <= M->Ix) ? 0 : 1;
        const float f_Largest = i_Axis == 0 ? M->Ix : M->Jy;
        if (M->Kz > f_Largest) i_Axis = 2;
        if (i_Axis == 0) {
            const float r = std::sqrt(M->Ix + 1.0f - M->Jy - M->Kz);
            const float s = 0.5f / r;
            st_Q = {r * 0.5f, (M->Jx + M->Iy) * s, (M->Kx + M->Iz) * s, (M->Jz - M->Ky) * s};
        } else if (i_Axis == 1) {
            const float r = std::sqrt(M->Jy + 1.0f - M->Ix - M->Kz);
            const float s = 0.5f / r;
            st_Q = {(M->Jx + M->Iy) * s, r * 0.5f, (M->Ky + M->Jz) * s, (M->Kx - M->Iz) * s};
        } else {
            const float r = std::sqrt(M->Kz + 1.0f - M->Jy - M->Ix);
            const float s = 0.5f / r;
            st_Q = {(M->Kx + M->Iz) * s, (M->Ky + M->Jz) * s, r * 0.5f, (M->Iy - M->Jx) * s};
        }
    }
    // Rows that have drifted slightly from unit length give a quaternion slightly off; this brings
    // it back to unit length.
    const float f_Inv = MATH_fInvNormQuaternion(&st_Q);
    *q = {st_Q.x * f_Inv, st_Q.y * f_Inv, st_Q.z * f_Inv, st_Q.w * f_Inv};
}

float MATH_fInvNormQuaternion(const MATH_tdst_Quaternion* q) {
    // A zero quaternion gives infinity here, so callers must pass a nonzero one.
    return 1.0f / std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
}

void MATH_QuaternionSlerpCore(MATH_tdst_Quaternion* out, float t, const MATH_tdst_Quaternion* q0,
                              const MATH_tdst_Quaternion* q1, float f_Angle, float f_InvSin) {
    // Exactly zero is the mark callers set when both ends coincide; the weights below would then
    // both be zero.
    if (f_Angle == 0.0f) {
        *out = *q0;
        return;
    }
    // At t = 0 the weights are 1 and 0, at t = 1 they are 0 and 1. The angle and inverse sine come
    // from the caller, so they can be worked out once for many values of t.
    const float a = std::sin((1.0f - t) * f_Angle) * f_InvSin;
    const float b = std::sin(t * f_Angle) * f_InvSin;
    const MATH_tdst_Quaternion st_Q{a * q0->x + b * q1->x, a * q0->y + b * q1->y,
                                    a * q0->z + b * q1->z, a * q0->w + b * q1->w};
    const float f_Inv = MATH_fInvNormQuaternion(&st_Q);
    *out = {st_Q.x * f_Inv, st_Q.y * f_Inv, st_Q.z * f_Inv, st_Q.w * f_Inv};
}

namespace {
float QuatDot(const MATH_tdst_Quaternion& a, const MATH_tdst_Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// q and -q describe the same rotation, so this changes the path of an interpolation but not its
// ends.
void QuatNegate(MATH_tdst_Quaternion* q) {
    *q = {-q->x, -q->y, -q->z, -q->w};
}
}  // namespace

void MATH_QuaternionInterpolate(MATH_tdst_Quaternion* out, float t,
                                const MATH_tdst_Quaternion* q0, MATH_tdst_Quaternion* q1,
                                int b_Compute) {
    float f_Angle, f_InvSin;
    if (b_Compute) {
        float d = QuatDot(*q0, *q1);
        if (d < 0.0f) {
            // Shortest arc; the caller's quaternion is turned on purpose.
            QuatNegate(q1);
            d = -d;
        }
        // Rounding can lift the dot product of unit quaternions just above 1, where acos and the
        // square root would give NaN.
        if (d > 1.0f) d = 1.0f;
        // Nearly equal ends would divide by almost zero, so they get the zero angle that makes the
        // slerp return q0.
        if (std::fabs(d - 1.0f) > 1e-7f) {
            f_Angle = std::acos(d);
            f_InvSin = 1.0f / std::sqrt(1.0f - d * d);
        } else {
            f_Angle = 0.0f;
            f_InvSin = 0.0f;
        }
    } else {
        // Skips the dot product and acos by assuming about a quarter circle between the ends. t =
        // 0 and t = 1 still give q0 and q1, but the speed in between is approximate. No sign is
        // turned here, so the two should already lie on the same side.
        f_Angle = 1.57f;
        f_InvSin = 1.0f;
    }
    MATH_QuaternionSlerpCore(out, t, q0, q1, f_Angle, f_InvSin);
}

void MATH_InterpolateMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M0,
                            const MATH_tdst_Matrix* M1, float t, int b_Compute) {
    InterpolationCache& st_C = MATH_gst_InterpolationCache;
    // The first call of a series computes the cache; later calls with other values of t can pass
    // 0, and M0 and M1 are then not read. The series must finish before another caller computes,
    // or it continues with the other's orientations.
    if (b_Compute) {
        MATH_MatrixToQuaternion(&st_C.q0, M0);
        MATH_MatrixToQuaternion(&st_C.q1, M1);
        float d = QuatDot(st_C.q0, st_C.q1);
        if (d < 0.0f) {
            // Turns the cached copy only, so unlike MATH_QuaternionInterpolate nothing of the
            // caller's inputs changes.
            QuatNegate(&st_C.q1);
            d = -d;
        }
        // Values at or just above 1 fall to the zero angle, so acos never sees them and no clamp
        // is needed.
        if (std::fabs(d) < 0.9999999f) {
            st_C.f_Angle = std::acos(d);
            st_C.f_InvSin = 1.0f / std::sqrt(1.0f - d * d);
        } else {
            st_C.f_Angle = 0.0f;
            st_C.f_InvSin = 0.0f;
        }
    }
    dst->ul_Type |= MATH_Ci_TypeRotation;
    MATH_tdst_Quaternion st_Q;
    MATH_QuaternionSlerpCore(&st_Q, t, &st_C.q0, &st_C.q1, st_C.f_Angle, st_C.f_InvSin);
    // Only the rotation is interpolated: dst keeps its translation and loses its scale.
    MATH_QuaternionToMatrix(dst, &st_Q);
}

void MATH_CopyRotation(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src) {
    SetRows(dst, MATH_GetRowI(src), MATH_GetRowJ(src), MATH_GetRowK(src));
    // The bit is added but not removed, so dst stays marked as rotated even after taking rows from
    // an unrotated src.
    if (src->ul_Type & MATH_Ci_TypeRotation) dst->ul_Type |= MATH_Ci_TypeRotation;
}

void MATH_CopyRotationScaleFlags(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src) {
    SetRows(dst, MATH_GetRowI(src), MATH_GetRowJ(src), MATH_GetRowK(src));
    // Only the rows come from src. The factors and translation of dst are reset with their bits,
    // and the rotation bit is set whatever src's word says.
    dst->Sx = dst->Sy = dst->Sz = 0.0f;
    dst->T = st_Zero;
    dst->ul_Type = (dst->ul_Type | MATH_Ci_TypeRotation) & ~(MATH_Ci_TypeTranslation | MATH_Ci_TypeScale);
}

float MATH_fTan(float f_Angle) { return std::tan(f_Angle); }
