#pragma once
// Metapages: the large pieces of address space the page manager reserves and
// cuts into page runs for the allocators. Each keeps its free pages in a
// page-unit FreeSpaceMap; the manager files them in two halves (with free
// pages / full), each ordered by serial number (oldest first), and finds the
// metapage of a run through a table with one entry per arena granule.
//
// Both halves share one serial tree, which knows for every subtree the longest
// free run of any metapage in it: "the oldest metapage whose longest run holds
// n pages" is found in logarithmic time rather than by walking every metapage,
// and a full metapage (longest run 0) is never chosen. Moving between the
// halves is then a flag and a refresh of the path above it, not a removal and
// an insertion.

#include <cstdint>
#include <vector>

#include "Extern/Base/common/src/base/memory/freespacemap.h"

struct MetaPage {
    // Node in the serial tree.
    MetaPage* pLeft;
    MetaPage* pRight;
    MetaPage* pParent;
    int32_t iHeight;
    uint32_t uiLongest;         // longest free run in pages, as last filed
    uint32_t uiSubtreeLongest;  // largest uiLongest of its subtree

    uint8_t* pBase;       // as given by the system
    uint8_t* pFirstPage;  // base rounded up to a page
    uint8_t* pEnd;        // base + size rounded down to a page
    FreeSpaceMap stFreeSpace;
    uint32_t uiSize;
    uint32_t uiPageCount;
    uint32_t uiPagesInUse;
    uint32_t uiRunsInUse;
    uint32_t uiSerial;
    uint32_t uiPeakPagesInUse;
    uint32_t uiPeakRunsInUse;
    bool bFull;  // filed in the half of full metapages
    bool bKept;  // emptied and kept for reuse instead of released
};

// AVL tree of metapages keyed by serial number, each subtree augmented with
// the largest longest-free-run below it. The nodes live in the metapages.
class MetaPageSerialTree {
public:
    bool Empty() const { return m_pRoot == nullptr; }
    uint32_t Count() const { return m_uiCount; }

    void Insert(MetaPage* m);
    void Remove(MetaPage* m);
    // Files a new longest free run for a metapage of this tree.
    void SetLongest(MetaPage* m, uint32_t longest);

    // The metapage with the lowest serial number, null when empty.
    MetaPage* Oldest() const;
    // The metapage with the lowest serial number whose longest free run is at
    // least `pages`, null when none.
    MetaPage* FindOldestFitting(uint32_t pages) const;

    // Calls f(metapage) in serial order.
    template <class F>
    void ForEach(F f) const {
        ForEachIn(m_pRoot, f);
    }
    // Calls f(metapage) in serial order for the metapages of one half.
    template <class F>
    void ForEachOfHalf(bool full, F f) const {
        ForEach([&](MetaPage* m) {
            if (m->bFull == full) f(m);
        });
    }

private:
    template <class F>
    static void ForEachIn(MetaPage* n, F& f) {
        // Depth is logarithmic: the recursion stays shallow.
        if (!n) return;
        ForEachIn(n->pLeft, f);
        f(n);
        ForEachIn(n->pRight, f);
    }

    MetaPage* m_pRoot = nullptr;
    uint32_t m_uiCount = 0;
};

class MetaPageManager {
public:

    // A new metapage, filed with free pages.
    void Add(MetaPage* m);
    // Takes a metapage out of its half and out of the manager.
    void Remove(MetaPage* m);
    // Refiles a metapage after its free space changed: its longest run (in
    // pages, as its map now has it), and its half (full when every page is in
    // use).
    void Refresh(MetaPage* m, uint32_t longest);
    void Refresh(MetaPage* m) { Refresh(m, m->stFreeSpace.GetLongest()); }
    // The metapage whose pages hold the whole run, in either half, or null.
    MetaPage* Find(const uint8_t* run, uint64_t bytes) const;

    // Every metapage, of both halves (MetaPage::bFull tells which).
    MetaPageSerialTree m_stBySerial;

private:
    // The metapage of each arena granule, null where none lies: metapages are
    // whole granule-aligned runs of the arena and never overlap, so the
    // metapage holding an address is one indexed load away.
    void File(const MetaPage* m, MetaPage* value);
    std::vector<MetaPage*> m_ByGranule;
};
