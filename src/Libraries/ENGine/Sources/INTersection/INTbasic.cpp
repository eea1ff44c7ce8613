// Overlap, ray and segment tests between points, boxes, spheres, cylinders,
// cones, rectangles and planes.

#include <cmath>

#include "Libraries/ENGine/Sources/INTersection/INT.h"

namespace {

// Index 0 reads x, 1 reads y and anything else reads z, so callers must keep i within 0..2. It
// lets the box tests loop over the axes.
inline float Component(const MATH_tdst_Vector& v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// The index mapping matches Component, so a value read and written with one index stays on the
// same axis.
inline void SetComponent(MATH_tdst_Vector* v, int i, float f) {
    if (i == 0) {
        v->x = f;
    } else if (i == 1) {
        v->y = f;
    } else {
        v->z = f;
    }
}

inline MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline MATH_tdst_Vector AddScale(const MATH_tdst_Vector& a, const MATH_tdst_Vector& v, float f) {
    return {a.x + v.x * f, a.y + v.y * f, a.z + v.z * f};
}

// Both ray-cylinder tests; b_FromBase selects the 0..height span.
int RayCylinder(const MATH_tdst_Vector* O, const MATH_tdst_Vector* Dir,
                const MATH_tdst_Vector* Base, const MATH_tdst_Vector* Axis, float f_Radius,
                float f_Span, float f_MaxDist, float* pf_Dist, MATH_tdst_Vector* pst_Hit,
                float* pf_Axial, bool b_FromBase) {
    // The hit is cleared before any test, so an early miss leaves a zero vector rather than stale
    // data.
    if (pst_Hit) *pst_Hit = {0.0f, 0.0f, 0.0f};
    // Both Dir and Axis must be unit vectors: w is then the cosine between them, and the formulas
    // below rely on it.
    const float w = Dot(*Dir, *Axis);
    // A ray parallel to the axis would bring a close to zero and make the division further down
    // blow up. It counts as a miss, because only the side surface is tested and not the end caps.
    if (std::fabs(std::fabs(w) - 1.0f) < 0.00001f) return 0;

    const MATH_tdst_Vector D = Sub(*O, *Base);
    const float c = Dot(*Axis, D);
    // Solves a*t*t + b*t + k = 0, where the distance from the axis equals the radius. With the
    // axis along z, the base at the origin, radius 1, O = (-3,0,0) and Dir = (1,0,0): a = 1, b =
    // -6, k = 8, the discriminant is 4 and t = (6 - 2) / 2 = 2.
    const float a = 1.0f - w * w;
    const float b = 2.0f * (Dot(*Dir, D) - w * c);
    const float k = Dot(D, D) - c * c - f_Radius * f_Radius;
    const float f_Disc = b * b - 4.0f * a * k;
    if (f_Disc < 0.0f) return 0;

    // Only the smaller root, the entry, is used. An origin inside the cylinder makes that root
    // negative, so such a ray is a miss.
    const float t = (-b - std::sqrt(std::fabs(f_Disc))) / (2.0f * a);
    if (t < 0.0f || t > f_MaxDist) return 0;

    // Hit and distance are written before the span test, so they may describe the endless cylinder
    // although 0 is returned. The axial position is written only on success.
    if (pst_Hit) *pst_Hit = AddScale(*O, *Dir, t);
    // Position along the axis measured from Base: c at the origin of the ray, changing by w per
    // unit of t.
    const float h = c + w * t;
    if (pf_Dist) *pf_Dist = t;

    const bool b_In = b_FromBase ? (h >= 0.0f && h <= f_Span) : (std::fabs(h) <= f_Span);
    if (!b_In) return 0;
    if (pf_Axial) *pf_Axial = h;
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Points and boxes

int INT_PointInBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                   const MATH_tdst_Vector* P) {
    // All six bounds are inclusive, so a point on a face counts as inside. A box with a minimum
    // above its maximum contains nothing.
    return P->x >= pst_Min->x && P->x <= pst_Max->x && P->y >= pst_Min->y &&
           P->y <= pst_Max->y && P->z >= pst_Min->z && P->z <= pst_Max->z;
}

// M is applied forwards here, so it has to lead from the space of the point to the space of the
// box. INT_PointInOrientedBox goes the other way.
int INT_PointInTransformedBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                              const MATH_tdst_Vector* pst_Point, const MATH_tdst_Matrix* M) {
    MATH_tdst_Vector st_P;
    MATH_TransformVertex(&st_P, M, pst_Point);
    return INT_PointInBox(pst_Min, pst_Max, &st_P);
}

// M places the box, so the point is taken back through the inverse transform and then compared
// with the untransformed bounds.
int INT_PointInOrientedBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                           const MATH_tdst_Matrix* M, const MATH_tdst_Vector* pst_Point) {
    MATH_tdst_Vector st_P;
    MATH_InvTransformVertex(&st_P, M, pst_Point);
    return INT_PointInBox(pst_Min, pst_Max, &st_P);
}

int INT_PointInSphere(const MATH_tdst_Vector* pst_Center, float f_Radius,
                      const MATH_tdst_Vector* pst_Point) {
    // The comparison is strict: a point exactly at the radius is outside, and a zero radius
    // contains nothing.
    return MATH_fDistance(pst_Point, pst_Center) < f_Radius;
}

int INT_AABBoxesOverlap(const MATH_tdst_Vector* pst_MinA, const MATH_tdst_Vector* pst_MaxA,
                        const MATH_tdst_Vector* pst_MinB, const MATH_tdst_Vector* pst_MaxB) {
    // Two intervals overlap when the larger minimum does not exceed the smaller maximum. Touching
    // boxes count: 0..2 and 2..5 give 2 <= 2.
    return MATH_fMax(pst_MinA->x, pst_MinB->x) <= MATH_fMin(pst_MaxA->x, pst_MaxB->x) &&
           MATH_fMax(pst_MinA->y, pst_MinB->y) <= MATH_fMin(pst_MaxA->y, pst_MaxB->y) &&
           MATH_fMax(pst_MinA->z, pst_MinB->z) <= MATH_fMin(pst_MaxA->z, pst_MaxB->z);
}

// Separating axis test over 15 directions: three world axes, three box axes and their nine cross
// products. Two convex boxes are apart exactly when their projections on one of these are apart.
// The axes must be perpendicular unit vectors and the half extents not negative. Since the
// comparisons use <=, boxes that merely touch on a tested axis are reported as separate.
int INT_AABBoxOrientedBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                          const MATH_tdst_Vector* pst_Center, const MATH_tdst_Vector* pst_Axis1,
                          const MATH_tdst_Vector* pst_Axis2, const MATH_tdst_Vector* pst_Axis3,
                          const MATH_tdst_Vector* pst_HalfExtents) {
    // Box A: the axis-aligned box as centre and half sizes; box B: the
    // oriented box. R[i][j] = world axis i . B's axis j.
    const float a[3] = {(pst_Max->x - pst_Min->x) * 0.5f, (pst_Max->y - pst_Min->y) * 0.5f,
                        (pst_Max->z - pst_Min->z) * 0.5f};
    const float b[3] = {pst_HalfExtents->x, pst_HalfExtents->y, pst_HalfExtents->z};
    const MATH_tdst_Vector* apst_Axis[3] = {pst_Axis1, pst_Axis2, pst_Axis3};
    const MATH_tdst_Vector st_CenterA{(pst_Max->x + pst_Min->x) * 0.5f,
                                      (pst_Max->y + pst_Min->y) * 0.5f,
                                      (pst_Max->z + pst_Min->z) * 0.5f};
    // Only the offset between the two centres matters for the projections, so absolute positions
    // drop out from here on.
    const MATH_tdst_Vector st_T = Sub(*pst_Center, st_CenterA);
    const float T[3] = {st_T.x, st_T.y, st_T.z};

    float R[3][3], AbsR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            R[i][j] = Component(*apst_Axis[j], i);
            AbsR[i][j] = std::fabs(R[i][j]);
        }
    }

    // World axes.
    for (int i = 0; i < 3; ++i) {
        // Half the width of box B seen along world axis i. With half sizes of 1 and B turned 45
        // degrees around z, rb on x is 0.707 + 0.707 = 1.414, so the boxes are apart once the
        // centres differ by 2.414 in x.
        const float rb = b[0] * AbsR[i][0] + b[1] * AbsR[i][1] + b[2] * AbsR[i][2];
        if (a[i] + rb <= std::fabs(T[i])) return 0;
    }
    // Axes of the oriented box.
    for (int j = 0; j < 3; ++j) {
        // The roles are swapped: column j of R holds B's axis j in world coordinates, so box A and
        // the centre offset are projected on it, while B contributes just b[j].
        const float ra = a[0] * AbsR[0][j] + a[1] * AbsR[1][j] + a[2] * AbsR[2][j];
        const float f_Proj = T[0] * R[0][j] + T[1] * R[1][j] + T[2] * R[2][j];
        if (ra + b[j] <= std::fabs(f_Proj)) return 0;
    }
    // World axis i crossed with B's axis j. Near-parallel pairs give a null
    // axis: it is skipped when either projected radius is negligible.
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The cross product of world axis i with u, B's axis j, has component -u[i2] on i1,
            // u[i1] on i2 and zero on i. That is why the radius and the projected offset pair the
            // indices crosswise.
            const float ra = a[i1] * AbsR[i2][j] + a[i2] * AbsR[i1][j];
            const float rb = b[j1] * AbsR[i][j2] + b[j2] * AbsR[i][j1];
            // Without the skip, a null axis would compare 0 + 0 <= 0 and report a gap between
            // boxes that overlap.
            if (ra <= 0.0001f || rb <= 0.0001f) continue;
            const float f_Proj = T[i2] * R[i1][j] - T[i1] * R[i2][j];
            if (ra + rb <= std::fabs(f_Proj)) return 0;
        }
    }
    // No direction separates the boxes, so they overlap.
    return 1;
}

int INT_AABBoxTransformedBox(const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max,
                             const MATH_tdst_Vector* pst_LocalMin,
                             const MATH_tdst_Vector* pst_LocalMax, const MATH_tdst_Matrix* M) {
    const MATH_tdst_Vector st_LocalCenter{(pst_LocalMin->x + pst_LocalMax->x) * 0.5f,
                                          (pst_LocalMin->y + pst_LocalMax->y) * 0.5f,
                                          (pst_LocalMin->z + pst_LocalMax->z) * 0.5f};
    MATH_tdst_Vector st_Center;
    // The centre goes through the whole transform, including translation, while the half sizes are
    // lengths and must not be translated.
    MATH_TransformVertex(&st_Center, M, &st_LocalCenter);
    MATH_tdst_Vector st_Half{(pst_LocalMax->x - pst_LocalMin->x) * 0.5f,
                             (pst_LocalMax->y - pst_LocalMin->y) * 0.5f,
                             (pst_LocalMax->z - pst_LocalMin->z) * 0.5f};
    // The half sizes are multiplied by Sx, Sy and Sz only when the type of the matrix carries the
    // scale flag; otherwise those members are not consulted.
    if (M->ul_Type & MATH_Ci_TypeScale) {
        st_Half.x *= M->Sx;
        st_Half.y *= M->Sy;
        st_Half.z *= M->Sz;
    }
    // The rows serve as the axes of the box. INT_AABBoxOrientedBox expects unit axes, so any scale
    // has to be in st_Half and not in the rows.
    const MATH_tdst_Vector I = MATH_GetRowI(M), J = MATH_GetRowJ(M), K = MATH_GetRowK(M);
    return INT_AABBoxOrientedBox(pst_Min, pst_Max, &st_Center, &I, &J, &K, &st_Half);
}

// ---------------------------------------------------------------------------
// Spheres and cylinders

int INT_SphereSphere(const MATH_tdst_Vector* pst_CenterA, float f_RadiusA,
                     const MATH_tdst_Vector* pst_CenterB, float f_RadiusB) {
    // Comparing squares avoids a square root. Touching spheres do not count: radii 1 and 2 at
    // distance 3 give 9 < 9. The radii must not be negative, since squaring would hide the sign of
    // the sum.
    const MATH_tdst_Vector D = Sub(*pst_CenterA, *pst_CenterB);
    const float f_Sum = f_RadiusA + f_RadiusB;
    return Dot(D, D) < f_Sum * f_Sum;
}

// Tests the centre against the box grown by r on each side, which is cheaper but looser at edges
// and corners than INT_SphereAABBox. With a box corner at (1,1,1), r = 1 and a centre at
// (1.9,1.9,1.9), each axis passes with 0.9, although the squared distance is 2.43.
int INT_SphereAABBoxOverlap(const MATH_tdst_Vector* C, float r, const MATH_tdst_Vector* pst_Min,
                            const MATH_tdst_Vector* pst_Max) {
    for (int i = 0; i < 3; ++i) {
        const float c = Component(*C, i);
        if (c - Component(*pst_Max, i) > r || Component(*pst_Min, i) - c > r) return 0;
    }
    return 1;
}

int INT_SphereAABBox(const MATH_tdst_Vector* C, float r, const MATH_tdst_Vector* pst_Min,
                     const MATH_tdst_Vector* pst_Max) {
    // Sums the squared overshoot on each axis, which gives the squared distance from the centre to
    // the box. An axis on which the centre lies within the box adds nothing, so a centre inside
    // gives 0.
    float f_Sqr = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float c = Component(*C, i);
        const float lo = Component(*pst_Min, i), hi = Component(*pst_Max, i);
        if (c < lo) {
            f_Sqr += (lo - c) * (lo - c);
        } else if (c > hi) {
            f_Sqr += (c - hi) * (c - hi);
        }
    }
    // Strict, so a sphere that just touches the box is a miss.
    return r * r > f_Sqr;
}

// Clamping the centre to the box on each axis gives the nearest point of the box. That point is
// the centre itself when the centre is inside.
int INT_SphereAABBoxClosest(const MATH_tdst_Vector* C, float r, const MATH_tdst_Vector* pst_Min,
                            const MATH_tdst_Vector* pst_Max, MATH_tdst_Vector* pst_Closest) {
    MATH_tdst_Vector Q;
    for (int i = 0; i < 3; ++i) {
        float c = Component(*C, i);
        if (c < Component(*pst_Min, i)) c = Component(*pst_Min, i);
        if (c > Component(*pst_Max, i)) c = Component(*pst_Max, i);
        SetComponent(&Q, i, c);
    }
    // Written before the distance test, so the caller gets the closest point on a miss too.
    if (pst_Closest) *pst_Closest = Q;
    const MATH_tdst_Vector D = Sub(*C, Q);
    return r * r > Dot(D, D);
}

// V is the apex, A the unit axis and the half angle is in radians. The cone has no far end. The
// angle must lie strictly between 0 and a right angle: its sine is a divisor, and its cosine is
// squared below, which loses the sign.
int INT_SphereCone(const MATH_tdst_Vector* C, float r, const MATH_tdst_Vector* V,
                   const MATH_tdst_Vector* A, float /*f_Unused*/, float f_HalfAngle) {
    const float s = std::sin(f_HalfAngle), c = std::cos(f_HalfAngle);
    // The apex moved back along the axis by r / sin: a point inside this wider
    // cone is within r of the given one.
    const MATH_tdst_Vector U = AddScale(*V, *A, -(r / s));
    const MATH_tdst_Vector D = Sub(*C, U);
    const float e = Dot(*A, D);
    // Must come before the squared comparison, which cannot tell the front of the cone from its
    // mirror image behind.
    if (e <= 0.0f) return 0;
    // Outside the widened cone: the angle between A and D is larger than the half angle, compared
    // through squared cosines.
    if (c * c * Dot(D, D) > e * e) return 0;

    const MATH_tdst_Vector D2 = Sub(*C, *V);
    const float e2 = -Dot(*A, D2);
    // Selects the region behind the apex where the apex is the nearest point of the cone. With a
    // half angle of 30 degrees and r = 1, U lies 2 behind the apex. A centre 1.5 behind it passes
    // the wide cone, but is caught here and rejected because 2.25 > 1.
    if (e2 > 0.0f && s * s * Dot(D2, D2) <= e2 * e2) {
        // Behind the apex: only a sphere that contains the apex touches.
        return Dot(D2, D2) <= r * r;
    }
    return 1;
}

// Both cylinders stand upright along z, so the test splits into a circle test in x and y and a
// height test. Touching counts as contact in both.
int INT_CylinderCylinder(const MATH_tdst_Vector* pst_CenterA, float f_RadiusA,
                         float f_HalfHeightA, const MATH_tdst_Vector* pst_CenterB,
                         float f_RadiusB, float f_HalfHeightB) {
    const float dx = pst_CenterA->x - pst_CenterB->x, dy = pst_CenterA->y - pst_CenterB->y;
    const float f_Sum = f_RadiusA + f_RadiusB;
    if (dx * dx + dy * dy > f_Sum * f_Sum) return 0;
    if (std::fabs(pst_CenterA->z - pst_CenterB->z) > f_HalfHeightA + f_HalfHeightB) return 0;
    return 1;
}

// The cylinder is upright. Horizontal reach and vertical gap are checked independently, so near
// the rim the two limits are not combined into one distance.
int INT_CylinderSphere(const MATH_tdst_Vector* pst_CylCenter, float f_CylRadius,
                       float f_CylHalfHeight, const MATH_tdst_Vector* pst_SphCenter,
                       float f_SphRadius) {
    const float dx = pst_SphCenter->x - pst_CylCenter->x;
    const float dy = pst_SphCenter->y - pst_CylCenter->y;
    const float f_Sum = f_CylRadius + f_SphRadius;
    if (dx * dx + dy * dy > f_Sum * f_Sum) return 0;
    const float f_Top = pst_CylCenter->z + f_CylHalfHeight;
    const float f_Bottom = pst_CylCenter->z - f_CylHalfHeight;
    // Stays 0 while the height of the sphere's centre is between the two ends; the horizontal test
    // alone then decides.
    float f_Gap = 0.0f;
    if (pst_SphCenter->z > f_Top) {
        f_Gap = pst_SphCenter->z - f_Top;
    } else if (pst_SphCenter->z < f_Bottom) {
        f_Gap = f_Bottom - pst_SphCenter->z;
    }
    return f_Gap <= f_SphRadius;
}

// The height test compares C with the middle height of the box, so f_VerticalLimit has to include
// the half heights of both shapes to work as an overlap test.
int INT_CylinderAABBox(const MATH_tdst_Vector* C, float r, float f_VerticalLimit,
                       const MATH_tdst_Vector* pst_Min, const MATH_tdst_Vector* pst_Max) {
    // Rejects circles beyond the box grown by r in x and y. When the centre is outside on one axis
    // at most, this is already exact.
    if (C->x - pst_Max->x > r || pst_Min->x - C->x > r) return 0;
    if (C->y - pst_Max->y > r || pst_Min->y - C->y > r) return 0;
    if (std::fabs((pst_Min->z + pst_Max->z) * 0.5f - C->z) > f_VerticalLimit) return 0;

    const bool b_OutX = C->x < pst_Min->x || C->x > pst_Max->x;
    const bool b_OutY = C->y < pst_Min->y || C->y > pst_Max->y;
    if (b_OutX && b_OutY) {
        // Beside a vertical edge: the true distance to it decides.
        const float cx = std::fabs(C->x - pst_Min->x) < std::fabs(C->x - pst_Max->x) ? pst_Min->x
                                                                                    : pst_Max->x;
        const float cy = std::fabs(C->y - pst_Min->y) < std::fabs(C->y - pst_Max->y) ? pst_Min->y
                                                                                    : pst_Max->y;
        const float dx = C->x - cx, dy = C->y - cy;
        return std::sqrt(dx * dx + dy * dy) <= r;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Rays, segments, planes

int INT_RayAABBox(const MATH_tdst_Vector* pst_Origin, const MATH_tdst_Vector* pst_Dir,
                  const INT_tdst_Box* pst_Box, MATH_tdst_Vector* pst_Hit, float f_MaxDist,
                  float* pf_Dist) {
    // For each axis the candidate is the face on the origin's side: with a box from 0 to 1, an
    // origin at -2 gives 0 and an origin at 3 gives 1. An axis where the origin is between the
    // faces has no candidate.
    float af_Candidate[3];
    bool ab_Outside[3];
    bool b_Inside = true;
    for (int i = 0; i < 3; ++i) {
        const float o = Component(*pst_Origin, i);
        const float lo = Component(pst_Box->st_Min, i), hi = Component(pst_Box->st_Max, i);
        ab_Outside[i] = true;
        if (o < lo) {
            af_Candidate[i] = lo;
        } else if (o > hi) {
            af_Candidate[i] = hi;
        } else {
            af_Candidate[i] = 0.0f;
            ab_Outside[i] = false;
        }
        b_Inside = b_Inside && !ab_Outside[i];
    }
    // An origin inside is a hit at the origin itself. It is marked by distance -1 and return value
    // 1.
    if (b_Inside) {
        if (pst_Hit) *pst_Hit = *pst_Origin;
        if (pf_Dist) *pf_Dist = -1.0f;
        return 1;
    }

    float af_T[3];
    for (int i = 0; i < 3; ++i) {
        const float d = Component(*pst_Dir, i);
        // The value -1 marks an axis that offers no entry face, either because the origin is
        // already between its faces or because the ray runs parallel to them. The test on d also
        // guards the division.
        af_T[i] = (ab_Outside[i] && d != 0.0f)
                      ? (af_Candidate[i] - Component(*pst_Origin, i)) / d
                      : -1.0f;
    }
    // Strict comparison: on equal values the earlier axis stays.
    int i_Axis = 0;
    // The ray is inside the box only after passing the entry face of each axis, so the farthest
    // candidate is the possible entry point.
    if (af_T[1] > af_T[i_Axis]) i_Axis = 1;
    if (af_T[2] > af_T[i_Axis]) i_Axis = 2;
    const float t = af_T[i_Axis];
    // Negative covers both the -1 marker and a box behind the origin. The limit is measured in
    // lengths of pst_Dir, so it is a true distance only for a unit direction.
    if (t < 0.0f || t > f_MaxDist) return 0;
    // Written before the other two axes are checked, so the distance may be set although 0 is
    // returned.
    if (pf_Dist) *pf_Dist = t;

    MATH_tdst_Vector st_Hit;
    for (int i = 0; i < 3; ++i) {
        if (i == i_Axis) {
            // The exact face coordinate is copied instead of computed, which keeps rounding out.
            // INT_MovingSphereAABBox later compares the hit with the faces to find the normal.
            SetComponent(&st_Hit, i, af_Candidate[i]);
            continue;
        }
        const float f = Component(*pst_Origin, i) + t * Component(*pst_Dir, i);
        if (f < Component(pst_Box->st_Min, i) || f > Component(pst_Box->st_Max, i)) return 0;
        SetComponent(&st_Hit, i, f);
    }
    if (pst_Hit) *pst_Hit = st_Hit;
    // Gives 2, 3 or 4 for entry through an x, y or z face, as 1 means that the origin is inside.
    // For a box from 0 to 1, origin (-2,0.5,0.5) and direction (1,0,0), the distance is 2 and the
    // result 2.
    return 1 + (i_Axis + 1);
}

int INT_RaySphere(const MATH_tdst_Vector* pst_Origin, const MATH_tdst_Vector* pst_Dir,
                  const INT_tdst_Sphere* pst_Sphere, MATH_tdst_Vector* pst_Hit, float f_MaxDist,
                  float* pf_Dist) {
    const float f_R2 = pst_Sphere->f_Radius * pst_Sphere->f_Radius;
    const MATH_tdst_Vector L = Sub(pst_Sphere->st_Center, *pst_Origin);
    const float f_L2 = Dot(L, L);
    // An origin inside returns 1 with distance -1 and leaves pst_Hit untouched.
    if (f_R2 > f_L2) {
        if (pf_Dist) *pf_Dist = -1.0f;
        return 1;
    }
    // Projection of the centre on the ray, which requires a unit direction.
    const float e = Dot(L, *pst_Dir);
    if (e < 0.0f && f_L2 > f_R2) return 0;
    // Squared distance from the centre to the line of the ray, by Pythagoras. For a centre 5 ahead
    // and radius 3, d2 is 0 and the entry is at 5 - 3 = 2.
    const float d2 = f_L2 - e * e;
    if (d2 > f_R2) return 0;
    const float t = e - std::sqrt(f_R2 - d2);
    // The distance is stored even if it then exceeds the limit, whereas the hit point is stored on
    // success only.
    if (pf_Dist) *pf_Dist = t;
    if (t > f_MaxDist) return 0;
    if (pst_Hit) *pst_Hit = AddScale(*pst_Origin, *pst_Dir, t);
    return 1;
}

// Here pst_Base is the middle of the cylinder: hits up to f_HalfHeight on either side of it along
// the axis are accepted.
int INT_RayCylinder(const MATH_tdst_Vector* pst_Origin, const MATH_tdst_Vector* pst_Dir,
                    const MATH_tdst_Vector* pst_Base, const MATH_tdst_Vector* pst_Axis,
                    float f_Radius, float f_HalfHeight, float f_MaxDist, float* pf_Dist,
                    MATH_tdst_Vector* pst_Hit, float* pf_Axial) {
    return RayCylinder(pst_Origin, pst_Dir, pst_Base, pst_Axis, f_Radius, f_HalfHeight,
                       f_MaxDist, pf_Dist, pst_Hit, pf_Axial, false);
}

// Here pst_Base is one end, and hits from 0 to f_Height along the axis are accepted.
int INT_RayCylinderFromBase(const MATH_tdst_Vector* pst_Origin, const MATH_tdst_Vector* pst_Dir,
                            const MATH_tdst_Vector* pst_Base, const MATH_tdst_Vector* pst_Axis,
                            float f_Radius, float f_Height, float f_MaxDist, float* pf_Dist,
                            MATH_tdst_Vector* pst_Hit, float* pf_Axial) {
    return RayCylinder(pst_Origin, pst_Dir, pst_Base, pst_Axis, f_Radius, f_Height, f_MaxDist,
                       pf_Dist, pst_Hit, pf_Axial, true);
}

int INT_SegmentSphere(const MATH_tdst_Vector* A, const MATH_tdst_Vector* B,
                      const MATH_tdst_Vector* pst_Center, float f_Radius, float* pf_T1,
                      float* pf_T2, MATH_tdst_Vector* pst_P1, MATH_tdst_Vector* pst_P2) {
    const MATH_tdst_Vector AB = Sub(*B, *A);
    const float f_Len2 = Dot(AB, AB);
    // A segment with almost no length is a miss, even inside the sphere; this also protects the
    // divisions.
    if (f_Len2 <= 0.0001f) return 0;
    const MATH_tdst_Vector CA = Sub(*A, *pst_Center);
    // Solves t*t + 2*p*t + q = 0 with t as a fraction of the segment. From (-2,0,0) to (2,0,0)
    // against radius 1 at the origin: p = -0.5, q = 0.1875 and the root is 0.25, so t1 = 0.75 and
    // t2 = 0.25.
    const float p = Dot(AB, CA) / f_Len2;
    const float q = (Dot(CA, CA) - f_Radius * f_Radius) / f_Len2;
    const float f_Disc = p * p - q;
    if (f_Disc < 0.0f) return 0;

    auto PointAt = [&](float t) { return AddScale(*A, AB, t); };
    auto Inside = [](float t) { return t >= 0.0f && t <= 1.0f; };

    if (f_Disc < 0.0001f) {
        // Tangent: one touching point.
        const float t = -p;
        if (pf_T1) *pf_T1 = t;
        if (!Inside(t)) return 0;
        if (pst_P1) *pst_P1 = PointAt(t);
        return 1;
    }
    const float f_Root = std::sqrt(f_Disc);
    const float t1 = -p + f_Root;  // exit
    const float t2 = -p - f_Root;  // entry
    // Both parameters are stored before the range checks, so they may lie outside 0..1 and are
    // also set when 0 is returned.
    if (pf_T1) *pf_T1 = t1;
    if (pf_T2) *pf_T2 = t2;
    // The exit point comes first and the entry point second, so pst_P1 is the crossing nearer to B
    // when both exist.
    if (Inside(t1)) {
        if (pst_P1) *pst_P1 = PointAt(t1);
        if (Inside(t2)) {
            if (pst_P2) *pst_P2 = PointAt(t2);
            return 2;
        }
        return 1;
    }
    if (Inside(t2)) {
        // The segment ends inside the sphere. The entry replaces the exit in pf_T1, so that it
        // matches the point in pst_P1.
        if (pf_T1) *pf_T1 = t2;
        if (pst_P1) *pst_P1 = PointAt(t2);
        return 1;
    }
    // No crossing within the segment, which includes a segment lying wholly inside the sphere.
    return 0;
}

// Separating axis test; pst_Vec is the whole vector from start to end, not the end point. The axes
// of the box must be perpendicular unit vectors.
int INT_SegmentOrientedBox(const MATH_tdst_Vector* pst_Start, const MATH_tdst_Vector* pst_Vec,
                           const INT_tdst_OrientedBox* pst_Box) {
    // The segment is treated as its midpoint plus or minus h, relative to the box centre, so each
    // test needs one absolute value on either side.
    const MATH_tdst_Vector h{pst_Vec->x * 0.5f, pst_Vec->y * 0.5f, pst_Vec->z * 0.5f};
    MATH_tdst_Vector m{pst_Start->x + h.x, pst_Start->y + h.y, pst_Start->z + h.z};
    m = Sub(m, pst_Box->st_Center);
    const MATH_tdst_Vector* u[3] = {&pst_Box->st_Axis1, &pst_Box->st_Axis2, &pst_Box->st_Axis3};
    const float e[3] = {pst_Box->st_HalfExtents.x, pst_Box->st_HalfExtents.y,
                        pst_Box->st_HalfExtents.z};
    float af_HU[3];
    for (int i = 0; i < 3; ++i) {
        af_HU[i] = std::fabs(Dot(h, *u[i]));
        if (std::fabs(Dot(m, *u[i])) > af_HU[i] + e[i]) return 0;
    }
    const MATH_tdst_Vector st_HxM = Cross(h, m);
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        // Equals the offset of the midpoint projected on the cross product of h and axis i. The
        // segment shrinks to a point along that direction, so J holds the radius of the box alone.
        const float I = std::fabs(Dot(st_HxM, *u[i]));
        const float J = e[j] * af_HU[k] + e[k] * af_HU[j];
        // A segment along the axis gives a null cross axis: never separating.
        if (I <= 1e-7f && J <= 1e-7f) continue;
        if (I > J) return 0;
    }
    return 1;
}

int INT_SegmentRectangle(const MATH_tdst_Vector* A, const MATH_tdst_Vector* d,
                         const INT_tdst_Rectangle* pst_Rect) {
    const float f_Den = Dot(pst_Rect->st_Normal, *d);
    // A segment parallel to the rectangle is a miss, even if it lies in its plane.
    if (f_Den == 0.0f) return 0;
    const float t = Dot(pst_Rect->st_Normal, Sub(pst_Rect->st_Corner, *A)) / f_Den;
    if (t < 0.0f || t > 1.0f) return 0;
    const MATH_tdst_Vector X = AddScale(*A, *d, t);
    const MATH_tdst_Vector XP = Sub(X, pst_Rect->st_Corner);
    // Comparing with the squared edge lengths avoids normalising: for an edge of length 4 and a
    // point 3 along it, 12 < 16. This needs perpendicular edges. The borders through st_Corner are
    // included and the opposite ones are not.
    const float u = Dot(XP, pst_Rect->st_Edge1);
    const float v = Dot(XP, pst_Rect->st_Edge2);
    return u >= 0.0f && u < Dot(pst_Rect->st_Edge1, pst_Rect->st_Edge1) && v >= 0.0f &&
           v < Dot(pst_Rect->st_Edge2, pst_Rect->st_Edge2);
}

// d is the whole segment vector, and both ends count. The normal need not be a unit vector, as its
// length cancels in t. The hit is written on success only.
int INT_SegmentPlaneHit(const MATH_tdst_Vector* A, const MATH_tdst_Vector* d,
                        const MATH_tdst_Vector* P, const MATH_tdst_Vector* n,
                        MATH_tdst_Vector* pst_Hit) {
    const float f_Den = Dot(*n, *d);
    if (f_Den == 0.0f) return 0;
    const float t = Dot(*n, Sub(*P, *A)) / f_Den;
    if (t < 0.0f || t > 1.0f) return 0;
    if (pst_Hit) *pst_Hit = AddScale(*A, *d, t);
    return 1;
}

void INT_ClosestPointOnSegment(const MATH_tdst_Vector* P, const MATH_tdst_Vector* A,
                               const MATH_tdst_Vector* B, const MATH_tdst_Vector* pst_AMinusP,
                               MATH_tdst_Vector* pst_Out) {
    (void)P;
    const MATH_tdst_Vector AB = Sub(*B, *A);
    const float f_Len2 = Dot(AB, AB);
    if (f_Len2 == 0.0f) {
        *pst_Out = *A;
        return;
    }
    // The caller supplies A - P, hence the minus sign. For A at the origin, B = (4,0,0) and P =
    // (1,2,0), the dot product is -4 and t = 4 / 16 = 0.25, giving (1,0,0). Values outside 0..1
    // are clamped to the nearer end.
    const float t = -Dot(*pst_AMinusP, AB) / f_Len2;
    if (t < 0.0f) {
        *pst_Out = *A;
    } else if (t > 1.0f) {
        *pst_Out = *B;
    } else {
        *pst_Out = AddScale(*A, AB, t);
    }
}

// ---------------------------------------------------------------------------
// Box helpers

void INT_OrientedBoxCorners(MATH_tdst_Vector* pst_Corners, const INT_tdst_OrientedBox* B) {
    // The order goes round the four corners on the negative side of axis 3, then round the four on
    // the positive side in the same sequence. The output array needs room for eight points.
    static constexpr float af_Signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                             {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int k = 0; k < 8; ++k) {
        MATH_tdst_Vector c = B->st_Center;
        c = AddScale(c, B->st_Axis1, af_Signs[k][0] * B->st_HalfExtents.x);
        c = AddScale(c, B->st_Axis2, af_Signs[k][1] * B->st_HalfExtents.y);
        c = AddScale(c, B->st_Axis3, af_Signs[k][2] * B->st_HalfExtents.z);
        pst_Corners[k] = c;
    }
}

namespace {
// Needs at least one point, since the first one seeds both extremes.
void BoundsOf(MATH_tdst_Vector* pst_Bounds, const MATH_tdst_Vector* pst_Points, int n) {
    MATH_tdst_Vector st_Max = pst_Points[0], st_Min = pst_Points[0];
    for (int i = 1; i < n; ++i) {
        st_Max = {MATH_fMax(st_Max.x, pst_Points[i].x), MATH_fMax(st_Max.y, pst_Points[i].y),
                  MATH_fMax(st_Max.z, pst_Points[i].z)};
        st_Min = {MATH_fMin(st_Min.x, pst_Points[i].x), MATH_fMin(st_Min.y, pst_Points[i].y),
                  MATH_fMin(st_Min.z, pst_Points[i].z)};
    }
    // The maximum comes first and the minimum second, and both public bounds functions pass this
    // order on to their callers.
    pst_Bounds[0] = st_Max;
    pst_Bounds[1] = st_Min;
}
}  // namespace

void INT_OrientedBoxBounds(MATH_tdst_Vector* pst_Bounds, const INT_tdst_OrientedBox* pst_Box) {
    MATH_tdst_Vector ast_Corners[8];
    INT_OrientedBoxCorners(ast_Corners, pst_Box);
    BoundsOf(pst_Bounds, ast_Corners, 8);
}

void INT_RectangleBounds(MATH_tdst_Vector* pst_Bounds, const INT_tdst_Rectangle* R) {
    const MATH_tdst_Vector P = R->st_Corner;
    const MATH_tdst_Vector ast_Points[4] = {
        P,
        AddScale(P, R->st_Edge1, 1.0f),
        AddScale(P, R->st_Edge2, 1.0f),
        AddScale(AddScale(P, R->st_Edge1, 1.0f), R->st_Edge2, 1.0f),
    };
    BoundsOf(pst_Bounds, ast_Points, 4);
}

// Returns the fraction of the segment at which the plane Normal . X = f_Distance is crossed, or -1
// if there is no crossing or the segment is parallel. With the plane z = 2, a start at z = 0 and a
// dir of 4 in z, t = 2 / 4 = 0.5.
float INT_SegmentPlane(const MATH_tdst_Vector* start, const MATH_tdst_Vector* dir, const INT_tdst_Plane* plane) {
    const float along = plane->f_Nx * dir->x + plane->f_Ny * dir->y + plane->f_Nz * dir->z;
    if (along == 0.0f) return -1.0f;
    const float from = plane->f_Nx * start->x + plane->f_Ny * start->y + plane->f_Nz * start->z;
    const float t = (plane->f_Distance - from) / along;
    return t >= 0.0f && t <= 1.0f ? t : -1.0f;
}
