#pragma once
// Metapages: the large pieces of address space the page manager reserves and
// cuts into page runs for the allocators. Each keeps its free pages in a
// page-unit FreeSpaceMap; the manager files them in two halves (with free
// pages / full), each walkable oldest first and searchable by end address.

#include <cstdint>
#include <map>

#include "Extern/Base/common/src/base/memory/freespacemap.h"

struct MetaPage {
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
};

class MetaPageManager {
public:
    struct Half {
        std::map<uint32_t, MetaPage*> mBySerial;
        std::map<const uint8_t*, MetaPage*> mByEnd;
    };

    void Add(Half& half, MetaPage* m) {
        half.mBySerial.emplace(m->uiSerial, m);
        half.mByEnd.emplace(m->pEnd, m);
    }
    void Remove(Half& half, MetaPage* m) {
        half.mBySerial.erase(m->uiSerial);
        half.mByEnd.erase(m->pEnd);
    }
    // The metapage of the half whose pages hold the whole run, or null.
    static MetaPage* Find(const Half& half, const uint8_t* run, uint64_t bytes) {
        auto it = half.mByEnd.upper_bound(run);
        if (it == half.mByEnd.end()) return nullptr;
        MetaPage* m = it->second;
        return m->pFirstPage <= run && static_cast<uint64_t>(m->pEnd - run) >= bytes ? m : nullptr;
    }

    Half m_WithFree;
    Half m_Full;
};
