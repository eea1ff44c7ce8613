/*
 * Turns fatal signals and std::terminate into an Info record, passes it to the installed handler
 * and ends the process. Install gathers what may allocate or load files and hooks the signals near
 * its end; PrepareThread gives the calling thread its own alternate stack, without which a stack
 * overflow could not be handled. OnSignal and OnTerminate call g_handler, and most of the later
 * functions supply it with facts for the report from fixed buffers. The handler, the walk setting,
 * the program facts and the clock offset are written by Install and only read afterwards.
 */
#include "Platform/Debug/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "Platform/Kernel/VirtualMemory.h"

namespace plat::crash {

namespace {

// Windows-style exception codes that CodeOf and OnTerminate choose from. Only the low byte reaches
// the shell through Exit, so 0xC0000005 ends as status 5.
constexpr uint32_t kAccessViolation = 0xC0000005u;
constexpr uint32_t kStackOverflow = 0xC00000FDu;
constexpr uint32_t kMisaligned = 0x80000002u;
constexpr uint32_t kPageError = 0xC0000006u;
constexpr uint32_t kIllegal = 0xC000001Du;
constexpr uint32_t kIntDivide = 0xC0000094u;
constexpr uint32_t kIntOverflow = 0xC0000095u;
constexpr uint32_t kFloatDivide = 0xC000008Eu;
constexpr uint32_t kFloatOverflow = 0xC0000091u;
constexpr uint32_t kFloatUnderflow = 0xC0000093u;
constexpr uint32_t kFloatInexact = 0xC000008Fu;
constexpr uint32_t kFloatInvalid = 0xC0000090u;
constexpr uint32_t kBounds = 0xC000008Cu;
constexpr uint32_t kCppException = 0xE06D7363u;

// The decoders and the sanitizers need more than the old 8 KB default.
constexpr size_t kAltStackSize = 256 * 1024;
// A fault this far below a thread's stack counts as running into its guard.
constexpr uint64_t kGuardReach = 64 * 1024;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

Handler g_handler = nullptr;
std::atomic<bool> g_installed{false};
bool g_walk = true;
// Thread id of the first crashing thread, 0 while there is none.
std::atomic<uint64_t> g_reporter{0};
std::atomic<uint32_t> g_first_code{0};
Executable g_program{};
long g_utc_offset = 0;

struct ThreadStack {
    void* alt = nullptr;
    uint64_t low = 0;  // lowest address of the thread's stack
};
thread_local ThreadStack t_stack;

uint64_t ThreadId() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

void NoteStackBounds() {
    pthread_attr_t attr;
    // A failure leaves t_stack.low at 0, which makes CodeOf report overflows as plain access
    // violations.
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0) t_stack.low = reinterpret_cast<uint64_t>(base);
    pthread_attr_destroy(&attr);
}

void FillRegisters(const ucontext_t* uc, Info& info) {
#if defined(__x86_64__)
    const greg_t* g = uc->uc_mcontext.gregs;
    Registers& r = info.regs;
    r.edi = static_cast<uint64_t>(g[REG_RDI]);
    r.esi = static_cast<uint64_t>(g[REG_RSI]);
    r.eax = static_cast<uint64_t>(g[REG_RAX]);
    r.ebx = static_cast<uint64_t>(g[REG_RBX]);
    r.ecx = static_cast<uint64_t>(g[REG_RCX]);
    r.edx = static_cast<uint64_t>(g[REG_RDX]);
    r.ebp = static_cast<uint64_t>(g[REG_RBP]);
    r.eip = static_cast<uint64_t>(g[REG_RIP]);
    r.esp = static_cast<uint64_t>(g[REG_RSP]);
    r.eflags = static_cast<uint64_t>(g[REG_EFL]);
    // The context packs several selectors into this slot; cs is the low 16 bits.
    r.segcs = static_cast<uint64_t>(g[REG_CSGSFS]) & 0xFFFF;
    r.segss = 0;  // not kept in the 64-bit context
    info.pc = r.eip;
#elif defined(__aarch64__)
    Registers& r = info.regs;
    r.ebp = uc->uc_mcontext.regs[29];
    r.eip = uc->uc_mcontext.pc;
    r.esp = uc->uc_mcontext.sp;
    r.eflags = uc->uc_mcontext.pstate;
    info.pc = r.eip;
#else
    (void)uc;
    (void)info;
#endif
}

// The page-fault error code says whether the access was a write (x86-64);
// elsewhere, and for a signal sent by a process, it counts as a read.
bool FaultWasWrite(const siginfo_t* si, const ucontext_t* uc) {
#if defined(__x86_64__)
    if (si->si_code <= 0) return false;
    // Bit 1 of the error code is set for a write: 6, a user write to an absent page, gives true,
    // and 4, a read of one, gives false.
    return (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)si;
    (void)uc;
    return false;
#endif
}

uint32_t CodeOf(int sig, const siginfo_t* si, uint64_t address) {
    switch (sig) {
        case SIGSEGV:
            // With low at 0x7f0000100000, a fault at 0x7f00000ff000 is 0x1000 below it and counts
            // as overflow; one at 0x7f00000e0000 is 0x20000 below, beyond the 0x10000 reach, and
            // is an access violation.
            if (si->si_code > 0 && t_stack.low && address < t_stack.low && address + kGuardReach >= t_stack.low)
                return kStackOverflow;
            return kAccessViolation;
        case SIGBUS:
            return si->si_code == BUS_ADRALN ? kMisaligned : kPageError;
        case SIGILL:
            return kIllegal;
        case SIGFPE:
            switch (si->si_code) {
                case FPE_INTDIV: return kIntDivide;
                case FPE_INTOVF: return kIntOverflow;
                case FPE_FLTDIV: return kFloatDivide;
                case FPE_FLTOVF: return kFloatOverflow;
                case FPE_FLTUND: return kFloatUnderflow;
                case FPE_FLTRES: return kFloatInexact;
                case FPE_FLTSUB: return kBounds;
                default: return kFloatInvalid;
            }
        default:
            return kAccessViolation;
    }
}

void OnSignal(int sig, siginfo_t* si, void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    Info info{};
    FillRegisters(uc, info);
    const bool sent = si->si_code <= 0;  // kill, tgkill, sigqueue: no fault address
    info.address = sent ? 0 : reinterpret_cast<uint64_t>(si->si_addr);
    info.code = CodeOf(sig, si, info.address);
    info.write = sig == SIGSEGV && FaultWasWrite(si, uc);
    info.thread_id = ThreadId();
    info.context = context;
    g_handler(info);
    // Reached only if the handler returns: going back to the faulting instruction would raise the
    // same signal again.
    Exit(info.code);
}

void OnTerminate() {
    Info info{};
    info.code = kCppException;
    // No machine context exists here, so the return address stands for the faulting instruction
    // and the other registers stay 0.
    info.pc = reinterpret_cast<uint64_t>(__builtin_return_address(0));
    info.regs.eip = info.pc;
    info.thread_id = ThreadId();
    g_handler(info);
    Exit(info.code);
}

// Days from 1970-01-01 to a civil date, inverted (Howard Hinnant's method).
Clock CivilFromSeconds(int64_t t) {
    int64_t days = t / 86400;
    int64_t rest = t % 86400;
    // Division rounds toward zero, so times before 1970 are moved to the day below: -1 becomes day
    // -1 with 86399 seconds, which is 23:59:59.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    // Shifts day 0 to 0000-03-01, so that a leap day falls at the end of a counted year. The first
    // day of 1970 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1 January; January
    // and February add one to the counted year 1969.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(rest / 3600),
            static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

void NoteProgramFile() {
    char path[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = 0;
    struct stat st;
    if (stat(path, &st) != 0) return;
    g_program.known = true;
    g_program.size = static_cast<uint64_t>(st.st_size);
    // Linux keeps no creation time: the last change of the file stands for it.
    char text[64];
    if (ctime_r(&st.st_mtime, text)) {
        std::snprintf(g_program.time, sizeof g_program.time, "%s", text);
    }
}

}  // namespace

void Install(Handler handler) {
    if (g_installed.exchange(true)) return;
    g_handler = handler;
    const char* nowalk = std::getenv("QAR_CRASH_NOWALK");
    g_walk = !(nowalk && std::strcmp(nowalk, "1") == 0);
    // The first backtrace loads the unwinder; afterwards the handler loads nothing.
    void* warm[4];
    (void)backtrace(warm, 4);
    tzset();
    const time_t now = time(nullptr);
    struct tm local;
    // The zone lookup may read files and take locks, so the offset is fixed here; a later
    // daylight-saving change does not move it.
    if (localtime_r(&now, &local)) g_utc_offset = local.tm_gmtoff;
    NoteProgramFile();
    PrepareThread();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = OnSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
    // Hooked after the state above is ready, since OnSignal calls g_handler without checking it.
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
    std::set_terminate(OnTerminate);
}

bool IsInstalled() { return g_installed.load(); }

void PrepareThread() {
    if (!g_installed.load() || t_stack.alt) return;
    NoteStackBounds();
    void* p = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Without an alternate stack the thread still gets its signals, on its ordinary stack.
    if (p == MAP_FAILED) return;
    stack_t ss{};
    ss.ss_sp = p;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) != 0) {
        munmap(p, kAltStackSize);
        return;
    }
    t_stack.alt = p;
}

void ReleaseThread() {
    if (!t_stack.alt) return;
    stack_t ss{};
    // Disabled before unmapping, or a signal in between would be delivered on freed memory.
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    munmap(t_stack.alt, kAltStackSize);
    t_stack.alt = nullptr;
}

void Exit(uint32_t code) {
    // _exit runs no at-exit handlers or destructors, which could hang or fault in a crashed
    // process. 0xC00000FD ends as status 253.
    _exit(static_cast<int>(code & 0xFF));
}

bool EnterReport(uint32_t code) {
    const uint64_t me = ThreadId();
    uint64_t none = 0;
    if (g_reporter.compare_exchange_strong(none, me)) {
        g_first_code.store(code);
        return true;
    }
    // The failed exchange has stored the holder's id in `none`, which tells a repeat crash of this
    // thread from a crash of another.
    if (none == me) Exit(g_first_code.load());
    for (;;) pause();
}

size_t WalkStack(const Info& info, uint64_t* pcs, size_t max) {
    if (!g_walk || max == 0) return 0;
    void* frames[128];
    const int n = backtrace(frames, 128);
    // The walk starts inside the handler; the faulting frame follows the
    // signal frame.
    int first = -1;
    for (int i = 0; i < n && info.pc; ++i) {
        const auto a = reinterpret_cast<uint64_t>(frames[i]);
        if (a == info.pc || a == info.pc + 1) {
            first = i;
            break;
        }
    }
    size_t count = 0;
    if (first < 0) {
        if (info.pc) pcs[count++] = info.pc;
        // With a signal context only pc is returned when no frame matches; without one the whole
        // walk follows it.
        first = info.context ? n : 0;  // without the faulting frame, no trustworthy callers
    }
    // If frame 3 of 12 matches and max is 64, 9 addresses are returned.
    for (int i = first; i < n && count < max; ++i) pcs[count++] = reinterpret_cast<uint64_t>(frames[i]);
    return count;
}

bool StackWalkEnabled() { return g_walk; }

MemoryStatus QueryMemory() {
    MemoryStatus m{};
    struct sysinfo si;
    if (sysinfo(&si) == 0 && si.totalram) {
        const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
        m.total_physical = uint64_t{si.totalram} * unit;
        m.available_physical = uint64_t{si.freeram} * unit;
        // Free memory excludes the page cache, so cached file data counts as in use: 4 of 16 GB
        // free gives 75.
        m.load = static_cast<uint32_t>((si.totalram - si.freeram) * 100 / si.totalram);
    }
    m.total_virtual = VmArenaSize();
    m.available_virtual = VmUncommittedBytesUnlocked();
    return m;
}

size_t ListModules(Module* out, size_t max) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    size_t count = 0;
    // Static to spare the alternate stack, so calls must not overlap. A line may span two reads
    // because `line` and `used` carry over.
    static char buffer[16384];
    static char line[1024];
    size_t used = 0;
    bool overlong = false;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c != '\n') {
                if (used + 1 < sizeof line) line[used++] = c;
                else overlong = true;
                continue;
            }
            line[used] = 0;
            used = 0;
            // A line that did not fit is dropped whole rather than parsed from its cut form.
            if (overlong) {
                overlong = false;
                continue;
            }
            // start-end perms offset dev inode path
            char* p = line;
            const uint64_t start = std::strtoull(p, &p, 16);
            if (*p != '-') continue;
            const uint64_t end = std::strtoull(p + 1, &p, 16);
            int fields = 0;
            while (*p && fields < 4) {
                while (*p == ' ') ++p;
                while (*p && *p != ' ') ++p;
                ++fields;
            }
            while (*p == ' ') ++p;
            if (*p != '/' || end <= start) continue;
            size_t k = 0;
            while (k < count && std::strncmp(out[k].path, p, sizeof out[k].path - 1) != 0) ++k;
            if (k == count) {
                // A full list takes no new files, but later mappings of listed ones still add to
                // their size.
                if (count == max) continue;
                size_t len = 0;
                while (p[len] && len + 1 < sizeof out[k].path) ++len;
                std::memcpy(out[k].path, p, len);
                out[k].path[len] = 0;
                out[k].size = 0;
                out[k].base = start;
                ++count;
            }
            // Sums the mappings of one file: 0x1000 and 0x3000 bytes give 0x4000; gaps between
            // them are not counted.
            out[k].size += end - start;
            if (start < out[k].base) out[k].base = start;
        }
    }
    close(fd);
    return count;
}

const Executable& ProgramFile() { return g_program; }

Clock LocalNow() {
    return CivilFromSeconds(static_cast<int64_t>(time(nullptr)) + g_utc_offset);
}

void RemoveReport(const char* name) {
    unlink(name);
}

int CreateReport(const char* name) {
    return open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void WriteReport(int file, const char* text, size_t length) {
    // write may take only part of the text, so the rest is sent again from where it stopped; an
    // error, also from a file of -1, ends the loop without notice.
    while (length > 0) {
        const ssize_t n = write(file, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<size_t>(n);
    }
}

void CloseReport(int file) {
    if (file >= 0) close(file);
}

}  // namespace plat::crash
