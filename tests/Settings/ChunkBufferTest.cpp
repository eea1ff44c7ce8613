/*
 * Checks the CRC routine and the growing write buffer and bounded read buffer used for chunk data.
 * The CRC is compared with known values and with a separate bitwise computation; the buffers are
 * checked for size, position and reuse of their memory block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PCShell/PCchunks.h"
#include "ProfileWriter.h"

TEST(Crc32, PublishedCheckValuesAndEmptyInput) {
    const char* check = "123456789";
    // The final inversion is left out: 0x340BC6D9 is the complement of the usual CRC-32 check
    // value 0xCBF43926. For the same reason empty input returns the start value, all ones.
    EXPECT_EQ(CRC32_Update(CRC32_gaul_Table, check, 9), 0x340BC6D9u);
    EXPECT_EQ(CRC32_Update(CRC32_gaul_Table, "", 0), 0xFFFFFFFFu);
}

TEST(Crc32, TableMatchesTheBitwiseDivision) {
    uint32_t built[256];
    CRC32_BuildTable(built);
    EXPECT_EQ(std::memcmp(built, CRC32_gaul_Table, sizeof built), 0);
    uint8_t bytes[300];
    // 37 is odd, so the first 256 bytes take every byte value once and the longest run reaches the
    // whole table.
    for (int i = 0; i < 300; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    for (uint32_t n : {1u, 7u, 64u, 300u}) {
        EXPECT_EQ(CRC32_Update(CRC32_gaul_Table, bytes, n), qartools::Crc32Jam(bytes, n)) << n;
    }
}

TEST(WriteBuffer, GrowsWithHeadroomAndKeepsItsBlock) {
    ScopedWriteBuffer w;
    EXPECT_EQ(w.data, nullptr);
    w.Append("0123456789", 10);
    // The 10 bytes needed plus 262144 of headroom; the next 5 bytes fit, so the block must not
    // move.
    EXPECT_EQ(w.capacity, 262154u);
    uint8_t* block = w.data;
    w.Append("abcde", 5);
    EXPECT_EQ(w.data, block);
    EXPECT_EQ(w.capacity, 262154u);
    ASSERT_EQ(w.size, 15u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(w.data), 15), "0123456789abcde");
    w.Reset();
    EXPECT_EQ(w.size, 0u);
    EXPECT_EQ(w.data, block);
}

TEST(ReadBuffer, RefusesReadsPastItsEnd) {
    ScopedReadBuffer r;
    uint8_t src[26];
    for (int i = 0; i < 26; ++i) src[i] = static_cast<uint8_t>(i);
    r.Assign(src, 26);
    uint8_t skipped[24];
    ASSERT_TRUE(r.Read(skipped, 24));
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Only 2 of the 26 bytes are left, so a read of 4 is refused whole. The position stays at 24,
    // which lets the read of 2 below still succeed.
    EXPECT_FALSE(r.Read(out, 4));
    EXPECT_EQ(out[0], 0xEE);  // nothing copied
    EXPECT_EQ(r.position, 24u);
    EXPECT_TRUE(r.Read(out, 2));
    EXPECT_EQ(out[0], 24);
    EXPECT_EQ(out[1], 25);
    EXPECT_TRUE(r.Read(out, 0));
    EXPECT_FALSE(r.Read(out, 1));
}

TEST(ReadBuffer, SmallerAssignReusesTheBlockAndRewinds) {
    ScopedReadBuffer r;
    uint8_t big[64] = {};
    r.Assign(big, 64);
    uint8_t skip[10];
    ASSERT_TRUE(r.Read(skip, 10));
    uint8_t* block = r.data;
    r.Assign("xyz", 3);
    EXPECT_EQ(r.data, block);
    EXPECT_EQ(r.size, 3u);
    EXPECT_EQ(r.position, 0u);
    char out[3];
    ASSERT_TRUE(r.Read(out, 3));
    EXPECT_EQ(std::string(out, 3), "xyz");
    EXPECT_FALSE(r.Read(out, 1));  // the rest of the old, larger block is not readable
}
