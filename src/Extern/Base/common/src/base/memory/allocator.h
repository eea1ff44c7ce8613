#pragma once
// The allocator interface of the base library and the registry of allocators
// by kind. Code never names a concrete allocator: it asks for one by kind,
// allocates from it and frees any block, whoever produced it, with FreeToOwner.
//
// Kinds: 0 pool (small blocks), 1 packed "BigAlloc", 2 the main game allocator
// (hybrid over 0 and 1), 3 none, 4 static (the C heap, for the library's own
// records). Each kind is created on first use under the global lock and
// destroyed at exit in the reverse order of creation.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace zun {

class ByteStreamWriter;

class Allocator {
public:
    Allocator();
    virtual ~Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    // Null when memory is exhausted (after the allocator's warning).
    virtual void* Malloc(uint32_t size) = 0;
    // A null block is ignored.
    virtual void Free(void* block) = 0;
    // Gives every page back and clears the free lists.
    virtual void FreeAll() = 0;
    // A null block means Malloc(size). Null when the block cannot be resized;
    // it then stays valid.
    virtual void* Realloc(void* block, uint32_t size) = 0;
    // Writes statistics (flags: 1 usage, 2 blocks in use, 4 tags, 8 free lists)
    // to the stream, the debugger stream when null.
    virtual void DumpStatistics(uint32_t flags, const uint32_t* first_tag, const uint32_t* last_tag,
                                ByteStreamWriter* stream, const char* header) = 0;
    virtual void Hook6(uint32_t) {}
    virtual bool Validate() { return true; }
    virtual bool ValidateBlock(void*) { return true; }
    // Largest request the allocator serves.
    virtual uint32_t GetMaxAllocSize() = 0;
    virtual int GetErrorCategory() = 0;
    // Debug forms: the tag is carried and never stored.
    virtual void* MallocDebug(uint32_t size, uint32_t tag, const char* file, uint32_t line);
    virtual void* ReallocDebug(void* block, uint32_t size, uint32_t tag, const char* file, uint32_t line);
    virtual void FreeDebug(void* block, const char* file, uint32_t line);
    // Allocates size bytes from the target, copies what fits, frees the block
    // here. Null (block kept) when the target fails or the allocator cannot move.
    virtual void* MoveTo(Allocator* target, void* block, uint32_t size);
    virtual void* MoveToDebug(Allocator* target, void* block, uint32_t size, uint32_t tag, const char* file,
                              uint32_t line);
    virtual void Hook16(uint32_t) {}
    virtual void Hook17() {}
    // The loader thread starts or resumes its work / hands control back.
    virtual void OnThreadResume() {}
    virtual void OnThreadSuspend() {}
    virtual void Hook20(uint32_t, uint32_t) {}

    // Malloc that throws zun::MemoryException ("There is not enough memory!")
    // instead of returning null.
    static void* MallocOrThrow(Allocator* allocator, uint32_t size);
    static void* ReallocOrThrow(Allocator* allocator, void* block, uint32_t size);
    // Registers an error category with the three allocator option names.
    static int RegisterOptions(int parent, const char* name);

    // Allocators live in blocks of the kind-4 allocator.
    static void operator delete(void* p);
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // Handle of this allocator in the page map (0 until it owns a page).
    uint32_t m_uiPageOwnerId = 0;
};

class MemoryException;

}  // namespace zun

constexpr char kNotEnoughMemory[] = "There is not enough memory!";

// Index of the shared "Memory" error category, registered on first use.
int GetMemoryErrorCategory();

// The allocator of a kind, created on first use; null for kind 3, for any
// unknown kind and once the kind has been destroyed at exit. Thread safe.
zun::Allocator* GetAllocatorByKind(int32_t kind);
zun::Allocator* GetAllocatorByKindCached(int32_t kind);
zun::Allocator* GetMainGameAllocator();
zun::Allocator* GetStaticAllocatorCached();

// Registry slots, readable without a lock.
extern std::atomic<zun::Allocator*> g_apAllocatorByKind[5];

// Frees any block through the allocator that owns its page; null is ignored.
// A block no allocator owns is a fatal error. Thread safe.
void FreeToOwner(void* block);
// The owner of a block's page; a block without owner is a fatal error that
// ends the process. Takes no lock.
zun::Allocator* FindAllocatorOwner(const void* block);

// FreeToOwner in the form containers and smart pointers call.
struct DeallocateToOwner {
    void operator()(void* block) const { FreeToOwner(block); }
};

// Frees an object's memory through the kind-4 allocator.
void FreeToStaticAllocator(void* object);

// Allocates new_size from the allocator, copies the smaller size, frees the
// old block. On failure: the old block when it is large enough, else null (the
// old block then stays valid).
void* ReallocByCopy(zun::Allocator* allocator, void* block, uint32_t old_size, uint32_t new_size);

zun::Allocator* CreatePoolAllocator();
zun::Allocator* CreatePackedAllocator(const char* name, uint32_t full_threshold);
zun::Allocator* CreateHybridAllocator(zun::Allocator* first, bool first_owned, zun::Allocator* second,
                                      bool second_owned);
