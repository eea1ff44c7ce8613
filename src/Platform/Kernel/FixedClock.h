#pragma once
// The fixed clock of headless runs: time that passes only when the main
// thread advances it (a fixed step a frame, and while it waits for another
// thread), never with the wall clock, so that a headless run gives the same
// pictures, sound and log on any machine at any load. It is off unless
// started; a window keeps the wall clock.
//
// Time counts output frames of the sound (44,100 a second): a frame's step
// (1/60 s) and a movie's picture (1/25 s) are whole numbers of them.
//
// Followers are threads with timed work of their own (the movie player's).
// A follower runs only while the main thread advances the clock: the advance
// waits until every follower has done what is due at the new time and is
// idle again. So a follower's work and the main thread's interleave in one
// order only, whatever the scheduler does.

#include <cstdint>

namespace plat {

constexpr uint32_t kFixedClockRate = 44100;

// Turns the clock on at time 0 (again, for tests). `on_advance`, when given,
// runs on the advancing thread before the time moves, with the frames the
// time is about to move by (the sound mixes them).
void StartFixedClock(void (*on_advance)(uint32_t frames));
// Turns it off; followers that wait are released.
void StopFixedClock();
bool FixedClockOn();
// Time since the start, in output frames and in performance-counter ticks.
uint64_t FixedClockFrames();
uint64_t FixedClockTicks();
// Moves the time on and waits for the followers' turns. Nothing when off.
// One thread advances (the main thread).
void AdvanceFixedClock(uint32_t frames);

class FixedClockFollower {
public:
    // Registers the calling thread's work; its first turn comes with the
    // next advance. Nothing when the clock is off.
    FixedClockFollower();
    // Unregisters: an advance that waits for this follower goes on.
    ~FixedClockFollower();
    FixedClockFollower(const FixedClockFollower&) = delete;
    FixedClockFollower& operator=(const FixedClockFollower&) = delete;

    // True when this follower keeps to the fixed clock.
    bool Active() const { return registered_; }
    // What was due is done: waits for the next advance. False, at once,
    // when the follower does not keep to the clock (the caller then paces
    // itself on the wall clock).
    bool Idle();

private:
    bool registered_ = false;
    uint64_t seen_ = 0;
};

}  // namespace plat
