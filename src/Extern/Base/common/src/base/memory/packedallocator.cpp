/*
 * Serves blocks of varying size out of page groups, each beginning with a header that holds a map
 * of its free runs; each block has a small header recording its length. Groups with room sit in a
 * tree keyed by longest free run, so Malloc takes the tightest fit; the others sit in a second
 * tree that it does not search. A group whose last block is freed leaves its tree and is either
 * cached within a byte budget or handed back to the page manager. One lock guards the trees, cache
 * and counters.
 */
#include "Extern/Base/common/src/base/memory/packedallocator.h"

#include <cstring>
#include <vector>

#include "Extern/Base/common/src/base/bytestream.h"
#include "Extern/Base/common/src/base/debuggerstream.h"
#include "Extern/Base/common/src/base/errormanager.h"
#include "Extern/Base/common/src/base/memory/asanpoison.h"
#include "Extern/Base/common/src/base/memory/pagemanager.h"

namespace {
uint32_t g_uiPageShortageSuppressed = 0;
// Group sizes in bytes are computed as page count times this value, so it must equal the page size
// that PageManager hands out.
constexpr uint32_t kPage = 4096;
}  // namespace

PackedAllocator::PackedAllocator(const char* name, uint32_t full_threshold)
    : m_uiFullThreshold(full_threshold), m_uiKeptBudget(zun_mem::GetCacheSettings().uiPackedKeptBytes) {
    std::memset(&m_stStats, 0, sizeof m_stStats);
    Tree::Init(m_stAvailable);
    Tree::Init(m_stFull);
    // Fetched now so that both outlive this allocator.
    GetDebuggerStream();
    PageManager::GetInstance();
    m_iCategory = RegisterOptions(GetMemoryErrorCategory(), name);
}

PackedAllocator::~PackedAllocator() {
    {
        zun_mem::AllocatorLockGuard guard(m_Lock);
        if (zun::DebuggerStream* stream = GetDebuggerStream()) {
            // Blocks still alive are listed here. This must come before FreeAll, which gives back
            // the pages the dump reads.
            DumpPages(STATS_ALLOCATIONS, stream);
            stream->Flush();
        }
    }
    FreeAll();
}

uint64_t PackedAllocator::BlockLength(uint32_t size) {
    // The sum is 64-bit, so a size near 4 GB does not wrap to a small block. With the 16-byte
    // overhead that the statistics report, 100 bytes give 116, rounded up to 128, which leaves 112
    // bytes of data, provided the minimum run is no longer than that.
    uint64_t l = static_cast<uint64_t>(size) + sizeof(PackedBlockHeader);
    if (l < FreeSpaceMap::kMinRunBytes) l = FreeSpaceMap::kMinRunBytes;
    return (l + 15) & ~uint64_t{15};
}

uint64_t PackedAllocator::GroupPages(uint64_t length) {
    if (length <= kPage - PackedAllocatorPage::kHeaderSize) return 4;
    // Rounds length plus group header up to whole pages, with a minimum of 4. A total of 16384
    // bytes gives 16383 / 4096 + 1 = 4 pages, and one byte more gives 5.
    uint64_t n = (length + PackedAllocatorPage::kHeaderSize - 1) / kPage + 1;
    return n < 4 ? 4 : n;
}

PackedAllocatorPage* PackedAllocator::GroupOf(const void* block) {
    // Works for an address anywhere in a group because the group header is placed at the very
    // start of its page run.
    return reinterpret_cast<PackedAllocatorPage*>(PageManager::GetInstance()->GetRunStart(block));
}

bool PackedAllocator::IsFiledFull(const PackedAllocatorPage* group) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    for (AvlNode* n = Tree::First(m_stFull); n; n = Tree::Next(n))
        if (PackedAllocatorPage::OfNode(n) == group) return true;
    return false;
}

void* PackedAllocator::Malloc(uint32_t size) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    uint64_t length = BlockLength(size);
    PackedAllocatorPage* group = nullptr;
    // The last node has the largest key, so this one comparison tells whether any filed group can
    // hold the block. It also ensures that the length fits the 32-bit cast below. LowerBound then
    // picks the group with the smallest sufficient run, which saves longer runs for larger blocks.
    if (AvlNode* last = Tree::Last(m_stAvailable); last && last->uiKey >= length)
        group = PackedAllocatorPage::OfNode(Tree::LowerBound(m_stAvailable, static_cast<uint32_t>(length)));
    bool fresh = !group;
    if (fresh) {
        // Counts above 0xFFFFF are refused: 0xFFFFF pages are 0xFFFFF000 bytes, while one page
        // more would be 4 GB and wrap the 32-bit area computation to a tiny value.
        uint64_t n = GroupPages(length);
        // A kept group of this page count is as a new one would be: one free
        // run over its whole data area, which its last free left coalesced.
        if (n <= 0xFFFFF) group = TakeKept(static_cast<uint32_t>(n));
    }
    if (fresh && group) {
        // Free leaves uiLongest at its value from before the last block was returned, so it is
        // reset to the whole area. The page counter is left alone, since a kept group was never
        // subtracted from it.
        group->uiLongest = group->uiPageCount * kPage - PackedAllocatorPage::kHeaderSize;
    } else if (fresh) {
        uint64_t n = GroupPages(length);
        void* pages = n <= 0xFFFFF ? PageManager::GetInstance()->AllocPages(this, static_cast<uint32_t>(n)) : nullptr;
        if (!pages && n <= 0xFFFFF && m_uiKeptGroups) {
            // Kept free pages of other counts are worth more as room for this one.
            ShrinkKept(0);
            PageManager::GetInstance()->Trim();
            pages = PageManager::GetInstance()->AllocPages(this, static_cast<uint32_t>(n));
        }
        if (!pages) {
            BaseWarning(GetMemoryErrorCategory(), &g_uiPageShortageSuppressed,
                        "Extern\\Base\\common\\src\\base\\memory\\packedallocator", 121,
                        "PackedAllocator::Malloc(): Unable to find a suitable page for allocation! Size: %u. "
                        "Returning NULL.",
                        size);
            return nullptr;
        }
        group = static_cast<PackedAllocatorPage*>(pages);
        group->uiHeadMagic = PackedAllocatorPage::kHeadMagic;
        group->uiTailMagic = PackedAllocatorPage::kTailMagic;
        group->uiPageCount = static_cast<uint32_t>(n);
        group->uiAllocCount = 0;
        uint32_t area = group->uiPageCount * kPage - PackedAllocatorPage::kHeaderSize;
        group->stFreeSpace.Init(1);
        group->stFreeSpace.Insert(group->Data(), area);
        group->uiLongest = area;
        m_stStats.ChangePages(n);
    }
    uint32_t taken = static_cast<uint32_t>(length);
    uint32_t longest = group->uiLongest;
    // Both arguments are read again after the call: longest is then the group's longest run
    // without this block, and the header's data size comes from taken. Free rebuilds the run
    // length from that data size, so the two must agree or the map would get back a different run.
    auto* header = static_cast<PackedBlockHeader*>(group->stFreeSpace.Take(taken, longest));
    zun_mem::Unpoison(header, taken);
    header->uiMagic = PackedBlockHeader::kMagic;
    header->uiDataSize = taken - sizeof(PackedBlockHeader);
    group->uiAllocCount++;
    m_stStats.ChangeRequested(header->uiDataSize);
    m_stStats.ChangeUsed(header->uiDataSize);
    m_stStats.ChangeAllocations(1);

    // Re-file the group by its new longest free run (which can only shrink here).
    bool available = group->uiPageCount <= kMaxPagesAvailable && longest > m_uiFullThreshold;
    if (fresh) {
        // A new group is filed once, in the place where filing it with its
        // whole area and re-filing it after its first block would leave it:
        // re-inserted (before equal keys) when a group between the two keys
        // comes first, else lowered in place, behind the groups of its key.
        if (available) {
            // Example: a new area of 16000 falls to 15000 after its first block. If the nearest
            // smaller key is 15500, the group has to pass it and is inserted before equal keys; if
            // that key is 14000 or 15000, the group goes in behind its equals.
            AvlNode* pred = Tree::LastBelow(m_stAvailable, group->uiLongest);
            if (pred && longest < pred->uiKey)
                Tree::Insert(m_stAvailable, &group->stNode, longest);
            else
                Tree::InsertAfterEquals(m_stAvailable, &group->stNode, longest);
        } else {
            Tree::Insert(m_stFull, &group->stNode, longest);
            m_stStats.ChangeFullPages(group->uiPageCount);
        }
    } else if (available) {
        if (longest != group->uiLongest) {
            // The key only gets smaller here, so the order can break only towards the predecessor.
            // As long as the new key is not below that neighbour's, it can be lowered in place
            // without touching the tree's shape.
            AvlNode* pred = Tree::Prev(&group->stNode);
            if (pred && longest < pred->uiKey) {
                Tree::Remove(m_stAvailable, &group->stNode);
                Tree::Insert(m_stAvailable, &group->stNode, longest);
            } else {
                group->stNode.uiKey = longest;
            }
        }
    } else {
        // A group that is not fresh was found in the available tree, so that is the tree it must
        // leave.
        Tree::Remove(m_stAvailable, &group->stNode);
        Tree::Insert(m_stFull, &group->stNode, longest);
        m_stStats.ChangeFullPages(group->uiPageCount);
    }
    group->uiLongest = longest;
    return header + 1;
}

void PackedAllocator::Free(void* block) {
    if (!block) return;
    zun_mem::AllocatorLockGuard guard(m_Lock);
    auto* header = static_cast<PackedBlockHeader*>(block) - 1;
    uint32_t d = header->uiDataSize;
    m_stStats.ChangeRequested(-static_cast<int64_t>(d));
    m_stStats.ChangeUsed(-static_cast<int64_t>(d));
    m_stStats.ChangeAllocations(-1);
    PackedAllocatorPage* group = GroupOf(block);
    uint32_t n = group->uiPageCount;
    // Works out which tree holds the group from the uiLongest it was last filed with, so this must
    // run before that field changes. With a threshold of 64, a longest run of 64 means full and 80
    // means available. A wrong answer would remove the node from a tree it is not in.
    bool was_full = (n <= kMaxPagesAvailable || group->uiAllocCount == 0) ? group->uiLongest <= m_uiFullThreshold
                                                                          : true;
    uint32_t merged = group->stFreeSpace.Insert(header, d + sizeof(PackedBlockHeader));
    group->uiAllocCount--;
    AvlTree& from = was_full ? m_stFull : m_stAvailable;
    if (group->uiAllocCount > 0) {
        // Giving a run back only lengthens the run that takes it.
        uint32_t longest = merged > group->uiLongest ? merged : group->uiLongest;
        bool now_full = n <= kMaxPagesAvailable ? longest <= m_uiFullThreshold : true;
        // The key is unchanged, so the group is already in the right tree and the right place.
        if (longest == group->uiLongest) return;
        AvlNode* succ = Tree::Next(&group->stNode);
        // The key has grown, so only the successor can be overtaken. Going from 200 to 300 with a
        // successor at 400 is done in place; with a successor at 250, or when the group crosses
        // the full threshold, it is removed and inserted again.
        if ((!succ || succ->uiKey >= longest) && now_full == was_full) {
            group->stNode.uiKey = longest;
        } else {
            Tree::Remove(from, &group->stNode);
            Tree::Insert(now_full ? m_stFull : m_stAvailable, &group->stNode, longest);
            if (was_full && !now_full) m_stStats.ChangeFullPages(-static_cast<int64_t>(n));
            if (!was_full && now_full) m_stStats.ChangeFullPages(n);
        }
        group->uiLongest = longest;
        return;
    }
    if (was_full) m_stStats.ChangeFullPages(-static_cast<int64_t>(n));
    // The node must leave its tree before the group is kept or released: a kept group is reachable
    // only through the kept lists, and the memory of a released one holds the node itself.
    Tree::Remove(from, &group->stNode);
    KeepOrRelease(group);
}

void PackedAllocator::ReleaseGroup(PackedAllocatorPage* group) {
    // The caller must already have taken the group out of its tree and the kept lists. Its header
    // lies in the pages being returned, so the group must not be touched after FreePages.
    m_stStats.ChangePages(-static_cast<int64_t>(group->uiPageCount));
    PageManager::GetInstance()->FreePages(this, group, group->uiPageCount);
}

void PackedAllocator::KeepOrRelease(PackedAllocatorPage* group) {
    uint64_t bytes = static_cast<uint64_t>(group->uiPageCount) * kPage;
    if (bytes > m_uiKeptBudget) {
        ReleaseGroup(group);
        return;
    }
    // Evicts the oldest groups until this one fits, so the kept total stays within the budget.
    // With a budget of 65536 and four kept groups of 16384, one is released to reach 49152 and the
    // new group brings the total back to 65536. The check above keeps the subtraction from going
    // below zero.
    ShrinkKept(static_cast<uint32_t>(m_uiKeptBudget - bytes));
    group->pKeptOlder = m_pKeptNewest;
    group->pKeptNewer = nullptr;
    if (m_pKeptNewest)
        m_pKeptNewest->pKeptNewer = group;
    else
        m_pKeptOldest = group;
    m_pKeptNewest = group;
    // Each kept group is on two lists: one by age over all groups, for eviction, and one per size
    // bucket with the newest at its head, for reuse.
    PackedAllocatorPage*& same = m_apKeptBySize[BucketOf(group->uiPageCount)];
    group->pSameOlder = same;
    group->pSameNewer = nullptr;
    if (same) same->pSameNewer = group;
    same = group;
    m_uiKeptBytes += static_cast<uint32_t>(bytes);
    ++m_uiKeptGroups;
}

void PackedAllocator::UnlinkKept(PackedAllocatorPage* group) {
    PackedAllocatorPage* older = group->pKeptOlder;
    PackedAllocatorPage* newer = group->pKeptNewer;
    if (older)
        older->pKeptNewer = newer;
    else
        m_pKeptOldest = newer;
    if (newer)
        newer->pKeptOlder = older;
    else
        m_pKeptNewest = older;
    PackedAllocatorPage* same_older = group->pSameOlder;
    PackedAllocatorPage* same_newer = group->pSameNewer;
    if (same_older) same_older->pSameNewer = same_newer;
    // No newer neighbour means the group heads its bucket, so the head moves on to the next older
    // one. The bucket is found from uiPageCount, which therefore must not change while the group
    // is kept.
    if (same_newer)
        same_newer->pSameOlder = same_older;
    else
        m_apKeptBySize[BucketOf(group->uiPageCount)] = same_older;
    m_uiKeptBytes -= group->uiPageCount * kPage;
    --m_uiKeptGroups;
}

PackedAllocatorPage* PackedAllocator::TakeKept(uint32_t pages) {
    // One bucket may hold different page counts, so the walk continues until the count matches
    // exactly. The newest match is taken first.
    PackedAllocatorPage* group = m_apKeptBySize[BucketOf(pages)];
    while (group && group->uiPageCount != pages) group = group->pSameOlder;
    if (group) UnlinkKept(group);
    return group;
}

void PackedAllocator::ShrinkKept(uint32_t budget) {
    // Releases in order of age, oldest first. A budget of 0 empties the cache.
    while (m_pKeptOldest && m_uiKeptBytes > budget) {
        PackedAllocatorPage* oldest = m_pKeptOldest;
        UnlinkKept(oldest);
        ReleaseGroup(oldest);
    }
}

void PackedAllocator::Trim() {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    ShrinkKept(0);
    PageManager::GetInstance()->Trim();
}

void PackedAllocator::SetKeptBudget(uint32_t bytes) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    m_uiKeptBudget = bytes;
    // A lower budget takes effect at once instead of at the next Free.
    ShrinkKept(bytes);
}

uint32_t PackedAllocator::GetKeptGroups() {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    return m_uiKeptGroups;
}

uint32_t PackedAllocator::GetKeptBytes() {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    return m_uiKeptBytes;
}

void* PackedAllocator::Realloc(void* block, uint32_t size) {
    if (!block) return Malloc(size);
    zun_mem::AllocatorLockGuard guard(m_Lock);
    uint32_t d = (static_cast<PackedBlockHeader*>(block) - 1)->uiDataSize;
    uint64_t c = (static_cast<uint64_t>(size) + 15) & ~uint64_t{15};
    // Copies when the block is too small, or when the new size is above 47 bytes and under half
    // the old. For a block of 112 bytes, a size of 100 rounds to 112 and stays, 120 rounds to 128
    // and moves, 40 rounds to 48 and moves to a smaller block, and 30 rounds to 32 and stays. A
    // block that stays keeps its recorded data size, since Free and the dump step by it.
    if (d < c || (c > 47 && c < d / 2)) {
        // Rounding can reach 0x100000000, which would become 0 in 32 bits; the clamp keeps it a
        // huge request.
        uint32_t wanted = c > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(c);
        return ReallocByCopy(this, block, d, wanted);
    }
    m_stStats.ChangeRequested(static_cast<int64_t>(size) - d);
    return block;
}

void PackedAllocator::FreeAll() {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    // The counters are cleared first, and the pages below go straight to the page manager:
    // ReleaseGroup would subtract them a second time.
    m_stStats.ClearCurrent();
    PageManager* pm = PageManager::GetInstance();
    for (AvlTree* tree : {&m_stAvailable, &m_stFull}) {
        while (AvlNode* n = Tree::First(*tree)) {
            // The node lives inside the group, so it is unlinked before the group's pages go back.
            Tree::Remove(*tree, n);
            PackedAllocatorPage* group = PackedAllocatorPage::OfNode(n);
            pm->FreePages(this, group, group->uiPageCount);
        }
    }
    while (PackedAllocatorPage* group = m_pKeptOldest) {
        UnlinkKept(group);
        pm->FreePages(this, group, group->uiPageCount);
    }
    pm->Trim();
}

void* PackedAllocator::MallocDebug(uint32_t size, uint32_t, const char*, uint32_t) {
    // Malloc takes the same lock again, so the lock has to allow re-entry by its owning thread.
    // The tag, file and line are dropped.
    zun_mem::AllocatorLockGuard guard(m_Lock);
    return Malloc(size);
}

void* PackedAllocator::ReallocDebug(void* block, uint32_t size, uint32_t, const char*, uint32_t) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    return ReallocOrThrow(this, block, size);
}

void PackedAllocator::FreeDebug(void* block, const char*, uint32_t) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    Free(block);
}

void* PackedAllocator::MoveTo(zun::Allocator* target, void* block, uint32_t size) {
    // The target is asked without this allocator's lock held (the pool moves
    // blocks here under its own lock); the block's header is the caller's and
    // stays put while it lives, so only Free needs the lock.
    void* fresh = target->Malloc(size);
    // The old block is left untouched on failure, so the caller still owns it and can try another
    // target.
    if (!fresh) return nullptr;
    uint32_t d = (static_cast<PackedBlockHeader*>(block) - 1)->uiDataSize;
    // Copies the smaller of the two sizes: of 112 old bytes, 48 are copied when shrinking to 48,
    // and all 112 when growing to 200.
    std::memcpy(fresh, block, d < size ? d : size);
    Free(block);
    return fresh;
}

void* PackedAllocator::MoveToDebug(zun::Allocator* target, void* block, uint32_t size, uint32_t, const char*,
                                   uint32_t) {
    return MoveTo(target, block, size);
}

void PackedAllocator::DumpGroup(PackedAllocatorPage* group, uint32_t flags, zun::ByteStreamWriter* stream) {
    struct Run {
        uint8_t* p;
        uint32_t length;
    };
    std::vector<Run> runs;
    bool inside = true;
    uint8_t* data = group->Data();
    uint8_t* end = group->End();
    // The walk below moves through the runs with a single index, so it relies on receiving them in
    // ascending address order. The length is compared with the space left instead of adding it to
    // the pointer, which could overflow.
    group->stFreeSpace.ForEachRun([&](void* p, uint32_t length) {
        auto* r = static_cast<uint8_t*>(p);
        if (r < data || r > end || length > static_cast<uint64_t>(end - r)) {
            inside = false;
            return false;
        }
        runs.push_back({r, length});
        return true;
    });
    if (!inside) return;  // a stray run ends this group's dump without a word

    if (flags & STATS_ALLOCATIONS) zun::StreamPrintf(stream, "%-12s\t%12s\r\n", "Address", "Used size");
    uint64_t free_bytes = 0, used_bytes = 0;
    uint32_t blocks = 0;
    uint8_t* p = data;
    size_t i = 0;
    // From the start of the data area, every position must be either the start of a free run or a
    // block header, and its length leads to the next position.
    while (p < end) {
        if (i < runs.size() && runs[i].p == p) {
            free_bytes += runs[i].length;
            p += runs[i].length;
            ++i;
            continue;
        }
        // Too little room for a header, or a size reaching past the group's end, means the chain
        // is broken. Stopping leaves p short of end, so the totals below are not printed.
        if (end - p < static_cast<ptrdiff_t>(sizeof(PackedBlockHeader))) break;
        uint32_t d = reinterpret_cast<PackedBlockHeader*>(p)->uiDataSize;
        if (d > static_cast<uint64_t>(end - p) - sizeof(PackedBlockHeader)) break;
        if (flags & STATS_ALLOCATIONS)
            zun::StreamPrintf(stream, "0x%08X\t%14u\r\n", plat::ToEngineAddress(p + sizeof(PackedBlockHeader)), d);
        used_bytes += d + sizeof(PackedBlockHeader);
        ++blocks;
        p += d + sizeof(PackedBlockHeader);
    }
    // The rows above are already written by now; only the closing counts depend on the walk having
    // covered the whole area and met as many blocks as the group has counted.
    bool consistent = p == end && free_bytes + used_bytes == static_cast<uint64_t>(end - data) &&
                      blocks == group->uiAllocCount;
    if ((flags & STATS_ALLOCATIONS) && consistent)
        zun::StreamPrintf(stream, "Number of allocations: %u\r\n\r\n", group->uiAllocCount);
    if ((flags & STATS_FREELISTS) && !runs.empty()) {
        zun::StreamPrintf(stream, "\r\nFreelist PackedAllocatorPage: 0x%08X PageCount: %u PageSize: %u\r\n%-12s\t%12s\r\n",
                          plat::ToEngineAddress(group), group->uiPageCount, group->uiPageCount * kPage, "Address",
                          "size");
        for (const Run& r : runs) zun::StreamPrintf(stream, "0x%08X\t%16u\r\n", plat::ToEngineAddress(r.p), r.length);
        if (consistent) zun::StreamPrintf(stream, "Number of nodes: %u\r\n", static_cast<uint32_t>(runs.size()));
    }
}

void PackedAllocator::DumpPages(uint32_t flags, zun::ByteStreamWriter* stream) {
    // Both callers hold the lock while the trees are walked. Kept groups are in neither tree and
    // do not appear.
    bool any = m_stAvailable.uiCount || m_stFull.uiCount;
    uint32_t self = DumpAddress(this);
    if (any) zun::StreamPrintf(stream, "\r\nDumping page statistics for PackedAllocator 0x%08X\r\n", self);
    for (AvlTree* tree : {&m_stAvailable, &m_stFull})
        for (AvlNode* n = Tree::First(*tree); n; n = Tree::Next(n))
            DumpGroup(PackedAllocatorPage::OfNode(n), flags, stream);
    if (any) zun::StreamPrintf(stream, "\r\nEnd of page statistics for PackedAllocator 0x%08X\r\n", self);
}

void PackedAllocator::DumpStatistics(uint32_t flags, const uint32_t*, const uint32_t*, zun::ByteStreamWriter* stream,
                                     const char* header) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    if (!stream) stream = GetDebuggerStream();
    if (!stream) return;
    // Kept groups hold only free pages: given back, the counters below show them so.
    ShrinkKept(0);
    uint32_t self = DumpAddress(this);
    if (header) zun::StreamPrintf(stream, "%s", header);
    if (flags & STATS_USAGE) {
        zun::StreamPrintf(stream,
                          "\r\nDumping memory usage statistics for PackedAllocator 0x%08X\tOverhead per alloc: %u\r\n",
                          self, 16u);
        WriteStatisticsTitles(stream, nullptr);
        WriteStatisticsRow(stream, nullptr, m_stStats);
    }
    // Only a title is written, because this allocator stores no tags; the tag range arguments are
    // ignored for the same reason.
    if (flags & STATS_TAGS)
        zun::StreamPrintf(stream, "\r\nDumping tags statistics for PackedAllocator 0x%08X\tOverhead per alloc: %u\r\n",
                          self, 16u);
    if (flags & (STATS_ALLOCATIONS | STATS_FREELISTS)) DumpPages(flags, stream);
    stream->Flush();
}
