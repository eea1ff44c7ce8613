#pragma once
// Manual poisoning of free engine memory under the address sanitizer, so that
// a use after free of an engine block is caught. Outside the sanitizer build
// every helper compiles to nothing.
//
// Free space keeps the allocators' own bookkeeping (tree nodes, run links) at
// the start of each free run. That bookkeeping stays poisoned like the rest of
// the free run; the allocators unpoison it around their own accesses. Tree
// walks do so through a PoisonScope: every run head touched inside the scope is
// unpoisoned on first touch and poisoned again when the scope ends.

#include <cstddef>
#include <cstdint>

#if defined(QAR_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace zun_mem {

#if defined(QAR_ASAN)
inline void Poison(const void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
inline void Unpoison(const void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
// A block being freed must be live: a free block (given back or kept for
// reuse) is poisoned, and reading its first byte reports the double free.
inline void CheckLive(const void* p) { (void)*static_cast<const volatile char*>(p); }

class PoisonScope {
public:
    PoisonScope();
    ~PoisonScope();
    PoisonScope(const PoisonScope&) = delete;
    PoisonScope& operator=(const PoisonScope&) = delete;
    // Unpoisons `size` bytes at `p` until the innermost live scope ends.
    static void Touch(const void* p, size_t size);

private:
    static constexpr int kMaxTouched = 1024;
    PoisonScope* prev_;
    int count_ = 0;
    struct Item {
        const void* p;
        size_t size;
    } touched_[kMaxTouched];
};
#else
inline void Poison(const void*, size_t) {}
inline void Unpoison(const void*, size_t) {}
inline void CheckLive(const void*) {}
class PoisonScope {
public:
    PoisonScope() {}
    ~PoisonScope() {}  // user-provided, so a scope is a used variable
    PoisonScope(const PoisonScope&) = delete;
    PoisonScope& operator=(const PoisonScope&) = delete;
    static void Touch(const void*, size_t) {}
};
#endif

// Accesses a small piece of allocator bookkeeping that lies in free memory.
template <class T>
struct FreeWord {
    explicit FreeWord(void* p) : p_(static_cast<T*>(p)) { Unpoison(p_, sizeof(T)); }
    ~FreeWord() { Poison(p_, sizeof(T)); }
    FreeWord(const FreeWord&) = delete;
    FreeWord& operator=(const FreeWord&) = delete;
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }

private:
    T* p_;
};

}  // namespace zun_mem
