#pragma once
// The engine matrix: a 3x3 orientation whose rows are the local axes I, J, K,
// a scale factor kept beside each row, the translation, and a type word that
// records which parts are not trivial so that transforms can skip work.
//
// Points and vectors are rows multiplied on the left:
//   p' = px I' + py J' + pz K' + T, with I' = Sx I (and so on) when the scale
// bit is set. The rows of an unscaled rotation are unit length; scale lives
// only in Sx, Sy, Sz, which hold 0 when the scale bit is clear.
//
// Unless a comment says otherwise a destination must differ from the sources.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// Type word bits. The 3x3 part counts as the identity when none of the bits
// of MATH_Ci_Type33Mask is set; 0x10 and 0x20 are never set here but honoured.
// Other bits belong to the matrix's owner.
inline constexpr uint32_t MATH_Ci_TypeTranslation = 0x02;
inline constexpr uint32_t MATH_Ci_TypeRotation = 0x04;
inline constexpr uint32_t MATH_Ci_TypeScale = 0x08;
inline constexpr uint32_t MATH_Ci_Type33Mask = 0x3C;

struct MATH_tdst_Matrix {
    float Ix, Iy, Iz, Sx;
    float Jx, Jy, Jz, Sy;
    float Kx, Ky, Kz, Sz;
    MATH_tdst_Vector T;
    float w;  // always 1
    uint32_t ul_Type;
};
static_assert(sizeof(MATH_tdst_Matrix) == 68);

// x, y, z, then the scalar part w.
struct MATH_tdst_Quaternion {
    float x, y, z, w;
};

// Rows of four floats that the compiler keeps in one vector register (SSE2 on
// x86-64, NEON on arm64, plain code elsewhere). Each lane is computed exactly
// as the scalar expression of the same lane, in the same order, so results are
// the same bits on every processor.
namespace MATH_Rows {
typedef float V4 __attribute__((vector_size(16)));
typedef uint32_t U4 __attribute__((vector_size(16)));

// The four floats at p (a row and its scale factor, or T and w).
inline V4 Load(const float* p) {
    V4 r;
    std::memcpy(&r, p, sizeof r);
    return r;
}
inline V4 Splat(float f) {
    return V4{f, f, f, f};
}
// x I + y J + z K, lane by lane, in that order.
inline V4 Combine(V4 x, V4 y, V4 z, V4 I, V4 J, V4 K) {
    return x * I + y * J + z * K;
}
// Lane i of r in all four lanes.
template <int i>
inline V4 Broadcast(V4 r) {
#if defined(__SSE2__)
    // One instruction that shuffles into a fresh register: no copy first.
    return (V4)_mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128((__m128)r), i * 0x55));
#else
    return __builtin_shufflevector(r, r, i, i, i, i);
#endif
}
// Lanes 0 to 2 of a row times I, J and K.
inline V4 RowTimes(V4 r, V4 I, V4 J, V4 K) {
    return Combine(Broadcast<0>(r), Broadcast<1>(r), Broadcast<2>(r), I, J, K);
}
// The x, y and z of a vector, each in all four lanes; x and y come from one
// 8-byte load (the vector is 12 bytes: nothing past it is read).
inline void SplatVector(const MATH_tdst_Vector* v, V4& x, V4& y, V4& z) {
#if defined(__SSE2__)
    const __m128i xy = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v->x));
    x = (V4)_mm_castsi128_ps(_mm_shuffle_epi32(xy, 0x00));
    y = (V4)_mm_castsi128_ps(_mm_shuffle_epi32(xy, 0x55));
#else
    x = Splat(v->x);
    y = Splat(v->y);
#endif
    z = Splat(v->z);
}
// The three floats of v in lanes 0 to 2, lane 3 zero: an 8-byte and a 4-byte
// load, so nothing past the vector is read (it may end an array or a page).
inline V4 Load3(const MATH_tdst_Vector* v) {
#if defined(__SSE2__)
    const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v->x));
    return (V4)_mm_movelh_ps(xy, _mm_load_ss(&v->z));
#else
    return V4{v->x, v->y, v->z, 0.0f};
#endif
}
// The same with each coordinate times its row's scale factor (lane 3 of the
// rows I, J, K): one product for the three, each lane the scalar product.
inline void SplatScaledVector(const MATH_tdst_Vector* v, V4 I, V4 J, V4 K, V4& x, V4& y, V4& z) {
    const V4 IJ = __builtin_shufflevector(I, J, 2, 6, 3, 7);  // Iz Jz Sx Sy
    const V4 S = __builtin_shufflevector(IJ, K, 2, 3, 7, 7);   // Sx Sy Sz Sz
    const V4 scaled = Load3(v) * S;
    x = Broadcast<0>(scaled);
    y = Broadcast<1>(scaled);
    z = Broadcast<2>(scaled);
}
// Lanes 0 to 2 into a vector: the low pair, then lane 2, straight from the
// register.
inline void Store3(MATH_tdst_Vector* out, V4 r) {
#if defined(__SSE2__)
    // Said outright: left to itself the compiler may route the pair through
    // a general register.
    _mm_storel_pi(reinterpret_cast<__m64*>(&out->x), (__m128)r);
    _mm_store_ss(&out->z, _mm_movehl_ps((__m128)r, (__m128)r));
#else
    typedef float V2 __attribute__((vector_size(8)));
    const V2 lo = __builtin_shufflevector(r, r, 0, 1);
    std::memcpy(&out->x, &lo, sizeof lo);
    out->z = r[2];
#endif
}
// Whether lane 0, 1 or 2 holds anything but +0 or -0 (judged on the bits, as
// MATH_IsNullVector does, so NaNs and denormals count).
inline bool AnyNonZero3(V4 r) {
#if defined(__SSE2__)
    const __m128i doubled = _mm_slli_epi32(_mm_castps_si128((__m128)r), 1);
    return (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(doubled, _mm_setzero_si128()))) & 7) != 7;
#else
    uint32_t b[4];
    std::memcpy(b, &r, sizeof b);
    return ((b[0] | b[1] | b[2]) << 1) != 0;
#endif
}

// Result rows of a product; lane 3 is not meaningful until stored.
struct Rows {
    V4 I, J, K, T;
};

// A then B: every row of A (T included) times the 3x3 of B, plus B's T. Rows
// come as vectors whose lane 3 is ignored (A's rows already multiplied by
// their scale factors where that applies).
inline Rows Product(V4 AI, V4 AJ, V4 AK, V4 AT, V4 BI, V4 BJ, V4 BK, V4 BT) {
    return {RowTimes(AI, BI, BJ, BK), RowTimes(AJ, BI, BJ, BK), RowTimes(AK, BI, BJ, BK),
            RowTimes(AT, BI, BJ, BK) + BT};
}

// Writes the rows with the scale factors 0 and w = 1.
inline void StoreRows(MATH_tdst_Matrix* dst, const Rows& r) {
    const U4 keep{~0u, ~0u, ~0u, 0u};
    const U4 one{0u, 0u, 0u, 0x3F800000u};  // 1.0f
    const V4 I = (V4)((U4)r.I & keep), J = (V4)((U4)r.J & keep), K = (V4)((U4)r.K & keep);
    const V4 T = (V4)(((U4)r.T & keep) | one);
    std::memcpy(&dst->Ix, &I, sizeof I);
    std::memcpy(&dst->Jx, &J, sizeof J);
    std::memcpy(&dst->Kx, &K, sizeof K);
    std::memcpy(&dst->T.x, &T, sizeof T);
}

// The product when A or B is scaled (out of line: rare, and larger).
void MulScaled(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A, const MATH_tdst_Matrix* B);
}  // namespace MATH_Rows

// Identity matrices (bits 0x3C of their type word clear).
extern MATH_tdst_Matrix MATH_gst_IdentityMatrix;
extern MATH_tdst_Matrix MATH_gst_IdentityMatrix2;

// Row access as vectors.
inline MATH_tdst_Vector MATH_GetRowI(const MATH_tdst_Matrix* M) {
    return {M->Ix, M->Iy, M->Iz};
}
inline MATH_tdst_Vector MATH_GetRowJ(const MATH_tdst_Matrix* M) {
    return {M->Jx, M->Jy, M->Jz};
}
inline MATH_tdst_Vector MATH_GetRowK(const MATH_tdst_Matrix* M) {
    return {M->Kx, M->Ky, M->Kz};
}
inline void MATH_SetRowI(MATH_tdst_Matrix* M, const MATH_tdst_Vector* v) {
    M->Ix = v->x;
    M->Iy = v->y;
    M->Iz = v->z;
}
inline void MATH_SetRowJ(MATH_tdst_Matrix* M, const MATH_tdst_Vector* v) {
    M->Jx = v->x;
    M->Jy = v->y;
    M->Jz = v->z;
}
inline void MATH_SetRowK(MATH_tdst_Matrix* M, const MATH_tdst_Vector* v) {
    M->Kx = v->x;
    M->Ky = v->y;
    M->Kz = v->z;
}

// ---------------------------------------------------------------------------
// Construction and type word

// Rows, scale factors from S, translation, w = 1; the type argument becomes the
// type word as given. f_Unused is not read.
void MATH_MakeMatrix(MATH_tdst_Matrix* M, const MATH_tdst_Vector* I, const MATH_tdst_Vector* J,
                     const MATH_tdst_Vector* K, const MATH_tdst_Vector* T,
                     const MATH_tdst_Vector* S, float f_Unused, uint32_t ul_Type);
// Copies the whole record (nothing when the pointers are the same).
void MATH_CopyMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src);
// Identity rows, scale factors 0, T = 0, w = 1; clears bits 0x3C only (a set
// translation bit stays set).
void MATH_SetIdentityMatrix(MATH_tdst_Matrix* M);
// Returns the type (bits 0x02, 0x04, 0x08) the contents call for. Rows within
// 0.0001 of the identity are snapped to it; otherwise the rows are
// orthonormalised. The stored type word is not changed.
uint32_t MATH_ComputeMatrixType(MATH_tdst_Matrix* M);
// MATH_ComputeMatrixType equals the stored type word.
bool MATH_IsMatrixTypeValid(MATH_tdst_Matrix* M);
// Stores MATH_ComputeMatrixType as the type word (clearing the scale factors
// when it lacks 0x08); returns the type word when it has 0x08, else 0.
uint32_t MATH_UpdateMatrixType(MATH_tdst_Matrix* M);

// ---------------------------------------------------------------------------
// Scale

// (Sx, Sy, Sz) when scaled, else (1, 1, 1).
void MATH_GetScale(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M);
// A scale within 0.0001 of (1, 1, 1) or of (0, 0, 0) on every axis clears the
// scale; otherwise it is stored and 0x08 set.
void MATH_SetScale(MATH_tdst_Matrix* M, const MATH_tdst_Vector* S);
// Within 0.0001 of 1 clears the scale; otherwise (0 included) all three = s.
void MATH_SetUniformScale(MATH_tdst_Matrix* M, float s);
// Largest factor when scaled, else 1.
float MATH_fGetMaxScale(const MATH_tdst_Matrix* M);
// With a scaled src: rows multiplied by their factors, T copied, factors 0,
// 0x08 cleared from dst's own type word (dst's other bits stay). Otherwise a
// copy of src. dst may be src.
void MATH_GetScaled33Matrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src);
// dst rows = src rows times S.x, S.y, S.z. dst may be src.
void MATH_Scale33MatrixRows(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src,
                            const MATH_tdst_Vector* S);
// The nine elements times f. dst may be src.
void MATH_Scale33Matrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src, float f);
// Lengths of I, J, K, rounded to 1/10000.
void MATH_GetRowNorms(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M);
// Each component rounded to the nearest multiple of 1/10000.
void MATH_RoundVector(MATH_tdst_Vector* v);

// ---------------------------------------------------------------------------
// Products, inverse, transforms

// dst = A then B (p dst = (p A) B). The scale factors are folded out and
// found again from the row lengths; the rotation bit is inherited from A or B,
// the translation bit follows the result. dst may be A or B. Inline: placing
// objects, bones and cameras multiplies matrices all the time.
inline void MATH_MulMatrixMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A,
                                 const MATH_tdst_Matrix* B) {
    using namespace MATH_Rows;
    const uint32_t ul_Either = A->ul_Type | B->ul_Type;
    uint32_t ul_Type = ul_Either & MATH_Ci_TypeRotation;
    if (ul_Either & MATH_Ci_TypeScale) {
        MulScaled(dst, A, B);
        ul_Type |= dst->ul_Type & MATH_Ci_TypeScale;
        if (!MATH_IsNullVector(&dst->T)) ul_Type |= MATH_Ci_TypeTranslation;
    } else {
        // Both matrices are read whole before anything is written, so dst
        // may be A or B.
        const Rows r = Product(Load(&A->Ix), Load(&A->Jx), Load(&A->Kx), Load(&A->T.x), Load(&B->Ix), Load(&B->Jx),
                               Load(&B->Kx), Load(&B->T.x));
        StoreRows(dst, r);
        if (AnyNonZero3(r.T)) ul_Type |= MATH_Ci_TypeTranslation;
    }
    dst->ul_Type = ul_Type;
}
// 3x3 parts only, scale ignored; see the definition for the type bits.
void MATH_Mul33MatrixMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* A,
                            const MATH_tdst_Matrix* B, int b_SetRotation);
// Transposed rows, reciprocal scale factors, same type word, and the
// translation -T carried by the result. Exact for rotations with a uniform
// scale. dst may be src.
void MATH_InvertMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src);
// General inverse of the nine elements by cofactors. A singular 3x3 part (zero
// determinant) gives nine zeros. dst may be src.
void MATH_Invert33MatrixGeneral(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src);
// dst 3x3 = transpose of src 3x3 (nine elements only). dst may be src.
void MATH_Transpose33Matrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src);
void MATH_Transpose33MatrixInPlace(MATH_tdst_Matrix* M);


// out = vx I' + vy J' + vz K' (scaled rows when 0x08); v itself when the 3x3
// part counts as the identity. out may be v. Inline: the collision and
// display code transform every vertex through these.
inline void MATH_TransformVector(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M,
                                 const MATH_tdst_Vector* v) {
    using namespace MATH_Rows;
    const uint32_t ul_Type = M->ul_Type;
    if (!(ul_Type & MATH_Ci_Type33Mask)) {
        *out = *v;
        return;
    }
    const V4 I = Load(&M->Ix), J = Load(&M->Jx), K = Load(&M->Kx);
    V4 x, y, z;
    if (ul_Type & MATH_Ci_TypeScale) [[unlikely]]
        SplatScaledVector(v, I, J, K, x, y, z);
    else
        SplatVector(v, x, y, z);
    Store3(out, Combine(x, y, z, I, J, K));
}
// The same ignoring the scale factors. out may be v.
inline void MATH_TransformVectorNoScale(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M,
                                        const MATH_tdst_Vector* v) {
    using namespace MATH_Rows;
    if (!(M->ul_Type & MATH_Ci_Type33Mask)) {
        *out = *v;
        return;
    }
    V4 x, y, z;
    SplatVector(v, x, y, z);
    Store3(out, Combine(x, y, z, Load(&M->Ix), Load(&M->Jx), Load(&M->Kx)));
}
inline void MATH_TransformVector33(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M,
                                   const MATH_tdst_Vector* v) {
    MATH_TransformVectorNoScale(out, M, v);
}
// MATH_TransformVector plus T. out may be p.
inline void MATH_TransformVertex(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M,
                                 const MATH_tdst_Vector* p) {
    using namespace MATH_Rows;
    const uint32_t ul_Type = M->ul_Type;
    if (!(ul_Type & MATH_Ci_Type33Mask)) {
        // p + T lane by lane, in registers: out may be p. T is followed by w,
        // so its four floats are read at once.
        Store3(out, Load3(p) + Load(&M->T.x));
        return;
    }
    const V4 I = Load(&M->Ix), J = Load(&M->Jx), K = Load(&M->Kx);
    V4 x, y, z;
    if (ul_Type & MATH_Ci_TypeScale) [[unlikely]]
        SplatScaledVector(p, I, J, K, x, y, z);
    else
        SplatVector(p, x, y, z);
    Store3(out, Combine(x, y, z, I, J, K) + Load(&M->T.x));
}
inline void MATH_TransformVertexNoScale(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M,
                                        const MATH_tdst_Vector* p) {
    using namespace MATH_Rows;
    if (!(M->ul_Type & MATH_Ci_Type33Mask)) {
        Store3(out, Load3(p) + Load(&M->T.x));
        return;
    }
    V4 x, y, z;
    SplatVector(p, x, y, z);
    Store3(out, Combine(x, y, z, Load(&M->Ix), Load(&M->Jx), Load(&M->Kx)) + Load(&M->T.x));
}
// Through MATH_InvertMatrix of M: the direction ignores the inverse's scale.
void MATH_InvTransformVector(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M,
                             const MATH_tdst_Vector* v);
void MATH_InvTransformVertex(MATH_tdst_Vector* out, const MATH_tdst_Matrix* M,
                             const MATH_tdst_Vector* p);

// ---------------------------------------------------------------------------
// Rotation builders. A non-zero uc_Clear clears T, the scale factors and the
// bits 0x08 and 0x02; every builder sets 0x04.

void MATH_MakeRotationMatrixX(MATH_tdst_Matrix* M, float f_Angle, uint8_t uc_Clear);
void MATH_MakeRotationMatrixY(MATH_tdst_Matrix* M, float f_Angle, uint8_t uc_Clear);
void MATH_MakeRotationMatrixZ(MATH_tdst_Matrix* M, float f_Angle, uint8_t uc_Clear);
// Rotation about a unit axis; the quaternion goes to pst_Quat when given.
void MATH_MakeRotationMatrixAxisAngle(MATH_tdst_Matrix* M, const MATH_tdst_Vector* n,
                                      float f_Angle, MATH_tdst_Quaternion* pst_Quat,
                                      uint8_t uc_Clear);
// Rotation about the axis through P, which stays fixed; uc_Clear clears only
// the scale. Sets 0x04 and 0x02.
void MATH_MakeRotationMatrixAroundPoint(MATH_tdst_Matrix* M, const MATH_tdst_Vector* P,
                                        const MATH_tdst_Vector* n, float f_Angle,
                                        MATH_tdst_Quaternion* pst_Quat, uint8_t uc_Clear);
// Every row turned about the world axis (M3 = M3 R); sets 0x04.
void MATH_RotateMatrixGlobalX(MATH_tdst_Matrix* M, float f_Angle);
void MATH_RotateMatrixGlobalY(MATH_tdst_Matrix* M, float f_Angle);
void MATH_RotateMatrixGlobalZ(MATH_tdst_Matrix* M, float f_Angle);
// The matrix turned about its own axis (M3 = R M3); sets 0x04.
void MATH_RotateMatrixLocalX(MATH_tdst_Matrix* M, float f_Angle);
void MATH_RotateMatrixLocalY(MATH_tdst_Matrix* M, float f_Angle);
void MATH_RotateMatrixLocalZ(MATH_tdst_Matrix* M, float f_Angle);

// ---------------------------------------------------------------------------
// Orientation from directions (uc_Clear as above; all set 0x04)

// J = -unit(sight); K follows the banking when given, else the current K.
void MATH_MakeOrientationFromSightEx(MATH_tdst_Matrix* M, const MATH_tdst_Vector* pst_Sight,
                                     const MATH_tdst_Vector* pst_Banking, uint8_t uc_Clear);
// K = unit(banking); J = -unit(sight) when given, else the current J.
void MATH_MakeOrientationFromBankingEx(MATH_tdst_Matrix* M, const MATH_tdst_Vector* pst_Sight,
                                       const MATH_tdst_Vector* pst_Banking, uint8_t uc_Clear);
void MATH_MakeOrientationFromSight(MATH_tdst_Matrix* M, const MATH_tdst_Vector* pst_Sight,
                                   const MATH_tdst_Vector* pst_Banking);
void MATH_MakeOrientationFromBanking(MATH_tdst_Matrix* M, const MATH_tdst_Vector* pst_Sight,
                                     const MATH_tdst_Vector* pst_Banking);
void MATH_OrthonormalizeKeepI(MATH_tdst_Matrix* M, uint8_t uc_Clear);
void MATH_OrthonormalizeKeepJ(MATH_tdst_Matrix* M, uint8_t uc_Clear);
void MATH_OrthonormalizeKeepK(MATH_tdst_Matrix* M, uint8_t uc_Clear);
// I normalised, J = unit(K x I), K = unit(I x J); type word untouched.
void MATH_Orthonormalize(MATH_tdst_Matrix* M);
// The name the collision and animation code use for MATH_Orthonormalize.
inline void MATH_NormalizeEqualVector(MATH_tdst_Matrix* M) {
    MATH_Orthonormalize(M);
}

// ---------------------------------------------------------------------------
// Quaternions

// Rows from q; scale factors 0; 0x08 cleared, 0x04 set; T untouched.
void MATH_QuaternionToMatrix(MATH_tdst_Matrix* M, const MATH_tdst_Quaternion* q);
// Rotation of the rows as a normalised quaternion.
void MATH_MatrixToQuaternion(MATH_tdst_Quaternion* q, const MATH_tdst_Matrix* M);
float MATH_fInvNormQuaternion(const MATH_tdst_Quaternion* q);
// Angle 0 copies q0; else sin-weighted blend times f_InvSin, normalised.
void MATH_QuaternionSlerpCore(MATH_tdst_Quaternion* out, float t, const MATH_tdst_Quaternion* q0,
                              const MATH_tdst_Quaternion* q1, float f_Angle, float f_InvSin);
// With a non-zero flag a true shortest-arc slerp (q1 may be negated in place);
// without it a fixed angle of 1.57. out may be q0 or q1.
void MATH_QuaternionInterpolate(MATH_tdst_Quaternion* out, float t,
                                const MATH_tdst_Quaternion* q0, MATH_tdst_Quaternion* q1,
                                int b_Compute);
// dst's rows = slerp at t between the rotations of M0 and M1 (translation
// untouched). A non-zero flag converts M0 and M1 and keeps the result in
// module storage; a zero flag reuses the last conversion without reading M0
// and M1, so stepping t between the same pair converts once.
// Main thread only: the module storage is shared and unlocked.
void MATH_InterpolateMatrix(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* M0,
                            const MATH_tdst_Matrix* M1, float t, int b_Compute);

// Copies the three rotation rows without their scale factors; the rotation
// bit of dst's type is set when src has it (nothing else of dst changes).
void MATH_CopyRotation(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src);
// Copies the three rotation rows, zeroes the scale factors and the
// translation, and makes dst a pure rotation (type bit 4 set, 2 and 8 clear).
void MATH_CopyRotationScaleFlags(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* src);
// Single-precision tangent.
float MATH_fTan(float f_Angle);
