/*
 * Checks the INT_ routines for points, boxes, spheres, cones, cylinders, rays, segments and
 * rectangles against answers worked out by hand, with each TEST standing on its own. The
 * axis-aligned against oriented box test is also run on random boxes: Obb builds the box,
 * AABBvsOBB unpacks it for the tested call, and ReferenceBoxesOverlap supplies the expected answer
 * in double precision. That reference takes its corners from INT_OrientedBoxCorners, so it depends
 * on a routine that the last test checks. Besides plain hits and misses, the expected values pin
 * down which boundaries count, what is written on a miss and which outputs may be null, so a
 * change in any of these breaks a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Maths/MathsTestSupport.h"

namespace {

using mathtest::V;
using mathtest::VecNear;

constexpr double kPi = std::numbers::pi;
const MATH_tdst_Vector kUp = V(0, 0, 1);

// Unit-sized single-precision geometry: 1e-5 is far below any wrong face,
// sign or axis.
constexpr double kTol = 1e-5;

TEST(IntPoint, PointInBoxAndSphere) {
    const MATH_tdst_Vector mn = V(0, 0, 0), mx = V(2, 3, 4);
    struct Case {
        MATH_tdst_Vector p;
        int inside;
    } cases[] = {{V(1, 1, 1), 1}, {V(2, 3, 4), 1}, {V(0, 1.5f, 0), 1},
                 {V(2.0001f, 1, 1), 0}, {V(1, -0.0001f, 1), 0}, {V(1, 1, 5), 0}};
    // Both bounds are inclusive: the point (2, 3, 4) is the maximum corner itself and counts as
    // inside, while x = 2.0001 or y = -0.0001 is already out.
    for (const auto& c : cases) EXPECT_EQ(INT_PointInBox(&mn, &mx, &c.p), c.inside) << c.p.x;

    const MATH_tdst_Vector centre = V(1, 1, 1), surface = V(2, 1, 1), near = V(1.99f, 1, 1);
    // The sphere is strict where the box is inclusive: a point at distance exactly 1 from the
    // centre is outside, and one at 0.99 is inside.
    EXPECT_EQ(INT_PointInSphere(&centre, 1.0f, &surface), 0);
    EXPECT_EQ(INT_PointInSphere(&centre, 1.0f, &near), 1);
}

TEST(IntPoint, PointInTransformedAndOrientedBox) {
    // A quarter turn about Z, then a move of (10, 0, 0).
    MATH_tdst_Matrix M = mathtest::Make(V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), V(10, 0, 0), {},
                                        MATH_Ci_TypeRotation | MATH_Ci_TypeTranslation);
    // The box is given in local space. Its x side of length 4 runs along world y after the quarter
    // turn, so mixing up the turn's direction or the axes moves the test point out of the box.
    const MATH_tdst_Vector mn = V(0, 0, 0), mx = V(4, 1, 1);
    // Local (3, 0.5, 0.5) is world (9.5, 3, 0.5).
    const MATH_tdst_Vector world = V(9.5f, 3, 0.5f), local = V(3, 0.5f, 0.5f);
    EXPECT_EQ(INT_PointInOrientedBox(&mn, &mx, &M, &world), 1);
    // Taking the local coordinates for world ones must fail. Undoing the move gives (-7, 0.5,
    // 0.5), and undoing the turn gives local y = 7, far outside 0..1.
    EXPECT_EQ(INT_PointInOrientedBox(&mn, &mx, &M, &local), 0);
    // The transformed form maps the point the other way before testing.
    const MATH_tdst_Vector p = V(-9.5f, -3, 0.5f);
    MATH_tdst_Matrix Inv;
    // INT_PointInOrientedBox takes the box's own matrix, but INT_PointInTransformedBox applies the
    // matrix it gets directly to the point. It therefore needs the inverse to bring a world point
    // into local space.
    MATH_InvertMatrix(&Inv, &M);
    EXPECT_EQ(INT_PointInTransformedBox(&mn, &mx, &world, &Inv), 1);
    // With M itself, (-9.5, -3, 0.5) is carried to (13, -9.5, 0.5), which misses the box. The
    // point (9.5, 3, 0.5) hits only because Inv takes it back to (3, 0.5, 0.5).
    EXPECT_EQ(INT_PointInTransformedBox(&mn, &mx, &p, &M), 0);
}

TEST(IntBox, AxisAlignedBoxesTouchingOverlap) {
    const MATH_tdst_Vector a0 = V(0, 0, 0), a1 = V(1, 1, 1);
    struct Case {
        MATH_tdst_Vector b0, b1;
        int overlap;
    } cases[] = {{V(1, 0, 0), V(2, 1, 1), 1},
                 {V(1.0001f, 0, 0), V(2, 1, 1), 0},
                 {V(0.5f, 0.5f, -3), V(0.6f, 0.6f, 3), 1},
                 {V(-1, -1, 1), V(0, 0, 2), 1},
                 {V(0, 2, 0), V(1, 3, 1), 0}};
    // Contact counts as overlap here, even when it is a single point: the fourth box meets the
    // unit box only at (0, 0, 1). The third is a thin column that passes right through, so neither
    // box holds a corner of the other.
    for (const auto& c : cases) {
        EXPECT_EQ(INT_AABBoxesOverlap(&a0, &a1, &c.b0, &c.b1), c.overlap) << c.b0.x;
    }
}

// Reference separating-axis test: project all corners on every candidate axis.
bool ReferenceBoxesOverlap(const MATH_tdst_Vector& mn, const MATH_tdst_Vector& mx,
                           const INT_tdst_OrientedBox& B) {
    std::array<std::array<double, 3>, 8> a{}, b{};
    MATH_tdst_Vector corners[8];
    // The corner order does not matter below, because only the smallest and largest projection of
    // each box is used.
    INT_OrientedBoxCorners(corners, &B);
    for (int k = 0; k < 8; ++k) {
        // The three low bits of k choose minimum or maximum per axis. For k = 5, binary 101, the
        // corner is (mx.x, mn.y, mx.z).
        a[k] = {k & 1 ? mx.x : mn.x, k & 2 ? mx.y : mn.y, k & 4 ? mx.z : mn.z};
        b[k] = {corners[k].x, corners[k].y, corners[k].z};
    }
    // Two convex boxes are apart exactly when one of 15 directions separates them: three face
    // normals of each box, plus nine cross products of one edge direction from each.
    std::array<std::array<double, 3>, 15> axes{};
    const MATH_tdst_Vector* u[3] = {&B.st_Axis1, &B.st_Axis2, &B.st_Axis3};
    int n = 0;
    for (int i = 0; i < 3; ++i) axes[n++] = {double(i == 0), double(i == 1), double(i == 2)};
    for (int j = 0; j < 3; ++j) axes[n++] = {u[j]->x, u[j]->y, u[j]->z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double e[3] = {double(i == 0), double(i == 1), double(i == 2)};
            axes[n++] = {e[1] * u[j]->z - e[2] * u[j]->y, e[2] * u[j]->x - e[0] * u[j]->z,
                         e[0] * u[j]->y - e[1] * u[j]->x};
        }
    }
    for (const auto& ax : axes) {
        // Parallel edges give a cross product near zero. Projections on it are only rounding noise
        // and could report a false gap, and the face normals already cover that direction.
        if (ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2] < 1e-12) continue;
        double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
        for (int k = 0; k < 8; ++k) {
            const double pa = a[k][0] * ax[0] + a[k][1] * ax[1] + a[k][2] * ax[2];
            const double pb = b[k][0] * ax[0] + b[k][1] * ax[1] + b[k][2] * ax[2];
            lo[0] = std::min(lo[0], pa), hi[0] = std::max(hi[0], pa);
            lo[1] = std::min(lo[1], pb), hi[1] = std::max(hi[1], pb);
        }
        // Touching intervals count as overlap here, while AABBvsOBB is expected to answer 0 for
        // touching faces. The exact-contact case in the test below therefore uses a literal
        // expected value instead of this function.
        if (hi[0] < lo[1] || hi[1] < lo[0]) return false;
    }
    return true;
}

// Builds a box from a rotation, a centre and half extents. The rows of R.L become the axes without
// being normalised, so R must be a pure rotation for the half extents to be true lengths.
INT_tdst_OrientedBox Obb(const mathtest::Affine& R, MATH_tdst_Vector centre,
                         MATH_tdst_Vector half) {
    INT_tdst_OrientedBox B;
    B.st_Center = centre;
    B.st_Axis1 = V(float(R.L[0][0]), float(R.L[0][1]), float(R.L[0][2]));
    B.st_Axis2 = V(float(R.L[1][0]), float(R.L[1][1]), float(R.L[1][2]));
    B.st_Axis3 = V(float(R.L[2][0]), float(R.L[2][1]), float(R.L[2][2]));
    B.st_HalfExtents = half;
    return B;
}

// Spreads the box over the separate arguments of the tested routine, so that it and the reference
// work from the same float values.
int AABBvsOBB(const MATH_tdst_Vector& mn, const MATH_tdst_Vector& mx,
              const INT_tdst_OrientedBox& B) {
    return INT_AABBoxOrientedBox(&mn, &mx, &B.st_Center, &B.st_Axis1, &B.st_Axis2, &B.st_Axis3,
                                 &B.st_HalfExtents);
}

TEST(IntBox, AxisAlignedAgainstOrientedBox) {
    const MATH_tdst_Vector mn = V(-1, -1, -1), mx = V(1, 1, 1);
    const mathtest::Affine I = mathtest::Affine::Identity();
    // Exactly touching faces do not overlap; a hair closer they do.
    EXPECT_EQ(AABBvsOBB(mn, mx, Obb(I, V(2, 0, 0), V(1, 1, 1))), 0);
    // The oriented box now starts at x = 0.999, just inside the other's face at 1.
    EXPECT_EQ(AABBvsOBB(mn, mx, Obb(I, V(1.999f, 0, 0), V(1, 1, 1))), 1);
    // A box turned 45 degrees about Z and about X, off the corner: only a
    // cross axis separates it.
    const mathtest::Affine R =
        mathtest::Rodrigues(1, 0, 0, kPi / 4).Then(mathtest::Rodrigues(0, 0, 1, kPi / 4));
    const INT_tdst_OrientedBox corner = Obb(R, V(2.2f, 2.2f, 0), V(0.2f, 0.2f, 3));
    // The expected value comes from the reference, not from a literal, so this line checks that
    // the two methods agree on the turned box.
    EXPECT_EQ(AABBvsOBB(mn, mx, corner), ReferenceBoxesOverlap(mn, mx, corner) ? 1 : 0);

    // The fixed seed makes a run repeatable, but only with one toolchain: the engine's sequence is
    // standardised, whereas the distributions' results are left to the library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(-3, 3), ext(0.1, 1.5), ang(-kPi, kPi);
    int overlaps = 0, total = 0;
    for (int i = 0; i < 2000; ++i) {
        double ax[3] = {pos(rng), pos(rng), pos(rng)};
        const double len = std::sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
        // The axis is divided by its length because an axis-angle rotation needs a unit axis.
        // Otherwise the rows would be no rotation, and the axes that Obb builds would not be unit
        // vectors.
        const mathtest::Affine rot =
            mathtest::Rodrigues(ax[0] / len, ax[1] / len, ax[2] / len, ang(rng));
        // The order in which function arguments are evaluated is unspecified, so another compiler
        // may give the drawn numbers to different coordinates. The index printed on failure names
        // the same box only within one build.
        const INT_tdst_OrientedBox B =
            Obb(rot, V(float(pos(rng)), float(pos(rng)), float(pos(rng))),
                V(float(ext(rng)), float(ext(rng)), float(ext(rng))));
        const bool ref = ReferenceBoxesOverlap(mn, mx, B);
        EXPECT_EQ(AABBvsOBB(mn, mx, B), ref ? 1 : 0) << i;
        overlaps += ref;
        ++total;
    }
    // Both answers are exercised.
    EXPECT_GT(overlaps, total / 10);
    // With 2000 boxes, the overlaps must number more than 200 and fewer than 1800. A routine that
    // gave one constant answer could otherwise pass on a lopsided sample.
    EXPECT_LT(overlaps, total - total / 10);
}

TEST(IntBox, TransformedBoxUsesTheMatrixScale) {
    const MATH_tdst_Vector mn = V(0, 0, 0), mx = V(2, 2, 2);
    const MATH_tdst_Vector lmn = V(-1, -1, -1), lmx = V(1, 1, 1);
    MATH_tdst_Matrix M = mathtest::Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(3.5f, 1, 1), {},
                                        MATH_Ci_TypeTranslation);
    EXPECT_EQ(INT_AABBoxTransformedBox(&mn, &mx, &lmn, &lmx, &M), 0);  // spans 2.5..4.5
    // The type bit and the three factors are set together. The half size grows from 1 to 2 around
    // the unchanged centre at x = 3.5, so the near side moves from 2.5 to 1.5 and passes the box's
    // face at 2.
    M.ul_Type |= MATH_Ci_TypeScale;
    M.Sx = M.Sy = M.Sz = 2;
    EXPECT_EQ(INT_AABBoxTransformedBox(&mn, &mx, &lmn, &lmx, &M), 1);  // spans 1.5..5.5
    // The local centre is carried by the matrix, rotation included.
    M = mathtest::Make(V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), V(0, 0, 0), {},
                       MATH_Ci_TypeRotation);
    const MATH_tdst_Vector offMn = V(4, -6, 0), offMx = V(6, -4, 2);  // local centre (5,-5,1)
    // This box surrounds (-5, -5, 1), where the local centre would land if the turn were applied
    // backwards. The correct turn sends (5, -5, 1) to (5, 5, 1), so a hit here would reveal an
    // inverted rotation.
    const MATH_tdst_Vector far = V(-6, -6, 0), farMx = V(-4, -4, 2);
    EXPECT_EQ(INT_AABBoxTransformedBox(&far, &farMx, &offMn, &offMx, &M), 0);
    const MATH_tdst_Vector hitMn = V(4, 4, 0), hitMx = V(6, 6, 2);  // world (5, 5, 1)
    EXPECT_EQ(INT_AABBoxTransformedBox(&hitMn, &hitMx, &offMn, &offMx, &M), 1);
}

TEST(IntSphere, SphereTests) {
    const MATH_tdst_Vector a = V(0, 0, 0), b = V(3, 0, 0);
    EXPECT_EQ(INT_SphereSphere(&a, 1, &b, 2), 0);  // touching
    EXPECT_EQ(INT_SphereSphere(&a, 1.001f, &b, 2), 1);

    // Near a corner: the per-axis test accepts, the true distance rejects.
    const MATH_tdst_Vector mn = V(0, 0, 0), mx = V(1, 1, 1), c = V(1.5f, 1.5f, 1.5f);
    // The centre lies 0.5 beyond the box on each axis, which is below 0.6, so three separate
    // comparisons accept it. INT_SphereAABBox measures the diagonal and refuses.
    EXPECT_EQ(INT_SphereAABBoxOverlap(&c, 0.6f, &mn, &mx), 1);
    EXPECT_EQ(INT_SphereAABBox(&c, 0.6f, &mn, &mx), 0);
    EXPECT_EQ(INT_SphereAABBox(&c, 0.9f, &mn, &mx), 1);  // sqrt(0.75) = 0.866
    const MATH_tdst_Vector side = V(1.5f, 0.5f, 0.5f);
    EXPECT_EQ(INT_SphereAABBoxOverlap(&side, 0.4f, &mn, &mx), 0);
    EXPECT_EQ(INT_SphereAABBox(&side, 0.5f, &mn, &mx), 0);  // exactly touching
    EXPECT_EQ(INT_SphereAABBox(&side, 0.51f, &mn, &mx), 1);

    // The starting value (9, 9, 9) is no possible answer, so the next check proves that the
    // routine wrote the point. That point is the centre clamped to the box.
    MATH_tdst_Vector closest = V(9, 9, 9);
    EXPECT_EQ(INT_SphereAABBoxClosest(&c, 0.6f, &mn, &mx, &closest), 0);
    EXPECT_TRUE(VecNear(closest, V(1, 1, 1), 0));  // written on a miss too
    EXPECT_EQ(INT_SphereAABBoxClosest(&side, 0.6f, &mn, &mx, &closest), 1);
    EXPECT_TRUE(VecNear(closest, V(1, 0.5f, 0.5f), 0));
    const MATH_tdst_Vector in = V(0.2f, 0.3f, 0.4f);
    // With the centre inside the box the distance is zero, so even a small radius hits. The
    // closest-point output may be null.
    EXPECT_EQ(INT_SphereAABBoxClosest(&in, 0.1f, &mn, &mx, nullptr), 1);
}

TEST(IntSphere, SphereCone) {
    const MATH_tdst_Vector apex = V(0, 0, 0), axis = V(1, 0, 0);
    // The half angle is 30 degrees. The centre (5, 5, 0) lies at 45 degrees and 7.071 from the
    // apex, so it is 7.071 * sin(15 degrees) = 1.83 from the surface: radius 1 misses and 2
    // reaches.
    const float half = float(kPi / 6);
    struct Case {
        const char* what;
        MATH_tdst_Vector c;
        float r;
        int hit;
    } cases[] = {
        {"on the axis", V(5, 0, 0), 1, 1},
        {"outside, 1.83 from the surface", V(5, 5, 0), 1, 0},
        {"outside, radius reaches", V(5, 5, 0), 2, 1},
        {"beside the apex, 0.866 away", V(0, 1, 0), 0.6f, 0},
        {"beside the apex, reaches", V(0, 1, 0), 0.9f, 1},
        {"behind, containing the apex", V(-0.5f, 0, 0), 1, 1},
        {"behind, not containing it", V(-2, 0, 0), 1, 0},
    };
    for (const auto& c : cases) {
        // The expected answers follow from the apex, the axis and the half angle alone; 123.0f is
        // the same in every case.
        EXPECT_EQ(INT_SphereCone(&c.c, c.r, &apex, &axis, 123.0f, half), c.hit) << c.what;
    }
}

TEST(IntCylinder, CylinderAgainstCylinderSphereAndBox) {
    const MATH_tdst_Vector a = V(0, 0, 0);
    struct Case {
        MATH_tdst_Vector b;
        int hit;
    } cyl[] = {{V(3, 0, 0), 1}, {V(3.01f, 0, 0), 0}, {V(2, 2, 0), 1},
               {V(0, 0, 5), 1}, {V(0, 0, 5.01f), 0}};
    // Radii 1 and 2 and half heights 2 and 3 are added and compared inclusively: a gap of 3 across
    // or 5 along z still hits. The offset (2, 2, 0) is 2.83 long, so the horizontal test uses true
    // distance.
    for (const auto& c : cyl) {
        EXPECT_EQ(INT_CylinderCylinder(&a, 1, 2, &c.b, 2, 3), c.hit) << c.b.x << "," << c.b.z;
    }

    struct SphereCase {
        MATH_tdst_Vector c;
        float r;
        int hit;
    } sph[] = {
        {V(0, 0, 2.5f), 0.5f, 1},      // just above the top, touching
        {V(0, 0, 2.6f), 0.5f, 0},
        {V(0.5f, 0, -2.4f), 0.5f, 1},  // below the bottom
        {V(1.4f, 0, 0), 0.5f, 1},      // beside, within the slab
        {V(1.6f, 0, 0), 0.5f, 0},
        {V(1.4f, 0, 2.4f), 0.5f, 1},   // by the rim: horizontal and vertical tests only
    };
    // The last case is accepted although the sphere misses the solid: 1.4 <= 1.5 and 2.4 <= 2.5
    // pass separately, yet the rim is sqrt(0.4^2 + 0.4^2) = 0.57 away, more than the radius 0.5.
    for (const auto& c : sph) EXPECT_EQ(INT_CylinderSphere(&a, 1, 2, &c.c, c.r), c.hit) << c.c.z;

    const MATH_tdst_Vector mn = V(0, 0, 0), mx = V(2, 2, 2);
    struct BoxCase {
        const char* what;
        MATH_tdst_Vector c;
        float limit;
        int hit;
    } box[] = {
        {"inside the footprint", V(1, 1, 1), 0.5f, 1},
        {"beside a face within the radius", V(2.4f, 1, 1), 0.5f, 1},
        {"beside a face beyond it", V(2.6f, 1, 1), 0.5f, 0},
        {"by an edge, per-axis near, truly far", V(2.4f, 2.4f, 1), 0.5f, 0},
        {"by an edge, truly near", V(2.3f, 2.3f, 1), 0.5f, 1},
        {"too high for the limit", V(1, 1, 2.6f), 1.5f, 0},
        {"high but within the limit", V(1, 1, 2.4f), 1.5f, 1},
    };
    // The footprint uses true distance, so an offset of (0.4, 0.4) is 0.57 and misses while (0.3,
    // 0.3) is 0.42 and hits. The limit fits a comparison with the box's middle height z = 1: a
    // difference of 1.6 exceeds 1.5, and 1.4 does not.
    for (const auto& c : box) {
        EXPECT_EQ(INT_CylinderAABBox(&c.c, 0.5f, c.limit, &mn, &mx), c.hit) << c.what;
    }
}

TEST(IntRay, RayAgainstBox) {
    const INT_tdst_Box box{V(0, 0, 0), V(2, 2, 2)};
    MATH_tdst_Vector hit;
    float dist;

    const MATH_tdst_Vector inside = V(1, 1, 1), dx = V(1, 0, 0);
    // A start inside the box is reported with result 1, distance -1 and the origin as hit point.
    // Callers must handle that -1 before using the distance as a length.
    EXPECT_EQ(INT_RayAABBox(&inside, &dx, &box, &hit, 10, &dist), 1);
    EXPECT_EQ(dist, -1.0f);
    EXPECT_TRUE(VecNear(hit, inside, 0));

    // The result names the axis of the face entered: 2 for x, 3 for y, 4 for z. Distances count in
    // units of the direction's length: the z case covers 1 with a direction of length 2 and
    // reports 0.5.
    struct Case {
        const char* what;
        MATH_tdst_Vector o, d;
        float maxDist;
        int result;
        float dist;
        MATH_tdst_Vector hit;
    } cases[] = {
        {"x face", V(-3, 1, 1), V(1, 0, 0), 10, 2, 3, V(0, 1, 1)},
        {"max y face", V(1, 5, 1.5f), V(0, -1, 0), 10, 3, 3, V(1, 2, 1.5f)},
        {"z face", V(0.5f, 0.5f, -1), V(0, 0, 2), 10, 4, 0.5f, V(0.5f, 0.5f, 0)},
        {"edge: x wins the tie", V(-1, -1, 1), V(1, 1, 0), 10, 2, 1, V(0, 0, 1)},
        {"slanted through y", V(1, -2, 1), V(0.25f, 1, 0), 10, 3, 2, V(1.5f, 0, 1)},
    };
    for (const auto& c : cases) {
        // Reset for each case, so a hit point left over from the previous one cannot pass.
        hit = V(9, 9, 9);
        EXPECT_EQ(INT_RayAABBox(&c.o, &c.d, &box, &hit, c.maxDist, &dist), c.result) << c.what;
        EXPECT_FLOAT_EQ(dist, c.dist) << c.what;
        EXPECT_TRUE(VecNear(hit, c.hit, kTol)) << c.what;
    }

    // Outside the range of an axis it does not move along: always a miss.
    const MATH_tdst_Vector above = V(-1, 1, 3);
    EXPECT_EQ(INT_RayAABBox(&above, &dx, &box, nullptr, 100, nullptr), 0);
    const MATH_tdst_Vector beside = V(1, 1, 3);
    EXPECT_EQ(INT_RayAABBox(&beside, &dx, &box, nullptr, 100, nullptr), 0);
    // Pointing away, or too short.
    const MATH_tdst_Vector left = V(-3, 1, 1), back = V(-1, 0, 0);
    EXPECT_EQ(INT_RayAABBox(&left, &back, &box, nullptr, 100, nullptr), 0);
    // The box is 3 away and the limit 2.9, so the call fails; the marker 77 shows that the
    // distance is left alone in this kind of miss.
    dist = 77;
    EXPECT_EQ(INT_RayAABBox(&left, &dx, &box, nullptr, 2.9f, &dist), 0);
    EXPECT_EQ(dist, 77.0f);
    // Entry plane reached but the point misses the face: the distance was
    // already written.
    const MATH_tdst_Vector skew = V(1, 4, 0);
    // The x plane is reached at t = 3 and the y plane at 5/4 = 1.25. At t = 3 the ray is at y = -5
    // + 12 = 7, far above the face's 0..2.
    const MATH_tdst_Vector o = V(-3, -5, 1);
    EXPECT_EQ(INT_RayAABBox(&o, &skew, &box, nullptr, 100, &dist), 0);
    EXPECT_FLOAT_EQ(dist, 3.0f);  // the x plane, the later of the two entries
}

TEST(IntRay, RayAgainstSphere) {
    const INT_tdst_Sphere s{V(0, 0, 0), 1};
    const MATH_tdst_Vector dx = V(1, 0, 0);
    MATH_tdst_Vector hit = V(9, 9, 9);
    float dist = 0;

    const MATH_tdst_Vector inside = V(0.5f, 0, 0);
    // As with the box, a start inside gives 1 and -1, but here the hit point is left untouched.
    // Callers must not read it after a distance of -1.
    EXPECT_EQ(INT_RaySphere(&inside, &dx, &s, &hit, 10, &dist), 1);
    EXPECT_EQ(dist, -1.0f);
    EXPECT_TRUE(VecNear(hit, V(9, 9, 9), 0));  // not written

    const MATH_tdst_Vector o = V(-5, 0.6f, 0);
    EXPECT_EQ(INT_RaySphere(&o, &dx, &s, &hit, 10, &dist), 1);
    EXPECT_NEAR(dist, 4.2f, kTol);  // 5 - sqrt(1 - 0.36)
    EXPECT_TRUE(VecNear(hit, V(-0.8f, 0.6f, 0), kTol));
    // The limit 4 lies below the entry at 4.2, so the result is 0 although the distance has been
    // updated. Only the return value tells whether it may be used.
    EXPECT_EQ(INT_RaySphere(&o, &dx, &s, nullptr, 4.0f, &dist), 0);
    EXPECT_NEAR(dist, 4.2f, kTol);  // written before the limit

    const MATH_tdst_Vector miss = V(-5, 1.1f, 0), away = V(-1, 0, 0);
    EXPECT_EQ(INT_RaySphere(&miss, &dx, &s, nullptr, 10, &dist), 0);
    EXPECT_EQ(INT_RaySphere(&o, &away, &s, nullptr, 10, &dist), 0);

    // On the surface pointing away: a hit behind, at a negative distance.
    const MATH_tdst_Vector onSurface = V(1, 0, 0);
    // The line crosses the sphere at t = -2 and t = 0. The exit is not behind the origin, so this
    // counts as a hit, and the entry is what gets reported.
    EXPECT_EQ(INT_RaySphere(&onSurface, &dx, &s, &hit, 10, &dist), 1);
    EXPECT_FLOAT_EQ(dist, -2.0f);
}

TEST(IntRay, RayAgainstCylinder) {
    const MATH_tdst_Vector base = V(0, 0, 0), dx = V(1, 0, 0);
    MATH_tdst_Vector hit;
    float dist = 0, axial = 99;

    const MATH_tdst_Vector o = V(-5, 0, 0.5f);
    EXPECT_EQ(INT_RayCylinder(&o, &dx, &base, &kUp, 1, 2, 10, &dist, &hit, &axial), 1);
    EXPECT_FLOAT_EQ(dist, 4);
    EXPECT_TRUE(VecNear(hit, V(-1, 0, 0.5f), kTol));
    EXPECT_FLOAT_EQ(axial, 0.5f);

    // Above the half height: no hit, but distance and point are written.
    const MATH_tdst_Vector high = V(-5, 0, 3);
    // A marker again: the axial height must stay as it was when the side is hit beyond the half
    // height of 2.
    axial = 99;
    EXPECT_EQ(INT_RayCylinder(&high, &dx, &base, &kUp, 1, 2, 10, &dist, &hit, &axial), 0);
    EXPECT_TRUE(VecNear(hit, V(-1, 0, 3), kTol));
    EXPECT_EQ(axial, 99.0f);

    // Along the axis, or starting inside: never.
    const MATH_tdst_Vector down = V(0, 0, -1), above = V(0.2f, 0, 5);
    hit = V(9, 9, 9);
    EXPECT_EQ(INT_RayCylinder(&above, &down, &base, &kUp, 1, 2, 10, &dist, &hit, &axial), 0);
    EXPECT_TRUE(VecNear(hit, V(0, 0, 0), 0));  // cleared first
    const MATH_tdst_Vector in = V(0.2f, 0, 0);
    EXPECT_EQ(INT_RayCylinder(&in, &dx, &base, &kUp, 1, 2, 10, &dist, &hit, &axial), 0);
    EXPECT_EQ(INT_RayCylinder(&o, &dx, &base, &kUp, 1, 2, 3.9f, &dist, nullptr, nullptr), 0);

    // Slanted ray: entry at t = 10/3, height 1/3.
    const MATH_tdst_Vector slantO = V(-3, 0, 3), slant = V(0.6f, 0, -0.8f);
    EXPECT_EQ(INT_RayCylinder(&slantO, &slant, &base, &kUp, 1, 2, 10, &dist, &hit, &axial), 1);
    EXPECT_NEAR(dist, 10.0 / 3, kTol);
    EXPECT_NEAR(axial, 1.0 / 3, kTol);

    // From the base: the span is 0..height.
    EXPECT_EQ(INT_RayCylinderFromBase(&o, &dx, &base, &kUp, 1, 2, 10, &dist, &hit, &axial), 1);
    const MATH_tdst_Vector low = V(-5, 0, -0.5f);
    // The same ray at z = -0.5 lies within -2..2 around the base, but below the span 0..2 used by
    // the FromBase form.
    EXPECT_EQ(INT_RayCylinder(&low, &dx, &base, &kUp, 1, 2, 10, &dist, &hit, &axial), 1);
    EXPECT_EQ(INT_RayCylinderFromBase(&low, &dx, &base, &kUp, 1, 2, 10, &dist, &hit, &axial), 0);
}

TEST(IntSegment, SegmentAgainstSphere) {
    const MATH_tdst_Vector c = V(0, 0, 0);
    float t1 = -9, t2 = -9;
    MATH_tdst_Vector p1, p2;

    const MATH_tdst_Vector a = V(-2, 0, 0), b = V(2, 0, 0);
    // The two parameters are fractions of the segment, not lengths. It runs from x = -2 to 2, so
    // the exit at x = 1 is 3/4 and the entry at x = -1 is 1/4.
    EXPECT_EQ(INT_SegmentSphere(&a, &b, &c, 1, &t1, &t2, &p1, &p2), 2);
    EXPECT_FLOAT_EQ(t1, 0.75f);  // exit first
    EXPECT_FLOAT_EQ(t2, 0.25f);
    EXPECT_TRUE(VecNear(p1, V(1, 0, 0), kTol));
    EXPECT_TRUE(VecNear(p2, V(-1, 0, 0), kTol));

    // Starting inside: one crossing, the exit.
    const MATH_tdst_Vector in = V(0, 0, 0);
    EXPECT_EQ(INT_SegmentSphere(&in, &b, &c, 1, &t1, &t2, &p1, &p2), 1);
    EXPECT_FLOAT_EQ(t1, 0.5f);
    EXPECT_TRUE(VecNear(p1, V(1, 0, 0), kTol));
    // Ending inside: the entry moves into the first outputs.
    EXPECT_EQ(INT_SegmentSphere(&a, &in, &c, 1, &t1, &t2, &p1, nullptr), 1);
    // The first outputs can thus hold either an entry or an exit when the count is 1; here it is
    // the entry at x = -1, halfway from -2 to 0.
    EXPECT_FLOAT_EQ(t1, 0.5f);
    EXPECT_TRUE(VecNear(p1, V(-1, 0, 0), kTol));

    // Tangent: one touching point.
    const MATH_tdst_Vector ta = V(-2, 1, 0), tb = V(2, 1, 0);
    EXPECT_EQ(INT_SegmentSphere(&ta, &tb, &c, 1, &t1, &t2, &p1, &p2), 1);
    EXPECT_FLOAT_EQ(t1, 0.5f);
    EXPECT_TRUE(VecNear(p1, V(0, 1, 0), kTol));

    // Too short, missing, or stopping before the sphere.
    const MATH_tdst_Vector s0 = V(0.5f, 0.5f, 0), s1 = V(0.505f, 0.5f, 0);
    EXPECT_EQ(INT_SegmentSphere(&s0, &s1, &c, 1, &t1, &t2, &p1, &p2), 0);
    const MATH_tdst_Vector ma = V(-2, 1.5f, 0), mb = V(2, 1.5f, 0);
    EXPECT_EQ(INT_SegmentSphere(&ma, &mb, &c, 1, &t1, &t2, &p1, &p2), 0);
    // The entry would lie at twice the segment's length, so it is dropped.
    const MATH_tdst_Vector short1 = V(-1.5f, 0, 0);
    EXPECT_EQ(INT_SegmentSphere(&a, &short1, &c, 1, &t1, &t2, nullptr, nullptr), 0);
}

TEST(IntSegment, SegmentAgainstOrientedBox) {
    INT_tdst_OrientedBox B{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)};
    struct Case {
        const char* what;
        MATH_tdst_Vector start, vec;
        int hit;
    } cases[] = {
        {"through the middle", V(-3, 0, 0), V(6, 0, 0), 1},
        {"stops short", V(-3, 0, 0), V(1.9f, 0, 0), 0},
        {"past a corner: only the cross axis separates", V(0, 2.5f, 0), V(2.5f, -2.5f, 0), 0},
        {"across the corner", V(0, 1.5f, 0), V(1.5f, -1.5f, 0), 1},
        {"parallel to an axis, outside", V(3, 0, -5), V(0, 0, 10), 0},
        {"parallel to an axis, inside", V(0.5f, 0, -5), V(0, 0, 10), 1},
        {"inside entirely", V(-0.1f, 0, 0), V(0.2f, 0.1f, 0), 1},
    };
    // In the corner cases the segment lies on x + y = 2.5 or x + y = 1.5, and the box's corner has
    // x + y = 2. Both pass the x and y interval checks, so only the diagonal direction tells them
    // apart.
    for (const auto& c : cases) EXPECT_EQ(INT_SegmentOrientedBox(&c.start, &c.vec, &B), c.hit) << c.what;

    // A turned box: the same segment seen in its frame.
    const mathtest::Affine R = mathtest::Rodrigues(0, 0, 1, kPi / 4);
    B = Obb(R, V(10, 0, 0), V(1, 1, 1));
    const MATH_tdst_Vector s = V(10, -3, 0), v = V(0, 6, 0);
    EXPECT_EQ(INT_SegmentOrientedBox(&s, &v, &B), 1);
    const MATH_tdst_Vector s2 = V(11.5f, -3, 0);  // beyond the diagonal's 1.414
    EXPECT_EQ(INT_SegmentOrientedBox(&s2, &v, &B), 0);
}

TEST(IntSegment, SegmentAgainstRectangleAndPlane) {
    const INT_tdst_Rectangle R{V(0, 0, 0), V(0, 0, 1), V(2, 0, 0), V(0, 3, 0)};
    const MATH_tdst_Vector down = V(0, 0, -2);
    struct Case {
        const char* what;
        MATH_tdst_Vector start;
        int hit;
    } cases[] = {
        {"inside", V(1, 1, 1), 1},
        {"on the corner's first edge", V(1, 0, 1), 1},
        {"on the corner's second edge", V(0, 1, 1), 1},
        {"on the corner", V(0, 0, 1), 1},
        {"on the far edge of edge 1", V(2, 1, 1), 0},
        {"on the far edge of edge 2", V(1, 3, 1), 0},
        {"outside", V(-0.1f, 1, 1), 0},
        {"does not reach the plane", V(1, 1, 2.5f), 0},
        {"ends exactly on the plane", V(1, 1, 2), 1},
    };
    // The two edges through the corner belong to the rectangle and the two opposite ones do not,
    // so rectangles laid side by side the same way do not both claim a shared border. The
    // segment's end on the plane does count.
    for (const auto& c : cases) EXPECT_EQ(INT_SegmentRectangle(&c.start, &down, &R), c.hit) << c.what;
    const MATH_tdst_Vector along = V(1, 0, 0), p = V(1, 1, 0);
    EXPECT_EQ(INT_SegmentRectangle(&p, &along, &R), 0);  // parallel

    const MATH_tdst_Vector P = V(0, 0, 1), n = V(0, 0, 2), a = V(3, 4, 3);
    MATH_tdst_Vector hit = V(9, 9, 9);
    // The plane's normal has length 2, which must not change the result: t = (2 * 2) / (2 * 2) =
    // 1, so the segment ends exactly on the plane, and that is a hit.
    EXPECT_EQ(INT_SegmentPlaneHit(&a, &down, &P, &n, &hit), 1);
    EXPECT_TRUE(VecNear(hit, V(3, 4, 1), kTol));
    const MATH_tdst_Vector end = V(3, 4, 1), d1 = V(0, 0, -1);
    EXPECT_EQ(INT_SegmentPlaneHit(&end, &d1, &P, &n, nullptr), 1);  // starting on it
    const MATH_tdst_Vector high = V(3, 4, 3.5f);
    EXPECT_EQ(INT_SegmentPlaneHit(&high, &down, &P, &n, &hit), 0);
    EXPECT_EQ(INT_SegmentPlaneHit(&a, &along, &P, &n, &hit), 0);
}

TEST(IntSegment, ClosestPointOnSegment) {
    const MATH_tdst_Vector A = V(1, 1, 1), B = V(5, 1, 1);
    struct Case {
        MATH_tdst_Vector P, expected;
    } cases[] = {{V(3, 4, -2), V(3, 1, 1)}, {V(0, 0, 0), A}, {V(7, 2, 3), B}, {V(5, 9, 1), B}};
    for (const auto& c : cases) {
        MATH_tdst_Vector AmP, out;
        // The routine takes the vector between A and P as an argument, so the caller must compute
        // it anew for each P.
        MATH_SubVector(&AmP, &A, &c.P);
        INT_ClosestPointOnSegment(&c.P, &A, &B, &AmP, &out);
        EXPECT_TRUE(VecNear(out, c.expected, kTol)) << c.P.x;
    }
    MATH_tdst_Vector out;
    const MATH_tdst_Vector P = V(3, 3, 3);
    MATH_tdst_Vector AmP;
    MATH_SubVector(&AmP, &A, &P);
    // Both ends coincide, so the segment's squared length is zero and cannot serve as a divisor;
    // the answer must be A exactly, hence the zero tolerance.
    INT_ClosestPointOnSegment(&P, &A, &A, &AmP, &out);
    EXPECT_TRUE(VecNear(out, A, 0));
}

TEST(IntBox, CornersAndBoundsOrder) {
    const INT_tdst_OrientedBox B{V(10, 20, 30), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 2, 3)};
    MATH_tdst_Vector c[8];
    INT_OrientedBoxCorners(c, &B);
    // The corners run round the low z face and then round the high one. This differs from the bit
    // order used in ReferenceBoxesOverlap, where corner 2 would be (9, 22, 27) rather than (11,
    // 22, 27).
    const MATH_tdst_Vector expected[8] = {V(9, 18, 27),  V(11, 18, 27), V(11, 22, 27),
                                          V(9, 22, 27),  V(9, 18, 33),  V(11, 18, 33),
                                          V(11, 22, 33), V(9, 22, 33)};
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(VecNear(c[k], expected[k], 0)) << k;

    MATH_tdst_Vector bounds[2];
    INT_OrientedBoxBounds(bounds, &B);
    EXPECT_TRUE(VecNear(bounds[0], V(11, 22, 33), 0));  // maximum first
    EXPECT_TRUE(VecNear(bounds[1], V(9, 18, 27), 0));
    const mathtest::Affine R = mathtest::Rodrigues(0, 0, 1, kPi / 4);
    const INT_tdst_OrientedBox turned = Obb(R, V(0, 0, 0), V(1, 1, 1));
    INT_OrientedBoxBounds(bounds, &turned);
    const float r2 = float(std::sqrt(2.0));
    EXPECT_TRUE(VecNear(bounds[0], V(r2, r2, 1), kTol));
    EXPECT_TRUE(VecNear(bounds[1], V(-r2, -r2, -1), kTol));

    // The corners are (1, 1), (3, 0), (2, 3) and (4, 2), so neither bound is itself a corner.
    // Taking two opposite corners as bounds would fail here.
    const INT_tdst_Rectangle rect{V(1, 1, 0), V(0, 0, 1), V(2, -1, 0), V(1, 2, 0)};
    INT_RectangleBounds(bounds, &rect);
    EXPECT_TRUE(VecNear(bounds[0], V(4, 3, 0), 0));
    EXPECT_TRUE(VecNear(bounds[1], V(1, 0, 0), 0));
}

}  // namespace
