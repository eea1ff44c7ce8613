/*
 * Hands turns between one advancing thread and the registered followers through a mutex, a
 * condition variable and a generation counter. An advance adds its frames, raises the generation
 * and blocks until each entry in the map holds the new number. A follower going idle stores the
 * generation it last saw and sleeps until the counter moves on. Stopping the clock and removing a
 * follower notify as well, so that an advance does not wait for a turn that will not come.
 */
#include "Platform/Kernel/FixedClock.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "Platform/Kernel/Kernel.h"

namespace plat {

namespace {

struct ClockState {
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> on{false};
    std::atomic<uint64_t> frames{0};
    void (*on_advance)(uint32_t) = nullptr;
    // Advances so far; a follower has had its turn at the current time when
    // its entry holds the current generation.
    uint64_t generation = 0;
    std::map<const FixedClockFollower*, uint64_t> done;
};

ClockState& State() {
    static ClockState* state = new ClockState;  // outlives threads still following at exit
    return *state;
}

}  // namespace

void StartFixedClock(void (*on_advance)(uint32_t frames)) {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.m);
    s.frames = 0;
    s.on_advance = on_advance;
    s.on = true;
    s.cv.notify_all();
}

void StopFixedClock() {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.m);
    s.on = false;
    s.on_advance = nullptr;
    s.cv.notify_all();
}

bool FixedClockOn() { return State().on.load(); }

uint64_t FixedClockFrames() { return State().frames.load(); }

uint64_t FixedClockTicks() {
    // The product is taken in 128 bits so that it cannot overflow before the division: 735 frames
    // (1/60 s) give 16,666,666 ticks at 1,000,000,000 a second.
    const unsigned __int128 ticks =
        static_cast<unsigned __int128>(State().frames.load()) * PerformanceFrequency() / kFixedClockRate;
    return static_cast<uint64_t>(ticks);
}

void AdvanceFixedClock(uint32_t frames) {
    ClockState& s = State();
    if (!s.on.load()) return;
    if (s.on_advance) s.on_advance(frames);
    std::unique_lock<std::mutex> g(s.m);
    s.frames += frames;
    const uint64_t now = ++s.generation;
    s.cv.notify_all();
    s.cv.wait(g, [&] {
        if (!s.on.load()) return true;
        for (const auto& entry : s.done) {
            if (entry.second != now) return false;
        }
        return true;
    });
}

FixedClockFollower::FixedClockFollower() {
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.m);
    if (!s.on.load()) return;
    registered_ = true;
    // Registered at generation 4, a follower holds up the advance to 5: its first Idle() returns
    // at once with 5 seen, and the next one, after the work, stores 5 and lets the advance go on.
    seen_ = s.generation;
    s.done[this] = seen_;
}

FixedClockFollower::~FixedClockFollower() {
    if (!registered_) return;
    ClockState& s = State();
    std::lock_guard<std::mutex> g(s.m);
    s.done.erase(this);
    s.cv.notify_all();
}

bool FixedClockFollower::Idle() {
    if (!registered_) return false;
    ClockState& s = State();
    std::unique_lock<std::mutex> g(s.m);
    if (!s.on.load()) return false;
    s.done[this] = seen_;
    s.cv.notify_all();
    s.cv.wait(g, [&] { return !s.on.load() || s.generation != seen_; });
    seen_ = s.generation;
    return s.on.load();
}

}  // namespace plat
