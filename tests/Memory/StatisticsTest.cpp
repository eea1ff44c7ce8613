// The statistics dumps of the pool and packed allocators and the streams they
// write through, on small fixed histories.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Extern/Base/common/src/base/debuggerstream.h"
#include "Extern/Base/common/src/base/memory/allocatorstats.h"
#include "Extern/Base/common/src/base/memory/asanpoison.h"
#include "Extern/Base/common/src/base/memory/packedallocator.h"
#include "Extern/Base/common/src/base/memory/poolallocator.h"
#include "MemoryTestSupport.h"

namespace {

using memtest::Addr;
using memtest::Format;

// The contract's line formats.
const char kTitles[] = "%s\t%15s\t%15s\t%15s\t%15s\t%15s\t%20s\t%15s\t%15s\t%15s\t%15s\t%15s\t%20s\r\n";
// Twelve numbers under twelve titles with the same field widths, so that the columns line up. The
// fifth and eleventh are page bytes, which Row works out from the page counts.
const char kRow[] = "%s\t%15u\t%15u\t%15u\t%15u\t%15u\t%20u\t%15u\t%15u\t%15u\t%15u\t%15u\t%20u\r\n";

std::string Titles(const std::string& label) {
    return Format(kTitles, label.c_str(), "Curr. nbr alloc", "Curr. req size", "Curr. used size", "Curr. nbr pages",
                  "Curr page size", "Curr. nbr pages full", "Peak nbr alloc", "Peak req size", "Peak used size",
                  "Peak nbr pages", "Peak page size", "Peak nbr pages full");
}

// Counters in dump order: allocations, requested, used, pages, full pages,
// then the peaks of the same.
std::string Row(const std::string& label, uint32_t a, uint32_t r, uint32_t u, uint32_t p, uint32_t f, uint32_t pa,
                uint32_t pr, uint32_t pu, uint32_t pp, uint32_t pf) {
    // Page sizes follow from the counts: 2 pages print as 8192.
    return Format(kRow, label.c_str(), a, r, u, p, p * 4096, f, pa, pr, pu, pp, pp * 4096, pf);
}

// Returns what reached the capture's source. Nothing is flushed here, so the tests count on
// DumpStatistics to pass its whole text on.
std::string Dump(zun::Allocator* a, uint32_t flags, const char* header = nullptr) {
    memtest::Capture cap;
    a->DumpStatistics(flags, nullptr, nullptr, &cap.writer, header);
    return cap.source.text;
}

// Keeps the low 32 bits, because %08X takes an unsigned int.
uint32_t Self(const void* a) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a)); }

// A small state with a hole in it: three requests of 20 bytes take 32-byte blocks, the middle one
// is freed, and a request of 200 takes a 208-byte block. Live at the end are a, c and d, on two
// pages.
struct PoolHistory {
    PoolHistory() : pool(static_cast<PoolAllocator*>(CreatePoolAllocator())) {
        pool->SetCacheBound(0);  // b goes back to its page, as a free run of it
        a = static_cast<uint8_t*>(pool->Malloc(20));
        b = static_cast<uint8_t*>(pool->Malloc(20));
        c = static_cast<uint8_t*>(pool->Malloc(20));
        pool->Free(b);
        d = static_cast<uint8_t*>(pool->Malloc(200));
    }
    ~PoolHistory() {
        // b is left out, as the constructor has already freed it.
        for (void* p : {a, c, d}) pool->Free(p);
        delete pool;
    }
    PoolAllocator* pool;
    uint8_t *a, *b, *c, *d;
};

TEST(Statistics, PoolUsageTable) {
    PoolHistory h;
    std::string want = Format("\r\nDumping usage statistics for PoolAllocator 0x%08X\tOverhead per alloc: %u\r\n",
                              Self(h.pool), 0u) +
                       Titles("Pool Size      ");
    for (uint32_t size = 16; size <= 256; size += 16) {
        std::string label = Format("%-15u", size);
        // Two live blocks count as 2 * 32 = 64 bytes, in the requested column too, not as 2 * 20.
        // The peak of 96 dates from the time when b was still live.
        if (size == 32)
            want += Row(label, 2, 64, 64, 1, 0, 3, 96, 96, 1, 0);
        else if (size == 208)
            want += Row(label, 1, 208, 208, 1, 0, 1, 208, 208, 1, 0);
        else
            want += Row(label, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    // The peak of the totals is not the sum of the class peaks. b was freed before d was taken, so
    // the bytes went 96, 64, 64 + 208 = 272, and 96 + 208 = 304 was never reached.
    want += Row("TOTAL          ", 3, 272, 272, 2, 0, 3, 272, 272, 2, 0) + "\r\n";
    EXPECT_EQ(Dump(h.pool, STATS_USAGE, "Header\r\n"), "Header\r\n" + want);
}

// The maxima are the page capacities: 4064 / 32 = 127 and 4064 / 208 = 19.
TEST(Statistics, PoolAllocationsAndFreeLists) {
    PoolHistory h;
    uint32_t self = Self(h.pool);
    std::string allocations =
        Format("\r\nDumping allocations for PoolAllocator 0x%08X\r\n", self) + "Pool: 32 bytes\r\n" +
        Format("%-12s\t%12s\r\n", "Address", "Used size") + Format("0x%08X\t%14u\r\n", Addr(h.a), 32u) +
        Format("0x%08X\t%14u\r\n", Addr(h.c), 32u) +
        "Number of allocations: 2\tMax number of allocations: 127\r\n\r\n" + "Pool: 208 bytes\r\n" +
        Format("%-12s\t%12s\r\n", "Address", "Used size") + Format("0x%08X\t%14u\r\n", Addr(h.d), 208u) +
        "Number of allocations: 1\tMax number of allocations: 19\r\n\r\n" +
        Format("\r\nEnd of allocations for PoolAllocator 0x%08X\r\n", self);
    EXPECT_EQ(Dump(h.pool, STATS_ALLOCATIONS), allocations);

    // Free runs are listed by start address with a length in blocks. In the 32-byte page, b is a
    // run of 1 and the rest behind c is 127 - 3 = 124; behind d there are 19 - 1 = 18.
    std::string freelists =
        Format("\r\nDumping freelists for PoolAllocator 0x%08X\r\n", self) +
        Format("\r\nFreelist PoolAllocatorPage: 0x%08X(max alloc size: %u bytes)\r\n%-12s\t%12s\r\n",
               Addr(PoolAllocatorPage::Of(h.a)), 32u, "Address", "size") +
        Format("0x%08X\t%14u\r\n", Addr(h.b), 1u) + Format("0x%08X\t%14u\r\n", Addr(h.c + 32), 124u) +
        "Number of nodes: 2\r\n" +
        Format("\r\nFreelist PoolAllocatorPage: 0x%08X(max alloc size: %u bytes)\r\n%-12s\t%12s\r\n",
               Addr(PoolAllocatorPage::Of(h.d)), 208u, "Address", "size") +
        Format("0x%08X\t%14u\r\n", Addr(h.d + 208), 18u) + "Number of nodes: 1\r\n" +
        Format("\r\nEnd of freelists for PoolAllocator 0x%08X\r\n", self);
    EXPECT_EQ(Dump(h.pool, STATS_FREELISTS), freelists);
    EXPECT_EQ(Dump(h.pool, STATS_TAGS),
              Format("\r\nDumping tags statistics for PoolAllocator 0x%08X\tOverhead per alloc: %u\r\n", self, 0u));
}

// The page has 2 live blocks and free runs of 1 and 124, which add up to 127. Changing the 1 to 2
// makes 128, and the page must vanish from the dump while its class title and the other pages
// stay.
TEST(Statistics, PoolPageWhoseRunsDoNotAddUpIsLeftOutSilently) {
    PoolHistory h;
    {
        zun_mem::FreeWord<PoolFreeRun> run(h.b);
        run->uiCount = 2;  // one block too many
    }
    std::string out = Dump(h.pool, STATS_ALLOCATIONS | STATS_FREELISTS);
    EXPECT_NE(out.find("Pool: 32 bytes\r\nPool: 208 bytes"), std::string::npos) << out;
    EXPECT_EQ(out.find(Format("0x%08X", Addr(h.a))), std::string::npos);
    EXPECT_NE(out.find(Format("0x%08X", Addr(h.d))), std::string::npos);
    zun_mem::FreeWord<PoolFreeRun> run(h.b);
    // The true length has to be back before the destructor of h frees a and c into this page.
    run->uiCount = 1;
}

// The ten counters in record order: peaks of full pages, pages, allocations,
// requested and used bytes, then the current values of the same.
std::vector<uint32_t> Counters(const AllocatorStatistics& s) {
    return {s.uiPeakFullPages, s.uiPeakPages, s.uiPeakAllocations, s.uiPeakRequested, s.uiPeakUsed,
            s.uiFullPages,     s.uiPages,     s.uiAllocations,     s.uiRequested,     s.uiUsed};
}

TEST(Statistics, PoolCountersAfterAFixedHistory) {
    PoolAllocator* pool = static_cast<PoolAllocator*>(CreatePoolAllocator());
    pool->SetCacheBound(0);  // the page rules alone
    // Sixteen 256-byte blocks: the first page (15 blocks) fills, a second is
    // taken. Two 32-byte blocks beside them.
    std::vector<void*> big;
    for (int i = 0; i < 16; ++i) big.push_back(pool->Malloc(250));
    void* x = pool->Malloc(20);
    void* y = pool->Malloc(20);
    // Three blocks of the full page back: it is partial again.
    for (int i = 0; i < 3; ++i) pool->Free(big[i]);
    // Shrinking in place takes (size - 32) off the requested bytes each time,
    // so the two frees that follow take the class below zero: a fall, which
    // must leave the peak alone. Its last page goes back.
    EXPECT_EQ(pool->Realloc(x, 20), x);
    // The class stood at 64 requested bytes. Shrinking to 20 takes off 12, shrinking to 17 takes
    // off 15, and 37 remain. The two frees take off 32 each, which ends at -27, stored as 0u -
    // 27u. The totals carry the same -27: 3328 - 27 = 3301.
    EXPECT_EQ(pool->Realloc(x, 17), x);
    pool->Free(x);
    pool->Free(y);

    const struct {
        const char* name;
        const AllocatorStatistics& stats;
        std::vector<uint32_t> want;
    } cases[] = {
        {"256-byte class", pool->GetClass(15).stStats, {1, 2, 16, 4096, 4096, 0, 2, 13, 3328, 3328}},
        {"32-byte class", pool->GetClass(1).stStats, {0, 1, 2, 64, 64, 0, 0, 0, 0u - 27u, 0}},
        {"totals", pool->GetTotals(), {1, 3, 18, 4160, 4160, 0, 2, 13, 3301, 3328}},
    };
    for (const auto& c : cases) EXPECT_EQ(Counters(c.stats), c.want) << c.name;
    for (uint32_t k = 0; k < 16; ++k) {
        // The two classes in use were compared above; the others must show zeros in their peaks as
        // well.
        if (k == 1 || k == 15) continue;
        EXPECT_EQ(Counters(pool->GetClass(k).stStats), std::vector<uint32_t>(10, 0u)) << k;
    }
    // The first three were freed above, so 13 are left.
    for (int i = 3; i < 16; ++i) pool->Free(big[i]);
    delete pool;
}

// Without a live block even the opening and closing lines are left out, so the text is empty.
TEST(Statistics, EmptyAllocatorsListNoBlocks) {
    auto* pool = CreatePoolAllocator();
    auto* packed = CreatePackedAllocator("Empty", 256);
    EXPECT_EQ(Dump(pool, STATS_ALLOCATIONS), "");
    EXPECT_EQ(Dump(packed, STATS_ALLOCATIONS), "");
    delete pool;
    delete packed;
}

// Sizes include 16 bytes of overhead and are rounded up: 100 + 16 = 116 becomes 128, and 300 + 16
// = 316 becomes 320. The used size leaves the overhead out, so the blocks count as 112 and 304,
// with a peak of 416.
TEST(Statistics, PackedDumps) {
    auto* packed = static_cast<PackedAllocator*>(CreatePackedAllocator("Stats", 256));
    auto* a = static_cast<uint8_t*>(packed->Malloc(100));  // 128-byte block
    auto* b = static_cast<uint8_t*>(packed->Malloc(300));  // 320-byte block
    packed->Free(a);
    uint32_t self = Self(packed);
    // Looked up while b is live, since the dumps below need the group's address.
    PackedAllocatorPage* g = PackedAllocator::GroupOf(b);

    EXPECT_EQ(Dump(packed, STATS_USAGE),
              Format("\r\nDumping memory usage statistics for PackedAllocator 0x%08X\tOverhead per alloc: %u\r\n",
                     self, 16u) +
                  Titles("") + Row("", 1, 304, 304, 4, 0, 2, 416, 416, 4, 0));
    EXPECT_EQ(Dump(packed, STATS_TAGS),
              Format("\r\nDumping tags statistics for PackedAllocator 0x%08X\tOverhead per alloc: %u\r\n", self, 16u));
    std::string frame_in = Format("\r\nDumping page statistics for PackedAllocator 0x%08X\r\n", self);
    std::string frame_out = Format("\r\nEnd of page statistics for PackedAllocator 0x%08X\r\n", self);
    EXPECT_EQ(Dump(packed, STATS_ALLOCATIONS),
              frame_in + Format("%-12s\t%12s\r\n", "Address", "Used size") + Format("0x%08X\t%14u\r\n", Addr(b), 304u) +
                  "Number of allocations: 1\r\n\r\n" + frame_out);
    // Free nodes start at the block header, hence a - 16, and their sizes include it. The tail
    // begins where b ends, at b + 304, and has 16256 - (128 + 320) = 15808 bytes. b lies between
    // the two nodes, so they cannot merge.
    EXPECT_EQ(Dump(packed, STATS_FREELISTS),
              frame_in +
                  Format("\r\nFreelist PackedAllocatorPage: 0x%08X PageCount: %u PageSize: %u\r\n%-12s\t%12s\r\n",
                         Addr(g), 4u, 16384u, "Address", "size") +
                  Format("0x%08X\t%16u\r\n", Addr(a - 16), 128u) +
                  Format("0x%08X\t%16u\r\n", Addr(b + 304), 16256u - 448u) + "Number of nodes: 2\r\n" + frame_out);
    packed->Free(b);
    delete packed;
}

// The stream sends blocks of 1023 characters. Exactly 1023 go out without a flush; of 1024, one
// character stays behind until Flush.
TEST(Streams, DebuggerStreamSendsFullBlocksAtOnce) {
    zun::DebuggerStream stream;
    std::string text(1024, 'q');
    testing::internal::CaptureStderr();
    stream.Write(text.data(), 1023);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(1023, 'q'));
    testing::internal::CaptureStderr();
    stream.Write(text.data(), 1024);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(1023, 'q'));
    testing::internal::CaptureStderr();
    stream.Flush();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "q");
}

TEST(Streams, StreamPrintfCutsLongTextWithATerminator) {
    memtest::Capture cap;
    std::string big(3000, 'z');
    // The count includes the terminator: 2047 characters of text and one zero byte, both of which
    // reach the stream.
    EXPECT_EQ(zun::StreamPrintf(&cap.writer, "%s", big.c_str()), 2048u);
    cap.writer.Flush();
    EXPECT_EQ(cap.source.text, std::string(2047, 'z') + std::string(1, '\0'));
}

}  // namespace
