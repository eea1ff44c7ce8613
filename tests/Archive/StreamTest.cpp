#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ArchiveFixture.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGcomp.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"

namespace archivetest {
namespace {

struct StreamFile {
    uint32_t key;
    Bytes data;
};

Bytes Encode(const std::vector<StreamFile>& files, archive::StreamOptions options = {}) {
    archive::StreamWriter s(options);
    for (const StreamFile& f : files) s.AddFile(f.key, f.data);
    return s.Finish();
}

class ArchiveStream : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        LOA_gb_DynamicLoading = 1;
        LOA_gul_CurrentStreamKey = 0;
    }

    // Opens an archive holding one stream file under stream_key.
    void OpenWithStream(uint32_t stream_key, const Bytes& stream, bool enter_size = true) {
        archive::ArchiveWriter w;
        w.AddFile(0x100, Text("an ordinary file"));
        w.AddStream(stream_key, stream, enter_size);
        Open(w);
    }

    static Bytes Fetch(uint32_t* length = nullptr) {
        uint32_t n = 0;
        uint8_t* p = LOA_FetchFile(&n);
        if (length) *length = n;
        return p ? Bytes(p, p + n) : Bytes();
    }

    // Every file of the open stream, in order.
    static std::vector<StreamFile> FetchAll() {
        LOA_SetAcceptAnyStreamKey(1);
        std::vector<StreamFile> got;
        while (!BIG_SpeedMode_AtEnd()) {
            LOA_tdst_StreamFileHeader h;
            LOA_ReadStreamFileHeader(&h);
            uint8_t* data;
            BIG_SpeedMode_freadStream(&data, h.ul_Length);
            got.push_back({h.ul_Key, Bytes(data, data + h.ul_Length)});
        }
        LOA_SetAcceptAnyStreamKey(0);
        return got;
    }
};

bool operator==(const StreamFile& a, const StreamFile& b) {
    return a.key == b.key && a.data == b.data;
}

TEST(StreamKeys, BinKeyIndexKeepsBits24To27AndTheLowHalf) {
    EXPECT_EQ(LOA_GetBinKeyIndex(0x3A7B0005u), 0xA0005u);
    EXPECT_EQ(LOA_GetBinKeyIndex(0xFFFFFFFFu), 0xFFFFFu);
}

TEST_F(ArchiveStream, LoadKeysChooseTheirStream) {
    archive::ArchiveWriter w;
    for (uint32_t s : {0xFF0A0005u, 0xFF8A0005u, 0xFE123456u, 0xFD001234u}) {
        char name[16];
        std::snprintf(name, sizeof name, "%08X", s);
        w.AddStream(s, Encode({{1, Text(name)}}));
    }
    Open(w);
    LOA_SetAcceptAnyStreamKey(1);

    // Before any stream was opened, the keys that follow the last stream open nothing.
    for (uint32_t k : {0xFF400000u, 0xFF800000u, 0xFE123456u}) {
        LOA_BeginSpeedMode(k, 0);
        EXPECT_FALSE(LOA_IsSpeedModeReading()) << std::hex << k;
        EXPECT_EQ(LOA_gul_CurrentStreamKey, 0u);
    }
    struct Step {
        uint32_t key;
        uint32_t stream;
    } steps[] = {
        {0x3A7B0005u, 0xFF0A0005u},  // bits 24-27 move to 16-19, bits 20-23 and 28-31 drop
        {0xFF800000u, 0xFF8A0005u},  // the compressed twin of the last stream
        {0xFE123456u, 0xFE123456u},
        {0xFD001234u, 0xFD001234u},
    };
    for (const Step& s : steps) {
        LOA_BeginSpeedMode(s.key, 0);
        EXPECT_EQ(LOA_gul_CurrentStreamKey, s.stream) << std::hex << s.key;
        ASSERT_TRUE(LOA_IsSpeedModeReading()) << std::hex << s.key;
        char name[16];
        std::snprintf(name, sizeof name, "%08X", s.stream);
        EXPECT_EQ(Fetch(), Text(name));
        LOA_EndSpeedMode();
        EXPECT_FALSE(LOA_IsSpeedModeReading());
    }
    // A stream the archive lacks leaves speed mode off: reads go to the archive.
    LOA_BeginSpeedMode(0x01000009u, 0);
    EXPECT_EQ(LOA_gul_CurrentStreamKey, 0xFF010009u);
    EXPECT_FALSE(LOA_IsSpeedModeReading());
    EXPECT_EQ(Fetch(), Bytes());
    EXPECT_EQ(ReadGlobal(0xFE123456u).size(), BIG_ul_GetLengthFile(Pos(0xFE123456u)));
    // Without dynamic loading nothing opens.
    LOA_gb_DynamicLoading = 0;
    LOA_BeginSpeedMode(0xFE123456u, 0);
    LOA_gb_DynamicLoading = 1;
    EXPECT_FALSE(LOA_IsSpeedModeReading());
}

TEST_F(ArchiveStream, StoredPackedAndTwicePackedBlocksDecode) {
    const std::vector<StreamFile> files = {
        {0x10, Pattern(300000, 1)}, {0x11, Noise(70000, 2)}, {0x12, {}}, {0x13, Text("tail")}};
    struct Case {
        const char* what;
        archive::StreamOptions options;
    } cases[] = {
        {"stored", {.compression = archive::Compression::Store}},
        {"fast", {.compression = archive::Compression::Fast}},
        {"best", {.compression = archive::Compression::Best}},
        {"packed twice", {.compression = archive::Compression::Fast, .packed_twice = true}},
        // Decodes to its full size with input left over: accepted.
        {"packed size counts bytes after the end marker",
         {.compression = archive::Compression::Fast, .packed_padding = 4}},
        {"packed twice with bytes after the end marker",
         {.compression = archive::Compression::Fast, .packed_twice = true, .packed_padding = 4}},
    };
    for (const Case& c : cases) {
        Bytes stream = Encode(files, c.options);
        if (c.options.packed_twice) {
            // The path under test: the first block is packed twice.
            ASSERT_NE(Load32(stream, 4) & archive::kDoublePacked, 0u);
        }
        OpenWithStream(0xFD000001u, stream);
        LOA_BeginSpeedMode(0xFD000001u);
        EXPECT_EQ(FetchAll(), files) << c.what;
        LOA_EndSpeedMode();
        BIG_Close();
        LOA_InitKeyIndexTable(0);
    }
}

TEST(BlockTests, ABlockIsCompleteFromItsPackedSizeAFillerFromTheHeaderBehindIt) {
    struct Case {
        const char* what;
        std::vector<uint32_t> words;  // the block's first words
        uint32_t available;
        bool complete;
    } cases[] = {
        {"block short of its data", {100, 40}, 47, false},
        {"block with its data", {100, 40}, 48, true},
        {"block header cut", {100, 40}, 7, false},
        // A filler's next word is the next block's unpacked size, not a
        // packed size: it is complete with the next block's header behind it.
        {"filler alone", {0}, 4, false},
        {"filler and half the next header", {0, 100}, 8, false},
        {"filler and the next header but a byte", {0, 100, 40}, 11, false},
        {"filler and the next header", {0, 100, 40}, 12, true},
        {"filler before a well packed block", {0, 131072, 60}, 12, true},
        {"filler before a filler", {0, 0, 0}, 12, true},
    };
    for (const Case& c : cases) {
        Bytes block(std::max<size_t>(c.available, c.words.size() * 4), 0);
        for (size_t i = 0; i < c.words.size(); ++i) Store32(block, i * 4, c.words[i]);
        EXPECT_EQ(BIGcomp_IsBlockComplete(block.data(), c.available), c.complete) << c.what;
    }
}

TEST_F(ArchiveStream, FillersBetweenBlocksAreSkipped) {
    archive::StreamWriter s;
    s.AddFile(1, Text("first"));
    s.AddFiller();
    s.AddFiller();
    s.AddFile(2, Text("second"));
    s.EndBlock();
    s.AddFile(3, Text("third"));
    OpenWithStream(0xFD000002u, s.Finish());
    LOA_BeginSpeedMode(0xFD000002u);
    std::vector<StreamFile> want = {{1, Text("first")}, {2, Text("second")}, {3, Text("third")}};
    EXPECT_EQ(FetchAll(), want);
}

// A filler ends a decoding pass; the next pass goes on behind it, even when
// the block behind it packs into far fewer bytes than its unpacked size.
TEST_F(ArchiveStream, AFillerEndsADecodingPassNotTheStream) {
    struct Case {
        const char* what;
        std::vector<StreamFile> files;
        // The stream file's first 131,072 bytes (the first read) end with the filler.
        bool filler_ends_first_read;
    } cases[] = {
        {"filler behind a small first block",
         {{1, Text("first")}, {2, Pattern(100000, 1)}, {3, Pattern(60000, 2)}}, false},
        {"filler as the last word of the first read",
         {{1, Noise(archive::kBlockSize - 16 - 12, 3)}, {2, Pattern(100000, 4)}, {3, Text("third")}}, true},
    };
    for (const Case& c : cases) {
        archive::StreamWriter w;
        w.AddFile(c.files[0].key, c.files[0].data);
        w.AddFiller();
        for (size_t i = 1; i < c.files.size(); ++i) w.AddFile(c.files[i].key, c.files[i].data);
        const Bytes stream = w.Finish();
        // The case's shape: the filler right behind the first block, and the
        // block behind it packed well below its unpacked size.
        const uint32_t first = 8 + (Load32(stream, 4) & ~archive::kDoublePacked);
        ASSERT_EQ(Load32(stream, first), 0u) << c.what;
        ASSERT_LT(Load32(stream, first + 8) + 8, stream.size() - first - 4) << c.what;
        ASSERT_GT(Load32(stream, first + 4), stream.size() - first - 4) << c.what;
        // Behind the archive's length word.
        EXPECT_EQ(4 + first + 4 == archive::kBlockSize, c.filler_ends_first_read) << c.what;

        OpenWithStream(0xFD00000Au, stream);
        LOA_BeginSpeedMode(0xFD00000Au);
        std::vector<StreamFile> all;
        EXPECT_EQ(FatalOf([&] { all = FetchAll(); }), "") << c.what;
        EXPECT_EQ(all, c.files) << c.what;
        LOA_SetAcceptAnyStreamKey(0);
        LOA_EndSpeedMode();
        // The loader's way: the last file by its key, the others skipped.
        LOA_BeginSpeedMode(0xFD00000Au);
        LOA_SetExpectedStreamKey(c.files.back().key);
        Bytes last;
        EXPECT_EQ(FatalOf([&] { last = Fetch(); }), "") << c.what;
        EXPECT_EQ(last, c.files.back().data) << c.what;
        LOA_SetExpectedStreamKey(BIG_C_InvalidKey);
        LOA_EndSpeedMode();
        BIG_Close();
        LOA_InitKeyIndexTable(0);
    }
}

TEST_F(ArchiveStream, FetchSkipsFilesOfOtherKeys) {
    OpenWithStream(0xFD000003u,
                   Encode({{1, Text("one")}, {2, Text("two")}, {3, Text("three")}, {4, Text("4")}}));
    LOA_BeginSpeedMode(0xFD000003u);
    LOA_SetExpectedStreamKey(3);
    uint32_t length = 0;
    EXPECT_EQ(Fetch(&length), Text("three"));
    EXPECT_EQ(length, 5u);
    LOA_SetExpectedStreamKey(BIG_C_InvalidKey);
    LOA_SetAcceptAnyStreamKey(1);
    EXPECT_EQ(Fetch(), Text("4"));
}

void* g_fetched[3];
std::vector<Bytes> g_fetched_data;
void* FetchByReference(uint32_t locator) {
    uint32_t n = 0;
    uint8_t* p = BIG_pc_ReadFileInGlobalBuffer(locator, &n, 1);
    g_fetched_data.emplace_back(p, p + n);
    return p;  // not registered below: NoRegister
}

TEST_F(ArchiveStream, ReferencesTakeTheirFilesFromTheStreamByKey) {
    // Files found only in the stream: their locator is their key, and each
    // reference fetches the next stream file of its own key.
    OpenWithStream(0xFD000004u, Encode({{0x501, Text("a")}, {0x502, Text("b")},
                                        {0x503, Text("c")}, {0x504, Text("d")}}));
    LOA_InitTables();
    g_fetched_data.clear();
    LOA_BeginSpeedMode(0xFD000004u);
    LOA_MakeFileRef(0x502, &g_fetched[0], FetchByReference, LOA_C_NoRegister);
    LOA_MakeFileRef(0x504, &g_fetched[1], FetchByReference, LOA_C_NoRegister);
    LOA_Resolve();
    EXPECT_EQ(g_fetched_data, (std::vector<Bytes>{Text("b"), Text("d")}));

    // A key the stream does not hold runs the stream out, naming the key.
    LOA_MakeFileRef(0x777, &g_fetched[2], FetchByReference, LOA_C_NoRegister);
    EXPECT_EQ(FatalOf([] { LOA_Resolve(); }),
              "\nReached End Of Stream. Looks like a key[00000777] was not found in the stream.\n");
    LOA_FreeTables();
}

TEST_F(ArchiveStream, ReadsOfBothKindsContinueEachOther) {
    OpenWithStream(0xFD000005u, Encode({{0x61, Text("alpha")}, {0x62, Text("beta")}}));
    LOA_BeginSpeedMode(0xFD000005u);
    EXPECT_EQ(BIG_ul_GetLengthFile(0xDEADBEEFu), 5u);  // the first header's length word
    uint32_t rest[2];
    EXPECT_EQ(BIG_fread(rest, sizeof rest), 1u);
    EXPECT_EQ(rest[1], 0x61u);
    char data[5];
    BIG_ReadAt(Pos(0x100), data, 5);  // the position is not used in speed mode
    EXPECT_EQ(std::string(data, 5), "alpha");
    LOA_SetAcceptAnyStreamKey(1);
    uint32_t length = 0;
    uint8_t* p = BIG_pc_ReadFileInGlobalBuffer(Pos(0x100), &length, 1);
    EXPECT_EQ(Bytes(p, p + length), Text("beta"));
    EXPECT_EQ(BIG_SpeedMode_pReadData(0), p + length);
    LOA_EndSpeedMode();
    EXPECT_EQ(BIG_SpeedMode_pReadData(4), nullptr);
}

TEST_F(ArchiveStream, ALongStreamIsReadThroughManyRefills) {
    std::vector<StreamFile> files;
    for (uint32_t k = 0; k < 40; ++k) {
        files.push_back({0x7000 + k, k % 2 ? Noise(45000 + k, k) : Pattern(90000 + k, k)});
    }
    OpenWithStream(0xFD000006u, Encode(files));
    LOA_BeginSpeedMode(0xFD000006u);
    EXPECT_EQ(FetchAll(), files);
}

TEST_F(ArchiveStream, WithoutASizeEntryTheLengthWordCountsFromItself) {
    const std::vector<StreamFile> files = {{1, Noise(1000, 1)}, {2, Pattern(5000, 2)}};
    // The trailing filler is the part such a read leaves out.
    OpenWithStream(0xFD000007u, Encode(files), false);
    LOA_BeginSpeedMode(0xFD000007u);
    EXPECT_EQ(FetchAll(), files);
    LOA_EndSpeedMode();
    BIG_Close();
    // Without it, the last block is cut by four bytes.
    archive::StreamWriter cut({.trailing_filler = false});
    cut.AddFile(files[0].key, files[0].data);
    cut.EndBlock();
    cut.AddFile(files[1].key, files[1].data);
    OpenWithStream(0xFD000007u, cut.Finish(), false);
    LOA_BeginSpeedMode(0xFD000007u);
    LOA_SetAcceptAnyStreamKey(1);
    EXPECT_EQ(Fetch(), files[0].data);
    std::string message = FatalOf([] { Fetch(); });
    EXPECT_EQ(message.rfind("\nReached End Of Stream.", 0), 0u) << message;
}

TEST_F(ArchiveStream, TooLargeAFileStopsTheLoad) {
    OpenWithStream(0xFD000008u, Encode({{1, Pattern(BIG_gi_ReadSize + 1, 3)}}));
    LOA_BeginSpeedMode(0xFD000008u);
    LOA_SetAcceptAnyStreamKey(1);
    EXPECT_EQ(FatalOf([] { Fetch(); }),
              "Decompression Buffer not big enough. Need 1048577 bytes to go through "
              "decompression.");
}

TEST_F(ArchiveStream, AFileThatOverrunsTheDecodeBufferStopsTheLoad) {
    // Unpackable blocks: the second file starts 1,024 bytes into a block and
    // ends 448 bytes into a full block that no longer fits behind it.
    OpenWithStream(0xFD000009u, Encode({{1, Noise(1000, 4)}, {2, Noise(1048000, 5)},
                                        {3, Noise(200000, 6)}}));
    LOA_BeginSpeedMode(0xFD000009u);
    LOA_SetAcceptAnyStreamKey(1);
    EXPECT_EQ(Fetch(), Noise(1000, 4));
    std::string message = FatalOf([] { Fetch(); });
    EXPECT_EQ(message.rfind("Read Buffer not big enough. Need ", 0), 0u) << message;
}

TEST_F(ArchiveStream, AStoredStreamIsRefused) {
    archive::ArchiveWriter w;
    w.AddStream(0xFF0A0005u, Encode({{1, Text("x")}}));
    w.AddStream(0xFF4A0005u, Encode({{1, Noise(200000, 6)}}, {.raw_blocks = true}));
    Open(w);
    LOA_SetAcceptAnyStreamKey(1);
    LOA_BeginSpeedMode(0x0A000005u);
    EXPECT_EQ(Fetch(), Text("x"));
    LOA_EndSpeedMode();
    LOA_BeginSpeedMode(0xFF400000u);
    EXPECT_EQ(LOA_gul_CurrentStreamKey, 0xFF4A0005u);
    EXPECT_EQ(FatalOf([] { Fetch(); }), "Code not done yet!!!!");
}

TEST_F(ArchiveStream, DamagedStreamsStopWithTheirMessage) {
    const std::vector<StreamFile> files = {{1, Pattern(200000, 7)}, {2, Text("end")}};
    const Bytes good = Encode(files);
    const uint32_t first_packed = Load32(good, 4);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        bool enter_size;
        const char* message;
    } cases[] = {
        {"unpacked size above a block", [](Bytes& b) { Store32(b, 0, archive::kBlockSize + 1); },
         true, "Decode error"},
        {"packed size above the unpacked size",
         [](Bytes& b) { Store32(b, 4, archive::kBlockSize + 1); }, true, "Decode error"},
        {"packed size beyond any buffer", [](Bytes& b) { Store32(b, 4, 0x7FFFFFFFu); }, true,
         "Decode error"},
        {"damaged LZO data",
         [](Bytes& b) {
             for (size_t i = 8; i < 40; ++i) b[i] ^= 0x5A;
         },
         true, "Decode error"},
        {"decoded size above the unpacked size",
         [](Bytes& b) { Store32(b, 0, Load32(b, 0) - 1); }, true, "Decode error"},
        {"wrong decoded size",
         [first_packed](Bytes& b) { Store32(b, 0, first_packed + 1); }, true, "Decode error"},
        {"truncated block", [](Bytes& b) { b.resize(b.size() - 20); }, true,
         "\nReached End Of Stream. Looks like a key[00000000] was not found in the stream.\n"},
        {"a size past the archive's end", [](Bytes&) {}, false, "Error while reading file"},
    };
    for (const Case& c : cases) {
        Bytes stream = good;
        c.damage(stream);
        archive::ArchiveWriter w;
        w.AddStream(0xFD00000Au, stream, c.enter_size);
        Bytes bytes = w.Build();
        if (!c.enter_size) {
            // The stream's length word claims more than the archive holds.
            const uint32_t file_table = Load32(bytes, 44 + 8);
            Store32(bytes, Load32(bytes, file_table), 0x7FFFFFF0u);
        }
        OpenBytes(bytes);
        LOA_BeginSpeedMode(0xFD00000Au);
        // No reference is being resolved: the message names key 0.
        EXPECT_EQ(FatalOf([] { FetchAll(); }), c.message) << c.what;
        LOA_EndSpeedMode();
        BIG_Close();
        LOA_InitKeyIndexTable(0);
    }
}

}  // namespace
}  // namespace archivetest
