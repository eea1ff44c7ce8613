// The AI module's maths functions and the maths helpers of compiled code.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"

using namespace aiargs;

// Gives scripts and compiled code their scalar, vector, random and geometry functions. The bodies
// ending in _C do the calculating and can be called directly; the handlers further down pop
// arguments in reverse order, call a body and push the result or write it to a script variable.
// Two things outlast a call: this tolerance, shared by the zero tests and the intercept
// calculation, and the pair of rotations kept by the orientation blend. Several bodies copy their
// inputs first so that the output may be the same vector as an input.
float AI_gf_Epsilon = AI_C_DefaultEpsilon;

namespace {

// Dividing by 32767 makes a draw of 32767 exactly 1, so the upper end is part of the range. The
// random functions below have to allow for that.
float Unit() { return static_cast<float>(MATH_rand()) / 32767.0f; }

MATH_tdst_Vector Sub(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    return {a->x - b->x, a->y - b->y, a->z - b->z};
}

MATH_tdst_Vector Scaled(const MATH_tdst_Vector& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// Returns the scaled copy and leaves its input alone, unlike NormalizeKeepNull, which writes back.
MATH_tdst_Vector Unit(const MATH_tdst_Vector* v) { return Scaled(*v, MATH_fInvNormVector(v)); }

// Divides in place by the length; the null vector stays null.
void NormalizeKeepNull(MATH_tdst_Vector* v) { *v = Scaled(*v, MATH_fInvNormVector(v)); }

// A rotation whose rows are up x forward, -forward and up.
MATH_tdst_Matrix Frame(const MATH_tdst_Vector* forward, const MATH_tdst_Vector* up) {
    // Both vectors should be unit length and perpendicular, as nothing here corrects them. With
    // forward (0, -1, 0) and up (0, 0, 1) the rows become (1, 0, 0), (0, 1, 0) and (0, 0, 1), the
    // identity.
    MATH_tdst_Matrix m{};
    MATH_tdst_Vector i;
    MATH_CrossProduct(&i, up, forward);
    m.Ix = i.x, m.Iy = i.y, m.Iz = i.z;
    m.Jx = -forward->x, m.Jy = -forward->y, m.Jz = -forward->z;
    m.Kx = up->x, m.Ky = up->y, m.Kz = up->z;
    // Scale and w must be set by hand because the matrix starts out all zero; the translation
    // stays zero.
    m.Sx = m.Sy = m.Sz = 1.0f;
    m.w = 1.0f;
    m.ul_Type = MATH_Ci_TypeRotation;
    return m;
}

// The segment parameter of the crossing of the line through a and b with
// the plane; false when they are parallel.
bool PlaneCrossing(const MATH_tdst_Vector* plane_point, const MATH_tdst_Vector* normal, const MATH_tdst_Vector* a,
                   const MATH_tdst_Vector* b, float* t) {
    const MATH_tdst_Vector d = Sub(b, a);
    // The parameter is 0 at a and 1 at b. For the plane z = 0 with normal (0, 0, 1), a at z = 2
    // and b at z = -2, along is -4, the offset from the plane is 2, and t is -2 / -4 = 0.5.
    const float along = MATH_fDotProduct(normal, &d);
    // Only an exact zero counts as parallel, so a nearly parallel line passes and can give a very
    // large t. On false, t is not written.
    if (along == 0.0f) return false;
    const MATH_tdst_Vector from = Sub(a, plane_point);
    *t = -MATH_fDotProduct(&from, normal) / along;
    return true;
}

}  // namespace

// ------------------------------------------------------------------ helpers
float AI_EvalFunc_MATHAcosSafe_C(float x) { return std::acos(x); }

void AI_EvalFunc_MATHPointOnSegment_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                      const MATH_tdst_Vector* b, MATH_tdst_Vector* out) {
    MATH_ClosestPointOnSegment(out, p, a, b);
}

// Finds the closest point on the segment but keeps it at least margin away from both ends. With a
// at x = 0, b at x = 10, margin 2 and p above x = 1, the closest point is 1 from a, so the result
// moves to x = 2.
void AI_EvalFunc_MATHPointOnSegmentMargin_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                                            const MATH_tdst_Vector* b, float margin, MATH_tdst_Vector* out) {
    const MATH_tdst_Vector m = {(a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f, (a->z + b->z) * 0.5f};
    const MATH_tdst_Vector half = Sub(&m, a);
    // The middle is the answer once the margin exceeds a quarter of the segment's length. On a
    // segment of length 10, half is 5, so margin 3 gives 6 > 5 and the midpoint.
    if (2.0f * margin > MATH_fNormVector(&half)) {
        *out = m;
        return;
    }
    MATH_tdst_Vector x;
    MATH_ClosestPointOnSegment(&x, p, a, b);
    const MATH_tdst_Vector xa = Sub(&x, a), xb = Sub(&x, b);
    // Points at the end that is too close; null means the closest point already keeps its
    // distance.
    const MATH_tdst_Vector* e = nullptr;
    if (MATH_fNormVector(&xa) < margin) {
        e = a;
    } else if (MATH_fNormVector(&xb) < margin) {
        e = b;
    }
    if (!e) {
        *out = x;
        return;
    }
    // This cannot be null: an end is chosen only for a positive margin, and the test above then
    // guarantees a half length of at least twice that.
    const MATH_tdst_Vector towards = Sub(&m, e);
    const MATH_tdst_Vector u = Unit(&towards);
    *out = {e->x + margin * u.x, e->y + margin * u.y, e->z + margin * u.z};
}

// The comparison is strict, so with a tolerance of 0 not even 0 counts as zero.
int32_t AI_EvalFunc_MATHIsZero_C(float x) { return std::fabs(x) < AI_gf_Epsilon ? 1 : 0; }

void AI_EvalFunc_MATHVecSlerp_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t,
                                MATH_tdst_Vector* out) {
    MATH_SlerpVector(a, b, t, out);
}

// Zero gives 0 here, whereas the float version answers 1 for it.
int32_t AI_EvalFunc_MATHSignInt_C(int32_t a) { return a < 0 ? -1 : (a > 0 ? 1 : 0); }
float AI_EvalFunc_MATHLog10_C(float x) { return std::log10(x); }

int32_t AI_EvalFunc_MATHMod_C(int32_t a, int32_t b) {
    // b = 0 and the one overflowing case answer 0 instead of trapping.
    if (b == 0 || b == -1) return 0;
    // The remainder takes the sign of a: -7 and 3 give -1.
    return a % b;
}

float AI_EvalFunc_MATHFMod_C(float a, float b) {
    if (b == 0.0f) return 0.0f;
    // Truncating the quotient gives the result the sign of a. For -7.5 and 2 the quotient -3.75
    // becomes -3, which leaves -1.5.
    return a - b * std::trunc(a / b);
}

int32_t AI_EvalFunc_MATHFloatEqual_C(float a, float b, float tolerance) {
    // Strictly below the tolerance, so a tolerance of 0 rejects even equal values.
    return std::fabs(a - b) < tolerance ? 1 : 0;
}

void AI_EvalFunc_MATHLinePlaneIntersectEx_C(const MATH_tdst_Vector* line_point, const MATH_tdst_Vector* plane_point,
                                            const MATH_tdst_Vector* normal, const MATH_tdst_Vector* dir,
                                            MATH_tdst_Vector* out) {
    MATH_LinePlaneIntersectionEx(out, line_point, plane_point, normal, dir);
}

void AI_EvalFunc_MATHLineOriginPlaneIntersect_C(const MATH_tdst_Vector* line_point, const MATH_tdst_Vector* normal,
                                                const MATH_tdst_Vector* dir, MATH_tdst_Vector* out) {
    MATH_LinePlaneIntersection(out, line_point, normal, dir);
}

int32_t AI_EvalFunc_MATHPointInBox_C(const MATH_tdst_Vector* c1, const MATH_tdst_Vector* c2,
                                     const MATH_tdst_Vector* p) {
    // The two corners may come in either order on each axis, and the faces belong to the box. With
    // corners at 5 and 1, the value 3 passes through the second half of the test.
    const auto within = [](float v, float e1, float e2) {
        return (v >= e1 && v <= e2) || (v >= e2 && v <= e1);
    };
    return within(p->x, c1->x, c2->x) && within(p->y, c1->y, c2->y) && within(p->z, c1->z, c2->z) ? 1 : 0;
}

float AI_EvalFunc_MATHPow_C(float a, float b) { return std::pow(a, b); }

float AI_EvalFunc_MATHClamp_C(float value, float min, float max) {
    // The upper bound is tested first, which matters only when min is above max: with min 10 and
    // max 3, the value 5 gives 3 while 2 gives 10.
    if (value > max) return max;
    if (value < min) return min;
    return value;
}

void AI_EvalFunc_MATHVecDivide_C(MATH_tdst_Vector* out, const MATH_tdst_Vector* v, float s) {
    *out = Scaled(*v, 1.0f / s);
}

void AI_MATHVecRoundToStep(MATH_tdst_Vector* v, float step) {
    v->x = step * std::nearbyint(v->x / step);
    v->y = step * std::nearbyint(v->y / step);
    v->z = step * std::nearbyint(v->z / step);
}

// The cross product with the unit direction has the length of the perpendicular part. For p (3, 4,
// 0) and the line from the origin to (10, 0, 0) it is (0, 0, -4), so the distance is 4. The line
// has no ends; if a equals b the direction is null and the result 0.
float AI_MATHPointLineDistance(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    const MATH_tdst_Vector ab = Sub(b, a), ap = Sub(p, a);
    const MATH_tdst_Vector u = Unit(&ab);
    MATH_tdst_Vector c;
    MATH_CrossProduct(&c, &ap, &u);
    return MATH_fNormVector(&c);
}

void AI_MATHPointOnLine(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, const MATH_tdst_Vector* a,
                        const MATH_tdst_Vector* b) {
    // AI_EvalFunc_MATHPointOnLine_C makes this same call, so a change to the function behind it
    // reaches both.
    AI_EvalFunc_MATHTriangleNormal_C(out, p, a, b);
}

// The size comes from the cross product of the two unit vectors and the axis supplies only the
// sign. For x and y as a and b, the product is (0, 0, 1): an axis of (0, 0, -1) gives -1, and a
// null pointer gives the unsigned 1.
float AI_MATHVecSine(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Vector* axis) {
    const MATH_tdst_Vector ua = Unit(a), ub = Unit(b);
    MATH_tdst_Vector c;
    MATH_CrossProduct(&c, &ua, &ub);
    const float s = MATH_fNormVector(&c);
    return axis && MATH_fDotProduct(&c, axis) < 0.0f ? -s : s;
}

float AI_EvalFunc_MATHVecAngle_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    return AI_EvalFunc_MATHVecAngleSigned_C(a, b, nullptr);
}

// ------------------------------------------------------------------ direct bodies
void AI_EvalFunc_MATHVecSet_C(float x, float y, float z, MATH_tdst_Vector* out) { *out = {x, y, z}; }

void AI_EvalFunc_MATHVecNormalize_C(const MATH_tdst_Vector* v, MATH_tdst_Vector* out) {
    MATH_NormalizeVector(out, v);
}

void AI_EvalFunc_MATHVecNormalizeXY_C(MATH_tdst_Vector* v) {
    // Height is dropped before the length is taken, so the result has unit length in the plane. A
    // purely vertical vector becomes null and stays null.
    v->z = 0.0f;
    NormalizeKeepNull(v);
}

void AI_EvalFunc_MATHVecScaleTo_C(MATH_tdst_Vector* v, float length) { MATH_ScaleToLength(v, v, length); }

void AI_EvalFunc_MATHCrossProduct_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, MATH_tdst_Vector* out) {
    // The product is built in a local because each component needs the original a and b; this lets
    // out be one of them.
    MATH_tdst_Vector c;
    MATH_CrossProduct(&c, a, b);
    *out = c;
}

// The product is not divided by b's squared length, so this is a projection only for a unit b.
// With a (3, 4, 0), b (1, 0, 0) gives (3, 0, 0), but b (2, 0, 0) gives (12, 0, 0).
void AI_EvalFunc_MATHVecProject_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, MATH_tdst_Vector* out) {
    *out = Scaled(*b, MATH_fDotProduct(a, b));
}

void AI_EvalFunc_MATHVecBlend_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t,
                                MATH_tdst_Vector* out) {
    MATH_BlendVector(out, a, b, t);
}

void AI_EvalFunc_MATHBezier_C(float t, const MATH_tdst_Vector* p0, const MATH_tdst_Vector* p1,
                              const MATH_tdst_Vector* p2, MATH_tdst_Vector* out) {
    const float t2 = t * t;
    // The quadratic Bezier curve written as a polynomial in t: t = 0 gives a and t = 1 gives c.
    // For 0, 10, 0 at t = 0.5 it is 0 + 10 - 5 = 5. The parameter is not clamped, so values
    // outside 0 to 1 extend the curve.
    const auto f = [&](float a, float b, float c) { return a + 2.0f * t * (b - a) + t2 * (a - 2.0f * b + c); };
    *out = {f(p0->x, p1->x, p2->x), f(p0->y, p1->y, p2->y), f(p0->z, p1->z, p2->z)};
}

int32_t AI_EvalFunc_MATHVecIsNull_C(const MATH_tdst_Vector* v) { return AI_EvalFunc_MATHVecIsSmall_C(v, AI_gf_Epsilon); }

// Each component is tested alone and the bound itself is allowed, so (1, 1, 1) is small for bound
// 1 although its length is about 1.73.
int32_t AI_EvalFunc_MATHVecIsSmall_C(const MATH_tdst_Vector* v, float bound) {
    return std::fabs(v->x) <= bound && std::fabs(v->y) <= bound && std::fabs(v->z) <= bound ? 1 : 0;
}

int32_t AI_EvalFunc_MATHVecEqual_C(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float tolerance) {
    // The comparison takes the tolerance as the raw bits of a float. A plain numeric conversion
    // would turn 0.5 into 0 instead of 0x3F000000.
    return VEC_IsEqualEpsilon(a, b, std::bit_cast<uint32_t>(tolerance)) ? 1 : 0;
}

float AI_EvalFunc_MATHSin_C(float x) { return std::sin(x); }
float AI_EvalFunc_MATHCos_C(float x) { return std::cos(x); }
float AI_EvalFunc_MATHSign_C(float x) { return x < 0.0f ? -1.0f : 1.0f; }

// Gives the nearest multiple of step: 7 with step 5 is 1.4 steps, which rounds to 1 and returns 5.
// A zero step has no meaning here.
float AI_EvalFunc_MATHRound_C(float value, float step) { return step * std::nearbyint(value * (1.0f / step)); }

float AI_EvalFunc_MATHRandFloat_C(float a, float b) {
    // Equal ends return without a draw, so such a call does not advance the random sequence.
    if (a == b) return a;
    return a + (b - a) * Unit();
}

// For a below b the result runs from a to b - 1. With 0 and 10, a draw of 16384 gives 163840 /
// 32767 = 5, and the top draw of 32767 gives 10, which the last line lowers to 9.
int32_t AI_EvalFunc_MATHRandInt_C(int32_t a, int32_t b) {
    if (a == b) return a;
    // The arithmetic is 64 bits wide because both the difference of two 32-bit values and its
    // product with the draw can overflow 32 bits.
    const int64_t r = int64_t{a} + (int64_t{b} - a) * MATH_rand() / 32767;
    return static_cast<int32_t>(r == b ? r - 1 : r);
}

// Adds up many small chances so that results gather around the mean. With mean 3, step 1, max 10
// and min 0 there are 10 trials, each adding 1 with a chance of about 3 in 10, which averages
// about 3. Results lie on min plus whole steps.
float AI_EvalFunc_MATHRandBinomial_C(float mean, float step, float max, float min) {
    const float trials = std::trunc((max - min) / step);
    // Written as a negation so that NaN, as from 0 / 0 when max equals min and step is 0, also
    // returns min.
    if (!(trials >= 1.0f)) return min;
    // The cap bounds the loop and keeps the conversion in range when a tiny or zero step makes the
    // count huge or infinite.
    const int32_t n = trials < 1e6f ? static_cast<int32_t>(trials) : 1000000;
    const float q = (mean - min) / step;
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        // Comparing n times the draw with q gives each trial the chance q / n, so the expected
        // number of hits is q whatever n is.
        if (static_cast<float>(n) * Unit() < q) sum += step;
    }
    return min + sum;
}

// Splits v into a part along the axis, which stays, and a part across it, which turns. For v (1,
// 0, 0), axis (0, 0, 2) and a quarter turn, the along part is null, the turned part is (0, 1, 0),
// and that is the result. The caller's axis is normalised as a side effect.
void AI_EvalFunc_MATHVecRotateAround_C(const MATH_tdst_Vector* v, MATH_tdst_Vector* axis, float angle,
                                       MATH_tdst_Vector* out) {
    const MATH_tdst_Vector src = *v;
    const float s = MATH_fDotProduct(axis, axis);
    // An axis this short has no usable direction: the vector is returned unturned and the axis is
    // left as it was.
    if (s < 1e-9f) {
        *out = src;
        return;
    }
    // Uses the axis at its original length and divides by its square, so it must come before the
    // axis is normalised below; afterwards s would no longer match.
    const MATH_tdst_Vector along = Scaled(*axis, MATH_fDotProduct(&src, axis) / s);
    const MATH_tdst_Vector perp = Sub(&src, &along);
    *axis = Scaled(*axis, 1.0f / std::sqrt(s));
    MATH_tdst_Vector turn;
    MATH_CrossProduct(&turn, axis, &perp);
    const float c = std::cos(angle), n = std::sin(angle);
    *out = {along.x + c * perp.x + n * turn.x, along.y + c * perp.y + n * turn.y, along.z + c * perp.z + n * turn.z};
}

// Limits v to a cone of the given half angle around dir. Flag 1 says dir is already unit length,
// flag 2 says the same of v, and flag 4 asks for a unit result where v was measured. Without flag
// 1 the caller's dir is normalised in place.
void AI_EvalFunc_MATHVecConeClamp_C(const MATH_tdst_Vector* v, MATH_tdst_Vector* dir, float angle, int32_t flags,
                                    MATH_tdst_Vector* out) {
    const MATH_tdst_Vector src = *v;
    if (!(flags & 1)) NormalizeKeepNull(dir);
    float c = MATH_fDotProduct(&src, dir);
    float length = 1.0f;
    if (!(flags & 2)) {
        length = MATH_fNormVector(&src);
        // A null vector has no direction to clamp, and returning here also avoids dividing by zero
        // below.
        if (length == 0.0f) {
            *out = {0.0f, 0.0f, 0.0f};
            return;
        }
        c /= length;
    }
    // A larger cosine means a smaller angle, so this is the case inside the cone; the direction is
    // kept and only flag 4 without flag 2 changes the length.
    if (c > std::cos(angle)) {
        *out = (flags & 6) == 4 ? Scaled(src, 1.0f / length) : src;
        return;
    }
    MATH_tdst_Vector across, w;
    MATH_CrossProduct(&across, dir, &src);
    // The double cross product leaves the part of the vector perpendicular to dir, which fixes the
    // side of the cone to land on.
    MATH_CrossProduct(&w, &across, dir);
    NormalizeKeepNull(&w);
    const float sn = std::sin(angle), cs = std::cos(angle);
    // Builds a unit vector exactly on the cone. For dir (1, 0, 0), v (0, 2, 0) and 30 degrees it
    // is (0.87, 0.5, 0); with neither flag 2 nor 4, the old length 2 makes it (1.73, 1, 0).
    MATH_tdst_Vector r = {w.x * sn + dir->x * cs, w.y * sn + dir->y * cs, w.z * sn + dir->z * cs};
    if ((flags & 6) == 0) r = Scaled(r, length);
    *out = r;
}

void AI_EvalFunc_MATHVecGlobalToLocal_C(const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v,
                                        MATH_tdst_Vector* out) {
    // The copy lets out be the same vector as v. The two functions below do likewise.
    const MATH_tdst_Vector src = *v;
    MATH_InvTransformVector(out, OBJ_GetGlobalMatrixRef(o), &src);
}

void AI_EvalFunc_MATHVecLocalToGlobal_C(const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v,
                                        MATH_tdst_Vector* out) {
    const MATH_tdst_Vector src = *v;
    // Transforms a direction with the 3x3 part only, so the object's position does not enter.
    // Points go through the function below.
    MATH_TransformVector33(out, OBJ_GetGlobalMatrixRef(o), &src);
}

void AI_EvalFunc_MATHPointLocalToGlobal_C(const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* p,
                                          MATH_tdst_Vector* out) {
    const MATH_tdst_Vector src = *p;
    MATH_TransformVertex(out, OBJ_GetGlobalMatrixRef(o), &src);
}

void AI_EvalFunc_MATHVecFrameToGlobal_C(MATH_tdst_Vector* out, const MATH_tdst_Vector* v,
                                        const MATH_tdst_Vector* forward, const MATH_tdst_Vector* up) {
    const MATH_tdst_Matrix m = Frame(forward, up);
    // Copied first, so a caller may turn a vector in place.
    const MATH_tdst_Vector src = *v;
    MATH_TransformVector33(out, &m, &src);
}

void AI_EvalFunc_MATHOrientationBlend_C(MATH_tdst_Vector* forward_out, MATH_tdst_Vector* up_out,
                                        const MATH_tdst_Vector* forward0, const MATH_tdst_Vector* up0,
                                        const MATH_tdst_Vector* forward1, const MATH_tdst_Vector* up1, float t,
                                        int32_t rebuild) {
    // The interpolation keeps the two rotations it converted last: without
    // rebuild they are blended again at the new t.
    static MATH_tdst_Matrix m0, m1;
    // The first call must rebuild, as the stored matrices start out zero. Without rebuild the four
    // input vectors are not read, and the pair used is that of the last rebuild, whoever made it.
    if (rebuild) {
        m0 = Frame(forward0, up0);
        m1 = Frame(forward1, up1);
    }
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    MATH_tdst_Matrix r = m0;
    // Frame stores forward negated in its second row, so the result is negated again when it is
    // read back below.
    MATH_InterpolateMatrix(&r, &m0, &m1, t, rebuild ? 1 : 0);
    *forward_out = {-r.Jx, -r.Jy, -r.Jz};
    *up_out = {r.Kx, r.Ky, r.Kz};
}

void AI_EvalFunc_MATHPointOnLine_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                   MATH_tdst_Vector* out) {
    AI_EvalFunc_MATHTriangleNormal_C(out, p, a, b);
}

void AI_EvalFunc_MATHLinePlaneIntersect_C(const MATH_tdst_Vector* plane_point, const MATH_tdst_Vector* normal,
                                          const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                          MATH_tdst_Vector* out) {
    float t = 0.0f;
    // The crossing has to lie between a and b. For the plane z = 0 with a at z = 2 and b at z = 1,
    // t is 2 and the result is null. A caller cannot tell this from a crossing at the origin.
    if (!PlaneCrossing(plane_point, normal, a, b, &t) || t < 0.0f || t > 1.0f) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    const MATH_tdst_Vector d = Sub(b, a);
    *out = {a->x + t * d.x, a->y + t * d.y, a->z + t * d.z};
}

void AI_EvalFunc_MATHLinePlaneIntersect2_C(const MATH_tdst_Vector* plane_point, const MATH_tdst_Vector* normal,
                                           const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                           MATH_tdst_Vector* out) {
    float t = 0.0f;
    // Here the line goes on past both points, so the same example with t = 2 gives the point at z
    // = 0. Only a parallel line gives null.
    if (!PlaneCrossing(plane_point, normal, a, b, &t)) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    const MATH_tdst_Vector d = Sub(b, a);
    *out = {a->x + t * d.x, a->y + t * d.y, a->z + t * d.z};
}

int32_t AI_EvalFunc_MATHRaySphere_C(MATH_tdst_Vector* hit_out, float* distance_out, const MATH_tdst_Vector* from,
                                    const MATH_tdst_Vector* to, const float* sphere) {
    INT_tdst_Sphere s;
    // The floats are read as the sphere structure byte for byte, so the array must be at least
    // that big and in the same order; the handler passes the centre and then the radius.
    std::memcpy(&s, sphere, sizeof s);
    const MATH_tdst_Vector d = Sub(to, from);
    const float length = MATH_fNormVector(&d);
    // The ray test gets a unit direction and the length separately, which carries the end of the
    // segment to it.
    const MATH_tdst_Vector u = Unit(&d);
    return INT_RaySphere(from, &u, &s, hit_out, length, distance_out);
}

// Finds where a target at c, moving with velocity, can be met by something leaving p at the given
// speed. It solves for the time d at which both have covered their distances. With c at the
// origin, velocity (3, 0, 0), p (0, 4, 0) and speed 5, a is -16, b is 0 and cc is 16; d comes to 1
// and the point is (3, 0, 0), which is 5 away from p.
void AI_EvalFunc_MATHInterceptPoint_C(const MATH_tdst_Vector* p, const MATH_tdst_Vector* c, float speed,
                                      const MATH_tdst_Vector* velocity, MATH_tdst_Vector* out) {
    // Copies are taken so that out may be c or velocity.
    const MATH_tdst_Vector target = *c, v = *velocity;
    const float vl = MATH_fNormVector(&v);
    // A target that hardly moves is met where it stands.
    if (vl < AI_gf_Epsilon) {
        *out = target;
        return;
    }
    const MATH_tdst_Vector pc = Sub(p, &target);
    const float a = vl * vl - speed * speed;
    const float b = -2.0f * MATH_fDotProduct(&v, &pc);
    const float cc = MATH_fDotProduct(&pc, &pc);
    const float disc = b * b - 4.0f * a * cc;
    // No real solution means the target cannot be caught, and its present position is returned.
    if (disc < 0.0f) {
        *out = target;
        return;
    }
    const float root = std::sqrt(disc);
    // When the pursuer is faster, a is negative and this root is the positive one; when it is
    // slower, this is the smaller root. The other is used only if this one is not above zero.
    float d = (-b - root) / (2.0f * a);
    if (!(d > 0.0f)) d = (-b + root) / (2.0f * a);
    *out = {target.x + d * v.x, target.y + d * v.y, target.z + d * v.z};
}

// ------------------------------------------------------------------ handlers
namespace {

// A vector argument taken by reference: the variable it names.
MATH_tdst_Vector* TakeVectorVariable() { return static_cast<MATH_tdst_Vector*>(TakeAddress()); }

// Pushes the result and steps on, so a handler can end in a single return. The value is computed,
// and its arguments popped, before the push happens.
AI_Node* Int(AI_Node* node, int32_t v) {
    AI_PushInt(v);
    return node + 1;
}
AI_Node* Float(AI_Node* node, float v) {
    AI_PushFloat(v);
    return node + 1;
}
AI_Node* Vector(AI_Node* node, const MATH_tdst_Vector& v) {
    PushVector(v);
    return node + 1;
}

}  // namespace

AI_Node* AI_EvalFunc_MATHVecMake(AI_Node* node) {
    // Variables in one declaration are initialised from left to right, so z, which was pushed
    // last, is taken first. The handlers below rely on this order; as arguments of a single call
    // the pops could run in any order.
    const float z = AI_TakeFloat(), y = AI_TakeFloat(), x = AI_TakeFloat();
    return Vector(node, {x, y, z});
}

AI_Node* AI_EvalFunc_MATHBitSet(AI_Node* node) {
    const int32_t bit = AI_TakeInt(), v = AI_TakeInt();
    // The bit number wraps at 32 and the work is done unsigned, so bit 31 is fine too. Setting bit
    // 0 of 4 gives 5, and bit 33 acts as bit 1.
    return Int(node, static_cast<int32_t>(static_cast<uint32_t>(v) | (1u << (bit & 31))));
}

AI_Node* AI_EvalFunc_MATHBitClear(AI_Node* node) {
    const int32_t bit = AI_TakeInt(), v = AI_TakeInt();
    // Clearing bit 1 of 7 gives 5; a bit that is already clear changes nothing.
    return Int(node, static_cast<int32_t>(static_cast<uint32_t>(v) & ~(1u << (bit & 31))));
}

AI_Node* AI_EvalFunc_MATHBitTest(AI_Node* node) {
    const int32_t bit = AI_TakeInt(), v = AI_TakeInt();
    // Shifting the unsigned value brings in zeros from above, and the final mask leaves 0 or 1.
    return Int(node, (static_cast<uint32_t>(v) >> (bit & 31)) & 1u);
}

AI_Node* AI_EvalFunc_MATHBitToggle(AI_Node* node) {
    const int32_t bit = AI_TakeInt(), v = AI_TakeInt();
    return Int(node, static_cast<int32_t>(static_cast<uint32_t>(v) ^ (1u << (bit & 31))));
}

AI_Node* AI_EvalFunc_MATHSin(AI_Node* node) { return Float(node, AI_EvalFunc_MATHSin_C(AI_TakeFloat())); }
AI_Node* AI_EvalFunc_MATHCos(AI_Node* node) { return Float(node, AI_EvalFunc_MATHCos_C(AI_TakeFloat())); }
AI_Node* AI_EvalFunc_MATHAcos(AI_Node* node) { return Float(node, AI_EvalFunc_MATHAcosSafe_C(AI_TakeFloat())); }
// A negative input gives NaN here, as it does for the logarithms below, where 0 gives minus
// infinity.
AI_Node* AI_EvalFunc_MATHSqrt(AI_Node* node) { return Float(node, std::sqrt(AI_TakeFloat())); }
AI_Node* AI_EvalFunc_MATHLog(AI_Node* node) { return Float(node, std::log(AI_TakeFloat())); }
AI_Node* AI_EvalFunc_MATHLog10(AI_Node* node) { return Float(node, AI_EvalFunc_MATHLog10_C(AI_TakeFloat())); }
AI_Node* AI_EvalFunc_MATHAbs(AI_Node* node) { return Float(node, std::fabs(AI_TakeFloat())); }
AI_Node* AI_EvalFunc_MATHSign(AI_Node* node) { return Float(node, AI_EvalFunc_MATHSign_C(AI_TakeFloat())); }
AI_Node* AI_EvalFunc_MATHSignInt(AI_Node* node) { return Int(node, AI_EvalFunc_MATHSignInt_C(AI_TakeInt())); }
AI_Node* AI_EvalFunc_MATHIsZero(AI_Node* node) { return Int(node, AI_EvalFunc_MATHIsZero_C(AI_TakeFloat())); }
AI_Node* AI_EvalFunc_MATHEpsilonGet(AI_Node* node) { return Float(node, AI_gf_Epsilon); }

AI_Node* AI_EvalFunc_MATHAbsInt(AI_Node* node) {
    const int32_t a = AI_TakeInt();
    // Negating as unsigned avoids signed overflow: the lowest 32-bit value has no positive
    // counterpart and comes back unchanged.
    return Int(node, a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a);
}

AI_Node* AI_EvalFunc_MATHEpsilonSet(AI_Node* node) {
    // The new tolerance holds for later calls from every script until it is set again. It affects
    // MATHIsZero, MATHVecIsNull and the intercept's standing-target test.
    AI_gf_Epsilon = AI_TakeFloat();
    return node + 1;
}

AI_Node* AI_EvalFunc_MATHPow(AI_Node* node) {
    const float b = AI_TakeFloat(), a = AI_TakeFloat();
    return Float(node, AI_EvalFunc_MATHPow_C(a, b));
}

AI_Node* AI_EvalFunc_MATHMod(AI_Node* node) {
    const int32_t b = AI_TakeInt(), a = AI_TakeInt();
    return Int(node, AI_EvalFunc_MATHMod_C(a, b));
}

AI_Node* AI_EvalFunc_MATHFMod(AI_Node* node) {
    const float b = AI_TakeFloat(), a = AI_TakeFloat();
    return Float(node, AI_EvalFunc_MATHFMod_C(a, b));
}

AI_Node* AI_EvalFunc_MATHRound(AI_Node* node) {
    const float step = AI_TakeFloat(), v = AI_TakeFloat();
    return Float(node, AI_EvalFunc_MATHRound_C(v, step));
}

AI_Node* AI_EvalFunc_MATHClamp(AI_Node* node) {
    const float max = AI_TakeFloat(), min = AI_TakeFloat(), v = AI_TakeFloat();
    return Float(node, AI_EvalFunc_MATHClamp_C(v, min, max));
}

AI_Node* AI_EvalFunc_MATHMin(AI_Node* node) {
    const float b = AI_TakeFloat(), a = AI_TakeFloat();
    return Float(node, MATH_fMin(a, b));
}

AI_Node* AI_EvalFunc_MATHMax(AI_Node* node) {
    const float b = AI_TakeFloat(), a = AI_TakeFloat();
    return Float(node, MATH_fMax(a, b));
}

AI_Node* AI_EvalFunc_MATHLerp(AI_Node* node) {
    const float t = AI_TakeFloat(), b = AI_TakeFloat(), a = AI_TakeFloat();
    return Float(node, AI_EvalFunc_MATHLerp_C(a, b, t));
}

AI_Node* AI_EvalFunc_MATHIsSmall(AI_Node* node) {
    const float eps = AI_TakeFloat(), x = AI_TakeFloat();
    // The bound comes from the script and not from the shared tolerance, and a value equal to it
    // is not small.
    return Int(node, std::fabs(x) < eps ? 1 : 0);
}

AI_Node* AI_EvalFunc_MATHFloatEqual(AI_Node* node) {
    const float tol = AI_TakeFloat(), b = AI_TakeFloat(), a = AI_TakeFloat();
    return Int(node, AI_EvalFunc_MATHFloatEqual_C(a, b, tol));
}

AI_Node* AI_EvalFunc_MATHRandFloat(AI_Node* node) {
    const float b = AI_TakeFloat(), a = AI_TakeFloat();
    return Float(node, AI_EvalFunc_MATHRandFloat_C(a, b));
}

AI_Node* AI_EvalFunc_MATHRandInt(AI_Node* node) {
    const int32_t b = AI_TakeInt(), a = AI_TakeInt();
    return Int(node, AI_EvalFunc_MATHRandInt_C(a, b));
}

AI_Node* AI_EvalFunc_MATHRandBinomial(AI_Node* node) {
    // The body takes max before min, while the script pushes mean, step, max and min in that
    // order, so min is on top.
    const float min = AI_TakeFloat(), max = AI_TakeFloat(), step = AI_TakeFloat(), mean = AI_TakeFloat();
    return Float(node, AI_EvalFunc_MATHRandBinomial_C(mean, step, max, min));
}

AI_Node* AI_EvalFunc_MATHVecNorm(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    return Float(node, MATH_fNormVector(&v));
}

AI_Node* AI_EvalFunc_MATHVecNormSquared(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    return Float(node, MATH_fSqrNormVector(&v));
}

AI_Node* AI_EvalFunc_MATHVecNormalize(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHVecNormalize_C(&v, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHVecNormalizeSelf(AI_Node* node) {
    // Works on the script's variable through its address and pushes nothing, whereas
    // MATHVecNormalize takes a value and pushes a new vector.
    NormalizeKeepNull(TakeVectorVariable());
    return node + 1;
}

AI_Node* AI_EvalFunc_MATHVecNormalizeXY(AI_Node* node) {
    AI_EvalFunc_MATHVecNormalizeXY_C(TakeVectorVariable());
    return node + 1;
}

AI_Node* AI_EvalFunc_MATHVecScaleTo(AI_Node* node) {
    // The length lies above the variable's address and must be taken first. MATHVecRound has the
    // same layout.
    const float length = AI_TakeFloat();
    AI_EvalFunc_MATHVecScaleTo_C(TakeVectorVariable(), length);
    return node + 1;
}

AI_Node* AI_EvalFunc_MATHVecSetNull(AI_Node* node) {
    *TakeVectorVariable() = {0.0f, 0.0f, 0.0f};
    return node + 1;
}

AI_Node* AI_EvalFunc_MATHVecRound(AI_Node* node) {
    const float step = AI_TakeFloat();
    AI_MATHVecRoundToStep(TakeVectorVariable(), step);
    return node + 1;
}

AI_Node* AI_EvalFunc_MATHDistance(AI_Node* node) {
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector();
    const MATH_tdst_Vector d = Sub(&b, &a);
    return Float(node, MATH_fNormVector(&d));
}

AI_Node* AI_EvalFunc_MATHDotProduct(AI_Node* node) {
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector();
    return Float(node, MATH_fDotProduct(&a, &b));
}

AI_Node* AI_EvalFunc_MATHCrossProduct(AI_Node* node) {
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHCrossProduct_C(&a, &b, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHVecProject(AI_Node* node) {
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHVecProject_C(&a, &b, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHVecBlend(AI_Node* node) {
    const float t = AI_TakeFloat();
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHVecBlend_C(&a, &b, t, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHVecSlerp(AI_Node* node) {
    const float t = AI_TakeFloat();
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHVecSlerp_C(&a, &b, t, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHBezier(AI_Node* node) {
    const MATH_tdst_Vector p2 = TakeVector(), p1 = TakeVector(), p0 = TakeVector();
    // The parameter was pushed before the three points and comes off last, unlike the blends
    // above, where it is on top.
    const float t = AI_TakeFloat();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHBezier_C(t, &p0, &p1, &p2, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHVecIsZero(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    return Int(node, MATH_IsNullVector(&v) ? 1 : 0);
}

AI_Node* AI_EvalFunc_MATHVecIsNull(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    return Int(node, AI_EvalFunc_MATHVecIsNull_C(&v));
}

AI_Node* AI_EvalFunc_MATHVecIsSmall(AI_Node* node) {
    const float bound = AI_TakeFloat();
    const MATH_tdst_Vector v = TakeVector();
    return Int(node, AI_EvalFunc_MATHVecIsSmall_C(&v, bound));
}

AI_Node* AI_EvalFunc_MATHVecEqual(AI_Node* node) {
    const float tol = AI_TakeFloat();
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector();
    return Int(node, AI_EvalFunc_MATHVecEqual_C(&a, &b, tol));
}

AI_Node* AI_EvalFunc_MATHPointInBox(AI_Node* node) {
    const MATH_tdst_Vector p = TakeVector(), c2 = TakeVector(), c1 = TakeVector();
    return Int(node, AI_EvalFunc_MATHPointInBox_C(&c1, &c2, &p));
}

AI_Node* AI_EvalFunc_MATHVecCos(AI_Node* node) {
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector();
    return Float(node, AI_EvalFunc_MATHVecCos_C(&a, &b));
}

AI_Node* AI_EvalFunc_MATHVecAngle(AI_Node* node) {
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector();
    return Float(node, AI_EvalFunc_MATHVecAngle_C(&a, &b));
}

AI_Node* AI_EvalFunc_MATHVecSinSigned(AI_Node* node) {
    const MATH_tdst_Vector axis = TakeVector(), b = TakeVector(), a = TakeVector();
    return Float(node, AI_MATHVecSine(&a, &b, &axis));
}

AI_Node* AI_EvalFunc_MATHVecAngleSigned(AI_Node* node) {
    const MATH_tdst_Vector axis = TakeVector(), b = TakeVector(), a = TakeVector();
    return Float(node, AI_EvalFunc_MATHVecAngleSigned_C(&a, &b, &axis));
}

AI_Node* AI_EvalFunc_MATHVecRotateAround(AI_Node* node) {
    const float angle = AI_TakeFloat();
    // Not const because the body normalises the axis. It is a local copy, so the script's own
    // vector keeps its length.
    MATH_tdst_Vector axis = TakeVector();
    const MATH_tdst_Vector v = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHVecRotateAround_C(&v, &axis, angle, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHVecConeClamp(AI_Node* node) {
    const int32_t flags = AI_TakeInt();
    const float angle = AI_TakeFloat();
    // A local copy for the same reason: without flag 1 the body rescales the direction.
    MATH_tdst_Vector dir = TakeVector();
    const MATH_tdst_Vector v = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHVecConeClamp_C(&v, &dir, angle, flags, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHVecGlobalToLocal(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    const OBJ_tdst_GameObject* o = TakeTarget();
    MATH_tdst_Vector r = v;
    // Without a target object the vector is pushed unchanged. The target is popped either way,
    // which keeps the stack balanced. The next two handlers follow the same rule.
    if (o) AI_EvalFunc_MATHVecGlobalToLocal_C(o, &v, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHVecLocalToGlobal(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    const OBJ_tdst_GameObject* o = TakeTarget();
    MATH_tdst_Vector r = v;
    if (o) AI_EvalFunc_MATHVecLocalToGlobal_C(o, &v, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHPointLocalToGlobal(AI_Node* node) {
    const MATH_tdst_Vector p = TakeVector();
    const OBJ_tdst_GameObject* o = TakeTarget();
    MATH_tdst_Vector r = p;
    if (o) AI_EvalFunc_MATHPointLocalToGlobal_C(o, &p, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHVecFrameToGlobal(AI_Node* node) {
    const MATH_tdst_Vector up = TakeVector(), forward = TakeVector(), v = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHVecFrameToGlobal_C(&r, &v, &forward, &up);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHOrientationBlend(AI_Node* node) {
    const float t = AI_TakeFloat();
    const MATH_tdst_Vector up1 = TakeVector(), forward1 = TakeVector(), up0 = TakeVector(), forward0 = TakeVector();
    // The two output variables lie below the inputs, the forward one deepest, so they are taken
    // last and in this order.
    MATH_tdst_Vector* up_out = TakeVectorVariable();
    MATH_tdst_Vector* forward_out = TakeVectorVariable();
    MATH_tdst_Vector f, u;
    // Each script call passes 1 for rebuild and so replaces the rotations kept for callers that
    // blend again without it.
    AI_EvalFunc_MATHOrientationBlend_C(&f, &u, &forward0, &up0, &forward1, &up1, t, 1);
    *forward_out = f;
    *up_out = u;
    return node + 1;
}

AI_Node* AI_EvalFunc_MATHPointLineDistance(AI_Node* node) {
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector(), p = TakeVector();
    return Float(node, AI_MATHPointLineDistance(&p, &a, &b));
}

AI_Node* AI_EvalFunc_MATHPointOnLine(AI_Node* node) {
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector(), p = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHPointOnLine_C(&p, &a, &b, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHPointOnSegment(AI_Node* node) {
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector(), p = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHPointOnSegment_C(&p, &a, &b, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHPointOnSegmentMargin(AI_Node* node) {
    const float margin = AI_TakeFloat();
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector(), p = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHPointOnSegmentMargin_C(&p, &a, &b, margin, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHPointOnParabola(AI_Node* node) {
    const float x = AI_TakeFloat();
    const MATH_tdst_Vector c = TakeVector(), b = TakeVector(), a = TakeVector(), p = TakeVector();
    MATH_tdst_Vector r, tangent;
    // The tangent is required by the call but not used; only the point is pushed.
    MATH_ClosestPointOnParabola(&r, &tangent, &a, &b, &c, x, &p);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHLinePlaneIntersect(AI_Node* node) {
    // The script pushes a point of the plane, its normal and then the two line points. The variant
    // below takes the same list but does not stop at the ends.
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector(), n = TakeVector(), q = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHLinePlaneIntersect_C(&q, &n, &a, &b, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHLinePlaneIntersect2(AI_Node* node) {
    const MATH_tdst_Vector b = TakeVector(), a = TakeVector(), n = TakeVector(), q = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHLinePlaneIntersect2_C(&q, &n, &a, &b, &r);
    return Vector(node, r);
}

// A line parallel to the plane pushes the null vector.
AI_Node* AI_EvalFunc_MATHLinePlaneIntersectEx(AI_Node* node) {
    const MATH_tdst_Vector dir = TakeVector(), n = TakeVector(), q = TakeVector(), p = TakeVector();
    MATH_tdst_Vector r = {0.0f, 0.0f, 0.0f};
    if (MATH_fDotProduct(&n, &dir) != 0.0f) AI_EvalFunc_MATHLinePlaneIntersectEx_C(&p, &q, &n, &dir, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHLineOriginPlaneIntersect(AI_Node* node) {
    const MATH_tdst_Vector dir = TakeVector(), n = TakeVector(), p = TakeVector();
    MATH_tdst_Vector r = {0.0f, 0.0f, 0.0f};
    // There is no plane point argument here, unlike the Ex version. A zero dot product means a
    // parallel line, and the null vector set above is pushed.
    if (MATH_fDotProduct(&n, &dir) != 0.0f) AI_EvalFunc_MATHLineOriginPlaneIntersect_C(&p, &n, &dir, &r);
    return Vector(node, r);
}

AI_Node* AI_EvalFunc_MATHRaySphere(AI_Node* node) {
    const float radius = AI_TakeFloat();
    const MATH_tdst_Vector centre = TakeVector(), to = TakeVector(), from = TakeVector();
    auto* distance_out = static_cast<float*>(TakeAddress());
    MATH_tdst_Vector* hit_out = TakeVectorVariable();
    // The order of these four values has to match the sphere structure that the body copies them
    // into.
    const float sphere[4] = {centre.x, centre.y, centre.z, radius};
    // Starting from the variables' present values means that whatever the test leaves unwritten
    // goes back unchanged.
    MATH_tdst_Vector hit = *hit_out;
    float distance = *distance_out;
    const int32_t result = AI_EvalFunc_MATHRaySphere_C(&hit, &distance, &from, &to, sphere);
    *hit_out = hit;
    *distance_out = distance;
    return Int(node, result);
}

AI_Node* AI_EvalFunc_MATHInterceptPoint(AI_Node* node) {
    const MATH_tdst_Vector velocity = TakeVector();
    // The speed sits between the velocity and the two points in the argument list, so it has to be
    // popped at this place.
    const float speed = AI_TakeFloat();
    const MATH_tdst_Vector c = TakeVector(), p = TakeVector();
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHInterceptPoint_C(&p, &c, speed, &velocity, &r);
    return Vector(node, r);
}
