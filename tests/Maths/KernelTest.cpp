// The matrix product and the transforms give the same bits as plain
// one-float-at-a-time code, for matrices of every type word.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

namespace {

// ---------------------------------------------------------------------------
// The plain reference: each element on its own, in the order the engine's
// conventions give (p' = px I' + py J' + pz K' + T).

MATH_tdst_Vector RefRowTimes(const float r[3], const MATH_tdst_Matrix& M) {
    // The products are added left to right, x, then y, then z. Float addition is not associative,
    // so another grouping could change the last bit, and the tests compare bits.
    return {r[0] * M.Ix + r[1] * M.Jx + r[2] * M.Kx, r[0] * M.Iy + r[1] * M.Jy + r[2] * M.Ky,
            r[0] * M.Iz + r[1] * M.Jz + r[2] * M.Kz};
}

// With no 3x3 bit in the type word the vector comes back untouched. That differs from multiplying
// by identity rows, where -0 * 1 + 0 * 0 would already give +0. The factors go onto the components
// before the row product: (v.x * Sx) * Ix can round differently from v.x * (Sx * Ix).
MATH_tdst_Vector RefTransformVector(const MATH_tdst_Matrix& M, MATH_tdst_Vector v) {
    if (!(M.ul_Type & MATH_Ci_Type33Mask)) return v;
    float r[3] = {v.x, v.y, v.z};
    if (M.ul_Type & MATH_Ci_TypeScale) {
        r[0] *= M.Sx;
        r[1] *= M.Sy;
        r[2] *= M.Sz;
    }
    return RefRowTimes(r, M);
}

MATH_tdst_Vector RefTransformVectorNoScale(const MATH_tdst_Matrix& M, MATH_tdst_Vector v) {
    if (!(M.ul_Type & MATH_Ci_Type33Mask)) return v;
    const float r[3] = {v.x, v.y, v.z};
    return RefRowTimes(r, M);
}

// The translation bit is not consulted: T is added whatever the type word says. MakeMatrix fills T
// for words without that bit too, so a transform that skipped the addition when the bit is clear
// would differ from this.
MATH_tdst_Vector PlusT(const MATH_tdst_Matrix& M, MATH_tdst_Vector out) {
    out.x += M.T.x;
    out.y += M.T.y;
    out.z += M.T.z;
    return out;
}

MATH_tdst_Vector RefTransformVertex(const MATH_tdst_Matrix& M, MATH_tdst_Vector p) {
    return PlusT(M, RefTransformVector(M, p));
}

// Rows multiplied by their factors when scaled; a copy otherwise.
MATH_tdst_Matrix RefScaled(const MATH_tdst_Matrix& M) {
    // The copy keeps its factors and its type word although the rows now hold the scale. A caller
    // must use only the rows and T, as RefMul does, or the scale would count twice.
    MATH_tdst_Matrix R = M;
    if (M.ul_Type & MATH_Ci_TypeScale) {
        R.Ix *= M.Sx, R.Iy *= M.Sx, R.Iz *= M.Sx;
        R.Jx *= M.Sy, R.Jy *= M.Sy, R.Jz *= M.Sy;
        R.Kx *= M.Sz, R.Ky *= M.Sz, R.Kz *= M.Sz;
    }
    return R;
}

MATH_tdst_Matrix RefMul(const MATH_tdst_Matrix& A0, const MATH_tdst_Matrix& B0) {
    // One scaled operand puts both through RefScaled, which is a plain copy for the other one.
    const uint32_t either = A0.ul_Type | B0.ul_Type;
    const bool scaled = either & MATH_Ci_TypeScale;
    const MATH_tdst_Matrix A = scaled ? RefScaled(A0) : A0;
    const MATH_tdst_Matrix B = scaled ? RefScaled(B0) : B0;
    MATH_tdst_Matrix R;
    // A's translation goes through B as a fourth row, and B.T is added last, after the three
    // products are summed. The rows are read whatever the type words say, unlike in
    // RefTransformVector.
    const float rows[4][3] = {{A.Ix, A.Iy, A.Iz}, {A.Jx, A.Jy, A.Jz}, {A.Kx, A.Ky, A.Kz}, {A.T.x, A.T.y, A.T.z}};
    MATH_tdst_Vector out[4];
    for (int i = 0; i < 4; ++i) out[i] = RefRowTimes(rows[i], B);
    out[3].x += B.T.x;
    out[3].y += B.T.y;
    out[3].z += B.T.z;
    R.Ix = out[0].x, R.Iy = out[0].y, R.Iz = out[0].z;
    R.Jx = out[1].x, R.Jy = out[1].y, R.Jz = out[1].z;
    R.Kx = out[2].x, R.Ky = out[2].y, R.Kz = out[2].z;
    R.T = out[3];
    // The tests compare the whole struct, so the factors and w need definite values even when
    // nothing is scaled.
    R.Sx = R.Sy = R.Sz = 0.0f;
    R.w = 1.0f;
    // Only the rotation bit is inherited from the operands. Bits 0x10, 0x20 and 0x100 are dropped,
    // and the scale and translation bits are decided further down from the result itself.
    R.ul_Type = either & MATH_Ci_TypeRotation;
    if (scaled) {
        // Factors found again from the row lengths, rounded to 1/10000.
        MATH_tdst_Matrix N = R;
        // N starts with an empty type word, so its scale bit afterwards tells only what
        // MATH_SetScale decided from the row lengths.
        N.ul_Type = 0;
        MATH_tdst_Vector S;
        MATH_GetRowNorms(&S, &N);
        MATH_SetScale(&N, &S);
        if (N.ul_Type & MATH_Ci_TypeScale) {
            // The row is multiplied by the reciprocal, not divided, because the two can differ in
            // the last bit. A row (2, 0, 0) with factor 2 becomes (1, 0, 0). A zero factor leaves
            // its row alone, since 1 / 0 would fill it with infinities or NaN.
            if (N.Sx != 0.0f) N.Ix *= 1.0f / N.Sx, N.Iy *= 1.0f / N.Sx, N.Iz *= 1.0f / N.Sx;
            if (N.Sy != 0.0f) N.Jx *= 1.0f / N.Sy, N.Jy *= 1.0f / N.Sy, N.Jz *= 1.0f / N.Sy;
            if (N.Sz != 0.0f) N.Kx *= 1.0f / N.Sz, N.Ky *= 1.0f / N.Sz, N.Kz *= 1.0f / N.Sz;
        }
        R.Ix = N.Ix, R.Iy = N.Iy, R.Iz = N.Iz, R.Sx = N.Sx;
        R.Jx = N.Jx, R.Jy = N.Jy, R.Jz = N.Jz, R.Sy = N.Sy;
        R.Kx = N.Kx, R.Ky = N.Ky, R.Kz = N.Kz, R.Sz = N.Sz;
        R.ul_Type |= N.ul_Type & MATH_Ci_TypeScale;
    }
    // A sum of -0 compares equal to zero, so T = (0, -0, 0) leaves the translation bit clear. A
    // NaN component, such as infinity minus infinity from the extreme values, counts as movement.
    const bool moved = R.T.x != 0.0f || R.T.y != 0.0f || R.T.z != 0.0f ||
                       std::isnan(R.T.x) || std::isnan(R.T.y) || std::isnan(R.T.z);
    if (moved) R.ul_Type |= MATH_Ci_TypeTranslation;
    return R;
}

// ---------------------------------------------------------------------------
// The table: every combination of the type bits the kernels test (0x02,
// 0x04, 0x08, 0x10, 0x20) and an owner's bit, over several contents.

constexpr uint32_t kTypeBits[] = {0x02, 0x04, 0x08, 0x10, 0x20, 0x100};

// Each mask from 0 to 63 picks a subset of the six bits. Mask 5 has bits 0 and 2 set, which gives
// 0x02 | 0x08 = 0x0A; mask 0 gives the empty word.
std::vector<uint32_t> AllTypeWords() {
    std::vector<uint32_t> words;
    for (uint32_t mask = 0; mask < (1u << std::size(kTypeBits)); ++mask) {
        uint32_t w = 0;
        for (size_t b = 0; b < std::size(kTypeBits); ++b)
            if (mask & (1u << b)) w |= kTypeBits[b];
        words.push_back(w);
    }
    return words;
}

enum class Content {
    Rotation,       // a rotation, scale factors only when scaled
    Skewed,         // arbitrary rows, factors and translation
    StaleFactors,   // factors left in place while the scale bit is clear
    SignedZeros,    // -0 and +0 everywhere they can be
    Extremes,       // large, tiny and denormal values
};
constexpr Content kContents[] = {Content::Rotation, Content::Skewed, Content::StaleFactors, Content::SignedZeros,
                                 Content::Extremes};

// The generator is shared and advances with each draw, so a matrix depends on all the calls before
// it. Adding a draw or reordering the contents changes the later matrices. The type word is
// stamped on last and need not agree with the contents.
MATH_tdst_Matrix MakeMatrix(uint32_t type, Content content, std::mt19937& rng) {
    std::uniform_real_distribution<float> any(-3.0f, 3.0f);
    MATH_tdst_Matrix M;
    const bool scaled = type & MATH_Ci_TypeScale;
    switch (content) {
        case Content::Rotation: {
            // The z component lies between 2 and 8, so the axis cannot be null when it is
            // normalised.
            MATH_tdst_Vector axis{any(rng), any(rng), any(rng) + 5.0f};
            MATH_NormalizeVector(&axis, &axis);
            M.ul_Type = 0;
            MATH_MakeRotationMatrixAxisAngle(&M, &axis, any(rng), nullptr, 1);
            M.T = {any(rng) * 10, any(rng), any(rng) * 100};
            // Sx falls between 1.2 and 1.8, apart from 0.5 and 2.25, so factors applied to the
            // wrong rows change the result.
            M.Sx = scaled ? 1.5f + any(rng) * 0.1f : 0.0f;
            M.Sy = scaled ? 0.5f : 0.0f;
            M.Sz = scaled ? 2.25f : 0.0f;
            break;
        }
        case Content::Skewed:
        case Content::StaleFactors: {
            // Sixteen floats are filled from Ix on: nine row elements, three factors, T and w.
            // This relies on the struct holding them one after another. w and the type word are
            // set again after the switch.
            float* f = &M.Ix;
            for (int i = 0; i < 16; ++i) f[i] = any(rng);
            if (content == Content::Skewed && !scaled) M.Sx = M.Sy = M.Sz = 0.0f;
            break;
        }
        case Content::SignedZeros: {
            float* f = &M.Ix;
            // -0 + -0 stays -0 while -0 + +0 gives +0, so a zero term left out or added shows up
            // in the sign bit.
            for (int i = 0; i < 16; ++i) f[i] = (rng() & 1) ? -0.0f : 0.0f;
            M.Ix = 1.0f;
            M.Jy = -1.0f;
            M.Kz = (rng() & 1) ? 1.0f : -0.0f;
            if (scaled) M.Sx = -2.0f, M.Sy = 0.5f, M.Sz = -0.0f;
            break;
        }
        case Content::Extremes: {
            // 3.4e38 is close to the largest float, so products overflow to infinity and may then
            // cancel to NaN, while products of the tiny values underflow to zero.
            const float values[] = {1e30f, -1e-30f, std::numeric_limits<float>::denorm_min(), 3.4e38f, -7.5f,
                                    1e-20f, 0.1f, -1e15f};
            float* f = &M.Ix;
            for (int i = 0; i < 16; ++i) f[i] = values[rng() % std::size(values)];
            if (!scaled) M.Sx = M.Sy = M.Sz = 0.0f;
            break;
        }
    }
    M.w = 1.0f;
    M.ul_Type = type;
    return M;
}

::testing::AssertionResult SameBits(const void* a, const void* b, size_t n) {
    // Comparing bytes is stricter than == for zeros, as -0 and +0 differ, and looser for NaN, as
    // two with equal bits match. The word loop below only builds the message and needs n to be a
    // multiple of four.
    if (std::memcmp(a, b, n) == 0) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    const auto* x = static_cast<const uint32_t*>(a);
    const auto* y = static_cast<const uint32_t*>(b);
    for (size_t i = 0; i < n / 4; ++i)
        if (x[i] != y[i]) failure << "word " << i << ": " << std::hex << x[i] << " vs " << y[i] << std::dec << "; ";
    return failure;
}

TEST(MathKernels, ProductMatchesThePlainReferenceForEveryTypeWord) {
    const std::vector<uint32_t> words = AllTypeWords();
    std::mt19937 rng(31);
    for (Content content : kContents) {
        for (uint32_t ta : words) {
            for (uint32_t tb : words) {
                // Five contents with 64 by 64 type words make 20480 pairs. A and B stay const, so
                // each in-place product below starts from fresh copies.
                const MATH_tdst_Matrix A = MakeMatrix(ta, content, rng);
                const MATH_tdst_Matrix B = MakeMatrix(tb, content, rng);
                const MATH_tdst_Matrix expected = RefMul(A, B);
                MATH_tdst_Matrix R;
                // The filler bytes make a field that the product leaves unwritten show up as a
                // mismatch.
                std::memset(&R, 0xCD, sizeof R);
                MATH_MulMatrixMatrix(&R, &A, &B);
                ASSERT_TRUE(SameBits(&R, &expected, sizeof R))
                    << "content " << static_cast<int>(content) << ", types " << std::hex << ta << " x " << tb;
                // The destination may be either source.
                MATH_tdst_Matrix inA = A, inB = B;
                MATH_MulMatrixMatrix(&inA, &inA, &B);
                MATH_MulMatrixMatrix(&inB, &A, &inB);
                ASSERT_TRUE(SameBits(&inA, &expected, sizeof R)) << std::hex << ta << " x " << tb << " into A";
                ASSERT_TRUE(SameBits(&inB, &expected, sizeof R)) << std::hex << ta << " x " << tb << " into B";
            }
        }
    }
}

TEST(MathKernels, TransformsMatchThePlainReferenceForEveryTypeWord) {
    const std::vector<uint32_t> words = AllTypeWords();
    std::mt19937 rng(57);
    std::uniform_real_distribution<float> any(-50.0f, 50.0f);
    const MATH_tdst_Vector fixed[] = {{0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, {1.0f, -2.5f, 1e-30f},
                                      {3.4e38f, -1e30f, 0.5f}};
    for (Content content : kContents) {
        for (uint32_t type : words) {
            const MATH_tdst_Matrix M = MakeMatrix(type, content, rng);
            std::vector<MATH_tdst_Vector> points(std::begin(fixed), std::end(fixed));
            for (int i = 0; i < 8; ++i) points.push_back({any(rng), any(rng), any(rng)});
            for (const MATH_tdst_Vector& p : points) {
                MATH_tdst_Vector out;
                MATH_TransformVector(&out, &M, &p);
                MATH_tdst_Vector want = RefTransformVector(M, p);
                ASSERT_TRUE(SameBits(&out, &want, sizeof out)) << "vector, type " << std::hex << type;
                MATH_TransformVertex(&out, &M, &p);
                want = RefTransformVertex(M, p);
                ASSERT_TRUE(SameBits(&out, &want, sizeof out)) << "vertex, type " << std::hex << type;
                // In place.
                out = p;
                // out is both source and destination, so it is loaded with p again before each
                // in-place call. want still holds the vertex result here and is replaced only
                // after this check.
                MATH_TransformVertex(&out, &M, &out);
                ASSERT_TRUE(SameBits(&out, &want, sizeof out)) << "vertex in place, type " << std::hex << type;
                out = p;
                MATH_TransformVector(&out, &M, &out);
                want = RefTransformVector(M, p);
                ASSERT_TRUE(SameBits(&out, &want, sizeof out)) << "vector in place, type " << std::hex << type;
                // The forms that ignore the scale factors, apart and in place.
                want = RefTransformVectorNoScale(M, p);
                MATH_TransformVectorNoScale(&out, &M, &p);
                ASSERT_TRUE(SameBits(&out, &want, sizeof out)) << "vector no scale, type " << std::hex << type;
                out = p;
                MATH_TransformVectorNoScale(&out, &M, &out);
                ASSERT_TRUE(SameBits(&out, &want, sizeof out)) << "vector no scale in place, type " << std::hex << type;
                // The unscaled vector result becomes the vertex result by adding T, so this must
                // come after both vector comparisons.
                want = PlusT(M, want);
                MATH_TransformVertexNoScale(&out, &M, &p);
                ASSERT_TRUE(SameBits(&out, &want, sizeof out)) << "vertex no scale, type " << std::hex << type;
                out = p;
                MATH_TransformVertexNoScale(&out, &M, &out);
                ASSERT_TRUE(SameBits(&out, &want, sizeof out)) << "vertex no scale in place, type " << std::hex << type;
            }
        }
    }
}

}  // namespace
