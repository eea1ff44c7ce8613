/*
 * Checks the engine's matrix functions against maps worked out in double precision and against
 * small results worked by hand. A test builds matrices with Make, Identity or Rotation, runs the
 * function, and reads the result back through Affine::Of to compare it within a tolerance. That
 * reading follows the type word, using rows only when a 3x3 bit is set and factors only when the
 * scale bit is, so the type words are often checked beside the numbers. Exact comparisons are kept
 * for values that must be copied or left untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "MathsTestSupport.h"

namespace {

using mathtest::Affine;
using mathtest::AffineNear;
using mathtest::D3;
using mathtest::F3;
using mathtest::Make;
using mathtest::V;
using mathtest::VecNear;

constexpr double kPi = std::numbers::pi;
constexpr uint32_t kT = MATH_Ci_TypeTranslation, kR = MATH_Ci_TypeRotation,
                   kS = MATH_Ci_TypeScale;

// Single-precision products of a few unit-sized terms: 1e-5 is a few hundred
// units in the last place, far below any wrong sign, axis or factor.
constexpr double kTol = 1e-5;

// The contents are always the identity, but the type word is whatever the caller passes.
// Identity(kS) therefore claims a scale while its factors are zero, and a test that wants a real
// scale must set all three factors itself.
MATH_tdst_Matrix Identity(uint32_t type = 0) {
    return Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0, 0, 0), V(0, 0, 0), type);
}

// A rotation of angle about a unit axis, rows from the double reference.
MATH_tdst_Matrix Rotation(double x, double y, double z, double angle, MATH_tdst_Vector T = {},
                          uint32_t type = kR) {
    // The type defaults to rotation only, so passing T without a type leaves the translation bit
    // clear. Affine::Of still reads T in that case.
    return mathtest::FromAffineRows(mathtest::Rodrigues(x, y, z, angle), T, type);
}

bool IsOrthonormal(const MATH_tdst_Matrix& M, double tol) {
    const MATH_tdst_Vector I = MATH_GetRowI(&M), J = MATH_GetRowJ(&M), K = MATH_GetRowK(&M);
    MATH_tdst_Vector IxJ;
    MATH_CrossProduct(&IxJ, &I, &J);
    return std::fabs(MATH_fNormVector(&I) - 1) < tol && std::fabs(MATH_fNormVector(&J) - 1) < tol &&
           std::fabs(MATH_fDotProduct(&I, &J)) < tol && VecNear(IxJ, K, tol);
}

TEST(MathMatrix, MakeCopyAndIdentityKeepTheirTypeWords) {
    MATH_tdst_Matrix M;
    const MATH_tdst_Vector I = V(0, 1, 0), J = V(-1, 0, 0), K = V(0, 0, 1), T = V(1, 2, 3),
                           S = V(2, 3, 4);
    // The type word is stored as given, not worked out from the contents.
    MATH_MakeMatrix(&M, &I, &J, &K, &T, &S, 1.0f, 0x4E);
    EXPECT_EQ(M.ul_Type, 0x4Eu);
    EXPECT_EQ(M.Sy, 3.0f);
    EXPECT_EQ(M.w, 1.0f);
    MATH_tdst_Matrix C;
    MATH_CopyMatrix(&C, &M);
    EXPECT_EQ(std::memcmp(&C, &M, sizeof M), 0);

    // Identity clears only bits 0x3C: a translation bit and owner bits stay.
    struct Case {
        uint32_t before, after;
    } cases[] = {{0x0E, 0x02}, {0x4C, 0x40}, {0x3C, 0x00}, {0x102, 0x102}};
    // 0x0E without the bits of 0x3C leaves 0x02, and 0x4C leaves 0x40. 0x102 has none of them and
    // stays whole.
    for (const auto& c : cases) {
        M.ul_Type = c.before;
        MATH_SetIdentityMatrix(&M);
        EXPECT_EQ(M.ul_Type, c.after) << std::hex << c.before;
        // T is cleared even where the translation bit stays set, as in the first case, which
        // starts from (1, 2, 3).
        EXPECT_TRUE(VecNear(M.T, V(0, 0, 0), 0));
        EXPECT_EQ(M.Sx, 0.0f);
        EXPECT_EQ(M.Ix, 1.0f);
        EXPECT_EQ(M.Jy, 1.0f);
        EXPECT_EQ(M.Iy, 0.0f);
    }
    EXPECT_EQ(MATH_gst_IdentityMatrix.ul_Type & MATH_Ci_Type33Mask, 0u);
    EXPECT_EQ(MATH_gst_IdentityMatrix2.Kz, 1.0f);
}

// The contents alone decide the returned type; the stored word is neither trusted nor changed. A
// translation of 1e-9 counts and one of 5e-10 does not. Factors of 1.00005 or zero count as no
// scale.
TEST(MathMatrix, ComputeMatrixTypeFromContents) {
    struct Case {
        const char* what;
        MATH_tdst_Matrix M;
        uint32_t expected;
    } cases[] = {
        {"identity", Identity(0x3E), 0},
        {"near-identity row snaps", Make(V(1.00001f, 0, 0), V(0, 1, 0), V(0, 0, 1), {}, {}, kR), 0},
        {"rotation", Rotation(0, 0, 1, 0.3), kR},
        {"translation 1e-9", Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0, 0, 1e-9f), {}, 0), kT},
        {"translation 5e-10", Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(5e-10f, 0, 0), {}, kT), 0},
        {"scale", Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), {}, V(2, 2, 2), 0), kS},
        {"scale near one", Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), {}, V(1.00005f, 1, 1), kS), 0},
        {"scale zero", Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), {}, V(0, 0, 0), kS), 0},
        {"all", Rotation(1, 0, 0, 2.0, V(0, 5, 0)), kR | kT},
    };
    for (auto& c : cases) {
        const uint32_t stored = c.M.ul_Type;
        EXPECT_EQ(MATH_ComputeMatrixType(&c.M), c.expected) << c.what;
        EXPECT_EQ(c.M.ul_Type, stored) << c.what;
    }
    EXPECT_EQ(cases[1].M.Ix, 1.0f);  // the row was snapped

    // A skewed rotation is orthonormalised.
    MATH_tdst_Matrix M = Make(V(2, 0, 0), V(0.1f, 1, 0), V(0, 0, 1), {}, {}, 0);
    EXPECT_EQ(MATH_ComputeMatrixType(&M), kR);
    EXPECT_TRUE(IsOrthonormal(M, kTol));
    EXPECT_TRUE(VecNear(MATH_GetRowI(&M), V(1, 0, 0), kTol));
}

TEST(MathMatrix, UpdateAndValidateTypeWord) {
    MATH_tdst_Matrix M = Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 0, 0), V(1, 1, 1), 0x40);
    EXPECT_FALSE(MATH_IsMatrixTypeValid(&M));
    // The return value leaves translation out: M moves by (1, 0, 0), so kT is stored while 0 comes
    // back. The stored word is built anew, which is why 0x40 is gone.
    EXPECT_EQ(MATH_UpdateMatrixType(&M), 0u);
    EXPECT_EQ(M.ul_Type, kT);
    EXPECT_EQ(M.Sx, 0.0f);  // unit scale is no scale: the factors are cleared
    EXPECT_TRUE(MATH_IsMatrixTypeValid(&M));

    M = Rotation(0, 1, 0, 1.0, {}, 0);
    M.Sx = 2, M.Sy = 3, M.Sz = 4;
    EXPECT_EQ(MATH_UpdateMatrixType(&M), kR | kS);
    EXPECT_EQ(M.ul_Type, kR | kS);
    EXPECT_EQ(M.Sz, 4.0f);
    EXPECT_TRUE(MATH_IsMatrixTypeValid(&M));
}

TEST(MathMatrix, ScaleSettersAndGetters) {
    struct Case {
        MATH_tdst_Vector S;
        bool scaled;
    } cases[] = {
        {V(1.00005f, 1, 0.99995f), false},
        {V(1.0002f, 1, 1), true},
        {V(0, 0, 0), false},
        {V(0.00005f, 0, 0), false},
        {V(2, 0.5f, 1), true},
    };
    for (const auto& c : cases) {
        // A set of factors that all lie within 1/10000 of one, or all that close to zero, counts
        // as no scale: 1.00005 is off by 0.00005 and is dropped, 1.0002 is off by 0.0002 and is
        // kept. The rotation and translation bits must survive either way.
        MATH_tdst_Matrix M = Identity(kR | kT);
        MATH_SetScale(&M, &c.S);
        EXPECT_EQ((M.ul_Type & kS) != 0, c.scaled) << c.S.x;
        EXPECT_EQ(M.ul_Type & (kR | kT), kR | kT);
        MATH_tdst_Vector got;
        MATH_GetScale(&got, &M);
        // Without a scale the stored factors are zero but are read back as (1, 1, 1), so a caller
        // can multiply by them without looking at the type word.
        EXPECT_TRUE(VecNear(got, c.scaled ? c.S : V(1, 1, 1), 0)) << c.S.x;
        EXPECT_EQ(M.Sx, c.scaled ? c.S.x : 0.0f);
        EXPECT_EQ(MATH_fGetMaxScale(&M), c.scaled ? MATH_fMax3(c.S.x, c.S.y, c.S.z) : 1.0f);
    }

    MATH_tdst_Matrix M = Identity();
    MATH_SetUniformScale(&M, 1.00005f);
    EXPECT_EQ(M.ul_Type & kS, 0u);
    MATH_SetUniformScale(&M, 0.0f);  // zero is a scale like any other here
    EXPECT_EQ(M.ul_Type & kS, kS);
    EXPECT_EQ(M.Sy, 0.0f);
    MATH_SetUniformScale(&M, 3.0f);
    EXPECT_EQ(MATH_fGetMaxScale(&M), 3.0f);
}

TEST(MathMatrix, ScaledRowsAndRowNorms) {
    MATH_tdst_Matrix src = Rotation(0, 0, 1, 0.5, V(1, 2, 3), kR | kT | kS);
    src.Sx = 2, src.Sy = 3, src.Sz = 4;
    MATH_tdst_Matrix dst = Identity(0x41 | kS);
    // The factors are folded into the rows and then cleared together with the scale bit, or they
    // would be applied twice. T comes from the source, the remaining type bits from the
    // destination.
    MATH_GetScaled33Matrix(&dst, &src);
    EXPECT_EQ(dst.ul_Type, 0x41u);  // dst's own bits, scale cleared
    EXPECT_TRUE(VecNear(MATH_GetRowJ(&dst), V(3 * src.Jx, 3 * src.Jy, 3 * src.Jz), kTol));
    EXPECT_TRUE(VecNear(dst.T, src.T, 0));
    EXPECT_EQ(dst.Sz, 0.0f);
    MATH_tdst_Vector norms;
    // The source rows have unit length, so the lengths of the folded rows are the factors
    // themselves.
    MATH_GetRowNorms(&norms, &dst);
    EXPECT_TRUE(VecNear(norms, V(2, 3, 4), kTol));

    // Unscaled: a whole copy.
    const MATH_tdst_Matrix plain = Rotation(1, 0, 0, 0.5, V(1, 2, 3), kR | kT);
    // With no scale to fold, the type word is copied too, so the destination's own 0x41 is lost
    // here, unlike in the scaled case above.
    MATH_GetScaled33Matrix(&dst, &plain);
    EXPECT_EQ(std::memcmp(&dst, &plain, sizeof dst), 0);

    MATH_tdst_Matrix M = Identity();
    const MATH_tdst_Vector S = V(2, -1, 0.5f);
    MATH_Scale33MatrixRows(&M, &M, &S);
    EXPECT_TRUE(VecNear(MATH_GetRowJ(&M), V(0, -1, 0), 0));
    MATH_Scale33Matrix(&M, &M, 2.0f);
    EXPECT_TRUE(VecNear(MATH_GetRowI(&M), V(4, 0, 0), 0));
    EXPECT_TRUE(VecNear(MATH_GetRowK(&M), V(0, 0, 1), 0));
}

TEST(MathMatrix, RoundVectorRoundsTiesToEven) {
    // 1/32 and 3/32 are exact: x 10000 they end in exactly .5.
    MATH_tdst_Vector v = V(0.03125f, 0.09375f, 1.23456f);
    MATH_RoundVector(&v);
    // 0.03125 * 10000 = 312.5 goes to the even 312, and 0.09375 * 10000 = 937.5 goes to the even
    // 938. Rounding halves up would give 0.0313 for the first.
    EXPECT_FLOAT_EQ(v.x, 0.0312f);
    EXPECT_FLOAT_EQ(v.y, 0.0938f);
    EXPECT_FLOAT_EQ(v.z, 1.2346f);
    v = V(-0.03125f, -2.00004f, 0);
    MATH_RoundVector(&v);
    EXPECT_FLOAT_EQ(v.x, -0.0312f);
    EXPECT_FLOAT_EQ(v.y, -2.0f);
}

TEST(MathMatrix, MultiplyMatchesComposedMaps) {
    MATH_tdst_Matrix scaled = Rotation(0.6, 0.8, 0, 0.7, V(1, -2, 3), kR | kT | kS);
    scaled.Sx = scaled.Sy = scaled.Sz = 2;
    MATH_tdst_Matrix nonUniform = Rotation(0, 0, 1, -1.1, V(0, 0, 4), kR | kT | kS);
    nonUniform.Sx = 1, nonUniform.Sy = 3, nonUniform.Sz = 0.5f;
    // The non-uniform scale appears only as the left operand, where it stretches whole rows and
    // leaves them perpendicular. On the right it would stretch the columns of the left matrix's
    // rows, and the result might no longer be a rotation with one factor per row.
    const MATH_tdst_Matrix pairs[][2] = {
        {Rotation(1, 0, 0, 0.4, V(1, 2, 3), kR | kT), Rotation(0, 0, 1, 1.2, V(-1, 0, 5), kR | kT)},
        {Identity(kT), Rotation(0, 1, 0, 2.5)},
        {scaled, Rotation(0, 0, 1, 1.2, V(-1, 0, 5), kR | kT)},
        {Rotation(0, 1, 0, 0.3, V(2, 2, 2), kR | kT), scaled},
        {nonUniform, Rotation(1, 0, 0, 0.9)},
    };
    for (const auto& p : pairs) {
        MATH_tdst_Matrix R;
        MATH_MulMatrixMatrix(&R, &p[0], &p[1]);
        // Points are row vectors, so the left operand acts first: the product of A and B must
        // equal A's map followed by B's.
        const Affine expected = Affine::Of(p[0]).Then(Affine::Of(p[1]));
        EXPECT_TRUE(AffineNear(Affine::Of(R), expected, 1e-4));
        const bool anyScale = (p[0].ul_Type | p[1].ul_Type) & kS;
        if (anyScale) {
            EXPECT_TRUE(IsOrthonormal(R, 1e-4));
        }
    }
}

TEST(MathMatrix, MultiplyTypeWordUpkeep) {
    // Inverse rotations: identity contents, but the rotation bit is inherited.
    const MATH_tdst_Matrix A = Rotation(0, 0, 1, 0.8), B = Rotation(0, 0, 1, -0.8);
    // The destination starts with stray bits to show that its old type word has no influence on
    // the result.
    MATH_tdst_Matrix R = Identity(0xF0);
    MATH_MulMatrixMatrix(&R, &A, &B);
    EXPECT_EQ(R.ul_Type, kR);
    EXPECT_TRUE(VecNear(MATH_GetRowI(&R), V(1, 0, 0), kTol));

    // A scaled by 2 and B unscaled: scale found again, rows unit.
    MATH_tdst_Matrix S = Identity(kS);
    S.Sx = S.Sy = S.Sz = 2;
    const MATH_tdst_Matrix rot = Rotation(1, 0, 0, 0.5);
    // Each row of the raw product has length 2. That length becomes the factor and the row is
    // divided by it, which leaves unit rows.
    MATH_MulMatrixMatrix(&R, &S, &rot);
    EXPECT_EQ(R.ul_Type, kS | kR);
    EXPECT_FLOAT_EQ(R.Sx, 2);
    EXPECT_FLOAT_EQ(R.Sy, 2);
    EXPECT_FLOAT_EQ(R.Sz, 2);
    EXPECT_TRUE(IsOrthonormal(R, kTol));

    // Translations that cancel clear the bit; -0 counts as zero.
    const MATH_tdst_Matrix T1 = Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 0, -0.0f), {}, kT);
    const MATH_tdst_Matrix T2 = Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(-1, 0, 0), {}, kT);
    // The x components add up to 1 - 1 = 0 and the z components to a zero, so no translation bit
    // is set although both operands carry it.
    MATH_MulMatrixMatrix(&R, &T1, &T2);
    EXPECT_EQ(R.ul_Type, 0u);
    MATH_MulMatrixMatrix(&R, &T1, &T1);
    EXPECT_EQ(R.ul_Type, kT);
    EXPECT_TRUE(VecNear(R.T, V(2, 0, 0), 0));

    // The destination may be a source.
    MATH_tdst_Matrix M = Rotation(0, 1, 0, 0.3, V(1, 1, 1), kR | kT);
    // The expected map is taken before the call, because M is overwritten by its own product.
    const Affine expected = Affine::Of(M).Then(Affine::Of(rot));
    MATH_MulMatrixMatrix(&M, &M, &rot);
    EXPECT_TRUE(AffineNear(Affine::Of(M), expected, kTol));
}

TEST(MathMatrix, MultiplyWithAFlattenedAxisStaysFinite) {
    MATH_tdst_Matrix flat = Identity(kS);
    flat.Sx = 0, flat.Sy = 1, flat.Sz = 1;
    const MATH_tdst_Matrix rot = Rotation(0, 0, 1, 0.4, V(1, 0, 0), kR | kT);
    MATH_tdst_Matrix R;
    MATH_MulMatrixMatrix(&R, &flat, &rot);
    // The zero row has length 0 and the other two length 1, so this still counts as a scale, not
    // as factors near one or near zero throughout.
    EXPECT_EQ(R.ul_Type & kS, kS);
    for (float f : {R.Ix, R.Iy, R.Iz, R.Jx, R.Jy, R.Kz}) EXPECT_TRUE(std::isfinite(f));
    EXPECT_TRUE(AffineNear(Affine::Of(R), Affine::Of(flat).Then(Affine::Of(rot)), kTol));
}

TEST(MathMatrix, Mul33TypeRules) {
    const MATH_tdst_Matrix rotA = Rotation(0, 0, 1, 0.5), rotB = Rotation(1, 0, 0, 0.5);
    const MATH_tdst_Matrix plain = Identity(kT);
    MATH_tdst_Matrix scaleOnly = Identity(kS);
    scaleOnly.Sx = 5;

    MATH_tdst_Matrix R = Identity(kT);
    R.T = V(7, 8, 9);
    // Only the nine elements are written. The destination's T and translation bit stay as they
    // were, unlike in MATH_MulMatrixMatrix.
    MATH_Mul33MatrixMatrix(&R, &rotA, &rotB, 0);
    EXPECT_EQ(R.ul_Type, kT);  // flag 0: no rotation bit added
    EXPECT_TRUE(VecNear(R.T, V(7, 8, 9), 0));
    const Affine prod = Affine::Of(rotA).Then(Affine::Of(rotB));
    EXPECT_NEAR(R.Jz, prod.L[1][2], kTol);
    MATH_Mul33MatrixMatrix(&R, &rotA, &rotB, 1);
    EXPECT_EQ(R.ul_Type, kT | kR);

    // Only one side has a 3x3 part: its elements are copied.
    R = Identity(0);
    // The left matrix has only the translation bit, so its rows do not take part. The rotation bit
    // arrives with the copied matrix even though the flag is 0.
    MATH_Mul33MatrixMatrix(&R, &plain, &rotB, 0);
    EXPECT_EQ(R.ul_Type, kR);
    EXPECT_EQ(R.Jz, rotB.Jz);
    R = Identity(0);
    // Ix comes out as 1, not 5, because the factor is not folded in. The flag of 1 adds no
    // rotation bit when a side is merely copied.
    MATH_Mul33MatrixMatrix(&R, &scaleOnly, &plain, 1);
    EXPECT_EQ(R.ul_Type, 0u);  // scale is ignored; the copied matrix has no rotation
    EXPECT_EQ(R.Ix, 1.0f);
}

TEST(MathMatrix, InvertEachType) {
    // The scales here are uniform for a reason. The inverse of scale then rotation is the
    // transposed rotation followed by the inverse scale, which acts on columns; only equal factors
    // can in general be written back as row factors.
    MATH_tdst_Matrix scaledAll = Rotation(0, 0.6, 0.8, 1.3, V(4, -5, 6), kR | kT | kS);
    scaledAll.Sx = scaledAll.Sy = scaledAll.Sz = 0.5f;
    MATH_tdst_Matrix scaleOnly = Identity(kS);
    scaleOnly.Sx = scaleOnly.Sy = scaleOnly.Sz = 4;
    struct Case {
        const char* what;
        MATH_tdst_Matrix M;
    } cases[] = {
        {"identity", Identity()},
        {"translation", Make(V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(3, -2, 7), {}, kT)},
        {"rotation", Rotation(1, 0, 0, 0.75)},
        {"rotation and translation", Rotation(0, 0, 1, -2.0, V(1, 2, 3), kR | kT)},
        {"uniform scale", scaleOnly},
        {"all", scaledAll},
    };
    for (auto& c : cases) {
        MATH_tdst_Matrix inv;
        MATH_InvertMatrix(&inv, &c.M);
        // An inverse has the same kinds of parts as its source, so the type word carries over: a
        // factor of 4 becomes 0.25 and is still a scale.
        EXPECT_EQ(inv.ul_Type, c.M.ul_Type) << c.what;
        EXPECT_TRUE(AffineNear(Affine::Of(c.M).Then(Affine::Of(inv)), Affine::Identity(), 1e-5))
            << c.what;
        const MATH_tdst_Vector p = V(0.3f, -1.7f, 2.2f);
        MATH_tdst_Vector q, back;
        MATH_TransformVertex(&q, &c.M, &p);
        // This goes back through c.M itself, not through inv, so it checks the direct inverse
        // transform on its own.
        MATH_InvTransformVertex(&back, &c.M, &q);
        EXPECT_TRUE(VecNear(back, p, 1e-5)) << c.what;
        // In place.
        MATH_tdst_Matrix self = c.M;
        MATH_InvertMatrix(&self, &self);
        EXPECT_EQ(std::memcmp(&self, &inv, sizeof self), 0) << c.what;
    }
}

TEST(MathMatrix, InvTransformVectorIgnoresTheInverseScale) {
    MATH_tdst_Matrix M = Rotation(0, 0, 1, kPi / 2, V(5, 5, 5), kR | kT | kS);
    M.Sx = M.Sy = M.Sz = 2;
    const MATH_tdst_Vector v = V(0, 1, 0);
    MATH_tdst_Vector out;
    MATH_InvTransformVector(&out, &M, &v);
    EXPECT_TRUE(VecNear(out, V(1, 0, 0), kTol));  // turned back, not shrunk
}

TEST(MathMatrix, GeneralInverseOf33) {
    // The rows are neither unit nor perpendicular, so a transpose would not do as an inverse. The
    // determinant is 2 * 12 + 1 * 1 = 25.
    const MATH_tdst_Matrix M = Make(V(2, 1, 0), V(0, 3, 1), V(1, 0, 4), V(9, 9, 9), {}, kR);
    MATH_tdst_Matrix inv = Identity(kR);
    inv.T = V(1, 1, 1);
    MATH_Invert33MatrixGeneral(&inv, &M);
    EXPECT_TRUE(VecNear(inv.T, V(1, 1, 1), 0));  // nine elements only
    Affine a = Affine::Of(M), b = Affine::Of(inv);
    // The inverse keeps its own T of (1, 1, 1), which does not undo (9, 9, 9), so both
    // translations are dropped before the maps are composed.
    a.t = b.t = {0, 0, 0};
    EXPECT_TRUE(AffineNear(a.Then(b), Affine::Identity(), 1e-6));

    MATH_tdst_Matrix self = M;
    MATH_Invert33MatrixGeneral(&self, &self);
    EXPECT_TRUE(VecNear(MATH_GetRowK(&self), MATH_GetRowK(&inv), 0));

    // A singular part gives zeros, not infinities.
    const MATH_tdst_Matrix singular = Make(V(1, 2, 3), V(2, 4, 6), V(0, 0, 1), {}, {}, kR);
    MATH_Invert33MatrixGeneral(&inv, &singular);
    for (float f : {inv.Ix, inv.Iy, inv.Iz, inv.Jx, inv.Jy, inv.Jz, inv.Kx, inv.Ky, inv.Kz}) {
        EXPECT_EQ(f, 0.0f);
    }
}

TEST(MathMatrix, Transposes) {
    MATH_tdst_Matrix M = Make(V(1, 2, 3), V(4, 5, 6), V(7, 8, 9), V(1, 1, 1), {}, kR);
    MATH_tdst_Matrix T = Identity();
    MATH_Transpose33Matrix(&T, &M);
    EXPECT_TRUE(VecNear(MATH_GetRowI(&T), V(1, 4, 7), 0));
    EXPECT_TRUE(VecNear(MATH_GetRowK(&T), V(3, 6, 9), 0));
    // T stays the destination's zero; the source's (1, 1, 1) is not copied.
    EXPECT_TRUE(VecNear(T.T, V(0, 0, 0), 0));
    MATH_Transpose33MatrixInPlace(&M);
    EXPECT_TRUE(VecNear(MATH_GetRowJ(&M), V(2, 5, 8), 0));
    // Source and destination are the same object here. Transposing a second time brings the
    // original rows back.
    MATH_Transpose33Matrix(&M, &M);
    EXPECT_TRUE(VecNear(MATH_GetRowJ(&M), V(4, 5, 6), 0));
}

TEST(MathMatrix, TransformsHonourTheTypeWord) {
    // Translation only: the rows are not read, even when they hold junk.
    MATH_tdst_Matrix M = Make(V(9, 9, 9), V(9, 9, 9), V(9, 9, 9), V(1, 2, 3), V(5, 5, 5), kT);
    const MATH_tdst_Vector v = V(1, -1, 2);
    MATH_tdst_Vector out;
    MATH_TransformVector(&out, &M, &v);
    EXPECT_TRUE(VecNear(out, v, 0));
    // The vertex only gains T: (1 + 1, -1 + 2, 2 + 3) = (2, 1, 5).
    MATH_TransformVertex(&out, &M, &v);
    EXPECT_TRUE(VecNear(out, V(2, 1, 5), 0));

    // Owner bits 0x10 and 0x20 also mean a 3x3 part.
    M = Make(V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), {}, {}, 0x10);
    MATH_TransformVector(&out, &M, &v);
    EXPECT_TRUE(VecNear(out, V(1, 1, 2), 0));

    // Scale applies to TransformVector but not to the NoScale forms.
    M = Make(V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), V(10, 0, 0), V(2, 3, 4), kR | kS | kT);
    MATH_TransformVector(&out, &M, &v);
    EXPECT_TRUE(VecNear(out, V(3, 2, 8), 0));
    MATH_TransformVectorNoScale(&out, &M, &v);
    EXPECT_TRUE(VecNear(out, V(1, 1, 2), 0));
    MATH_TransformVector33(&out, &M, &v);
    EXPECT_TRUE(VecNear(out, V(1, 1, 2), 0));
    MATH_TransformVertexNoScale(&out, &M, &v);
    EXPECT_TRUE(VecNear(out, V(11, 1, 2), 0));
    out = v;
    MATH_TransformVertex(&out, &M, &out);  // in place
    EXPECT_TRUE(VecNear(out, V(13, 2, 8), 0));
}

TEST(MathMatrix, RotationBuildersMatchTheReference) {
    struct Case {
        const char* what;
        void (*build)(MATH_tdst_Matrix*, float, uint8_t);
        double x, y, z;
    } cases[] = {
        {"X", MATH_MakeRotationMatrixX, 1, 0, 0},
        {"Y", MATH_MakeRotationMatrixY, 0, 1, 0},
        {"Z", MATH_MakeRotationMatrixZ, 0, 0, 1},
    };
    for (const auto& c : cases) {
        for (double a : {0.3, -1.2, 2.9}) {
            MATH_tdst_Matrix M = Identity(kS | kT);
            M.T = V(1, 2, 3);
            M.Sx = M.Sy = M.Sz = 2;
            // With flag 0 the builder replaces the rows only. The factors of 2 therefore still
            // apply, which is why the reference rows are doubled below.
            c.build(&M, float(a), 0);
            EXPECT_EQ(M.ul_Type, kS | kT | kR) << c.what;  // kept without the flag
            EXPECT_TRUE(VecNear(M.T, V(1, 2, 3), 0));
            Affine got = Affine::Of(M);
            got.t = {0, 0, 0};
            Affine expected = mathtest::Rodrigues(c.x, c.y, c.z, a);
            for (auto& row : expected.L)
                for (auto& e : row) e *= 2;
            EXPECT_TRUE(AffineNear(got, expected, kTol)) << c.what << " " << a;

            // M still holds the translation and the scale from the call above, so this shows that
            // flag 1 clears both.
            c.build(&M, float(a), 1);
            EXPECT_EQ(M.ul_Type, kR) << c.what;
            EXPECT_TRUE(VecNear(M.T, V(0, 0, 0), 0));
            EXPECT_EQ(M.Sx, 0.0f);
        }
    }
    // (1, 0, 0) turned a quarter about Z is (0, 1, 0): right-handed.
    MATH_tdst_Matrix M = Identity();
    MATH_MakeRotationMatrixZ(&M, float(kPi / 2), 1);
    MATH_tdst_Vector out;
    MATH_TransformVector(&out, &M, &MATH_gst_AxisX);
    EXPECT_TRUE(VecNear(out, V(0, 1, 0), kTol));
}

TEST(MathMatrix, AxisAngleAndAroundPoint) {
    // The squares 4/9 + 1/9 + 4/9 add up to 1, so the axis is already a unit vector.
    const double n[3] = {2 / 3.0, -1 / 3.0, 2 / 3.0};
    const MATH_tdst_Vector axis = V(float(n[0]), float(n[1]), float(n[2]));
    MATH_tdst_Matrix M = Identity();
    MATH_tdst_Quaternion q;
    MATH_MakeRotationMatrixAxisAngle(&M, &axis, 1.1f, &q, 1);
    EXPECT_EQ(M.ul_Type, kR);
    EXPECT_TRUE(AffineNear(Affine::Of(M), mathtest::Rodrigues(n[0], n[1], n[2], 1.1), kTol));
    // A quaternion holds half the angle: 1.1 / 2 = 0.55.
    EXPECT_NEAR(q.w, std::cos(0.55), 1e-6);
    EXPECT_NEAR(q.x, n[0] * std::sin(0.55), 1e-6);

    const MATH_tdst_Vector P = V(3, -1, 2);
    M = Identity(kS);
    M.Sx = M.Sy = M.Sz = 3;
    MATH_MakeRotationMatrixAroundPoint(&M, &P, &axis, 0.7f, nullptr, 1);
    EXPECT_EQ(M.ul_Type, kR | kT);
    MATH_tdst_Vector out;
    // P stays fixed only if T equals P minus P turned by the rows, so this one point checks the
    // translation that the builder worked out.
    MATH_TransformVertex(&out, &M, &P);
    EXPECT_TRUE(VecNear(out, P, kTol));
    // Without the flag the scale stays, and P still stays fixed.
    M.ul_Type |= kS;
    M.Sx = M.Sy = M.Sz = 3;
    // With the scale kept, T must make up for P turned and tripled, so the builder has to take the
    // factors into account.
    MATH_MakeRotationMatrixAroundPoint(&M, &P, &axis, 0.7f, nullptr, 0);
    EXPECT_EQ(M.ul_Type, kR | kT | kS);
    MATH_TransformVertex(&out, &M, &P);
    EXPECT_TRUE(VecNear(out, P, 1e-4));
}

TEST(MathMatrix, GlobalAndLocalTurns) {
    const MATH_tdst_Matrix start = Rotation(0.6, 0, 0.8, 0.9, V(1, 2, 3), kR | kT);
    struct Case {
        const char* what;
        void (*turn)(MATH_tdst_Matrix*, float);
        double x, y, z;
        bool global;
    } cases[] = {
        {"GlobalX", MATH_RotateMatrixGlobalX, 1, 0, 0, true},
        {"GlobalY", MATH_RotateMatrixGlobalY, 0, 1, 0, true},
        {"GlobalZ", MATH_RotateMatrixGlobalZ, 0, 0, 1, true},
        {"LocalX", MATH_RotateMatrixLocalX, 1, 0, 0, false},
        {"LocalY", MATH_RotateMatrixLocalY, 0, 1, 0, false},
        {"LocalZ", MATH_RotateMatrixLocalZ, 0, 0, 1, false},
    };
    for (const auto& c : cases) {
        MATH_tdst_Matrix M = start;
        // The rotation bit is removed while the rows still hold the rotation. The turn must use
        // those rows all the same and set the bit again.
        M.ul_Type = kT;
        c.turn(&M, 0.4f);
        EXPECT_EQ(M.ul_Type, kT | kR) << c.what;
        // Even a global turn leaves the position alone; only the rows are turned.
        EXPECT_TRUE(VecNear(M.T, start.T, 0)) << c.what;
        Affine R = mathtest::Rodrigues(c.x, c.y, c.z, 0.4);
        Affine S = Affine::Of(start);
        S.t = {0, 0, 0};
        // A global turn is applied after the matrix, about the fixed axes. A local one is applied
        // before it, about the matrix's own axes.
        const Affine expected = c.global ? S.Then(R) : R.Then(S);
        Affine got = Affine::Of(M);
        got.t = {0, 0, 0};
        EXPECT_TRUE(AffineNear(got, expected, kTol)) << c.what;
    }
}

TEST(MathMatrix, OrientationFromSight) {
    MATH_tdst_Matrix M = Identity(kT | kS);
    M.T = V(1, 1, 1);
    const MATH_tdst_Vector sight = V(0, 2, 0), bank = V(0, 0, 3);
    // Neither vector has unit length. Row J points against the sight, so (0, 2, 0) gives J = (0,
    // -1, 0), and K follows the banking.
    MATH_MakeOrientationFromSightEx(&M, &sight, &bank, 1);
    EXPECT_EQ(M.ul_Type, kR);
    EXPECT_TRUE(VecNear(M.T, V(0, 0, 0), 0));
    EXPECT_TRUE(VecNear(MATH_GetRowJ(&M), V(0, -1, 0), kTol));
    EXPECT_TRUE(VecNear(MATH_GetRowK(&M), V(0, 0, 1), kTol));
    EXPECT_TRUE(IsOrthonormal(M, kTol));

    // Banking along the sight is nudged off the line: still a rotation.
    const MATH_tdst_Vector along = V(0, -5, 0);
    // Sight and banking on one line span no plane, so their cross product is null and cannot
    // supply the third row.
    MATH_MakeOrientationFromSight(&M, &sight, &along);
    EXPECT_TRUE(IsOrthonormal(M, kTol));
    EXPECT_TRUE(VecNear(MATH_GetRowJ(&M), V(0, -1, 0), kTol));

    // Without banking the current K is used.
    M = Identity();
    const MATH_tdst_Vector slant = V(1, 0, -1);
    // J takes the opposite of the slanted sight exactly. The current K, (0, 0, 1), is not
    // perpendicular to it, so K is the row that has to give way.
    MATH_MakeOrientationFromSight(&M, &slant, nullptr);
    const float s = float(1 / std::sqrt(2.0));
    EXPECT_TRUE(VecNear(MATH_GetRowJ(&M), V(-s, 0, s), kTol));
    EXPECT_TRUE(IsOrthonormal(M, kTol));
}

TEST(MathMatrix, OrientationFromBanking) {
    MATH_tdst_Matrix M = Identity();
    const MATH_tdst_Vector sight = V(1, 0, 0), bank = V(0, 0, 2);
    MATH_MakeOrientationFromBanking(&M, &sight, &bank);
    EXPECT_TRUE(VecNear(MATH_GetRowK(&M), V(0, 0, 1), kTol));
    EXPECT_TRUE(VecNear(MATH_GetRowJ(&M), V(-1, 0, 0), kTol));
    EXPECT_TRUE(IsOrthonormal(M, kTol));
    EXPECT_EQ(M.ul_Type, kR);

    // The current J lies along the banking: J is moved off it.
    M = Identity();
    const MATH_tdst_Vector bankY = V(0, 1, 0);
    // Without a sight the current J is used. Here K is held to the banking and J gives way, the
    // reverse of MATH_MakeOrientationFromSight.
    MATH_MakeOrientationFromBankingEx(&M, nullptr, &bankY, 0);
    EXPECT_TRUE(IsOrthonormal(M, kTol));
    EXPECT_TRUE(VecNear(MATH_GetRowK(&M), V(0, 1, 0), kTol));
}

TEST(MathMatrix, OrthonormalizeKeepsOneRow) {
    const MATH_tdst_Matrix skew = Make(V(2, 0.3f, 0), V(0.2f, 1, 0.1f), V(0, 0.4f, 3), {}, {}, 0);
    struct Case {
        const char* what;
        void (*fix)(MATH_tdst_Matrix*, uint8_t);
        MATH_tdst_Vector (*row)(const MATH_tdst_Matrix*);
    } cases[] = {
        {"I", MATH_OrthonormalizeKeepI, MATH_GetRowI},
        {"J", MATH_OrthonormalizeKeepJ, MATH_GetRowJ},
        {"K", MATH_OrthonormalizeKeepK, MATH_GetRowK},
    };
    for (const auto& c : cases) {
        MATH_tdst_Matrix M = skew;
        c.fix(&M, 0);
        EXPECT_TRUE(IsOrthonormal(M, kTol)) << c.what;
        MATH_tdst_Vector kept = c.row(&skew), now = c.row(&M);
        // The kept row may change its length but not its direction, so the original row,
        // normalised, is the expected value.
        MATH_NormalizeVector(&kept, &kept);
        EXPECT_TRUE(VecNear(now, kept, kTol)) << c.what;
        EXPECT_EQ(M.ul_Type, kR);
    }
    // A null kept row becomes its axis.
    MATH_tdst_Matrix M = Make(V(0, 0, 0), V(0, 1, 0), V(0, 0, 1), {}, {}, 0);
    // A null row has no direction to keep and cannot be normalised, so the matching axis takes its
    // place. A row holding -0 counts as null too, as the K case below shows.
    MATH_OrthonormalizeKeepI(&M, 0);
    EXPECT_TRUE(VecNear(MATH_GetRowI(&M), V(1, 0, 0), 0));
    M = Make(V(1, 0, 0), V(0, 1, 0), V(-0.0f, 0, 0), {}, {}, 0);
    MATH_OrthonormalizeKeepK(&M, 0);
    EXPECT_TRUE(VecNear(MATH_GetRowK(&M), V(0, 0, 1), 0));

    M = skew;
    M.ul_Type = 0x40;
    // Unlike the three functions above, this one adds no rotation bit and leaves the type word as
    // it was.
    MATH_NormalizeEqualVector(&M);
    EXPECT_TRUE(IsOrthonormal(M, kTol));
    EXPECT_EQ(M.ul_Type, 0x40u);
}

TEST(MathMatrix, QuaternionRoundTripsThroughEveryBranch) {
    MATH_tdst_Quaternion q;
    MATH_MatrixToQuaternion(&q, &MATH_gst_IdentityMatrix);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    EXPECT_EQ(q.w, 1.0f);

    // A positive trace, then half turns that lead with Ix, Jy and Kz.
    const double cases[][4] = {{0.6, 0, 0.8, 1.0}, {1, 0, 0, kPi}, {0, 1, 0, kPi},
                               {0, 0, 1, kPi},     {0.6, 0.8, 0, 3.0}, {0, 0.6, 0.8, 2.8}};
    // The trace is 1 + 2 cos(angle): about 2.08 for the first case, but -1 for a half turn. There
    // w is zero and cannot be divided by, so the largest diagonal element has to lead instead.
    for (const auto& c : cases) {
        const MATH_tdst_Matrix M = Rotation(c[0], c[1], c[2], c[3]);
        MATH_MatrixToQuaternion(&q, &M);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-6);
        // Only the size of w is compared, because q and -q stand for the same rotation.
        EXPECT_NEAR(std::fabs(q.w), std::fabs(std::cos(c[3] / 2)), 1e-5);
        MATH_tdst_Matrix back = Identity(kS | kT);
        back.Sx = 2;
        // The destination's scale bit and factors are cleared, while its translation bit is kept
        // beside the new rotation bit.
        MATH_QuaternionToMatrix(&back, &q);
        EXPECT_EQ(back.ul_Type, kR | kT);
        EXPECT_EQ(back.Sx, 0.0f);
        EXPECT_TRUE(AffineNear(Affine::Of(back), Affine::Of(M), 1e-5)) << c[3];
    }
}

TEST(MathMatrix, QuaternionInterpolation) {
    const MATH_tdst_Quaternion q0{0, 0, 0, 1};
    MATH_tdst_Quaternion q1{0, 0, 0, -1};
    MATH_tdst_Quaternion out;
    // The dot product of the two is -1, so the target is negated to take the shorter arc. The
    // caller's q1 itself changes, which is why it is not const.
    MATH_QuaternionInterpolate(&out, 0.5f, &q0, &q1, 1);
    EXPECT_EQ(q1.w, 1.0f);  // negated in place
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_EQ(out.z, 0.0f);

    // Half way to a quarter turn about Z is an eighth turn; the shorter arc
    // is taken from a negated target.
    const double h = kPi / 4;
    MATH_tdst_Quaternion quarter{0, 0, -float(std::sin(h)), -float(std::cos(h))};
    MATH_QuaternionInterpolate(&out, 0.5f, &q0, &quarter, 1);
    EXPECT_NEAR(out.z, std::sin(kPi / 8), 1e-6);
    EXPECT_NEAR(out.w, std::cos(kPi / 8), 1e-6);
    EXPECT_GT(quarter.w, 0.0f);

    // Without the flag: fixed angle 1.57 and unit inverse sine, normalised.
    MATH_tdst_Quaternion q2{0, 0, float(std::sin(h)), float(std::cos(h))};
    // The weights are sin(0.75 * 1.57), about 0.92, and sin(0.25 * 1.57), about 0.38, whatever the
    // real angle is. They do not give a unit quaternion by themselves, so the result is
    // normalised. q0 is (0, 0, 0, 1) and adds to w only.
    MATH_QuaternionInterpolate(&out, 0.25f, &q0, &q2, 0);
    const double a = std::sin(0.75 * 1.57), b = std::sin(0.25 * 1.57);
    const double z = b * std::sin(h), w = a + b * std::cos(h), n = std::hypot(z, w);
    EXPECT_NEAR(out.z, z / n, 1e-6);
    EXPECT_NEAR(out.w, w / n, 1e-6);
    EXPECT_NEAR(MATH_fInvNormQuaternion(&q2), 1.0, 1e-6);

    // With a zero angle the first quaternion is returned as it is, and the weight of 0.3 has no
    // effect.
    MATH_QuaternionSlerpCore(&out, 0.3f, &q2, &q0, 0.0f, 0.0f);
    EXPECT_EQ(out.z, q2.z);
}

TEST(MathMatrix, InterpolateMatrixReusesItsLastConversion) {
    const MATH_tdst_Matrix M0 = Rotation(0, 0, 1, 0.2), M1 = Rotation(0, 0, 1, 1.4);
    MATH_tdst_Matrix dst = Identity(kT | kS);
    dst.T = V(4, 5, 6);
    // Flag 1 converts both matrices and stores the pair for later calls. Half way from 0.2 to 1.4
    // is 0.8. The destination keeps its T but loses its scale bit.
    MATH_InterpolateMatrix(&dst, &M0, &M1, 0.5f, 1);
    EXPECT_EQ(dst.ul_Type, kT | kR);
    EXPECT_TRUE(VecNear(dst.T, V(4, 5, 6), 0));
    EXPECT_TRUE(AffineNear(Affine::Of(dst), Affine::Of(Rotation(0, 0, 1, 0.8, V(4, 5, 6))), kTol));

    // Flag 0: the matrices passed are not read; the stored pair is used.
    const MATH_tdst_Matrix other = Rotation(1, 0, 0, 2.0);
    // This depends on the flag 1 call before it: a quarter of the way from 0.2 to 1.4 is 0.5,
    // while the matrices passed here turn about another axis altogether.
    MATH_InterpolateMatrix(&dst, &other, &other, 0.25f, 0);
    EXPECT_TRUE(AffineNear(Affine::Of(dst), Affine::Of(Rotation(0, 0, 1, 0.5, V(4, 5, 6))), kTol));

    // Identical rotations: no angle, the first is copied.
    MATH_InterpolateMatrix(&dst, &M1, &M1, 0.7f, 1);
    EXPECT_TRUE(AffineNear(Affine::Of(dst), Affine::Of(Rotation(0, 0, 1, 1.4, V(4, 5, 6))), kTol));
}

}  // namespace
