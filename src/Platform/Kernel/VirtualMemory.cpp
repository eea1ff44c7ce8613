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
#include <vector>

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

// The system backs the arena with large pages where it can: allocator
// bookkeeping is spread over many pages (group headers, free-run heads, the
// page map), and with small pages nearly every touch of it misses the address
// cache. A large page only forms over an aligned span that is writable as a
// whole, so the arena starts on that alignment and commits open whole spans.
constexpr uint64_t kLargePage = uint64_t{2} << 20;
#if defined(MADV_COLLAPSE)
constexpr int kMadviseCollapse = MADV_COLLAPSE;
#else
constexpr int kMadviseCollapse = 25;  // the system's value; refused where unknown
#endif

// Allocator of the tree nodes below. Metapages are released and created again
// all the time, and each round trip moves a few nodes between the range sets
// and the run map: nodes given back are kept on a free list for the next ones
// rather than returned to the C heap. Used only under g_lock.
struct FreeNode {
    FreeNode* next;
};

template <class T>
struct NodePool {
    using value_type = T;
    NodePool() = default;
    template <class U>
    NodePool(const NodePool<U>&) {}  // NOLINT: rebinds like std::allocator

    static inline FreeNode* s_free = nullptr;

    T* allocate(size_t n) {
        if (n == 1 && s_free) {
            FreeNode* node = s_free;
            s_free = node->next;
            return reinterpret_cast<T*>(node);
        }
        return static_cast<T*>(::operator new(n * sizeof(T) < sizeof(FreeNode) ? sizeof(FreeNode) : n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) {
        if (n != 1) {
            ::operator delete(p);
            return;
        }
        auto* node = reinterpret_cast<FreeNode*>(p);
        node->next = s_free;
        s_free = node;
    }
    template <class U>
    bool operator==(const NodePool<U>&) const {
        return true;
    }
};

template <class K, class V>
using PooledMap = std::map<K, V, std::less<K>, NodePool<std::pair<const K, V>>>;
template <class K>
using PooledSet = std::set<K, std::less<K>, NodePool<K>>;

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

    // Whether [off, off + len) lies inside one range (always for len 0).
    bool Covers(uint64_t off, uint64_t len) const {
        if (len == 0) return true;
        auto it = by_off_.upper_bound(off);
        if (it == by_off_.begin()) return false;
        --it;
        return it->first + it->second >= off + len;
    }

    // Removes and returns the longest whole `align`-aligned span inside any
    // range (the range's rest stays); false when no range holds one.
    bool TakeAlignedInterior(uint64_t align, uint64_t& off, uint64_t& len) {
        for (auto it = by_len_.rbegin(); it != by_len_.rend() && it->first >= align; ++it) {
            auto [have, at] = *it;
            uint64_t first = RoundUp(at, align);
            uint64_t end = (at + have) / align * align;
            if (end <= first) continue;
            Erase(by_off_.find(at));
            if (first > at) Insert(at, first - at);
            if (at + have > end) Insert(end, at + have - end);
            off = first;
            len = end - first;
            return true;
        }
        return false;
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
    void Insert(uint64_t off, uint64_t len) {
        by_off_.emplace(off, len);
        by_len_.emplace(len, off);
        bytes_ += len;
    }

    PooledMap<uint64_t, uint64_t>::iterator Erase(PooledMap<uint64_t, uint64_t>::iterator it) {
        by_len_.erase({it->second, it->first});
        bytes_ -= it->second;
        return by_off_.erase(it);
    }

    PooledMap<uint64_t, uint64_t> by_off_;               // offset -> length
    PooledSet<std::pair<uint64_t, uint64_t>> by_len_;    // (length, offset)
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
PooledMap<uint64_t, uint64_t>* g_runs = nullptr;
// Large-page spans whose page was split by dropping part of it: collapsed
// back into a large page when a commit next lands in them.
std::vector<bool>* g_split = nullptr;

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
    // Over-reserve so that the base can be aligned on a large page.
    uint64_t span = size + kLargePage;
    void* p = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        DebugOutput("The engine's address space cannot be reserved\n");
        return false;
    }
    auto raw = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = RoundUp(raw, kLargePage);
    if (base > raw) munmap(p, base - raw);
    uintptr_t end = base + size;
    if (raw + span > end) munmap(reinterpret_cast<void*>(end), raw + span - end);
#if defined(MADV_HUGEPAGE)
    // Only a hint: without large pages everything works as before.
    madvise(reinterpret_cast<void*>(base), size, MADV_HUGEPAGE);
#endif
    g_uncommitted = new RangeSet;
    g_uncommitted->Add(0, size);
    g_kept = new RangeSet;
    g_runs = new PooledMap<uint64_t, uint64_t>;
    g_split = new std::vector<bool>(RoundUp(size, kLargePage) / kLargePage);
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

// Gives whole large-page spans back: they are reserved afresh, without access,
// so that their next commit can be backed by large pages again (pages only
// dropped would keep the small-page tables that a split left behind).
void ResetSpans(uint64_t off, uint64_t len) {
    void* p = detail::g_vmArenaBase + off;
    if (mmap(p, len, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) == MAP_FAILED) {
        madvise(p, len, MADV_DONTNEED);
        return;
    }
#if defined(MADV_HUGEPAGE)
    madvise(p, len, MADV_HUGEPAGE);
#endif
    for (uint64_t i = off / kLargePage; i < (off + len) / kLargePage; ++i) (*g_split)[i] = false;
}

void* CommitLocked(uint64_t size) {
    uint64_t off;
    if (!g_uncommitted->TakeBestFit(size, off)) return nullptr;
    uint8_t* p = detail::g_vmArenaBase + off;
    // Access is opened on the whole large-page spans around the run, so that
    // the system can back them with large pages. The rest of those spans stays
    // uncommitted here and reads as zeros: nothing writes outside runs, and a
    // range given back is dropped before it returns to the uncommitted set.
    uint64_t open = off / kLargePage * kLargePage;
    uint64_t open_end = std::min(RoundUp(off + size, kLargePage), detail::g_vmArenaSize);
    // Spans wholly free again may still hold the small-page tables of an
    // earlier split: reserved afresh, they can take large pages once more.
    if (g_uncommitted->Covers(open, off - open) && g_uncommitted->Covers(off + size, open_end - off - size))
        ResetSpans(open, open_end - open);
    if (mprotect(detail::g_vmArenaBase + open, open_end - open, PROT_READ | PROT_WRITE) != 0 &&
        mprotect(p, size, PROT_READ | PROT_WRITE) != 0) {
        g_uncommitted->Add(off, size);  // back as it was
        return nullptr;
    }
    Unpoison(off, size);
    Populate(p, size);
    for (uint64_t span = open; span < open_end; span += kLargePage) {
        if (!(*g_split)[span / kLargePage]) continue;
        // Only a hint: a refusal leaves small pages, as before.
        if (span + kLargePage <= open_end && madvise(detail::g_vmArenaBase + span, kLargePage, kMadviseCollapse) == 0)
            (*g_split)[span / kLargePage] = false;
    }
    g_runs->emplace(off, size);
    return p;
}

// Gives kept ranges back to the system, longest first, until at most
// `target` bytes stay kept. Dropping the pages of a whole range is one call,
// whatever the number of runs that were released into it. Whole large-page
// spans go first: dropping part of a span splits its large page.
void GiveBackLocked(uint64_t target) {
    uint64_t off, len;
    while (g_kept->Bytes() > target && g_kept->TakeAlignedInterior(kLargePage, off, len)) {
        ResetSpans(off, len);
        g_uncommitted->Add(off, len);
    }
    while (g_kept->Bytes() > target && g_kept->TakeLongest(off, len)) {
        madvise(detail::g_vmArenaBase + off, len, MADV_DONTNEED);
        // Spans dropped whole keep their small-page tables if split before.
        for (uint64_t i = off / kLargePage; i <= (off + len - 1) / kLargePage; ++i) (*g_split)[i] = true;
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
