#pragma once
// The allocator of kind 0: requests of up to 256 bytes in 16 size classes of
// 16 to 256 bytes, served from 4096-byte pages each cut into blocks of one
// size. Blocks carry no header: the page tells the size, the page map the
// owner. Thread safe (its own recursive lock).

#include "Extern/Base/common/src/base/memory/allocator.h"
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
    const AllocatorStatistics& GetTotals() const { return m_stTotals; }

private:
    void* MoveToImpl(zun::Allocator* target, void* block, uint32_t size, bool debug, uint32_t tag);
    void Append(PoolAllocatorPage*& head, PoolAllocatorPage*& tail, PoolAllocatorPage* page);
    void Unlink(PoolAllocatorPage*& head, PoolAllocatorPage*& tail, PoolAllocatorPage* page);

    SizeClass m_astClasses[kClassCount];
    AllocatorStatistics m_stTotals;
    int m_iCategory;
    zun_mem::AllocatorLock m_Lock;
};
