#pragma once
// The PC timer: the engine's frame time and engine time from the monotonic
// counter, quantised to whole milliseconds with the remainder carried. Main
// thread (and the loader thread while the main thread waits).

#include <cstdint>

// Stopwatch over the performance counter.
struct PCStopwatch {
    uint64_t ull_Start = 0;
    uint64_t ull_Accumulated = 0;
    uint8_t b_Running = 0;

    void Reset();
    void Start();
    uint64_t GetElapsedTicks() const;
};
// Replaces the counter that stopwatches read (tests drive it); null restores
// the performance counter.
void PC_SetStopwatchClock(uint64_t (*cycles)());

extern int64_t TIM_gll_FrameRemainder;
extern uint64_t TIM_gull_FrameDelta;
extern float TIM_gf_RealFrameTime;
extern float TIM_gf_FrameTime;
extern uint64_t TIM_gull_CurrentTime;
extern float TIM_gf_CurrentTime;
extern float TIM_gf_TimeFactor;
extern float TIM_gf_MusicClock;
extern float TIM_gf_MusicClockPrev;
extern uint32_t TIM_gb_ReuseFrameDelta;
extern int64_t TIM_gll_GameTimeBase;
extern int64_t TIM_gll_GameTimeStart;
extern int64_t TIM_gll_PauseStart;
extern int32_t TIM_gi_PauseDepth;

// Ticks of the counter per microsecond.
uint64_t PCTimer_TicksPerMicrosecond();
// Seconds of the shell clock since PCTimer_Init.
float PC_GetTimeSeconds();
// Replaces the shell clock that PC_GetTimeSeconds reads (tests drive time
// with it); null restores the clock.
void PC_SetTimeSource(float (*source)());
void PCTimer_Init();
// Headless runs: from now on every clock of the game follows the fixed clock
// (Platform/Kernel/FixedClock.h), which each update moves by one frame's
// fixed step of 1/60 s: the frame time (quantised and clamped as measured
// time is), the stopwatches, the movies, the sound's timers and its mix into
// the output, and the loader's turns. A window keeps the wall clock.
void PCTimer_UseFixedStep();
bool PCTimer_IsFixedStep();
// One fixed step that is no frame: the main thread waits for a thread that
// follows the fixed clock (the movie player's), and time must pass for it.
// Nothing with the wall clock.
void PCTimer_PassFixedStep();
void PCTimer_Update();
// Advances the clocks as if `measured_us` had passed since the last update;
// PCTimer_Update measures that time itself. Exposed for tests.
void PCTimer_UpdateWithMeasured(uint64_t now_us);
void PCTimer_ResetGameTime();
void PCTimer_SetGameTimeSeconds(uint32_t seconds);
uint32_t PCTimer_GetGameTimeSeconds();

// Engine clock words reset by the engine start.
void ENG_InitClockGlobals();
