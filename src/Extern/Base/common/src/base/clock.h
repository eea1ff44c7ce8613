#pragma once
// The process-wide clock: the rate of the performance counter in ticks per
// second, millisecond and microsecond.

#include <atomic>
#include <cstdint>

namespace zun {

class Clock {
public:
    // Singleton in static storage, created on first use. Thread safe.
    static Clock* GetInstance();
    static std::atomic<Clock*> s_pInstance;

    Clock();

    // Counter ticks per second (a multiple of 100000), per millisecond and per
    // microsecond.
    uint64_t GetCyclesPerSecond() const { return m_ullCyclesPerSecond; }
    uint64_t GetCyclesPerMillisecond() const { return m_ullCyclesPerMillisecond; }
    uint64_t GetCyclesPerMicrosecond() const { return m_ullCyclesPerMicrosecond; }
    // The counter the rates apply to (monotonic). Thread safe.
    static uint64_t ReadCycles();

private:
    uint64_t m_ullCyclesPerSecond;
    uint64_t m_ullCyclesPerMillisecond;
    uint64_t m_ullCyclesPerMicrosecond;
};

}  // namespace zun
