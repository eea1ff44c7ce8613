#pragma once
// A page of the pool allocator: a 32-byte header, then blocks of one size.
// Free blocks form runs of adjacent blocks; the first block of a run holds the
// link to the next run and the run's block count.

#include <cstdint>

#include "Platform/Kernel/VirtualMemory.h"

namespace zun {
class Allocator;
class ByteStreamWriter;
}  // namespace zun

struct PoolFreeRun {
    plat::EnginePtr<PoolFreeRun> pNext;
    uint32_t uiCount;
};
static_assert(sizeof(PoolFreeRun) == 8);

struct PoolAllocatorPage {
    static constexpr uint32_t kHeadMagic = 0xBAAAAAAB;
    static constexpr uint32_t kTailMagic = 0xEAAAAAAE;
    static constexpr uint32_t kPageSize = 4096;
    static constexpr uint32_t kBlockArea = 4064;

    uint32_t uiHeadMagic;
    plat::EnginePtr<PoolAllocatorPage> pPrev;
    plat::EnginePtr<PoolAllocatorPage> pNext;
    plat::EnginePtr<PoolFreeRun> pFreeRuns;  // null when the page is full
    uint32_t uiBlockSize;
    uint32_t uiAllocCount;
    uint32_t uiCapacity;
    uint32_t uiTailMagic;

    uint8_t* Blocks() { return reinterpret_cast<uint8_t*>(this) + sizeof(PoolAllocatorPage); }
    static PoolAllocatorPage* Of(const void* block) {
        return reinterpret_cast<PoolAllocatorPage*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t{kPageSize - 1});
    }

    // Writes the header and one free run of all blocks.
    void Init(uint32_t block_size);
    // Takes the first block of the first free run (the page has one).
    void* TakeBlock();
    // Pushes a block as a run of one block; runs are never merged.
    void GiveBlock(void* block);

    // Statistics dumps of one page (after the owner and consistency checks).
    void DumpAllocations(zun::Allocator* allocator, zun::ByteStreamWriter* stream);
    void DumpFreeList(zun::Allocator* allocator, zun::ByteStreamWriter* stream);
};
static_assert(sizeof(PoolAllocatorPage) == 32);
