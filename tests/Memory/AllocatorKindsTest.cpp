// The registry of allocators by kind, creation and destruction, and the
// front-end operations every caller uses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Extern/Base/common/src/base/clock.h"
#include "Extern/Base/common/src/base/errormanager.h"
#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/memory/packedallocator.h"
#include "Extern/Base/common/src/base/memory/poolallocator.h"
#include "MemoryTestSupport.h"

namespace {

TEST(AllocatorKinds, KindsWithoutAllocatorGiveNull) {
    // 3 is a gap between the kinds in use, 5 and 1000 lie above them and -1 below. Both getters
    // must answer null for each, so an index has to be checked before the table is read.
    for (int32_t kind : {3, 5, -1, 1000}) {
        EXPECT_EQ(GetAllocatorByKind(kind), nullptr) << kind;
        EXPECT_EQ(GetAllocatorByKindCached(kind), nullptr) << kind;
    }
}

TEST(AllocatorKinds, MainAllocatorFirstCreatesStaticPoolAndPackedInThatOrder) {
    // The opening checks need all four slots still null, which fails once anything in the process
    // has asked for an allocator. One request for kind 2 then fills slots 0, 1 and 4 as well. The
    // order of creation is read from the category numbers, which rise as categories are
    // registered, and a second request must add no category.
    IN_FRESH_PROCESS({
        for (int k : {0, 1, 2, 4}) ASSERT_EQ(g_apAllocatorByKind[k].load(), nullptr);
        zun::Allocator* main = GetAllocatorByKind(2);
        ASSERT_NE(main, nullptr);
        zun::Allocator* pool = g_apAllocatorByKind[0].load();
        zun::Allocator* packed = g_apAllocatorByKind[1].load();
        ASSERT_NE(g_apAllocatorByKind[4].load(), nullptr);
        ASSERT_NE(pool, nullptr);
        ASSERT_NE(packed, nullptr);
        // Categories are registered as the allocators are built.
        ErrorManager* em = ErrorManager::GetInstance();
        EXPECT_STREQ(em->GetCategory(pool->GetErrorCategory()).szName, "PoolAllocator-");
        EXPECT_STREQ(em->GetCategory(packed->GetErrorCategory()).szName, "BigAlloc");
        EXPECT_LT(em->FindCategory("Memory"), pool->GetErrorCategory());
        EXPECT_LT(pool->GetErrorCategory(), packed->GetErrorCategory());
        EXPECT_EQ(em->GetCategory(em->FindCategory("Memory")).iParent, em->FindCategory("Base"));
        EXPECT_EQ(em->GetCategory(pool->GetErrorCategory()).iParent, em->FindCategory("Memory"));
        EXPECT_EQ(em->GetCategory(pool->GetErrorCategory()).uiOptionCount, 3u);
        int categories = em->GetCategoryCount();
        EXPECT_EQ(GetAllocatorByKind(2), main);
        EXPECT_EQ(GetMainGameAllocator(), main);
        EXPECT_EQ(em->GetCategoryCount(), categories);
    });
}

TEST(AllocatorKinds, AtExitTheyGoInReverseOrderAndReportLiveBlocks) {
    // Blocks left live are listed by the packed allocator, then by the pool
    // (reverse order of creation); the process still ends cleanly.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary again for the child, so the allocators are built
    // there. std::exit is needed because it runs the exit-time destruction that prints the
    // reports. The 24-byte block appears under the 32-byte pool, and the pattern also fixes the
    // order of the two dumps.
    EXPECT_EXIT(
        {
            zun::Allocator* main = GetMainGameAllocator();
            main->Malloc(24);
            main->Malloc(1000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "Dumping page statistics for PackedAllocator.*End of page statistics.*Dumping allocations for "
        "PoolAllocator.*Pool: 32 bytes");
}

TEST(AllocatorKinds, FreeToOwnerOfNullDoesNothing) {
    FreeToOwner(nullptr);
    DeallocateToOwner{}(nullptr);
    SUCCEED();
}

TEST(AllocatorKinds, BlocksOfPoolAndPackedGoBackThroughAnyFreePath) {
    auto* pool = static_cast<PoolAllocator*>(GetAllocatorByKind(0));
    auto* packed = static_cast<PackedAllocator*>(GetAllocatorByKind(1));
    zun::Allocator* main = GetMainGameAllocator();
    // The allocators are shared by the tests in this process and may already hold blocks, so the
    // counts are compared with their starting values and not with 0.
    uint32_t pool_before = pool->GetTotals().uiAllocations;
    uint32_t packed_before = packed->GetStatistics().uiAllocations;
    void* a = pool->Malloc(40);
    void* b = packed->Malloc(4000);
    void* c = pool->Malloc(40);
    void* d = packed->Malloc(4000);
    EXPECT_EQ(FindAllocatorOwner(a), pool);
    EXPECT_EQ(FindAllocatorOwner(b), packed);
    // One block of each allocator goes back through FreeToOwner and the other through the main
    // allocator, which must accept blocks it did not hand out itself and pass them to their owner.
    FreeToOwner(a);
    FreeToOwner(b);
    main->Free(c);
    main->Free(d);
    EXPECT_EQ(pool->GetTotals().uiAllocations, pool_before);
    EXPECT_EQ(packed->GetStatistics().uiAllocations, packed_before);
}

TEST(AllocatorKinds, ThrowingFormsReportNotEnoughMemory) {
    zun::Allocator* main = GetMainGameAllocator();
    try {
        // 0xFFFFFF00 is 256 bytes short of 2^32, a request that cannot be met. FAIL returns from
        // the test without throwing, so the handler below does not swallow it.
        zun::Allocator::MallocOrThrow(main, 0xFFFFFF00u);
        FAIL() << "no exception";
    } catch (const zun::MemoryException& e) {
        EXPECT_STREQ(e.GetMessage(), "There is not enough memory!");
    }
    void* block = main->Malloc(64);
    try {
        zun::Allocator::ReallocOrThrow(main, block, 0xFFFFFF00u);
        FAIL() << "no exception";
    } catch (const zun::Exception& e) {  // caught as its base
        EXPECT_STREQ(e.GetMessage(), "There is not enough memory!");
    }
    // The block survived the failed resize.
    FreeToOwner(block);
}

TEST(AllocatorKinds, ExhaustionWarnsThenReturnsNull) {
    zun::Allocator* main = GetMainGameAllocator();
    testing::internal::CaptureStderr();
    // A large request to the main allocator ends in the packed one, whose warning is expected. The
    // size must be printed unsigned: 4294967040 is 0xFFFFFF00, which as a signed 32-bit value
    // would read -256.
    EXPECT_EQ(main->Malloc(0xFFFFFF00u), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("PackedAllocator::Malloc(): Unable to find a suitable page for allocation! Size: 4294967040. "
                       "Returning NULL."),
              std::string::npos)
        << err;
}

TEST(AllocatorKinds, ReallocByCopyKeepsTheOldBlockWhenItCannotGrow) {
    zun::Allocator* main = GetMainGameAllocator();
    auto* block = static_cast<char*>(main->Malloc(100));
    std::strcpy(block, "kept");
    // The old block may be released only after a new one has been obtained, so a null result
    // leaves the caller still owning block with its contents intact.
    EXPECT_EQ(ReallocByCopy(main, block, 100, 0xFFFFFF00u), nullptr);
    EXPECT_STREQ(block, "kept");
    // Shrinking falls back to the old block itself.
    EXPECT_EQ(ReallocByCopy(GetAllocatorByKind(0), block, 100, 50) == nullptr, false);
}

TEST(Singletons, GetterReturnsOneObjectBuiltOnce) {
    zun::Clock* a = zun::Clock::GetInstance();
    zun::Clock* b = zun::Clock::GetInstance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(zun::Clock::s_pInstance.load(), a);
}

TEST(Singletons, GetterAfterDestructionReportsTheClassAndGivesNull) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit handlers run in reverse order of registration, so the lambda runs after the clock has
    // been destroyed. It replaces the exit code 7 with 0 if the getter gives null and 3 if it
    // still gives an object; a 7 would mean that it did not run. std::_Exit ends the process at
    // once, with no further handlers.
    EXPECT_EXIT(
        {
            // Registered first, so it runs after the clock's destroyer.
            std::atexit([] { std::_Exit(zun::Clock::GetInstance() == nullptr ? 0 : 3); });
            zun::Clock::GetInstance();
            std::exit(7);
        },
        ::testing::ExitedWithCode(0),
        "FATAL SINGLETON ERROR: The program is trying to get the singleton instance for class zun::Clock but the "
        "instance is NULL");
}

TEST(Singletons, ClockRatesAreRoundedAndConsistent) {
    zun::Clock* c = zun::Clock::GetInstance();
    // The rate is rounded to a multiple of 100000, so the division by 1000 is exact, while the one
    // by 1000000 drops the remainder: 2994400000 gives 2994 cycles per microsecond.
    EXPECT_EQ(c->GetCyclesPerSecond() % 100000, 0u);
    EXPECT_GT(c->GetCyclesPerSecond(), 0u);
    EXPECT_EQ(c->GetCyclesPerMillisecond(), c->GetCyclesPerSecond() / 1000);
    EXPECT_EQ(c->GetCyclesPerMicrosecond(), c->GetCyclesPerSecond() / 1000000);
    uint64_t t0 = zun::Clock::ReadCycles();
    uint64_t t1 = zun::Clock::ReadCycles();
    // Equality is allowed, as two reads in a row may return the same count.
    EXPECT_GE(t1, t0);
}

}  // namespace
