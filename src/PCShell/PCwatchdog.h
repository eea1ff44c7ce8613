#pragma once
// Kernel objects the game offers to its launcher: the watchdog's heartbeat
// event (set every second while the game runs) with its pause event (set
// while start-up and shutdown run), and the named mutexes through which
// start-up learns that another copy runs and that the launcher is present.

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Kernel/Kernel.h"

class WatchdogEvents {
public:
    // Creates the alive event (set) and the pause event, named like the alive
    // event with "_PAUSE" appended (clear). The name is cut to 57 characters,
// so that both names fit in 63.
    explicit WatchdogEvents(std::string_view name);
    ~WatchdogEvents() = default;
    WatchdogEvents(const WatchdogEvents&) = delete;
    WatchdogEvents& operator=(const WatchdogEvents&) = delete;

    // Sets the alive event; only the watcher resets it.
    void Signal();
    bool IsPaused() const;
    void Pause();
    void Resume();

private:
    plat::NamedEvent alive_;
    plat::NamedEvent pause_;
};

// The game's watchdog events "QAR_Watchdog", made on first use.
WatchdogEvents& PC_GetWatchdog();

// The callback of the heartbeat timer (id 77, 1000 ms): signals the watchdog.
void PC_WatchdogTimerProc();

class SingleAppMutex {
public:
    // Creates the named mutex, held by this process. When it cannot be made,
    // logs "SingleApp Mutex Creation Failed : 0x%08X" and counts as new.
    explicit SingleAppMutex(std::string_view name);
    ~SingleAppMutex() = default;
    SingleAppMutex(const SingleAppMutex&) = delete;
    SingleAppMutex& operator=(const SingleAppMutex&) = delete;

    // The mutex existed (some process held it) before this one was made.
    bool AlreadyExisted() const { return already_existed_; }
    bool IsValid() const { return handle_ != nullptr; }

private:
    bool already_existed_ = false;
    std::unique_ptr<plat::NamedMutex> handle_;
};
