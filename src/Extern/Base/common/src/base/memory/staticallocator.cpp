/*
 * Serves allocation, freeing and resizing from the C heap, one call at a time under the
 * allocator's lock; both validation calls take that lock too and report true without examining
 * anything.
 */
#include "Extern/Base/common/src/base/memory/staticallocator.h"

#include <cstdlib>

void* StaticAllocator::Malloc(uint32_t size) {
    plat::ScopedLock guard(m_Lock);
    return std::malloc(size);
}

void StaticAllocator::Free(void* block) {
    plat::ScopedLock guard(m_Lock);
    std::free(block);
}

void* StaticAllocator::Realloc(void* block, uint32_t size) {
    plat::ScopedLock guard(m_Lock);
    return std::realloc(block, size);
}

bool StaticAllocator::Validate() {
    plat::ScopedLock guard(m_Lock);
    return true;
}

bool StaticAllocator::ValidateBlock(void*) {
    plat::ScopedLock guard(m_Lock);
    return true;
}
