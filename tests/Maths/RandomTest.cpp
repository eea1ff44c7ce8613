/*
 * Pins down a generator that steps its state by state * 214013 + 2531011 modulo 2^32 and returns
 * bits 16-30, and the noise tables filled from its draws. The state belongs to the calling thread
 * and outlives a test, so the tests seed before they compare. The noise tests replay the sequence
 * from seed 1 and rebuild the expected gradients and permutation, which makes the order of the
 * draws inside MATH_InitModule part of what is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace {

// The classic run-time sequence from the seed 1.
constexpr int ai_Classic[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(MathRand, SeedOneGivesTheClassicSequence) {
    MATH_srand(1);
    for (int i_Expected : ai_Classic) EXPECT_EQ(MATH_rand(), i_Expected);
}

TEST(MathRand, ReseedingRestartsTheSequenceAndOtherSeedsDiffer) {
    MATH_srand(1);
    for (int i = 0; i < 100; ++i) MATH_rand();
    MATH_srand(1);
    EXPECT_EQ(MATH_rand(), 41);
    MATH_srand(2);
    // state 2 * 214013 + 2531011 = 2959037, bits 16-30: 45.
    EXPECT_EQ(MATH_rand(), 45);
    // The seed is taken modulo 2^32 in the products: a large seed wraps.
    MATH_srand(0xFFFFFFFFu);
    // (2^32 - 1) * 214013 + 2531011 = 2316998 (mod 2^32); bits 16-30: 35.
    EXPECT_EQ(MATH_rand(), 35);
}

TEST(MathRand, StaysWithinRandMax) {
    MATH_srand(12345);
    int i_Max = 0, i_Min = MATH_RAND_MAX;
    // About six draws for each of the 32768 possible values, enough for both ends to turn up; the
    // fixed seed makes the outcome repeatable.
    for (int i = 0; i < 200000; ++i) {
        const int r = MATH_rand();
        i_Max = std::max(i_Max, r);
        i_Min = std::min(i_Min, r);
    }
    EXPECT_EQ(i_Max, MATH_RAND_MAX);
    EXPECT_EQ(i_Min, 0);
}

TEST(MathRand, EveryThreadStartsFromSeedOne) {
    MATH_srand(777);
    MATH_rand();
    int i_First = -1;
    // The seed 777 set on the main thread must not reach the new one. -1 cannot be a draw, and the
    // join makes i_First readable here.
    std::thread t([&] { i_First = MATH_rand(); });
    t.join();
    EXPECT_EQ(i_First, 41);
}

TEST(MathRand, RandomRangeScalesTheNextDraw) {
    MATH_srand(1);
    EXPECT_FLOAT_EQ(MATH_fRandomRange(10.0f, 20.0f), 10.0f + 10.0f * (41.0f / 32767.0f));
    EXPECT_FLOAT_EQ(MATH_fRandomRange(-1.0f, 1.0f), -1.0f + 2.0f * (18467.0f / 32767.0f));
    EXPECT_FLOAT_EQ(MATH_fRandomRange(5.0f, 5.0f), 5.0f);
}

// ((r mod 512) - 256) / 256, from the draw values themselves.
float Component(int r) {
    // r % 512 is 0 to 511, so the result runs from -1 to 255/256 in exact steps of 1/256. Draw 41
    // gives (41 - 256) / 256 = -0.83984375.
    return float((r % 512) - 256) / 256.0f;
}

TEST(MathNoise, InitModuleReseedsAndBuildsTheTablesFromTheSequence) {
    // A seed other than 1, so the tables can match only if MATH_InitModule reseeds by itself.
    MATH_srand(999);
    MATH_InitModule();

    std::vector<int> draws;
    MATH_srand(1);
    // 1536 draws for the gradients, 255 for the shuffle, and one more to compare with the first
    // draw after the start-up.
    for (int i = 0; i < 256 * 6 + 255 + 1; ++i) draws.push_back(MATH_rand());

    // The draws of entry 0: g1, then g2 (two), then g3 (three).
    EXPECT_FLOAT_EQ(MATH_gaf_NoiseGrad1[0], Component(draws[0]));
    EXPECT_FLOAT_EQ(MATH_gaf_NoiseGrad1[0], -0.83984375f);
    const double gx = Component(draws[1]), gy = Component(draws[2]);
    const double len2 = std::sqrt(gx * gx + gy * gy);
    EXPECT_NEAR(MATH_gaf_NoiseGrad2[0][0], gx / len2, 1e-6);
    EXPECT_NEAR(MATH_gaf_NoiseGrad2[0][1], gy / len2, 1e-6);
    const double hx = Component(draws[3]), hy = Component(draws[4]), hz = Component(draws[5]);
    const double len3 = std::sqrt(hx * hx + hy * hy + hz * hz);
    EXPECT_NEAR(MATH_gaf_NoiseGrad3[0][0], hx / len3, 1e-6);
    EXPECT_NEAR(MATH_gaf_NoiseGrad3[0][1], hy / len3, 1e-6);
    EXPECT_NEAR(MATH_gaf_NoiseGrad3[0][2], hz / len3, 1e-6);
    // Entry 255's g1 is draw 6 * 255.
    EXPECT_FLOAT_EQ(MATH_gaf_NoiseGrad1[255], Component(draws[6 * 255]));

    // The shuffle then takes 255 draws, from the top entry down.
    int ai_Perm[256];
    for (int i = 0; i < 256; ++i) ai_Perm[i] = i;
    // The partner is taken modulo 256 at each step, not modulo k + 1, so an entry can also swap
    // with one above it. A change to the usual shrinking range would give another permutation.
    for (int k = 255, n = 6 * 256; k >= 1; --k, ++n) std::swap(ai_Perm[k], ai_Perm[draws[n] % 256]);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(MATH_gal_NoisePerm[i], ai_Perm[i]) << i;

    // The start-up consumed exactly those draws: the next one follows them.
    MATH_InitModule();
    EXPECT_EQ(MATH_rand(), draws.back());
}

TEST(MathNoise, PermutationAndGradientsAreWellFormed) {
    MATH_InitModule();
    std::vector<int> perm(MATH_gal_NoisePerm, MATH_gal_NoisePerm + 256);
    std::sort(perm.begin(), perm.end());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(perm[i], i);
    // The tables repeat from index 256, so an index up to 513 reads the same entry as that index
    // modulo 256.
    for (int i = 0; i < 258; ++i) {
        EXPECT_EQ(MATH_gal_NoisePerm[256 + i], MATH_gal_NoisePerm[i]);
        EXPECT_EQ(MATH_gaf_NoiseGrad1[256 + i], MATH_gaf_NoiseGrad1[i]);
        EXPECT_EQ(MATH_gaf_NoiseGrad2[256 + i][1], MATH_gaf_NoiseGrad2[i][1]);
        EXPECT_EQ(MATH_gaf_NoiseGrad3[256 + i][2], MATH_gaf_NoiseGrad3[i][2]);
    }
    for (int i = 0; i < MATH_Ci_NoiseTableSize; ++i) {
        const float* g2 = MATH_gaf_NoiseGrad2[i];
        const float* g3 = MATH_gaf_NoiseGrad3[i];
        EXPECT_NEAR(std::hypot(g2[0], g2[1]), 1.0, 1e-6) << i;
        EXPECT_NEAR(std::sqrt(g3[0] * g3[0] + g3[1] * g3[1] + g3[2] * g3[2]), 1.0, 1e-6) << i;
        EXPECT_GE(MATH_gaf_NoiseGrad1[i], -1.0f);
        EXPECT_LT(MATH_gaf_NoiseGrad1[i], 1.0f);
        EXPECT_EQ(MATH_gaf_NoiseGrad1[i] * 256.0f, std::floor(MATH_gaf_NoiseGrad1[i] * 256.0f));
    }
}

}  // namespace
