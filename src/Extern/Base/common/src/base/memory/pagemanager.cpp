/*
 * Hands out runs of 4096-byte pages to allocators and notes the holder of every page in a page
 * map. AllocPages takes a run from the oldest metapage with room and reserves a new metapage when
 * none has it. FreePages finds the metapage again by address, merges the run into its free space
 * and, once the metapage is empty, keeps it up to a bound or releases it. Once the manager is
 * built, metapages, counters and map change under one lock, while owner lookups read the map and
 * the owner table without it.
 */
#include "Extern/Base/common/src/base/memory/pagemanager.h"

#include <algorithm>
#include <cstring>

#include "Extern/Base/common/src/base/errormanager.h"
#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/instancemanager.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/memory/asanpoison.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

constexpr uint64_t kReserveGranularity = 0x10000;

bool g_nativeInitialised = false;
bool g_managerInitialised = false;

template <class T>
T* NewFromStatic() {
    void* mem = GetStaticAllocatorCached()->Malloc(sizeof(T));
    if (!mem) throw zun::MemoryException(kNotEnoughMemory);
    try {
        // A constructor may throw, as PageManager's does when it gets no page map; the raw memory
        // then goes back before the exception travels on.
        return new (mem) T;
    } catch (...) {
        FreeToStaticAllocator(mem);
        throw;
    }
}

void DestroyNative() {
    zun_detail::SingletonDestroy(PageManagerNative::s_pInstance, [](PageManagerNative* n) {
        n->~PageManagerNative();
        FreeToStaticAllocator(n);
    });
}

void DestroyManager() {
    zun_detail::SingletonDestroy(PageManager::s_pInstance, [](PageManager* m) {
        m->~PageManager();
        FreeToStaticAllocator(m);
    });
}

}  // namespace

// ---------------------------------------------------------------- native

std::atomic<PageManagerNative*> PageManagerNative::s_pInstance{nullptr};

PageManagerNative* PageManagerNative::GetInstance() {
    return zun_detail::SingletonGetInstance(s_pInstance, g_nativeInitialised, "PageManagerNative",
                                            NewFromStatic<PageManagerNative>, DestroyNative);
}

void PageManagerNative::GetSystemInfo(uint32_t& lowest, uint32_t& highest) {
    lowest = plat::VmLowestAppAddress();
    highest = plat::VmHighestAppAddress();
}

// The page map depends on zeros, since an all-zero entry reads as owner 0 and PAGE_UNTOUCHED.
// Metapage memory is not cleared, so callers of AllocPages must not expect zeros.
void* PageManagerNative::VirtualAlloc(uint64_t size, bool zeroed) {
    return plat::VmAlloc(size, zeroed ? plat::VmFill::Zero : plat::VmFill::Any);
}

void PageManagerNative::VirtualFree(void* address) { plat::VmFree(address); }

// ---------------------------------------------------------------- manager

std::atomic<PageManager*> PageManager::s_pInstance{nullptr};

// Once the manager is published, one acquire load returns it; only a null pointer takes the longer
// way through the singleton helper.
PageManager* PageManager::GetInstance() {
    if (PageManager* m = s_pInstance.load(std::memory_order_acquire)) return m;
    return zun_detail::SingletonGetInstance(s_pInstance, g_managerInitialised, "PageManager",
                                            NewFromStatic<PageManager>, DestroyManager);
}

PageManager::PageManager() {
    GetMemoryErrorCategory();
    GetStaticAllocatorCached();
    PageManagerNative* native = m_pNative = PageManagerNative::GetInstance();
    uint32_t lowest, highest;
    native->GetSystemInfo(lowest, highest);
    // The range is widened to whole pages, with the upper sum in 64 bits so that adding 4095
    // cannot overflow. Bounds of 0x10010 and 0x2FFFF become 0x10000 and 0x30000, which gives 32
    // map entries.
    m_uiLowest = lowest & ~(kPageSize - 1);
    m_uiHighest = static_cast<uint32_t>((static_cast<uint64_t>(highest) + kPageSize - 1) & ~uint64_t{kPageSize - 1});
    m_uiPageMapEntries = (m_uiHighest - m_uiLowest) / kPageSize;
    // GetEntry counts pages from the arena base, while the map starts at m_uiLowest; the bias
    // joins the two.
    m_uiIndexBias = (plat::kEngineAddressBase - m_uiLowest) / kPageSize;
    // At 8 bytes an entry, one page of map describes 512 pages, or 2 MiB of addresses. The size is
    // rounded up because the map's own pages are marked below.
    uint64_t map_bytes = (static_cast<uint64_t>(m_uiPageMapEntries) * sizeof(PageMapEntry) + kPageSize - 1) &
                         ~uint64_t{kPageSize - 1};
    m_pPageMap = static_cast<PageMapEntry*>(native->VirtualAlloc(map_bytes, true));
    if (!m_pPageMap) throw zun::MemoryException(kNotEnoughMemory);
    // Fresh commits read as zeros: every page starts untouched and unowned.
    Mark(reinterpret_cast<uint8_t*>(m_pPageMap), static_cast<uint32_t>(map_bytes / kPageSize), 0, 0, PAGE_MAP);
}

// Takes no lock, so no other thread may still use the manager. The page map goes last, after every
// metapage.
PageManager::~PageManager() {
    PageManagerNative* native = m_pNative;
    while (MetaPage* m = m_MetaPages.m_stBySerial.Oldest()) {
        m_MetaPages.Remove(m);
        zun_mem::Poison(m->pBase, m->uiSize);
        if (native) native->VirtualFree(m->pBase);
        m->~MetaPage();
        FreeToStaticAllocator(m);
    }
    if (native && m_pPageMap) native->VirtualFree(m_pPageMap);
}

// Checks nothing: an address below m_uiLowest would wrap to a huge index, so callers must know
// that the address lies in the mapped range.
uint32_t PageManager::PageIndex(const void* address) const {
    return (plat::ToEngineAddress(address) & ~(kPageSize - 1)) / kPageSize - m_uiLowest / kPageSize;
}

uint8_t* PageManager::GetRunStart(const void* address) const {
    const PageMapEntry* e = GetEntry(address);
    return plat::VmArenaBase() + static_cast<uint64_t>(e->GetFirstPage()) * kPageSize;
}

// Every page of a run gets the same entry, so an address in its middle also leads to the first
// page. A given run that starts at page index 0x123 stores 0x03000123: state 3 in the high byte,
// the index below it.
void PageManager::Mark(const uint8_t* first, uint32_t count, uint32_t owner, uint32_t first_page, PageState state) {
    uint32_t index = PageIndex(first);
    uint32_t word = (first_page & 0xFFFFFF) | (static_cast<uint32_t>(state) << 24);
    for (uint32_t i = 0; i < count; ++i) m_pPageMap[index + i] = PageMapEntry{owner, word};
}

// The caller holds the lock. On failure it returns null and leaves nothing reserved.
MetaPage* PageManager::NewMetaPage(uint32_t count) {
    uint64_t need = static_cast<uint64_t>(count) * kPageSize;
    // The configured size is only a minimum: 20 pages need 81920 bytes and, rounded up to 64 KiB
    // steps, reserve 131072. What is left of the maximum may cut the size below the need; the test
    // after the rounding catches that, and also keeps the 32-bit m_uiReserved from overflowing.
    uint64_t size = m_uiReserved == 0 ? m_uiInitialReservation : m_uiGrowthReservation;
    size = std::max(size, need);
    size = std::min<uint64_t>(size, static_cast<uint64_t>(m_uiMaxReservation) - m_uiReserved);
    size = (size + kReserveGranularity - 1) / kReserveGranularity * kReserveGranularity;
    if (size < need || size > 0xFFFFFFFFull - m_uiReserved) return nullptr;
    PageManagerNative* native = m_pNative;
    auto* base = static_cast<uint8_t*>(native->VirtualAlloc(size));
    if (!base) return nullptr;
    void* mem = GetStaticAllocatorCached()->Malloc(sizeof(MetaPage));
    if (!mem) {
        native->VirtualFree(base);
        return nullptr;
    }
    auto* m = new (mem) MetaPage{};
    m->pBase = base;
    // Only whole pages are used, so the start is rounded up and the end down. pBase is kept as
    // well, because VirtualFree needs the address the system returned.
    m->pFirstPage = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + kPageSize - 1) & ~uintptr_t{kPageSize - 1});
    m->pEnd = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + size) & ~uintptr_t{kPageSize - 1});
    m->uiSize = static_cast<uint32_t>(size);
    m->uiPageCount = static_cast<uint32_t>((m->pEnd - m->pFirstPage) / kPageSize);
    // Serials count up, so their order is the metapages' age, by which AllocPages and ReleaseKept
    // choose.
    m->uiSerial = m_uiNextSerial++;
    m->stFreeSpace.Init(kPageSize);
    m->stFreeSpace.Insert(m->pFirstPage, m->uiPageCount);
    m_MetaPages.Add(m);
    Mark(m->pFirstPage, m->uiPageCount, 0, 0, PAGE_FREE);
    m_stStats.uiPages += m->uiPageCount;
    m_stStats.uiPeakPages = std::max(m_stStats.uiPeakPages, m_stStats.uiPages);
    m_uiReserved += m->uiSize;
    return m;
}

void* PageManager::AllocPages(zun::Allocator* owner, uint32_t count) {
    if (count == 0) return nullptr;
    zun_mem::AllocatorLockGuard guard(m_Lock);
    // The first request gives the allocator a handle, which map entries store instead of a
    // pointer. Handle 0 means no owner, so at most 1023 allocators can hold one at a time. The
    // release store pairs with the acquire load in FindOwner, which takes no lock.
    if (owner->m_uiPageOwnerId == 0) {
        for (uint32_t id = 1; id < kMaxOwners; ++id) {
            if (!m_apOwners[id].load(std::memory_order_relaxed)) {
                m_apOwners[id].store(owner, std::memory_order_release);
                owner->m_uiPageOwnerId = id;
                break;
            }
        }
        if (owner->m_uiPageOwnerId == 0) return nullptr;
    }
    uint8_t* run = nullptr;
    uint32_t length = count;
    // The oldest metapage whose longest free run holds the request.
    MetaPage* served = m_MetaPages.m_stBySerial.FindOldestFitting(count);
    if (!served) served = NewMetaPage(count);
    if (!served && m_uiKept) {
        // Kept address space is worth more as room for this request.
        ReleaseKept(0);
        served = NewMetaPage(count);
    }
    if (!served) return nullptr;
    // A kept metapage that serves again must lose its mark, or ReleaseKept would release it with a
    // run still in use.
    if (served->bKept) {
        served->bKept = false;
        --m_uiKept;
    }
    uint32_t longest = served->uiLongest;
    run = static_cast<uint8_t*>(served->stFreeSpace.Take(length, longest));
    // A page-unit remainder is never below 40 bytes, so the run is exactly count pages.
    served->uiPagesInUse += length;
    served->uiRunsInUse += 1;
    served->uiPeakPagesInUse = std::max(served->uiPeakPagesInUse, served->uiPagesInUse);
    served->uiPeakRunsInUse = std::max(served->uiPeakRunsInUse, served->uiRunsInUse);
    m_MetaPages.Refresh(served, longest);
    Mark(run, length, owner->m_uiPageOwnerId, PageIndex(run), PAGE_GIVEN);
    m_stStats.uiPagesGiven += length;
    m_stStats.uiRunsGiven += 1;
    m_stStats.uiPeakPagesGiven = std::max(m_stStats.uiPeakPagesGiven, m_stStats.uiPagesGiven);
    m_stStats.uiPeakRunsGiven = std::max(m_stStats.uiPeakRunsGiven, m_stStats.uiRunsGiven);
    zun_mem::Unpoison(run, static_cast<uint64_t>(length) * kPageSize);
    return run;
}

// The owner is not used: address and length find the metapage. The count must be the one the run
// was allocated with, since each call takes exactly one run off the counters.
void PageManager::FreePages(zun::Allocator*, void* address, uint32_t count) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    auto* run = static_cast<uint8_t*>(address);
    uint64_t bytes = static_cast<uint64_t>(count) * kPageSize;
    MetaPage* m = nullptr;
    // The run is looked up before the page map is touched, so that a stray
    // address never writes outside the map.
    if (count && plat::VmInArena(run)) m = m_MetaPages.Find(run, bytes);
    if (!m) {
        uint32_t shown = plat::VmInArena(run) ? plat::ToEngineAddress(run)
                                              : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(run));
        BaseFatalError(GetMemoryErrorCategory(), "Extern\\Base\\common\\src\\base\\memory\\metapage", 327,
                       "Unable to find the metapage containing page 0x%08X [Length: %u] in the metapage manager!",
                       shown, count);
    }
    Mark(run, count, 0, 0, PAGE_FREE);
    // Insert joins the run with its free neighbours and returns the joined length. With a longest
    // run of 5, giving back 3 pages beside 4 free ones makes the longest 7.
    uint32_t merged = m->stFreeSpace.Insert(run, count);
    m->uiPagesInUse -= count;
    m->uiRunsInUse -= 1;
    m_MetaPages.Refresh(m, std::max(m->uiLongest, merged));
    m_stStats.uiPagesGiven -= count;
    m_stStats.uiRunsGiven -= 1;
    if (m->uiPagesInUse == 0) {
        bool keep = false;
        if (m_uiInitialReservation != 0) {
            // Both halves share one serial tree: its first is the oldest of all.
            keep = m == m_MetaPages.m_stBySerial.Oldest();
        }
        if (keep) return;
        // At the bound it is the metapage just emptied that goes, not an older kept one.
        if (m_uiKept < m_uiKeptBound) {
            m->bKept = true;
            ++m_uiKept;
        } else {
            ReleaseMetaPage(m);
        }
    }
}

// The caller holds the lock. Each round walks the tree anew, since a release changes it; the first
// kept metapage met is the oldest.
void PageManager::ReleaseKept(uint32_t keep) {
    while (m_uiKept > keep) {
        MetaPage* oldest = nullptr;
        m_MetaPages.m_stBySerial.ForEach([&](MetaPage* m) {
            if (m->bKept && !oldest) oldest = m;
        });
        if (!oldest) break;
        oldest->bKept = false;
        --m_uiKept;
        ReleaseMetaPage(oldest);
    }
}

void PageManager::Trim() {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    ReleaseKept(0);
}

void PageManager::SetKeptMetaPages(uint32_t count) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    // Bound and release share one lock hold, so no free in between can keep a metapage by the old
    // bound.
    m_uiKeptBound = count;
    ReleaseKept(count);
}

uint32_t PageManager::GetKeptMetaPages() {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    return m_uiKept;
}

// Reserves nothing. The answer may be out of date as soon as the lock is dropped on return.
MetaPage* PageManager::FindMetaPageFor(uint32_t count) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    return m_MetaPages.m_stBySerial.FindOldestFitting(count);
}

// For a metapage with no page in use, under the caller's lock. Its pages are marked before
// VirtualFree, because afterwards the same addresses may be handed out again.
void PageManager::ReleaseMetaPage(MetaPage* m) {
    m_stStats.uiPages -= m->uiPageCount;
    Mark(m->pFirstPage, m->uiPageCount, 0, 0, PAGE_UNTOUCHED);
    m_uiReserved -= m->uiSize;
    m_MetaPages.Remove(m);
    // The system may keep the range readable for a while: poisoned, a stale
    // pointer into it is still caught under the sanitizer.
    zun_mem::Poison(m->pBase, m->uiSize);
    m_pNative->VirtualFree(m->pBase);
    m->~MetaPage();
    FreeToStaticAllocator(m);
}

// The owner must hold no page any more: entries with its old handle would find no allocator, or a
// later one given the same handle. With its handle at 0, the owner is registered afresh by its
// next AllocPages.
void PageManager::ReleaseOwner(zun::Allocator* owner) {
    zun_mem::AllocatorLockGuard guard(m_Lock);
    uint32_t id = owner->m_uiPageOwnerId;
    if (id && id < kMaxOwners && m_apOwners[id].load() == owner) m_apOwners[id].store(nullptr);
    owner->m_uiPageOwnerId = 0;
}
