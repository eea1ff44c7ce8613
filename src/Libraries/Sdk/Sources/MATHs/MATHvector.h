#pragma once
// The engine's vector and its scalar helpers. Plain functions over a plain
// record; results are single-precision. A destination may be one of the
// sources unless a comment says otherwise.

#include <bit>
#include <cmath>
#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"

// Three IEEE floats, in this order; right-handed axes, z up in the world.
struct MATH_tdst_Vector {
    float x, y, z;
};
static_assert(sizeof(MATH_tdst_Vector) == 12);

// Constant vectors; MATH_InitModule sets them again at start.
extern MATH_tdst_Vector MATH_gst_AxisX;        // (1, 0, 0)
extern MATH_tdst_Vector MATH_gst_AxisY;        // (0, 1, 0)
extern MATH_tdst_Vector MATH_gst_AxisZ;        // (0, 0, 1), the world's up axis
extern MATH_tdst_Vector MATH_gst_UnitVector;   // (1, 1, 1)
extern MATH_tdst_Vector MATH_gst_NulVector;    // (0, 0, 0)

// ---------------------------------------------------------------------------
// Arithmetic

inline void MATH_InitVector(MATH_tdst_Vector* dst, float x, float y, float z) {
    dst->x = x;
    dst->y = y;
    dst->z = z;
}

inline void MATH_CopyVector(MATH_tdst_Vector* dst, const MATH_tdst_Vector* src) {
    *dst = *src;
}

inline void MATH_AddVector(MATH_tdst_Vector* dst, const MATH_tdst_Vector* a,
                           const MATH_tdst_Vector* b) {
    *dst = {a->x + b->x, a->y + b->y, a->z + b->z};
}

// dst = a - b.
inline void MATH_SubVector(MATH_tdst_Vector* dst, const MATH_tdst_Vector* a,
                           const MATH_tdst_Vector* b) {
    *dst = {a->x - b->x, a->y - b->y, a->z - b->z};
}

inline void MATH_AddEqualVector(MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    a->x += b->x;
    a->y += b->y;
    a->z += b->z;
}

// a = a - b; returns a.
inline MATH_tdst_Vector* MATH_SubEqualVector(MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    a->x -= b->x;
    a->y -= b->y;
    a->z -= b->z;
    return a;
}

inline void MATH_ScaleVector(MATH_tdst_Vector* dst, const MATH_tdst_Vector* src, float f) {
    *dst = {src->x * f, src->y * f, src->z * f};
}

inline void MATH_ScaleEqualVector(MATH_tdst_Vector* v, float f) {
    v->x *= f;
    v->y *= f;
    v->z *= f;
}

// dst = src + v * f.
inline void MATH_AddScaleVector(MATH_tdst_Vector* dst, const MATH_tdst_Vector* src,
                                const MATH_tdst_Vector* v, float f) {
    *dst = {src->x + v->x * f, src->y + v->y * f, src->z + v->z * f};
}

// Flips the sign bit of each component, so -0 and +0 swap.
inline void MATH_NegVector(MATH_tdst_Vector* dst, const MATH_tdst_Vector* src) {
    *dst = {-src->x, -src->y, -src->z};
}

inline float MATH_fDotProduct(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// dst = a x b; dst must differ from a and b.
inline void MATH_CrossProduct(MATH_tdst_Vector* dst, const MATH_tdst_Vector* a,
                              const MATH_tdst_Vector* b) {
    dst->x = a->y * b->z - a->z * b->y;
    dst->y = a->z * b->x - a->x * b->z;
    dst->z = a->x * b->y - a->y * b->x;
}

// ---------------------------------------------------------------------------
// Lengths and normalisation

inline float MATH_fSqrNormVector(const MATH_tdst_Vector* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

inline float MATH_fSqrNorm(const MATH_tdst_Vector* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

// 0 when the squared length is not greater than 0.
inline float MATH_fNormVector(const MATH_tdst_Vector* v) {
    const float f_Sqr = MATH_fSqrNormVector(v);
    return f_Sqr > 0.0f ? std::sqrt(f_Sqr) : 0.0f;
}

// 1 / length; 0 for the null vector.
inline float MATH_fInvNormVector(const MATH_tdst_Vector* v) {
    const float f_Sqr = MATH_fSqrNormVector(v);
    return f_Sqr > 0.0f ? 1.0f / std::sqrt(f_Sqr) : 0.0f;
}

inline float MATH_fDistance(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    MATH_tdst_Vector st_D;
    MATH_SubVector(&st_D, a, b);
    return MATH_fNormVector(&st_D);
}

// The null vector gives the null vector.
inline void MATH_NormalizeVector(MATH_tdst_Vector* dst, const MATH_tdst_Vector* src) {
    MATH_ScaleVector(dst, src, MATH_fInvNormVector(src));
}

// The null vector is not a valid argument: callers test for it first.
inline void MATH_NormalizeInPlace(MATH_tdst_Vector* v) {
    MATH_ScaleEqualVector(v, 1.0f / std::sqrt(MATH_fSqrNormVector(v)));
}

// dst = src normalised (null stays null), times f_Length.
inline void MATH_ScaleToLength(MATH_tdst_Vector* dst, const MATH_tdst_Vector* src,
                               float f_Length) {
    MATH_ScaleVector(dst, src, MATH_fInvNormVector(src) * f_Length);
}

// t is clamped to [0, 1]; 0 copies a and exactly 1.0 copies b.
inline void MATH_BlendVector(MATH_tdst_Vector* dst, const MATH_tdst_Vector* a,
                             const MATH_tdst_Vector* b, float t) {
    if (t <= 0.0f) {
        *dst = *a;
    } else if (t >= 1.0f) {
        *dst = *b;
    } else {
        const float f_1mt = 1.0f - t;
        *dst = {f_1mt * a->x + t * b->x, f_1mt * a->y + t * b->y, f_1mt * a->z + t * b->z};
    }
}

// ---------------------------------------------------------------------------
// Tolerance tests. A tolerance is the bit pattern of a non-negative float,
// compared with the bits of each absolute value as unsigned integers (which
// orders non-negative floats); a NaN component never passes.

inline uint32_t MATH_ul_AbsBits(float f) {
    return std::bit_cast<uint32_t>(f) & 0x7FFFFFFFu;
}

// True when every component is +0 or -0.
inline bool MATH_IsNullVector(const MATH_tdst_Vector* v) {
    return ((std::bit_cast<uint32_t>(v->x) | std::bit_cast<uint32_t>(v->y) |
             std::bit_cast<uint32_t>(v->z)) << 1) == 0;
}

inline bool VEC_IsNullEpsilon(const MATH_tdst_Vector* v, uint32_t ul_Tolerance) {
    return MATH_ul_AbsBits(v->x) <= ul_Tolerance && MATH_ul_AbsBits(v->y) <= ul_Tolerance &&
           MATH_ul_AbsBits(v->z) <= ul_Tolerance;
}

inline bool VEC_IsEqualEpsilon(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                               uint32_t ul_Tolerance) {
    return MATH_ul_AbsBits(a->x - b->x) <= ul_Tolerance &&
           MATH_ul_AbsBits(a->y - b->y) <= ul_Tolerance &&
           MATH_ul_AbsBits(a->z - b->z) <= ul_Tolerance;
}

// ---------------------------------------------------------------------------
// Scalars

inline float MATH_fMin(float a, float b) {
    return a <= b ? a : b;
}

inline float MATH_fMax(float a, float b) {
    return a >= b ? a : b;
}

inline float MATH_fMin3(float a, float b, float c) {
    return MATH_fMin(MATH_fMin(a, b), c);
}

inline float MATH_fMax3(float a, float b, float c) {
    return MATH_fMax(MATH_fMax(a, b), c);
}

inline float MATH_fSqrt(float f) {
    return static_cast<float>(std::sqrt(static_cast<double>(f)));
}

// sign(x) * |x|^(1/3), the exponent rounded to single precision; 0 for 0.
float MATH_fCubeRoot(float f);

// a + (b - a) * (r / 32767), r the random generator's next draw.
float MATH_fRandomRange(float a, float b);

// True when the 32-bit slot value of a pointer table is free: 0, or a
// free-list link (low two bits 01).
inline bool TAB_IsFreeSlotValue(uint32_t ul_Value) {
    return ul_Value == 0 || (ul_Value & 3u) == 1u;
}

// ---------------------------------------------------------------------------
// Geometric queries

// Line through P along D against the plane through Q of normal N: out = P + tD.
// When N and D are equal component by component their dot product is taken as
// exactly 1. A parallel line (N . D == 0) leaves out unchanged.
void MATH_LinePlaneIntersectionEx(MATH_tdst_Vector* out, const MATH_tdst_Vector* P,
                                  const MATH_tdst_Vector* Q, const MATH_tdst_Vector* N,
                                  const MATH_tdst_Vector* D);
// The same with the plane through the origin.
void MATH_LinePlaneIntersection(MATH_tdst_Vector* out, const MATH_tdst_Vector* P,
                                const MATH_tdst_Vector* N, const MATH_tdst_Vector* D);

// out = a turned toward b about their cross product by t (clamped to 0..1)
// of the angle between them, keeping a's length. A (near) zero a gives b, a
// (near) zero b gives a; opposite vectors turn about a perpendicular axis.
void MATH_TurnVectorToward(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t, MATH_tdst_Vector* out);

// Point of segment AB closest to P (A when A == B).
void MATH_ClosestPointOnSegment(MATH_tdst_Vector* out, const MATH_tdst_Vector* P,
                                const MATH_tdst_Vector* A, const MATH_tdst_Vector* B);
// As above, kept at least f_Margin away from either end (the midpoint when the
// margin is too large for the segment).
void MATH_ClosestPointOnShrunkSegment(MATH_tdst_Vector* out, const MATH_tdst_Vector* P,
                                      const MATH_tdst_Vector* A, const MATH_tdst_Vector* B,
                                      float f_Margin);

// Real roots of x^3 + a x^2 + b x + c = 0 written to out[0..2]; returns their
// number (1, 2 or 3). With one root it fills all three outputs; with two the
// double root is out[1] and out[2].
int MATH_SolveThirdDegree(float* out, float a, float b, float c);

// Point of the parabola y = y0 + k x^2 (plane z = 0) closest to p.
void MATH_ClosestPointOnParabola2D(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, float k,
                                   float y0);
// Closest point to p on the parabolic arc that rounds the corner C between the
// directions towards A and B, passing at distance r from C on both arms; the
// tangent there (not normalised) goes to out_Tangent.
void MATH_ClosestPointOnParabola(MATH_tdst_Vector* out, MATH_tdst_Vector* out_Tangent,
                                 const MATH_tdst_Vector* A, const MATH_tdst_Vector* B,
                                 const MATH_tdst_Vector* C, float r, const MATH_tdst_Vector* p);

// Turns a towards b by the fraction t (clamped to [0, 1]) of the angle between
// them and interpolates the length.
void MATH_SlerpVector(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t,
                      MATH_tdst_Vector* out);
