/*
 * Checks vector arithmetic, intersections, closest points, a cubic solver, interpolation and
 * script helpers against results worked out by hand or, for the parabola, found by dense search.
 * Many tests run a table of cases through one loop and print the failing input. A tolerance of 0
 * marks results that must come out exactly, such as copied ends or an output left alone.
 * Degenerate input gets as much attention as ordinary input: null vectors, zero-length segments,
 * parallel lines and opposite directions have defined results that callers can rely on. The tests
 * share no mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "MathsTestSupport.h"

namespace {

using mathtest::V;
using mathtest::VecNear;

constexpr double kPi = std::numbers::pi;

// Gives the raw pattern of a float. It tells -0 from +0, which compare equal as floats, and it is
// also the form in which the VEC_ functions take their tolerance.
uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

TEST(MathVector, ArithmeticAllowsTheDestinationToBeASource) {
    MATH_tdst_Vector a = V(1, 2, 3), b = V(4, -5, 6);
    MATH_AddVector(&a, &a, &b);
    EXPECT_TRUE(VecNear(a, V(5, -3, 9), 0));
    MATH_SubVector(&a, &a, &b);
    EXPECT_TRUE(VecNear(a, V(1, 2, 3), 0));
    EXPECT_EQ(MATH_SubEqualVector(&a, &b), &a);
    EXPECT_TRUE(VecNear(a, V(-3, 7, -3), 0));
    // The factor applies to the last source: -3 + 4 * 0.5 = -1, 7 - 5 * 0.5 = 4.5, -3 + 6 * 0.5 =
    // 0. All these values are exact in binary, hence the tolerance of 0.
    MATH_AddScaleVector(&a, &a, &b, 0.5f);
    EXPECT_TRUE(VecNear(a, V(-1, 4.5f, 0), 0));
    MATH_tdst_Vector c;
    const MATH_tdst_Vector x = V(1, 0, 0), y = V(0, 1, 0);
    MATH_CrossProduct(&c, &x, &y);
    EXPECT_TRUE(VecNear(c, V(0, 0, 1), 0));
    EXPECT_FLOAT_EQ(MATH_fDotProduct(&b, &b), 77.0f);
}

TEST(MathVector, NegFlipsSignBitsIncludingZeros) {
    const MATH_tdst_Vector v = V(0.0f, -0.0f, 2.0f);
    MATH_tdst_Vector n;
    MATH_NegVector(&n, &v);
    // Compared as bits because 0.0f == -0.0f holds. Negating by 0 - x would give +0 for the first
    // component and fail here.
    EXPECT_EQ(Bits(n.x), 0x80000000u);
    EXPECT_EQ(Bits(n.y), 0x00000000u);
    EXPECT_EQ(n.z, -2.0f);
}

TEST(MathVector, LengthsAndNormalisationOfTheNullVector) {
    const MATH_tdst_Vector o = V(0, 0, 0);
    EXPECT_EQ(MATH_fNormVector(&o), 0.0f);
    EXPECT_EQ(MATH_fInvNormVector(&o), 0.0f);
    // Filled with nines so that a function that returned early without writing the null result
    // would be caught.
    MATH_tdst_Vector n = V(9, 9, 9);
    MATH_NormalizeVector(&n, &o);
    EXPECT_TRUE(VecNear(n, o, 0));
    MATH_ScaleToLength(&n, &o, 5.0f);
    EXPECT_TRUE(VecNear(n, o, 0));

    const MATH_tdst_Vector v = V(3, 4, 12);
    EXPECT_FLOAT_EQ(MATH_fNormVector(&v), 13.0f);
    EXPECT_FLOAT_EQ(MATH_fSqrNormVector(&v), 169.0f);
    EXPECT_FLOAT_EQ(MATH_fSqrNorm(&v), 169.0f);
    EXPECT_FLOAT_EQ(MATH_fInvNormVector(&v), 1.0f / 13.0f);
    MATH_NormalizeVector(&n, &v);
    EXPECT_TRUE(VecNear(n, V(3.0f / 13, 4.0f / 13, 12.0f / 13), 1e-7));
    // The scale is 26 / 13 = 2, the wanted length over the present one.
    MATH_ScaleToLength(&n, &v, 26.0f);
    EXPECT_TRUE(VecNear(n, V(6, 8, 24), 1e-5));
    n = v;
    MATH_NormalizeInPlace(&n);
    EXPECT_NEAR(MATH_fNormVector(&n), 1.0f, 1e-7);
    const MATH_tdst_Vector w = V(3, 0, 0);
    EXPECT_FLOAT_EQ(MATH_fDistance(&v, &w), std::sqrt(4.0f * 4 + 144));
}

TEST(MathVector, BlendClampsAndCopiesEnds) {
    const MATH_tdst_Vector a = V(1, 2, 3), b = V(5, 6, -1);
    struct Case {
        float t;
        MATH_tdst_Vector expected;
    } cases[] = {{-3.0f, a}, {0.0f, a}, {1.0f, b}, {7.0f, b}, {0.25f, V(2, 3, 2)}};
    // At t = 0.25 the result is a + 0.25 * (b - a): 1 + 1, 2 + 1, 3 - 1. Values of t outside 0 to
    // 1 give the nearer end.
    for (const auto& c : cases) {
        MATH_tdst_Vector out;
        MATH_BlendVector(&out, &a, &b, c.t);
        EXPECT_TRUE(VecNear(out, c.expected, 1e-6)) << c.t;
    }
}

TEST(MathVector, NullAndToleranceTests) {
    // The null test is exact, yet accepts -0. The square of 1e-30 underflows to 0 in a float, so a
    // test on the squared length would wrongly take tiny for null.
    const MATH_tdst_Vector negZero = V(-0.0f, 0.0f, -0.0f), tiny = V(1e-30f, 0, 0);
    EXPECT_TRUE(MATH_IsNullVector(&negZero));
    EXPECT_FALSE(MATH_IsNullVector(&tiny));

    const uint32_t tol = Bits(0.0001f);
    const MATH_tdst_Vector one = V(1, 1, 1);
    struct Case {
        MATH_tdst_Vector b;
        bool equal;
    } cases[] = {
        {V(1.00005f, 0.99995f, 1.0f), true},
        {V(1.0002f, 1.0f, 1.0f), false},
        {V(1.0f, 1.0f, 0.9998f), false},
        {V(1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VEC_IsEqualEpsilon(&one, &c.b, tol), c.equal) << c.b.x << " " << c.b.z;
    }
    // The limit itself passes, with either sign: a component of exactly 0.0001 is still null,
    // 0.00011 is not.
    const MATH_tdst_Vector small = V(0.0001f, -0.0001f, 0), big = V(0, 0.00011f, 0);
    EXPECT_TRUE(VEC_IsNullEpsilon(&small, tol));
    EXPECT_FALSE(VEC_IsNullEpsilon(&big, tol));
    // A NaN never passes, even against an infinite tolerance.
    const MATH_tdst_Vector nan = V(0, 0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(VEC_IsNullEpsilon(&nan, Bits(std::numeric_limits<float>::infinity())));
}

TEST(MathVector, ScalarHelpers) {
    EXPECT_EQ(MATH_fMin(2, 3), 2);
    EXPECT_EQ(MATH_fMax(2, 3), 3);
    EXPECT_EQ(MATH_fMin3(4, -1, 2), -1);
    EXPECT_EQ(MATH_fMax3(4, -1, 9), 9);
    EXPECT_FLOAT_EQ(MATH_fSqrt(2.25f), 1.5f);
    EXPECT_EQ(MATH_fCubeRoot(0.0f), 0.0f);
    EXPECT_NEAR(MATH_fCubeRoot(27.0f), 3.0f, 1e-5);
    // The sign has to be handled apart from the root, since std::pow of a negative base with a
    // fractional exponent gives NaN.
    EXPECT_NEAR(MATH_fCubeRoot(-8.0f), -2.0f, 1e-5);
    EXPECT_NEAR(MATH_fCubeRoot(0.001f), 0.1f, 1e-6);

    // The cases follow one pattern: a value is free when it is 0 or its two lowest bits are 01. So
    // 5 (101 in binary) is free, while 3 (11) and 4 (100) are not.
    struct Case {
        uint32_t value;
        bool free;
    } cases[] = {{0, true}, {1, true}, {5, true}, {0x1001, true},
                 {4, false}, {3, false}, {2, false}, {0x1000, false}};
    for (const auto& c : cases) EXPECT_EQ(TAB_IsFreeSlotValue(c.value), c.free) << c.value;
}

TEST(MathVector, LinePlaneIntersection) {
    // The plane passes through the origin and D is not of unit length: t = -(P.N) / (D.N) = -10 /
    // -2 = 5, and z = 10 - 5 * 2 = 0.
    const MATH_tdst_Vector P = V(1, 2, 10), N = V(0, 0, 1), D = V(0, 0, -2);
    MATH_tdst_Vector out = V(7, 7, 7);
    MATH_LinePlaneIntersection(&out, &P, &N, &D);
    EXPECT_TRUE(VecNear(out, V(1, 2, 0), 1e-6));

    // Direction lying in the plane: out untouched.
    const MATH_tdst_Vector inPlane = V(1, 1, 0);
    out = V(7, 7, 7);
    MATH_LinePlaneIntersection(&out, &P, &N, &inPlane);
    EXPECT_TRUE(VecNear(out, V(7, 7, 7), 0));

    // Plane through Q; a slanted line.
    const MATH_tdst_Vector Q = V(0, 0, 4), slant = V(1, 0, -1);
    // Here t = (4 - 10) / -1 = 6, so x = 1 + 6 = 7. With N as the direction below, t is -6: the
    // line extends both ways from P.
    MATH_LinePlaneIntersectionEx(&out, &P, &Q, &N, &slant);
    EXPECT_TRUE(VecNear(out, V(7, 2, 4), 1e-6));
    // Normal and direction the same vector (taken as a dot product of 1).
    MATH_LinePlaneIntersectionEx(&out, &P, &Q, &N, &N);
    EXPECT_TRUE(VecNear(out, V(1, 2, 4), 1e-6));
}

TEST(MathVector, ClosestPointOnSegment) {
    const MATH_tdst_Vector A = V(0, 0, 0), B = V(10, 0, 0);
    // The position along AB is x / 10, held to 0 to 1: 4 gives 0.4, -3 gives A and 12 gives B. The
    // last two cases project exactly onto the ends.
    struct Case {
        MATH_tdst_Vector P, expected;
    } cases[] = {
        {V(4, 5, 1), V(4, 0, 0)},
        {V(-3, 2, 0), A},
        {V(12, -1, 0), B},
        {V(0, 7, 0), A},
        {V(10, 7, 0), B},
    };
    for (const auto& c : cases) {
        MATH_tdst_Vector out;
        MATH_ClosestPointOnSegment(&out, &c.P, &A, &B);
        EXPECT_TRUE(VecNear(out, c.expected, 1e-6)) << c.P.x << "," << c.P.y;
    }
    // A degenerate segment gives its point, not a NaN.
    MATH_tdst_Vector out;
    const MATH_tdst_Vector P = V(3, 4, 5);
    // With both ends equal the squared length is 0, so the usual division for the position would
    // be 0 / 0.
    MATH_ClosestPointOnSegment(&out, &P, &B, &B);
    EXPECT_TRUE(VecNear(out, B, 0));
}

TEST(MathVector, ClosestPointOnShrunkSegment) {
    const MATH_tdst_Vector A = V(0, 0, 0), B = V(10, 0, 0);
    struct Case {
        MATH_tdst_Vector P;
        float margin;
        MATH_tdst_Vector expected;
    } cases[] = {
        {V(4, 3, 0), 1.0f, V(4, 0, 0)},     // in the middle part
        {V(0.5f, 3, 0), 1.0f, V(1, 0, 0)},  // too near A: pushed to the margin
        {V(-5, 3, 0), 1.0f, V(1, 0, 0)},    // before A
        {V(9.8f, 1, 0), 2.0f, V(8, 0, 0)},  // too near B
        {V(9.8f, 1, 0), 2.6f, V(5, 0, 0)},  // 2 x 2.6 > half length 5: midpoint
    };
    // With margin 2.0, twice the margin is 4, below 5, and the point is held at 10 - 2 = 8. With
    // 2.6 it is 5.2 and the result jumps to the midpoint, even though the stretch from 2.6 to 7.4
    // would remain.
    for (const auto& c : cases) {
        MATH_tdst_Vector out;
        MATH_ClosestPointOnShrunkSegment(&out, &c.P, &A, &B, c.margin);
        EXPECT_TRUE(VecNear(out, c.expected, 1e-5)) << c.P.x << " m " << c.margin;
    }
}

// Residual of x^3 + a x^2 + b x + c in double precision.
double Cubic(double x, double a, double b, double c) {
    // Horner's form. For x = 3 in the first case: ((3 - 6) * 3 + 11) * 3 - 6 = 2 * 3 - 6 = 0.
    return ((x + a) * x + b) * x + c;
}

TEST(MathVector, SolveThirdDegree) {
    // The count is that of distinct real roots, but all three slots are filled: a single root is
    // repeated three times, and a double root takes the last two slots after the simple one.
    struct Case {
        float a, b, c;
        int count;
        float r0, r1, r2;
    } cases[] = {
        {-6, 11, -6, 3, 3, 2, 1},    // (x-1)(x-2)(x-3), in this order
        {0, 0, 0, 1, 0, 0, 0},       // triple root 0
        {-6, 12, -8, 1, 2, 2, 2},    // (x-2)^3
        {0, -3, 2, 2, -2, 1, 1},     // (x-1)^2 (x+2): simple root first
        {-1, 1, -1, 1, 1, 1, 1},     // (x-1)(x^2+1): one real root
        {3, 0, -4, 2, 1, -2, -2},    // (x+2)^2 (x-1)
    };
    for (const auto& c : cases) {
        // 99 is far from a root in all the cases, so a slot left unwritten fails the residual
        // check, which covers the three slots whatever the count.
        float out[3] = {99, 99, 99};
        const int n = MATH_SolveThirdDegree(out, c.a, c.b, c.c);
        EXPECT_EQ(n, c.count) << c.a << " " << c.b << " " << c.c;
        for (float r : out) EXPECT_NEAR(Cubic(r, c.a, c.b, c.c), 0.0, 2e-4) << r;
        // Cardano in single precision: roots good to about 1e-5 of their size.
        EXPECT_NEAR(out[0], c.r0, 1e-4);
        EXPECT_NEAR(out[1], c.r1, 1e-4);
        EXPECT_NEAR(out[2], c.r2, 1e-4);
    }
}

// Closest point of y = y0 + k x^2 to (px, py) by dense search and refinement.
MATH_tdst_Vector BruteParabola(double px, double py, double k, double y0) {
    // The squared distance has its minimum at the same x as the distance, so no square root is
    // needed.
    auto d2 = [&](double x) {
        const double y = y0 + k * x * x;
        return (x - px) * (x - px) + (y - py) * (y - py);
    };
    double best = -50, bestD = d2(best);
    // The scan covers the whole range because the distance can have two valleys, and the
    // refinement below only moves within the one it starts in. The nearest point must lie between
    // -50 and 50.
    for (double x = -50; x <= 50; x += 0.001) {
        if (d2(x) < bestD) bestD = d2(x), best = x;
    }
    // Halves the step about 20 times, moving at most one step per round and only when that brings
    // the point closer.
    for (double step = 0.001; step > 1e-9; step /= 2) {
        if (d2(best + step) < d2(best)) best += step;
        else if (d2(best - step) < d2(best)) best -= step;
    }
    return V(float(best), float(y0 + k * best * best), 0);
}

TEST(MathVector, ClosestPointOnParabola2D) {
    struct Case {
        MATH_tdst_Vector p;
        float k, y0;
    } cases[] = {
        {V(2, 0, 0), 0.5f, 1.0f},     // one root
        {V(0.3f, 5, 0), 0.5f, 0.0f},  // inside the bowl: three roots
        {V(-1, 4, 0), 1.0f, -1.0f},
        {V(3, -2, 0), -0.25f, 0.5f},  // opening downwards
    };
    // None of the points lies on the axis x = 0, where two mirrored points could be equally near
    // and the search and the solver might choose differently.
    for (const auto& c : cases) {
        MATH_tdst_Vector out;
        MATH_ClosestPointOnParabola2D(&out, &c.p, c.k, c.y0);
        const MATH_tdst_Vector ref = BruteParabola(c.p.x, c.p.y, c.k, c.y0);
        EXPECT_TRUE(VecNear(out, ref, 2e-3)) << c.p.x << "," << c.p.y;
    }
    // A flat parabola is the line y = y0.
    MATH_tdst_Vector out;
    const MATH_tdst_Vector p = V(3, 7, 2);
    // The distance is measured in the xy plane: p has z = 2, and the result still has z = 0.
    MATH_ClosestPointOnParabola2D(&out, &p, 1e-10f, 2.0f);
    EXPECT_TRUE(VecNear(out, V(3, 2, 0), 0));
}

TEST(MathVector, ClosestPointOnParabolaRoundsTheCorner) {
    // Right-angle corner at C; the arc meets both arms at distance r and has
    // its vertex a quarter of the way along the diagonal.
    const MATH_tdst_Vector C = V(5, 5, 1);
    const MATH_tdst_Vector A = V(15, 5, 1), B = V(5, 15, 1);
    const float r = 2.0f;
    MATH_tdst_Vector out, tangent;
    // The arc meets the arms at (7, 5) and (5, 7). The diagonal is the sum of the two arm vectors,
    // (2, 2), and a quarter of it added to C gives (5.5, 5.5). The tangent there points from the A
    // side to the B side.
    MATH_ClosestPointOnParabola(&out, &tangent, &A, &B, &C, r, &C);
    EXPECT_TRUE(VecNear(out, V(5.5f, 5.5f, 1), 1e-4));
    const float s = float(1 / std::sqrt(2.0));
    EXPECT_TRUE(VecNear(tangent, V(-s, s, 0), 1e-5));

    // On the arm at distance r: the arc passes there, tangent along the arm.
    const MATH_tdst_Vector armPoint = V(7, 5, 1);
    MATH_ClosestPointOnParabola(&out, &tangent, &A, &B, &C, r, &armPoint);
    EXPECT_TRUE(VecNear(out, armPoint, 1e-3));
    EXPECT_NEAR(tangent.y, 0.0f, 1e-3);
    EXPECT_NEAR(tangent.z, 0.0f, 1e-5);
}

TEST(MathVector, SlerpVector) {
    const float s = float(1 / std::sqrt(2.0));
    // Direction and length are interpolated separately: halfway between lengths 1 and 2 the length
    // is 1.5, at 45 degrees. For opposite vectors a x b is zero and gives no axis, so a x X is
    // used, or a x Y when a lies along x. With one vector null, the other is scaled: 4 * 0.25 = 1
    // or 4 * 0.75 = 3.
    struct Case {
        const char* what;
        MATH_tdst_Vector a, b;
        float t;
        MATH_tdst_Vector expected;
    } cases[] = {
        {"quarter turn, lengths 1 and 2", V(1, 0, 0), V(0, 2, 0), 0.5f, V(1.5f * s, 1.5f * s, 0)},
        {"t clamped low", V(1, 0, 0), V(0, 2, 0), -1.0f, V(1, 0, 0)},
        {"t clamped high", V(1, 0, 0), V(0, 2, 0), 3.0f, V(0, 2, 0)},
        {"same direction", V(1, 0, 0), V(3, 0, 0), 0.5f, V(2, 0, 0)},
        {"opposite: turned about a x X", V(0, 0, 2), V(0, 0, -2), 0.5f, V(2, 0, 0)},
        {"opposite along x: turned about a x Y", V(1, 0, 0), V(-1, 0, 0), 0.5f, V(0, 1, 0)},
        {"a null", V(0, 0, 0), V(0, 4, 0), 0.25f, V(0, 1, 0)},
        {"b null", V(4, 0, 0), V(0, 0, 0), 0.25f, V(3, 0, 0)},
        {"both null", V(0, 0, 0), V(0, 0, 0), 0.5f, V(0, 0, 0)},
    };
    for (const auto& c : cases) {
        MATH_tdst_Vector out;
        MATH_SlerpVector(&c.a, &c.b, c.t, &out);
        EXPECT_TRUE(VecNear(out, c.expected, 1e-5)) << c.what;
    }
    // Through a third of the angle on a general pair.
    const MATH_tdst_Vector a = V(1, 0, 0), b = V(0, 0, 1);
    MATH_tdst_Vector out;
    MATH_SlerpVector(&a, &b, 1.0f / 3, &out);
    // A third of the 90 degrees between a and b is 30 degrees, or pi / 6.
    EXPECT_TRUE(VecNear(out, V(float(std::cos(kPi / 6)), 0, float(std::sin(kPi / 6))), 1e-5));
}

TEST(MathScript, LerpAndVectorAngles) {
    EXPECT_FLOAT_EQ(AI_EvalFunc_MATHLerp_C(2, 6, 0.25f), 3);
    EXPECT_FLOAT_EQ(AI_EvalFunc_MATHLerp_C(2, 6, -1), 2);
    EXPECT_FLOAT_EQ(AI_EvalFunc_MATHLerp_C(2, 6, 5), 6);

    const MATH_tdst_Vector x = V(2, 0, 0), y = V(0, 3, 0), o = V(0, 0, 0), up = V(0, 0, 1),
                           down = V(0, 0, -1), nx = V(-5, 0, 0), diag = V(1, 1, 0);
    EXPECT_FLOAT_EQ(AI_EvalFunc_MATHVecCos_C(&x, &y), 0);
    // A null vector has no direction; its cosine is defined as 0 instead of 0 / 0.
    EXPECT_FLOAT_EQ(AI_EvalFunc_MATHVecCos_C(&x, &o), 0);
    EXPECT_NEAR(AI_EvalFunc_MATHVecCos_C(&x, &diag), std::sqrt(0.5), 1e-7);

    struct Case {
        const MATH_tdst_Vector *a, *b, *n;
        float expected;
    } cases[] = {
        {&x, &x, nullptr, 0.0f},
        {&x, &nx, nullptr, 3.1415927f},
        {&x, &y, nullptr, float(kPi / 2)},
        {&x, &y, &up, float(kPi / 2)},
        {&x, &y, &down, float(-kPi / 2)},
        {&y, &x, &up, float(-kPi / 2)},
        {&x, &diag, &up, float(kPi / 4)},
    };
    // Without a normal the angle is unsigned, 0 to pi. With one, it takes the sign of (a x b).n: x
    // cross y points up, so it is positive against up, negative against down, and swapping a and b
    // flips it.
    for (const auto& c : cases) {
        EXPECT_NEAR(AI_EvalFunc_MATHVecAngleSigned_C(c.a, c.b, c.n), c.expected, 1e-6);
    }
}

TEST(MathScript, TriangleNormalIsTheFootOnTheLine) {
    // The foot is A + t * (B - A) with t = (P - A).(B - A) / |B - A|^2 = 32 / 16 = 2, hence x = 1
    // + 2 * 4 = 9.
    const MATH_tdst_Vector A = V(1, 1, 0), B = V(5, 1, 0), P = V(9, 4, 2);
    MATH_tdst_Vector out;
    EXPECT_EQ(AI_EvalFunc_MATHTriangleNormal_C(&out, &P, &A, &B), &out);
    EXPECT_TRUE(VecNear(out, V(9, 1, 0), 1e-6));  // beyond B: the line, not the segment
    // A = B: the foot is A itself rather than a NaN.
    AI_EvalFunc_MATHTriangleNormal_C(&out, &P, &A, &A);
    EXPECT_TRUE(VecNear(out, A, 0));
}

}  // namespace
