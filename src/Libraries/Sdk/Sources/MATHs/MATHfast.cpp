#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"

#include <cmath>
#include <utility>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// The scalar constants hold their values from the start as well, so that a
// rounding before MATH_InitModule is still right.
double MATH_gd_RoundConstant = 6755399441055744.0;
float MATH_gf_SinScale = 162.97466f;

float MATH_gaf_SinTable[1024];
uint32_t MATH_gaul_SqrtTable[2048];
uint32_t MATH_gaul_InvSqrtTable[2048];
uint32_t MATH_gaul_InvTable[1024];

int32_t MATH_gal_NoisePerm[MATH_Ci_NoiseTableSize];
float MATH_gaf_NoiseGrad3[MATH_Ci_NoiseTableSize][3];
float MATH_gaf_NoiseGrad2[MATH_Ci_NoiseTableSize][2];
float MATH_gaf_NoiseGrad1[MATH_Ci_NoiseTableSize];

MATH_tdst_Vector MATH_gst_AxisX{1.0f, 0.0f, 0.0f};
MATH_tdst_Vector MATH_gst_AxisY{0.0f, 1.0f, 0.0f};
MATH_tdst_Vector MATH_gst_AxisZ{0.0f, 0.0f, 1.0f};
MATH_tdst_Vector MATH_gst_UnitVector{1.0f, 1.0f, 1.0f};
MATH_tdst_Vector MATH_gst_NulVector{0.0f, 0.0f, 0.0f};

MATH_tdst_Matrix MATH_gst_IdentityMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, {0, 0, 0}, 1, 0};
MATH_tdst_Matrix MATH_gst_IdentityMatrix2{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, {0, 0, 0}, 1, 0};

namespace {

// Tables are built in double precision and rounded once to single.
uint32_t FloatBits(double d) {
    return std::bit_cast<uint32_t>(static_cast<float>(d));
}

constexpr uint32_t ul_BitsOfHalf = 0x3F000000u;
constexpr uint32_t ul_BitsOfOne = 0x3F800000u;

// One noise gradient component from one draw: ((r mod 512) - 256) / 256.
float NoiseComponent() {
    return static_cast<float>((MATH_rand() % (2 * MATH_Ci_NoiseSize)) - MATH_Ci_NoiseSize) /
           MATH_Ci_NoiseSize;
}

}  // namespace

void MATH_InitFastInvTable() {
    // Entry i: bits of 1 / (1 + i/1024), a value in (0.5, 1], less the bits
    // of 0.5; entry 0 (the exact power of two) is 0x800000.
    for (int i = 0; i < 1024; ++i) {
        MATH_gaul_InvTable[i] = FloatBits(1.0 / (1.0 + i / 1024.0)) - ul_BitsOfHalf;
    }
}

void MATH_InitFastSqrtTable() {
    // First half: even biased exponents (an odd power of two to halve); second
    // half: odd ones. Both values lie in [1, 2), so only the mantissa is kept.
    for (int i = 0; i < 1024; ++i) {
        const double m = 1.0 + i / 1024.0;
        MATH_gaul_SqrtTable[i] = FloatBits(std::sqrt(2.0) * std::sqrt(m)) & 0x7FFFFFu;
        MATH_gaul_SqrtTable[1024 + i] = FloatBits(std::sqrt(m)) & 0x7FFFFFu;
    }
}

void MATH_InitFastInvSqrtTable() {
    // Both halves hold the bits of a value in (1, 2.83] less the bits of 1.0:
    // sqrt(2)/sqrt(m) with one added to the exponent, and 2/sqrt(m) (0x800000
    // at m = 1).
    for (int i = 0; i < 1024; ++i) {
        const double m = 1.0 + i / 1024.0;
        MATH_gaul_InvSqrtTable[i] = 0x800000u + FloatBits(std::sqrt(2.0) / std::sqrt(m)) -
                                    ul_BitsOfOne;
        MATH_gaul_InvSqrtTable[1024 + i] = FloatBits(2.0 / std::sqrt(m)) - ul_BitsOfOne;
    }
}

void MATH_InitSinTable() {
    for (int i = 0; i < 1024; ++i) {
        MATH_gaf_SinTable[i] = static_cast<float>(std::sin(i * 0.0061359233));
    }
}

void MATH_InitRandomTable() {
    constexpr int B = MATH_Ci_NoiseSize;
    int i;
    for (i = 0; i < B; ++i) {
        MATH_gal_NoisePerm[i] = i;
        MATH_gaf_NoiseGrad1[i] = NoiseComponent();

        float* g2 = MATH_gaf_NoiseGrad2[i];
        g2[0] = NoiseComponent();
        g2[1] = NoiseComponent();
        const float f_Len2 = std::sqrt(g2[0] * g2[0] + g2[1] * g2[1]);
        g2[0] /= f_Len2;
        g2[1] /= f_Len2;

        float* g3 = MATH_gaf_NoiseGrad3[i];
        g3[0] = NoiseComponent();
        g3[1] = NoiseComponent();
        g3[2] = NoiseComponent();
        const float f_Len3 = std::sqrt(g3[0] * g3[0] + g3[1] * g3[1] + g3[2] * g3[2]);
        g3[0] /= f_Len3;
        g3[1] /= f_Len3;
        g3[2] /= f_Len3;
    }
    for (int k = B - 1; k >= 1; --k) {
        std::swap(MATH_gal_NoisePerm[k], MATH_gal_NoisePerm[MATH_rand() % B]);
    }
    for (i = 0; i < B + 2; ++i) {
        MATH_gal_NoisePerm[B + i] = MATH_gal_NoisePerm[i];
        MATH_gaf_NoiseGrad1[B + i] = MATH_gaf_NoiseGrad1[i];
        MATH_gaf_NoiseGrad2[B + i][0] = MATH_gaf_NoiseGrad2[i][0];
        MATH_gaf_NoiseGrad2[B + i][1] = MATH_gaf_NoiseGrad2[i][1];
        MATH_gaf_NoiseGrad3[B + i][0] = MATH_gaf_NoiseGrad3[i][0];
        MATH_gaf_NoiseGrad3[B + i][1] = MATH_gaf_NoiseGrad3[i][1];
        MATH_gaf_NoiseGrad3[B + i][2] = MATH_gaf_NoiseGrad3[i][2];
    }
}

void MATH_InitModule() {
    // Every run draws the same sequence: the noise tables below and the
    // scripts' random ranges depend on it.
    MATH_srand(1);

    MATH_gf_SinScale = 162.97466f;
    MATH_gd_RoundConstant = 3.0 * std::pow(2.0, 51);

    MATH_InitFastInvSqrtTable();
    MATH_InitFastInvTable();
    MATH_InitFastSqrtTable();
    MATH_InitSinTable();

    MATH_gst_IdentityMatrix.ul_Type = 0;
    MATH_SetIdentityMatrix(&MATH_gst_IdentityMatrix);
    MATH_gst_IdentityMatrix2.ul_Type = 0;
    MATH_SetIdentityMatrix(&MATH_gst_IdentityMatrix2);
    MATH_gst_AxisX = {1.0f, 0.0f, 0.0f};
    MATH_gst_AxisY = {0.0f, 1.0f, 0.0f};
    MATH_gst_AxisZ = {0.0f, 0.0f, 1.0f};
    MATH_gst_UnitVector = {1.0f, 1.0f, 1.0f};
    MATH_gst_NulVector = {0.0f, 0.0f, 0.0f};

    MATH_InitRandomTable();
}

float MATH_fFastSqrt(float f) {
    const uint32_t b = std::bit_cast<uint32_t>(f);
    const uint32_t e = (((b & 0x7F800000u) + 0x3F800000u) >> 1) & 0x7F800000u;
    return std::bit_cast<float>(e + MATH_gaul_SqrtTable[(b >> 13) & 0x7FFu]);
}

namespace {
// Nearest sine-table step of the angle, wrapped by the caller's mask. The
// product and the sum are held in double precision on purpose.
inline uint32_t SinIndex(float f) {
    const double d = static_cast<double>(f) * static_cast<double>(MATH_gf_SinScale) +
                     MATH_gd_RoundConstant;
    return static_cast<uint32_t>(std::bit_cast<uint64_t>(d));
}
}  // namespace

float MATH_fFastSin(float f) {
    return MATH_gaf_SinTable[SinIndex(f) & 1023u];
}

float MATH_fFastCos(float f) {
    return MATH_gaf_SinTable[(SinIndex(f) + 256u) & 1023u];
}
