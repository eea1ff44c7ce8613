// The tilting turntable: mounting (the rider's side and offset), the smooth
// and the immediate quarter turns, tilting to the quarter's angle, levelling,
// and the wobble ranges by the rider's offset.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_TiltPlatform.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

constexpr float kDeg = 0.017453f;

class Tilt : public leveltest::LevelTest {
protected:
    // The platform at the origin facing -y (level), tilts 5, 10, 20 and 30
    // degrees in the data, and a rider R; the set-up runs once.
    void Build() {
        AddGameState();
        AddPlain("R", {0.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject p;
        p.name = "Platform";
        p.layout = "IO_TiltPlatform";
        p.functions = {IO_TiltPlatform_C_Key_trk_Tilt,     IO_TiltPlatform_C_Key_trk_Level,
                       IO_TiltPlatform_C_Key_trk_Init,     IO_TiltPlatform_C_Key_trk_Turn,
                       IO_TiltPlatform_C_Key_trk_Messages, IO_TiltPlatform_C_Key_trk_Wobble};
        p.values = {"mf_Tilts[0] 5", "mf_Tilts[1] 10", "mf_Tilts[2] 20", "mf_Tilts[3] 30"};
        key = Add(p);
        Load();
        RunFrames(1);
        me = Object(key);
        rider = Object(std::string_view("R"));
        Face(me, {0, -1, 0});
        RunAs(me, IO_TiltPlatform_trk_Init);
        RunFrames(1);
    }
    static void Face(OBJ_tdst_GameObject* o, MATH_tdst_Vector sight) {
        const MATH_tdst_Vector up{0, 0, 1};
        AI_EvalFunc_OBJSightBankingSet_C(o, &sight, &up);
    }
    void Send(int32_t type) {
        AI_Message m = LevelObj_Message(type, 0, rider);
        AI_EvalFunc_MSGSend_C(me, &m);
    }
    // The rider at the offset, facing `sight`, mounts.
    void Mount(MATH_tdst_Vector at, MATH_tdst_Vector sight) {
        AI_EvalFunc_OBJPosSet_C(rider, &at);
        Face(rider, sight);
        Send(208);
        RunFrames(1);
    }
    float TiltNow() {
        float c = -1.0f;
        IO_TiltPlatform_fn_fGetTilt(me, &c);
        return c;
    }
    MATH_tdst_Vector SightNow() {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(me, &s);
        return s;
    }
    int32_t State() { return GetInt(me, "mi_State"); }
    // Runs frames until the state is `state` (at most `limit`); the frames run.
    int RunUntil(int32_t state, int limit = 400) {
        for (int i = 1; i <= limit; ++i) {
            RunFrames(1);
            if (State() == state) return i;
        }
        return -1;
    }
    uint32_t key = 0;
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* rider = nullptr;
};

TEST_F(Tilt, TheSetUpSwapsTheLastTwoQuarters) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(GetFloat(me, "mf_Tilts", 0), 5.0f);
    EXPECT_EQ(GetFloat(me, "mf_Tilts", 1), 10.0f);
    EXPECT_EQ(GetFloat(me, "mf_Tilts", 2), 30.0f);
    EXPECT_EQ(GetFloat(me, "mf_Tilts", 3), 20.0f);
    EXPECT_EQ(State(), IO_TiltPlatform_C_SetUp);
}

TEST_F(Tilt, ARiderFacingAgainstItsSightMountsWithTheSignReversed) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        MATH_tdst_Vector sight;
        int32_t against, sign;
    } cases[] = {{{0, 1, 0}, 1, -1}, {{1, -0.2f, 0}, 0, 1}, {{0.3f, 0.1f, 0}, 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sign);
        Mount({1.0f, 2.0f, 3.5f}, c.sight);
        EXPECT_EQ(GetInt(me, "mi_Against"), c.against);
        EXPECT_EQ(GetInt(me, "mi_Sign"), c.sign);
        EXPECT_NEAR(GetFloat(me, "mf_RiderOffset"), 3.5f, 1e-5f);
    }
    // On a level platform the levelling ends at once and the wobble starts.
    EXPECT_EQ(State(), IO_TiltPlatform_C_Wobbling);
}

TEST_F(Tilt, TheRiderOffsetIsTakenInThePlatformsFrame) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Turned about its sight by a quarter, the platform's Z axis lies along x.
    const MATH_tdst_Vector sight{0, -1, 0}, banking{1, 0, 0};
    AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &banking);
    const MATH_tdst_Vector at{2.0f, 0.0f, 7.0f};
    AI_EvalFunc_OBJPosSet_C(rider, &at);
    float offset = 0.0f;
    IO_TiltPlatform_fn_fGetRiderOffset(me, rider, &offset);
    EXPECT_NEAR(offset, 2.0f, 1e-5f);
}

TEST_F(Tilt, ASmoothQuarterTurnGoesTenPercentAFrame) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Send(209);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Quarter"), 3) << "below 0 wraps to 3";
    EXPECT_EQ(State(), IO_TiltPlatform_C_Turned);
    const MATH_tdst_Vector target = GetVector(me, "mv_TargetSight");
    EXPECT_NEAR(target.x, -1.0f, 1e-4f);
    EXPECT_NEAR(target.y, 0.0f, 1e-4f);
    // Track 2 turned in the message's frame already: a tenth of the way,
    // then a tenth of what remained.
    const auto turned = [this] {
        const MATH_tdst_Vector s = SightNow();
        return std::atan2(-s.x, -s.y);
    };
    EXPECT_NEAR(turned(), 0.1f * 1.5708f, 0.002f);
    RunFrames(1);
    EXPECT_NEAR(turned(), 0.19f * 1.5708f, 0.002f);
    const int frames = RunUntil(IO_TiltPlatform_C_Wobbling);
    ASSERT_GT(frames, 10) << "turned smoothly, not at once";
    const MATH_tdst_Vector end = SightNow();
    EXPECT_NEAR(end.x, -1.0f, 1e-4f);
    EXPECT_NEAR(end.y, 0.0f, 1e-4f);
}

TEST_F(Tilt, QuarterAndHalfTurnsHappenAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Send(210);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Quarter"), 1);
    EXPECT_EQ(State(), IO_TiltPlatform_C_Turned);
    MATH_tdst_Vector s = SightNow();
    EXPECT_NEAR(s.x, 1.0f, 1e-4f);
    EXPECT_NEAR(s.y, 0.0f, 1e-4f);
    Send(211);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Quarter"), 3);
    s = SightNow();
    EXPECT_NEAR(s.x, -1.0f, 1e-4f);
    EXPECT_NEAR(s.y, 0.0f, 1e-4f);
    // One turn per frame: the second of two waits for the next frame.
    Send(210);
    Send(210);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Quarter"), 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Quarter"), 1);
}

TEST_F(Tilt, ItTiltsToTheQuartersAngleAndStops) {
    const struct {
        int32_t turns;    // half turns (211) before the tilt
        bool against;     // the rider mounted facing against the sight
        float degrees;
    } cases[] = {
        {0, false, 5.0f},
        {1, false, 30.0f},  // quarter 2 holds the data's quarter 3
        {0, true, 30.0f},   // against: the opposite quarter
    };
    ASSERT_NO_FATAL_FAILURE(Build());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        // Back to quarter 0, level and facing -y.
        SetInt(me, "mi_Quarter", 0);
        Face(me, {0, -1, 0});
        if (c.turns) {
            Send(211);
            RunFrames(1);
        }
        const MATH_tdst_Vector facing = SightNow();
        Mount({0, 0, 0}, c.against ? MATH_tdst_Vector{-facing.x, -facing.y, 0} : facing);
        Send(212);
        RunFrames(1);
        ASSERT_EQ(State(), IO_TiltPlatform_C_Tilting);
        const int frames = RunUntil(IO_TiltPlatform_C_SetUp);
        ASSERT_GT(frames, 3);
        EXPECT_NEAR(TiltNow(), c.degrees * kDeg, 2e-3f);
        // The track is cleared: the tilt stays.
        RunFrames(10);
        EXPECT_NEAR(TiltNow(), c.degrees * kDeg, 2e-3f);
        // The tilt leans the platform about its X axis: its sight leaves
        // the horizontal, up or down by the rider's side.
        EXPECT_NEAR(std::fabs(SightNow().z), std::sin(c.degrees * kDeg), 2e-3f);
    }
}

TEST_F(Tilt, MountingATiltedPlatformLevelsItFirst) {
    ASSERT_NO_FATAL_FAILURE(Build());
    for (float lean : {0.3f, -0.3f}) {
        SCOPED_TRACE(lean);
        AI_EvalFunc_OBJRotateLocalX_C(me, lean);
        ASSERT_NEAR(TiltNow(), 0.3f, 1e-4f);
        Mount({0, 0, 0}, {0, -1, 0});
        EXPECT_LT(TiltNow(), 0.3f);
        EXPECT_EQ(State(), IO_TiltPlatform_C_Mounted);
        const int frames = RunUntil(IO_TiltPlatform_C_Wobbling);
        ASSERT_GT(frames, 3);
        EXPECT_LT(TiltNow(), 0.01f);
    }
}

TEST_F(Tilt, TheWobbleRangeNarrowsAsTheRiderStandsFarther) {
    const struct {
        float offset, low, high;
    } cases[] = {
        {0.0f, 0.0610855f, 0.226889f}, {-3.0f, 0.0610855f, 0.226889f}, {5.0f, 0.03054275f, 0.12653425f},
        {10.0f, 0.0f, 0.0261795f},      {25.0f, 0.0f, 0.0261795f},
    };
    for (const auto& c : cases) {
        float low = -1, high = -1;
        IO_TiltPlatform_fn_WobbleRange(c.offset, &low, &high);
        EXPECT_NEAR(low, c.low, 1e-6f) << c.offset;
        EXPECT_NEAR(high, c.high, 1e-6f) << c.offset;
    }
}

TEST_F(Tilt, WobbleTargetsAreDrawnFromTheRidersRange) {
    ASSERT_NO_FATAL_FAILURE(Build());
    for (float offset : {0.0f, 12.0f}) {
        SCOPED_TRACE(offset);
        Face(me, {0, -1, 0});
        Mount({0, 0, offset}, {0, -1, 0});
        ASSERT_EQ(State(), IO_TiltPlatform_C_Wobbling);
        float low = 0, high = 0;
        IO_TiltPlatform_fn_WobbleRange(offset, &low, &high);
        std::vector<float> drawn;
        float last = GetFloat(me, "mf_WobbleTarget");
        for (int i = 0; i < 600; ++i) {
            RunFrames(1);
            const float t = GetFloat(me, "mf_WobbleTarget");
            if (t != last) drawn.push_back(t);
            last = t;
            const float next = GetFloat(me, "mf_NextWobble");
            ASSERT_GE(next, 0.2f);
            ASSERT_LE(next, 0.6f);
        }
        // 10 s of frames: a new target every 0.2 to 0.6 s.
        EXPECT_GE(drawn.size(), 15u);
        EXPECT_LE(drawn.size(), 51u);
        for (float t : drawn) {
            EXPECT_GE(t, low);
            EXPECT_LE(t, high);
        }
        // The platform leans within the range's reach.
        EXPECT_LE(TiltNow(), high + 1e-4f);
    }
}

}  // namespace
