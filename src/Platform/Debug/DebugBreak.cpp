/*
 * Uses the tracer id in /proc/self/status to choose between raising SIGTRAP and only noting the
 * request.
 */
#include "Platform/Debug/DebugBreak.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Debug/DebugOutput.h"

namespace plat {

bool IsDebuggerPresent() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            traced = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(f);
    return traced;
}

void DebugBreak() {
    if (IsDebuggerPresent()) {
        // Raised only under a tracer, because the default action of SIGTRAP would otherwise end
        // the process.
        std::raise(SIGTRAP);
        return;
    }
    DebugOutput("Debug break requested (no debugger attached)\n");
}

}  // namespace plat
