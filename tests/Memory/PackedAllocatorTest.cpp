// The packed allocator: block lengths, page groups and their trees, coalescing
// and realloc; and the hybrid main allocator that routes between the two.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/memory/hybridallocator.h"
#include "Extern/Base/common/src/base/memory/packedallocator.h"
#include "Extern/Base/common/src/base/memory/pagemanager.h"
#include "Extern/Base/common/src/base/memory/poolallocator.h"
#include "MemoryTestSupport.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// No emptied group is kept: these are the rules of groups given back at once.
struct FreshPacked {
    FreshPacked() : packed(static_cast<PackedAllocator*>(CreatePackedAllocator("TestPacked", 256))) {
        packed->SetKeptBudget(0);
    }
    ~FreshPacked() { delete packed; }
    static uint32_t DataSize(void* p) { return (static_cast<PackedBlockHeader*>(p) - 1)->uiDataSize; }
    PackedAllocator* packed;
};

TEST(PackedAllocator, BlockLengthsAndGroupSizes) {
    FreshPacked f;
    const struct {
        uint32_t request, data_size, pages;
    } cases[] = {
        {1, 32, 4},          {24, 32, 4},          {257, 272, 4},       {3952, 3952, 4},
        {12161, 12176, 4},   {16256, 16256, 5},    {200000, 200000, 49},
    };
    for (auto c : cases) {
        void* p = f.packed->Malloc(c.request);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(FreshPacked::DataSize(p), c.data_size) << c.request;
        EXPECT_EQ(PackedAllocator::GroupOf(p)->uiPageCount, c.pages) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        std::memset(p, 0xAB, c.request);
        f.packed->Free(p);
    }
    EXPECT_EQ(f.packed->GetStatistics().uiPages, 0u);
}

TEST(PackedAllocator, AHugeGroupGoesStraightToTheFullTree) {
    FreshPacked f;
    void* p = f.packed->Malloc(200000);
    PackedAllocatorPage* g = PackedAllocator::GroupOf(p);
    EXPECT_TRUE(f.packed->IsFiledFull(g));
    EXPECT_EQ(f.packed->GetStatistics().uiFullPages, 49u);
    // Its spare room serves nobody: a small request makes a group of its own.
    void* q = f.packed->Malloc(300);
    EXPECT_NE(PackedAllocator::GroupOf(q), g);
    f.packed->Free(p);
    f.packed->Free(q);
    EXPECT_EQ(f.packed->GetStatistics().uiFullPages, 0u);
}

TEST(PackedAllocator, GroupsMoveBetweenTreesAroundTheThreshold) {
    FreshPacked f;
    // A 4-page group holds 16256 bytes; fill it to leave a run of 256 bytes.
    void* a = f.packed->Malloc(14976);  // a block of 14992 bytes
    void* b = f.packed->Malloc(992);    // and one of 1008
    PackedAllocatorPage* g = PackedAllocator::GroupOf(a);
    ASSERT_EQ(PackedAllocator::GroupOf(b), g);
    EXPECT_EQ(g->uiLongest, 256u);
    EXPECT_TRUE(f.packed->IsFiledFull(g));
    EXPECT_EQ(f.packed->GetStatistics().uiFullPages, 4u);
    f.packed->Free(b);  // a run of 1264 bytes forms: back to the available tree
    EXPECT_FALSE(f.packed->IsFiledFull(g));
    EXPECT_EQ(g->uiLongest, 1264u);
    EXPECT_EQ(f.packed->GetStatistics().uiFullPages, 0u);
    f.packed->Free(a);
    EXPECT_EQ(PageManager::GetInstance()->FindOwner(g), nullptr);  // all pages given back
}

TEST(PackedAllocator, TheTightestGroupServes) {
    FreshPacked f;
    // Two groups with longest runs of about 8 KB and 2 KB.
    void* a1 = f.packed->Malloc(8000);
    void* b1 = f.packed->Malloc(14000);
    PackedAllocatorPage* ga = PackedAllocator::GroupOf(a1);
    PackedAllocatorPage* gb = PackedAllocator::GroupOf(b1);
    ASSERT_NE(ga, gb);
    void* p = f.packed->Malloc(1500);
    EXPECT_EQ(PackedAllocator::GroupOf(p), gb);
    void* q = f.packed->Malloc(4000);
    EXPECT_EQ(PackedAllocator::GroupOf(q), ga);
    for (void* x : {a1, b1, p, q}) f.packed->Free(x);
}

TEST(PackedAllocator, AmongGroupsOfEqualRunsTheWayEachWasFiledDecides) {
    // Each new 4-page group is filed with its whole area and re-filed after
    // its first block: lowered in place when no group's run lies between the
    // two lengths (it stays behind the groups of its new length), re-inserted
    // otherwise (before them). The first group in that order serves.
    // Blocks of 12992 bytes leave runs of 3248, of 11984 runs of 4256.
    const struct {
        const char* name;
        std::vector<uint32_t> sizes;
        uint32_t probe;  // 1000 fits every run; 4000 only runs of 4256
        size_t serving;  // index of the block whose group takes the probe
    } cases[] = {
        {"lowered in place, behind its equal", {12992, 12992}, 1000, 0},
        {"three lowered in place", {12992, 12992, 12992}, 1000, 0},
        {"re-inserted past a longer run, before its equal", {12992, 11984, 12992}, 1000, 2},
        {"both re-inserted", {11984, 12992, 12992}, 1000, 2},
        {"lowered in place behind a shorter re-inserted run", {11984, 12992, 11984}, 4000, 0},
        {"lowered in place, then one re-inserted", {11984, 11984, 12992}, 4000, 0},
    };
    for (const auto& c : cases) {
        FreshPacked f;
        std::vector<void*> blocks;
        for (uint32_t size : c.sizes) {
            blocks.push_back(f.packed->Malloc(size));
            ASSERT_NE(blocks.back(), nullptr) << c.name;
        }
        for (size_t i = 0; i + 1 < blocks.size(); ++i)
            ASSERT_NE(PackedAllocator::GroupOf(blocks[i]), PackedAllocator::GroupOf(blocks.back())) << c.name;
        void* probe = f.packed->Malloc(c.probe);
        EXPECT_EQ(PackedAllocator::GroupOf(probe), PackedAllocator::GroupOf(blocks[c.serving])) << c.name;
        f.packed->Free(probe);
        for (void* b : blocks) f.packed->Free(b);
        EXPECT_EQ(f.packed->GetStatistics().uiPages, 0u) << c.name;
    }
}

TEST(PackedAllocator, NeighbouringBlocksMergeInEitherOrder) {
    for (bool reverse : {false, true}) {
        FreshPacked f;
        void* a = f.packed->Malloc(500);
        void* b = f.packed->Malloc(700);
        void* c = f.packed->Malloc(100);  // keeps the group alive
        PackedAllocatorPage* g = PackedAllocator::GroupOf(a);
        uint32_t before = g->stFreeSpace.GetRunCount();
        f.packed->Free(reverse ? b : a);
        f.packed->Free(reverse ? a : b);
        EXPECT_EQ(g->stFreeSpace.GetRunCount(), before + 1) << reverse;
        std::vector<uint32_t> runs;
        g->stFreeSpace.ForEachRun([&](void*, uint32_t len) {
            runs.push_back(len);
            return true;
        });
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0], 512u + 16 + 720u) << reverse;  // both blocks with their headers
        f.packed->Free(c);
    }
}

TEST(PackedAllocator, ReallocKeepsOrMovesByTheRoundedSize) {
    FreshPacked f;
    const struct {
        uint32_t to;
        bool same;
    } cases[] = {{300, false}, {272, true}, {200, true}, {137, true}, {100, false}};
    for (auto c : cases) {
        auto* p = static_cast<uint8_t*>(f.packed->Malloc(257));  // data size 272
        for (int i = 0; i < 257; ++i) p[i] = static_cast<uint8_t>(i * 7);
        auto* q = static_cast<uint8_t*>(f.packed->Realloc(p, c.to));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q == p, c.same) << c.to;
        for (uint32_t i = 0; i < std::min(257u, c.to); ++i) ASSERT_EQ(q[i], static_cast<uint8_t>(i * 7));
        f.packed->Free(q);
    }
    // The debug form throws where the plain one returns null.
    void* p = f.packed->Malloc(64);
    EXPECT_EQ(f.packed->Realloc(p, 0xFFFFFF00u), nullptr);
    EXPECT_THROW(f.packed->ReallocDebug(p, 0xFFFFFF00u, 0, "here", 1), zun::MemoryException);
    f.packed->Free(p);
}

// The report of blocks still in use walks every group of both trees and the
// free runs inside them; with many groups, holes and huge groups alive it must
// list exactly the live blocks (and, under the sanitizer, read no free space).
TEST(PackedAllocator, ReportListsEveryLiveBlockOfManyGroups) {
    FreshPacked f;
    std::vector<void*> live;
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        uint32_t size = i % 500 == 0 ? 20000 + (seed >> 20) : 16 + (seed >> 16) % 3000;
        live.push_back(f.packed->Malloc(size));
        ASSERT_NE(live.back(), nullptr);
    }
    std::vector<void*> kept;
    for (size_t i = 0; i < live.size(); ++i) {
        if (i % 3 == 1)
            f.packed->Free(live[i]);
        else
            kept.push_back(live[i]);
    }
    memtest::Capture cap;
    f.packed->DumpStatistics(STATS_ALLOCATIONS | STATS_FREELISTS, nullptr, nullptr, &cap.writer, nullptr);
    const std::string& out = cap.source.text;
    for (void* p : kept) {
        char line[32];
        std::snprintf(line, sizeof line, "0x%08X\t", plat::ToEngineAddress(p));
        ASSERT_NE(out.find(line), std::string::npos) << line;
    }
    size_t listed = 0;
    for (size_t at = out.find("Number of allocations: "); at != std::string::npos;
         at = out.find("Number of allocations: ", at + 1))
        listed += std::strtoul(out.c_str() + at + 23, nullptr, 10);
    EXPECT_EQ(listed, kept.size());
    for (void* p : kept) f.packed->Free(p);
}

TEST(HybridAllocator, RoutesBySizeRoundedTo16) {
    zun::Allocator* main = GetMainGameAllocator();
    zun::Allocator* pool = GetAllocatorByKind(0);
    zun::Allocator* packed = GetAllocatorByKind(1);
    const struct {
        uint32_t size;
        zun::Allocator* owner;
    } cases[] = {{0, pool}, {1, pool}, {241, pool}, {256, pool}, {257, packed}, {70000, packed}};
    for (auto c : cases) {
        void* p = main->Malloc(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(FindAllocatorOwner(p), c.owner) << c.size;
        main->Free(p);
    }
    EXPECT_EQ(main->GetMaxAllocSize(), 0xFFFFFFFFu);
    EXPECT_EQ(main->Malloc(0xFFFFFFF9u), nullptr);  // would round past 32 bits
}

TEST(HybridAllocator, ReallocMovesBlocksBetweenItsParts) {
    zun::Allocator* main = GetMainGameAllocator();
    zun::Allocator* pool = GetAllocatorByKind(0);
    zun::Allocator* packed = GetAllocatorByKind(1);

    auto* p = static_cast<uint8_t*>(main->Malloc(100));  // 112-byte pool block
    for (int i = 0; i < 112; ++i) p[i] = static_cast<uint8_t>(i + 3);
    auto* q = static_cast<uint8_t*>(main->Realloc(p, 1000));
    EXPECT_EQ(FindAllocatorOwner(q), packed);
    for (int i = 0; i < 112; ++i) ASSERT_EQ(q[i], static_cast<uint8_t>(i + 3));

    for (int i = 0; i < 1000; ++i) q[i] = static_cast<uint8_t>(i * 5);
    auto* r = static_cast<uint8_t*>(main->Realloc(q, 100));
    EXPECT_EQ(FindAllocatorOwner(r), pool);
    EXPECT_EQ(PoolAllocatorPage::Of(r)->uiBlockSize, 112u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(r[i], static_cast<uint8_t>(i * 5));
    main->Free(r);
    void* fresh = main->Realloc(nullptr, 40);
    EXPECT_EQ(FindAllocatorOwner(fresh), pool);
    main->Free(fresh);
}

TEST(HybridAllocator, APoolBlockMovesToPackedWhenThePoolHasNoPage) {
    zun::Allocator* main = GetMainGameAllocator();
    zun::Allocator* packed = GetAllocatorByKind(1);
    // No cached 256-byte block either: the pool has nothing to serve 250 bytes.
    static_cast<PoolAllocator*>(GetAllocatorByKind(0))->Trim();
    void* keep = packed->Malloc(300);   // a group with room, taken before the arena is full
    auto* p = static_cast<uint8_t*>(main->Malloc(20));
    std::memcpy(p, "twenty bytes of data", 20);
    {
        memtest::ArenaHog hog;
        // 250 bytes belong to the pool's largest class, which has no page.
        auto* q = static_cast<uint8_t*>(main->Realloc(p, 250));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(FindAllocatorOwner(q), packed);
        EXPECT_EQ(std::memcmp(q, "twenty bytes of data", 20), 0);
        p = q;
    }
    main->Free(p);
    packed->Free(keep);
}

TEST(HybridAllocator, DumpWithFlags0x20WritesNothing) {
    memtest::Capture cap;
    GetMainGameAllocator()->DumpStatistics(0x21, nullptr, nullptr, &cap.writer, "header");
    cap.writer.Flush();
    EXPECT_EQ(cap.source.text, "");
    GetMainGameAllocator()->DumpStatistics(0x4, nullptr, nullptr, &cap.writer, nullptr);
    EXPECT_NE(cap.source.text, "");
}

TEST(HybridAllocator, StaticBlocksAreNotOwnedByAnyone) {
    EXPECT_EXIT(GetMainGameAllocator()->Free(GetStaticAllocatorCached()->Malloc(64)),
                ::testing::ExitedWithCode(255), "Unable to find an allocator owner");
}

}  // namespace
