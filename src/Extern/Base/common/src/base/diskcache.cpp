/*
 * Keeps a pool of equal blocks, found through a map by file and index and held in a list by order
 * of use. Configure builds the pool; until then there are no blocks and Acquire returns null. A
 * block taken with Lookup or Acquire carries a reference that Release must drop, and only blocks
 * without references are re-keyed. One lock guards the map, the list and the counts.
 */
#include "Extern/Base/common/src/base/diskcache.h"

#include <new>

#include "Extern/Base/common/src/base/instancemanager.h"
#include "Extern/Base/common/src/base/memory/allocator.h"

namespace zun {

uint32_t DiskCache::s_uiBlockSize = DiskCache::kDefaultBlockSize;
uint32_t DiskCache::s_uiTotalSize = DiskCache::kDefaultTotalSize;

std::atomic<DiskCache*> DiskCache::s_pInstance{nullptr};

namespace {
zun_detail::StaticSlot<DiskCache> g_storage;
bool g_initialised = false;
void DiskCacheHolder_Destroy() {
    zun_detail::SingletonDestroy(DiskCache::s_pInstance, [](DiskCache* c) { c->~DiskCache(); });
}
}  // namespace

DiskCache* DiskCache::GetInstance() {
    if (DiskCache* c = s_pInstance.load(std::memory_order_acquire)) return c;
    return zun_detail::SingletonGetInstance(
        s_pInstance, g_initialised, "zun::DiskCache", [] { return new (g_storage.get()) DiskCache; },
        DiskCacheHolder_Destroy);
}

DiskCache::DiskCache() {
    // The blocks come from the main allocator, which must therefore outlive
    // the cache at exit: fetching it first registers its destroyer earlier.
    (void)GetMainGameAllocator();
}

DiskCache::~DiskCache() { FreeBlocks(); }

void DiskCache::FreeBlocks() {
    plat::ScopedLock lock(m_Lock);
    m_Map.clear();
    m_pHead = m_pTail = nullptr;
    FreeToOwner(m_pRecords);
    FreeToOwner(m_pBuffer);
    m_pRecords = nullptr;
    m_pBuffer = nullptr;
    m_uiBlockCount = 0;
}

void DiskCache::Configure(uint32_t total_size, uint32_t block_size) {
    plat::ScopedLock lock(m_Lock);
    // Takes the lock a second time on this thread, so it must be a lock its holder can enter
    // again.
    FreeBlocks();
    s_uiTotalSize = total_size;
    s_uiBlockSize = block_size;
    if (total_size == 0 || block_size == 0 || total_size / block_size == 0) return;
    uint32_t n = total_size / block_size;
    Allocator* main = GetMainGameAllocator();
    m_pBuffer = static_cast<uint8_t*>(Allocator::MallocOrThrow(main, n * block_size + 64));
    m_pRecords = static_cast<CacheBlock*>(Allocator::MallocOrThrow(main, n * sizeof(CacheBlock)));
    // Rounds up to a multiple of 64: 0x1010 becomes 0x1040. At most 63 bytes are skipped, which
    // the 64 extra bytes above cover.
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(m_pBuffer) + 63) & ~uintptr_t{63};
    for (uint32_t i = 0; i < n; ++i) {
        CacheBlock* b = new (&m_pRecords[i]) CacheBlock{};
        b->m_pData = reinterpret_cast<uint8_t*>(aligned) + static_cast<size_t>(i) * block_size;
        PushRecent(b);
    }
    m_uiBlockCount = n;
}

void DiskCache::Unlink(CacheBlock* b) {
    (b->m_pPrev ? b->m_pPrev->m_pNext : m_pHead) = b->m_pNext;
    (b->m_pNext ? b->m_pNext->m_pPrev : m_pTail) = b->m_pPrev;
    b->m_pPrev = b->m_pNext = nullptr;
}

void DiskCache::PushRecent(CacheBlock* b) {
    b->m_pPrev = m_pTail;
    b->m_pNext = nullptr;
    (m_pTail ? m_pTail->m_pNext : m_pHead) = b;
    m_pTail = b;
}

CacheBlock* DiskCache::Lookup(DeviceFile* file, uint32_t index) {
    plat::ScopedLock lock(m_Lock);
    auto it = m_Map.find(Key(reinterpret_cast<uintptr_t>(file), index));
    if (it == m_Map.end()) return nullptr;
    CacheBlock* b = it->second;
    Unlink(b);
    PushRecent(b);
    ++b->m_iRefCount;
    return b;
}

CacheBlock* DiskCache::Acquire(DeviceFile* file, uint32_t index) {
    plat::ScopedLock lock(m_Lock);
    Key key(reinterpret_cast<uintptr_t>(file), index);
    CacheBlock* b = nullptr;
    auto it = m_Map.find(key);
    if (it != m_Map.end()) {
        b = it->second;
    } else {
        // Starts at the least recent end, so the first block without references is the one unused
        // for longest. Referenced blocks are passed over because their holders may still use the
        // bytes.
        for (CacheBlock* c = m_pHead; c; c = c->m_pNext) {
            if (c->m_iRefCount == 0) {
                b = c;
                break;
            }
        }
        if (!b) return nullptr;
        // The old key goes first, or a lookup for the old file would find the new contents.
        if (b->m_bKeyed) m_Map.erase(Key(reinterpret_cast<uintptr_t>(b->m_pFile), b->m_uiIndex));
        b->m_pFile = file;
        b->m_uiIndex = index;
        b->m_uiSize = 0;
        b->m_bKeyed = true;
        m_Map[key] = b;
    }
    Unlink(b);
    PushRecent(b);
    ++b->m_iRefCount;
    return b;
}

// The block stays in the map and keeps its place in the list, so Lookup can still find its
// contents until Acquire reuses it.
void DiskCache::Release(CacheBlock* block) {
    if (!block) return;
    plat::ScopedLock lock(m_Lock);
    --block->m_iRefCount;
}

// The caller's reference is not dropped here; Release is still needed before the block can be
// reused.
void DiskCache::Discard(CacheBlock* block) {
    plat::ScopedLock lock(m_Lock);
    if (!block->m_bKeyed) return;
    auto it = m_Map.find(Key(reinterpret_cast<uintptr_t>(block->m_pFile), block->m_uiIndex));
    if (it != m_Map.end() && it->second == block) m_Map.erase(it);
    block->m_bKeyed = false;
    block->m_uiSize = 0;
}

void DiskCache::ForgetFile(DeviceFile* file) {
    plat::ScopedLock lock(m_Lock);
    auto f = reinterpret_cast<uintptr_t>(file);
    // Keys sort by file and then by index, so the file's blocks form one run from here.
    auto it = m_Map.lower_bound(Key(f, 0));
    while (it != m_Map.end() && it->first.first == f) {
        // If the mark stayed, reusing the block later would erase its old key, which by then may
        // belong to a new file at the same address.
        it->second->m_bKeyed = false;
        it = m_Map.erase(it);
    }
}

}  // namespace zun
