/*
 * Turns stopwatch readings into the frame's delta, the frame time and a running engine time.
 * PCTimer_Update reads the shell stopwatch in microseconds and passes it to
 * PCTimer_UpdateWithMeasured, which rounds, limits and scales the step before adding it to
 * TIM_gull_CurrentTime. Game time is not counted separately: it is a base plus the distance from a
 * start mark on the engine time, or up to the pause mark during a pause. PCTimer_UseFixedStep
 * swaps the counters underneath and leaves this arithmetic as it is.
 */
#include "PCShell/PCtimer.h"

#include <cmath>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Extern/Base/common/src/base/clock.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Kernel/FixedClock.h"
#include "Platform/Kernel/Kernel.h"

int64_t TIM_gll_FrameRemainder = 0;
uint64_t TIM_gull_FrameDelta = 0;
float TIM_gf_RealFrameTime = 0.0f;
float TIM_gf_FrameTime = 0.0f;
uint64_t TIM_gull_CurrentTime = 0;
float TIM_gf_CurrentTime = 0.0f;
float TIM_gf_TimeFactor = 1.0f;
float TIM_gf_MusicClock = 0.0f;
float TIM_gf_MusicClockPrev = 0.0f;
uint32_t TIM_gb_ReuseFrameDelta = 0;
int64_t TIM_gll_GameTimeBase = 0;
int64_t TIM_gll_GameTimeStart = 0;
int64_t TIM_gll_PauseStart = -1;
int32_t TIM_gi_PauseDepth = 0;

namespace {

// These four are in microseconds, kLargestFrameTime in seconds.
constexpr int64_t kQuantum = 1000;
constexpr int64_t kCarryStep = 1000;
constexpr int64_t kSmallestDelta = 1000;
constexpr int64_t kLargestMeasuredDelta = 100000;
constexpr float kLargestFrameTime = 0.1f;
// 1/60 s of the fixed clock.
constexpr uint32_t kFixedStepFrames = plat::kFixedClockRate / 60;

PCStopwatch g_timer_watch;
uint64_t g_now = 0;
uint64_t g_previous = 0;
PCStopwatch g_engine_watch;

}  // namespace

uint64_t PCTimer_TicksPerMicrosecond() {
    uint64_t per_us = zun::Clock::GetInstance()->GetCyclesPerMicrosecond();
    // Callers divide by this, so it must not be 0.
    return per_us ? per_us : 1;
}

static uint64_t (*g_stopwatch_clock)() = nullptr;

void PC_SetStopwatchClock(uint64_t (*cycles)()) { g_stopwatch_clock = cycles; }

static uint64_t StopwatchCycles() { return g_stopwatch_clock ? g_stopwatch_clock() : zun::Clock::ReadCycles(); }

void PCStopwatch::Reset() {
    ull_Accumulated = 0;
    ull_Start = StopwatchCycles();
    b_Running = 1;
}

// Unlike Reset, keeps the accumulated ticks.
void PCStopwatch::Start() {
    ull_Start = StopwatchCycles();
    b_Running = 1;
}

uint64_t PCStopwatch::GetElapsedTicks() const {
    if (!b_Running) return ull_Accumulated;
    return ull_Accumulated + (StopwatchCycles() - ull_Start);
}

static float (*g_time_source)() = nullptr;

void PC_SetTimeSource(float (*source)()) {
    g_time_source = source;
}

float PC_GetTimeSeconds() {
    if (g_time_source) return g_time_source();
    uint64_t us = g_timer_watch.GetElapsedTicks() / PCTimer_TicksPerMicrosecond();
    return static_cast<float>(us) * 0.000001f;
}

void PCTimer_Init() {
    g_timer_watch.Reset();
    // The stopwatch has just restarted from 0, so the first measured delta is the time since this
    // call.
    g_now = g_previous = 0;
    TIM_gull_FrameDelta = 0;
    TIM_gull_CurrentTime = 0;
    TIM_gll_GameTimeBase = 0;
    TIM_gll_GameTimeStart = 0;
    TIM_gll_FrameRemainder = 0;
}

void PCTimer_UpdateWithMeasured(uint64_t now_us) {
    g_previous = g_now;
    g_now = now_us;

    int64_t d;
    if (TIM_gf_MusicClock > 0.0f) {
        // The music drives the clock: no quantising, no clamp of the measured delta.
        d = static_cast<int64_t>(static_cast<double>(TIM_gf_MusicClock - TIM_gf_MusicClockPrev) * 1000000.0);
        TIM_gf_MusicClockPrev = TIM_gf_MusicClock;
    } else if (TIM_gb_ReuseFrameDelta) {
        d = static_cast<int64_t>(TIM_gull_FrameDelta);
        // The flag serves one update only.
        TIM_gb_ReuseFrameDelta = 0;
    } else {
        int64_t measured = static_cast<int64_t>(g_now - g_previous);
        // Rounds to the nearest millisecond and carries the rest: three frames of 16400 give
        // 16000, 16000 and 17000, as the remainder goes 400, 800, 1200 and then drops to 200.
        d = ((measured + kQuantum / 2) / kQuantum) * kQuantum;
        TIM_gll_FrameRemainder += measured - d;
        while (TIM_gll_FrameRemainder >= kCarryStep) {
            TIM_gll_FrameRemainder -= kCarryStep;
            d += kCarryStep;
        }
        // Time beyond 100 ms is dropped, so a long stall is not caught up later.
        if (d >= kLargestMeasuredDelta) d = kLargestMeasuredDelta;
    }
    // Holds for all three sources, so a delta of zero or below becomes 1 ms.
    if (d <= kSmallestDelta) d = kSmallestDelta;

    float r = static_cast<float>(d);
    float f = r * 0.000001f;
    // A music delta arrives here without an upper limit: at factor 1, 250000 gives a frame time of
    // 0.1 s, yet the engine time moves by the full 0.25 s.
    if (!(f < kLargestFrameTime)) f = kLargestFrameTime;
    TIM_gf_RealFrameTime = f;

    TIM_gull_FrameDelta = static_cast<uint64_t>(static_cast<int64_t>(r * TIM_gf_TimeFactor));
    TIM_gf_FrameTime = TIM_gf_TimeFactor * f;

    TIM_gull_CurrentTime += TIM_gull_FrameDelta;
    // Derived from the integer sum each time, so float rounding does not build up.
    TIM_gf_CurrentTime = static_cast<float>(TIM_gull_CurrentTime) * 0.000001f;
}

void PCTimer_UseFixedStep() {
    // The sound mixes each step's frames into its output as the step is
    // taken, its renderer's ticks falling in between.
    plat::audio::UseSteppedClock(true);
    plat::StartFixedClock(plat::audio::Step);
    PC_SetStopwatchClock(plat::FixedClockTicks);
    snd::SetTimerCounter(plat::FixedClockTicks, plat::PerformanceFrequency());
    LOA_gpfn_PerformanceCounter = LOA_CountedPerformanceCounter;
}

bool PCTimer_IsFixedStep() { return plat::FixedClockOn(); }

void PCTimer_PassFixedStep() { plat::AdvanceFixedClock(kFixedStepFrames); }

void PCTimer_Update() {
    // The clock must move before the stopwatch is read, or the step would count in the next frame.
    plat::AdvanceFixedClock(kFixedStepFrames);
    PCTimer_UpdateWithMeasured(g_timer_watch.GetElapsedTicks() / PCTimer_TicksPerMicrosecond());
}

void PCTimer_ResetGameTime() {
    if (TIM_gi_PauseDepth > 0) {
        // Cut to one level first, so a single resume is called however deep the pauses were
        // nested.
        TIM_gi_PauseDepth = 1;
        AI_EvalFunc_TIMEResume_C();
    }
    TIM_gll_GameTimeBase = 0;
    TIM_gll_GameTimeStart = static_cast<int64_t>(TIM_gull_CurrentTime);
}

void PCTimer_SetGameTimeSeconds(uint32_t seconds) {
    if (TIM_gi_PauseDepth > 0) {
        TIM_gi_PauseDepth = 1;
        AI_EvalFunc_TIMEResume_C();
    }
    // Widened before multiplying: 5000 seconds is already 5000000000 microseconds, more than 32
    // bits hold.
    TIM_gll_GameTimeBase = static_cast<int64_t>(static_cast<uint64_t>(seconds) * 1000000u);
    TIM_gll_GameTimeStart = static_cast<int64_t>(TIM_gull_CurrentTime);
}

uint32_t PCTimer_GetGameTimeSeconds() {
    // With base 60 s, start 10 s and engine time 25 s the result is 75; a pause mark at 20 s holds
    // it at 70. A mark of -1 means no pause.
    int64_t t = TIM_gll_GameTimeBase - TIM_gll_GameTimeStart +
                (TIM_gll_PauseStart != -1 ? TIM_gll_PauseStart
                     : static_cast<int64_t>(TIM_gull_CurrentTime));
    if (t < 0) t = 0;
    return static_cast<uint32_t>(t / 1000000);
}

// The shell stopwatch runs on, so the next delta is an ordinary one.
void ENG_InitClockGlobals() {
    g_engine_watch.Reset();
    TIM_gull_CurrentTime = 0;
    TIM_gull_FrameDelta = 0;
    TIM_gf_CurrentTime = 0.0f;
}
