#pragma once
// The multimedia timer: events that call back after a delay on the timer
// service's own thread (sleep_until on the monotonic clock), or, while the
// stepped clock of the audio device is on, when a test steps the clock past
// them. Thread safe.

#include <cstdint>

namespace plat::audio {

using TimerCallback = void (*)(uint32_t id, void* user);

// Arms a one-shot event `delay_ms` from now; the id, or 0 when it cannot be
// armed. The resolution is accepted and not used.
uint32_t TimeSetEvent(uint32_t delay_ms, uint32_t resolution, TimerCallback callback, void* user);
// Cancels an event that has not fired; false when there is none of that id.
bool TimeKillEvent(uint32_t id);
// Events armed and not yet fired.
uint32_t PendingTimerEvents();

namespace detail {
// The stepped clock's side of the timer (AudioDevice.cpp drives it): times are
// output frames of the stepped clock.
bool NextSteppedDue(uint64_t* due);
// Fires the first stepped event due at or before `now`; false when none.
bool FireOneStepped(uint64_t now);
uint64_t SteppedNow();
void SetSteppedNow(uint64_t now);
}  // namespace detail

}  // namespace plat::audio
