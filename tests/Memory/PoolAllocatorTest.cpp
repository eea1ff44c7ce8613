// The pool allocator: size classes, pages of one block size, realloc rules.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/memory/pagemanager.h"
#include "Extern/Base/common/src/base/memory/poolallocator.h"
#include "MemoryTestSupport.h"

namespace {

// A pool of its own, so that counts start from zero. Its cache of freed
// blocks is off: these are the rules of the pages themselves.
struct FreshPool {
    FreshPool() : pool(static_cast<PoolAllocator*>(CreatePoolAllocator())) { pool->SetCacheBound(0); }
    ~FreshPool() { delete pool; }
    uint32_t BlockSize(void* p) { return PoolAllocatorPage::Of(p)->uiBlockSize; }
    PoolAllocator* pool;
};

TEST(PoolAllocator, RequestsGoToTheSmallestSufficientClass) {
    FreshPool f;
    const struct {
        uint32_t request, block;
    } cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {100, 112}, {241, 256}, {255, 256}, {256, 256}};
    for (auto c : cases) {
        void* p = f.pool->Malloc(c.request);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(f.BlockSize(p), c.block) << c.request;
        EXPECT_EQ(PoolAllocatorPage::Of(p)->uiCapacity, 4064 / c.block) << c.request;
        f.pool->Free(p);
    }
    EXPECT_EQ(f.pool->Malloc(257), nullptr);  // outside the pool's contract, never an overrun
}

TEST(PoolAllocator, A16BytePageHolds254BlocksThenASecondPageIsTaken) {
    FreshPool f;
    std::vector<void*> blocks;
    for (int i = 0; i < 254; ++i) blocks.push_back(f.pool->Malloc(16));
    const auto& c = f.pool->GetClass(0);
    EXPECT_EQ(c.stStats.uiPages, 1u);
    EXPECT_EQ(c.stStats.uiFullPages, 1u);
    EXPECT_EQ(c.pPartialHead, nullptr);
    EXPECT_EQ(c.pFullHead, PoolAllocatorPage::Of(blocks[0]));
    // Every block of the page is distinct and in the page's block area.
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(PoolAllocatorPage::Of(blocks[i]), PoolAllocatorPage::Of(blocks[0]));
        std::memset(blocks[i], static_cast<int>(i), 16);
    }
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(static_cast<uint8_t*>(blocks[i])[15], static_cast<uint8_t>(i));
    void* next = f.pool->Malloc(16);
    EXPECT_NE(PoolAllocatorPage::Of(next), PoolAllocatorPage::Of(blocks[0]));
    EXPECT_EQ(c.stStats.uiPages, 2u);
    // Freeing one block of the full page brings it back to the partial list,
    // without releasing it.
    f.pool->Free(blocks[10]);
    EXPECT_EQ(c.stStats.uiFullPages, 0u);
    EXPECT_EQ(c.stStats.uiPages, 2u);
    EXPECT_EQ(f.pool->Malloc(16), static_cast<void*>(static_cast<uint8_t*>(next) + 16));  // the partial list head
}

TEST(PoolAllocator, FreeingTheLastBlockOfAPageGivesThePageBack) {
    FreshPool f;
    void* a = f.pool->Malloc(48);
    void* b = f.pool->Malloc(48);
    auto* page = PoolAllocatorPage::Of(a);
    PageManager* pm = PageManager::GetInstance();
    EXPECT_EQ(pm->FindOwner(page), f.pool);
    f.pool->Free(a);
    EXPECT_EQ(pm->FindOwner(page), f.pool);
    f.pool->Free(b);
    EXPECT_EQ(pm->FindOwner(page), nullptr);
    EXPECT_EQ(f.pool->GetClass(2).stStats.uiPages, 0u);
    EXPECT_EQ(f.pool->GetClass(2).stStats.uiPeakPages, 1u);
}

TEST(PoolAllocator, ReallocKeepsTheBlockWithinItsClassAndMovesAcross) {
    FreshPool f;
    const struct {
        uint32_t from, to;
        bool same;
        uint32_t block;
    } cases[] = {
        {64, 60, true, 64},   {64, 40, true, 64},  {64, 20, true, 64},  // 20 rounds to 32: not below half
        {64, 16, false, 16},  {64, 70, false, 80}, {16, 1, true, 16},   // the smallest class never shrinks
        {256, 112, false, 112}, {256, 128, true, 256},  // 128 is exactly half: kept
    };
    for (auto c : cases) {
        auto* p = static_cast<uint8_t*>(f.pool->Malloc(c.from));
        for (uint32_t i = 0; i < c.from; ++i) p[i] = static_cast<uint8_t>(i);
        auto* q = static_cast<uint8_t*>(f.pool->Realloc(p, c.to));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q == p, c.same) << c.from << "->" << c.to;
        EXPECT_EQ(f.BlockSize(q), c.block) << c.from << "->" << c.to;
        for (uint32_t i = 0; i < std::min(c.from, c.to); ++i) ASSERT_EQ(q[i], static_cast<uint8_t>(i));
        f.pool->Free(q);
    }
    EXPECT_EQ(f.pool->GetTotals().uiAllocations, 0u);
    EXPECT_EQ(f.pool->Realloc(f.pool->Malloc(64), 300), nullptr);  // cannot grow past the pool
}

TEST(PoolAllocator, WithoutPagesALargerClassServes) {
    FreshPool f;
    void* big = f.pool->Malloc(200);  // leaves a page of 208-byte blocks with room
    {
        memtest::ArenaHog hog;
        void* p = f.pool->Malloc(16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(f.BlockSize(p), 208u);
        EXPECT_EQ(f.pool->GetClass(12).stStats.uiAllocations, 2u);
        f.pool->Free(p);
        // Nothing left anywhere: the warning, then null.
        std::vector<void*> rest;
        while (void* q = f.pool->Malloc(200)) rest.push_back(q);
        EXPECT_EQ(rest.size(), 4064u / 208 - 1);
        EXPECT_EQ(f.pool->Malloc(16), nullptr);
        for (void* q : rest) f.pool->Free(q);
    }
    f.pool->Free(big);
}

TEST(PoolAllocator, MoveToCopiesOnlyThePoolBlock) {
    FreshPool f;
    zun::Allocator* packed = GetAllocatorByKind(1);
    auto* p = static_cast<uint8_t*>(f.pool->Malloc(100));  // a 112-byte block
    for (int i = 0; i < 112; ++i) p[i] = static_cast<uint8_t>(i + 1);
    auto* q = static_cast<uint8_t*>(f.pool->MoveTo(packed, p, 1000));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(FindAllocatorOwner(q), packed);
    for (int i = 0; i < 112; ++i) ASSERT_EQ(q[i], static_cast<uint8_t>(i + 1));
    EXPECT_EQ(f.pool->GetTotals().uiAllocations, 0u);
    packed->Free(q);
}

}  // namespace
