// Page runs, metapages and the page map that finds the owner of any block.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/memory/pagemanager.h"
#include "Extern/Base/common/src/base/memory/poolallocator.h"
#include "MemoryTestSupport.h"

namespace {

using memtest::PageOwner;

// Drives PageManager from outside: runs of pages are taken with AllocPages under a PageOwner, and
// the effect is read back through the metapage walk, the page map entries and the owner lookup.
// The manager is one shared singleton, so the tests that compare exact metapage layouts or byte
// counts do so in a fresh process, and the fatal cases run in a child that has to exit. The choice
// of a metapage is checked against a slow reference walk, after scripted and random histories. A
// run goes back with the owner and length it was taken with, except where a fatal error is the
// expected result.
struct MetaView {
    uint32_t pages, in_use;
    // Taken from the walk's own argument, not worked out from the two counts.
    bool full;
    std::vector<uint32_t> runs;  // free run lengths in address order
    // Borrowed address for comparisons; it must not be read once the metapage has been released.
    uint8_t* first;
};

// Copies the state out, so a snapshot does not follow later calls: take a new one after each
// AllocPages or FreePages. The order is that of the walk, and the tests rely on metas[1] being the
// metapage reserved second.
std::vector<MetaView> MetaPages() {
    std::vector<MetaView> out;
    PageManager::GetInstance()->ForEachMetaPage([&](MetaPage& m, bool full) {
        MetaView v{m.uiPageCount, m.uiPagesInUse, full, {}, m.pFirstPage};
        m.stFreeSpace.ForEachRun([&](void*, uint32_t len) {
            v.runs.push_back(len);
            return true;
        });
        out.push_back(v);
    });
    return out;
}

// One page makes the manager reserve 16 * 4096 = 0x10000 bytes. The run is cut from the front,
// which leaves a single free run of 15. The page behind it is PAGE_FREE, known to the map but
// without an owner.
TEST(PageManager, FirstPageComesFromOneSixteenPageMetapage) {
    IN_FRESH_PROCESS({
        PageOwner owner;
        PageManager* pm = PageManager::GetInstance();
        auto* run = static_cast<uint8_t*>(pm->AllocPages(&owner, 1));
        ASSERT_NE(run, nullptr);
        auto metas = MetaPages();
        ASSERT_EQ(metas.size(), 1u);
        EXPECT_EQ(metas[0].pages, 16u);
        EXPECT_EQ(metas[0].in_use, 1u);
        EXPECT_EQ(metas[0].first, run);
        EXPECT_EQ(metas[0].runs, std::vector<uint32_t>{15});
        EXPECT_EQ(pm->GetReservedBytes(), 0x10000u);
        EXPECT_EQ(pm->GetEntry(run)->GetState(), PAGE_GIVEN);
        EXPECT_EQ(pm->GetEntry(run + 4096)->GetState(), PAGE_FREE);
        EXPECT_EQ(pm->FindOwner(run), &owner);
        EXPECT_EQ(pm->FindOwner(run + 4096), nullptr);
        pm->FreePages(&owner, run, 1);
    });
}

// After the first page only 15 are free, so 17 need a second metapage. That one has 32 pages and
// keeps 32 - 17 = 15 free, the same tail length as the first.
TEST(PageManager, SeventeenPagesReserveThirtyTwo) {
    IN_FRESH_PROCESS({
        PageOwner owner;
        PageManager* pm = PageManager::GetInstance();
        void* a = pm->AllocPages(&owner, 1);
        void* b = pm->AllocPages(&owner, 17);  // the first metapage cannot hold it
        ASSERT_NE(b, nullptr);
        auto metas = MetaPages();
        ASSERT_EQ(metas.size(), 2u);
        EXPECT_EQ(metas[1].pages, 32u);
        EXPECT_EQ(metas[1].runs, std::vector<uint32_t>{15});
        EXPECT_EQ(pm->GetReservedBytes(), 0x10000u + 0x20000u);
        pm->FreePages(&owner, a, 1);
        pm->FreePages(&owner, b, 17);
    });
}

// A 16-page run fills its metapage, so giving it back leaves nothing in use. Both the first and
// the last page entry are read, since the whole range has to return to PAGE_UNTOUCHED and not just
// to PAGE_FREE.
TEST(PageManager, LastRunFreedReleasesItsMetapage) {
    IN_FRESH_PROCESS({
        PageOwner owner;
        PageManager* pm = PageManager::GetInstance();
        pm->SetKeptMetaPages(0);  // released at once, none kept
        auto* run = static_cast<uint8_t*>(pm->AllocPages(&owner, 16));
        ASSERT_EQ(MetaPages().size(), 1u);
        EXPECT_TRUE(MetaPages()[0].full);
        pm->FreePages(&owner, run, 16);
        EXPECT_TRUE(MetaPages().empty());
        EXPECT_EQ(pm->GetReservedBytes(), 0u);
        EXPECT_EQ(pm->GetEntry(run)->GetState(), PAGE_UNTOUCHED);
        EXPECT_EQ(pm->GetEntry(run + 15 * 4096)->GetState(), PAGE_UNTOUCHED);
        EXPECT_EQ(pm->GetStatistics().uiPagesGiven, 0u);
    });
}

// Runs of 2, 3 and 1 pages lie side by side in 16 pages. With a and b back, the front holds one
// run of 2 + 3 = 5, then comes c, then the untouched 16 - 6 = 10. A result of {2, 3, 10} would
// mean the merge failed.
TEST(PageManager, NeighbouringRunsFreedInEitherOrderBecomeOneRun) {
    for (bool reverse : {false, true}) {
        IN_FRESH_PROCESS({
            PageOwner owner;
            PageManager* pm = PageManager::GetInstance();
            auto* a = static_cast<uint8_t*>(pm->AllocPages(&owner, 2));
            auto* b = static_cast<uint8_t*>(pm->AllocPages(&owner, 3));
            auto* c = static_cast<uint8_t*>(pm->AllocPages(&owner, 1));  // keeps the metapage alive
            ASSERT_EQ(b, a + 2 * 4096);
            ASSERT_EQ(c, b + 3 * 4096);
            if (reverse) {
                // Here a is freed in front of a free run and has to join the one after it.
                pm->FreePages(&owner, b, 3);
                pm->FreePages(&owner, a, 2);
            } else {
                // Here b is freed behind a free run and has to join the one before it.
                pm->FreePages(&owner, a, 2);
                pm->FreePages(&owner, b, 3);
            }
            auto metas = MetaPages();
            ASSERT_EQ(metas.size(), 1u);
            EXPECT_EQ(metas[0].runs, (std::vector<uint32_t>{5, 10}));
        });
    }
}

TEST(PageManager, AnyAddressInsideAMultiPageRunHasTheRunsOwner) {
    PageOwner owner;
    PageManager* pm = PageManager::GetInstance();
    auto* run = static_cast<uint8_t*>(pm->AllocPages(&owner, 5));
    ASSERT_NE(run, nullptr);
    // The first byte, a byte in the fourth page (12388) and the last byte of the run (20479).
    for (size_t offset : {size_t{0}, size_t{4096 * 3 + 100}, size_t{5 * 4096 - 1}}) {
        EXPECT_EQ(FindAllocatorOwner(run + offset), &owner) << offset;
        EXPECT_EQ(pm->GetRunStart(run + offset), run) << offset;
    }
    pm->FreePages(&owner, run, 5);

    // The same through a real allocator: a block in the middle of a big group.
    zun::Allocator* packed = GetAllocatorByKind(1);
    // 200000 bytes span at least 49 pages, so offset 150000 is far from the page where the block
    // starts.
    auto* big = static_cast<uint8_t*>(packed->Malloc(200000));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(FindAllocatorOwner(big + 150000), packed);
    packed->Free(big);
}

// The reference for the metapage choice: every metapage with free pages, in
// serial order, and the first whose longest free run holds the request.
MetaPage* PlainWalk(uint32_t count) {
    MetaPage* found = nullptr;
    // The callback cannot stop the walk, so the test on found keeps the first hit. With longest
    // free runs of 5, 12 and 20, a request for 8 gives the second metapage. Null means that a new
    // metapage is needed.
    PageManager::GetInstance()->ForEachMetaPage([&](MetaPage& m, bool full) {
        if (!full && !found && m.stFreeSpace.GetLongest() >= count) found = &m;
    });
    return found;
}

// Starts of the free runs of a metapage that best fit a request: the
// shortest runs that hold it.
std::vector<uint8_t*> BestFitStarts(MetaPage* m, uint32_t count) {
    uint32_t best = 0xFFFFFFFF;
    std::vector<uint8_t*> starts;
    m->stFreeSpace.ForEachRun([&](void* p, uint32_t len) {
        // The strict comparison lets ties through to the push below. For free runs of 5, 8 and 5,
        // a request for 4 gives both runs of 5, and a request for 6 gives the run of 8.
        if (len >= count && len < best) {
            best = len;
            starts.clear();
        }
        if (len == best) starts.push_back(static_cast<uint8_t*>(p));
        return true;
    });
    return starts;
}

// -1 when there is no metapage.
int64_t HighestSerial() {
    // Signed and wider than the serial, so that -1 stays below serial 0 in the comparisons.
    int64_t serial = -1;
    PageManager::GetInstance()->ForEachMetaPage(
        [&](MetaPage& m, bool) { serial = std::max<int64_t>(serial, m.uiSerial); });
    return serial;
}

// A page-manager state as a script: n > 0 takes a run of n pages, -k gives
// back the k-th run taken (counting from 1). An empty script with a seed is
// a random churn.
struct PageState {
    const char* name;
    // Must not contain 0. In {16, 16, 16, -2, 4} the -2 gives back the second run of 16, whatever
    // was taken later.
    std::vector<int> script;
    // 0 means that the script is played as it stands.
    unsigned seed;
};

// Plays the script, compares the search alone for many sizes, then takes real runs for a few sizes
// and checks where they land. It returns void because the ASSERT macros need that.
void CheckMetaPageChoice(const PageState& state) {
    PageOwner owner;
    PageManager* pm = PageManager::GetInstance();
    std::vector<std::pair<void*, uint32_t>> runs;
    std::vector<int> script = state.script;
    // mt19937 gives the same sequence for the same seed, so a failing churn can be repeated.
    if (state.seed) {
        std::mt19937 rng(state.seed);
        int taken = 0;
        for (int i = 0; i < 400; ++i) {
            if (taken > 4 && rng() % 100 < 45) {
                // The value lies between -taken and -1, so the index below is in range. Runs given
                // back still count in taken, which is why the same run can be drawn twice.
                script.push_back(-1 - static_cast<int>(rng() % taken));
            } else {
                // One request in five is for 17 to 56 pages, more than a 16-page metapage holds;
                // the others are for 1 to 12.
                script.push_back(static_cast<int>(rng() % 5 == 0 ? 17 + rng() % 40 : 1 + rng() % 12));
                ++taken;
            }
        }
    }
    for (int op : script) {
        if (op > 0) {
            void* run = pm->AllocPages(&owner, static_cast<uint32_t>(op));
            ASSERT_NE(run, nullptr) << state.name;
            runs.emplace_back(run, op);
        } else {
            // A run already given back (random scripts) is skipped.
            auto& [run, count] = runs[static_cast<size_t>(-op - 1)];
            if (run) pm->FreePages(&owner, run, count);
            // The entry stays as a null mark, because erasing it would shift the numbers that
            // later steps use.
            run = nullptr;
        }
    }
    // Two nulls agree as well: neither search found room.
    for (uint32_t count = 1; count <= 70; ++count)
        EXPECT_EQ(pm->FindMetaPageFor(count), PlainWalk(count)) << state.name << ", " << count << " pages";
    for (uint32_t count : {1u, 2u, 3u, 5u, 8u, 13u, 17u, 33u}) {
        MetaPage* expected = PlainWalk(count);
        // The candidates and the newest serial must be read before AllocPages, which changes both.
        // They are read again for each size, as the previous size may have added a metapage.
        std::vector<uint8_t*> starts = expected ? BestFitStarts(expected, count) : std::vector<uint8_t*>{};
        int64_t newest = HighestSerial();
        auto* run = static_cast<uint8_t*>(pm->AllocPages(&owner, count));
        ASSERT_NE(run, nullptr);
        if (expected) {
            // Any of the equally short runs is accepted; the test does not fix which tie wins.
            EXPECT_NE(std::find(starts.begin(), starts.end(), run), starts.end())
                << state.name << ", " << count << " pages";
        } else {
            // A new metapage, younger than every other.
            MetaPage* holder = nullptr;
            pm->ForEachMetaPage([&](MetaPage& m, bool) {
                // The range is half open: pEnd is the first address behind the metapage.
                if (m.pFirstPage <= run && run < m.pEnd) holder = &m;
            });
            ASSERT_NE(holder, nullptr);
            EXPECT_GT(static_cast<int64_t>(holder->uiSerial), newest) << state.name << ", " << count << " pages";
            EXPECT_EQ(holder->pFirstPage, run);
        }
        pm->FreePages(&owner, run, count);
    }
    for (auto& [run, count] : runs)
        if (run) pm->FreePages(&owner, run, count);
}

TEST(PageManager, SearchPicksTheSameMetapageAndRunAsAWalkInSerialOrder) {
    const PageState states[] = {
        {"no metapage", {}, 0},
        {"one metapage, free runs of 5 and 2", {3, 5, 2, 6, -2}, 0},
        {"full, partly free and large metapages", {16, 10, 3, 40, 2, -3}, 0},
        {"released and re-created metapages", {16, 16, 16, -2, 4, 20, -1, 7}, 0},
        {"longest runs growing with the serial", {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3}, 0},
        {"longest runs shrinking with the serial", {1, 2, 3, 20, 40, 4, 60, -1, -3, -5, 2, -7}, 0},
        {"random churn", {}, 77},
        {"another random churn", {}, 2024},
    };
    for (const PageState& state : states) IN_FRESH_PROCESS(CheckMetaPageChoice(state));
}

TEST(PageManager, FreeOfAnUnownedAddressIsFatal) {
    // Each case ends the process with exit code -1 after the fatal error; none
    // may read outside the page map.
    static int on_stack_substitute;
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the variable whose
        // address they return has to be static.
        void* (*make)();
    } cases[] = {
        {"outside the arena", [] { return static_cast<void*>(&on_stack_substitute); }},
        {"block of the static allocator", [] { return GetStaticAllocatorCached()->Malloc(32); }},
        {"page given back", [] {
             auto* pool = static_cast<PoolAllocator*>(GetAllocatorByKind(0));
             pool->SetCacheBound(0);
             // Sits in another size class, so the 16-byte page empties and goes back while its
             // metapage still has a page in use.
             void* keep = pool->Malloc(64);
             void* p = pool->Malloc(16);
             pool->Free(p);
             (void)keep;
             return p;
         }},
        {"released metapage", [] {
             auto* pool = static_cast<PoolAllocator*>(GetAllocatorByKind(0));
             pool->SetCacheBound(0);
             // No block is kept in this case, so that the metapage can go together with its last
             // page.
             PageManager::GetInstance()->SetKeptMetaPages(0);
             void* p = pool->Malloc(16);
             pool->Free(p);
             return p;
         }},
        {"arena end", [] {
             plat::VmReserveArena();
             return static_cast<void*>(plat::VmArenaBase() + plat::VmArenaSize() - 1);
         }},
    };
    for (const Case& c : cases) {
        // The make function runs inside the child, so the parent's allocators are left as they
        // were. Exit code -1 is seen as 255, its low eight bits.
        EXPECT_EXIT(FreeToOwner(c.make()), ::testing::ExitedWithCode(255),
                    "Unable to find an allocator owner for allocation at address: 0x")
            << c.name;
    }
}

TEST(PageManager, FreeOfARunInNoMetapageIsFatal) {
    PageOwner owner;
    int outside = 0;
    EXPECT_EXIT(PageManager::GetInstance()->FreePages(&owner, &outside, 2), ::testing::ExitedWithCode(255),
                "Unable to find the metapage containing page 0x[0-9A-F]{8} \\[Length: 2\\] in the metapage manager!");
}

TEST(PageManager, FreeOfARunReachingPastItsMetapageIsFatal) {
    // This style starts the test program anew for the child instead of only forking, so metapages
    // left by earlier tests cannot come between the two needed here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two metapages side by side (16 and 32 pages), then runs that start
    // inside the arena but are not wholly inside one metapage.
    struct Case {
        const char* name;
        uint8_t* (*make)(uint8_t* small, uint8_t* large);
        uint32_t count;
    } cases[] = {
        {"across the end of the first metapage", [](uint8_t* small, uint8_t*) { return small + 15 * 4096; }, 2},
        {"past the end of the last metapage", [](uint8_t*, uint8_t* large) { return large + 32 * 4096; }, 1},
        {"longer than the metapage", [](uint8_t* small, uint8_t*) { return small; }, 17},
        {"no pages", [](uint8_t* small, uint8_t*) { return small; }, 0},
        {"in the page map", [](uint8_t*, uint8_t*) { return plat::VmArenaBase(); }, 1},
        {"in a released metapage", [](uint8_t*, uint8_t*) {
             PageManager::GetInstance()->SetKeptMetaPages(0);
             PageOwner other;
             // The two neighbours are full, so 20 pages need a metapage of their own, which is
             // released again by the next line.
             auto* gone = static_cast<uint8_t*>(PageManager::GetInstance()->AllocPages(&other, 20));
             PageManager::GetInstance()->FreePages(&other, gone, 20);
             return gone + 4096;
         }, 1},
    };
    for (const Case& c : cases) {
        // Exit code 3 separates a failed setup from the expected 255, so a layout that is not side
        // by side fails the test.
        EXPECT_EXIT(
            {
                PageOwner owner;
                PageManager* pm = PageManager::GetInstance();
                auto* small = static_cast<uint8_t*>(pm->AllocPages(&owner, 16));
                auto* large = static_cast<uint8_t*>(pm->AllocPages(&owner, 32));
                if (!small || !large || large != small + 16 * 4096) std::exit(3);  // not side by side
                pm->FreePages(&owner, c.make(small, large), c.count);
            },
            ::testing::ExitedWithCode(255), "Unable to find the metapage containing page 0x[0-9A-F]{8}")
            << c.name;
    }
    // The same neighbours give back exactly their own runs.
    IN_FRESH_PROCESS({
        PageOwner owner;
        PageManager* pm = PageManager::GetInstance();
        pm->SetKeptMetaPages(0);
        auto* small = static_cast<uint8_t*>(pm->AllocPages(&owner, 16));
        auto* large = static_cast<uint8_t*>(pm->AllocPages(&owner, 32));
        ASSERT_EQ(large, small + 16 * 4096);
        pm->FreePages(&owner, large, 32);
        EXPECT_EQ(pm->GetEntry(large)->GetState(), PAGE_UNTOUCHED);
        EXPECT_EQ(pm->GetEntry(small)->GetState(), PAGE_GIVEN);
        pm->FreePages(&owner, small, 16);
        EXPECT_EQ(pm->GetReservedBytes(), 0u);
    });
}

}  // namespace
