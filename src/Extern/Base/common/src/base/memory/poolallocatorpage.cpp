/*
 * Keeps a page's free blocks as a linked list written into the free blocks themselves, so taking
 * or returning a block needs a few pointer writes and no search. Init turns the block area into
 * one long run, TakeBlock shortens the first run from its front, and GiveBlock pushes the block as
 * a new first run. The two dumps first check the owner and the run list, then print from a sorted
 * copy. Nothing here locks, so callers must keep calls on one page apart.
 */
#include "Extern/Base/common/src/base/memory/poolallocatorpage.h"

#include <algorithm>

#include "Extern/Base/common/src/base/bytestream.h"
#include "Extern/Base/common/src/base/errormanager.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/memory/allocatorstats.h"
#include "Extern/Base/common/src/base/memory/asanpoison.h"
#include "Extern/Base/common/src/base/memory/pagemanager.h"

using zun_mem::FreeWord;

void PoolAllocatorPage::Init(uint32_t block_size) {
    uiHeadMagic = kHeadMagic;
    pPrev = nullptr;
    pNext = nullptr;
    uiBlockSize = block_size;
    uiAllocCount = 0;
    // The division drops any remainder: 48-byte blocks give 84 blocks, and the last 32 of the 4064
    // bytes stay unused.
    uiCapacity = kBlockArea / block_size;
    uiTailMagic = kTailMagic;
    zun_mem::Poison(Blocks(), kBlockArea);
    FreeWord<PoolFreeRun> run(Blocks());
    run->pNext = nullptr;
    run->uiCount = uiCapacity;
    pFreeRuns = &*run;
}

void* PoolAllocatorPage::TakeBlock() {
    PoolFreeRun* first = pFreeRuns;
    {
        FreeWord<PoolFreeRun> run(first);
        // A longer run loses its first block and its record moves one block up: a run of 254
        // blocks of 16 bytes becomes one of 253 starting 16 bytes later. A run of one block just
        // drops off the list, which leaves null if it was the last.
        if (run->uiCount > 1) {
            FreeWord<PoolFreeRun> rest(reinterpret_cast<uint8_t*>(first) + uiBlockSize);
            rest->pNext = run->pNext;
            rest->uiCount = run->uiCount - 1;
            pFreeRuns = &*rest;
        } else {
            pFreeRuns = run->pNext;
        }
    }
    ++uiAllocCount;
    zun_mem::Unpoison(first, uiBlockSize);
    return first;
}

void PoolAllocatorPage::GiveBlock(void* block) {
    zun_mem::Poison(block, uiBlockSize);
    {
        FreeWord<PoolFreeRun> run(block);
        // The link and count overwrite the first 8 bytes of the block, so its old contents are
        // lost. The newest run goes first, so the next TakeBlock hands this same block out again.
        run->pNext = pFreeRuns;
        run->uiCount = 1;
    }
    pFreeRuns = static_cast<PoolFreeRun*>(block);
    --uiAllocCount;
}

namespace {

constexpr uint32_t kMaxRuns = 256;

struct RunView {
    uint8_t* p;
    uint32_t count;
};

// Collects the page's free runs in address order; false when they do not make
// sense (a run outside the block area or empty, too many runs, or counts that
// do not add up), which ends the page's dump silently.
bool CollectRuns(PoolAllocatorPage* page, RunView (&runs)[kMaxRuns], uint32_t& n) {
    n = 0;
    uint8_t* lo = page->Blocks();
    uint8_t* hi = lo + page->uiCapacity * page->uiBlockSize;
    uint64_t total = 0;
    for (PoolFreeRun* r = page->pFreeRuns; r;) {
        auto* p = reinterpret_cast<uint8_t*>(r);
        // The limit also ends a list that loops back on itself; 16-byte blocks make at most 254
        // runs, so a sound page fits.
        if (n == kMaxRuns || p < lo || p + sizeof(PoolFreeRun) > hi) return false;
        FreeWord<PoolFreeRun> run(r);
        if (run->uiCount == 0 || run->uiCount > static_cast<uint32_t>((hi - p) / page->uiBlockSize)) return false;
        runs[n++] = {p, run->uiCount};
        total += run->uiCount;
        r = run->pNext;
    }
    if (total != page->uiCapacity - page->uiAllocCount) return false;
    std::stable_sort(runs, runs + n, [](const RunView& a, const RunView& b) { return a.p < b.p; });
    return true;
}

uint32_t g_uiOwnerWarningSuppressed = 0;

// The page is dumped only when the page map names this allocator as its owner.
bool OwnerMatches(zun::Allocator* allocator, PoolAllocatorPage* page) {
    PageManager* pm = PageManager::s_pInstance.load();
    zun::Allocator* owner = pm ? pm->FindOwner(page) : nullptr;
    if (owner == allocator) return true;
    BaseWarning(GetMemoryErrorCategory(), &g_uiOwnerWarningSuppressed,
                "Extern\\Base\\common\\src\\base\\memory\\poolallocatorpage", 804,
                "Invalid Page Owner while dumping memory statistics!. Allocator: 0x%08X. Page: 0x%08X. Marked Owner: "
                "0x%08X\n",
                DumpAddress(allocator), DumpAddress(page), owner ? DumpAddress(owner) : 0u);
    return false;
}

}  // namespace

void PoolAllocatorPage::DumpAllocations(zun::Allocator* allocator, zun::ByteStreamWriter* stream) {
    if (!OwnerMatches(allocator, this)) return;
    RunView runs[kMaxRuns];
    uint32_t n;
    if (!CollectRuns(this, runs, n)) return;
    zun::StreamPrintf(stream, "%-12s\t%12s\r\n", "Address", "Used size");
    uint8_t* block = Blocks();
    uint8_t* end = block + uiCapacity * uiBlockSize;
    // Walks the blocks and the sorted runs side by side; whatever no run covers is in use. With 15
    // blocks of 256 bytes and runs of 1 at block 0 and 12 at block 3, it prints blocks 1 and 2.
    for (uint32_t i = 0; block < end;) {
        if (i < n && block == runs[i].p) {
            block += runs[i].count * uiBlockSize;
            ++i;
            continue;
        }
        zun::StreamPrintf(stream, "0x%08X\t%14u\r\n", plat::ToEngineAddress(block), uiBlockSize);
        block += uiBlockSize;
    }
    zun::StreamPrintf(stream, "Number of allocations: %u\tMax number of allocations: %u\r\n\r\n", uiAllocCount,
                      uiCapacity);
}

void PoolAllocatorPage::DumpFreeList(zun::Allocator* allocator, zun::ByteStreamWriter* stream) {
    if (!OwnerMatches(allocator, this)) return;
    RunView runs[kMaxRuns];
    uint32_t n;
    if (!CollectRuns(this, runs, n) || n == 0) return;
    zun::StreamPrintf(stream, "\r\nFreelist PoolAllocatorPage: 0x%08X(max alloc size: %u bytes)\r\n%-12s\t%12s\r\n",
                      plat::ToEngineAddress(this), uiBlockSize, "Address", "size");
    // Adjacent blocks freed one by one print as separate lines.
    for (uint32_t i = 0; i < n; ++i)
        zun::StreamPrintf(stream, "0x%08X\t%14u\r\n", plat::ToEngineAddress(runs[i].p), runs[i].count);
    zun::StreamPrintf(stream, "Number of nodes: %u\r\n", n);
}
