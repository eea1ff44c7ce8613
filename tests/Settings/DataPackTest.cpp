/*
 * Checks how a data pack is opened, searched and read, in its single-file form and as a pair of
 * files. Packs are built in memory by the writer, damaged by patching or cutting their bytes where
 * a test needs it, and written into the test's folder. Results come back in two ways: through the
 * pack object and through the global exit code, which stays set until a test clears it.
 */
#include <gtest/gtest.h>

#include <string>

#include "DataPackWriter.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCexit.h"
#include "SettingsFixture.h"

using qartools::Bytes;
using qartools::DataPackWriter;

namespace {

class DataPack : public GameFolderTest {};

// A missing file gives the marker text, so it cannot be mistaken for an empty one, which gives an
// empty string.
std::string Contents(PCDataPack& pack, const char* name) {
    auto f = pack.OpenFile(name);
    if (!f) return "<none>";
    return std::string(reinterpret_cast<const char*>(f->GetData()), f->GetSize());
}

// Overwrites four bytes in little-endian order without growing the buffer, so at + 4 must not
// exceed its size.
void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

DataPackWriter TwoFiles() {
    DataPackWriter w;
    w.Add("QAR4Common.ZLK", "common package");
    w.Add("menu/font.fnt", "font bytes");
    return w;
}

}  // namespace

TEST_F(DataPack, BothFormsFindFilesWithoutRegardToCase) {
    TwoFiles().WriteSingle(Path("Single"));
    TwoFiles().WritePair(Path("Pair"));
    for (bool single : {true, false}) {
        PCDataPack pack(Path(single ? "Single" : "Pair"), single);
        EXPECT_EQ(PC_GetExitCode(), 0);
        EXPECT_EQ(pack.GetEntryCount(), 2u);
        EXPECT_EQ(Contents(pack, "QAR4Common.ZLK"), "common package");
        EXPECT_EQ(Contents(pack, "qar4common.zlk"), "common package");
        EXPECT_EQ(Contents(pack, "MENU/FONT.FNT"), "font bytes");
        EXPECT_EQ(Contents(pack, "missing.dat"), "<none>");
    }
}

TEST_F(DataPack, OffsetZeroStartsRightAfterTheIndex) {
    DataPackWriter w;
    w.Add("first", "ABC");
    Bytes b = w.BuildSingle();
    // The first 4 bytes hold the index size and the offset is the second word of the entry, hence
    // byte 8. The value 0 counts from the end of the index, not from the start of the file.
    ASSERT_EQ(b[4 + 4], 0);  // the entry's offset
    Write("QARData.BF", b);
    PCDataPack pack(Path("QARData"), true);
    auto f = pack.OpenFile("first");
    ASSERT_TRUE(f);
    char out[3];
    ASSERT_TRUE(f->Read(3, out));
    EXPECT_EQ(std::string(out, 3), "ABC");
    EXPECT_FALSE(f->Read(1, out));
}

TEST_F(DataPack, EmptyPackOpensWithNoEntries) {
    Write("QARData.BF", DataPackWriter().BuildSingle());
    PCDataPack pack(Path("QARData"), true);
    EXPECT_EQ(PC_GetExitCode(), 0);
    EXPECT_TRUE(pack.IsOpen());
    EXPECT_EQ(pack.OpenFile("qar4pclocal.dat"), nullptr);
}

TEST_F(DataPack, MissingPackSetsCode300) {
    PCDataPack pack(Path("QARData"), true);
    EXPECT_EQ(PC_GetExitCode(), PC_EXIT_NO_DATA_PACK);
    EXPECT_FALSE(pack.IsOpen());
}

TEST_F(DataPack, DamagedIndexStopsWith301AndKeepsTheEntriesBefore) {
    // The second entry starts at 4 + 20 + 5 in the single-file form.
    const size_t second = 4 + 20 + 5;
    // The damage functions capture nothing, so they convert to plain function pointers; they can
    // still use second because it is a constant known at compile time.
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        bool second_kept;
    } cases[] = {
        {"last header word not 0", [](Bytes& b) { PutU32(b, second + 12, 1); }, false},
        {"name length 256", [](Bytes& b) { PutU32(b, second + 16, 256); }, false},
        {"name runs past the index", [](Bytes& b) { PutU32(b, second + 16, 200); }, false},
        {"file cut inside the index", [](Bytes& b) { b.resize(second + 10); }, false},
        // Both entries are whole; the third read finds the data area's 8 bytes.
        {"index longer than the file", [](Bytes& b) { PutU32(b, 0, 0x7FFFFFF0u); }, true},
    };
    // Both names have five letters, so each entry takes 20 + 5 bytes and the index 50. A name
    // length of 200 in the second entry therefore asks for far more than the 5 bytes left.
    for (const Case& c : cases) {
        DataPackWriter w;
        w.Add("first", "1111");
        w.Add("secnd", "2222");
        Bytes b = w.BuildSingle();
        c.damage(b);
        Write("QARData.BF", b);
        // The code of the previous case would otherwise remain and hide a pack that reports
        // nothing.
        PC_gi_ExitCode = 0;
        PCDataPack pack(Path("QARData"), true);
        EXPECT_EQ(PC_GetExitCode(), PC_EXIT_DATA_PACK_DAMAGED) << c.what;
        EXPECT_NE(pack.FindEntry("first"), nullptr) << c.what;
        EXPECT_EQ(pack.FindEntry("secnd") != nullptr, c.second_kept) << c.what;
    }
}

TEST_F(DataPack, EntryPastTheEndGivesAnEmptyFileAnd301) {
    DataPackWriter w;
    w.Add("cut", "0123456789");
    Bytes b = w.BuildSingle();
    // The entry still claims 10 bytes but only 7 are there. Opening the pack does not notice, as
    // the code is still 0 below; OpenFile does, and returns a file of size 0 instead of null.
    b.resize(b.size() - 3);
    Write("QARData.BF", b);
    PCDataPack pack(Path("QARData"), true);
    EXPECT_EQ(PC_GetExitCode(), 0);
    auto f = pack.OpenFile("cut");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetSize(), 0u);
    EXPECT_EQ(PC_GetExitCode(), PC_EXIT_DATA_PACK_DAMAGED);

    // A size near 4 GB is refused the same way, without asking for the block.
    Bytes huge = w.BuildSingle();
    // The entry's size is its third word, 8 bytes after the 4-byte index size.
    PutU32(huge, 4 + 8, 0xFFFFFFF0u);
    Write("QARData.BF", huge);
    PC_gi_ExitCode = 0;
    PCDataPack pack2(Path("QARData"), true);
    auto g = pack2.OpenFile("cut");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->GetSize(), 0u);
    EXPECT_EQ(PC_GetExitCode(), PC_EXIT_DATA_PACK_DAMAGED);
}
