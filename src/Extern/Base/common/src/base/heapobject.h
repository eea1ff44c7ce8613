#pragma once
// Base of the library's heap objects: deleting one frees its memory through
// the allocator that owns its page, so such objects may come from any
// allocator kind but 4.

#include <cstddef>

namespace zun {

class Allocator;

class HeapObject {
public:
    HeapObject() = default;
    virtual ~HeapObject() = default;

    // `new (allocator) T(...)` builds the object in a block of that allocator
    // (throws zun::MemoryException when it has none).
    static void* operator new(size_t size, Allocator* allocator);
    static void operator delete(void* p, Allocator* allocator);
    static void operator delete(void* p);
};

}  // namespace zun
