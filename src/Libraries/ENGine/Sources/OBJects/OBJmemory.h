#pragma once
// Blocks of the world and object code. Everything comes from the main game
// allocator, so that loader tables and script words can name it by its 32-bit
// engine address, and goes back through the allocator that owns its page.
// A failed allocation throws zun::MemoryException ("There is not enough
// memory!"); nothing here returns null.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Extern/Base/common/src/base/memory/allocator.h"

// A size the allocator's 32-bit lengths cannot carry fails as no memory
// would, rather than asking for its low bits.
inline void* OBJ_p_Alloc(size_t size) {
    if (size > 0xFFFFFFFFu) return zun::Allocator::MallocOrThrow(nullptr, 0);
    return zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(size));
}

// A zeroed block whose size a file gave, or null when there is no memory for
// it, so that a loader can refuse the file instead of failing the program.
inline void* OBJ_p_TryAllocZero(size_t size) {
    void* p = size <= 0xFFFFFFFFu ? GetMainGameAllocator()->Malloc(static_cast<uint32_t>(size)) : nullptr;
    if (p) std::memset(p, 0, size);
    return p;
}

inline void* OBJ_p_AllocZero(size_t size) {
    void* p = OBJ_p_Alloc(size);
    std::memset(p, 0, size);
    return p;
}

inline void* OBJ_p_Realloc(void* p, size_t size) {
    return zun::Allocator::ReallocOrThrow(GetMainGameAllocator(), p, static_cast<uint32_t>(size));
}

// Null is ignored.
inline void OBJ_Free(void* p) { FreeToOwner(p); }

// A zeroed record of a plain type.
template <class T>
T* OBJ_New() {
    static_assert(std::is_trivially_copyable_v<T>);
    return static_cast<T*>(OBJ_p_AllocZero(sizeof(T)));
}

// A zeroed array of n plain records (at least one byte is asked for).
template <class T>
T* OBJ_NewArray(size_t n) {
    static_assert(std::is_trivially_copyable_v<T>);
    return static_cast<T*>(OBJ_p_AllocZero(n ? n * sizeof(T) : 1));
}

// A copy of n plain records, or null for none.
template <class T>
T* OBJ_Duplicate(const T* src, size_t n) {
    if (!src || !n) return nullptr;
    T* p = static_cast<T*>(OBJ_p_Alloc(n * sizeof(T)));
    std::memcpy(p, src, n * sizeof(T));
    return p;
}
