#include "Platform/Kernel/VirtualMemory.h"

#include <sys/mman.h>

#if defined(QAR_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <utility>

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

uint64_t RoundUp(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

// Address ranges of the arena (offsets), kept coalesced and searchable both
// by address and by length.
class RangeSet {
public:
    uint64_t Bytes() const { return bytes_; }
    bool Empty() const { return by_off_.empty(); }

    // Adds [off, off + len), merging it with the ranges it touches.
    void Add(uint64_t off, uint64_t len) {
        auto next = by_off_.lower_bound(off);
        if (next != by_off_.end() && next->first == off + len) {
            len += next->second;
            next = Erase(next);
        }
        if (next != by_off_.begin()) {
            auto prev = std::prev(next);
            if (prev->first + prev->second == off) {
                off = prev->first;
                len += prev->second;
                Erase(prev);
            }
        }
        by_off_.emplace(off, len);
        by_len_.emplace(len, off);
        bytes_ += len;
    }

    // Takes `len` bytes from the start of the shortest range that holds them
    // (the lowest among equals); false when none does.
    bool TakeBestFit(uint64_t len, uint64_t& off) {
        auto it = by_len_.lower_bound({len, 0});
        if (it == by_len_.end()) return false;
        auto [have, at] = *it;
        Erase(by_off_.find(at));
        if (have > len) {
            by_off_.emplace(at + len, have - len);
            by_len_.emplace(have - len, at + len);
            bytes_ += have - len;
        }
        off = at;
        return true;
    }

    // Removes and returns the longest range; false when empty.
    bool TakeLongest(uint64_t& off, uint64_t& len) {
        if (by_len_.empty()) return false;
        auto last = std::prev(by_len_.end());
        len = last->first;
        off = last->second;
        Erase(by_off_.find(off));
        return true;
    }

private:
    std::map<uint64_t, uint64_t>::iterator Erase(std::map<uint64_t, uint64_t>::iterator it) {
        by_len_.erase({it->second, it->first});
        bytes_ -= it->second;
        return by_off_.erase(it);
    }

    std::map<uint64_t, uint64_t> by_off_;               // offset -> length
    std::set<std::pair<uint64_t, uint64_t>> by_len_;    // (length, offset)
    uint64_t bytes_ = 0;
};

std::mutex g_lock;
uint64_t g_wanted = 0;
bool g_tried = false;
constexpr uint64_t kBudgetUnset = ~uint64_t{0};
uint64_t g_keepBudget = kBudgetUnset;
// Ranges without backing: never committed (no access), or given back to the
// system (readable, reading zeros). Either kind reads zeros once committed.
RangeSet* g_uncommitted = nullptr;
// Ranges released by VmFree and still committed, holding what they held.
RangeSet* g_kept = nullptr;
// Committed runs (offset -> length), so that a release frees exactly a run.
std::map<uint64_t, uint64_t>* g_runs = nullptr;

uint64_t MegabytesSetting(const char* name) {
    const char* mb = std::getenv(name);
    return mb && *mb ? std::strtoull(mb, nullptr, 10) << 20 : 0;
}

uint64_t ConfiguredSize() {
    uint64_t size = g_wanted;
    if (!size) size = MegabytesSetting("QAR_ARENA_MB");
    if (!size) size = kVmDefaultArenaSize;
    size = RoundUp(size, kVmGranularity);
    return size > kVmMaxArenaSize ? kVmMaxArenaSize : size;
}

uint64_t KeepBudgetLocked() {
    if (g_keepBudget != kBudgetUnset) return g_keepBudget;
    const char* mb = std::getenv("QAR_ARENA_KEEP_MB");
    if (mb && *mb) return std::strtoull(mb, nullptr, 10) << 20;
    uint64_t eighth = detail::g_vmArenaSize / 8;
    return eighth < kVmDefaultKeepBudget ? eighth : kVmDefaultKeepBudget;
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
    g_uncommitted = new RangeSet;
    g_uncommitted->Add(0, size);
    g_kept = new RangeSet;
    g_runs = new std::map<uint64_t, uint64_t>;
    detail::g_vmArenaSize = size;
    detail::g_vmArenaBase = reinterpret_cast<uint8_t*>(base);
#if defined(QAR_ASAN)
    // Blocks held only by engine memory are reachable: the leak checker scans
    // the readable (committed) parts of the arena for pointers.
    __lsan_register_root_region(detail::g_vmArenaBase, size);
#endif
    // Fixed now: every release compares against it.
    g_keepBudget = KeepBudgetLocked();
    return true;
}

void Unpoison(uint64_t off, uint64_t size) {
#if defined(QAR_ASAN)
    // Its last owner may have left it poisoned.
    ASAN_UNPOISON_MEMORY_REGION(detail::g_vmArenaBase + off, size);
#else
    (void)off;
    (void)size;
#endif
}

// Backs a fresh run with pages now, in one call, rather than one fault per
// page at first touch: every committed range then stays backed until it is
// given back, so reusing a kept range never faults. Where the system lacks
// the call, pages come at first touch as before.
void Populate(void* p, uint64_t size) {
#if defined(MADV_POPULATE_WRITE)
    static bool s_unsupported = false;
    if (!s_unsupported && madvise(p, size, MADV_POPULATE_WRITE) != 0) s_unsupported = true;
#else
    (void)p;
    (void)size;
#endif
}

void* CommitLocked(uint64_t size) {
    uint64_t off;
    if (!g_uncommitted->TakeBestFit(size, off)) return nullptr;
    uint8_t* p = detail::g_vmArenaBase + off;
    if (mprotect(p, size, PROT_READ | PROT_WRITE) != 0) {
        g_uncommitted->Add(off, size);  // back as it was
        return nullptr;
    }
    Unpoison(off, size);
    Populate(p, size);
    g_runs->emplace(off, size);
    return p;
}

// Gives kept ranges back to the system, longest first, until at most
// `target` bytes stay kept. Dropping the pages of a whole range is one call,
// whatever the number of runs that were released into it.
void GiveBackLocked(uint64_t target) {
    uint64_t off, len;
    while (g_kept->Bytes() > target && g_kept->TakeLongest(off, len)) {
        madvise(detail::g_vmArenaBase + off, len, MADV_DONTNEED);
        g_uncommitted->Add(off, len);
    }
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
    uint64_t off;
    if (g_kept->TakeBestFit(size, off)) {
        Unpoison(off, size);
        g_runs->emplace(off, size);
        uint8_t* p = detail::g_vmArenaBase + off;
        if (fill == VmFill::Zero) std::memset(p, 0, size);
        return p;
    }
    if (void* p = CommitLocked(size)) return p;
    // Kept ranges may be what stands in the way.
    if (g_kept->Empty()) return nullptr;
    GiveBackLocked(0);
    return CommitLocked(size);
}

bool VmFree(void* run) {
    std::lock_guard guard(g_lock);
    if (!run || !VmInArena(run)) return false;
    uint64_t off = static_cast<uint64_t>(static_cast<uint8_t*>(run) - detail::g_vmArenaBase);
    auto r = g_runs->find(off);
    if (r == g_runs->end()) return false;
    uint64_t size = r->second;
    g_runs->erase(r);
    g_kept->Add(off, size);
    uint64_t budget = KeepBudgetLocked();
    if (g_kept->Bytes() > budget) GiveBackLocked(budget / 2);
    return true;
}

void VmSetKeepBudget(uint64_t bytes) {
    std::lock_guard guard(g_lock);
    g_keepBudget = bytes;
    if (g_kept && g_kept->Bytes() > bytes) GiveBackLocked(bytes / 2);
}

uint64_t VmKeepBudget() {
    std::lock_guard guard(g_lock);
    return KeepBudgetLocked();
}

uint64_t VmUncommittedBytesUnlocked() {
    return g_uncommitted ? g_uncommitted->Bytes() : 0;
}

uint64_t VmCommittedFreeBytes() {
    std::lock_guard guard(g_lock);
    return g_kept ? g_kept->Bytes() : 0;
}

}  // namespace plat
