#include "PCShell/PCwatchdog.h"

#include "PCShell/PClog.h"

namespace {

constexpr size_t kMaxName = 63;

std::string AliveName(std::string_view name) {
    return std::string(name.substr(0, kMaxName));
}

std::string PauseName(std::string_view name) {
    std::string full = std::string(name) + "_PAUSE";
    if (full.size() > kMaxName) full.resize(kMaxName);
    return full;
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
