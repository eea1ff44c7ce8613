/*
 * Creates allocators on demand by kind, publishes them in atomic slots and routes frees to the
 * owner of a block's page. Kinds 0 to 2 are built in blocks taken from kind 4, which itself sits
 * in static storage, and kind 2 is layered over 0 and 1. Creation and at-exit destruction run
 * under the global lock, while the cached getter first reads the slot without it. The order in
 * which destroyers are registered keeps an allocator alive until those built on it are gone.
 */
#include "Extern/Base/common/src/base/memory/allocator.h"

#include <cstdlib>
#include <cstring>

#include "Extern/Base/common/src/base/debuggerstream.h"
#include "Extern/Base/common/src/base/errormanager.h"
#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/instancemanager.h"
#include "Extern/Base/common/src/base/memory/allocatorstats.h"
#include "Extern/Base/common/src/base/memory/hybridallocator.h"
#include "Extern/Base/common/src/base/memory/packedallocator.h"
#include "Extern/Base/common/src/base/memory/pagemanager.h"
#include "Extern/Base/common/src/base/memory/poolallocator.h"
#include "Extern/Base/common/src/base/memory/staticallocator.h"

std::atomic<zun::Allocator*> g_apAllocatorByKind[5] = {};

namespace {

// Stays true after a destroyer empties the slot, so a destroyed kind yields null instead of being
// rebuilt.
bool g_abCreated[5] = {};
zun_detail::StaticSlot<StaticAllocator> g_staticAllocatorStorage;
std::atomic<int> g_iMemoryCategory{-1};

// Holds the global lock for a scope. With no lock left at exit, the scope simply runs unlocked.
struct GlobalLock {
    plat::CriticalSection* lock = InstanceManager::GetLock();
    GlobalLock() {
        if (lock) lock->Enter();
    }
    ~GlobalLock() {
        if (lock) lock->Leave();
    }
};

void DestroyHeapKind(int kind) {
    GlobalLock guard;
    // The slot is emptied before the delete, so a lookup made while the destructor runs gets null,
    // not a half-destroyed object.
    zun::Allocator* a = g_apAllocatorByKind[kind].exchange(nullptr);
    delete a;
}

void DestroyKind0() { DestroyHeapKind(0); }
void DestroyKind1() { DestroyHeapKind(1); }
void DestroyKind2() { DestroyHeapKind(2); }
void DestroyKind4() {
    GlobalLock guard;
    // Kind 4 lives in static storage, so its destructor is called directly; delete would also try
    // to free that storage.
    if (zun::Allocator* a = g_apAllocatorByKind[4].exchange(nullptr)) static_cast<StaticAllocator*>(a)->~StaticAllocator();
}

template <class T, class... Args>
zun::Allocator* CreateFromStatic(Args... args) {
    // Asking for kind 4 here registers its destroyer before the caller's, so it outlives the
    // allocators placed in its blocks.
    zun::Allocator* s = GetStaticAllocatorCached();
    void* mem = s ? s->Malloc(sizeof(T)) : nullptr;
    if (!mem) return nullptr;
    try {
        return new (mem) T(args...);
    } catch (...) {
        // The placement delete paired with this new does nothing, so the block has to be given
        // back by hand.
        FreeToStaticAllocator(mem);
        throw;
    }
}

}  // namespace

namespace zun {

Allocator::Allocator() { GetMemoryErrorCategory(); }

Allocator::~Allocator() {
    // An allocator that never owned a page has handle 0 and nothing to release. The slot is read
    // directly, so an absent page manager is skipped.
    if (m_uiPageOwnerId)
        if (PageManager* pm = PageManager::s_pInstance.load()) pm->ReleaseOwner(this);
}

void Allocator::operator delete(void* p) { FreeToStaticAllocator(p); }

void* Allocator::MallocDebug(uint32_t size, uint32_t, const char*, uint32_t) { return Malloc(size); }

void* Allocator::ReallocDebug(void* block, uint32_t size, uint32_t, const char*, uint32_t) {
    return Realloc(block, size);
}

void Allocator::FreeDebug(void* block, const char*, uint32_t) { Free(block); }

void* Allocator::MoveTo(Allocator*, void*, uint32_t) { return nullptr; }

void* Allocator::MoveToDebug(Allocator* target, void* block, uint32_t size, uint32_t, const char*, uint32_t) {
    return MoveTo(target, block, size);
}

// A null allocator counts as exhausted memory and throws the same exception.
void* Allocator::MallocOrThrow(Allocator* allocator, uint32_t size) {
    void* p = allocator ? allocator->Malloc(size) : nullptr;
    if (!p) {
        MemoryException e(kNotEnoughMemory);
        throw e;
    }
    return p;
}

// When this throws because Realloc returned null, the old block is still allocated and still the
// caller's to free.
void* Allocator::ReallocOrThrow(Allocator* allocator, void* block, uint32_t size) {
    void* p = allocator ? allocator->Realloc(block, size) : nullptr;
    if (!p) {
        MemoryException e(kNotEnoughMemory);
        throw e;
    }
    return p;
}

int Allocator::RegisterOptions(int parent, const char* name) {
    ErrorManager* m = ErrorManager::GetInstance();
    int index = m->RegisterCategory(parent, name);
    m->AddCategoryOption(index, "Validate FreeList");
    m->AddCategoryOption(index, "Auto-Validate Allocator");
    m->AddCategoryOption(index, "Real-Time Logging");
    return index;
}

}  // namespace zun

int GetMemoryErrorCategory() {
    // Registered by the first allocator; the allocators' warnings read it while
    // holding their own lock, which must not lead to the global lock (the
    // at-exit destroyers take the global lock, then the allocator's).
    int category = g_iMemoryCategory.load(std::memory_order_acquire);
    if (category >= 0) return category;
    GlobalLock guard;
    // Tested again under the lock, since another thread may have registered the category after the
    // first load.
    if (g_iMemoryCategory.load() < 0) g_iMemoryCategory.store(zun::Allocator::RegisterOptions(2, "Memory"));
    return g_iMemoryCategory.load();
}

zun::Allocator* GetAllocatorByKind(int32_t kind) {
    if (kind < 0 || kind > 4 || kind == 3) return nullptr;
    GlobalLock guard;
    if (g_apAllocatorByKind[kind].load() || g_abCreated[kind]) return g_apAllocatorByKind[kind].load();
    // Set before the build: the global lock is recursive, so a nested request for the same kind
    // gets in, and the flag makes it return null instead of starting a second build.
    g_abCreated[kind] = true;
    zun::Allocator* a = nullptr;
    void (*destroyer)() = nullptr;
    try {
        switch (kind) {
            case 0:
                a = CreatePoolAllocator();
                destroyer = DestroyKind0;
                break;
            case 1:
                a = CreatePackedAllocator("BigAlloc", 256);
                destroyer = DestroyKind1;
                break;
            case 2: {
                // Kind 0 strictly before kind 1: destruction at exit runs in reverse.
                zun::Allocator* pool = GetAllocatorByKindCached(0);
                zun::Allocator* packed = GetAllocatorByKindCached(1);
                // The false flags leave both parts to their own destroyers. If nothing was built
                // before, a request for kind 2 registers destroyers in the order 4, 0, 1, 2, so
                // exit destroys 2, 1, 0, 4.
                a = CreateHybridAllocator(pool, false, packed, false);
                destroyer = DestroyKind2;
                break;
            }
            default:
                // The check at the top lets just kind 4 reach this branch.
                a = new (g_staticAllocatorStorage.get()) StaticAllocator;
                destroyer = DestroyKind4;
                break;
        }
    } catch (...) {
        // A build that throws may be tried again by a later call. One that returns null keeps the
        // flag, and the kind stays null.
        g_abCreated[kind] = false;
        throw;
    }
    g_apAllocatorByKind[kind].store(a, std::memory_order_release);
    // An allocator reports to the debugger stream when destroyed at exit: the
    // stream (and the debug output beneath it) is made before the destroyer
    // is registered, so that its own at-exit handlers run after every
    // allocator's.
    GetDebuggerStream();
    std::atexit(destroyer);
    return a;
}

zun::Allocator* GetAllocatorByKindCached(int32_t kind) {
    if (kind >= 0 && kind < 5)
        if (zun::Allocator* a = g_apAllocatorByKind[kind].load(std::memory_order_acquire)) return a;
    // A null slot can mean not yet built or already destroyed; the locked path tells them apart by
    // the created flag. Kinds out of range also end here and get null.
    return GetAllocatorByKind(kind);
}

zun::Allocator* GetMainGameAllocator() { return GetAllocatorByKindCached(2); }

zun::Allocator* GetStaticAllocatorCached() { return GetAllocatorByKindCached(4); }

zun::Allocator* FindAllocatorOwner(const void* block) {
    // With no page manager the lookup finds no owner and ends in the fatal error below.
    PageManager* pm = PageManager::s_pInstance.load(std::memory_order_acquire);
    if (zun::Allocator* a = pm ? pm->FindOwner(block) : nullptr) return a;
    BaseFatalError(GetMemoryErrorCategory(), "Extern\\Base\\common\\src\\base\\memory\\allocator", 179,
                   "Unable to find an allocator owner for allocation at address: 0x%08X", DumpAddress(block));
}

void FreeToOwner(void* block) {
    if (!block) return;
    FindAllocatorOwner(block)->Free(block);
}

void FreeToStaticAllocator(void* object) {
    if (!object) return;
    // Reads the slot instead of using the getter, so a late release neither creates kind 4 nor
    // asks for a global lock that may be gone.
    if (zun::Allocator* s = g_apAllocatorByKind[4].load(std::memory_order_acquire)) {
        s->Free(object);
        return;
    }
    // After its at-exit destroyer the kind-4 allocator is gone, but its blocks
    // are plain C heap blocks: late releases still find their way home.
    std::free(object);
}

void* ReallocByCopy(zun::Allocator* allocator, void* block, uint32_t old_size, uint32_t new_size) {
    void* fresh = allocator->Malloc(new_size);
    // A failed shrink can keep the old block: from 64 to 16 bytes it is returned as is, while from
    // 16 to 64 the result is null.
    if (!fresh) return old_size >= new_size ? block : nullptr;
    if (block) {
        // Copies the smaller size, so going from 100 to 40 bytes moves 40 and neither block is
        // overrun.
        std::memcpy(fresh, block, old_size < new_size ? old_size : new_size);
        allocator->Free(block);
    }
    return fresh;
}

// Like the two factories below, returns null when kind 4 is gone or has no block to give, and lets
// a constructor's exception through.
zun::Allocator* CreatePoolAllocator() { return CreateFromStatic<PoolAllocator>(); }

zun::Allocator* CreatePackedAllocator(const char* name, uint32_t full_threshold) {
    return CreateFromStatic<PackedAllocator>(name, full_threshold);
}

zun::Allocator* CreateHybridAllocator(zun::Allocator* first, bool first_owned, zun::Allocator* second,
                                      bool second_owned) {
    return CreateFromStatic<HybridAllocator>(first, first_owned, second, second_owned);
}
