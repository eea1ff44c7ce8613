/*
 * Hands each hook name to an optional observer and, while tracing is on, to a shared log.
 */
#include "Interim/Trace.h"

static bool g_trace_on = false;
void (*Interim_gpfn_TraceObserver)(const char* name) = nullptr;

void Interim_Trace(const char* name) {
    if (Interim_gpfn_TraceObserver) Interim_gpfn_TraceObserver(name);
    if (g_trace_on) Interim_TraceLog().emplace_back(name);
}

void Interim_TraceEnable(bool on) {
    g_trace_on = on;
    // Switching off clears too, so read the log first.
    Interim_TraceLog().clear();
}

std::vector<std::string>& Interim_TraceLog() {
    static std::vector<std::string> log;
    return log;
}
