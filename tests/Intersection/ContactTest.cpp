/*
 * Checks the INT_ routines that work on triangles and those that return a contact point, a normal
 * or flags for still and moving spheres. Tables of hand-worked cases cover the boundaries, the
 * flag values and the outputs left behind by a miss. For sphere against triangle and triangle
 * against box, random shapes are also compared with RefDistance and RefTriangleBox, which compute
 * the answer in double precision by other means. The hand-worked tests share the triangle T0, T1,
 * T2 and its normal kUp, whose winding and direction must agree. Several outputs are written even
 * when the result is 0, so the return value has to be read first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Maths/MathsTestSupport.h"

namespace {

using mathtest::V;
using mathtest::VecNear;

constexpr double kTol = 1e-5;
const MATH_tdst_Vector kUp = V(0, 0, 1);

// Counter-clockwise seen from +z.
const MATH_tdst_Vector T0 = V(0, 0, 0), T1 = V(2, 0, 0), T2 = V(0, 2, 0);

TEST(IntTriangle, PointInTriangleAndItsFailingEdge) {
    // Edge 0 runs from V0 to V1, edge 1 from V1 to V2 and edge 2 from V2 to V0. The point (2, 2)
    // has x + y = 4, beyond the slanted edge x + y = 2, so it reports edge 1.
    struct Case {
        const char* what;
        MATH_tdst_Vector p;
        int inside;
        int edge;
    } cases[] = {
        {"inside", V(0.5f, 0.5f, 0), 1, -1},
        {"on the edge V1V2 (cross product +0)", V(1, 1, 0), 1, -1},
        {"beyond edge 0", V(1, -1, 0), 0, 0},
        {"beyond edge 1", V(2, 2, 0), 0, 1},
        {"beyond edge 2", V(-1, 1, 0), 0, 2},
    };
    for (const auto& c : cases) {
        // The marker 77 is no edge number. It must survive when the point is inside, because the
        // edge is written only on failure.
        uint8_t edge = 77;
        EXPECT_EQ(INT_PointInTriangle(&c.p, &T0, &T1, &T2, &kUp, &edge), c.inside) << c.what;
        EXPECT_EQ(edge, c.inside ? 77 : c.edge) << c.what;
    }
    // The same triangle wound the other way with a downward normal: the
    // point on the shared edge now fails on the +0 sign.
    const MATH_tdst_Vector down = V(0, 0, -1), p = V(1, 1, 0);
    uint8_t edge = 77;
    // With T0, T2, T1 the slanted side is still edge 1, now walked the other way. A point on a
    // side can therefore be inside for one winding and outside for the other.
    EXPECT_EQ(INT_PointInTriangle(&p, &T0, &T2, &T1, &down, &edge), 0);
    EXPECT_EQ(edge, 1);
    const MATH_tdst_Vector q = V(0.5f, 0.5f, 0);
    EXPECT_EQ(INT_PointInTriangle(&q, &T0, &T2, &T1, &down, nullptr), 1);

    // Other dominant axes: a triangle in the x = 3 plane and one in y = 0.
    const MATH_tdst_Vector A0 = V(3, 0, 0), A1 = V(3, 2, 0), A2 = V(3, 0, 2), nx = V(1, 0, 0);
    // In the plane x = 3 the triangle covers y + z <= 2: (0.5, 0.5) sums to 1 and is inside, (1.5,
    // 1.5) sums to 3 and is out.
    const MATH_tdst_Vector in = V(3, 0.5f, 0.5f), out = V(3, 1.5f, 1.5f);
    EXPECT_EQ(INT_PointInTriangle(&in, &A0, &A1, &A2, &nx, nullptr), 1);
    EXPECT_EQ(INT_PointInTriangle(&out, &A0, &A1, &A2, &nx, nullptr), 0);
    // The vertices go along z first and then along x, because (0, 0, 2) cross (2, 0, 0) is (0, 4,
    // 0). This keeps the winding in step with the normal +y.
    const MATH_tdst_Vector B0 = V(0, 0, 0), B1 = V(0, 0, 2), B2 = V(2, 0, 0), ny = V(0, 1, 0);
    const MATH_tdst_Vector inB = V(0.5f, 0, 0.5f), outB = V(-0.5f, 0, 0.5f);
    EXPECT_EQ(INT_PointInTriangle(&inB, &B0, &B1, &B2, &ny, nullptr), 1);
    EXPECT_EQ(INT_PointInTriangle(&outB, &B0, &B1, &B2, &ny, nullptr), 0);
}

TEST(IntTriangle, SegmentTriangleEndsDoNotCount) {
    struct Case {
        const char* what;
        MATH_tdst_Vector a, b;
        int hit;
    } cases[] = {
        {"crossing inside", V(0.5f, 0.5f, 1), V(0.5f, 0.5f, -1), 1},
        {"crossing upwards", V(0.5f, 0.5f, -1), V(0.5f, 0.5f, 3), 1},
        {"ending on the face", V(0.5f, 0.5f, 1), V(0.5f, 0.5f, 0), 0},
        {"starting on the face", V(0.5f, 0.5f, 0), V(0.5f, 0.5f, -1), 0},
        {"parallel", V(0, 0, 1), V(1, 1, 1), 0},
        {"short of the plane", V(0.5f, 0.5f, 2), V(0.5f, 0.5f, 1), 0},
    };
    for (const auto& c : cases) {
        MATH_tdst_Vector x;
        // An end lying in the plane is no crossing: both ends must be strictly on opposite sides.
        // INT_SegmentRectangle and INT_SegmentPlaneHit differ here, since they accept an end on
        // the plane.
        EXPECT_EQ(INT_SegmentTriangle(&c.a, &c.b, &T0, &T1, &T2, &kUp, &x, nullptr), c.hit)
            << c.what;
        if (c.hit) {
            EXPECT_TRUE(VecNear(x, V(0.5f, 0.5f, 0), kTol)) << c.what;
        }
    }
    // Crossing the plane outside: the point and the failing edge are written.
    const MATH_tdst_Vector a = V(3, 3, 1), b = V(3, 3, -1);
    // The segment meets the plane at (3, 3, 0), outside the triangle. The marker values show that
    // the point and the edge are filled in even though the result is 0.
    MATH_tdst_Vector x = V(9, 9, 9);
    uint8_t edge = 77;
    EXPECT_EQ(INT_SegmentTriangle(&a, &b, &T0, &T1, &T2, &kUp, &x, &edge), 0);
    EXPECT_TRUE(VecNear(x, V(3, 3, 0), kTol));
    EXPECT_EQ(edge, 1);
}

TEST(IntTriangle, RayTriangleIsTwoSided) {
    float dist = -9;
    MATH_tdst_Vector hit;
    const MATH_tdst_Vector above = V(0.5f, 0.25f, 3), below = V(0.5f, 0.25f, -2);
    const MATH_tdst_Vector down = V(0, 0, -1), up = V(0, 0, 2);
    EXPECT_EQ(INT_RayTriangle(&above, &down, &T0, &T1, &T2, &dist, &hit, 0), 1);
    EXPECT_FLOAT_EQ(dist, 3);
    EXPECT_TRUE(VecNear(hit, V(0.5f, 0.25f, 0), kTol));
    // Hitting from underneath counts as well. The gap is 2 and the direction is 2 long, so the
    // reported distance is 1; multiply by the direction's length to get a real one.
    EXPECT_EQ(INT_RayTriangle(&below, &up, &T0, &T1, &T2, &dist, nullptr, 0), 1);
    EXPECT_FLOAT_EQ(dist, 1);  // in units of the direction's length

    // Behind the origin: a miss with the distance, a hit when it is skipped.
    dist = -9;
    // The plane lies 3 below and the direction is +2 in z, so t = -3 / 2 = -1.5. The value is
    // written, but a negative one makes the result 0.
    EXPECT_EQ(INT_RayTriangle(&above, &up, &T0, &T1, &T2, &dist, nullptr, 0), 0);
    EXPECT_FLOAT_EQ(dist, -1.5f);
    dist = -9;
    // The last argument set to 1 turns off the check for hits behind the origin, and with it the
    // distance. The caller then keeps whatever was in dist, here the marker -9.
    EXPECT_EQ(INT_RayTriangle(&above, &up, &T0, &T1, &T2, &dist, &hit, 1), 1);
    EXPECT_EQ(dist, -9.0f);  // not computed

    const MATH_tdst_Vector beside = V(1.5f, 1.5f, 3), flat = V(1, 0, 0), on = V(0.1f, 0.1f, 0);
    EXPECT_EQ(INT_RayTriangle(&beside, &down, &T0, &T1, &T2, &dist, nullptr, 0), 0);
    // The ray starts on the triangle and runs within its plane. A parallel ray has no single
    // crossing point, so it misses.
    EXPECT_EQ(INT_RayTriangle(&on, &flat, &T0, &T1, &T2, &dist, nullptr, 0), 0);
}

// Distance from p to the triangle by a textbook method: the plane when the
// projection is inside (barycentric), else the nearest of the three edges.
double RefDistance(const MATH_tdst_Vector& p, const MATH_tdst_Vector& a,
                   const MATH_tdst_Vector& b, const MATH_tdst_Vector& c) {
    auto sub = [](const MATH_tdst_Vector& u, const MATH_tdst_Vector& v) {
        // One operand is widened first, so the subtraction itself runs in double and adds no float
        // rounding to the reference.
        return std::array<double, 3>{double(u.x) - v.x, double(u.y) - v.y, double(u.z) - v.z};
    };
    auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    auto segDist = [&](const MATH_tdst_Vector& s, const MATH_tdst_Vector& e) {
        const auto d = sub(e, s), w = sub(p, s);
        // The clamp keeps the foot of the perpendicular between the ends. The edge must have a
        // length, or this divides zero by zero.
        const double t = std::clamp(dot(w, d) / dot(d, d), 0.0, 1.0);
        const std::array<double, 3> r = {w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]};
        return std::sqrt(dot(r, r));
    };
    // Weights of the projected point along the two edges from a. The divisor den equals the
    // squared length of the cross product of e0 and e1, so the triangle must have an area.
    const auto e0 = sub(b, a), e1 = sub(c, a), w = sub(p, a);
    const double d00 = dot(e0, e0), d01 = dot(e0, e1), d11 = dot(e1, e1);
    const double d20 = dot(w, e0), d21 = dot(w, e1), den = d00 * d11 - d01 * d01;
    const double v = (d11 * d20 - d01 * d21) / den, u = (d00 * d21 - d01 * d20) / den;
    // For a = (0, 0, 0), b = (2, 0, 0), c = (0, 2, 0) and p = (0.5, 0.5, 3), den is 16 and both
    // weights are 0.25, so the projection is inside. The normal is (0, 0, 4), and the distance is
    // 12 / 4 = 3.
    if (v >= 0 && u >= 0 && u + v <= 1) {
        const std::array<double, 3> n = {e0[1] * e1[2] - e0[2] * e1[1],
                                         e0[2] * e1[0] - e0[0] * e1[2],
                                         e0[0] * e1[1] - e0[1] * e1[0]};
        return std::fabs(dot(w, n)) / std::sqrt(dot(n, n));
    }
    // When the projection falls outside, the nearest point of the triangle lies on its border, so
    // the smallest of the three edge distances is exact.
    return std::min({segDist(a, b), segDist(b, c), segDist(c, a)});
}

TEST(IntTriangle, SphereTriangle) {
    // A vertex exactly on the surface counts; an edge point exactly at the
    // radius does not.
    const MATH_tdst_Vector o = V(0, 0, 0);
    const MATH_tdst_Vector a0 = V(1, 0, 0), a1 = V(3, 0, 0), a2 = V(3, 2, 0);
    EXPECT_EQ(INT_SphereTriangle(&o, 1, &a0, &a1, &a2), 1);
    const MATH_tdst_Vector b0 = V(-5, 1, 0), b1 = V(5, 1, 0), b2 = V(0, 5, 0);
    EXPECT_EQ(INT_SphereTriangle(&o, 1, &b0, &b1, &b2), 0);
    EXPECT_EQ(INT_SphereTriangle(&o, 1.0001f, &b0, &b1, &b2), 1);
    // Face interior under the centre.
    const MATH_tdst_Vector c = V(0, 3, 0.9f);
    // The centre is 0.9 above the inside of the face, while every vertex is more than 2 away. Only
    // the face test can find this hit.
    EXPECT_EQ(INT_SphereTriangle(&c, 1, &b0, &b1, &b2), 1);
    // Behind the obtuse corner V0: the nearest point lies on the edge V0-V1
    // (1.107 away), nearer than any vertex (V0 2.06, V1 1.80).
    const MATH_tdst_Vector e0 = V(0, 0, 0), e1 = V(-3, 1, 0), e2 = V(4, 0, 0);
    const MATH_tdst_Vector behind = V(-2, -0.5f, 0);
    EXPECT_EQ(INT_SphereTriangle(&behind, 1.2f, &e0, &e1, &e2), 1);
    EXPECT_EQ(INT_SphereTriangle(&behind, 1.1f, &e0, &e1, &e2), 0);
    // A degenerate triangle with no vertex inside.
    const MATH_tdst_Vector d0 = V(-5, 0, 0), d1 = V(5, 0, 0), d2 = V(10, 0, 0);
    // The three points lie on one line through the centre, but the nearest vertex is 5 away and
    // the expected answer is 0. RefDistance could not supply it, since den would be zero.
    EXPECT_EQ(INT_SphereTriangle(&o, 1, &d0, &d1, &d2), 0);

    // Every region of the closest-point search, against the reference.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-3, 3), rad(0.1f, 2.5f);
    int hits = 0, total = 0;
    for (int i = 0; i < 5000; ++i) {
        // Shrinking z to 0.3 of the range keeps the triangles fairly flat, while the sphere
        // centres still use the full height.
        const MATH_tdst_Vector v0 = V(pos(rng), pos(rng), pos(rng) * 0.3f);
        const MATH_tdst_Vector v1 = V(pos(rng), pos(rng), pos(rng) * 0.3f);
        const MATH_tdst_Vector v2 = V(pos(rng), pos(rng), pos(rng) * 0.3f);
        const MATH_tdst_Vector p = V(pos(rng), pos(rng), pos(rng));
        const float r = rad(rng);
        const double d = RefDistance(p, v0, v1, v2);
        // Close to the surface, float rounding may tip the answer either way, and exact contact
        // has different rules for vertices and edges. Such samples are left out and do not count
        // in total.
        if (std::fabs(d - r) < 1e-3) continue;
        const int expected = d < r;
        EXPECT_EQ(INT_SphereTriangle(&p, r, &v0, &v1, &v2), expected) << i;
        hits += expected;
        ++total;
    }
    // Keeps the sample useful: more than a tenth of the compared cases must hit, and more than a
    // tenth must miss.
    EXPECT_GT(hits, total / 10);
    EXPECT_LT(hits, total - total / 10);
}

// Reference triangle-box overlap: corners and vertices projected on the 13
// candidate axes.
bool RefTriangleBox(const MATH_tdst_Vector& mn, const MATH_tdst_Vector& mx,
                    const MATH_tdst_Vector (&v)[3]) {
    // Thirteen directions settle a triangle against a box: three box axes, the triangle's normal,
    // and nine cross products of a box axis with a triangle edge.
    std::vector<std::array<double, 3>> axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::array<double, 3> e[3];
    for (int i = 0; i < 3; ++i) {
        const auto& a = v[i];
        // The modulo closes the loop, so the edges are v0 to v1, v1 to v2 and v2 to v0.
        const auto& b = v[(i + 1) % 3];
        e[i] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    }
    auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                     a[0] * b[1] - a[1] * b[0]};
    };
    axes.push_back(cross(e[0], e[1]));
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            std::array<double, 3> ax{};
            ax[i] = 1;
            axes.push_back(cross(ax, e[k]));
        }
    }
    for (const auto& ax : axes) {
        // An edge parallel to a box axis gives a zero cross product. Nothing can be separated
        // along it, and rounding noise might seem to do so.
        if (ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2] < 1e-12) continue;
        double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
        for (int k = 0; k < 8; ++k) {
            const double p = (k & 1 ? mx.x : mn.x) * ax[0] + (k & 2 ? mx.y : mn.y) * ax[1] +
                             (k & 4 ? mx.z : mn.z) * ax[2];
            lo[0] = std::min(lo[0], p), hi[0] = std::max(hi[0], p);
        }
        for (const auto& q : v) {
            const double p = q.x * ax[0] + q.y * ax[1] + q.z * ax[2];
            lo[1] = std::min(lo[1], p), hi[1] = std::max(hi[1], p);
        }
        // One gap between the two intervals proves that the shapes are apart, so the loop can
        // stop. Intervals that merely touch do not separate them.
        if (hi[0] < lo[1] || hi[1] < lo[0]) return false;
    }
    return true;
}

TEST(IntTriangle, TriangleAgainstBox) {
    const MATH_tdst_Vector mn = V(-1, -1, -1), mx = V(1, 1, 1);
    struct Case {
        const char* what;
        MATH_tdst_Vector v0, v1, v2;
        int hit;
    } cases[] = {
        {"vertex inside", V(0, 0, 0), V(5, 0, 0), V(0, 5, 0), 1},
        {"large triangle slicing the box, no vertex inside", V(-10, -10, 0), V(10, -10, 0),
         V(0, 10, 0), 1},
        {"plane misses the box", V(-10, -10, 2), V(10, -10, 2), V(0, 10, 2.5f), 0},
        {"beyond the x slab", V(1.5f, -1, -1), V(3, 1, 0), V(2, 0, 1), 0},
        {"near a corner, separated by an edge cross axis", V(2.2f, 0, 0), V(0, 2.2f, 0),
         V(2.2f, 2.2f, 3), 0},
    };
    for (const auto& c : cases) {
        const MATH_tdst_Vector v[3] = {c.v0, c.v1, c.v2};
        // The reference must first reproduce the hand-worked answers before it judges the random
        // triangles. In the last case x + y is at least 2.2 on the triangle and at most 2 on the
        // box, which only an edge cross axis reveals.
        EXPECT_EQ(RefTriangleBox(mn, mx, v), bool(c.hit)) << "reference: " << c.what;
        EXPECT_EQ(INT_TriangleAABBox(&mn, &mx, &c.v0, &c.v1, &c.v2), c.hit) << c.what;
    }

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-3, 3);
    int hits = 0, total = 0;
    for (int i = 0; i < 5000; ++i) {
        const MATH_tdst_Vector v[3] = {V(pos(rng), pos(rng), pos(rng)),
                                       V(pos(rng), pos(rng), pos(rng)),
                                       V(pos(rng), pos(rng), pos(rng))};
        const bool ref = RefTriangleBox(mn, mx, v);
        EXPECT_EQ(INT_TriangleAABBox(&mn, &mx, &v[0], &v[1], &v[2]), ref ? 1 : 0) << i;
        hits += ref;
        ++total;
    }
    EXPECT_GT(hits, total / 10);
    EXPECT_LT(hits, total - total / 10);
}

TEST(IntTriangle, ClosestPointOnTriangle) {
    // The flag values do not follow the edge numbers: 1 is the inside, 2 is edge V0V1, 8 is V1V2
    // and 4 is V2V0.
    struct Case {
        const char* what;
        MATH_tdst_Vector x, expected;
        uint32_t flag;
    } cases[] = {
        {"inside", V(0.5f, 0.5f, 0), V(0.5f, 0.5f, 0), 1},
        {"beyond V0V1", V(1, -1, 0), V(1, 0, 0), 2},
        {"beyond V1V2", V(2, 2, 0), V(1, 1, 0), 8},
        {"beyond V2V0", V(-1, 1, 0), V(0, 1, 0), 4},
    };
    for (const auto& c : cases) {
        MATH_tdst_Vector out;
        uint32_t flag = 0;
        INT_ClosestPointOnTriangle(&T0, &T1, &T2, &kUp, &c.x, &out, &flag);
        EXPECT_TRUE(VecNear(out, c.expected, kTol)) << c.what;
        EXPECT_EQ(flag, c.flag) << c.what;
    }
    // Beside the long edge of a thin triangle, near V0: the farthest vertex
    // is V1, so the edge V0-V2 answers, though V0-V1 is nearer.
    const MATH_tdst_Vector L0 = V(0, 0, 0), L1 = V(10, 0, 0), L2 = V(0, 1, 0);
    const MATH_tdst_Vector x = V(1, -0.5f, 0);
    MATH_tdst_Vector out;
    uint32_t flag = 0;
    // V1 is 9.01 away, against 1.80 for V2 and 1.12 for V0, so the edge opposite V1 is used. On
    // V0-V2 the point's y of -0.5 lies before the start and is clamped to L0.
    INT_ClosestPointOnTriangle(&L0, &L1, &L2, &kUp, &x, &out, &flag);
    EXPECT_EQ(flag, 4u);
    EXPECT_TRUE(VecNear(out, L0, kTol));
}

TEST(IntContact, SegmentSphereClosest) {
    const MATH_tdst_Vector A = V(0, 0, 0), B = V(10, 0, 0);
    // The result tells where the contact lies: 1 along the segment, 2 at its start, 3 at its end.
    // The start has priority: for the centre (0.2, 0.3, 0) the nearest point would be (0.2, 0, 0),
    // but A is returned.
    struct Case {
        const char* what;
        MATH_tdst_Vector c;
        float r;
        int result;
        MATH_tdst_Vector point;
    } cases[] = {
        {"behind the start", V(-2, 0, 0), 1, 0, {}},
        {"start inside, centre behind", V(-0.5f, 0, 0), 1, 2, A},
        {"start inside", V(0.2f, 0.3f, 0), 1, 2, A},
        {"beside the middle", V(5, 0.5f, 0), 1, 1, V(5, 0, 0)},
        {"grazing the middle", V(5, 1, 0), 1, 1, V(5, 0, 0)},
        {"too far beside", V(5, 2, 0), 1, 0, {}},
        {"around the end", V(10.5f, 0, 0), 1, 3, B},
        {"beyond the end", V(11.5f, 0, 0), 1, 0, {}},
    };
    for (const auto& c : cases) {
        MATH_tdst_Vector out = V(9, 9, 9);
        EXPECT_EQ(INT_SegmentSphereClosest(&A, &B, &c.c, c.r, &out), c.result) << c.what;
        // The point is compared only for a contact; the rows with result 0 leave their expected
        // point empty.
        if (c.result) {
            EXPECT_TRUE(VecNear(out, c.point, kTol)) << c.what;
        }
    }
}

TEST(IntContact, SphereSphereContact) {
    const MATH_tdst_Vector a = V(3, 4, 0), b = V(0, 0, 0);
    MATH_tdst_Vector n = V(9, 9, 9), p = V(9, 9, 9);
    // The centres are 5 apart and the radii sum to 5.5. The normal points from the second sphere
    // to the first, (3, 4, 0) / 5, and the point lies on the second sphere's surface: 2.5 * (0.6,
    // 0.8, 0) = (1.5, 2, 0).
    EXPECT_EQ(INT_SphereSphereContact(&a, 3, &b, 2.5f, &n, &p), 1);
    EXPECT_TRUE(VecNear(n, V(0.6f, 0.8f, 0), kTol));
    EXPECT_TRUE(VecNear(p, V(1.5f, 2, 0), kTol));
    EXPECT_EQ(INT_SphereSphereContact(&a, 2, &b, 2.5f, &n, &p), 0);
    // Coincident centres define no direction, so the contact is reported with a zero normal and
    // the shared centre as its point. Callers must not assume a unit normal after a result of 1.
    EXPECT_EQ(INT_SphereSphereContact(&b, 1, &b, 1, &n, &p), 1);
    EXPECT_TRUE(VecNear(n, V(0, 0, 0), 0));
    EXPECT_TRUE(VecNear(p, b, 0));
}

TEST(IntContact, SphereTriangleContactFlags) {
    // Bit 1 alone means the face. Together with an edge bit it means that the search along that
    // edge ended at a corner: V1 gives 2 + 1 = 3 when reached over edge 0 and 8 + 1 = 9 over edge
    // 1.
    struct Case {
        const char* what;
        MATH_tdst_Vector c;
        float r;
        int result;
        uint32_t flag;
        MATH_tdst_Vector point;
    } cases[] = {
        {"resting on the face", V(0.5f, 0.5f, 0.9f), 1, 1, 1, V(0.5f, 0.5f, 0)},
        {"below the face", V(0.5f, 0.5f, -0.3f), 1, 1, 1, V(0.5f, 0.5f, 0)},
        {"beside edge 0", V(1, -0.5f, 0.2f), 1, 1, 2, V(1, 0, 0)},
        {"corner V1 found on edge 0", V(2.5f, -0.5f, 0.1f), 1, 1, 3, T1},
        {"corner V1 found on edge 1 first", V(2.6f, 0.2f, 0.1f), 0.7f, 1, 9, T1},
        {"beside edge 2", V(-0.5f, 1, 0), 0.7f, 1, 4, V(0, 1, 0)},
        {"out of reach", V(3, 3, 0.5f), 1, 0, 0xDEAD, {}},
    };
    for (const auto& c : cases) {
        MATH_tdst_Vector point = V(9, 9, 9);
        // The row that is out of reach expects this same marker back, which proves that a miss
        // leaves the flag alone.
        uint32_t flag = 0xDEAD;
        EXPECT_EQ(INT_SphereTriangleContact(&c.c, c.r, &T0, &T1, &T2, &kUp, &point, &flag),
                  c.result)
            << c.what;
        EXPECT_EQ(flag, c.flag) << c.what;
        if (c.result) {
            EXPECT_TRUE(VecNear(point, c.point, kTol)) << c.what;
        }
    }
}

TEST(IntContact, SweptSphereTriangle) {
    const MATH_tdst_Vector big0 = V(-10, -10, 0), big1 = V(10, -10, 0), big2 = V(0, 10, 0);
    const MATH_tdst_Vector down = V(0, 0, -1), upDir = V(0, 0, 1);
    MATH_tdst_Vector q;
    uint32_t flag = 0;

    // Falling onto the face: from z 3 to 0.5, radius 1; the bounding sphere
    // of the movement has its middle at 1.75 and radius 1.25 + 1.
    const MATH_tdst_Vector M = V(0, 0, 1.75f), C = V(0, 0, 0.5f);
    // The arguments are the middle and radius of the sphere around the whole movement, then the
    // final centre with the sphere's own radius and the direction. The first pair must cover the
    // path, or contacts early in it could be lost.
    EXPECT_EQ(INT_SweptSphereTriangle(&M, 2.25f, &C, 1, &down, &big0, &big1, &big2, &kUp, &q,
                                      &flag),
              1);
    EXPECT_TRUE(VecNear(q, V(0, 0, 0), kTol));
    EXPECT_EQ(flag, 1u);

    // Rising away: the crossing is refused, but the fallback by projection
    // does not look at the direction and still answers 1.
    const MATH_tdst_Vector Cup = V(0, 0, 3);
    EXPECT_EQ(INT_SweptSphereTriangle(&M, 2.25f, &Cup, 1, &upDir, &big0, &big1, &big2, &kUp, &q,
                                      &flag),
              1);

    // Sliding down beside edge 0 of the small triangle, within the radius.
    const MATH_tdst_Vector s0 = V(0, 0, 0), s1 = V(1, 0, 0), s2 = V(0, 1, 0);
    const MATH_tdst_Vector Me = V(0.5f, -0.5f, 1), Ce = V(0.5f, -0.5f, 0);
    // The path runs from z = 2 to 0, so its bounding radius is 1 + 0.8 = 1.8. It passes the edge y
    // = 0 at a distance of 0.5, which 0.8 reaches and the 0.4 of the second call does not.
    EXPECT_EQ(INT_SweptSphereTriangle(&Me, 1.8f, &Ce, 0.8f, &down, &s0, &s1, &s2, &kUp, &q,
                                      &flag),
              1);
    EXPECT_TRUE(VecNear(q, V(0.5f, 0, 0), kTol));
    EXPECT_EQ(flag, 2u);
    // Farther out than the radius.
    EXPECT_EQ(INT_SweptSphereTriangle(&Me, 1.8f, &Ce, 0.4f, &down, &s0, &s1, &s2, &kUp, &q,
                                      &flag),
              0);

    // Far beside: no contact, yet the last point examined is written.
    const MATH_tdst_Vector Mf = V(5, 0, 1.75f), Cf = V(5, 0, 0.5f);
    q = V(9, 9, 9);
    EXPECT_EQ(INT_SweptSphereTriangle(&Mf, 2.25f, &Cf, 1, &down, &s0, &s1, &s2, &kUp, &q, &flag),
              0);
    EXPECT_TRUE(VecNear(q, V(1, 0, 0), kTol));
    // The flag is the same value that the true contact with edge 0 gave above, so q and flag mean
    // nothing until the return value has been checked.
    EXPECT_EQ(flag, 2u);
}

TEST(IntContact, MovingSphereAgainstBox) {
    const MATH_tdst_Vector mn = V(0, 0, 0), mx = V(2, 2, 2);
    MATH_tdst_Vector n, p;
    uint32_t flags = 0;

    // The path of the centre enters through the max x face.
    const MATH_tdst_Vector P = V(4, 1, 1), C = V(1.5f, 1, 1), D = V(-1, 0, 0);
    // The contact point is where the centre's path crosses the box itself, at x = 2; the box is
    // not enlarged by the radius. The flags 0x210 mark a contact found along the path.
    EXPECT_EQ(INT_MovingSphereAABBox(&C, 0.5f, &mn, &mx, &P, &D, &n, &p, &flags), 1);
    EXPECT_EQ(flags, 0x210u);
    EXPECT_TRUE(VecNear(p, V(2, 1, 1), kTol));
    EXPECT_TRUE(VecNear(n, V(1, 0, 0), 0));

    // Through the edge x = max, y = max: the last matching face (max y) wins.
    const float s = float(1 / std::sqrt(2.0));
    // The path goes through (2, 2, 1), which lies on both the max x and the max y face. The flags
    // pointer may be null.
    const MATH_tdst_Vector Pe = V(3, 3, 1), Ce = V(1, 1, 1), De = V(-s, -s, 0);
    EXPECT_EQ(INT_MovingSphereAABBox(&Ce, 0.5f, &mn, &mx, &Pe, &De, &n, &p, nullptr), 1);
    EXPECT_TRUE(VecNear(n, V(0, 1, 0), 0));

    // Still, touching the min z face from below: static overlap.
    const MATH_tdst_Vector still = V(0, 0, 0), Cs = V(1, 1, -0.3f);
    // The previous centre equals the current one and the direction is zero, so there is no path to
    // follow. The nearest box point is 0.3 away, within 0.5, and the normal points from it to the
    // centre.
    EXPECT_EQ(INT_MovingSphereAABBox(&Cs, 0.5f, &mn, &mx, &Cs, &still, &n, &p, &flags), 1);
    EXPECT_EQ(flags, 0x220u);
    EXPECT_TRUE(VecNear(p, V(1, 1, 0), 0));
    EXPECT_TRUE(VecNear(n, V(0, 0, -1), kTol));

    // Path too short to reach the box, sphere overlapping: static overlap.
    const MATH_tdst_Vector Ps = V(3, 1, 1), Cn = V(2.3f, 1, 1);
    // The centre moves from x = 3 to 2.3 and never reaches the face at 2, yet 0.3 is less than the
    // radius. The flags 0x220 tell this overlap from a crossing.
    EXPECT_EQ(INT_MovingSphereAABBox(&Cn, 0.5f, &mn, &mx, &Ps, &D, &n, &p, &flags), 1);
    EXPECT_EQ(flags, 0x220u);
    EXPECT_TRUE(VecNear(n, V(1, 0, 0), kTol));

    // Centre inside the box without crossing a face: no contact.
    const MATH_tdst_Vector Ci = V(1, 1, 1);
    // The nearest box point is the centre itself, so there is no direction from which to build a
    // normal.
    EXPECT_EQ(INT_MovingSphereAABBox(&Ci, 0.5f, &mn, &mx, &Ci, &still, &n, &p, &flags), 0);
    // Out of reach.
    const MATH_tdst_Vector Cfar = V(5, 1, 1);
    EXPECT_EQ(INT_MovingSphereAABBox(&Cfar, 0.5f, &mn, &mx, &Cfar, &still, &n, &p, &flags), 0);

    // A path that starts inside: the contact is the previous centre and the
    // normal keeps what the caller put there.
    n = V(0, 0, 0);
    const MATH_tdst_Vector Pin = V(1, 1, 1), Cin = V(1.5f, 1, 1), Dx = V(1, 0, 0);
    // A caller that may start inside has to set n beforehand, because a result of 1 does not
    // promise that it was written. INT_RayAABBox likewise gives the origin as the hit point in
    // that situation.
    EXPECT_EQ(INT_MovingSphereAABBox(&Cin, 0.5f, &mn, &mx, &Pin, &Dx, &n, &p, &flags), 1);
    EXPECT_TRUE(VecNear(p, Pin, 0));
    EXPECT_TRUE(VecNear(n, V(0, 0, 0), 0));
}

TEST(IntContact, MovingSphereAgainstCylinder) {
    const MATH_tdst_Vector K = V(0, 0, 0);
    MATH_tdst_Vector n, p;
    uint32_t flags = 0;

    // The path enters the side near the top: the normal is horizontal.
    const MATH_tdst_Vector P = V(-3, 0, 3), D = V(0.6f, 0, -0.8f), C = V(0, 0, -1);
    // The centre travels (3, 0, -4), which is 5 long. It meets the side x = -1 after 10/3, at z =
    // 3 - 0.8 * 10/3 = 1/3.
    EXPECT_EQ(INT_MovingSphereCylinder(&C, 0.5f, &K, 1, 1, &P, &D, &n, &p, &flags), 1);
    EXPECT_EQ(flags, 0x420u);
    EXPECT_TRUE(VecNear(p, V(-1, 0, 1.0f / 3), kTol));
    EXPECT_TRUE(VecNear(n, V(-1, 0, 0), kTol));

    struct Case {
        const char* what;
        MATH_tdst_Vector c;
        int result;
        MATH_tdst_Vector normal, point;
    } cases[] = {
        {"beside, at the centre's height", V(0, 1.3f, 0.5f), 1, V(0, 1, 0), V(0, 1, 0.5f)},
        {"above the rim", V(1.2f, 0, 1.2f), 1, V(1.2f / 1.2165525f, 0, 0.2f / 1.2165525f),
         V(1, 0, 1)},
        {"on the axis above", V(0, 0, 1.3f), 1, V(0, 0, 1), V(0, 0, 2.3f)},
        {"on the axis below", V(0, 0, -1.3f), 1, V(0, 0, -1), V(0, 0, -2.3f)},
        {"too high", V(0, 0, 1.6f), 0, {}, {}},
        {"too far out", V(1.6f, 0, 0), 0, {}, {}},
    };
    const MATH_tdst_Vector still = V(0, 0, 0);
    // For the sphere above the rim, the normal mixes the full offset from the axis, 1.2, with only
    // the height above the top, 1.2 - 1 = 0.2. It is therefore not the direction from the point
    // (1, 0, 1) to the centre, which would be diagonal.
    for (const auto& c : cases) {
        flags = 0;
        EXPECT_EQ(INT_MovingSphereCylinder(&c.c, 0.5f, &K, 1, 1, &c.c, &still, &n, &p, &flags),
                  c.result)
            << c.what;
        if (!c.result) continue;
        // The flags equal those of the path case above, so they do not tell a crossing from a
        // still overlap as the box's 0x210 and 0x220 do.
        EXPECT_EQ(flags, 0x420u) << c.what;
        EXPECT_TRUE(VecNear(n, c.normal, 1e-4)) << c.what;
        EXPECT_TRUE(VecNear(p, c.point, 1e-4)) << c.what;
    }
}

}  // namespace
