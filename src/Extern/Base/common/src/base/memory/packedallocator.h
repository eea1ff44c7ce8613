#pragma once
// The allocator of kind 1 ("BigAlloc"): variable-sized blocks with a 16-byte
// header, packed into page groups of four or more pages. Inside a group free
// space is a byte-unit FreeSpaceMap (best fit, coalescing); groups are filed
// in two trees ordered by their longest free run, so that a request finds the
// tightest group, and groups that can serve no request stay out of the way.
// A group emptied by its last free is kept, within a byte budget, for the
// next request that would make a group of its page count; the oldest kept
// group goes back to the page manager first. Kept groups hold only free
// pages: they count in the allocator's pages, never as full, and go back on
// Trim, FreeAll and before a dump. Thread safe (its own recursive lock).

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/memory/allocatorcaches.h"
#include "Extern/Base/common/src/base/memory/allocatorstats.h"
#include "Extern/Base/common/src/base/memory/avltree.h"
#include "Extern/Base/common/src/base/memory/freespacemap.h"
#include "Extern/Base/common/src/base/memory/allocatorlock.h"
#include "Platform/Kernel/Kernel.h"

// A page group: a 128-byte header, then blocks and free runs.
struct PackedAllocatorPage {
    static constexpr uint32_t kHeadMagic = 0xBAAAAAAB;
    static constexpr uint32_t kTailMagic = 0xEAAAAAAE;
    static constexpr uint32_t kHeaderSize = 128;

    uint32_t uiHeadMagic;
    AvlNode stNode;  // in one of the allocator's two trees, keyed by uiLongest
    FreeSpaceMap stFreeSpace;
    uint32_t uiLongest;
    uint32_t uiAllocCount;
    uint32_t uiPageCount;
    uint32_t uiTailMagic;
    // Links of an emptied group kept for reuse: among all kept groups, oldest
    // first, and among those of its page count, newest first.
    plat::EnginePtr<PackedAllocatorPage> pKeptOlder, pKeptNewer;
    plat::EnginePtr<PackedAllocatorPage> pSameOlder, pSameNewer;
    uint8_t aucUnused[kHeaderSize - 92];

    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + kHeaderSize; }
    uint8_t* End() { return reinterpret_cast<uint8_t*>(this) + uiPageCount * 4096u; }
    static PackedAllocatorPage* OfNode(AvlNode* n) {
        return reinterpret_cast<PackedAllocatorPage*>(reinterpret_cast<uint8_t*>(n) - sizeof(uint32_t));
    }
};
static_assert(sizeof(PackedAllocatorPage) == PackedAllocatorPage::kHeaderSize);

struct PackedBlockHeader {
    static constexpr uint32_t kMagic = 0xB123456B;
    uint32_t uiMagic;
    uint32_t uiDataSize;  // block length - 16
    uint8_t aucUnset[8];
};
static_assert(sizeof(PackedBlockHeader) == 16);

class PackedAllocator : public zun::Allocator {
public:
    static constexpr uint32_t kMaxPagesAvailable = 25;

    PackedAllocator(const char* name, uint32_t full_threshold);
    ~PackedAllocator() override;

    void* Malloc(uint32_t size) override;
    void Free(void* block) override;
    void FreeAll() override;
    void* Realloc(void* block, uint32_t size) override;
    void DumpStatistics(uint32_t flags, const uint32_t* first_tag, const uint32_t* last_tag,
                        zun::ByteStreamWriter* stream, const char* header) override;
    uint32_t GetMaxAllocSize() override { return 0xFFFFFFFF; }
    int GetErrorCategory() override { return m_iCategory; }
    void* MallocDebug(uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    // Throws zun::MemoryException when the block cannot be resized.
    void* ReallocDebug(void* block, uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    void FreeDebug(void* block, const char* file, uint32_t line) override;
    void* MoveTo(zun::Allocator* target, void* block, uint32_t size) override;
    void* MoveToDebug(zun::Allocator* target, void* block, uint32_t size, uint32_t tag, const char* file,
                      uint32_t line) override;

    // Block length for a request: (the larger of size + 16 and 40) rounded up to 16.
    static uint64_t BlockLength(uint32_t size);
    // Pages of a new group for a block length.
    static uint64_t GroupPages(uint64_t length);

    const AllocatorStatistics& GetStatistics() const { return m_stStats; }
    // The group a block lies in.
    static PackedAllocatorPage* GroupOf(const void* block);
    // Whether a group is filed in the full tree.
    bool IsFiledFull(const PackedAllocatorPage* group);
    uint32_t GetGroupCount(bool full) const { return full ? m_stFull.uiCount : m_stAvailable.uiCount; }

    // Gives every kept group back, then lets the page manager release its
    // kept metapages. Thread safe.
    void Trim();
    // Byte budget of kept groups from now on; a lower budget gives the oldest
    // back at once. Thread safe.
    void SetKeptBudget(uint32_t bytes);
    uint32_t GetKeptBudget() const { return m_uiKeptBudget; }
    // Kept groups and their bytes now. Thread safe.
    uint32_t GetKeptGroups();
    uint32_t GetKeptBytes();

private:
    using Tree = Avl<AvlNoTouch>;
    void DumpGroup(PackedAllocatorPage* group, uint32_t flags, zun::ByteStreamWriter* stream);
    void DumpPages(uint32_t flags, zun::ByteStreamWriter* stream);
    // Keeps an emptied group (out of both trees) or gives it back.
    void KeepOrRelease(PackedAllocatorPage* group);
    // A kept group of exactly `pages` pages, taken out of the kept lists; null when none.
    PackedAllocatorPage* TakeKept(uint32_t pages);
    void UnlinkKept(PackedAllocatorPage* group);
    void ReleaseGroup(PackedAllocatorPage* group);
    // Gives kept groups back, oldest first, until they fit the budget.
    void ShrinkKept(uint32_t budget);
    // Newest kept group of each page count below the last bucket; the last
    // bucket holds every larger count.
    static constexpr uint32_t kKeptBuckets = 64;
    static uint32_t BucketOf(uint32_t pages) { return pages < kKeptBuckets ? pages : kKeptBuckets - 1; }

    AllocatorStatistics m_stStats;
    int m_iCategory;
    zun_mem::AllocatorLock m_Lock;
    AvlTree m_stAvailable;
    AvlTree m_stFull;
    uint32_t m_uiFullThreshold;
    uint32_t m_uiKeptBudget;
    uint32_t m_uiKeptBytes = 0;
    uint32_t m_uiKeptGroups = 0;
    PackedAllocatorPage* m_pKeptOldest = nullptr;
    PackedAllocatorPage* m_pKeptNewest = nullptr;
    PackedAllocatorPage* m_apKeptBySize[kKeptBuckets] = {};
};
