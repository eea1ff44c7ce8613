#pragma once
// The allocator of kind 0: requests of up to 256 bytes in 16 size classes of
// 16 to 256 bytes, served from 4096-byte pages each cut into blocks of one
// size. Blocks carry no header: the page tells the size, the page map the
// owner. Each class keeps a short last-in-first-out cache of blocks freed
// lately, which its allocations take first: a block freed a moment ago is
// still in the processor's cache, where the first free run of the class's
// first page may be long cold. Cached blocks count as free in the statistics;
// they go back to their pages on Trim, FreeAll and before a dump. Thread safe
// (its own recursive lock).

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/memory/allocatorcaches.h"
#include "Extern/Base/common/src/base/memory/allocatorstats.h"
#include "Extern/Base/common/src/base/memory/poolallocatorpage.h"
#include "Extern/Base/common/src/base/memory/allocatorlock.h"
#include "Platform/Kernel/Kernel.h"

class PoolAllocator : public zun::Allocator {
public:
    static constexpr uint32_t kClassCount = 16;
    static constexpr uint32_t kMaxSize = 256;

    struct SizeClass {
        AllocatorStatistics stStats;
        PoolAllocatorPage* pPartialHead;
        PoolAllocatorPage* pPartialTail;
        PoolAllocatorPage* pFullHead;
        PoolAllocatorPage* pFullTail;
        uint32_t uiBlockSize;
    };

    PoolAllocator();
    ~PoolAllocator() override;

    // Class of a request of 1 to 256 bytes: the smallest block of at least that size.
    static uint32_t ClassOf(uint32_t size) { return (((size + 15) & ~15u) - 1) / 16; }

    // A request of 0 bytes gets a 16-byte block; one above 256 bytes gets null.
    void* Malloc(uint32_t size) override;
    void Free(void* block) override;
    void FreeAll() override;
    void* Realloc(void* block, uint32_t size) override;
    void DumpStatistics(uint32_t flags, const uint32_t* first_tag, const uint32_t* last_tag,
                        zun::ByteStreamWriter* stream, const char* header) override;
    uint32_t GetMaxAllocSize() override { return kMaxSize; }
    int GetErrorCategory() override { return m_iCategory; }
    void* MallocDebug(uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    void* ReallocDebug(void* block, uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    void FreeDebug(void* block, const char* file, uint32_t line) override;
    void* MoveTo(zun::Allocator* target, void* block, uint32_t size) override;
    void* MoveToDebug(zun::Allocator* target, void* block, uint32_t size, uint32_t tag, const char* file,
                      uint32_t line) override;

    const SizeClass& GetClass(uint32_t k) const { return m_astClasses[k]; }

    // Gives every cached block back to its page (pages left empty go back to
    // the page manager), then lets the page manager release its kept
    // metapages. Thread safe.
    void Trim();
    // Freed blocks kept per class from now on (at most kPoolCacheMax); a lower
    // bound gives the excess back at once. Thread safe.
    void SetCacheBound(uint32_t blocks);
    uint32_t GetCacheBound() const { return m_uiCacheBound; }
    // Blocks now in class k's cache. Thread safe.
    uint32_t GetCachedCount(uint32_t k);
    const AllocatorStatistics& GetTotals() const { return m_stTotals; }

private:
    void* MoveToImpl(zun::Allocator* target, void* block, uint32_t size, bool debug, uint32_t tag);
    void Append(PoolAllocatorPage*& head, PoolAllocatorPage*& tail, PoolAllocatorPage* page);
    void Unlink(PoolAllocatorPage*& head, PoolAllocatorPage*& tail, PoolAllocatorPage* page);
    // Puts a block into its page's free runs, moving or releasing the page.
    void ReturnToPage(SizeClass* c, PoolAllocatorPage* page, void* block);
    // Gives class k's cached blocks back to their pages until `keep` remain.
    void FlushCache(uint32_t k, uint32_t keep);

    // Recently freed blocks of one class, newest last. Outside the pages, so
    // that a cached block stays wholly poisoned under the sanitizer.
    struct BlockCache {
        uint32_t uiCount;
        void* apBlocks[zun_mem::kPoolCacheMax];
    };

    SizeClass m_astClasses[kClassCount];
    BlockCache m_astCaches[kClassCount];
    uint32_t m_uiCacheBound;
    AllocatorStatistics m_stTotals;
    int m_iCategory;
    zun_mem::AllocatorLock m_Lock;
};
