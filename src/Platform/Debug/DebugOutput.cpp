#include "Platform/Debug/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace plat {

namespace {

struct State {
    std::mutex lock;
    FILE* file = nullptr;
    std::string path;
    bool closed = false;
};

// Made on first use and never destroyed: writers run until the last at-exit
// handler, later than any static object could be trusted to live.
State& GetState() {
    static State* state = new State;
    return *state;
}

}  // namespace

void DebugOutput(std::string_view text) {
    State& s = GetState();
    std::lock_guard guard(s.lock);
    if (s.closed) return;
    // Read at every call, so that a developer (or a test) can switch it on
    // while the program runs.
    const char* setting = std::getenv("QAR_DEBUG_LOG");
    if (!setting || !*setting) return;
    FILE* out = stderr;
    if (std::string_view(setting) != "-") {
        if (!s.file || s.path != setting) {
            if (s.file) std::fclose(s.file);
            s.file = std::fopen(setting, "a");
            s.path = setting;
        }
        if (!s.file) return;
        out = s.file;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

void CloseDebugOutput() {
    State& s = GetState();
    std::lock_guard guard(s.lock);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.closed = true;
}

void CloseDebugOutputAtExit() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        GetState();
        std::atexit(CloseDebugOutput);
    });
}

}  // namespace plat
