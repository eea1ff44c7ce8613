#include "Platform/Kernel/VirtualMemory.h"

#include <sys/mman.h>

#if defined(QAR_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#include "Platform/Debug/DebugOutput.h"

namespace plat {

namespace detail {
uint8_t* g_vmArenaBase = nullptr;
uint64_t g_vmArenaSize = 0;

void BadEngineAddress(const void* p) {
    char text[128];
    std::snprintf(text, sizeof text, "Pointer %p lies outside the engine's address space\n", p);
    DebugOutput(text);
    std::abort();
}
}  // namespace detail

namespace {

std::mutex g_lock;
uint64_t g_wanted = 0;
bool g_tried = false;
// Free address ranges of the arena (offset -> length), kept coalesced.
std::map<uint64_t, uint64_t>* g_free = nullptr;
// Committed runs (offset -> length), so that a release frees exactly a run.
std::map<uint64_t, uint64_t>* g_runs = nullptr;

// Released runs kept committed for a while: the page manager gives back and
// takes again runs of the same few sizes all the time, and dropping pages
// costs a mapping change and a TLB flush each time.
struct Retained {
    uint64_t off, size;
};
constexpr size_t kMaxRetained = 256;
constexpr uint64_t kMaxRetainedRun = 1u << 18;
Retained g_retained[kMaxRetained];
size_t g_retainedCount = 0;

uint64_t RoundUp(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

void* CommitLocked(uint64_t size);
void DecommitLocked(uint64_t off, uint64_t size);
void DropOldestRetained();

uint64_t ConfiguredSize() {
    uint64_t size = g_wanted;
    if (!size) {
        const char* mb = std::getenv("QAR_ARENA_MB");
        if (mb && *mb) size = std::strtoull(mb, nullptr, 10) << 20;
    }
    if (!size) size = kVmDefaultArenaSize;
    size = RoundUp(size, kVmGranularity);
    return size > kVmMaxArenaSize ? kVmMaxArenaSize : size;
}

bool ReserveLocked() {
    if (detail::g_vmArenaBase) return true;
    if (g_tried) return false;
    g_tried = true;
    uint64_t size = ConfiguredSize();
    // Over-reserve by one granule so that the base can be aligned on it.
    uint64_t span = size + kVmGranularity;
    void* p = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        DebugOutput("The engine's address space cannot be reserved\n");
        return false;
    }
    auto raw = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = RoundUp(raw, kVmGranularity);
    if (base > raw) munmap(p, base - raw);
    uintptr_t end = base + size;
    if (raw + span > end) munmap(reinterpret_cast<void*>(end), raw + span - end);
    g_free = new std::map<uint64_t, uint64_t>{{0, size}};
    g_runs = new std::map<uint64_t, uint64_t>;
    detail::g_vmArenaSize = size;
    detail::g_vmArenaBase = reinterpret_cast<uint8_t*>(base);
    return true;
}

}  // namespace

bool VmSetArenaSize(uint64_t bytes) {
    std::lock_guard guard(g_lock);
    if (detail::g_vmArenaBase || g_tried) return false;
    g_wanted = bytes;
    return true;
}

bool VmReserveArena() {
    std::lock_guard guard(g_lock);
    return ReserveLocked();
}

uint8_t* VmArenaBase() { return detail::g_vmArenaBase; }
uint64_t VmArenaSize() { return detail::g_vmArenaSize; }

uint32_t VmLowestAppAddress() {
    VmReserveArena();
    return kEngineAddressBase;
}

uint32_t VmHighestAppAddress() {
    VmReserveArena();
    return detail::g_vmArenaSize ? static_cast<uint32_t>(kEngineAddressBase + detail::g_vmArenaSize - 1)
                                 : kEngineAddressBase;
}

bool VmInArena(const void* p) {
    return detail::g_vmArenaBase &&
           static_cast<uint64_t>(static_cast<const uint8_t*>(p) - detail::g_vmArenaBase) <
               detail::g_vmArenaSize;
}

void* VmAlloc(uint64_t bytes, VmFill fill) {
    std::lock_guard guard(g_lock);
    if (!ReserveLocked() || bytes == 0 || bytes > detail::g_vmArenaSize) return nullptr;
    uint64_t size = RoundUp(bytes, kVmGranularity);
    for (size_t i = g_retainedCount; i-- > 0;) {
        if (g_retained[i].size != size) continue;
        uint64_t off = g_retained[i].off;
        std::copy(g_retained + i + 1, g_retained + g_retainedCount, g_retained + i);
        --g_retainedCount;
        g_runs->emplace(off, size);
#if defined(QAR_ASAN)
        // Its last owner may have left it poisoned.
        ASAN_UNPOISON_MEMORY_REGION(detail::g_vmArenaBase + off, size);
#endif
        if (fill == VmFill::Zero) std::memset(detail::g_vmArenaBase + off, 0, size);
        return detail::g_vmArenaBase + off;
    }
    if (void* p = CommitLocked(size)) return p;
    // The kept runs may be what stands in the way.
    while (g_retainedCount) DropOldestRetained();
    return CommitLocked(size);
}

namespace {

void* CommitLocked(uint64_t size) {
    // First fit keeps the arena's low end dense.
    for (auto it = g_free->begin(); it != g_free->end(); ++it) {
        if (it->second < size) continue;
        uint64_t off = it->first;
        uint64_t rest = it->second - size;
        g_free->erase(it);
        if (rest) g_free->emplace(off + size, rest);
        uint8_t* p = detail::g_vmArenaBase + off;
        if (mprotect(p, size, PROT_READ | PROT_WRITE) != 0) {
            // Give the range back as it was.
            auto next = g_free->find(off + size);
            uint64_t len = size;
            if (next != g_free->end()) {
                len += next->second;
                g_free->erase(next);
            }
            g_free->emplace(off, len);
            return nullptr;
        }
        g_runs->emplace(off, size);
        return p;
    }
    return nullptr;
}

}  // namespace

bool VmFree(void* run) {
    std::lock_guard guard(g_lock);
    if (!run || !VmInArena(run)) return false;
    uint64_t off = static_cast<uint64_t>(static_cast<uint8_t*>(run) - detail::g_vmArenaBase);
    auto r = g_runs->find(off);
    if (r == g_runs->end()) return false;
    uint64_t size = r->second;
    g_runs->erase(r);
    if (size <= kMaxRetainedRun) {
        if (g_retainedCount == kMaxRetained) DropOldestRetained();
        g_retained[g_retainedCount++] = {off, size};
        return true;
    }
    DecommitLocked(off, size);
    return true;
}

namespace {

void DecommitLocked(uint64_t off, uint64_t size) {
    // Mapping fresh inaccessible pages over the run drops its contents and its
    // backing in one call, so the next commit starts from zeros.
    mmap(detail::g_vmArenaBase + off, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1,
         0);
    uint64_t start = off, len = size;
    auto next = g_free->lower_bound(off);
    if (next != g_free->end() && next->first == off + size) {
        len += next->second;
        next = g_free->erase(next);
    }
    if (next != g_free->begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == off) {
            start = prev->first;
            len += prev->second;
            g_free->erase(prev);
        }
    }
    g_free->emplace(start, len);
}

void DropOldestRetained() {
    Retained oldest = g_retained[0];
    std::copy(g_retained + 1, g_retained + g_retainedCount, g_retained);
    --g_retainedCount;
    DecommitLocked(oldest.off, oldest.size);
}

}  // namespace

}  // namespace plat
