#pragma once
// The platform half of the crash reporter: the fault signals (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE) caught on an alternate stack, an uncaught C++
// exception caught through the terminate handler, each turned into the
// exception code and registers the report names; and the facts the report
// gathers inside the handler (memory status, mapped files, the stack walk,
// the report file), all without allocating. Everything a handler could need
// to load or allocate is prepared by Install.

#include <cstddef>
#include <cstdint>

namespace plat::crash {

// Register values of the faulting thread under the report's names; 0 for
// those the machine does not have.
struct Registers {
    uint64_t edi, esi, eax, ebx, ecx, edx;
    uint64_t ebp, eip, esp, eflags, segcs, segss;
};

struct Info {
    uint32_t code;     // exception code (0xC0000005 for an access violation, ...)
    bool write;        // access violation: the access was a write
    uint64_t address;  // access violation: the address (0 where the context does not say)
    uint64_t pc;       // address of the faulting instruction
    Registers regs;
    uint64_t thread_id;
    const void* context;  // the signal's machine context; null for an uncaught exception
};

// Called once for the first crash of the process, on the crashing thread.
// It must end the process (Exit).
using Handler = void (*)(const Info& info);

// Installs the handlers for the whole process and an alternate signal
// stack for the calling thread; warms up the stack walker. Call once, early.
void Install(Handler handler);
bool IsInstalled();
// Gives the calling thread its alternate signal stack (every thread the
// program starts calls it; nothing before Install); Release frees it.
void PrepareThread();
void ReleaseThread();

// Ends the process at once with the code; the shell sees it modulo 256.
[[noreturn]] void Exit(uint32_t code);

// The report lock: true for the first crashing thread. A second thread that
// crashes waits here until the process ends; the first thread crashing
// again inside its report ends the process with the first code.
bool EnterReport(uint32_t code);

// Return addresses of the crashing thread from its faulting instruction on
// (the instruction itself first); at most max. 0 when the walk is off (the
// test setting QAR_CRASH_NOWALK=1, read by Install).
size_t WalkStack(const Info& info, uint64_t* pcs, size_t max);
bool StackWalkEnabled();

struct MemoryStatus {
    uint32_t load;  // percent of physical memory in use
    uint64_t total_physical, available_physical;
    uint64_t total_virtual, available_virtual;  // the engine arena: reserved, uncommitted
};
MemoryStatus QueryMemory();

// One mapped file: its full path, the bytes mapped and the lowest address.
struct Module {
    char path[256];
    uint64_t size;
    uint64_t base;
};
// The mapped files of the process in the order of their lowest address.
size_t ListModules(Module* out, size_t max);

// The program file as Install found it.
struct Executable {
    bool known;
    uint64_t size;
    char time[64];  // in the C runtime's ctime form, ending with a line feed
};
const Executable& ProgramFile();

struct Clock {
    int year, month, day, hour, minute, second;
};
// The local time now, from the clock and the offset Install noted.
Clock LocalNow();

// The report file: an old one removed; created anew (-1 on failure),
// written, closed. Plain system calls, usable before any static object.
void RemoveReport(const char* name);
int CreateReport(const char* name);
void WriteReport(int file, const char* text, size_t length);
void CloseReport(int file);

}  // namespace plat::crash
