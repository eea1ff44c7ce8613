/*
 * Exercises packs from writing to reading: a writer puts an index (.fat) and a data file (.big)
 * into a temporary folder, PackFile opens the pair by its common name, and a PackStream reads one
 * entry. StartRead or Seek sets the position, Read or Sync takes the bytes, and Close comes before
 * delete. Blocks arrive on a device thread, so tests that use Sync either poll with short sleeps
 * or hold that thread with a Gate to fix the order of events.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "FilesTestSupport.h"
#include "Libraries/Sdk/Sources/PackFiles/bigfile.h"
#include "PackFileWriter.h"
#include "Platform/Kernel/Kernel.h"
#include "fixtures/TestSupport.h"

using filestest::Gate;
using filestest::kBlock;
using filestest::OpenedFile;
using filestest::Pattern;
using filestest::PatternText;
using filestest::Virtual;
using testsupport::TempDir;

namespace {

// Pack names resolve against the process's current folder, as in a game
// folder: each test works inside a temporary one.
class PackFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = plat::CurrentFolder();
        // A fatal failure here makes gtest skip the test body, so no test writes into the wrong
        // folder.
        ASSERT_TRUE(plat::SetCurrentFolder(dir_.path()));
    }
    // Runs before dir_ is destroyed, so the process has left the temporary folder by the time that
    // goes away.
    void TearDown() override { plat::SetCurrentFolder(previous_); }

    std::string Path(const std::string& rel) const { return dir_.path() + "/" + rel; }

    TempDir dir_;
    std::string previous_;
};

// A missing entry and an entry of length zero both give an empty vector. The stream is closed and
// deleted here, so callers own nothing but the bytes.
std::vector<uint8_t> ReadEntry(PackFile& pack, const char* name, uint32_t buffer = 102400) {
    PackStream* s = pack.OpenEntry(name, buffer);
    if (!s) return {};
    s->StartRead(0, s->GetEntrySize());
    std::vector<uint8_t> out(s->GetEntrySize());
    // Shrinks to the count actually read, so a short read shows up as a size mismatch and not as
    // trailing zeros.
    out.resize(s->Read(static_cast<uint32_t>(out.size()), out.data()));
    s->Close();
    delete s;
    return out;
}

// Reads the rest of the started range with plain reads.
std::vector<uint8_t> ReadRest(PackStream* s, uint32_t n) {
    std::vector<uint8_t> out(n);
    out.resize(s->Read(n, out.data()));
    return out;
}

// Takes a start and a count, not an end; from + count must not exceed the vector's size.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t from, size_t count) {
    return std::vector<uint8_t>(v.begin() + from, v.begin() + from + count);
}

}  // namespace

TEST_F(PackFileTest, OpensFindsAndReadsEntries) {
    qartools::PackFileWriter w;
    std::vector<uint8_t> bank = Pattern(kBlock + 5000, 21);  // crosses a block of the data file
    w.Add("gamesnd.sp0", PatternText(300, 1));
    w.Add("Banks/Main.SB0", bank);
    w.Add("maps", std::string("MAPS"));
    w.Add("MAPS", std::string("later twin"));  // same name but for case: the first stays
    w.Add("empty", std::string());
    ASSERT_TRUE(w.Write(Path("Sound/Sound")));

    PackFile pack;
    pack.Open("sound/sound");
    ASSERT_TRUE(pack.IsOpen());
    // Five entries were added, but "maps" and "MAPS" count as one.
    EXPECT_EQ(pack.GetEntryCount(), 4u);
    EXPECT_TRUE(pack.EntryExists("GAMESND.SP0"));
    EXPECT_TRUE(pack.EntryExists("banks/main.sb0"));
    // A name has to match whole; the beginning of an existing name finds nothing.
    EXPECT_FALSE(pack.EntryExists("banks/main.sb"));
    EXPECT_EQ(pack.OpenEntry("nothing", 1024), nullptr);

    EXPECT_EQ(ReadEntry(pack, "gamesnd.sp0"), Pattern(300, 1));
    EXPECT_EQ(ReadEntry(pack, "banks/main.sb0"), bank);
    EXPECT_EQ(ReadEntry(pack, "Maps"), std::vector<uint8_t>({'M', 'A', 'P', 'S'}));
    EXPECT_TRUE(ReadEntry(pack, "empty").empty());
    // Two entries open at once read side by side.
    PackStream* a = pack.OpenEntry("gamesnd.sp0", 9437184);
    PackStream* b = pack.OpenEntry("banks/main.sb0", 102400);
    a->StartRead(0, 300);
    // The range runs from 10 bytes before the first 262144 bytes end to 10 bytes after. It is read
    // before the stream that was started first, so the two positions have to be independent.
    b->StartRead(kBlock - 10, 20);
    EXPECT_EQ(ReadRest(b, 20), Slice(bank, kBlock - 10, 20));
    EXPECT_EQ(ReadRest(a, 300), Pattern(300, 1));
    a->Close();
    b->Close();
    delete a;
    delete b;
}

TEST_F(PackFileTest, SeeksAndReadsStayInsideTheEntry) {
    qartools::PackFileWriter w;
    // Each entry has its own seed, so a byte leaking in from a neighbour would differ from the
    // expected one.
    std::vector<uint8_t> before = Pattern(50, 2), entry = Pattern(100, 3), after = Pattern(50, 4);
    w.Add("before", before);
    w.Add("entry", entry);
    w.Add("after", after);
    ASSERT_TRUE(w.Write(Path("Sound/Sound")));
    PackFile pack;
    pack.Open("sound/sound");
    PackStream* s = pack.OpenEntry("entry", 102400);
    ASSERT_NE(s, nullptr);

    // Origin 0 counts from the start and 2 back from the end, and results are clamped to the
    // entry. With 100 bytes, {10, 2} lands on 90 and leaves 10 to read, {200, 0} stops at 100 with
    // nothing left, and {200, 2} stops at 0.
    struct Case {
        uint32_t offset;
        int32_t origin;
        uint32_t result;
        uint32_t ask;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {10, 2, 90, 50, Slice(entry, 90, 10)},
        {200, 0, 100, 50, {}},
        {200, 2, 0, 5, Slice(entry, 0, 5)},
        {80, 0, 80, 50, Slice(entry, 80, 20)},  // 50 asked, 20 left
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s->Seek(c.offset, c.origin), c.result) << c.offset << "/" << c.origin;
        EXPECT_EQ(ReadRest(s, c.ask), c.bytes) << c.offset << "/" << c.origin;
    }
    // An origin that isn't known answers all ones.
    EXPECT_EQ(s->Seek(0, 7), 0xFFFFFFFFu);
    // A start or length beyond the entry never reaches the next one.
    s->StartRead(90, 1000);
    // The length is cut to what follows the start: 100 - 90 = 10.
    EXPECT_EQ(s->GetLength(), 10u);
    EXPECT_EQ(ReadRest(s, 1000), Slice(entry, 90, 10));
    // A start past the end leaves an empty range, and reading it returns nothing at once.
    s->StartRead(500, 10);
    EXPECT_TRUE(ReadRest(s, 10).empty());
    s->Close();
    delete s;
}

TEST_F(PackFileTest, SyncAnswersByItsTable) {
    qartools::PackFileWriter w;
    std::vector<uint8_t> small = Pattern(100, 5), large = Pattern(kBlock + 1000, 6);
    w.Add("small", small);
    w.Add("large", large);
    ASSERT_TRUE(w.Write(Path("Sound/Sound")));
    PackFile pack;
    pack.Open("sound/sound");

    PackStream* s = pack.OpenEntry("small", 102400);
    s->StartRead(0, 100);
    uint8_t buf[100];
    // Starts at a value no answer below produces, so the zero shows that Sync wrote the count
    // itself.
    uint32_t count = 99;
    // Asking for 0 bytes while 100 remain is a partial read, not the end.
    EXPECT_EQ(s->Sync(0, buf, &count, false), PackStream::SYNC_PARTIAL);
    EXPECT_EQ(count, 0u);
    int32_t r;
    while ((r = s->Sync(60, buf, &count, false)) == PackStream::SYNC_SHORT && count == 0) plat::SleepMs(1);
    EXPECT_EQ(r, PackStream::SYNC_PARTIAL);
    EXPECT_EQ(count, 60u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 60), Slice(small, 0, 60));
    // 60 are asked for and only 100 - 60 = 40 remain, so the answer is the end with a short count.
    EXPECT_EQ(s->Sync(60, buf, &count, false), PackStream::SYNC_END_SHORT);
    EXPECT_EQ(count, 40u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 40), Slice(small, 60, 40));
    // With nothing left, asking for nothing counts as complete.
    EXPECT_EQ(s->Sync(0, buf, &count, false), PackStream::SYNC_COMPLETE);
    EXPECT_TRUE(s->IsDone());

    // Ready-tested: exactly the rest.
    s->StartRead(0, 100);
    while ((r = s->Sync(100, buf, &count, true)) == PackStream::SYNC_NOT_READY) plat::SleepMs(1);
    EXPECT_EQ(r, PackStream::SYNC_COMPLETE);
    EXPECT_EQ(count, 100u);
    s->Close();
    delete s;

    // A buffer of one block never holds two blocks' worth: not ready, and
    // nothing copied.
    PackStream* l = pack.OpenEntry("large", kBlock);
    l->StartRead(0, kBlock + 1000);
    std::vector<uint8_t> big(2 * kBlock);
    // The repeated tries with sleeps give the device thread time to deliver the one block that
    // fits, so the answer is checked after data has arrived too.
    for (int i = 0; i < 20; ++i) {
        count = 7;
        EXPECT_EQ(l->Sync(2 * kBlock, big.data(), &count, true), PackStream::SYNC_NOT_READY);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(l->GetPosition(), 0u);
        plat::SleepMs(1);
    }
    // Drops the unfinished range, whose bytes were never taken, before the stream is closed.
    l->Abort();
    l->Close();
    delete l;
}

// The request thread counts a block's bytes as ready a moment before it marks
// the request done; an all-or-nothing read landing between the two must
// answer "not ready" and copy nothing, not "partial" with fewer bytes.
TEST_F(PackFileTest, AReadyTestedSyncWaitsForTheRequestNotItsCount) {
    qartools::PackFileWriter w;
    std::vector<uint8_t> bytes = Pattern(100, 8);
    w.Add("entry", bytes);
    ASSERT_TRUE(w.Write(Path("Sound/Sound")));
    PackFile pack;
    pack.Open("sound/sound");
    PackStream* s = pack.OpenEntry("entry", 102400);  // makes the reader if need be
    OpenedFile other(Virtual(dir_.path()) + "/sound/sound.big", 0x041);
    // The gate can only hold back the entry's request if both files use the same device and so the
    // same thread. The reader must exist by now, which is why the entry is opened first.
    ASSERT_EQ(other->GetDevice(), BIG_gpst_StreamReader->GetDevice());

    Gate gate;  // the entry's request stays queued behind this one
    FileRequest* holder = other->ReadAsyncWithCallback(0, 1, Gate::Hold, &gate);
    // Once this is set, the device thread is inside the callback, and whatever is queued from here
    // on stays pending.
    ASSERT_TRUE(gate.entered.Wait(10000));
    s->StartRead(0, 100);
    uint8_t buf[100];
    uint32_t count = 7;
    EXPECT_EQ(s->Sync(100, buf, &count, true), PackStream::SYNC_NOT_READY);
    zun::ReadStream* stream = s->GetStream();
    ASSERT_EQ(stream->GetRequestCount(), 1u);
    FileRequest* request = stream->GetRequest(0);
    // The completion's count, without the done mark that follows it.
    zun::StreamReader::OnBlockRead(BIG_gpst_StreamReader, request);
    ASSERT_TRUE(stream->HasData(100));
    count = 7;
    EXPECT_EQ(s->Sync(100, buf, &count, true), PackStream::SYNC_NOT_READY);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(s->GetPosition(), 0u);

    // Once done, the same read takes all of it.
    s->StartRead(0, 100);
    gate.open.Set();
    int32_t r;
    while ((r = s->Sync(100, buf, &count, true)) == PackStream::SYNC_NOT_READY) plat::SleepMs(1);
    EXPECT_EQ(r, PackStream::SYNC_COMPLETE);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 100), bytes);
    s->Close();
    delete s;
    // The entry's request was queued behind this one, so its arrival means the callback is
    // finished with the gate on this stack.
    delete holder;
}

TEST_F(PackFileTest, DamagedIndexGivesAClearErrorAndNoPack) {
    qartools::PackFileWriter w;
    w.Add("first", std::string(40, 'a'));
    w.Add("second", std::string(40, 'b'));
    std::vector<uint8_t> fat = w.BuildIndex(), big = w.BuildData();
    // An index entry is 20 fixed bytes followed by its name; "first" with its terminator takes 6,
    // so the second entry starts at 26.
    size_t second = 20 + 6;  // the second entry's place in the index
    // Overwrites four bytes in place without a bounds check, so at + 4 must lie within the vector.
    auto put32 = [](std::vector<uint8_t>& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); };

    // Within an entry, the data offset is at byte 4 and the name length at byte 16. Cutting at
    // second + 11 leaves 11 of entry 1's 20 fixed bytes. The last row guards against overflow:
    // 0xFFFFFFF0 + 40 wraps to 24 in 32 bits, which would look as if it lay inside the data.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, std::vector<uint8_t>&)> damage;
        const char* fault;
    } cases[] = {
        {"index cut inside a header", [&](auto& f, auto&) { f.resize(second + 11); },
         "entry 1 runs past the end of the index"},
        {"name length past the end", [&](auto& f, auto&) { put32(f, second + 16, 0xFFFFFFFFu); },
         "entry 1 runs past the end of the index"},
        {"name length of zero", [&](auto& f, auto&) { put32(f, 16, 0); }, "entry 0 has an empty name"},
        {"name without terminator", [&](auto& f, auto&) { f.back() = 'x'; },
         "entry 1 has a name without its terminator"},
        {"data file cut short", [&](auto&, auto& b) { b.resize(60); }, "entry 1 lies outside the data file"},
        {"offset far past the data", [&](auto& f, auto&) { put32(f, 4, 0xFFFFFFF0u); },
         "entry 0 lies outside the data file"},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case keep one damage from adding to the next.
        std::vector<uint8_t> f = fat, b = big;
        c.damage(f, b);
        dir_.Write("Sound/Sound.FAT", f);
        dir_.Write("Sound/Sound.BIG", b);
        PackFile pack;
        try {
            pack.Open("sound/sound");
            ADD_FAILURE() << c.what << ": opened";
        } catch (const zun::FileException& e) {
            EXPECT_EQ(std::string(e.GetMessage()),
                      std::string("Damaged pack index: ") + c.fault + " - Virtual Path: /disks/sound/sound.fat")
                << c.what;
            EXPECT_EQ(e.m_iErrorCode, zun::FILE_ERROR_OTHER) << c.what;
        }
        // After a failed open the pack must be empty, including entries that come before the
        // damaged one.
        EXPECT_FALSE(pack.IsOpen()) << c.what;
        EXPECT_FALSE(pack.EntryExists("first")) << c.what;
    }
}

TEST_F(PackFileTest, MissingFilesThrowTheDeviceError) {
    qartools::PackFileWriter w;
    w.Add("x", std::string("x"));
    ASSERT_TRUE(w.Write(Path("Sound/Sound")));
    dir_.Write("Sound/Lonely.BIG", "x");
    // With both files missing the error names the .big, so the data file is tried first; the .fat
    // is named only when the data file is there.
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {{"sound/nothing", "/disks/sound/nothing.big"}, {"sound/lonely", "/disks/sound/lonely.fat"}};
    for (const Case& c : cases) {
        PackFile pack;
        try {
            pack.Open(c.name);
            ADD_FAILURE() << c.name;
        } catch (const zun::FileNotFoundException& e) {
            EXPECT_EQ(std::string(e.GetMessage()), std::string("File not found - Virtual Path: ") + c.path);
            EXPECT_EQ(e.m_iErrorCode, zun::FILE_ERROR_NOT_FOUND);
        }
        EXPECT_FALSE(pack.IsOpen());
    }
}

TEST_F(PackFileTest, DataFileCutAfterTheOpenEndsTheReadWithAnError) {
    qartools::PackFileWriter w;
    std::vector<uint8_t> bytes = Pattern(kBlock + 40000, 8);
    w.Add("bank", bytes);
    ASSERT_TRUE(w.Write(Path("Sound/Sound")));
    PackFile pack;
    pack.Open("sound/sound");
    dir_.Write("Sound/Sound.BIG", Slice(bytes, 0, 1000));  // the file shrinks under the open pack

    PackStream* s = pack.OpenEntry("bank", 9437184);
    s->StartRead(0, s->GetEntrySize());
    // Asks for all 302144 bytes; the read has to come back with the 1000 that exist and not wait
    // for the others.
    std::vector<uint8_t> got = ReadRest(s, s->GetEntrySize());
    EXPECT_EQ(got, Slice(bytes, 0, 1000));
    EXPECT_TRUE(s->HasFailed());
    uint8_t buf[16];
    uint32_t count = 1;
    // A failed stream answers with an end even to a ready-tested read. "Not ready" here would keep
    // a polling caller waiting for ever.
    EXPECT_EQ(s->Sync(16, buf, &count, true), PackStream::SYNC_END_SHORT);
    EXPECT_EQ(count, 0u);
    s->Close();
    delete s;
}

TEST_F(PackFileTest, ToolWritesAPairTheReaderOpens) {
    dir_.Write("in/One.wav", PatternText(5000, 31));
    dir_.Write("in/two.bin", "two");
    // An input of the form name=file stores the file under the given name; without the "=", the
    // path itself becomes the name. Lookups then use lower case and forward slashes, whatever was
    // written.
    testsupport::ProcessResult r = testsupport::RunProcess(
        testsupport::BinDir() + "/packfile",
        {"Sound/SoundLocal", "voices\\One.wav=in/One.wav", "in/two.bin"}, dir_.path());
    ASSERT_EQ(r.status, 0) << r.output;
    PackFile pack;
    pack.Open("sound/soundlocal");
    EXPECT_EQ(pack.GetEntryCount(), 2u);
    EXPECT_EQ(ReadEntry(pack, "voices/one.wav"), Pattern(5000, 31));
    EXPECT_EQ(ReadEntry(pack, "in/two.bin"), std::vector<uint8_t>({'t', 'w', 'o'}));

    r = testsupport::RunProcess(testsupport::BinDir() + "/packfile", {"Sound/Bad", "in/missing.bin"}, dir_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot read in/missing.bin"), std::string::npos);

    // Inputs that are no files are refused at once, never read for ever.
    ASSERT_EQ(mkfifo((dir_.path() + "/in/fifo").c_str(), 0600), 0);
    for (const char* input : {"in", "in/fifo", "/dev/zero"}) {
        r = testsupport::RunProcess(testsupport::BinDir() + "/packfile", {"Sound/Bad", input}, dir_.path(), {}, 20);
        EXPECT_EQ(r.status, 1) << input << r.output;
        EXPECT_NE(r.output.find(std::string("cannot read ") + input), std::string::npos) << r.output;
    }
}

TEST_F(PackFileTest, SeekFromTheCurrentPositionIsFatal) {
    // This style starts the test program afresh for the dying child, since a plain fork would not
    // carry over the device's thread. The child runs the test from its beginning, with its own
    // folder and pack.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qartools::PackFileWriter w;
    w.Add("x", std::string(10, 'x'));
    ASSERT_TRUE(w.Write(Path("Sound/Sound")));
    PackFile pack;
    pack.Open("sound/sound");
    PackStream* s = pack.OpenEntry("x", 1024);
    EXPECT_EXIT(s->Seek(1, 1), ::testing::ExitedWithCode(255), "SeekFile_Current not supported");
    s->Close();
    delete s;
}
