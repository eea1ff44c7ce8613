/*
 * Serves the shell's blocks from the main game allocator and hands them back through their owner;
 * a size of zero becomes one byte.
 */
#include "PCShell/PCmainalloc.h"

#include <cstdint>

#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/memory/allocator.h"

void PC_ThrowNotEnoughMemory() {
    zun::MemoryException e(kNotEnoughMemory);
    throw e;
}

void* PC_MainGameAlloc(size_t n) {
    // Without this check the cast would wrap: 0x100000010 bytes would become a 16-byte block.
    if (n > UINT32_MAX) PC_ThrowNotEnoughMemory();
    return zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(n ? n : 1));
}

void* PC_MainGameRealloc(void* block, size_t n) {
    if (n > UINT32_MAX) PC_ThrowNotEnoughMemory();
    return zun::Allocator::ReallocOrThrow(GetMainGameAllocator(), block,
                                          static_cast<uint32_t>(n ? n : 1));
}

void PC_MainGameFree(void* block) {
    FreeToOwner(block);
}
