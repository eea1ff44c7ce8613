/*
 * Feeds the frame timer made-up microsecond readings, or a fixed step, and checks the time it
 * hands to the game. The timer's state is global, so each fixture resets it before a test.
 * TimerFixture adds every step to its own clock and passes the total, and the timer works out the
 * frame from the change since the last update. FixedStepFixture swaps the clocks themselves and
 * has to put them back.
 */
#include <gtest/gtest.h>

#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "PCShell/PCtimer.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Platform/Kernel/FixedClock.h"
#include "Platform/Kernel/Kernel.h"

namespace {

struct TimerFixture : testing::Test {
    uint64_t now = 0;
    void SetUp() override {
        PCTimer_Init();
        TIM_gf_TimeFactor = 1.0f;
        TIM_gf_MusicClock = TIM_gf_MusicClockPrev = 0.0f;
        TIM_gb_ReuseFrameDelta = 0;
        TIM_gll_PauseStart = -1;
        now = 0;
        PCTimer_UpdateWithMeasured(now);  // sets "now" as the reference point
        // Cleared after the reference update, not before it, so that whatever that update adds
        // stays out of the totals checked later.
        TIM_gull_CurrentTime = 0;
        TIM_gll_FrameRemainder = 0;
    }
    void Step(uint64_t us) {
        now += us;
        PCTimer_UpdateWithMeasured(now);
    }
};

}  // namespace

TEST_F(TimerFixture, QuantisesAndCarriesTheRemainder) {
    Step(16400);
    EXPECT_EQ(TIM_gull_FrameDelta, 16000u);
    EXPECT_EQ(TIM_gll_FrameRemainder, 400);
    Step(16400);
    EXPECT_EQ(TIM_gull_FrameDelta, 16000u);
    Step(16400);  // remainder reaches 1200: one millisecond is paid out
    EXPECT_EQ(TIM_gull_FrameDelta, 17000u);
    EXPECT_EQ(TIM_gll_FrameRemainder, 200);
    // No time is lost: 3 x 16400 = 49200, of which 49000 is paid out and 200 is still held.
    EXPECT_EQ(TIM_gull_CurrentTime, 49000u);
}

TEST_F(TimerFixture, ClampsShortAndLongFrames) {
    struct Case {
        uint64_t measured;
        uint64_t delta;
        float frame_time;
    } cases[] = {
        {300, 1000, 0.001f},
        {2000000, 100000, 0.1f},
        {99600, 100000, 0.1f},
        {20000, 20000, 0.02f},
    };
    // 300 us is raised to the 1 ms minimum and 2 s is cut to the 100 ms maximum. 99600 goes up to
    // 100000 while 16400 above goes down to 16000, which fits rounding to the nearest millisecond.
    // SetUp runs again for each case so that no remainder carries over.
    for (const auto& c : cases) {
        SetUp();
        Step(c.measured);
        EXPECT_EQ(TIM_gull_FrameDelta, c.delta) << c.measured;
        EXPECT_FLOAT_EQ(TIM_gf_FrameTime, c.frame_time) << c.measured;
    }
}

TEST_F(TimerFixture, TimeFactorScalesTheFrame) {
    TIM_gf_TimeFactor = 0.5f;
    Step(20000);
    EXPECT_FLOAT_EQ(TIM_gf_FrameTime, 0.01f);
    EXPECT_FLOAT_EQ(TIM_gf_RealFrameTime, 0.02f);
    EXPECT_EQ(TIM_gull_FrameDelta, 10000u);
    EXPECT_EQ(TIM_gull_CurrentTime, 10000u);
}

TEST_F(TimerFixture, MusicClockDrivesTheDeltaUnclamped) {
    TIM_gf_MusicClock = 1.0f;
    TIM_gf_MusicClockPrev = 1.0f;
    Step(16000);
    TIM_gf_MusicClock = 1.5f;
    uint64_t before = TIM_gull_CurrentTime;
    // The music moved on by 0.5 s, so the delta is 500000 whatever the measured 16000 says. The
    // float frame time still stops at 0.1.
    Step(16000);
    EXPECT_EQ(TIM_gull_FrameDelta, 500000u);
    EXPECT_FLOAT_EQ(TIM_gf_FrameTime, 0.1f);
    EXPECT_EQ(TIM_gull_CurrentTime - before, 500000u);
    TIM_gf_MusicClock = 0.0f;
}

TEST_F(TimerFixture, ReuseKeepsThePreviousDeltaOnce) {
    Step(33000);
    TIM_gb_ReuseFrameDelta = 1;
    Step(2000);
    EXPECT_EQ(TIM_gull_FrameDelta, 33000u);
    EXPECT_EQ(TIM_gb_ReuseFrameDelta, 0u);
    // The 2000 us measured during the reused frame are not made up here: the delta is 2000, not
    // 4000.
    Step(2000);
    EXPECT_EQ(TIM_gull_FrameDelta, 2000u);
}

TEST_F(TimerFixture, GameTimeFromARestore) {
    PCTimer_SetGameTimeSeconds(3600);
    EXPECT_EQ(PCTimer_GetGameTimeSeconds(), 3600u);
    // Ten steps make 990000 us, just short of a second; the eleventh makes 1089000. Each step
    // stays below the 100 ms limit, so none is cut.
    for (int i = 0; i < 10; ++i) Step(99000);
    EXPECT_EQ(PCTimer_GetGameTimeSeconds(), 3600u);
    Step(99000);
    EXPECT_EQ(PCTimer_GetGameTimeSeconds(), 3601u);
}

namespace {

// The fixed step of headless runs, undone afterwards: the other tests of the
// program keep the machine's clocks.
struct FixedStepFixture : testing::Test {
    void SetUp() override {
        PCTimer_UseFixedStep();
        PCTimer_Init();
        TIM_gf_TimeFactor = 1.0f;
        TIM_gf_MusicClock = TIM_gf_MusicClockPrev = 0.0f;
        TIM_gb_ReuseFrameDelta = 0;
    }
    // Runs even when an ASSERT ends the test early, so the process-wide clocks are restored in
    // that case too.
    void TearDown() override {
        plat::StopFixedClock();
        plat::audio::UseSteppedClock(false);
        PC_SetStopwatchClock(nullptr);
        snd::SetTimerCounter(nullptr, 0);
        LOA_gpfn_PerformanceCounter = plat::PerformanceCounter;
    }
};

}  // namespace

// Every update is 1/60 s later than the last, quantised as measured time is
// (17 ms, the remainder left unpaid); the stopwatches and the shell's clock
// read the same time, and the sound has been mixed up to it.
TEST_F(FixedStepFixture, EachUpdateIsOneSixtiethOfASecondForEveryClock) {
    ASSERT_TRUE(PCTimer_IsFixedStep());
    PCStopwatch watch;
    watch.Reset();
    for (int frame = 1; frame <= 60; ++frame) {
        PCTimer_Update();
        ASSERT_EQ(TIM_gull_FrameDelta, 17000u) << frame;
        ASSERT_FLOAT_EQ(TIM_gf_FrameTime, 0.017f) << frame;
    }
    // Game time reads 1.02 s here, ahead of the 1 s on the other clocks, because each 16.67 ms
    // step is counted as 17 ms.
    EXPECT_EQ(TIM_gull_CurrentTime, 60u * 17000u);
    EXPECT_FLOAT_EQ(PC_GetTimeSeconds(), 1.0f);
    EXPECT_EQ(watch.GetElapsedTicks(), plat::PerformanceFrequency());
    EXPECT_EQ(plat::audio::detail::SteppedNow(), 44100u);
    // Steps that pass while the main thread waits count as a long frame.
    for (int i = 0; i < 30; ++i) PCTimer_PassFixedStep();
    // The 30 passed steps and this update's own make 31/60 s, cut to 100 ms for the game, while
    // the shell's clock counts all 60 + 30 + 1 steps.
    PCTimer_Update();
    EXPECT_EQ(TIM_gull_FrameDelta, 100000u);
    EXPECT_NEAR(PC_GetTimeSeconds(), 91.0 / 60.0, 1e-5);
}
