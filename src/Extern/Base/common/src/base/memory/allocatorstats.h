#pragma once
// Page, allocation and byte counters of the pool and packed allocators, current
// and peak, and the tab-separated table lines of their statistics dumps.

#include <cstdint>

namespace zun {
class ByteStreamWriter;
}

enum : uint32_t {
    STATS_USAGE = 1,        // usage table
    STATS_ALLOCATIONS = 2,  // blocks in use, page by page
    STATS_TAGS = 4,         // tags line
    STATS_FREELISTS = 8,    // free lists, page by page
};

struct AllocatorStatistics {
    uint32_t uiPeakFullPages;
    uint32_t uiPeakPages;
    uint32_t uiPeakAllocations;
    uint32_t uiPeakRequested;
    uint32_t uiPeakUsed;
    uint32_t uiFullPages;
    uint32_t uiPages;
    uint32_t uiAllocations;
    uint32_t uiRequested;
    uint32_t uiUsed;

    // Each change raises the peak when the current value passes it.
    static void Change(uint32_t& current, uint32_t& peak, int64_t delta) {
        current = static_cast<uint32_t>(current + delta);
        if (current > peak) peak = current;
    }
    void ChangeFullPages(int64_t d) { Change(uiFullPages, uiPeakFullPages, d); }
    void ChangePages(int64_t d) { Change(uiPages, uiPeakPages, d); }
    void ChangeAllocations(int64_t d) { Change(uiAllocations, uiPeakAllocations, d); }
    void ChangeRequested(int64_t d) { Change(uiRequested, uiPeakRequested, d); }
    void ChangeUsed(int64_t d) { Change(uiUsed, uiPeakUsed, d); }
    // A block handed out or given back moves its bytes, requested and used,
    // and the count together. Giving back only lowers current values, so it
    // leaves the peaks alone.
    void AddBlock(uint32_t bytes) {
        ChangeRequested(bytes);
        ChangeUsed(bytes);
        ChangeAllocations(1);
    }
    void RemoveBlock(uint32_t bytes) {
        uiRequested -= bytes;
        uiUsed -= bytes;
        --uiAllocations;
    }
    void ClearCurrent() { uiFullPages = uiPages = uiAllocations = uiRequested = uiUsed = 0; }
};
static_assert(sizeof(AllocatorStatistics) == 40);

// The column titles; a null label leaves the first field empty.
void WriteStatisticsTitles(zun::ByteStreamWriter* stream, const char* label);
// One row of counters; a null label leaves the first field empty.
void WriteStatisticsRow(zun::ByteStreamWriter* stream, const char* label, const AllocatorStatistics& s);

// The 32-bit value the dumps show for an object's address: the engine address
// inside the arena, the low 32 bits of the pointer elsewhere.
uint32_t DumpAddress(const void* p);
