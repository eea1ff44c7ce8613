/*
 * Writes a text report when the process crashes and then ends it. The constructor stores the
 * names, records the one reporter in a global and installs ExceptionFilter, a static function that
 * finds its object through that global. ExceptionFilter creates the log, runs the section writers
 * in order and hands over to Terminate. The sections print through WriteLine, and the long lists
 * go into static arrays. The code here takes nothing from the heap, which may be damaged or locked
 * at the moment of a crash.
 */
#include "PCShell/PCcrash.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Platform/Debug/CrashHandler.h"

namespace {

CrashReporter* g_reporter = nullptr;

constexpr const char* kStars = "************************************************";
constexpr size_t kMaxModules = 512;
constexpr size_t kMaxFrames = 128;

// Filled inside the handler; static so that the handler's stack stays small.
plat::crash::Module g_modules[kMaxModules];
uint64_t g_frames[kMaxFrames];

// Copies at most room - 1 characters and adds the terminator itself; a null source gives an empty
// string. The room must be at least 1, because the terminator is written even when nothing was
// copied.
void CopyCut(char* to, size_t room, const char* from) {
    size_t n = 0;
    for (; from && from[n] && n + 1 < room; ++n) to[n] = from[n];
    to[n] = 0;
}

// A null result makes WriteDescription print the bare number. The access violation code is not
// listed because the caller handles it first, together with its address.
const char* Describe(uint32_t code) {
    switch (code) {
        case 0x80000002u: return "Data type misalignment";
        case 0xC0000006u: return "Page fault: read error";
        case 0xC000001Du: return "Illegal instruction";
        case 0xC000008Cu: return "Array bounds exceeded";
        case 0xC000008Eu: return "Float Division by zero";
        case 0xC0000091u: return "Float overflow";
        case 0xC0000094u: return "Integer Division by zero";
        case 0xC0000095u: return "Integer overflow";
        case 0xC00000FDu: return "Stack overflow";
        default: return nullptr;
    }
}

using ull = unsigned long long;

}  // namespace

CrashReporter::CrashReporter(const char* title, const char* log_name) {
    CopyCut(title_, sizeof title_, title);
    CopyCut(log_name_, sizeof log_name_, log_name);
    // The old log goes first, so that a log found afterwards comes from this run.
    plat::crash::RemoveReport(log_name_);
    // Set before Install: from then on ExceptionFilter may be called, and it takes its object from
    // here.
    g_reporter = this;
    plat::crash::Install(ExceptionFilter);
}

void CrashReporter::ExceptionFilter(const plat::crash::Info& info) {
    plat::crash::EnterReport(info.code);
    CrashReporter* r = g_reporter;
    if (!r) plat::crash::Exit(info.code);
    r->log_ = plat::crash::CreateReport(r->log_name_);
    // A negative handle means that the log could not be created; the process still ends with the
    // fault's code, but without a report.
    if (r->log_ >= 0) {
        r->WriteHeader();
        r->WriteDescription(info);
        r->WriteException(info);
        r->WriteModules();
        r->WriteStackWalk(info);
    }
    r->Terminate(info.code);
}

void CrashReporter::Terminate(uint32_t exit_code) {
    plat::crash::CloseReport(log_);
    log_ = -1;
    plat::crash::Exit(exit_code);
}

void CrashReporter::WriteLine(const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the full length even when it cut the text: a line of 300 characters gives
    // 300 and is brought down to the 255 really stored.
    if (static_cast<size_t>(n) >= sizeof line) n = sizeof line - 1;
    // Texts from outside (the ctime form of the program's time, a module's
    // path) may hold a bare line feed: every line of the report ends in CR LF.
    size_t from = 0;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        // A line feed is bare when it comes first or follows anything but a CR. "ab\ncd" goes out
        // as "ab", CR LF, "cd", CR LF, while the "\r\n" pairs in the section titles pass
        // unchanged.
        if (line[i] != '\n' || (i > 0 && line[i - 1] == '\r')) continue;
        plat::crash::WriteReport(log_, line + from, i - from);
        plat::crash::WriteReport(log_, "\r\n", 2);
        from = i + 1;
    }
    plat::crash::WriteReport(log_, line + from, static_cast<size_t>(n) - from);
    plat::crash::WriteReport(log_, "\r\n", 2);
}

void CrashReporter::FormatFileSize(uint64_t value, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    char digits[32];
    int n = 0;
    // Digits are collected lowest first, and the test at the end lets 0 still give one digit. The
    // largest 64-bit value has 20 digits, so the array is long enough.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    size_t out = 0;
    for (int i = n - 1; i >= 0 && out + 1 < size; --i) {
        buffer[out++] = digits[i];
        // i is the number of digits still to come, so a comma belongs where it is a multiple of
        // three. In 4194304 that is after the first digit (i = 6) and after the fourth (i = 3).
        if (i > 0 && i % 3 == 0 && out + 1 < size) buffer[out++] = ',';
    }
    buffer[out] = 0;
}

void CrashReporter::WriteHeader() {
    WriteLine("%s", kStars);
    WriteLine("**");
    WriteLine("**  Crash Report for: %s ", title_);
    const plat::crash::Clock t = plat::crash::LocalNow();
    WriteLine("**  Date:             %02d/%02d/%d %02d:%02d:%02d", t.month, t.day, t.year, t.hour, t.minute,
              t.second);
    const plat::crash::Executable& exe = plat::crash::ProgramFile();
    if (exe.known) {
        char size[32];
        FormatFileSize(exe.size, size, sizeof size);
        WriteLine("**  Executable Size:  %s", size);
        // A time that ends in a line feed puts the closing stars on a line of their own, because
        // WriteLine breaks the text there.
        WriteLine("**  Executable Time:  %s**", exe.time);
    }
    WriteLine("%s", kStars);
}

void CrashReporter::WriteDescription(const plat::crash::Info& info) {
    WriteLine("\r\n-- DESCRIPTION --\r\n");
    if (info.code == 0xC0000005u) {
        WriteLine("Access Violation: Attempt to %s data at 0x%016llX", info.write ? "write" : "read",
                  static_cast<ull>(info.address));
    } else if (const char* text = Describe(info.code)) {
        WriteLine("%s", text);
    } else {
        WriteLine("Exception error 0x%08X", info.code);
    }
    WriteLine("Error occured in thread: 0x%08X (%d)", static_cast<uint32_t>(info.thread_id),
              static_cast<int>(info.thread_id));
}

void CrashReporter::WriteException(const plat::crash::Info& info) {
    const plat::crash::Registers& r = info.regs;
    WriteLine("\r\n-- EXCEPTION --\r\n");
    WriteLine("Exception at:         0x%016llX", static_cast<ull>(info.pc));
    WriteLine("Integer Registers:    EDI=%016llX    ESI=%016llX    EAX=%016llX    EBX   =%016llX    "
              "ECX  =%016llX   EDX  =%016llX",
              static_cast<ull>(r.edi), static_cast<ull>(r.esi), static_cast<ull>(r.eax), static_cast<ull>(r.ebx),
              static_cast<ull>(r.ecx), static_cast<ull>(r.edx));
    WriteLine("Control Registers:    EBP=%016llX    EIP=%016llX    ESP=%016llX    EFlags=%08llX    "
              "SegCS=%08llX   SegSS=%08llX",
              static_cast<ull>(r.ebp), static_cast<ull>(r.eip), static_cast<ull>(r.esp),
              static_cast<ull>(r.eflags), static_cast<ull>(r.segcs), static_cast<ull>(r.segss));

    const plat::crash::MemoryStatus m = plat::crash::QueryMemory();
    char load[32], total[32], avail[32], vtotal[32], vavail[32];
    FormatFileSize(m.load, load, sizeof load);
    FormatFileSize(m.total_physical, total, sizeof total);
    FormatFileSize(m.available_physical, avail, sizeof avail);
    FormatFileSize(m.total_virtual, vtotal, sizeof vtotal);
    FormatFileSize(m.available_virtual, vavail, sizeof vavail);
    WriteLine("\r\n-- MEMORY STATUS --\r\n");
    WriteLine("Load          = %15s  Total Physical    = %15s  Available Physical = %15s", load, total, avail);
    WriteLine("Total Virtual = %15s  Available Virtual = %15s", vtotal, vavail);
}

void CrashReporter::WriteModules() {
    WriteLine("\r\n-- MODULES LIST --\r\n");
    const size_t n = plat::crash::ListModules(g_modules, kMaxModules);
    for (size_t i = 0; i < n; ++i) {
        char size[32];
        FormatFileSize(g_modules[i].size, size, sizeof size);
        WriteLine("Module: %-48s  Size: %10s   Base Adress: 0x%016llX", g_modules[i].path, size,
                  static_cast<ull>(g_modules[i].base));
    }
}

void CrashReporter::WriteStackWalk(const plat::crash::Info& info) {
    WriteLine("\r\n-- STACK WALK --\r\n");
    const size_t n = plat::crash::WalkStack(info, g_frames, kMaxFrames);
    // An entry's return address is the address of the next entry, as the list runs from the
    // faulting frame outward; the last entry prints 0.
    for (size_t i = 0; i < n; ++i) {
        // Frame and stack are known for the faulting frame only.
        const uint64_t ret = i + 1 < n ? g_frames[i + 1] : 0;
        const uint64_t frame = i == 0 ? info.regs.ebp : 0;
        const uint64_t stack = i == 0 ? info.regs.esp : 0;
        WriteLine("Address: 0x%016llX   Return : 0x%016llX   Frame : 0x%016llX   Stack : 0x%016llX",
                  static_cast<ull>(g_frames[i]), static_cast<ull>(ret), static_cast<ull>(frame),
                  static_cast<ull>(stack));
    }
}
