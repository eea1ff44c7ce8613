/*
 * Draws an object's memory from the allocator passed to new but frees it by page ownership, so
 * delete needs no allocator.
 */
#include "Extern/Base/common/src/base/heapobject.h"

#include "Extern/Base/common/src/base/memory/allocator.h"

namespace zun {

void* HeapObject::operator new(size_t size, Allocator* allocator) {
    return Allocator::MallocOrThrow(allocator, static_cast<uint32_t>(size));
}

// Matches the allocator form of new, so the language calls it when a constructor throws.
void HeapObject::operator delete(void* p, Allocator*) { FreeToOwner(p); }

void HeapObject::operator delete(void* p) { FreeToOwner(p); }

}  // namespace zun
