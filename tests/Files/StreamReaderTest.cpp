/*
 * Tests the block-wise stream reader and the block cache under it, mostly by checking their
 * counters between steps. RequestRead sets a stream's range, Update queues block requests as far
 * as budget and buffer allow, the device's thread fills the blocks, and Read copies out bytes and
 * gives used blocks back. Reader, budget and cache are shared by all streams, so several tests
 * check that the budget is whole again at their end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/diskcache.h"
#include "Extern/Base/common/src/base/filemanager.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "FilesTestSupport.h"
#include "Platform/Kernel/Kernel.h"
#include "fixtures/TestSupport.h"

using filestest::Gate;
using filestest::kBlock;
using filestest::OpenedFile;
using filestest::Pattern;
using filestest::Virtual;
using testsupport::TempDir;

namespace {

// Goes through the create call on each use. The tests keep streams and counters across calls, so
// that call has to leave an existing reader in place.
zun::StreamReader* Reader() {
    BIG_CreateStreamReader();
    return BIG_gpst_StreamReader;
}

// Reads until `want` bytes came or the stream stopped (ended, failed, or
// went idle because its remaining count reached 0).
std::vector<uint8_t> Drain(zun::ReadStream* s, size_t want, uint32_t piece) {
    std::vector<uint8_t> out(want);
    size_t got = 0;
    while (got < want) {
        got += Reader()->Read(s, static_cast<uint32_t>(std::min<size_t>(piece, want - got)), out.data() + got);
        // Queues further blocks as reading frees room; without it, a range larger than the buffer
        // would stall.
        Reader()->Update();
        if (s->HasFailed() || s->HasEnded() || (!s->m_bListed && got < want)) break;
        plat::SleepMs(1);
    }
    // A stream that stopped early gives a shorter vector, so callers see exactly what arrived.
    out.resize(got);
    return out;
}

// Owns the stream but not the file. Declare it after its OpenedFile, so that it is destroyed
// first.
struct Stream {
    Stream(DeviceFile* file, uint32_t buffer) : s(Reader()->CreateStream(file, buffer)) {}
    ~Stream() { delete s; }
    zun::ReadStream* operator->() const { return s; }
    zun::ReadStream* s;
};

}  // namespace

TEST(StreamReader, StartsInsideTheFirstBlock) {
    TempDir dir;
    dir.Write("F.bin", Pattern(3 * kBlock));
    OpenedFile f(Virtual(dir.path()) + "/f.bin", 0x041);
    Stream s(f.file, 3145728);
    // Offset 300000 lies in block 1, and 300000 - 262144 = 37856 bytes of that block are skipped.
    // The ready count starts at minus that number, so once the full block is added, only the
    // 224288 usable bytes count as ready.
    Reader()->RequestRead(s.s, 300000, 1000);
    EXPECT_EQ(s->m_uiNextBlock, 1u);
    EXPECT_EQ(s->m_uiSkip, 37856u);
    EXPECT_EQ(s->m_iReady.load(), -37856);
    EXPECT_EQ(s->m_uiEnd, 301000u);
    EXPECT_EQ(s->m_uiRemaining, 1000u);
    // The limit follows from the buffer: 3145728 / 262144 = 12 blocks.
    EXPECT_EQ(Reader()->GetRequestLimit(), 12u);
    std::vector<uint8_t> bytes = Pattern(3 * kBlock);
    EXPECT_EQ(Drain(s.s, 1000, 1000), std::vector<uint8_t>(bytes.begin() + 300000, bytes.begin() + 301000));
}

TEST(StreamReader, ReadsAcrossBlocksInSmallPiecesAndKeepsItsPlace) {
    TempDir dir;
    std::vector<uint8_t> bytes = Pattern(kBlock + kBlock / 2, 5);
    dir.Write("OneAndAHalf.bin", bytes);
    OpenedFile f(Virtual(dir.path()) + "/oneandahalf.bin", 0x041);
    Stream s(f.file, 3145728);
    Reader()->RequestRead(s.s, 0, static_cast<uint32_t>(bytes.size()));
    Reader()->Update();

    // 100 bytes: the reader stays on the partly used first block.
    std::vector<uint8_t> first = Drain(s.s, 100, 100);
    ASSERT_EQ(first.size(), 100u);
    EXPECT_EQ(s->m_uiBlockCursor, 0u);
    EXPECT_EQ(s->m_uiSkip, 100u);
    // The odd piece size makes one read straddle the blocks: after 100 + 3 * 70001 = 210103 bytes,
    // the next piece runs past 262144.
    std::vector<uint8_t> rest = Drain(s.s, bytes.size() - 100, 70001);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, bytes);
    EXPECT_FALSE(s->HasFailed());
    EXPECT_TRUE(Reader()->IsDone(s.s));
    // Every block went back to the budget.
    EXPECT_EQ(Reader()->GetBudget(), static_cast<int32_t>(zun::DiskCache::GetTotalSize()));
}

TEST(StreamReader, IsNotDoneWhileARequestIsInFlight) {
    TempDir dir;
    dir.Write("F.bin", Pattern(kBlock / 2));
    OpenedFile f(Virtual(dir.path()) + "/f.bin", 0x041);
    // The gate holds only this device's thread, so the stream's file has to share it.
    ASSERT_EQ(f->GetDevice(), Reader()->GetDevice());
    // Hold the device's thread so that the stream's request stays queued.
    Gate gate;
    FileRequest* holder = f->ReadAsyncWithCallback(0, 1, Gate::Hold, &gate);
    ASSERT_TRUE(gate.entered.Wait(10000));
    Stream s(f.file, 3145728);
    Reader()->RequestRead(s.s, 0, kBlock / 2);
    Reader()->Update();
    ASSERT_EQ(s->GetRequestCount(), 1u);
    EXPECT_EQ(s->m_uiNextBlock, 1u);  // the last block is requested
    EXPECT_FALSE(Reader()->IsDone(s.s));
    EXPECT_FALSE(s->HasData(1));
    gate.open.Set();
    ASSERT_TRUE(s->GetRequest(0)->Wait(0));
    // Done means that no request is outstanding; none of the bytes has been read yet.
    EXPECT_TRUE(Reader()->IsDone(s.s));
    EXPECT_TRUE(s->HasData(kBlock / 2));
    delete holder;
}

// A read stays in flight until its request is done, not merely counted; the
// sound layer's wait for stream reads gives up at its bound meanwhile, and
// returns once the bytes can be taken.
TEST(StreamReader, AReadIsInFlightUntilItsRequestIsDone) {
    TempDir dir;
    dir.Write("F.bin", Pattern(kBlock / 2, 3));
    OpenedFile f(Virtual(dir.path()) + "/f.bin", 0x041);
    ASSERT_EQ(f->GetDevice(), Reader()->GetDevice());
    Stream s(f.file, 3145728);
    Reader()->RequestRead(s.s, 0, kBlock / 2);
    EXPECT_FALSE(Reader()->HasReadsInFlight());  // listed, nothing asked yet
    Gate gate;
    FileRequest* holder = f->ReadAsyncWithCallback(0, 1, Gate::Hold, &gate);
    ASSERT_TRUE(gate.entered.Wait(10000));
    Reader()->Update();
    ASSERT_EQ(s->GetRequestCount(), 1u);
    EXPECT_TRUE(Reader()->HasReadsInFlight());
    // The gate is still shut, so the wait can only run into its bound and answer false.
    EXPECT_FALSE(snd::WaitForStreamReads(20));
    gate.open.Set();
    EXPECT_TRUE(snd::WaitForStreamReads(10000));
    EXPECT_FALSE(Reader()->HasReadsInFlight());
    std::vector<uint8_t> out(kBlock / 2);
    // A single read without polling takes everything, because the wait returned only after the
    // request was done.
    EXPECT_EQ(Reader()->Read(s.s, kBlock / 2, out.data()), kBlock / 2);
    EXPECT_EQ(out, Pattern(kBlock / 2, 3));
    delete holder;
}

TEST(StreamReader, LengthOfAllOnesReadsToTheEndOfTheFile) {
    TempDir dir;
    std::vector<uint8_t> bytes = Pattern(2 * kBlock + 123, 9);
    dir.Write("F.bin", bytes);
    OpenedFile f(Virtual(dir.path()) + "/f.bin", 0x041);
    Stream s(f.file, 3145728);
    // Adding the offset to this length would wrap to 999 in 32 bits; the end has to be the file's
    // size instead, 524411.
    Reader()->RequestRead(s.s, 1000, 0xFFFFFFFFu);
    EXPECT_EQ(s->m_uiEnd, bytes.size());
    Reader()->Update();
    // Asks for 1000 bytes more than the range holds, so Drain stops because the stream ended and
    // not because its count was reached.
    std::vector<uint8_t> got = Drain(s.s, bytes.size(), 65536);
    EXPECT_EQ(got, std::vector<uint8_t>(bytes.begin() + 1000, bytes.end()));
    EXPECT_TRUE(s->HasEnded());
    EXPECT_FALSE(s->HasFailed());
    EXPECT_TRUE(Reader()->IsDone(s.s));
}

TEST(StreamReader, ReadsAheadInBlockOrderUpToItsBuffer) {
    TempDir dir;
    dir.Write("Six.bin", Pattern(6 * kBlock));
    OpenedFile f(Virtual(dir.path()) + "/six.bin", 0x041);
    // The buffer has room for three blocks, half of the file, which limits the requests below to
    // blocks 0, 1 and 2.
    Stream s(f.file, 3 * kBlock);
    Reader()->RequestRead(s.s, 0, 6 * kBlock);
    Reader()->Update();
    ASSERT_EQ(s->GetRequestCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(s->GetRequest(i)->GetFirstBlock(), i);
    EXPECT_FALSE(Reader()->IsDone(s.s));
    // A full buffer asks for nothing more.
    Reader()->Update();
    EXPECT_EQ(s->GetRequestCount(), 3u);
    EXPECT_EQ(s->m_uiNextBlock, 3u);
    // Cancelling gives the blocks back and clears the stream's range, even though nothing was
    // read.
    Reader()->CancelStream(s.s);
    EXPECT_EQ(Reader()->GetBudget(), static_cast<int32_t>(zun::DiskCache::GetTotalSize()));
    EXPECT_EQ(s->m_uiNextBlock, 0u);
    EXPECT_EQ(s->m_uiRemaining, 0u);
}

TEST(StreamReader, TwoStreamsShareTheBudgetWithinTheRequestLimit) {
    TempDir dir;
    dir.Write("A.bin", Pattern(20 * kBlock, 1));
    dir.Write("B.bin", Pattern(20 * kBlock, 2));
    OpenedFile a(Virtual(dir.path()) + "/a.bin", 0x041);
    OpenedFile b(Virtual(dir.path()) + "/b.bin", 0x041);
    // Each buffer could hold 32 blocks, and even at 12 requests each the two would want 24, more
    // than the cache has.
    Stream sa(a.file, 8 * 1048576), sb(b.file, 8 * 1048576);
    Reader()->RequestRead(sa.s, 0, 20 * kBlock);
    Reader()->RequestRead(sb.s, 0, 20 * kBlock);
    Reader()->Update();
    EXPECT_EQ(Reader()->GetShareFactor(), 2.0f);
    EXPECT_LE(sa->GetRequestCount(), 12u);
    EXPECT_LE(sb->GetRequestCount(), 12u);
    // The budget is the cache: 16 blocks between the two.
    EXPECT_EQ(sa->GetRequestCount() + sb->GetRequestCount(), 16u);
    EXPECT_EQ(Reader()->GetBudget(), 0);
    // The first stream is read to its end while the second sits on its blocks, so an idle stream
    // must not starve a busy one.
    EXPECT_EQ(Drain(sa.s, 20 * kBlock, kBlock), Pattern(20 * kBlock, 1));
    EXPECT_EQ(Drain(sb.s, 20 * kBlock, kBlock), Pattern(20 * kBlock, 2));
}

TEST(StreamReader, CachedBlocksServeASecondReadOfTheSameRegion) {
    TempDir dir;
    std::vector<uint8_t> bytes = Pattern(2 * kBlock, 11);
    dir.Write("F.bin", bytes);
    OpenedFile f(Virtual(dir.path()) + "/f.bin", 0x041);
    Stream s(f.file, 3145728);
    Reader()->RequestRead(s.s, 0, 2 * kBlock);
    Reader()->Update();
    ASSERT_EQ(Drain(s.s, 2 * kBlock, kBlock), bytes);
    // New bytes on disk behind the cache's back: a second read of the same
    // file object still gets the blocks the cache holds, read once.
    dir.Write("F.bin", Pattern(2 * kBlock, 12));
    Reader()->RequestRead(s.s, 0, 2 * kBlock);
    Reader()->Update();
    EXPECT_EQ(Drain(s.s, 2 * kBlock, kBlock), bytes);
    // A new file object never meets the old blocks.
    OpenedFile g(Virtual(dir.path()) + "/f.bin", 0x041);
    Stream t(g.file, 3145728);
    Reader()->RequestRead(t.s, 0, 2 * kBlock);
    Reader()->Update();
    EXPECT_EQ(Drain(t.s, 2 * kBlock, kBlock), Pattern(2 * kBlock, 12));
}

TEST(StreamReader, FailedBlockReadStopsTheStream) {
    TempDir dir;
    dir.Write("F.bin", Pattern(3 * kBlock));
    // Write access only: every block read fails.
    OpenedFile f(Virtual(dir.path()) + "/f.bin", FILE_MODE_OPEN_ALWAYS);
    Stream s(f.file, 3145728);
    Reader()->RequestRead(s.s, 0, 3 * kBlock);
    Reader()->Update();
    std::vector<uint8_t> got = Drain(s.s, 3 * kBlock, kBlock);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(s->HasFailed());
    // A failed stream counts as done, so a caller waiting for it doesn't hang, and its blocks
    // return to the budget.
    EXPECT_TRUE(Reader()->IsDone(s.s));
    EXPECT_EQ(Reader()->GetBudget(), static_cast<int32_t>(zun::DiskCache::GetTotalSize()));
}

TEST(DiskCache, ReusesLeastRecentlyUsedUnreferencedBlocks) {
    zun::DiskCache cache;
    // Both sizes are static and outlive this cache object, so they are saved before Configure
    // changes them.
    uint32_t total = zun::DiskCache::GetTotalSize(), block = zun::DiskCache::GetBlockSize();
    cache.Configure(16 * 4096, 4096);
    ASSERT_EQ(cache.GetBlockCount(), 16u);
    // No file exists at this address; the pointer serves only as a key for the blocks.
    auto* file = reinterpret_cast<DeviceFile*>(uintptr_t{0x2000});
    std::vector<zun::CacheBlock*> all;
    for (uint32_t i = 0; i < 16; ++i) {
        zun::CacheBlock* b = cache.Acquire(file, i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b->m_pData) % 64, 0u);
        all.push_back(b);
    }
    EXPECT_EQ(cache.Acquire(file, 16), nullptr);  // every block is referenced
    EXPECT_EQ(cache.Acquire(file, 3), all[3]);    // a cached block is shared
    // Drops the second reference taken just above, so the loop releases the last one of each
    // block. Releasing in index order makes block 0 the least recently used.
    cache.Release(all[3]);
    for (zun::CacheBlock* b : all) cache.Release(b);

    // Block 0 used again: block 1 is now the least recent.
    zun::CacheBlock* zero = cache.Lookup(file, 0);
    ASSERT_EQ(zero, all[0]);
    // A successful Lookup takes a reference as well; without this release the block could not be
    // reused.
    cache.Release(zero);
    zun::CacheBlock* fresh = cache.Acquire(file, 100);
    EXPECT_EQ(fresh, all[1]);
    // A reused block starts with size 0, so the old contents don't pass for the new block's data.
    EXPECT_EQ(fresh->m_uiSize, 0u);
    EXPECT_EQ(cache.Lookup(file, 1), nullptr);
    cache.Release(fresh);
    // Still cached, so taking one new block displaced only block 1.
    zun::CacheBlock* two = cache.Lookup(file, 2);
    EXPECT_EQ(two, all[2]);
    cache.Release(two);

    // By now every reference has been released, and all blocks of the file can be dropped.
    cache.ForgetFile(file);
    EXPECT_EQ(cache.Lookup(file, 0), nullptr);
    EXPECT_EQ(cache.Lookup(file, 100), nullptr);
    cache.Configure(total, block);  // the process-wide settings as they were
}
