/*
 * Checks how archive files are read by position, through the shared global buffer and through a
 * block allocated for the caller. Each test fills an ArchiveWriter, opens the result, turns a key
 * into a position with Pos and compares the returned bytes and length. The redirect index, the
 * shared buffer with its size and the quit flag are globals, so a test sets the index before it
 * reads and closes one archive before it opens the next.
 */
#include <gtest/gtest.h>

#include "ArchiveFixture.h"
#include "Extern/Base/common/src/base/memory/allocator.h"

namespace archivetest {
namespace {

using ArchiveRead = ArchiveTest;

// Builds the data of a redirect file: 8 bytes per entry, the key in the first four and zeros in
// the rest. Two keys give 16 bytes, the second key at offset 8.
Bytes RedirectTable(std::initializer_list<uint32_t> keys) {
    Bytes t;
    for (uint32_t k : keys) {
        Bytes e(8, 0);
        Store32(e, 0, k);
        t.insert(t.end(), e.begin(), e.end());
    }
    return t;
}

// Reads a key through the allocating form, freeing the block.
Bytes ReadAlloc(uint32_t position, uint32_t* length, int follow) {
    // The bytes are copied out before the block is given back. A null result becomes empty Bytes
    // and still goes to FreeToOwner.
    uint8_t* p = BIG_pc_ReadFileAlloc(position, length, follow);
    Bytes b = p ? Bytes(p, p + *length) : Bytes();
    FreeToOwner(p);
    return b;
}

TEST_F(ArchiveRead, AnEmptyFileGivesLengthZero) {
    archive::ArchiveWriter w;
    w.AddFile(1, {});
    Open(w);
    // Preset to 99 so that a zero afterwards can only have been written by the read.
    uint32_t length = 99;
    uint8_t* p = BIG_pc_ReadFileInGlobalBuffer(Pos(1), &length, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(length, 0u);
    length = 99;
    // For an empty file the allocating form returns null, where the shared form returns a pointer
    // to a zero byte.
    EXPECT_EQ(BIG_pc_ReadFileAlloc(Pos(1), &length, 1), nullptr);
    EXPECT_EQ(length, 0u);
}

TEST_F(ArchiveRead, BothFormsGiveTheDataZeroTerminated) {
    archive::ArchiveWriter w;
    w.AddFile(7, Text("seven bytes"));
    Open(w);
    uint32_t length = 0;
    uint8_t* p = BIG_pc_ReadFileInGlobalBuffer(Pos(7), &length, 1);
    EXPECT_EQ(Bytes(p, p + length), Text("seven bytes"));
    // The terminator lies behind the counted bytes: the length is 11 and the zero is at index 11.
    EXPECT_EQ(p[length], 0);
    uint8_t* block = BIG_pc_ReadFileAlloc(Pos(7), &length, 1);
    EXPECT_EQ(Bytes(block, block + length), Text("seven bytes"));
    EXPECT_EQ(block[length], 0);
    FreeToOwner(block);
    EXPECT_EQ(BIG_ul_GetLengthFile(Pos(7)), 11u);
}

// The index picks an 8-byte entry, and entry 0 stands in when the index is out of range or the
// chosen key is 0. With {A, B}, index 1 gives B, while 4 and -1 give A. With {0, B}, index 4 falls
// back to key 0, which leads nowhere.
TEST_F(ArchiveRead, RedirectsChooseTheirEntryByTheRedirectIndex) {
    constexpr uint32_t A = 0xA, B = 0xB, Missing = 0xDEAD;
    const Bytes a = Text("file a"), b = Text("file b");
    struct Case {
        const char* what;
        Bytes table;
        int32_t index;
        int follow;
        Bytes data;  // what the read gives
    } cases[] = {
        {"index beyond the table", RedirectTable({A, B}), 4, 1, a},
        {"index within the table", RedirectTable({A, B}), 1, 1, b},
        {"chosen entry with key 0", RedirectTable({A, 0}), 1, 1, a},
        {"negative index", RedirectTable({A, B}), -1, 1, a},
        {"no key at all", RedirectTable({0, B}), 4, 1, {}},
        {"a key the archive lacks", RedirectTable({Missing}), 0, 1, {}},
        {"three bytes hold no key", Bytes{0x0A, 0, 0}, 0, 1, {}},
        {"four bytes hold one key", Bytes{0x0B, 0, 0, 0}, 0, 1, b},
        {"not followed", RedirectTable({A, B}), 4, 0, RedirectTable({A, B})},
    };
    for (const Case& c : cases) {
        archive::ArchiveWriter w;
        w.AddFile(A, a);
        w.AddFile(B, b);
        // Written raw so that the table can have a size that is no multiple of 8, such as the 3
        // and 4 byte rows.
        w.AddRawFile(0xC, static_cast<uint32_t>(c.table.size()) | archive::kRedirectFlag, c.table);
        Open(w);
        LOA_SetRedirectIndex(c.index);
        uint32_t length = 99;
        uint8_t* p = BIG_pc_ReadFileInGlobalBuffer(Pos(0xC), &length, c.follow);
        EXPECT_EQ(Bytes(p, p + length), c.data) << c.what;
        // A table that leads nowhere is handed back with length 0.
        if (c.data.empty()) {
            // The length is 0 here, so the comparison has to take its size from the table.
            EXPECT_EQ(Bytes(p, p + c.table.size()), c.table) << c.what;
        }
        length = 99;
        EXPECT_EQ(ReadAlloc(Pos(0xC), &length, c.follow), c.data) << c.what;
        BIG_Close();
    }
}

// Covers a cycle of two files, 1 to 2 and back, and file 3 that names itself. Following them must
// end in the fatal message, in both forms of the read.
TEST_F(ArchiveRead, ARedirectLoopStops) {
    archive::ArchiveWriter w;
    w.AddRedirect(1, {2});
    w.AddRedirect(2, {1});
    w.AddRedirect(3, {3});
    Open(w);
    EXPECT_EQ(FatalOf([] { ReadGlobal(1); }), "Big file corrupt");
    EXPECT_EQ(FatalOf([] { uint32_t n; FreeToOwner(BIG_pc_ReadFileAlloc(Pos(3), &n, 1)); }),
              "Big file corrupt");
}

// 1000 bytes and the terminator make 1001. The second file needs 11 and the direct request 20, so
// neither may move or shrink the buffer.
TEST_F(ArchiveRead, TheSharedBufferOnlyGrows) {
    archive::ArchiveWriter w;
    w.AddFile(1, Bytes(1000, 'x'));
    w.AddFile(2, Bytes(10, 'y'));
    Open(w);
    ReadGlobal(1);
    ReadGlobal(2);
    EXPECT_EQ(BIG_gul_ReadBufferSize, 1001u);
    EXPECT_EQ(BIG_pc_GetGlobalBuffer(20), BIG_gpc_ReadBuffer);
    EXPECT_EQ(BIG_gul_ReadBufferSize, 1001u);
}

TEST_F(ArchiveRead, TheSharedBufferIsFreedOnlyWhenQuitting) {
    BIG_pc_GetGlobalBuffer(64);
    BIG_FreeGlobalBuffers();
    EXPECT_NE(BIG_gpc_ReadBuffer, nullptr);
    ENG_gb_Quit = 1;
    BIG_FreeGlobalBuffers();
    // Reset before the checks, because the flag is global and would still be set for later tests.
    ENG_gb_Quit = 0;
    EXPECT_EQ(BIG_gpc_ReadBuffer, nullptr);
    EXPECT_EQ(BIG_gul_ReadBufferSize, 0u);
}

TEST_F(ArchiveRead, RawReadsAndTheLengthWord) {
    archive::ArchiveWriter w;
    w.AddRedirect(1, {2});
    w.AddFile(2, Text("0123456789"));
    Open(w);
    char buf[64] = {};
    // The position is that of the length word: 4 steps over it and 3 more reach the digit '3'.
    BIG_ReadAt(Pos(2) + 4 + 3, buf, 4);
    EXPECT_EQ(std::string(buf, 4), "3456");
    EXPECT_EQ(BIG_ul_GetLengthFile(Pos(1)), 8u);  // the redirect flag masked off
    // Nothing is read for n = 0, not even at a position the file lacks.
    BIG_ReadAt(0xFFFFFF00u, nullptr, 0);
    // The 40 bytes fit in buf, so the failure comes from the archive's end and not from the
    // destination.
    EXPECT_EQ(FatalOf([&] { BIG_ReadAt(Pos(2), buf, 40); }), "Error while reading file");
}

TEST_F(ArchiveRead, LengthsPastTheEndOfTheArchiveAreRefused) {
    archive::ArchiveWriter w;
    w.AddRawFile(1, 0x7FFFFFF0u, Text("short"));
    w.AddRawFile(2, 6, Text("short"));  // one byte more than the archive holds
    Open(w);
    EXPECT_EQ(FatalOf([] { ReadGlobal(1); }), "Error while reading file");
    EXPECT_EQ(FatalOf([] { uint32_t n; BIG_pc_ReadFileAlloc(Pos(1), &n, 1); }),
              "Error while reading file");
    EXPECT_EQ(FatalOf([] { ReadGlobal(2); }), "Error while reading file");
    EXPECT_LT(BIG_gul_ReadBufferSize, 0x100u);  // nothing was allocated for the length
}

}  // namespace
}  // namespace archivetest
