#pragma once
// Kernel services of the platform layer: threads, locks, events, named objects
// shared between processes, the performance counter, time, the command line and
// the program's folder. Nothing outside src/Platform includes POSIX headers.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- threads

enum class ThreadPriority { Normal, AboveNormal, Highest };

using ThreadEntry = void (*)(void* arg);

// A joinable thread. Priorities are best effort: an unprivileged process on
// Linux can only lower its own, so a refused raise is ignored.
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread; stack_size 0 takes the system default. Returns false
    // when the thread cannot be created.
    bool Start(ThreadEntry entry, void* arg, size_t stack_size = 0,
               ThreadPriority priority = ThreadPriority::Normal);
    void Join();
    bool Running() const { return started_; }
    // True on the thread this object started.
    bool IsCurrent() const;

    struct Impl;

private:
    Impl* impl_ = nullptr;
    bool started_ = false;
};

// Identifies the calling thread; equal values name the same thread.
uint64_t CurrentThreadId();

// ---------------------------------------------------------------- locks

// Recursive lock: the owning thread may enter again. Thread safe.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter() { m_.lock(); }
    bool TryEnter() { return m_.try_lock(); }
    void Leave() { m_.unlock(); }

private:
    std::recursive_mutex m_;
};

class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~ScopedLock() { cs_.Leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& cs_;
};

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Counting semaphore with a maximum count. Thread safe.
class Semaphore {
public:
    Semaphore(int32_t initial, int32_t maximum);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    // Waits until the count is above 0 and takes one; false on timeout.
    bool Wait(uint32_t timeout_ms = kInfinite);
    // Adds count; false (and nothing added) when it would pass the maximum.
    bool Release(int32_t count = 1);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Event with manual or automatic reset. Thread safe.
class Event {
public:
    Event(bool manual_reset, bool initially_set);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until set (an auto-reset event is cleared again); false on timeout.
    bool Wait(uint32_t timeout_ms = kInfinite);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------- named objects

// Folder that holds the lock files of named objects (per user): /run/user/<uid>/qar
// when the user has a private /run/user/<uid>, else /tmp/qar-<uid>, made with
// mode 0700. Empty (and `problem` filled) when it is not a real folder owned by
// the user and closed to others: named objects then cannot be created.
std::string RuntimeFolder(std::string* problem = nullptr);

// A named mutex shared between processes. It exists while some process holds
// a handle to it; the handle is dropped with the object.
class NamedMutex {
public:
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates or opens the mutex and holds it. `already_existed` tells whether
    // another handle held it before. Null (with errno_out set) on failure.
    static std::unique_ptr<NamedMutex> Create(std::string_view name, bool& already_existed,
                                              int* error_out = nullptr);
    // True when some process holds a handle of that name.
    static bool Exists(std::string_view name);

private:
    explicit NamedMutex(int fd) : fd_(fd) {}
    int fd_;
};

// A named event shared between processes: its state lives in a small file of
// the runtime folder. Set and reset are visible to every process at once.
class NamedEvent {
public:
    explicit NamedEvent(std::string_view name);
    void Set();
    void Reset();
    bool IsSet() const;

private:
    std::string path_;
};

// ---------------------------------------------------------------- time

// Monotonic counter and its ticks per second.
uint64_t PerformanceCounter();
uint64_t PerformanceFrequency();
void SleepMs(uint32_t ms);

struct LocalTime {
    uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
};
LocalTime GetLocalTime();
// The C runtime's asctime text of the local time, ending with a line feed.
std::string AscTimeNow();

// ---------------------------------------------------------------- process

// Stores the program's arguments (argv[0] included) for later queries.
void SetCommandLine(int argc, char** argv);
const std::vector<std::string>& CommandLineArgs();
// Full path of the running program, and its folder without a trailing slash.
std::string ProgramPath();
std::string ProgramFolder();
std::string CurrentFolder();
bool SetCurrentFolder(const std::string& folder);
// Starts a program with the given arguments (argv[0] is the path) and waits
// for it. Returns its exit status as the shell sees it (0-255), or -1 when it
// could not be started (signal 0) or was ended by a signal, whose number then
// goes to *signal.
int RunProgramAndWait(const std::string& path, const std::vector<std::string>& args,
                      int* signal = nullptr);
// The system's name of a signal ("Segmentation fault").
std::string SignalName(int signal);

// A termination signal (SIGTERM, SIGINT) asks the program to quit: the first
// one only sets a flag that the window pump turns into a close request, so
// that the program leaves by its normal exit; the second ends it at once.
void InstallTerminationRequest();
bool TerminationRequested();

// Last system error code of the calling thread.
int LastError();

}  // namespace plat
