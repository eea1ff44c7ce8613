/*
 * Serves small blocks from single pages, each cut into blocks of one size, with size classes 16
 * bytes apart. Malloc tries the class's cache of freed blocks, then its first partial page, then a
 * new page from the page manager, and at last a larger class. Free puts a block into the cache or
 * back into its page, and a partial page whose last block returns goes back to the page manager.
 * Public methods call one another with the lock held, so the lock must be recursive; the page
 * manager's lock is taken inside it.
 */
#include "Extern/Base/common/src/base/memory/poolallocator.h"

#include <algorithm>
#include <cstring>

#include "Extern/Base/common/src/base/bytestream.h"
#include "Extern/Base/common/src/base/debuggerstream.h"
#include "Extern/Base/common/src/base/errormanager.h"
#include "Extern/Base/common/src/base/memory/asanpoison.h"
#include "Extern/Base/common/src/base/memory/pagemanager.h"

namespace {
uint32_t g_uiPageShortageSuppressed = 0;
constexpr char kSource[] = "Extern\\Base\\common\\src\\base\\memory\\poolallocator";
}  // namespace

PoolAllocator::PoolAllocator() {
    // The clearing must come before the loop that sets the block sizes, or it would wipe them.
    // Class 0 gets 16 bytes, class 3 gets 64.
    std::memset(static_cast<void*>(m_astClasses), 0, sizeof m_astClasses);
    std::memset(&m_stTotals, 0, sizeof m_stTotals);
    for (BlockCache& cache : m_astCaches) cache.uiCount = 0;
    // A bound of 0 turns the cache off, since Free then never finds room in it.
    m_uiCacheBound = std::min(zun_mem::GetCacheSettings().uiPoolBlocksPerClass, zun_mem::kPoolCacheMax);
    // Fetched now so that both outlive this allocator.
    GetDebuggerStream();
    PageManager::GetInstance();
    m_iCategory = RegisterOptions(GetMemoryErrorCategory(), "PoolAllocator-");
    for (uint32_t k = 0; k < kClassCount; ++k) m_astClasses[k].uiBlockSize = 16 * (k + 1);
}

// Blocks still allocated are listed on the debugger stream before FreeAll takes their pages away.
PoolAllocator::~PoolAllocator() {
    DumpStatistics(STATS_ALLOCATIONS, nullptr, nullptr, nullptr, nullptr);
    FreeAll();
}

// The page must be in no list, as its links are overwritten. New arrivals go to the tail, while
// Malloc serves from the head.
void PoolAllocator::Append(PoolAllocatorPage*& head, PoolAllocatorPage*& tail, PoolAllocatorPage* page) {
    page->pNext = nullptr;
    page->pPrev = tail;
    if (tail)
        tail->pNext = page;
    else
        head = page;
    tail = page;
}

// Head and tail must be those of the list the page is in; with another list's ends, that list
// would be damaged when the page is first or last.
void PoolAllocator::Unlink(PoolAllocatorPage*& head, PoolAllocatorPage*& tail, PoolAllocatorPage* page) {
    PoolAllocatorPage* prev = page->pPrev;
    PoolAllocatorPage* next = page->pNext;
    if (prev)
        prev->pNext = next;
    else
        head = next;
    if (next)
        next->pPrev = prev;
    else
        tail = prev;
    page->pPrev = nullptr;
    page->pNext = nullptr;
}

void* PoolAllocator::Malloc(uint32_t size) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    if (size > kMaxSize) return nullptr;  // outside this allocator's contract
    // A request for 0 bytes is served like one for 1, so it gets a real block that must be freed.
    uint32_t k = ClassOf(size ? size : 1);
    SizeClass* c = &m_astClasses[k];
    if (BlockCache& cache = m_astCaches[k]; cache.uiCount) {
        // The block freed last is reused first. Its page is not touched, because the page has
        // counted the block as allocated all along.
        void* block = cache.apBlocks[--cache.uiCount];
        zun_mem::Unpoison(block, c->uiBlockSize);
        c->stStats.AddBlock(c->uiBlockSize);
        m_stTotals.AddBlock(c->uiBlockSize);
        return block;
    }
    PoolAllocatorPage* page = c->pPartialHead;
    if (!page) {
        page = static_cast<PoolAllocatorPage*>(PageManager::GetInstance()->AllocPages(this, 1));
        if (page) {
            page->Init(c->uiBlockSize);
            Append(c->pPartialHead, c->pPartialTail, page);
            c->stStats.ChangePages(1);
            m_stTotals.ChangePages(1);
        } else {
            // No page to be had: a larger class with a free block will do,
            // a cached one first (so that no page with cached blocks fills up).
            for (uint32_t j = k + 1; j < kClassCount && !page; ++j) {
                if (BlockCache& cache = m_astCaches[j]; cache.uiCount) {
                    SizeClass* larger = &m_astClasses[j];
                    void* block = cache.apBlocks[--cache.uiCount];
                    zun_mem::Unpoison(block, larger->uiBlockSize);
                    larger->stStats.AddBlock(larger->uiBlockSize);
                    m_stTotals.AddBlock(larger->uiBlockSize);
                    return block;
                }
                if (m_astClasses[j].pPartialHead) {
                    // From here on c is the larger class, so that the statistics and the list
                    // moves below apply to the class the page belongs to.
                    c = &m_astClasses[j];
                    page = c->pPartialHead;
                }
            }
            if (!page) {
                BaseWarning(GetMemoryErrorCategory(), &g_uiPageShortageSuppressed, kSource, 136,
                            "PoolAllocator::Malloc(): Unable to find a suitable page for allocation! Size: %u. "
                            "Returning NULL.",
                            size);
                return nullptr;
            }
        }
    }
    void* block = page->TakeBlock();
    c->stStats.AddBlock(page->uiBlockSize);
    m_stTotals.AddBlock(page->uiBlockSize);
    // Without a free run the page can serve nothing more, so it leaves the partial list; Malloc
    // relies on every page there having a free block.
    if (!page->pFreeRuns) {
        Unlink(c->pPartialHead, c->pPartialTail, page);
        Append(c->pFullHead, c->pFullTail, page);
        c->stStats.ChangeFullPages(1);
        m_stTotals.ChangeFullPages(1);
    }
    return block;
}

void PoolAllocator::Free(void* block) {
    if (!block) return;
    zun_mem::AllocatorLockGuard guard(m_Lock);
    zun_mem::CheckLive(block);
    PoolAllocatorPage* page = PoolAllocatorPage::Of(block);
    // The size comes from the page header and not from the caller, so a block served by a larger
    // class returns to that class. For 48 bytes the index is 47 / 16 = 2, the reverse of 16 * (2 +
    // 1).
    uint32_t b = page->uiBlockSize;
    uint32_t k = (b - 1) / 16;
    SizeClass* c = &m_astClasses[k];
    // The statistics count the block as free now, even if it is only cached. Flushing the cache
    // later must therefore not count it again.
    c->stStats.RemoveBlock(b);
    m_stTotals.RemoveBlock(b);
    // A block of a full page goes to its page, which so leaves the full list:
    // a page with a cached block is never filed (nor counted) as full. The
    // class's pages fill up again only once its cache is empty.
    BlockCache& cache = m_astCaches[k];
    if (cache.uiCount < m_uiCacheBound && page->pFreeRuns) {
        zun_mem::Poison(block, b);
        cache.apBlocks[cache.uiCount++] = block;
        return;
    }
    ReturnToPage(c, page, block);
}

// The caller holds the lock and has already taken the block off the block statistics; only page
// counts change here.
void PoolAllocator::ReturnToPage(SizeClass* c, PoolAllocatorPage* page, void* block) {
    // Read before GiveBlock, which gives the page a free run and so hides that it was full.
    bool was_full = !page->pFreeRuns;
    page->GiveBlock(block);
    if (was_full) {
        Unlink(c->pFullHead, c->pFullTail, page);
        Append(c->pPartialHead, c->pPartialTail, page);
        c->stStats.ChangeFullPages(-1);
        m_stTotals.ChangeFullPages(-1);
    } else if (page->uiAllocCount == 0) {
        // The links lie inside the page, so it must leave the list before the page manager gets it
        // back.
        Unlink(c->pPartialHead, c->pPartialTail, page);
        c->stStats.ChangePages(-1);
        m_stTotals.ChangePages(-1);
        PageManager::GetInstance()->FreePages(this, page, 1);
    }
}

void* PoolAllocator::Realloc(void* block, uint32_t size) {
    if (!block) return Malloc(size);
    zun_mem::AllocatorLockGuard guard(m_Lock);
    uint32_t b = PoolAllocatorPage::Of(block)->uiBlockSize;
    // The request is rounded up to 16 for the comparison. A 64-byte block asked for 65 bytes needs
    // 80 and moves; asked for 40 it needs 48 and stays; asked for 10 it needs 16, less than half
    // of 64, and moves to free the space.
    uint64_t c = (static_cast<uint64_t>(size) + 15) & ~uint64_t{15};
    bool growing = c > b;
    if (growing || (b > 16 && c < b / 2)) {
        void* fresh = Malloc(size);
        // A failed growth returns null and leaves the old block valid and owned by the caller. A
        // failed shrink returns the old block, which is still large enough.
        if (!fresh) return growing ? nullptr : block;
        std::memcpy(fresh, block, b < size ? b : size);
        Free(block);
        return fresh;
    }
    SizeClass* k = &m_astClasses[(b - 1) / 16];
    int64_t delta = static_cast<int64_t>(size) - b;
    k->stStats.ChangeRequested(delta);
    m_stTotals.ChangeRequested(delta);
    return block;
}

// The caller holds the lock. Blocks leave from the top of the stack, so those cached longest
// remain: with 8 cached and 3 to keep, the last 5 go. Each return may empty a page and give it
// back.
void PoolAllocator::FlushCache(uint32_t k, uint32_t keep) {
    BlockCache& cache = m_astCaches[k];
    while (cache.uiCount > keep) {
        void* block = cache.apBlocks[--cache.uiCount];
        ReturnToPage(&m_astClasses[k], PoolAllocatorPage::Of(block), block);
    }
}

void PoolAllocator::Trim() {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    // The caches are emptied first, so that pages they held can empty metapages, which the page
    // manager's Trim then releases.
    for (uint32_t k = 0; k < kClassCount; ++k) FlushCache(k, 0);
    PageManager::GetInstance()->Trim();
}

void PoolAllocator::SetCacheBound(uint32_t blocks) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    // The clamp keeps the stack within the per-class maximum. Flushing under the same lock hold
    // brings each cache down to the new bound at once.
    m_uiCacheBound = std::min(blocks, zun_mem::kPoolCacheMax);
    for (uint32_t k = 0; k < kClassCount; ++k) FlushCache(k, m_uiCacheBound);
}

uint32_t PoolAllocator::GetCachedCount(uint32_t k) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    return k < kClassCount ? m_astCaches[k].uiCount : 0;
}

// Every block handed out becomes invalid, as whole pages go back without a look at their blocks.
// The allocator can be used again afterwards, since classes and bounds stay as they are.
void PoolAllocator::FreeAll() {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    PageManager* pm = PageManager::GetInstance();
    // Cached blocks lie in the pages given back below.
    for (BlockCache& cache : m_astCaches) cache.uiCount = 0;
    for (SizeClass& c : m_astClasses) {
        c.stStats.ClearCurrent();
        for (PoolAllocatorPage** head : {&c.pFullHead, &c.pPartialHead}) {
            // The next link is read before FreePages, because it lies in the page being given
            // away.
            while (PoolAllocatorPage* page = *head) {
                *head = page->pNext;
                pm->FreePages(this, page, 1);
            }
        }
        c.pFullTail = c.pPartialTail = nullptr;
    }
    m_stTotals.ClearCurrent();
    pm->Trim();
}

// Tag, file and line are dropped: a pool block carries no debug data, so the debug calls mix
// freely with the plain ones.
void* PoolAllocator::MallocDebug(uint32_t size, uint32_t, const char*, uint32_t) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    return Malloc(size);
}

void* PoolAllocator::ReallocDebug(void* block, uint32_t size, uint32_t, const char*, uint32_t) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    return Realloc(block, size);
}

void PoolAllocator::FreeDebug(void* block, const char*, uint32_t) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    Free(block);
}

// The block must not be null, as its page header is read. When the target has no room the result
// is null and the block stays with the caller.
void* PoolAllocator::MoveToImpl(zun::Allocator* target, void* block, uint32_t size, bool debug, uint32_t tag) {
    // The target is asked without this allocator's lock held: the packed
    // allocator moves blocks here under its own lock, so holding ours while
    // taking its lock would deadlock against it. The block is the caller's and
    // its page stays put while it lives; only Free needs the lock.
    void* fresh = debug ? target->MallocDebug(size, tag, kSource, 534) : target->Malloc(size);
    if (!fresh) return nullptr;
    uint32_t b = PoolAllocatorPage::Of(block)->uiBlockSize;
    // Copies the smaller of the two sizes, so that neither the old block nor the new one is
    // overrun.
    std::memcpy(fresh, block, b < size ? b : size);
    Free(block);
    return fresh;
}

void* PoolAllocator::MoveTo(zun::Allocator* target, void* block, uint32_t size) {
    return MoveToImpl(target, block, size, false, 0);
}

void* PoolAllocator::MoveToDebug(zun::Allocator* target, void* block, uint32_t size, uint32_t tag, const char*,
                                 uint32_t) {
    return MoveToImpl(target, block, size, true, tag);
}

// A dump changes the allocator: flushing the caches can give pages back, so the page counts
// written are those after the flush.
void PoolAllocator::DumpStatistics(uint32_t flags, const uint32_t*, const uint32_t*, zun::ByteStreamWriter* stream,
                                   const char* header) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    if (!stream) stream = GetDebuggerStream();
    if (!stream) return;
    // Cached blocks are free: back in their pages, the lists below show them so.
    for (uint32_t k = 0; k < kClassCount; ++k) FlushCache(k, 0);
    // The tag bounds are carried for callers and filter nothing.
    uint32_t self = DumpAddress(this);
    if (header) zun::StreamPrintf(stream, "%s", header);
    if (flags & STATS_USAGE) {
        zun::StreamPrintf(stream, "\r\nDumping usage statistics for PoolAllocator 0x%08X\tOverhead per alloc: %u\r\n",
                          self, 0u);
        WriteStatisticsTitles(stream, "Pool Size");
        for (const SizeClass& c : m_astClasses) {
            char label[16];
            std::snprintf(label, sizeof label, "%u", c.uiBlockSize);
            WriteStatisticsRow(stream, label, c.stStats);
        }
        WriteStatisticsRow(stream, "TOTAL", m_stTotals);
        zun::StreamPrintf(stream, "\r\n");
    }
    // Only a heading is written, since pool blocks keep no tags.
    if (flags & STATS_TAGS) {
        zun::StreamPrintf(stream, "\r\nDumping tags statistics for PoolAllocator 0x%08X\tOverhead per alloc: %u\r\n",
                          self, 0u);
    }
    if (flags & STATS_ALLOCATIONS) {
        bool written = false;
        for (SizeClass& c : m_astClasses) {
            // Classes without pages are skipped and the heading waits for the first class that has
            // one, so an allocator with no pages writes nothing here, not even the end line.
            if (!c.pFullHead && !c.pPartialHead) continue;
            if (!written) zun::StreamPrintf(stream, "\r\nDumping allocations for PoolAllocator 0x%08X\r\n", self);
            written = true;
            zun::StreamPrintf(stream, "Pool: %u bytes\r\n", c.uiBlockSize);
            for (PoolAllocatorPage* p = c.pFullHead; p; p = p->pNext) p->DumpAllocations(this, stream);
            for (PoolAllocatorPage* p = c.pPartialHead; p; p = p->pNext) p->DumpAllocations(this, stream);
        }
        if (written) zun::StreamPrintf(stream, "\r\nEnd of allocations for PoolAllocator 0x%08X\r\n", self);
    }
    if (flags & STATS_FREELISTS) {
        zun::StreamPrintf(stream, "\r\nDumping freelists for PoolAllocator 0x%08X\r\n", self);
        for (SizeClass& c : m_astClasses) {
            for (PoolAllocatorPage* p = c.pFullHead; p; p = p->pNext) p->DumpFreeList(this, stream);
            for (PoolAllocatorPage* p = c.pPartialHead; p; p = p->pNext) p->DumpFreeList(this, stream);
        }
        zun::StreamPrintf(stream, "\r\nEnd of freelists for PoolAllocator 0x%08X\r\n", self);
    }
    stream->Flush();
}
