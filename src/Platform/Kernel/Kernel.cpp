/*
 * Provides threads, semaphores, events, objects shared between processes by name, time and process
 * services over pthreads, the C++ library and Linux calls. A thread starts in a trampoline that
 * sets its priority and prepares crash reporting before it runs the caller's entry. Named mutexes
 * and events are files in one per-user folder: a mutex is a lock held on its file, an event is one
 * byte of content. RuntimeFolder picks and checks that folder, and when the check fails named
 * objects cannot be opened. Termination signals set a flag that the program polls.
 */
#include "Platform/Kernel/Kernel.h"
#include "Platform/Debug/CrashHandler.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <thread>

namespace plat {

// ---------------------------------------------------------------- threads

struct Thread::Impl {
    pthread_t handle{};
    ThreadEntry entry = nullptr;
    void* arg = nullptr;
    ThreadPriority priority = ThreadPriority::Normal;
};

// Runs on the new thread. Start fills impl before creating the thread and Join frees it only after
// the thread has ended, so it stays valid throughout.
static void* ThreadTrampoline(void* p) {
    auto* impl = static_cast<Thread::Impl*>(p);
    if (impl->priority != ThreadPriority::Normal) {
        // Nice values are per thread on Linux; raising needs privileges, so a
        // refusal just leaves the thread at normal priority.
        int nice_value = impl->priority == ThreadPriority::Highest ? -10 : -5;
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice_value);
    }
    // A crash on this thread is reported from a signal stack of its own.
    crash::PrepareThread();
    impl->entry(impl->arg);
    crash::ReleaseThread();
    return nullptr;
}

// Blocks until the entry function returns, so whoever owns the object must first give the thread a
// reason to finish.
Thread::~Thread() {
    Join();
}

bool Thread::Start(ThreadEntry entry, void* arg, size_t stack_size, ThreadPriority priority) {
    // A second Start is refused until Join has cleared started_.
    if (started_) return false;
    impl_ = new Impl;
    impl_->entry = entry;
    impl_->arg = arg;
    impl_->priority = priority;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stack_size) {
        // pthread_attr_setstacksize rejects anything below PTHREAD_STACK_MIN and would leave the
        // default size, so a small request is raised. A size of 0 keeps the default.
        if (stack_size < static_cast<size_t>(PTHREAD_STACK_MIN)) stack_size = static_cast<size_t>(PTHREAD_STACK_MIN);
#if defined(QAR_ASAN)
        stack_size *= 4;  // sanitizer frames are larger
#endif
        pthread_attr_setstacksize(&attr, stack_size);
    }
    int rc = pthread_create(&impl_->handle, &attr, ThreadTrampoline, impl_);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete impl_;
        impl_ = nullptr;
        // pthread_create returns its error instead of setting errno. It is copied after the
        // delete, so that LastError() can report it.
        errno = rc;
        return false;
    }
    started_ = true;
    return true;
}

void Thread::Join() {
    if (!started_) return;
    pthread_join(impl_->handle, nullptr);
    delete impl_;
    impl_ = nullptr;
    started_ = false;
}

bool Thread::IsCurrent() const {
    // impl_ is null before Start and after Join, so started_ has to be tested first.
    return started_ && pthread_equal(impl_->handle, pthread_self()) != 0;
}

uint64_t CurrentThreadId() {
    // The kernel's own thread number, not the pthread handle that IsCurrent compares.
    return static_cast<uint64_t>(syscall(SYS_gettid));
}

// ---------------------------------------------------------------- semaphore and event

struct Semaphore::Impl {
    std::mutex m;
    std::condition_variable cv;
    int32_t count;
    int32_t maximum;
};

Semaphore::Semaphore(int32_t initial, int32_t maximum) : impl_(new Impl) {
    impl_->count = initial;
    impl_->maximum = maximum;
}
Semaphore::~Semaphore() = default;

bool Semaphore::Wait(uint32_t timeout_ms) {
    std::unique_lock lock(impl_->m);
    // Tested under the lock before and after each sleep, so a spurious wake takes nothing and a
    // timeout of 0 is a plain try.
    auto ready = [&] { return impl_->count > 0; };
    if (timeout_ms == kInfinite) {
        impl_->cv.wait(lock, ready);
    } else if (!impl_->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
        return false;
    }
    --impl_->count;
    return true;
}

bool Semaphore::Release(int32_t count) {
    {
        std::lock_guard lock(impl_->m);
        // Subtracting avoids an overflow in the sum. With count 3 and maximum 4, a release of 2 is
        // refused since 3 > 2, and nothing is added, not even the one that would fit.
        if (count <= 0 || impl_->count > impl_->maximum - count) return false;
        impl_->count += count;
    }
    // One release may serve several waiters, so all are woken; those that find the count at 0
    // sleep on.
    impl_->cv.notify_all();
    return true;
}

struct Event::Impl {
    mutable std::mutex m;
    std::condition_variable cv;
    bool manual;
    bool set;
};

Event::Event(bool manual_reset, bool initially_set) : impl_(new Impl) {
    impl_->manual = manual_reset;
    impl_->set = initially_set;
}
Event::~Event() = default;

void Event::Set() {
    {
        std::lock_guard lock(impl_->m);
        impl_->set = true;
    }
    impl_->cv.notify_all();
}

void Event::Reset() {
    std::lock_guard lock(impl_->m);
    impl_->set = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(impl_->m);
    return impl_->set;
}

bool Event::Wait(uint32_t timeout_ms) {
    std::unique_lock lock(impl_->m);
    auto ready = [&] { return impl_->set; };
    if (timeout_ms == kInfinite) {
        impl_->cv.wait(lock, ready);
    } else if (!impl_->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
        return false;
    }
    // Cleared under the same lock, so one Set lets a single waiter through when reset is
    // automatic. Several Sets before a wait merge into one.
    if (!impl_->manual) impl_->set = false;
    return true;
}

// ---------------------------------------------------------------- named objects

// True when the path is a real folder (not a link) owned by this user that
// no one else may enter; otherwise `problem` says what is wrong.
static bool IsPrivateFolder(const std::string& path, std::string* problem) {
    struct stat st{};
    // lstat describes a link itself rather than its target, so a link fails the folder test below.
    if (lstat(path.c_str(), &st) != 0) {
        if (problem) *problem = path + ": " + std::strerror(errno);
        return false;
    }
    // The mask 077 covers group and others: mode 0700 passes, 0750 does not.
    const char* wrong = !S_ISDIR(st.st_mode)        ? "not a folder"
                        : st.st_uid != getuid()     ? "owned by another user"
                        : (st.st_mode & 077) != 0   ? "open to other users"
                                                    : nullptr;
    if (wrong && problem) *problem = path + ": " + wrong;
    return wrong == nullptr;
}

std::string RuntimeFolder(std::string* problem) {
    // Chosen from the user id alone, so that every shell of one user finds
    // the same folder whatever its environment; QAR_RUNTIME_DIR is the test
    // harness's own.
    std::string base;
    if (const char* over = std::getenv("QAR_RUNTIME_DIR"); over && *over) {
        base = over;
    } else {
        std::string user_run = "/run/user/" + std::to_string(getuid());
        // User 1000 gets /run/user/1000/qar, or /tmp/qar-1000 when /run/user/1000 is missing or
        // not private.
        base = IsPrivateFolder(user_run, nullptr) ? user_run + "/qar"
                                                  : "/tmp/qar-" + std::to_string(getuid());
    }
    // The result is ignored because the folder may exist already; the check below judges what is
    // there, whoever made it.
    mkdir(base.c_str(), 0700);
    if (!IsPrivateFolder(base, problem)) return std::string();
    return base;
}

// Empty (errno set) when the runtime folder cannot be trusted.
static std::string NamedObjectPath(std::string_view name, const char* suffix) {
    std::string folder = RuntimeFolder();
    if (folder.empty()) {
        errno = EACCES;
        return std::string();
    }
    std::string clean;
    // Separators become underscores so that the name stays a single file name. "a/b" and "a_b"
    // therefore mean the same object.
    for (char c : name) clean += (c == '/' || c == '\\') ? '_' : c;
    return folder + "/" + clean + suffix;
}

// Files of the runtime folder are never reached through a link.
static int OpenNamedObject(const std::string& path, int flags) {
    // errno still holds the EACCES from NamedObjectPath, which Create passes on through error_out.
    if (path.empty()) return -1;
    // Closing on exec keeps a program started from here from inheriting the descriptor, and with
    // it a lock that would outlast this process's own close.
    return open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Holders keep a shared lock on the file; an exclusive try tells whether
// anyone holds it. A creator first takes the exclusive lock (when free) and
// then turns it into a shared one, so two creators never both see "new".
std::unique_ptr<NamedMutex> NamedMutex::Create(std::string_view name, bool& already_existed,
                                               int* error_out) {
    already_existed = false;
    std::string path = NamedObjectPath(name, ".mutex");
    int fd = OpenNamedObject(path, O_RDWR | O_CREAT);
    if (fd < 0) {
        if (error_out) *error_out = errno;
        return nullptr;
    }
    // flock ties the lock to this open of the file, not to the process, so a second Create in the
    // same program also finds the name taken.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        flock(fd, LOCK_SH);
    } else {
        already_existed = true;
        // Waits out a creator that still has the exclusive lock; the shared locks of other holders
        // do not block it.
        flock(fd, LOCK_SH);
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(fd));
}

bool NamedMutex::Exists(std::string_view name) {
    std::string path = NamedObjectPath(name, ".mutex");
    int fd = OpenNamedObject(path, O_RDWR);
    if (fd < 0) return false;
    // The file stays on disk after its last holder is gone, so its presence proves nothing; only a
    // refused lock does. A lock won here goes away with the close.
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

NamedMutex::~NamedMutex() {
    // Closing drops the shared lock. The kernel closes the descriptor of a process that dies, so a
    // crash does not leave the name held.
    if (fd_ >= 0) close(fd_);
}

// If the runtime folder was refused the path is empty for good: Set and Reset then do nothing and
// IsSet returns false.
NamedEvent::NamedEvent(std::string_view name) : path_(NamedObjectPath(name, ".event")) {}

// The byte lives in the file, so a set event outlasts the process that set it, until a Reset.
void NamedEvent::Set() {
    int fd = OpenNamedObject(path_, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return;
    (void)!write(fd, "1", 1);
    close(fd);
}

void NamedEvent::Reset() {
    int fd = OpenNamedObject(path_, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return;
    (void)!write(fd, "0", 1);
    close(fd);
}

bool NamedEvent::IsSet() const {
    int fd = OpenNamedObject(path_, O_RDONLY);
    if (fd < 0) return false;
    char c = 0;
    // An empty file, which a reader may meet between another process's truncation and its write,
    // counts as not set.
    bool set = read(fd, &c, 1) == 1 && c == '1';
    close(fd);
    return set;
}

// ---------------------------------------------------------------- time

uint64_t PerformanceCounter() {
    timespec ts;
    // The monotonic clock does not jump when the wall clock is set, so differences between two
    // readings hold. The unit is the nanosecond, matching PerformanceFrequency.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t PerformanceFrequency() {
    return 1000000000ull;
}

void SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime GetLocalTime() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    LocalTime lt{};
    // tm counts years from 1900 and months from 0, hence the two corrections; its weekday already
    // starts at 0 for Sunday.
    lt.year = static_cast<uint16_t>(t.tm_year + 1900);
    lt.month = static_cast<uint16_t>(t.tm_mon + 1);
    lt.day_of_week = static_cast<uint16_t>(t.tm_wday);
    lt.day = static_cast<uint16_t>(t.tm_mday);
    lt.hour = static_cast<uint16_t>(t.tm_hour);
    lt.minute = static_cast<uint16_t>(t.tm_min);
    lt.second = static_cast<uint16_t>(t.tm_sec);
    // Cut down, not rounded, so 999,999,999 ns gives 999 and never 1000.
    lt.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
    return lt;
}

// The text keeps the newline that asctime_r puts at its end.
std::string AscTimeNow() {
    time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    char buf[64];
    asctime_r(&t, buf);
    return buf;
}

// ---------------------------------------------------------------- process

static std::vector<std::string>& Args() {
    // Built on first use, so it is ready even for a call made during static initialisation.
    static std::vector<std::string> args;
    return args;
}

void SetCommandLine(int argc, char** argv) {
    Args().assign(argv, argv + argc);
}

const std::vector<std::string>& CommandLineArgs() {
    return Args();
}

std::string ProgramPath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    // Without a readable link the first argument stands in, as the caller typed it and so perhaps
    // relative. readlink adds no terminator, hence the explicit length below.
    if (n <= 0) return Args().empty() ? std::string() : Args()[0];
    return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() {
    std::string path = ProgramPath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string CurrentFolder() {
    std::vector<char> buf(PATH_MAX);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return ".";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

bool SetCurrentFolder(const std::string& folder) {
    return chdir(folder.c_str()) == 0;
}

// Returns the exit code, or -1 when the program could not be started or waited for, or was ended
// by a signal; a non-zero signal marks the last case. The path is used as given, without a search
// through PATH.
int RunProgramAndWait(const std::string& path, const std::vector<std::string>& args, int* signal) {
    if (signal) *signal = 0;
    std::vector<char*> argv;
    // The array points into path and args without copying; both outlive the spawn, which does not
    // change the strings.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFSIGNALED(status) && signal) *signal = WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SignalName(int signal) {
    const char* name = strsignal(signal);
    return name ? name : "signal " + std::to_string(signal);
}

int LastError() {
    // Belongs to the calling thread, and must be read before another call overwrites it.
    return errno;
}

namespace {

// Lock-free, so that the handler may set it and any thread read it.
std::atomic<bool> g_termination_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT};

void OnTerminationSignal(int) {
    g_termination_requested.store(true);
    // The next one takes the default action: a program stuck on its way out
    // can still be ended.
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // Either signal resets both, so a SIGINT after a SIGTERM ends the program at once.
    for (int sig : kTerminationSignals) sigaction(sig, &dfl, nullptr);
}

}  // namespace

void InstallTerminationRequest() {
    struct sigaction sa{};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // Both signals are held back while the handler runs, so a second one acts only after the flag
    // is set and the default actions are back.
    for (int sig : kTerminationSignals) sigaddset(&sa.sa_mask, sig);
    // Blocking calls resume: the request is read at the next pump.
    sa.sa_flags = SA_RESTART;
    for (int sig : kTerminationSignals) sigaction(sig, &sa, nullptr);
}

bool TerminationRequested() {
    return g_termination_requested.load();
}

}  // namespace plat
