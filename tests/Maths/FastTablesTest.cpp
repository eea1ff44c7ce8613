/*
 * Checks the fast square root, reciprocal, sine and rounding routines against the standard library
 * and against fixed values. Some inputs must come out exactly, while sweeps over exponents,
 * mantissas and angles bound the error elsewhere. The tests also pin down behaviour at the edges,
 * such as roots of zero and of negative numbers, so that a change to the tables cannot alter it
 * unnoticed.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(MathFast, ExactValuesAndPowersOfTwo) {
    struct Case {
        const char* what;
        float got;
        float expected;
    } cases[] = {
        {"sqrt 4", MATH_fFastSqrt(4.0f), 2.0f},
        {"sqrt 16", MATH_fFastSqrt(16.0f), 4.0f},
        {"sqrt 0.25", MATH_fFastSqrt(0.25f), 0.5f},
        {"sqrt 1", MATH_fFastSqrt(1.0f), 1.0f},
        {"sqrt 2", MATH_fFastSqrt(2.0f), 1.4142135f},
        {"rsqrt 1", MATH_fFastInvSqrt(1.0f), 1.0f},
        {"rsqrt 4", MATH_fFastInvSqrt(4.0f), 0.5f},
        {"rsqrt 0.25", MATH_fFastInvSqrt(0.25f), 2.0f},
        {"inv 2", MATH_fFastInv(2.0f), 0.5f},
        {"inv -4", MATH_fFastInv(-4.0f), -0.25f},
        {"inv 1", MATH_fFastInv(1.0f), 1.0f},
        {"inv 0.125", MATH_fFastInv(0.125f), 8.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_NEAR(MATH_fFastInvSqrt(2.0f), 0.70710677f, 1e-7f);
}

TEST(MathFast, SqrtOfZeroIsTinyNotZero) {
    // The exponent lookup has no special case for 0: sqrt(2) x 2^-64.
    const double expected = std::ldexp(std::sqrt(2.0), -64);
    // The ratio is compared because the value is about 7.7e-20, and any absolute tolerance would
    // accept zero as well.
    EXPECT_NEAR(MATH_fFastSqrt(0.0f) / expected, 1.0, 1e-6);
}

TEST(MathFast, TenBitsAcrossBothTableHalvesAndManyExponents) {
    // The two halves of the square-root tables serve even and odd exponents;
    // sweep mantissas over several exponents of each parity.
    const double tol = 1.0 / 1024.0;
    for (int e = -20; e <= 20; ++e) {
        for (int m = 0; m < 1024; m += 7) {
            // The offset 0.0003 is less than one step of 1/1024, so samples fall between the steps
            // and not on them.
            const float x = std::ldexp(1.0f + m / 1024.0f + 0.0003f, e);
            const double sq = std::sqrt(double(x));
            EXPECT_NEAR(MATH_fFastSqrt(x) / sq, 1.0, tol) << x;
            EXPECT_NEAR(MATH_fFastInvSqrt(x) * sq, 1.0, tol) << x;
            EXPECT_NEAR(MATH_fFastInv(x) * double(x), 1.0, tol) << x;
            EXPECT_NEAR(MATH_fFastInv(-x) * double(x), -1.0, tol) << x;
        }
    }
    // The sign of the argument is ignored by the roots.
    EXPECT_EQ(MATH_fFastSqrt(-9.0f), MATH_fFastSqrt(9.0f));
    EXPECT_EQ(MATH_fFastInvSqrt(-9.0f), MATH_fFastInvSqrt(9.0f));
}

TEST(MathFast, SineTableEntriesAndLookups) {
    EXPECT_EQ(MATH_fFastSin(0.0f), 0.0f);
    EXPECT_EQ(MATH_fFastSin(float(kPi / 2)), 1.0f);
    EXPECT_EQ(MATH_fFastSin(float(-kPi / 2)), -1.0f);
    EXPECT_EQ(MATH_fFastCos(0.0f), 1.0f);
    EXPECT_EQ(MATH_gaf_SinTable[256], 1.0f);
    EXPECT_EQ(MATH_gaf_SinTable[768], -1.0f);
    for (int i = 0; i < 1024; ++i) {
        EXPECT_NEAR(MATH_gaf_SinTable[i], std::sin(i * 2 * kPi / 1024), 2e-7) << i;
    }
    // Any angle, negative or beyond a turn, is within half a step of the truth.
    const double halfStep = kPi / 1024 + 1e-6;
    // A step is 2 * pi / 1024, and the sine never changes faster than its angle, so being half a
    // step off costs at most pi / 1024, about 0.0031.
    for (double a = -20.0; a <= 20.0; a += 0.0137) {
        EXPECT_NEAR(MATH_fFastSin(float(a)), std::sin(double(float(a))), halfStep) << a;
        EXPECT_NEAR(MATH_fFastCos(float(a)), std::cos(double(float(a))), halfStep) << a;
    }
}

TEST(MathFast, RoundingConstantRoundsToNearestEven) {
    // This is 1.5 * 2^52. Doubles of that size are whole numbers, so adding it makes the processor
    // round to nearest even.
    EXPECT_EQ(MATH_gd_RoundConstant, 6755399441055744.0);
    EXPECT_EQ(MATH_gf_SinScale, 162.97466f);
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-0.6, -1}, {0.49, 0},
                 {1e9 + 0.7, 1000000001}, {-2147483000.2, -2147483000}};
    for (const auto& c : cases) EXPECT_EQ(MATH_l_RoundToLong(c.in), c.out) << c.in;
}

}  // namespace
