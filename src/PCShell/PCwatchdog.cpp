/*
 * Wraps two named events and a named mutex. Construction sets the alive event and clears the pause
 * event; after that the heartbeat callback does no more than set the alive event again, so a
 * watcher must reset it to notice the next beat.
 */
#include "PCShell/PCwatchdog.h"

#include "PCShell/PClog.h"

namespace {

// Both names fit in 63 characters, the pause name with its suffix; the base
// is cut so that the two never fall together.
constexpr size_t kMaxName = 63;
constexpr std::string_view kPauseSuffix = "_PAUSE";

std::string AliveName(std::string_view name) {
    return std::string(name.substr(0, kMaxName - kPauseSuffix.size()));
}

std::string PauseName(std::string_view name) {
    return AliveName(name) + std::string(kPauseSuffix);
}

}  // namespace

WatchdogEvents::WatchdogEvents(std::string_view name)
    : alive_(AliveName(name)), pause_(PauseName(name)) {
    alive_.Set();
    pause_.Reset();
}

void WatchdogEvents::Signal() {
    alive_.Set();
}

bool WatchdogEvents::IsPaused() const {
    return pause_.IsSet();
}

void WatchdogEvents::Pause() {
    pause_.Set();
}

void WatchdogEvents::Resume() {
    pause_.Reset();
}

WatchdogEvents& PC_GetWatchdog() {
    // Built during the first call, so whichever caller comes first, even the timer callback, also
    // sets the alive event and clears the pause event.
    static WatchdogEvents watchdog("QAR_Watchdog");
    return watchdog;
}

void PC_WatchdogTimerProc() {
    PC_GetWatchdog().Signal();
}

SingleAppMutex::SingleAppMutex(std::string_view name) {
    int error = 0;
    bool existed = false;
    handle_ = plat::NamedMutex::Create(name, existed, &error);
    if (handle_) {
        already_existed_ = existed;
    } else {
        PC_LogPrintf("SingleApp Mutex Creation Failed : 0x%08X", static_cast<unsigned>(error));
    }
}
