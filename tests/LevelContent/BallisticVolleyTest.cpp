// The ballistic volley: copies made once, set out five a frame along the
// line, the flight starting with the last batch, straight and falling
// flights, the number of waves, the one-copy volley and the removal.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/BallisticVolley.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

// Loads a level with one volley object and a plain template, starts the volley by calling its init
// track directly, then steps frames and compares member variables and copy positions with the
// expected wave. Every test goes through Build first, which returns with the copies made but none
// of them set out. Batches then steps the frames of the setting out, and after it the copies are
// in flight. Tests that need other settings either pass values to Build or change members and run
// the init again.
MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

class Volley : public leveltest::LevelTest {
protected:
    // The volley at (1, 2, 5) looking along +y, the template away from it.
    void Build(std::vector<std::string> values) {
        AddPlain("Template", {0.0f, 15.0f, 0.0f});
        scriptmodel::ModelObject v;
        v.name = "Volley";
        v.layout = "BallisticVolley";
        v.position = {1.0f, 2.0f, 5.0f};
        v.functions = {BallisticVolley_C_Key_trk_Init, BallisticVolley_C_Key_trk_Remove,
                       BallisticVolley_C_Key_trk_Run, BallisticVolley_C_Key_trk_CreateCopies};
        values.insert(values.begin(), {"mf_LineMin 10", "mf_LineMax 10", "mf_SpeedMin 10", "mf_SpeedMax 10",
                                       "mf_FlightTime 1", "mf_PauseMin 0.5", "mf_PauseMax 0.5", "mi_WavesMin 1",
                                       "mi_WavesMax 1"});
        v.values = std::move(values);
        Add(v);
        Load();
        RunFrames(1);
        me = Object(std::string_view("Volley"));
        const MATH_tdst_Vector y{0, 1, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJSightBankingSet_C(me, &y, &up);
        // The template is an object reference, so it can only be set once the level is loaded, and
        // it must be there before the init runs.
        SetObject(me, "mo_Template", Object(std::string_view("Template")));
        RunAs(me, BallisticVolley_trk_Init, 1);
        RunFrames(1);  // the copies are made
    }
    OBJ_tdst_GameObject* Copy(int i) { return GetObject(me, "mo_Copies", i); }
    // Not null while the volley still has work to do; the wave test steps frames until it is.
    AI_Function* Track2() { return InstanceOf(me)->apst_Tracks[2]; }
    // mi_NextCopy after each frame while the wave is set out.
    std::vector<int> Batches() {
        std::vector<int> seen;
        // The flag is tested before the frame runs, so the frame that ends the setting out is
        // still recorded as the last entry. The limit of 20 stops a wave that never ends from
        // hanging the test.
        for (int i = 0; i < 20 && GetInt(me, "mi_Launching"); ++i) {
            RunFrames(1);
            seen.push_back(GetInt(me, "mi_NextCopy"));
        }
        return seen;
    }
    OBJ_tdst_GameObject* me = nullptr;
};

TEST_F(Volley, TwelveCopiesGoOutInBatchesOfFiveFiveAndTwo) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Copies 12"}));
    std::set<OBJ_tdst_GameObject*> made;
    // A set drops duplicates, so a size of 12 proves the copies distinct. A null would count as an
    // element too, which is why it is ruled out separately.
    for (int i = 0; i < 12; ++i) made.insert(Copy(i));
    EXPECT_EQ(made.size(), 12u);
    EXPECT_EQ(made.count(nullptr), 0u);
    EXPECT_EQ(Copy(12), nullptr);
    const std::vector<int> batches = Batches();
    EXPECT_EQ(batches, (std::vector<int>{5, 10, 12}));
    EXPECT_EQ(GetInt(me, "mi_Flying"), 1);
    // Along a line of 10 through the volley, evenly spaced.
    const MATH_tdst_Vector a = Pos(Copy(0)), b = Pos(Copy(11)), c = Pos(Copy(1));
    EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y, b.z - a.z), 10.0f, 1e-4f);
    // Twelve copies leave eleven gaps, each 10 / 11 or about 0.909 long.
    EXPECT_NEAR(std::hypot(c.x - a.x, c.y - a.y, c.z - a.z), 10.0f / 11.0f, 1e-4f);
    // The line is centred on the volley, so the middle of the first and last copy is (1, 2). The
    // copies have not moved yet in the frame that starts the flight.
    EXPECT_NEAR((a.x + b.x) / 2, 1.0f, 1e-4f);
    EXPECT_NEAR((a.y + b.y) / 2, 2.0f, 1e-4f);
    EXPECT_NEAR(a.z, 5.0f, 1e-4f);
}

TEST_F(Volley, TenCopiesEndWithAnEmptyBatchThatStartsTheFlight) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Copies 10"}));
    // Ten divides evenly by five: the second batch places the last copy, but the setting out only
    // ends in a third frame that places none, so 10 appears twice.
    EXPECT_EQ(Batches(), (std::vector<int>{5, 10, 10}));
    EXPECT_EQ(GetInt(me, "mi_Flying"), 1);
}

class VolleyGravity : public Volley, public testing::WithParamInterface<float> {};

TEST_P(VolleyGravity, WithoutGravityTheFlightIsStraightWithGravityItFalls) {
    const float gravity = GetParam();
    {
        ASSERT_NO_FATAL_FAILURE(Build({"mi_Copies 3", "mf_Gravity " + std::to_string(gravity)}));
        Batches();
        const MATH_tdst_Vector start = Pos(Copy(1));
        // The start time comes from the volley itself, so the elapsed time does not depend on how
        // many frames the setting out took.
        const float t0 = GetFloat(me, "mf_FlightStart");
        // Half a second, well inside the flight time of 1 s. At speed 10 that is about 5 along y,
        // and with gravity 1 a fall of about 9.81 * 0.25 / 2 = 1.23.
        RunFrames(30);
        const float e = static_cast<float>(Seconds()) - t0;
        const MATH_tdst_Vector now = Pos(Copy(1));
        EXPECT_NEAR(now.x, start.x, 1e-3f);
        EXPECT_NEAR(now.y - start.y, 10.0f * e, 0.2f) << "along the volley's sight at the launch speed";
        EXPECT_NEAR(now.z - start.z, -gravity * 9.81f * e * e / 2, 0.05f);
    }
}
INSTANTIATE_TEST_SUITE_P(Factor, VolleyGravity, testing::Values(0.0f, 1.0f));

TEST_F(Volley, WaveCountsComeFromTheirRange) {
    const struct {
        int min, max;
        std::set<int> allowed;
    } cases[] = {{2, 4, {2, 3}}, {3, 3, {3}}, {0, 0, {0}}, {5, 1, {5}}};
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Copies 1"}));
    for (const auto& c : cases) {
        // The count is drawn at random, so each range is tried ten times by running the init again
        // on the same volley.
        for (int k = 0; k < 10; ++k) {
            SetInt(me, "mi_WavesMin", c.min);
            SetInt(me, "mi_WavesMax", c.max);
            RunAs(me, BallisticVolley_trk_Init, 1);
            EXPECT_EQ(c.allowed.count(GetInt(me, "mi_WavesToDo")), 1u) << c.min << " " << c.max;
        }
    }
}

class VolleyWaves : public Volley, public testing::WithParamInterface<int> {};

TEST_P(VolleyWaves, TheVolleyDoesItsWavesWithPausesBetweenThenEnds) {
    const int waves = GetParam();
    {
        ASSERT_NO_FATAL_FAILURE(
            Build({"mi_Copies 2", "mi_WavesMin " + std::to_string(waves), "mi_WavesMax " + std::to_string(waves)}));
        int frames = 0, flights = 0;
        bool flying = false;
        while (Track2() && frames < 1000) {
            RunFrames(1);
            ++frames;
            // Counts the frames where the flag goes from 0 to 1, so a flight lasting many frames
            // counts once.
            if (GetInt(me, "mi_Flying") && !flying) ++flights;
            flying = GetInt(me, "mi_Flying") != 0;
        }
        // A count of zero still flies one wave.
        const int expected = waves ? waves : 1;
        EXPECT_EQ(GetInt(me, "mi_WavesDone"), expected);
        EXPECT_EQ(flights, expected);
        // Each wave flies 1 s; 0.5 s between waves.
        EXPECT_NEAR(frames, 60 * expected + 30 * (expected - 1), 10);
    }
}
INSTANTIATE_TEST_SUITE_P(Count, VolleyWaves, testing::Values(0, 3));

TEST_F(Volley, ASingleCopyStartsAtTheVolley) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Copies 1"}));
    EXPECT_EQ(Batches(), (std::vector<int>{1}));
    const MATH_tdst_Vector p = Pos(Copy(0));
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 5.0f);
    RunFrames(10);
    // A single copy has no gaps to divide the line by, so a spacing of length over copies minus
    // one would not be finite here.
    EXPECT_TRUE(std::isfinite(Pos(Copy(0)).y));
    EXPECT_GT(Pos(Copy(0)).y, 2.0f);
}

TEST_F(Volley, TooManyOrNoCopiesAreReported) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Copies 60"}));
    EXPECT_EQ(ReportsOf("BallisticVolley : More than 50 copies"), 1);
    // The count is cut to 50 in the member itself, and copy 49 is the last one made.
    EXPECT_EQ(GetInt(me, "mi_Copies"), 50);
    EXPECT_NE(Copy(49), nullptr);
    SetInt(me, "mi_Copies", 0);
    RunAs(me, BallisticVolley_trk_Init, 1);
    EXPECT_EQ(ReportsOf("BallisticVolley : The number of copies is below 1"), 1);
}

TEST_F(Volley, TheRemovalDestroysTheCopies) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Copies 3"}));
    // The reference is kept as a number, since the member is cleared by the removal and could no
    // longer show whether the object itself is gone.
    const uint32_t first = GetReference(me, "mo_Copies", 0);
    ASSERT_NE(AI_pst_LiveObject(first), nullptr);
    EXPECT_EQ(RunAs(me, BallisticVolley_trk_Remove, 1), AI_C_CodeCompiledEnd);
    EXPECT_EQ(AI_pst_LiveObject(first), nullptr);
    EXPECT_EQ(GetReference(me, "mo_Copies", 0), 0u);
}

}  // namespace
