/*
 * Prints titles and counter rows with matching field widths, so columns line up when both calls
 * get a label or both get null.
 */
#include "Extern/Base/common/src/base/memory/allocatorstats.h"

#include <cstdio>

#include "Extern/Base/common/src/base/bytestream.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {
const char* Label(const char* label, char (&room)[64]) {
    if (!label) return "";
    // Cuts a label longer than 63 characters to fit; the result points into the caller's buffer,
    // which must outlive its use.
    std::snprintf(room, sizeof room, "%-15s", label);
    return room;
}
}  // namespace

void WriteStatisticsTitles(zun::ByteStreamWriter* stream, const char* label) {
    char room[64];
    zun::StreamPrintf(stream, "%s\t%15s\t%15s\t%15s\t%15s\t%15s\t%20s\t%15s\t%15s\t%15s\t%15s\t%15s\t%20s\r\n",
                      Label(label, room), "Curr. nbr alloc", "Curr. req size", "Curr. used size", "Curr. nbr pages",
                      "Curr page size", "Curr. nbr pages full", "Peak nbr alloc", "Peak req size", "Peak used size",
                      "Peak nbr pages", "Peak page size", "Peak nbr pages full");
}

void WriteStatisticsRow(zun::ByteStreamWriter* stream, const char* label, const AllocatorStatistics& s) {
    char room[64];
    // Page sizes are worked out here from the page counts: 3 pages print as 12288.
    zun::StreamPrintf(stream, "%s\t%15u\t%15u\t%15u\t%15u\t%15u\t%20u\t%15u\t%15u\t%15u\t%15u\t%15u\t%20u\r\n",
                      Label(label, room), s.uiAllocations, s.uiRequested, s.uiUsed, s.uiPages, s.uiPages * 4096u,
                      s.uiFullPages, s.uiPeakAllocations, s.uiPeakRequested, s.uiPeakUsed, s.uiPeakPages,
                      s.uiPeakPages * 4096u, s.uiPeakFullPages);
}

uint32_t DumpAddress(const void* p) {
    // Outside the arena, two pointers 4 GiB apart print the same value.
    return plat::VmInArena(p) ? plat::ToEngineAddress(p) : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
