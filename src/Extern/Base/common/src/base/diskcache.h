#pragma once
// The disk cache: a fixed pool of equal blocks that the file devices fill.
// Each block is named by the file it belongs to and its block index; blocks
// nobody references are reused least recently used first.

#include <atomic>
#include <cstdint>
#include <map>
#include <utility>

#include "Platform/Kernel/Kernel.h"

class DeviceFile;

namespace zun {

struct CacheBlock {
    DeviceFile* m_pFile;   // with the index, the block's key
    uint32_t m_uiIndex;
    uint8_t* m_pData;      // block-size bytes, aligned to 64
    int32_t m_iRefCount;
    uint32_t m_uiSize;     // valid bytes; short of the block size at the end of a file
    // Least-recently-used order (least recent at the head).
    CacheBlock* m_pPrev;
    CacheBlock* m_pNext;
    bool m_bKeyed;         // the map holds the block under its key
};

class DiskCache {
public:
    static constexpr uint32_t kDefaultTotalSize = 4194304;
    static constexpr uint32_t kDefaultBlockSize = 262144;

    // Singleton, built on first use and deleted at exit. Thread safe.
    static DiskCache* GetInstance();
    static std::atomic<DiskCache*> s_pInstance;

    DiskCache();
    ~DiskCache();
    DiskCache(const DiskCache&) = delete;
    DiskCache& operator=(const DiskCache&) = delete;

    // Frees every block and the buffer, then, with both sizes above 0 and at
    // least one block, makes total / block blocks. The sizes become the
    // process-wide settings the file devices take their block size from.
    // Blocks must not be referenced. Throws zun::MemoryException.
    void Configure(uint32_t total_size, uint32_t block_size);
    static uint32_t GetBlockSize() { return s_uiBlockSize; }
    static uint32_t GetTotalSize() { return s_uiTotalSize; }
    uint32_t GetBlockCount() const { return m_uiBlockCount; }

    // The cached block of (file, index) with one more reference, moved to the
    // most recent end; null when not cached. Thread safe.
    CacheBlock* Lookup(DeviceFile* file, uint32_t index);
    // The cached block, or the least recently used block without references
    // re-keyed to (file, index) (its size becomes 0); null when every block is
    // referenced. The block gains a reference. Thread safe.
    CacheBlock* Acquire(DeviceFile* file, uint32_t index);
    // Drops a reference. Thread safe.
    void Release(CacheBlock* block);
    // Takes a block out of the map, so that no lookup finds its contents
    // (used when a block could not be filled). Thread safe.
    void Discard(CacheBlock* block);
    // Takes every block of a file out of the map, so that a new file object
    // at the same address never meets the old blocks. Thread safe.
    void ForgetFile(DeviceFile* file);

private:
    using Key = std::pair<uintptr_t, uint32_t>;
    void FreeBlocks();
    void Unlink(CacheBlock* block);
    void PushRecent(CacheBlock* block);

    static uint32_t s_uiBlockSize;
    static uint32_t s_uiTotalSize;

    plat::CriticalSection m_Lock;
    CacheBlock* m_pHead = nullptr;  // least recent
    CacheBlock* m_pTail = nullptr;  // most recent
    std::map<Key, CacheBlock*> m_Map;
    uint8_t* m_pBuffer = nullptr;
    CacheBlock* m_pRecords = nullptr;
    uint32_t m_uiBlockCount = 0;
};

}  // namespace zun
