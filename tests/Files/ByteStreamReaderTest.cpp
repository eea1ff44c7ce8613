/*
 * Checks that a reader fed from short lent blocks returns the same bytes as one contiguous buffer.
 * Counting makes the bytes, SplitSource lends them block by block and counts loans and returns,
 * and the tests pull values through zun::ByteStreamReader or through a zun::ValueReader on top of
 * it. The source must outlive the reader, which fetches blocks from it as it goes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Extern/Base/common/src/base/bytestreamreader.h"

namespace {

// Lends a byte string in blocks of a fixed size and counts what it lends.
class SplitSource : public zun::ByteBlockSource {
public:
    SplitSource(std::vector<uint8_t> bytes, uint32_t block) : bytes_(std::move(bytes)), block_(block) {}
    void* GetBlock(uint32_t position, uint8_t*& cursor, uint8_t*& end) override {
        ++lent;
        // Rounds down to the block that holds the position: with blocks of 10, position 13 lends
        // bytes 13 to 19. At the end of the data cursor equals end, an empty block that tells the
        // reader nothing is left.
        uint32_t start = position / block_ * block_;
        uint32_t stop = std::min<uint32_t>(start + block_, static_cast<uint32_t>(bytes_.size()));
        cursor = bytes_.data() + std::min<uint32_t>(position, stop);
        end = bytes_.data() + stop;
        return &bytes_;
    }
    void ReleaseBlock(void*) override { ++released; }
    int lent = 0, released = 0;

private:
    std::vector<uint8_t> bytes_;
    uint32_t block_;
};

std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> b(n);
    // Multiplying by an odd number keeps any 256 bytes in a row distinct, so a read from a wrong
    // offset shows up.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

}  // namespace

TEST(ByteStreamReader, ValuesAcrossBlockBoundariesMatchValuesInsideOne) {
    std::vector<uint8_t> bytes = Counting(64);
    // The offsets slide the 14 bytes read over the split source's boundaries: at offset 7 the
    // 32-bit value covers bytes 7 to 10 and the 64-bit one bytes 13 to 20.
    for (uint32_t offset = 0; offset < 12; ++offset) {
        SplitSource whole(bytes, 64), split(bytes, 10);
        zun::ByteStreamReader a(&whole), b(&split);
        std::vector<uint8_t> skip(offset);
        a.Read(skip.data(), offset);
        b.Read(skip.data(), offset);
        EXPECT_EQ(a.Read32(), b.Read32()) << offset;
        EXPECT_EQ(a.Read16(), b.Read16()) << offset;
        EXPECT_EQ(a.Read64(), b.Read64()) << offset;
        EXPECT_EQ(a.GetPosition(), offset + 14);
        EXPECT_EQ(b.GetPosition(), offset + 14);
    }
    uint32_t expected;
    std::memcpy(&expected, bytes.data() + 8, 4);
    SplitSource split(bytes, 10);
    zun::ByteStreamReader r(&split);
    uint8_t skip[8];
    r.Read(skip, 8);
    EXPECT_EQ(r.Read32(), expected);  // bytes 8, 9 | 10, 11
}

TEST(ByteStreamReader, ZeroReadTakesABlockAndBlocksGoBackWhenUsedUp) {
    SplitSource src(Counting(25), 10);
    {
        // The inner scope ends the reader before loans and returns are compared, so a block given
        // back on its destruction counts too.
        zun::ByteStreamReader r(&src);
        uint8_t buf[32];
        EXPECT_EQ(r.Read(buf, 0), 0u);
        EXPECT_EQ(src.lent, 1);
        EXPECT_EQ(r.Read(buf, 10), 10u);  // exactly the block: given back at once
        EXPECT_EQ(src.released, 1);
        EXPECT_EQ(r.Read(buf, 32), 15u);  // the source runs out
        EXPECT_TRUE(r.IsExhausted());
        EXPECT_EQ(buf[14], Counting(25)[24]);
        EXPECT_EQ(r.ReadByte(), 0);
    }
    EXPECT_EQ(src.lent, src.released);
}

TEST(ByteStreamReader, ArraysWithStrideAndTheValueReaderHook) {
    std::vector<uint8_t> bytes = Counting(40);
    SplitSource src(bytes, 7);
    zun::ByteStreamReader r(&src);
    uint16_t spaced[6] = {};
    // The stride spreads only the destination. The source gives up 6 bytes in a row, so the value
    // reader below starts at position 6.
    ASSERT_EQ(r.ReadArray(spaced, 3, 2, 4), 3u);  // elements at 0, 4 and 8 bytes
    for (int i = 0; i < 3; ++i) {
        uint16_t want;
        std::memcpy(&want, bytes.data() + 2 * i, 2);
        EXPECT_EQ(spaced[2 * i], want);
        EXPECT_EQ(spaced[2 * i + 1], 0);
    }
    // Being static, the list needs no capture in the lambda; it is cleared because it would keep
    // its entries if the test ran again in the same process.
    static std::vector<std::tuple<uint32_t, zun::ValueKind, uint32_t>> calls;
    calls.clear();
    zun::ValueReader v(r, [](uint32_t pos, zun::ValueKind kind, uint32_t count) { calls.emplace_back(pos, kind, count); });
    uint32_t word = v.Read<uint32_t>();
    char text[5];
    EXPECT_EQ(v.ReadArray(text, 5), 5u);
    bool flag = v.Read<bool>();
    uint32_t want;
    std::memcpy(&want, bytes.data() + 6, 4);
    EXPECT_EQ(word, want);
    EXPECT_EQ(text[0], static_cast<char>(bytes[10]));
    EXPECT_EQ(flag, bytes[15] != 0);
    ASSERT_EQ(calls.size(), 3u);
    // The hook gets the position where each read starts: 6, then 6 + 4 = 10, then 10 + 5 = 15. An
    // array makes one call with its element count.
    EXPECT_EQ(calls[0], std::make_tuple(6u, zun::ValueKind::UInt32, 1u));
    EXPECT_EQ(calls[1], std::make_tuple(10u, zun::ValueKind::Char, 5u));
    EXPECT_EQ(calls[2], std::make_tuple(15u, zun::ValueKind::Bool, 1u));
}
