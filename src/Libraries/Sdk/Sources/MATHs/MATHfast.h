#pragma once
// Fast maths: table lookups on the bits of single-precision floats for square
// roots, reciprocal square roots, reciprocals, sines and cosines, the magic
// double that rounds floats to integers, and the gradient-noise tables.
//
// Everything here is filled once by MATH_InitModule at engine start and only
// read afterwards, so the lookups need no lock. Results carry ten bits of
// precision.

#include <bit>
#include <cstdint>

// 3 x 2^51: added to a double of magnitude below 2^31, it leaves the nearest
// integer (ties to even) in the low 32 bits of the sum.
extern double MATH_gd_RoundConstant;
// 1024 / (2 pi): radians to sine-table steps.
extern float MATH_gf_SinScale;

extern float MATH_gaf_SinTable[1024];
// Indexed by the lowest exponent bit and the ten highest mantissa bits.
extern uint32_t MATH_gaul_SqrtTable[2048];
extern uint32_t MATH_gaul_InvSqrtTable[2048];
// Indexed by the ten highest mantissa bits.
extern uint32_t MATH_gaul_InvTable[1024];

// Gradient-noise tables (256 gradients and their permutation, the first 258
// entries repeated after the 256th so that lookups need no wrap).
inline constexpr int MATH_Ci_NoiseSize = 256;
inline constexpr int MATH_Ci_NoiseTableSize = 2 * MATH_Ci_NoiseSize + 2;
extern int32_t MATH_gal_NoisePerm[MATH_Ci_NoiseTableSize];
extern float MATH_gaf_NoiseGrad3[MATH_Ci_NoiseTableSize][3];
extern float MATH_gaf_NoiseGrad2[MATH_Ci_NoiseTableSize][2];
extern float MATH_gaf_NoiseGrad1[MATH_Ci_NoiseTableSize];

// Engine start (ENG_InitModules), before any world loads: seeds the random
// generator with 1, stores the constants, fills the tables, the identity
// matrices, the constant vectors and the noise tables. Main thread.
void MATH_InitModule();

// Called only by MATH_InitModule.
void MATH_InitFastInvTable();
void MATH_InitFastSqrtTable();
void MATH_InitFastInvSqrtTable();
void MATH_InitSinTable();
// Builds the noise tables from the random generator's next draws.
void MATH_InitRandomTable();

// Out-of-line forms of the lookups.
float MATH_fFastSqrt(float f);
float MATH_fFastSin(float f);
float MATH_fFastCos(float f);

// Reciprocal square root by lookup; the sign of the argument is ignored.
inline float MATH_fFastInvSqrt(float f) {
    const uint32_t b = std::bit_cast<uint32_t>(f);
    const uint32_t e = ((0xBD800000u - (b & 0x7F800000u)) >> 1) & 0x7F800000u;
    return std::bit_cast<float>(e + MATH_gaul_InvSqrtTable[(b >> 13) & 0x7FFu]);
}

// Reciprocal by lookup; the sign of the argument passes to the result.
inline float MATH_fFastInv(float f) {
    const uint32_t b = std::bit_cast<uint32_t>(f);
    return std::bit_cast<float>(MATH_gaul_InvTable[(b >> 13) & 0x3FFu] - (b & 0xFF800000u) +
                                0x7E800000u);
}

// Nearest integer (ties to even) of a value of magnitude below 2^31, through
// the rounding constant. The sum is held in double precision on purpose.
inline int32_t MATH_l_RoundToLong(double d) {
    const double sum = d + MATH_gd_RoundConstant;
    return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(sum)));
}
