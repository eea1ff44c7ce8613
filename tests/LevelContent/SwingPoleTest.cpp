// The swing pole: set up, it keeps its sight as its rest direction; held, it
// leans towards the grip by up to 5 degrees as the grip's horizontal
// distance asks; let go, it wobbles back and ends exactly at rest. Grabs and
// releases puff the grab effect just in front of its origin.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/SwingPole.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"

namespace {

using leveltest::Hex;

constexpr uint32_t kGenerator = 0x0B1D1500u;
// Radians, the unit Angle returns: 5 times pi / 180 is 0.087266.
constexpr float kFiveDegrees = 0.087266f;

float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Dividing by both lengths lets the arguments have any length. Rounding can push the ratio of two
// parallel vectors just past 1, where acos gives NaN, so it is clamped first.
float Angle(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float c = Dot(a, b) / std::sqrt(Dot(a, a) * Dot(b, b));
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, c)));
}

class SwingPole : public leveltest::LevelTest {
protected:
    // The pole at (5, 0, 2), its sight along +X (it sticks out of a wall);
    // the grab effect's generator at its key.
    void SetUp() override {
        LevelTest::SetUp();
        AddManifest("[particles " + Hex(kGenerator) + "]\ncount = 4\nflags = 0x40\n\n[object " +
                    Hex(SwingPole_C_Key_GrabEffect) +
                    "]\nworld = 0x0B100003\nname = \"GrabPuff\"\nidentity = BaseObject Visual\nposition = 0 0 0\n"
                    "graphic = " +
                    Hex(kGenerator) + "\n");
        scriptmodel::ModelObject o;
        o.name = "Pole";
        o.layout = "SwingPole";
        o.position = {5.0f, 0.0f, 2.0f};
        o.functions = {SwingPole_C_Key_fn_Init, SwingPole_C_Key_trk_Wobble};
        Add(o);
        Load();
        pole_ = Object(std::string_view("Pole"));
        ASSERT_NE(pole_, nullptr);
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        // The sight has to be set before SwingPole_fn_Init runs, because the set-up takes the
        // sight it finds as the rest direction. A later change would leave mv_Axis at the old one.
        AI_EvalFunc_OBJSightBankingSet_C(pole_, &kRest, &up);
        RunFrames(1);
        RunAs(pole_, SwingPole_fn_Init);
        // Reports from loading and set-up are dropped, so a test counts only what its own calls
        // report.
        Reports().clear();
    }
    MATH_tdst_Vector Sight() const {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(pole_, &s);
        return s;
    }
    // Puffs of the grab effect so far.
    uint32_t Puffs() const {
        // The number of particle systems stands for the number of puffs, and a missing instance
        // counts as none. Tests compare it before and after a call and do not rely on its absolute
        // value.
        const ParticleInstance* instance = PART_GetInstance(Object(SwingPole_C_Key_GrabEffect));
        return instance ? instance->ul_NbSystems : 0u;
    }
    // Frames of the hero holding the grip at an offset from the pole.
    void Hold(MATH_tdst_Vector offset, int frames) {
        // The update takes a world position, so the pole's (5, 0, 2) is added to the offset; y
        // needs nothing added.
        const MATH_tdst_Vector grip{5.0f + offset.x, offset.y, 2.0f + offset.z};
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            SwingPole_fn_UpdateSwing(pole_, &grip);
        }
    }
    // Track 2 holds the wobble while it runs and is null otherwise, so the pointer serves as a yes
    // or no.
    void* Wobbling() const { return InstanceOf(pole_)->apst_Tracks[2]; }

    static constexpr MATH_tdst_Vector kRest{1.0f, 0.0f, 0.0f};
    OBJ_tdst_GameObject* pole_ = nullptr;
};

TEST_F(SwingPole, ItsSetUpKeepsItsSightAsRestAndMarksIt) {
    const MATH_tdst_Vector rest = GetVector(pole_, "mv_Axis");
    EXPECT_NEAR(rest.x, 1.0f, 1e-6f);
    EXPECT_NEAR(rest.y, 0.0f, 1e-6f);
    EXPECT_NEAR(rest.z, 0.0f, 1e-6f);
    EXPECT_NE(AI_EvalFunc_OBJExtFlagsTest_C(pole_, 0x4000), 0);
    EXPECT_NE(AI_EvalFunc_OBJExtFlagsTest_C(pole_, 0x0010), 0);
}

TEST_F(SwingPole, GrabTypesSetTheFactorsAndEachPuffs) {
    // Type 3 is the invalid one: it keeps all three values and is reported, yet it still puffs. It
    // comes last, so the valid types before it are checked against no reports.
    const struct {
        int32_t type;
        float factor;  // bend factor and amplitude after it; -1: unchanged
    } cases[] = {{2, 1.0f}, {0, 0.0f}, {2, 1.0f}, {1, 0.0f}, {3, -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Start values that are neither 0 nor 1, so that a factor that was set can be told from
        // one left alone.
        SetFloat(pole_, "mf_Bend", 0.4f);
        SetFloat(pole_, "mf_Amplitude", 0.6f);
        SetFloat(pole_, "mf_Phase", 2.0f);
        const uint32_t puffs = Puffs();
        SwingPole_fn_SetGrabType(pole_, c.type);
        EXPECT_EQ(Puffs(), puffs + 1);
        EXPECT_FLOAT_EQ(GetFloat(pole_, "mf_Bend"), c.factor < 0.0f ? 0.4f : c.factor);
        EXPECT_FLOAT_EQ(GetFloat(pole_, "mf_Amplitude"), c.factor < 0.0f ? 0.6f : c.factor);
        EXPECT_FLOAT_EQ(GetFloat(pole_, "mf_Phase"), c.factor < 0.0f ? 2.0f : 0.0f);
        EXPECT_EQ(ReportsOf("SwingPole : Invalid grab type recieved."), c.factor < 0.0f ? 1 : 0);
    }
    // The puff comes just in front of the pole's origin, axes x, z, y.
    const ParticleInstance* instance = PART_GetInstance(Object(SwingPole_C_Key_GrabEffect));
    ASSERT_NE(instance, nullptr);
    // The five grabs above each added a system, so the count is not 0 and the index cannot wrap
    // around.
    const ParticleSystem& last = instance->dst_System[instance->ul_NbSystems - 1];
    // The pole's x of 5 plus 0.1 along its sight, which points along +X.
    EXPECT_NEAR(last.st_Matrix.T.x, 5.1f, 1e-5f);
    EXPECT_NEAR(last.st_Matrix.T.y, 0.0f, 1e-5f);
    EXPECT_NEAR(last.st_Matrix.T.z, 2.0f, 1e-5f);
}

TEST_F(SwingPole, HeldRigidlyItLeansTowardsTheGripAsFarAsItsHorizontalDistanceAsks) {
    // The expected leans fit the horizontal distance over 2.5, capped at 1: 1.25 gives 0.5 of the
    // five degrees, while 2.69 and 4 give all of them. Height does not count.
    const struct {
        MATH_tdst_Vector grip;  // offset from the pole
        float lean;             // radians
    } cases[] = {
        {{1.0f, 2.5f, -1.0f}, kFiveDegrees},         // 2.69 away horizontally: all of it
        {{0.0f, -4.0f, 0.5f}, kFiveDegrees},         // farther still: no more
        {{0.0f, 1.25f, -1.0f}, 0.5f * kFiveDegrees},  // half the distance: half
        {{0.0f, 0.0f, -2.0f}, 0.0f},                  // straight below: none
        {{0.0f, 0.0f, 3.0f}, 0.0f},                   // straight above: none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grip.x << " " << c.grip.y << " " << c.grip.z);
        SwingPole_fn_SetGrabType(pole_, 0);
        // Type 0 has just put the factor back to 0, and each frame closes 5/60 of the gap. After
        // 240 frames about 1e-9 of it is left, far below the tolerance.
        Hold(c.grip, 240);
        const MATH_tdst_Vector sight = Sight();
        EXPECT_NEAR(Angle(sight, kRest), c.lean, 2e-5f);
        EXPECT_FLOAT_EQ(GetFloat(pole_, "mf_Amplitude"), 0.0f) << "no wobble held rigidly";
        // It leans the grip's way about the axis across both directions.
        if (c.lean > 0.0f) {
            // The change from the rest sight (1, 0, 0) must point to the grip's side. With no lean
            // there is no change to test.
            EXPECT_GT(Dot({sight.x - 1.0f, sight.y, sight.z}, c.grip), 0.0f);
        }
        EXPECT_EQ(Wobbling(), nullptr);
    }
}

TEST_F(SwingPole, TheFactorEasesTowardsTheGripsRatioByAFifthOfASecond) {
    SwingPole_fn_SetGrabType(pole_, 0);
    Hold({0.0f, 3.0f, 0.0f}, 1);
    EXPECT_NEAR(GetFloat(pole_, "mf_Bend"), 5.0f / 60.0f, 1e-5f);
    Hold({0.0f, 3.0f, 0.0f}, 11);
    // Each frame leaves 55/60 of the gap to the ratio 1, so 12 frames in all reach 1 - 0.352,
    // about 0.648.
    EXPECT_NEAR(GetFloat(pole_, "mf_Bend"), 1.0f - std::pow(1.0f - 5.0f / 60.0f, 12.0f), 1e-5f);
}

TEST_F(SwingPole, LetGoItWobblesBackAndEndsExactlyAtRest) {
    SwingPole_fn_SetGrabType(pole_, 2);
    // Holding lowers the amplitude and moves the phase on, so the 1 and 0 checked after the
    // release must come from SwingPole_fn_StartSwing.
    Hold({0.0f, 3.0f, -1.0f}, 20);
    const uint32_t puffs = Puffs();
    const MATH_tdst_Vector held = Sight();
    SwingPole_fn_StartSwing(pole_);
    EXPECT_EQ(Puffs(), puffs + 1);
    EXPECT_FLOAT_EQ(GetFloat(pole_, "mf_Amplitude"), 1.0f);
    EXPECT_FLOAT_EQ(GetFloat(pole_, "mf_Phase"), 0.0f);
    const MATH_tdst_Vector kept = GetVector(pole_, "mv_ReleaseSight");
    EXPECT_NEAR(kept.y, held.y, 1e-6f);
    EXPECT_NE(Wobbling(), nullptr);
    // It swings through rest to the other side and back.
    float most_other_side = 0.0f;
    int frames = 0;
    // The limit of 40 makes a wobble that never ends fail the checks below instead of hanging the
    // test.
    while (Wobbling() && frames < 40) {
        RunFrames(1);
        ++frames;
        // The grip was on the +Y side, so a negative y means the pole has swung past rest.
        most_other_side = std::fmin(most_other_side, Sight().y);
    }
    EXPECT_LT(most_other_side, -1e-3f);
    // The amplitude falls from 1 by 2/60 a frame and so needs 30 frames to reach 0.
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 31) << "half a second of frames";
    EXPECT_EQ(Wobbling(), nullptr);
    const MATH_tdst_Vector sight = Sight();
    // Compared exactly on purpose: the end must put the rest sight back, not merely come close to
    // it.
    EXPECT_EQ(sight.x, 1.0f);
    EXPECT_EQ(sight.y, 0.0f);
    EXPECT_EQ(sight.z, 0.0f);
    EXPECT_EQ(GetFloat(pole_, "mf_Amplitude"), 0.0f);
}

TEST_F(SwingPole, ThePhaseStaysWithinOneTurn) {
    SwingPole_fn_SetGrabType(pole_, 2);
    RunFrames(1);
    const MATH_tdst_Vector grip{5.0f, 2.0f, 1.0f};
    // At the 0.5 radians an update that the next test measures, 10000 updates would add up to 5000
    // radians without wrapping, nearly 800 turns.
    for (int i = 0; i < 10000; ++i) {
        SwingPole_fn_UpdateSwing(pole_, &grip);
        const float phase = GetFloat(pole_, "mf_Phase");
        ASSERT_GE(phase, 0.0f) << i;
        ASSERT_LT(phase, 6.283185f) << i;
    }
}

TEST_F(SwingPole, AGripAtItsOriginLeavesItsOrientationAndStillMovesTheWobble) {
    SwingPole_fn_SetGrabType(pole_, 2);
    // Ten updates bring the phase to 5.0, so the one below ends at 5.5, still short of a full
    // turn. A few more frames here would wrap it and break the phase + 0.5 check.
    Hold({0.0f, 2.0f, 0.0f}, 10);
    const MATH_tdst_Vector before = Sight();
    const float bend = GetFloat(pole_, "mf_Bend"), amplitude = GetFloat(pole_, "mf_Amplitude");
    const float phase = GetFloat(pole_, "mf_Phase");
    // A zero offset gives no direction to lean in, so the sight must stay exactly as it was while
    // bend, amplitude and phase go on.
    Hold({0.0f, 0.0f, 0.0f}, 1);
    const MATH_tdst_Vector after = Sight();
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    EXPECT_LT(GetFloat(pole_, "mf_Bend"), bend) << "eased towards no bend";
    EXPECT_NEAR(GetFloat(pole_, "mf_Amplitude"), amplitude - 2.0f / 60.0f, 1e-5f);
    EXPECT_NEAR(GetFloat(pole_, "mf_Phase"), phase + 0.5f, 1e-4f);
}

TEST_F(SwingPole, AnObjectOfAnotherModelIsLeftAlone) {
    // The grab effect's own object has no SwingPole layout. On a pole, the grab and the release
    // would each puff, so an unchanged count shows that both did nothing here.
    OBJ_tdst_GameObject* other = Object(SwingPole_C_Key_GrabEffect);
    const uint32_t puffs = Puffs();
    const MATH_tdst_Vector grip{3.0f, 3.0f, 0.0f};
    SwingPole_fn_SetGrabType(other, 2);
    SwingPole_fn_UpdateSwing(other, &grip);
    SwingPole_fn_StartSwing(other);
    EXPECT_EQ(Puffs(), puffs);
}

}  // namespace
