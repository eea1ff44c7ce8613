#pragma once
// The crash reporter: when a thread faults (or a C++ exception escapes),
// writes Crash.log in the working folder and ends the process at once with
// the fault's exception code. Nothing of the shutdown runs, so the crash
// marker stays and the next start offers safe mode. The game builds its one
// reporter before any other static object.

#include <cstddef>
#include <cstdint>

namespace plat::crash {
struct Info;
}

class CrashReporter {
public:
    // Stores the title and the log name (each cut to 127 characters),
    // deletes an old log of that name and installs the handlers.
    CrashReporter(const char* title, const char* log_name);
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Writes the report of the first crash; never returns. Runs inside a
    // signal handler: fixed buffers and plain writes only.
    static void ExceptionFilter(const plat::crash::Info& info);
    // Closes the log and ends the process with the code.
    [[noreturn]] void Terminate(uint32_t exit_code);

    // A line formatted into 256 bytes (longer lines are cut), then CR LF; a
    // bare line feed inside it is written as CR LF too.
    void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The decimal digits with a comma before every group of three from the
    // right: 4194304 is "4,194,304". The buffer is always ended.
    static void FormatFileSize(uint64_t value, char* buffer, size_t size);

    void WriteHeader();
    void WriteDescription(const plat::crash::Info& info);
    void WriteException(const plat::crash::Info& info);
    void WriteModules();
    void WriteStackWalk(const plat::crash::Info& info);

private:
    char title_[128] = "Crash Report";
    char log_name_[128] = "Crash.log";
    int log_ = -1;
};
