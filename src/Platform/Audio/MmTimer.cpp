/*
 * Keeps one-shot timer events in a map under a single mutex and fires each from one of two sides.
 * Arm decides by SteppedClockOn whether an event waits for real time, where Run sleeps until the
 * earliest one is due, or for the stepped clock, where the detail functions look up and fire
 * events on the caller's thread. In both cases the event leaves the map before its callback runs
 * without the lock, so a callback may arm or kill events.
 */
#include "Platform/Audio/MmTimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/Audio/AudioDevice.h"

namespace plat::audio {

namespace {

using Clock = std::chrono::steady_clock;

// An event uses `due` or `stepped_due`, never both; `stepped` is fixed when it is armed.
struct Event {
    TimerCallback callback;
    void* user;
    bool stepped;
    Clock::time_point due;
    uint64_t stepped_due;
};

// The service thread starts with the first real-time event and lives until
// the process ends.
class TimerService {
public:
    ~TimerService() {
        {
            std::lock_guard<std::mutex> g(m_);
            quit_ = true;
        }
        cv_.notify_all();
        // Joined without holding m_, because Run needs the lock to see quit_; a callback in
        // progress is waited for.
        if (thread_.joinable()) thread_.join();
    }

    uint32_t Arm(uint32_t delay_ms, TimerCallback cb, void* user) {
        std::lock_guard<std::mutex> g(m_);
        uint32_t id = ++next_id_;
        // Id 0 means failure to callers, so it is skipped when the counter wraps.
        if (id == 0) id = ++next_id_;
        Event e{cb, user, SteppedClockOn(), {}, 0};
        if (e.stepped) {
            // Widened to 64 bits before multiplying and rounded down: at a rate of 48000, 5 ms
            // would be 240 frames.
            e.stepped_due = stepped_now_ + uint64_t{delay_ms} * kOutputRate / 1000;
        } else {
            e.due = Clock::now() + std::chrono::milliseconds(delay_ms);
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        events_[id] = e;
        cv_.notify_all();
        return id;
    }

    // False once the event has been taken out to fire, even if its callback is still running.
    bool Kill(uint32_t id) {
        std::lock_guard<std::mutex> g(m_);
        return events_.erase(id) != 0;
    }

    uint32_t Pending() {
        std::lock_guard<std::mutex> g(m_);
        return static_cast<uint32_t>(events_.size());
    }

    bool NextStepped(uint64_t* due) {
        std::lock_guard<std::mutex> g(m_);
        bool any = false;
        for (auto& [id, e] : events_) {
            // `*due` is read only after the first match, so it needs no initial value and stays
            // untouched when the result is false.
            if (e.stepped && (!any || e.stepped_due < *due)) {
                *due = e.stepped_due;
                any = true;
            }
        }
        return any;
    }

    bool FireStepped(uint64_t now) {
        std::unique_lock<std::mutex> g(m_);
        auto best = events_.end();
        // The strict comparison leaves equal due times to the lowest id.
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (it->second.stepped && it->second.stepped_due <= now &&
                (best == events_.end() || it->second.stepped_due < best->second.stepped_due))
                best = it;
        }
        if (best == events_.end()) return false;
        uint32_t id = best->first;
        Event e = best->second;
        events_.erase(best);
        g.unlock();
        e.callback(id, e.user);
        return true;
    }

    uint64_t stepped_now_ = 0;  // guarded by m_
    std::mutex m_;

private:
    void Run() {
        std::unique_lock<std::mutex> g(m_);
        while (!quit_) {
            auto best = events_.end();
            for (auto it = events_.begin(); it != events_.end(); ++it) {
                if (!it->second.stepped && (best == events_.end() || it->second.due < best->second.due))
                    best = it;
            }
            if (best == events_.end()) {
                cv_.wait(g);
                continue;
            }
            if (Clock::now() < best->second.due) {
                // A copy: the event may be killed while this thread waits.
                const Clock::time_point due = best->second.due;
                // An earlier event armed meanwhile or a spurious wake only restarts the search,
                // which picks the earliest again.
                cv_.wait_until(g, due);
                continue;
            }
            uint32_t id = best->first;
            Event e = best->second;
            events_.erase(best);
            // The callback runs without the lock: it may arm the next event,
            // and a slow one delays every later event.
            g.unlock();
            e.callback(id, e.user);
            g.lock();
        }
    }

    std::condition_variable cv_;
    std::map<uint32_t, Event> events_;
    std::thread thread_;
    uint32_t next_id_ = 0;
    bool quit_ = false;
};

TimerService& Service() {
    static TimerService service;
    return service;
}

}  // namespace

uint32_t TimeSetEvent(uint32_t delay_ms, uint32_t, TimerCallback callback, void* user) {
    if (!callback) return 0;
    return Service().Arm(delay_ms, callback, user);
}

bool TimeKillEvent(uint32_t id) { return Service().Kill(id); }

uint32_t PendingTimerEvents() { return Service().Pending(); }

namespace detail {
bool NextSteppedDue(uint64_t* due) { return Service().NextStepped(due); }
bool FireOneStepped(uint64_t now) { return Service().FireStepped(now); }
uint64_t SteppedNow() {
    std::lock_guard<std::mutex> g(Service().m_);
    return Service().stepped_now_;
}
// Arm measures new stepped delays from this value; events already armed keep their due frame.
void SetSteppedNow(uint64_t now) {
    std::lock_guard<std::mutex> g(Service().m_);
    Service().stepped_now_ = now;
}
}  // namespace detail

}  // namespace plat::audio
