#include "MemoryTestSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Extern/Base/common/src/base/memory/pagemanager.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {
// A small arena keeps exhaustion tests quick; set before anything reserves it.
const bool g_arenaSet = plat::VmSetArenaSize(uint64_t{256} << 20);
// These tests read the debugger output on standard error.
const bool g_debugOutputShown = setenv("QAR_DEBUG_LOG", "-", 1) == 0;
}  // namespace

namespace memtest {

ArenaHog::ArenaHog() {
    (void)g_arenaSet;
    (void)g_debugOutputShown;
    PageManager* pm = PageManager::GetInstance();
    for (uint32_t count = 1u << 16; count; count /= 2) {
        while (void* run = pm->AllocPages(&owner_, count)) runs_.emplace_back(run, count);
    }
}

ArenaHog::~ArenaHog() {
    PageManager* pm = PageManager::GetInstance();
    for (auto& [run, count] : runs_) pm->FreePages(&owner_, run, count);
}

uint32_t Addr(const void* p) { return plat::ToEngineAddress(p); }

std::string Format(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace memtest
