#pragma once
// The sound engine's two locks and its timers. The sound lock guards every
// entry of the engine; the tool lock guards the tool layer and the renderer.
// Order: the sound lock before the tool lock before the renderer's mutex; no
// code takes the sound lock while holding the tool lock. Both are recursive
// for their owner. All functions here are thread safe.

#include <cstdint>

#include "sndtypes.h"

// Creates both locks held by the calling thread and marks the module ready.
void SND_fn_vInitThreadSnd();
// Releases and closes the sound lock; a release by a thread that does not
// hold it does nothing harmful. The tool lock stays.
void SND_fn_vDesInitThreadSnd();

void SND_fn_vEnterCriticalSectionThreadSnd_();
void SND_fn_vMouchardThreadsnd(const char* path, int32_t line);
void SND_fn_vQuitCriticalSectionThreadSnd();

void EnterCriticalSectionTool_();
void QuitCriticalSectionTool();
void MouchardThreadTool(const char* path, int32_t line);

// Takes the sound lock and records the caller's file and line.
#define SND_M_EnterSnd(file)                    \
    do {                                        \
        SND_fn_vEnterCriticalSectionThreadSnd_(); \
        SND_fn_vMouchardThreadsnd(file, __LINE__); \
    } while (0)
#define SND_M_EnterTool(file)         \
    do {                              \
        EnterCriticalSectionTool_();  \
        MouchardThreadTool(file, __LINE__); \
    } while (0)

namespace snd {
// The tool lock without waiting: false when another thread holds it. The
// renderer's tick polls with it so that it can give up once the renderer is
// being destroyed (destruction runs under the tool lock).
bool TryEnterCriticalSectionTool();
// The sound lock likewise (the renderer's tick runs the deferred calls under
// it and gives up waiting once the renderer stops).
bool TryEnterCriticalSectionThreadSnd();
// The last taker of each lock as recorded (tests and the lock reports).
struct LockPosition {
    char path[128];
    int32_t line;
    uint64_t thread;
};
LockPosition SoundLockPosition();
// The tool lock's record: "Enter: %s Line %d\n".
const char* ToolLockText();
// Forgets both locks and the initialised flag (tests only: the engine keeps
// the tool lock for the process's life).
void ResetLocksForTests();
}  // namespace snd

// ---------------------------------------------------------------- timers

// A timer handle is the timer's address; -2 means none.
intptr_t SND_fn_lCreateTimer();
void SND_fn_vResetTimer(intptr_t timer);
void SND_fn_vPauseTimer(intptr_t timer);
void SND_fn_vResumeTimer(intptr_t timer);
// Elapsed 16.16 seconds, the paused span left out; 0 for no timer, -2 when
// the time does not fit 31 bits.
SndReal SND_fn_rGetCurrentTime(intptr_t timer);
void SND_fn_vDestroyTimer(intptr_t timer);

namespace snd {
// The counter the timers read; tests put a stepped counter in its place. Null
// restores the performance counter.
using CounterSource = uint64_t (*)();
void SetTimerCounter(CounterSource now, uint64_t frequency);
}  // namespace snd
