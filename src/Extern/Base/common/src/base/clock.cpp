#include "Extern/Base/common/src/base/clock.h"

#include "Extern/Base/common/src/base/instancemanager.h"
#include "Platform/Kernel/Kernel.h"

namespace zun {

std::atomic<Clock*> Clock::s_pInstance{nullptr};

namespace {
zun_detail::StaticSlot<Clock> g_storage;
bool g_initialised = false;
void DestroyClock() {
    zun_detail::SingletonDestroy(Clock::s_pInstance, [](Clock* c) { c->~Clock(); });
}
}  // namespace

Clock* Clock::GetInstance() {
    return zun_detail::SingletonGetInstance(
        s_pInstance, g_initialised, "zun::Clock", [] { return new (g_storage.get()) Clock; }, DestroyClock);
}

// The counter's rate is known exactly here, so no calibration spin is needed:
// the rate is only rounded to a multiple of 100000 as callers expect.
Clock::Clock() {
    uint64_t rate = plat::PerformanceFrequency();
    m_ullCyclesPerSecond = (rate + 50000) / 100000 * 100000;
    m_ullCyclesPerMillisecond = m_ullCyclesPerSecond / 1000;
    m_ullCyclesPerMicrosecond = m_ullCyclesPerSecond / 1000000;
}

uint64_t Clock::ReadCycles() { return plat::PerformanceCounter(); }

}  // namespace zun
