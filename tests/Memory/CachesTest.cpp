// The allocators' caches of freed space: freed small blocks per pool class,
// emptied packed groups and emptied metapages. Which free space serves a
// request may change with them; the block counters, the bytes of every live
// block and what the dumps list as in use may not.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/memory/allocatorcaches.h"
#include "Extern/Base/common/src/base/memory/allocatorstats.h"
#include "Extern/Base/common/src/base/memory/packedallocator.h"
#include "Extern/Base/common/src/base/memory/pagemanager.h"
#include "Extern/Base/common/src/base/memory/poolallocator.h"
#include "MemoryTestSupport.h"

namespace {

// A main allocator of its own over a fresh pool and packed allocator, with
// every cache on (the defaults) or off.
struct Heap {
    explicit Heap(bool caches) {
        pool = static_cast<PoolAllocator*>(CreatePoolAllocator());
        packed = static_cast<PackedAllocator*>(CreatePackedAllocator("CacheTest", 256));
        pool->SetCacheBound(caches ? zun_mem::kDefaultCacheSettings.uiPoolBlocksPerClass : 0);
        packed->SetKeptBudget(caches ? zun_mem::kDefaultCacheSettings.uiPackedKeptBytes : 0);
        main = CreateHybridAllocator(pool, true, packed, true);
    }
    ~Heap() { delete main; }
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    PoolAllocator* pool;
    PackedAllocator* packed;
    zun::Allocator* main;
};

// The counters a cache must not move: blocks and their bytes, current and peak.
std::string BlockCounters(const AllocatorStatistics& s) {
    return memtest::Format("alloc %u req %u used %u / peak %u %u %u", s.uiAllocations, s.uiRequested, s.uiUsed,
                           s.uiPeakAllocations, s.uiPeakRequested, s.uiPeakUsed);
}

std::string AllBlockCounters(Heap& h) {
    std::string s = "pool " + BlockCounters(h.pool->GetTotals()) + "\n";
    for (uint32_t k = 0; k < PoolAllocator::kClassCount; ++k)
        s += memtest::Format("class %u: ", k) + BlockCounters(h.pool->GetClass(k).stStats) + "\n";
    return s + "packed " + BlockCounters(h.packed->GetStatistics());
}

std::string Dump(zun::Allocator* a, uint32_t flags) {
    memtest::Capture cap;
    a->DumpStatistics(flags, nullptr, nullptr, &cap.writer, nullptr);
    return cap.source.text;
}

// The address and size of every line of a dump that lists one (block lines
// and free-run lines alike: "0x%08X\t%u").
std::vector<std::pair<uint32_t, uint32_t>> ListedLines(const std::string& text) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        unsigned a, n;
        if (line.rfind("0x", 0) == 0 && std::sscanf(line.c_str(), "0x%X\t%u", &a, &n) == 2) out.push_back({a, n});
    }
    return out;
}

// What the dumps say of one heap: the sizes of the blocks listed in use, and
// whether the free lists add up with the pages the statistics count.
struct DumpView {
    std::vector<uint32_t> used_sizes;  // sorted
    std::set<uint32_t> used_addresses;
    bool pool_free_adds_up;
    bool packed_free_adds_up;
};

DumpView ViewDumps(Heap& h) {
    DumpView v;
    uint64_t packed_used = 0;
    for (zun::Allocator* a : {static_cast<zun::Allocator*>(h.pool), static_cast<zun::Allocator*>(h.packed)}) {
        for (auto [addr, size] : ListedLines(Dump(a, STATS_ALLOCATIONS))) {
            v.used_sizes.push_back(size);
            v.used_addresses.insert(addr);
            if (a == h.packed) packed_used += size + 16u;
        }
    }
    std::sort(v.used_sizes.begin(), v.used_sizes.end());
    // The dumps give cached blocks and kept groups back first: the pages the
    // counters show afterwards are the pages the free lists cover.
    uint64_t pool_free = 0, packed_free = 0;
    for (auto [addr, count] : ListedLines(Dump(h.pool, STATS_FREELISTS))) pool_free += count;
    for (auto [addr, length] : ListedLines(Dump(h.packed, STATS_FREELISTS))) packed_free += length;
    uint64_t pool_room = 0;
    for (uint32_t k = 0; k < PoolAllocator::kClassCount; ++k) {
        const auto& c = h.pool->GetClass(k);
        pool_room += uint64_t{c.stStats.uiPages} * (4064 / c.uiBlockSize) - c.stStats.uiAllocations;
    }
    v.pool_free_adds_up = pool_free == pool_room;
    uint32_t groups = h.packed->GetGroupCount(false) + h.packed->GetGroupCount(true);
    uint64_t packed_area = uint64_t{h.packed->GetStatistics().uiPages} * 4096 - uint64_t{groups} * 128;
    v.packed_free_adds_up = packed_free + packed_used == packed_area;
    return v;
}

enum class Act { Alloc, Free, Realloc };
struct Step {
    Act act;
    uint32_t slot;
    uint32_t size;
};

// A history over a set of sizes: allocations, frees and reallocs to another
// size of the set, with bursts of frees so that the caches fill past their
// bounds and groups empty.
std::vector<Step> MakeHistory(uint32_t seed, const std::vector<uint32_t>& sizes, uint32_t slots, int steps) {
    std::mt19937 rng(seed);
    std::vector<bool> live(slots, false);
    std::vector<Step> out;
    for (int i = 0; i < steps; ++i) {
        uint32_t slot = rng() % slots;
        uint32_t size = sizes[rng() % sizes.size()];
        if (rng() % 40 == 0) {
            for (uint32_t s = 0; s < slots; ++s)
                if (live[s]) {
                    out.push_back({Act::Free, s, 0});
                    live[s] = false;
                }
            continue;
        }
        if (!live[slot]) {
            out.push_back({Act::Alloc, slot, size});
            live[slot] = true;
        } else if (rng() % 3 == 0) {
            out.push_back({Act::Realloc, slot, size});
        } else {
            out.push_back({Act::Free, slot, 0});
            live[slot] = false;
        }
    }
    return out;
}

// One heap running a history: its live blocks with their sizes and fill bytes.
struct Runner {
    explicit Runner(bool caches) : heap(caches) {}

    struct Live {
        uint8_t* p = nullptr;
        uint32_t size = 0;
        uint8_t fill = 0;
    };

    // Runs a step; false (with a reason) when a block was handed out twice or
    // a live block lost its bytes.
    bool Do(const Step& s, uint8_t fill, std::string& why) {
        Live& b = slots[s.slot];
        if (s.act == Act::Free) {
            heap.main->Free(b.p);
            b = Live{};
            return true;
        }
        uint8_t* p;
        uint32_t kept = 0;
        if (s.act == Act::Alloc) {
            p = static_cast<uint8_t*>(heap.main->Malloc(s.size));
        } else {
            kept = std::min(b.size, s.size);
            uint8_t old_fill = b.fill;
            p = static_cast<uint8_t*>(heap.main->Realloc(b.p, s.size));
            for (uint32_t i = 0; p && i < kept; ++i)
                if (p[i] != old_fill) {
                    why = memtest::Format("realloc of slot %u to %u lost byte %u", s.slot, s.size, i);
                    return false;
                }
            b = Live{};
        }
        if (!p) {
            why = memtest::Format("no block of %u bytes", s.size);
            return false;
        }
        // The new block overlaps no other live block.
        for (const auto& [slot, o] : slots)
            if (o.p && slot != s.slot && p < o.p + o.size && o.p < p + s.size) {
                why = memtest::Format("block of slot %u handed out again for slot %u", slot, s.slot);
                return false;
            }
        std::memset(p, fill, s.size);
        b = {p, s.size, fill};
        return true;
    }

    bool AllIntact(std::string& why) const {
        for (const auto& [slot, b] : slots)
            for (uint32_t i = 0; b.p && i < b.size; ++i)
                if (b.p[i] != b.fill) {
                    why = memtest::Format("slot %u lost byte %u", slot, i);
                    return false;
                }
        return true;
    }

    void FreeEverything() {
        for (auto& [slot, b] : slots) heap.main->Free(b.p);
        slots.clear();
    }

    Heap heap;
    std::map<uint32_t, Live> slots;
};

TEST(AllocatorCaches, HistoriesGiveTheSameCountersAndBytesWithCachesOnAndOff) {
    const struct {
        const char* name;
        uint32_t seed;
        std::vector<uint32_t> sizes;
        uint32_t slots;
    } cases[] = {
        {"one class", 1, {24}, 80},
        {"all pool classes", 2, {1, 16, 17, 48, 100, 160, 200, 255, 256}, 120},
        {"pool and packed across the border", 3, {200, 256, 257, 300, 1000}, 60},
        {"packed groups of many page counts", 4, {3952, 12161, 16256, 20000, 40000, 70000}, 24},
        {"a huge group in the full tree", 5, {300, 5000, 120000, 200000}, 12},
        {"everything", 6, {8, 64, 256, 257, 2000, 16256, 33000, 150000}, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> history = MakeHistory(c.seed, c.sizes, c.slots, 1500);
        Runner on(true), off(false);
        std::string why;
        for (size_t i = 0; i < history.size(); ++i) {
            const Step& s = history[i];
            auto fill = static_cast<uint8_t>(i * 7 + 1);
            ASSERT_TRUE(on.Do(s, fill, why)) << "caches on, step " << i << ": " << why;
            ASSERT_TRUE(off.Do(s, fill, why)) << "caches off, step " << i << ": " << why;
            ASSERT_EQ(AllBlockCounters(on.heap), AllBlockCounters(off.heap)) << "step " << i;
            if (i % 100 == 99) {
                ASSERT_TRUE(on.AllIntact(why)) << "caches on, step " << i << ": " << why;
                ASSERT_TRUE(off.AllIntact(why)) << "caches off, step " << i << ": " << why;
                DumpView von = ViewDumps(on.heap), voff = ViewDumps(off.heap);
                EXPECT_EQ(von.used_sizes, voff.used_sizes) << "step " << i;
                std::set<uint32_t> live;
                for (const auto& [slot, b] : on.slots)
                    if (b.p) live.insert(memtest::Addr(b.p));
                EXPECT_EQ(von.used_addresses, live) << "step " << i << ": a cached block listed in use";
                EXPECT_TRUE(von.pool_free_adds_up && voff.pool_free_adds_up) << "step " << i;
                EXPECT_TRUE(von.packed_free_adds_up && voff.packed_free_adds_up) << "step " << i;
            }
        }
        ASSERT_TRUE(on.AllIntact(why)) << why;
        on.FreeEverything();
        off.FreeEverything();
        EXPECT_EQ(AllBlockCounters(on.heap), AllBlockCounters(off.heap));
        EXPECT_EQ(on.heap.pool->GetTotals().uiAllocations, 0u);
        EXPECT_EQ(on.heap.packed->GetStatistics().uiAllocations, 0u);
        // With nothing cached, nothing live holds a page either.
        EXPECT_EQ(off.heap.pool->GetTotals().uiPages + off.heap.packed->GetStatistics().uiPages, 0u);
        on.heap.pool->Trim();
        on.heap.packed->Trim();
        EXPECT_EQ(on.heap.pool->GetTotals().uiPages + on.heap.packed->GetStatistics().uiPages, 0u);
    }
}

TEST(AllocatorCaches, AFreedSmallBlockIsTheNextOfItsClassAndCountsAsFreeAtOnce) {
    Heap h(true);
    void* keep = h.pool->Malloc(40);
    void* a = h.pool->Malloc(40);
    void* b = h.pool->Malloc(40);
    h.pool->Free(a);
    h.pool->Free(b);
    const auto& c = h.pool->GetClass(PoolAllocator::ClassOf(40));
    EXPECT_EQ(c.stStats.uiAllocations, 1u);
    EXPECT_EQ(c.stStats.uiUsed, 48u);
    EXPECT_EQ(h.pool->GetCachedCount(PoolAllocator::ClassOf(40)), 2u);
    // Last in, first out; another class does not take them.
    void* other = h.pool->Malloc(20);
    EXPECT_NE(other, b);
    EXPECT_EQ(h.pool->Malloc(33), b);
    EXPECT_EQ(h.pool->Malloc(48), a);
    EXPECT_EQ(h.pool->GetCachedCount(PoolAllocator::ClassOf(40)), 0u);
    EXPECT_EQ(c.stStats.uiAllocations, 3u);
    for (void* p : {keep, a, b, other}) h.pool->Free(p);
}

TEST(AllocatorCaches, APageWithACachedBlockIsNeverCountedFull) {
    // 15 blocks of 256 bytes fill a page; freeing one of a full page goes to
    // the page (which leaves the full list), and the page fills again only
    // from its own free runs once the cache is empty.
    Heap h(true);
    std::vector<void*> blocks;
    for (int i = 0; i < 15; ++i) blocks.push_back(h.pool->Malloc(256));
    const auto& c = h.pool->GetClass(15);
    EXPECT_EQ(c.stStats.uiFullPages, 1u);
    h.pool->Free(blocks[3]);
    EXPECT_EQ(c.stStats.uiFullPages, 0u);
    EXPECT_EQ(h.pool->GetCachedCount(15), 0u);
    h.pool->Free(blocks[4]);  // the page has a free run now: cached
    EXPECT_EQ(h.pool->GetCachedCount(15), 1u);
    EXPECT_EQ(h.pool->Malloc(256), blocks[4]);
    EXPECT_EQ(h.pool->Malloc(256), blocks[3]);
    EXPECT_EQ(c.stStats.uiFullPages, 1u);
    EXPECT_EQ(c.stStats.uiPages, 1u);
    for (void* p : blocks) h.pool->Free(p);
}

TEST(AllocatorCaches, AnEmptiedGroupServesTheNextRequestOfItsPageCount) {
    Heap h(true);
    void* a = h.packed->Malloc(20000);  // a 5-page group of its own
    PackedAllocatorPage* g = PackedAllocator::GroupOf(a);
    ASSERT_EQ(g->uiPageCount, 5u);
    const PageManager::Statistics before = PageManager::GetInstance()->GetStatistics();
    h.packed->Free(a);
    EXPECT_EQ(h.packed->GetKeptGroups(), 1u);
    EXPECT_EQ(h.packed->GetKeptBytes(), 5u * 4096);
    // Its pages stay the allocator's, free: counted as pages, never as full.
    EXPECT_EQ(h.packed->GetStatistics().uiPages, 5u);
    EXPECT_EQ(h.packed->GetStatistics().uiFullPages, 0u);
    EXPECT_EQ(h.packed->GetStatistics().uiAllocations, 0u);
    EXPECT_EQ(PageManager::GetInstance()->GetStatistics().uiPagesGiven, before.uiPagesGiven);
    // A request of another page count makes a group of its own.
    void* other = h.packed->Malloc(30000);
    EXPECT_NE(PackedAllocator::GroupOf(other), g);
    EXPECT_EQ(h.packed->GetKeptGroups(), 1u);
    // One of the same count takes the kept group, laid out as a new one.
    void* b = h.packed->Malloc(19000);
    EXPECT_EQ(PackedAllocator::GroupOf(b), g);
    EXPECT_EQ(b, a);
    EXPECT_EQ(h.packed->GetKeptGroups(), 0u);
    EXPECT_EQ(h.packed->GetStatistics().uiPages, 5u + PackedAllocator::GroupOf(other)->uiPageCount);
    h.packed->Free(b);
    h.packed->Free(other);
}

// Run in a fresh process, where the page manager holds nothing of other tests.
void BoundsTrimAndClose() {
    PageManager* pm = PageManager::GetInstance();
    pm->SetKeptMetaPages(2);
    const PageManager::Statistics start = pm->GetStatistics();
    const uint32_t reserved = pm->GetReservedBytes();
    {
        Heap h(true);
        h.pool->SetCacheBound(8);
        h.packed->SetKeptBudget(64 * 1024);
        // A burst of frees in every class, and of groups of 5 pages (20 KB).
        std::vector<void*> small, large;
        for (uint32_t k = 0; k < PoolAllocator::kClassCount; ++k)
            for (int i = 0; i < 40; ++i) small.push_back(h.pool->Malloc(16 * (k + 1)));
        for (int i = 0; i < 10; ++i) large.push_back(h.packed->Malloc(20000));
        for (void* p : small) h.pool->Free(p);
        for (uint32_t k = 0; k < PoolAllocator::kClassCount; ++k) EXPECT_EQ(h.pool->GetCachedCount(k), 8u) << k;
        for (void* p : large) h.packed->Free(p);
        EXPECT_EQ(h.packed->GetKeptGroups(), 3u);
        EXPECT_EQ(h.packed->GetKeptBytes(), 3u * 5 * 4096);
        // The newest were kept, the older given back oldest first.
        std::set<void*> kept;
        for (int i = 0; i < 3; ++i) kept.insert(h.packed->Malloc(20000));
        EXPECT_EQ(kept, (std::set<void*>{large[7], large[8], large[9]}));
        for (void* p : kept) h.packed->Free(p);
        // A lower bound gives the excess back at once.
        h.pool->SetCacheBound(2);
        for (uint32_t k = 0; k < PoolAllocator::kClassCount; ++k) EXPECT_EQ(h.pool->GetCachedCount(k), 2u) << k;
        h.packed->SetKeptBudget(20 * 1024);
        EXPECT_EQ(h.packed->GetKeptGroups(), 1u);

        // Metapages: six runs of a whole metapage each, given back.
        memtest::PageOwner owner;
        std::vector<void*> runs;
        for (int i = 0; i < 6; ++i) runs.push_back(pm->AllocPages(&owner, 16));
        for (void* r : runs) pm->FreePages(&owner, r, 16);
        EXPECT_EQ(pm->GetKeptMetaPages(), 2u);
        // A kept metapage serves the next request like any other.
        void* again = pm->AllocPages(&owner, 16);
        EXPECT_EQ(pm->GetKeptMetaPages(), 1u);
        pm->FreePages(&owner, again, 16);
        pm->ReleaseOwner(&owner);
        EXPECT_EQ(pm->GetKeptMetaPages(), 2u);

        // Trim gives every cached block, kept group and kept metapage back.
        h.pool->Trim();
        h.packed->Trim();
        for (uint32_t k = 0; k < PoolAllocator::kClassCount; ++k) EXPECT_EQ(h.pool->GetCachedCount(k), 0u);
        EXPECT_EQ(h.packed->GetKeptGroups(), 0u);
        EXPECT_EQ(pm->GetKeptMetaPages(), 0u);
        EXPECT_EQ(h.pool->GetTotals().uiPages, 0u);
        EXPECT_EQ(h.packed->GetStatistics().uiPages, 0u);
        EXPECT_EQ(pm->GetStatistics().uiPages, start.uiPages);
        EXPECT_EQ(pm->GetReservedBytes(), reserved);

        // Close (FreeAll, as at exit) with caches full gives it all back too.
        for (int i = 0; i < 30; ++i) h.main->Free(h.main->Malloc(16 + 8 * i));
        h.main->Free(h.main->Malloc(20000));
        for (int i = 0; i < 3; ++i) h.main->Free(h.main->Malloc(100000));
        EXPECT_GT(h.pool->GetCachedCount(0) + h.packed->GetKeptGroups(), 0u);
        h.main->FreeAll();
        EXPECT_EQ(h.pool->GetCachedCount(0), 0u);
        EXPECT_EQ(h.packed->GetKeptGroups(), 0u);
    }
    const PageManager::Statistics end = pm->GetStatistics();
    EXPECT_EQ(end.uiPages, start.uiPages);
    EXPECT_EQ(end.uiPagesGiven, start.uiPagesGiven);
    EXPECT_EQ(end.uiRunsGiven, start.uiRunsGiven);
    EXPECT_EQ(pm->GetKeptMetaPages(), 0u);
    EXPECT_EQ(pm->GetReservedBytes(), reserved);
}

TEST(AllocatorCaches, KeptSpaceStaysWithinItsBoundsAndTrimAndCloseGiveItAllBack) {
    IN_FRESH_PROCESS(BoundsTrimAndClose());
}

TEST(AllocatorCaches, ABlockFreedOnOneThreadIsAllocatedOnAnother) {
    Heap h(true);
    std::vector<void*> freed;
    std::thread([&] {
        for (int i = 0; i < 8; ++i) freed.push_back(h.main->Malloc(72));
        for (void* p : freed) std::memset(p, 0x11, 72);
        for (void* p : freed) h.main->Free(p);
    }).join();
    std::vector<void*> taken;
    std::thread([&] {
        for (int i = 0; i < 8; ++i) {
            taken.push_back(h.main->Malloc(80));
            std::memset(taken.back(), 0x22, 80);
        }
    }).join();
    // The cache hands them over newest first.
    EXPECT_EQ(taken, std::vector<void*>(freed.rbegin(), freed.rend()));
    for (void* p : taken) h.main->Free(p);

    // Both at once: one thread allocates and fills blocks and hands them to
    // the other, which checks and frees them into the caches the first takes
    // its next blocks from.
    struct Handed {
        uint8_t* p;
        uint32_t size;
        uint8_t fill;
    };
    std::mutex lock;
    std::vector<Handed> queue;
    std::atomic<bool> done{false};
    std::atomic<int> damaged{0};
    std::thread producer([&] {
        std::mt19937 rng(7);
        for (int i = 0; i < 20000; ++i) {
            uint32_t size = rng() % 4 == 0 ? 300 + rng() % 30000 : 1 + rng() % 256;
            auto* p = static_cast<uint8_t*>(h.main->Malloc(size));
            if (!p) {
                ++damaged;
                continue;
            }
            auto fill = static_cast<uint8_t>(i);
            std::memset(p, fill, size);
            std::lock_guard g(lock);
            queue.push_back({p, size, fill});
        }
        done = true;
    });
    std::thread consumer([&] {
        for (;;) {
            bool finished = done.load();
            std::vector<Handed> mine;
            {
                std::lock_guard g(lock);
                mine.swap(queue);
            }
            if (mine.empty() && finished) break;
            for (const Handed& b : mine) {
                for (uint32_t i = 0; i < b.size; ++i)
                    if (b.p[i] != b.fill) {
                        ++damaged;
                        break;
                    }
                FreeToOwner(b.p);
            }
        }
    });
    producer.join();
    consumer.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(h.pool->GetTotals().uiAllocations, 0u);
    EXPECT_EQ(h.packed->GetStatistics().uiAllocations, 0u);
}

#if defined(QAR_ASAN)
TEST(AllocatorCaches, ADoubleFreeOfACachedBlockIsCaught) {
    // A cached block or a kept group is poisoned free memory, as a block
    // given back to its page is; a group given back has no owner any more.
    const char* const kPoisoned = "AddressSanitizer: use-after-poison";
    const struct {
        uint32_t size;
        bool caches;
        const char* report;
    } cases[] = {
        {16, true, kPoisoned},    {200, true, kPoisoned},   {16, false, kPoisoned},
        {1000, true, kPoisoned},  {20000, true, kPoisoned}, {1000, false, kPoisoned},
        {20000, false, "Unable to find an allocator owner for allocation at address: 0x"},
    };
    for (auto c : cases) {
        EXPECT_DEATH(
            {
                Heap h(c.caches);
                void* keeper = h.main->Malloc(c.size);
                void* p = h.main->Malloc(c.size);
                h.main->Free(p);
                h.main->Free(p);
                h.main->Free(keeper);
            },
            c.report)
            << c.size << (c.caches ? " cached" : " uncached");
    }
}
#endif

}  // namespace
