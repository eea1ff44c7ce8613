#pragma once
// The page manager: the only source of 4096-byte page runs for the pool and
// packed allocators, taken from metapages inside the engine's arena, and the
// page map with one entry per page of the arena that tells which allocator
// owns the page. Any block can so be freed without knowing where it came from.
// A few emptied metapages are kept instead of released at once (a setting);
// they stay filed by serial number and serve requests like any other.

#include <atomic>
#include <cstdint>

#include "Extern/Base/common/src/base/memory/allocatorcaches.h"
#include "Extern/Base/common/src/base/memory/metapage.h"
#include "Extern/Base/common/src/base/memory/allocatorlock.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace zun {
class Allocator;
}

enum PageState : uint8_t {
    PAGE_UNTOUCHED = 0,  // in no metapage
    PAGE_FREE = 1,       // in a metapage, free
    PAGE_MAP = 2,        // holds the page map itself
    PAGE_GIVEN = 3,      // given to an allocator
};

struct PageMapEntry {
    uint32_t uiOwner;          // page-owner handle of the allocator, 0 for none
    uint32_t uiFirstAndState;  // first page of the run (low 24 bits), state (high byte)

    uint32_t GetFirstPage() const { return uiFirstAndState & 0xFFFFFF; }
    PageState GetState() const { return static_cast<PageState>(uiFirstAndState >> 24); }
};
static_assert(sizeof(PageMapEntry) == 8);

// Stateless wrapper of the system's virtual memory, inside the arena.
class PageManagerNative {
public:
    static PageManagerNative* GetInstance();
    static std::atomic<PageManagerNative*> s_pInstance;

    void GetSystemInfo(uint32_t& lowest, uint32_t& highest);
    // Metapage memory holds anything at first; the page map asks for zeros.
    void* VirtualAlloc(uint64_t size, bool zeroed = false);
    void VirtualFree(void* address);
};

class PageManager {
public:
    static constexpr uint32_t kPageSize = 4096;
    static constexpr uint32_t kMaxOwners = 1024;

    // Created on first use from the kind-4 allocator. Thread safe.
    static PageManager* GetInstance();
    static std::atomic<PageManager*> s_pInstance;

    PageManager();
    ~PageManager();

    // A run of `count` pages for the owner, or null. Thread safe.
    void* AllocPages(zun::Allocator* owner, uint32_t count);
    // Gives a run back; a run in no metapage is a fatal error. Thread safe.
    void FreePages(zun::Allocator* owner, void* address, uint32_t count);

    // The page map entry of an address, null outside the arena. No lock.
    // Inline: every free of a block looks up its owner here.
    const PageMapEntry* GetEntry(const void* address) const {
        // The offset from the arena base, so that one comparison rejects
        // addresses below the arena as well as above it.
        uint64_t off = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address) -
                                             reinterpret_cast<uintptr_t>(plat::detail::g_vmArenaBase));
        if (off >= plat::detail::g_vmArenaSize) return nullptr;
        uint64_t index = off / kPageSize + m_uiIndexBias;
        return index < m_uiPageMapEntries ? &m_pPageMap[index] : nullptr;
    }
    // The owner of an address's page, null when none. No lock.
    zun::Allocator* FindOwner(const void* address) const {
        const PageMapEntry* e = GetEntry(address);
        if (!e || e->uiOwner == 0 || e->uiOwner >= kMaxOwners) return nullptr;
        return m_apOwners[e->uiOwner].load(std::memory_order_acquire);
    }
    // The first page of the run that holds a given (owned) page.
    uint8_t* GetRunStart(const void* address) const;

    // Releases every kept empty metapage. Thread safe.
    void Trim();
    // Emptied metapages kept from now on; a lower bound releases the excess
    // at once. Thread safe.
    void SetKeptMetaPages(uint32_t count);
    uint32_t GetKeptMetaPagesBound() const { return m_uiKeptBound; }
    // Empty metapages kept now. Thread safe.
    uint32_t GetKeptMetaPages();

    // Retires an allocator's page-owner handle once it owns no page.
    void ReleaseOwner(zun::Allocator* owner);

    struct Statistics {
        uint32_t uiPages, uiPagesGiven, uiRunsGiven;
        uint32_t uiPeakPages, uiPeakPagesGiven, uiPeakRunsGiven;
    };
    Statistics GetStatistics() const { return m_stStats; }
    uint32_t GetReservedBytes() const { return m_uiReserved; }
    // Calls f(metapage, full) for every metapage, oldest first within a half.
    template <class F>
    void ForEachMetaPage(F f) {
        zun_mem::AllocatorLockGuard guard(m_Lock);
        m_MetaPages.m_stBySerial.ForEachOfHalf(false, [&](MetaPage* m) { f(*m, false); });
        m_MetaPages.m_stBySerial.ForEachOfHalf(true, [&](MetaPage* m) { f(*m, true); });
    }
    // The metapage AllocPages would take `count` pages from, null when it
    // would reserve a new one. Thread safe.
    MetaPage* FindMetaPageFor(uint32_t count);

private:
    uint32_t PageIndex(const void* address) const;
    void Mark(const uint8_t* first, uint32_t count, uint32_t owner, uint32_t first_page, PageState state);
    MetaPage* NewMetaPage(uint32_t count);
    void ReleaseMetaPage(MetaPage* m);
    // Releases kept metapages, oldest first, until `keep` remain.
    void ReleaseKept(uint32_t keep);

    uint32_t m_uiInitialReservation = 0;
    uint32_t m_uiMaxReservation = 0xFFFFFFFF;
    uint32_t m_uiGrowthReservation = 0x10000;
    uint32_t m_uiReserved = 0;
    PageMapEntry* m_pPageMap = nullptr;
    uint32_t m_uiPageMapEntries = 0;
    uint32_t m_uiIndexBias = 0;  // page index of the arena base
    uint32_t m_uiLowest = 0;
    uint32_t m_uiHighest = 0;
    MetaPageManager m_MetaPages;
    Statistics m_stStats{};
    zun_mem::AllocatorLock m_Lock;
    uint32_t m_uiNextSerial = 0;
    uint32_t m_uiKeptBound = zun_mem::GetCacheSettings().uiKeptMetaPages;
    uint32_t m_uiKept = 0;
    PageManagerNative* m_pNative = nullptr;
    std::atomic<zun::Allocator*> m_apOwners[kMaxOwners] = {};
};
