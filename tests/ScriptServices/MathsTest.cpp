#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "ServicesFixture.h"

namespace services {
namespace {

// Nine significant digits carry a float through text and back unchanged, which the exact
// comparisons below depend on.
std::string F(float x) {
    std::ostringstream s;
    s.precision(9);
    s << "const float " << x << "\n";
    return s.str();
}
std::string I(int32_t n) { return "const int " + std::to_string(n) + "\n"; }
// Pushes x, y and z and lets function 6000 turn them into one vector, so each V counts as a single
// argument.
std::string V(float x, float y, float z) { return F(x) + F(y) + F(z) + "func 6000\n"; }

// This is the float nearest to pi, so results can be compared with it exactly.
constexpr float kPi = 3.1415927f;

struct MathCase {
    int id;
    std::string args;
    std::vector<float> expected;  // one value, or three for a vector
    // When set, only expected[0] is compared, as an integer, and the tolerance is ignored.
    bool is_int;
    float tolerance;  // 0: exact; else where the C library may differ in the last bits
};

class Maths : public ServicesTest {
protected:
    // Needs an empty stack on entry. For id 6040 with I(1) + I(33) the program is "const int 1",
    // "const int 33", "func 6040".
    void Check(const MathCase& c) {
        SCOPED_TRACE(c.id);
        Walk(Function(c.args + "func " + std::to_string(c.id) + "\n"));
        // One level left means that the call consumed all its arguments and pushed one result.
        ASSERT_EQ(AI_gi_StackLevel, 1);
        // With a single level, entry 0 is both the bottom and the top of the stack.
        const void* top = AI_gast_StackTypes[0].p_Value;
        if (c.is_int) {
            EXPECT_EQ(TopType(), AI_C_TypeIndex_Int);
            EXPECT_EQ(TopInt(), static_cast<int32_t>(c.expected[0]));
            return;
        }
        float got[3];
        // Copies 4 or 12 bytes, so a row must expect one or three floats; more would overrun got.
        std::memcpy(got, top, 4 * c.expected.size());
        EXPECT_EQ(TopType(), c.expected.size() == 3 ? AI_C_TypeIndex_Vector : AI_C_TypeIndex_Float);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            if (c.tolerance == 0.0f) {
                // Float equality takes -0 and 0 as the same, so the sign of a zero is not checked.
                EXPECT_EQ(got[i], c.expected[i]) << "component " << i;
            } else {
                EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << "component " << i;
            }
        }
    }
};

TEST_F(Maths, FunctionsGiveTheirResultsAndDefinedAnswersAtTheirEdges) {
    // The sine and cosine of 45 degrees, about 0.7071: a unit vector turned halfway towards a
    // perpendicular one has this in both components.
    const float h = std::sqrt(0.5f);
    // Arguments are pushed in the order the function takes them. In the first row bit number 33
    // wraps to 1, so 1 becomes 1 | 2 = 3. The 6165 row weighs its three points by 0.25, 0.5 and
    // 0.25 at t = 0.5, which gives x = 0.5 + 0.5 = 1 and y = 0.5. In the last 6160 row a target at
    // -10 approaches at speed 1 against a speed of 2, so they meet after 10 / 3 seconds at -10 +
    // 10 / 3.
    const std::vector<MathCase> cases = {
        {6040, I(1) + I(33), {3}, true, 0},
        {6041, I(3) + I(0), {2}, true, 0},
        {6042, I(4) + I(2), {1}, true, 0},
        {6145, I(5) + I(0), {4}, true, 0},
        {6108, I(-5), {5}, true, 0},
        {6141, I(-7) + I(3), {-1}, true, 0},
        {6141, I(7) + I(0), {0}, true, 0},  // b = 0 gives 0
        {6148, F(-7.5f) + F(2), {-1.5f}, false, 0},
        {6148, F(3) + F(0), {0}, false, 0},
        {6136, F(0), {1}, false, 0},
        {6136, F(-0.0f), {1}, false, 0},
        {6136, F(-2), {-1}, false, 0},
        {6137, I(-9), {-1}, true, 0},
        {6126, F(2.5f) + F(1), {2}, false, 0},  // ties to even
        {6126, F(7.4f) + F(0.5f), {7.5f}, false, 0},
        {6117, F(5) + F(3) + F(1), {1}, false, 0},  // min > max: max when above it
        {6117, F(0) + F(3) + F(1), {3}, false, 0},
        {6133, F(2) + F(4) + F(1.5f), {4}, false, 0},
        {6109, V(0.00001f, 0, 0), {0}, true, 0},
        {6110, V(0.00001f, 0, 0), {1}, true, 0},
        {6101, V(0, 0, 0), {0, 0, 0}, false, 0},
        {6100, V(3, 4, 0), {5}, false, 0},
        {6164, V(3, 4, 0), {25}, false, 0},
        {6102, V(1, 1, 1) + V(1, 4, 5), {5}, false, 0},
        {6104, V(1, 0, 0) + V(0, 1, 0), {0, 0, 1}, false, 0},
        {6159, V(2, 3, 0) + V(1, 0, 0), {2, 0, 0}, false, 0},
        {6129, V(0, 0, 5) + V(0, 0, 5), {0}, false, 0},
        {6129, V(1, 0, 0) + V(-2, 0, 0), {kPi}, false, 0},
        {6130, V(1, 0, 0) + V(0, 1, 0) + V(0, 0, -1), {-kPi / 2}, false, 1e-6f},
        {6132, V(1, 0, 0) + V(0, 1, 0) + V(0, 0, -1), {-1}, false, 0},
        {6131, V(0, 0, 0) + V(1, 0, 0), {0}, false, 0},
        {6142, V(1, 0, 0) + V(0, 0, 2) + F(kPi / 2), {0, 1, 0}, false, 1e-6f},
        {6144, V(0, 1, 0) + V(1, 0, 0) + F(kPi / 4) + I(0), {h, h, 0}, false, 1e-6f},
        {6144, V(0, 0, 0) + V(1, 0, 0) + F(kPi / 4) + I(0), {0, 0, 0}, false, 0},  // a null vector
        {6144, V(0, 2, 0) + V(0, 1, 0) + F(kPi / 4) + I(4), {0, 1, 0}, false, 0},  // inside, made unit
        {6112, V(1, 1, 0) + V(0, 0, 0) + V(2, 0, 0), {1, 0, 0}, false, 0},
        {6111, V(1, 3, 0) + V(0, 0, 0) + V(2, 0, 0), {3}, false, 0},
        {6113, V(5, 1, 0) + V(0, 0, 0) + V(2, 0, 0), {2, 0, 0}, false, 0},
        {6161, V(5, 5, 0) + V(0, 0, 0) + V(1, 0, 0) + F(1), {0.5f, 0, 0}, false, 0},  // short: midpoint
        {6161, V(0.1f, 1, 0) + V(0, 0, 0) + V(10, 0, 0) + F(1), {1, 0, 0}, false, 0},
        {6154, V(0, 0, 5) + V(0, 0, 1) + V(0, 0, 0) + V(0, 0, 1), {0, 0, 0}, false, 0},  // beyond b
        {6155, V(0, 0, 5) + V(0, 0, 1) + V(0, 0, 0) + V(0, 0, 1), {0, 0, 5}, false, 0},
        {6156, V(0, 0, 1) + V(0, 0, 0) + V(0, 0, 1) + V(1, 0, 0), {0, 0, 0}, false, 0},  // parallel
        {6156, V(0, 0, 3) + V(0, 0, 1) + V(0, 0, 1) + V(0, 0, -1), {0, 0, 1}, false, 0},
        {6157, V(1, 0, 3) + V(0, 0, 1) + V(0, 0, -1), {1, 0, 0}, false, 0},
        {6157, V(1, 0, 3) + V(0, 0, 1) + V(1, 0, 0), {0, 0, 0}, false, 0},  // parallel
        {6158, V(1, 1, 1) + V(0, 0, 0) + V(0.5f, 1, 0), {1}, true, 0},
        {6158, V(1, 1, 1) + V(0, 0, 0) + V(0.5f, 1.5f, 0), {0}, true, 0},
        {6165, F(0.5f) + V(0, 0, 0) + V(1, 1, 0) + V(2, 0, 0), {1, 0.5f, 0}, false, 0},
        {6160, V(0, 0, 0) + V(10, 0, 0) + F(1) + V(0, 5, 0), {10, 0, 0}, false, 0},  // out of reach
        {6160, V(0, 0, 0) + V(10, 0, 0) + F(2) + V(0, 0, 0), {10, 0, 0}, false, 0},  // a still target
        {6160, V(0, 0, 0) + V(-10, 0, 0) + F(2) + V(1, 0, 0), {-10.0f + 10.0f / 3.0f, 0, 0}, false, 1e-5f},
        {6152, V(1, 2, 3) + V(1.5f, 2, 3) + F(0.5f), {1}, true, 0},
        {6152, V(1, 2, 3) + V(1.5f, 2, 3) + F(0.4f), {0}, true, 0},
        {6153, F(1) + F(1.25f) + F(0.25f), {0}, true, 0},
        {6135, F(-0.001f) + F(0.01f), {1}, true, 0},
        {6163, F(2) + F(10), {1024}, false, 0},
        {6140, F(1000), {3}, false, 1e-6f},
        {6162, F(-1), {kPi}, false, 1e-6f},
        {6118, F(2) + F(-1), {-1}, false, 0},
        {6119, F(2) + F(-1), {2}, false, 0},
        {6045, F(2) + F(2), {2}, false, 0},
        {6046, I(5) + I(5), {5}, true, 0},
        {6143, F(1) + F(5) + F(2) + F(0), {0}, false, 0},  // fewer than one step: min
    };
    for (const MathCase& c : cases) {
        // Each case leaves its result on the stack, so both the top and the level are reset or
        // Check would find more than one value.
        AI_gul_StackTop = 0;
        AI_gi_StackLevel = 0;
        Check(c);
    }
}

TEST_F(Maths, RandomFunctionsFollowTheEngineSequenceFromSeedOne) {
    // The sequence from seed 1: 41, 18467, 6334, 26500, 19169, 15724.
    MATH_srand(1);
    EXPECT_EQ(AI_EvalFunc_MATHRandInt_C(3, 7), 3);  // 3 + 4 * 41 / 32767
    EXPECT_EQ(AI_EvalFunc_MATHRandInt_C(3, 7), 5);  // 3 + 73868 / 32767
    // The third draw is 6334: 4 * 6334 = 25336 is below 32767, so nothing is added to 3.
    EXPECT_EQ(AI_EvalFunc_MATHRandInt_C(3, 7), 3);
    // The fourth draw is 26500: 106000 / 32767 truncates to 3, which gives 6.
    EXPECT_EQ(AI_EvalFunc_MATHRandInt_C(3, 7), 6);
    // Equal bounds draw nothing.
    EXPECT_EQ(AI_EvalFunc_MATHRandInt_C(5, 5), 5);
    EXPECT_EQ(AI_EvalFunc_MATHRandFloat_C(2.0f, 2.0f), 2.0f);
    // This uses 19169, the fifth number of the sequence, which proves that the two calls with
    // equal bounds took none.
    EXPECT_EQ(AI_EvalFunc_MATHRandFloat_C(0.0f, 10.0f), 10.0f * (19169.0f / 32767.0f));
    MATH_srand(1);
    // Four trials of q = 2: draws below 16383.5 add a step (41 and 6334).
    EXPECT_EQ(AI_EvalFunc_MATHRandBinomial_C(2.0f, 1.0f, 4.0f, 0.0f), 2.0f);
    // The four trials used exactly four draws, so the fifth number comes next.
    EXPECT_EQ(MATH_rand(), 19169);
}

TEST_F(Maths, ADrawOfTheLargestValueStaysBelowTheUpperBound) {
    // Find a seed whose first draw is 32767: 3 + 4 * 32767 / 32767 = 7 becomes 6.
    uint32_t seed = 0;
    // The search has no upper limit: it ends only because some seed gives 32767 first, and would
    // hang with a generator that cannot.
    for (;; ++seed) {
        MATH_srand(seed);
        if (MATH_rand() == 32767) break;
    }
    // The search already consumed the draw, so the same seed is set again to repeat it.
    MATH_srand(seed);
    EXPECT_EQ(AI_EvalFunc_MATHRandInt_C(3, 7), 6);
}

TEST_F(Maths, InPlaceFunctionsChangeTheirVariablesAndKeepNullVectors) {
    // Points at the start of the instance's variables, where "var vector 0" finds its vector, so
    // the test can write the input and read the result in place.
    float* v = reinterpret_cast<float*>(instance->pc_VarsBuffer);
    // Each row gives the variable before and after the call. For 6147 the z part is dropped before
    // scaling to unit length, so (0, 2, 4) becomes (0, 1, 0) and (0, 0, 4) stays zero. For 6127
    // the values are rounded to multiples of 0.5 with ties to even: 1.3 is 2.6 steps and becomes
    // 1.5, and 2.75 is 5.5 steps and becomes 3.
    struct {
        const char* program;
        MATH_tdst_Vector before, after;
    } const cases[] = {
        {"var vector 0\nfunc 6146\n", {3, 0, 4}, {0.6f, 0, 0.8f}},
        {"var vector 0\nfunc 6146\n", {0, 0, 0}, {0, 0, 0}},
        {"var vector 0\nfunc 6147\n", {0, 0, 4}, {0, 0, 0}},
        {"var vector 0\nfunc 6147\n", {0, 2, 4}, {0, 1, 0}},
        {"var vector 0\nconst float 10\nfunc 6124\n", {0, 0, 0}, {0, 0, 0}},
        {"var vector 0\nconst float 10\nfunc 6124\n", {0, 0, 2}, {0, 0, 10}},
        {"var vector 0\nfunc 6125\n", {1, 2, 3}, {0, 0, 0}},
        {"var vector 0\nconst float 0.5\nfunc 6127\n", {1.3f, -0.25f, 2.75f}, {1.5f, -0.0f, 3.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        std::memcpy(v, &c.before, 12);
        Walk(Function(c.program));
        EXPECT_EQ(v[0], c.after.x);
        EXPECT_EQ(v[1], c.after.y);
        EXPECT_EQ(v[2], c.after.z);
    }
}

TEST_F(Maths, TheToleranceIsSetByScriptsAndBackWhenAWorldIsPrepared) {
    // 6121 stores the tolerance and 6122 pushes it back, so the top of the stack shows what was
    // stored.
    Walk(Function("const float 0.5\nfunc 6121\nfunc 6122\n"));
    EXPECT_EQ(TopFloat(), 0.5f);
    EXPECT_EQ(AI_EvalFunc_MATHIsZero_C(0.25f), 1);
    // Preparing a world puts the tolerance back to 0.0001, so a script's setting does not outlive
    // it.
    WOR_PrepareWorld(world);
    Walk(Function("func 6122\n"));
    EXPECT_EQ(TopFloat(), 0.0001f);
    EXPECT_EQ(AI_EvalFunc_MATHIsZero_C(0.25f), 0);
}

TEST_F(Maths, PointOnLineSharesTheTriangleNormalBody) {
    const MATH_tdst_Vector p{3, 4, 5}, a{1, 1, 1}, b{4, 2, 7};
    MATH_tdst_Vector x, y;
    AI_EvalFunc_MATHPointOnLine_C(&p, &a, &b, &x);
    // The result comes first here and last in the call above; the three points keep their order.
    AI_EvalFunc_MATHTriangleNormal_C(&y, &p, &a, &b);
    // Comparing bytes is stricter than float equality, which would let 0 and -0 pass as equal.
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0);
    // The direct bodies of the parallel line leave out unwritten.
    MATH_tdst_Vector out{9, 9, 9};
    const MATH_tdst_Vector n{0, 0, 1}, dir{1, 0, 0};
    // The direction is at right angles to the normal, so there is no intersection. The script form
    // answers a zero vector for this (see the 6157 rows), but a direct caller keeps whatever out
    // held.
    AI_EvalFunc_MATHLineOriginPlaneIntersect_C(&p, &n, &dir, &out);
    EXPECT_EQ(out.x, 9.0f);
    // The rotation normalises the caller's axis.
    MATH_tdst_Vector axis{0, 0, 3}, r;
    const MATH_tdst_Vector one{1, 0, 0};
    // The angle is 0, so only the side effect matters: the axis goes from length 3 to length 1,
    // and a caller that needs its old length must keep a copy.
    AI_EvalFunc_MATHVecRotateAround_C(&one, &axis, 0.0f, &r);
    EXPECT_EQ(axis.z, 1.0f);
}

}  // namespace
}  // namespace services
