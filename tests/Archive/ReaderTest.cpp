/*
 * Checks the LOA readers, which take one field from a byte cursor and move the cursor past it.
 * What they consume depends on two things: whether a stream is being read, held in globals that
 * SpeedMode sets, and the flags argument. Outside speed mode flags 1 and 2 consume the same bytes;
 * in speed mode a field read with flags 2 is absent, so the cursor stays put. The tests read from
 * one 256-byte buffer whose contents reveal the offset a value came from.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAread.h"

namespace {

// The readers only ask whether a stream is being read; these tests set the
// state directly instead of opening one.
class Readers : public testing::Test {
protected:
    // Byte i holds i + 1, so a value shows where it was read: a long at offset 0 is 0x04030201.
    // The last byte wraps to 0.
    void SetUp() override {
        for (size_t i = 0; i < sizeof data_; ++i) data_[i] = static_cast<uint8_t>(i + 1);
    }
    // Both globals outlive the fixture, so they are cleared here to keep a test in speed mode from
    // changing the next one.
    void TearDown() override {
        BIG_gi_SpeedModeState = 0;
        LOA_gb_DynamicLoading = 0;
    }
    // Dynamic loading is on in both cases, so only the reading state tells them apart.
    static void SpeedMode(bool on) {
        LOA_gb_DynamicLoading = 1;
        BIG_gi_SpeedModeState = on ? BIG_C_SpeedModeReading : 0;
    }
    // Bytes a read consumed.
    size_t Consumed(const std::function<void(uint8_t**)>& read) {
        // Each call starts again at the front of data_, so the reads do not depend on one another.
        uint8_t* cursor = data_;
        read(&cursor);
        return static_cast<size_t>(cursor - data_);
    }
    // Has to hold the longest field read here, the 228 bytes of a script header in the archive.
    uint8_t data_[256];
};

// Runs each reader with flags 1 and 2, outside speed mode and then in it. A null destination skips
// the field but still moves the cursor. Sizes can differ by source: a script header takes 57 words
// (228 bytes) from the archive and 22 (88 bytes) from a stream. A key name record takes 38 bytes
// from a stream when it is stored, but 40 when it is skipped.
TEST_F(Readers, ConsumeTheirFieldOrNothingWhenAbsent) {
    uint8_t sink[256];
    struct Case {
        const char* what;
        std::function<void(uint8_t**, uint32_t)> read;
        size_t archive;  // bytes consumed outside speed mode, whatever the flags
        size_t stream;   // in speed mode with flags 1
    } cases[] = {
        {"long", [](uint8_t** c, uint32_t f) { LOA_ReadLong(c, f); }, 4, 4},
        {"short", [](uint8_t** c, uint32_t f) { LOA_ReadShort(c, f); }, 2, 2},
        {"float", [](uint8_t** c, uint32_t f) { LOA_ReadFloat(c, f); }, 4, 4},
        {"char", [](uint8_t** c, uint32_t f) { LOA_ReadChar(c, f); }, 1, 1},
        {"char array", [&](uint8_t** c, uint32_t f) { LOA_ReadCharArray(c, sink, 9, f); }, 9, 9},
        {"string", [&](uint8_t** c, uint32_t f) { LOA_ReadString(c, reinterpret_cast<char*>(sink), 30, f); }, 30, 30},
        {"vector", [](uint8_t** c, uint32_t f) { LOA_ReadVector(c, nullptr, f); }, 12, 12},
        {"vector4", [](uint8_t** c, uint32_t f) { LOA_ReadVector4(c, nullptr, f); }, 16, 16},
        {"matrix", [](uint8_t** c, uint32_t f) { LOA_ReadMatrix(c, nullptr, f); }, 68, 68},
        {"short3", [](uint8_t** c, uint32_t f) { LOA_ReadShort3(c, nullptr, f); }, 6, 6},
        {"short4", [](uint8_t** c, uint32_t f) { LOA_ReadShort4(c, nullptr, f); }, 8, 8},
        {"short and chars", [](uint8_t** c, uint32_t f) { LOA_ReadShortAndChars(c, nullptr, f); }, 4, 4},
        {"long short chars", [](uint8_t** c, uint32_t f) { LOA_ReadLongShortChars(c, nullptr, f); }, 8, 8},
        {"key name record", [](uint8_t** c, uint32_t f) { LOA_tdst_KeyNameRecord r; LOA_ReadKeyNameRecord(c, &r, f); }, 40, 38},
        {"key name skip", [](uint8_t** c, uint32_t f) { LOA_ReadKeyNameRecord(c, nullptr, f); }, 40, 40},
        {"script header", [&](uint8_t** c, uint32_t f) { LOA_ReadScriptHeader(c, reinterpret_cast<uint32_t*>(sink), f); }, 228, 88},
    };
    for (const Case& c : cases) {
        SpeedMode(false);
        EXPECT_EQ(Consumed([&](uint8_t** p) { c.read(p, 1); }), c.archive) << c.what;
        EXPECT_EQ(Consumed([&](uint8_t** p) { c.read(p, 2); }), c.archive) << c.what;
        SpeedMode(true);
        EXPECT_EQ(Consumed([&](uint8_t** p) { c.read(p, 1); }), c.stream) << c.what;
        EXPECT_EQ(Consumed([&](uint8_t** p) { c.read(p, 2); }), 0u) << c.what;
    }
}

// One cursor runs through all the reads, so a reader that moves by a wrong amount also spoils the
// values after it. The long, short and char take 7 bytes, which leaves the next record at an odd
// offset.
TEST_F(Readers, ReadLittleEndianValues) {
    uint8_t* cursor = data_;
    EXPECT_EQ(LOA_ReadLong(&cursor, 1), 0x04030201u);
    EXPECT_EQ(LOA_ReadShort(&cursor, 1), 0x0605u);
    EXPECT_EQ(LOA_ReadChar(&cursor, 1), 7u);
    LOA_tdst_LongShortChars lsc;
    LOA_ReadLongShortChars(&cursor, &lsc, 1);
    EXPECT_EQ(lsc.ul_Long, 0x0B0A0908u);
    EXPECT_EQ(lsc.uw_Short, 0x0D0Cu);
    EXPECT_EQ(lsc.uc_Char0, 0x0E);
    EXPECT_EQ(lsc.uc_Char1, 0x0F);
    uint16_t s3[3];
    LOA_ReadShort3(&cursor, s3, 1);
    EXPECT_EQ(s3[2], 0x1514u);
    float f;
    // Copied before the read, which moves the cursor. The expected value is whatever float these
    // four bytes form.
    std::memcpy(&f, cursor, sizeof f);
    EXPECT_EQ(LOA_ReadFloat(&cursor, 1), f);
}

TEST_F(Readers, MatricesAndVectorsFillTheirRecords) {
    float floats[16];
    // Halves are exact in a float, so the values can be compared for equality, and each one names
    // its index: 11.5 is float 11.
    for (int i = 0; i < 16; ++i) floats[i] = static_cast<float>(i) + 0.5f;
    const uint32_t type = 6;
    std::memcpy(data_, floats, sizeof floats);
    // The type word follows the 16 floats at offset 64, which makes up the 68 bytes of a matrix.
    std::memcpy(data_ + sizeof floats, &type, sizeof type);
    MATH_tdst_Matrix m;
    uint8_t* cursor = data_;
    LOA_ReadMatrix(&cursor, &m, 1);
    EXPECT_EQ(m.Ix, 0.5f);
    EXPECT_EQ(m.Sz, 11.5f);
    EXPECT_EQ(m.T.x, 12.5f);
    EXPECT_EQ(m.T.z, 14.5f);
    EXPECT_EQ(m.w, 15.5f);
    EXPECT_EQ(m.ul_Type, 6u);
    MATH_tdst_Vector v;
    cursor = data_;
    LOA_ReadVector(&cursor, &v, 1);
    EXPECT_EQ(v.z, 2.5f);
}

// With flags 2 in speed mode, numbers come back as zero and vector and string destinations are
// cleared. The destinations start out non-zero so that clearing them shows.
TEST_F(Readers, AnAbsentFieldReadsAsZero) {
    SpeedMode(true);
    uint8_t* cursor = data_;
    EXPECT_EQ(LOA_ReadFloat(&cursor, 2), 0.0f);
    EXPECT_EQ(LOA_ReadLong(&cursor, 2), 0u);
    float v4[4] = {1, 2, 3, 4};
    LOA_ReadVector4(&cursor, v4, 2);
    for (float x : v4) EXPECT_EQ(x, 0.0f);
    char text[8] = "keep";
    LOA_ReadString(&cursor, text, sizeof text, 2);
    EXPECT_STREQ(text, "");
    uint8_t bytes[3] = {9, 9, 9};
    LOA_ReadCharArray(&cursor, bytes, 3, 2);
    EXPECT_EQ(bytes[0], 9);  // a byte array receives nothing
    EXPECT_EQ(cursor, data_);
}

TEST_F(Readers, StringsAreCutToTheirField) {
    // The field is filled with no terminator, so the reader has to give up the last of the 30
    // characters for one.
    std::memset(data_, 'x', 30);
    char text[30];
    uint8_t* cursor = data_;
    LOA_ReadString(&cursor, text, 30, 1);
    EXPECT_EQ(std::strlen(text), 29u);
}

TEST_F(Readers, KeyNameRecordsReadTheirParts) {
    // The name starts behind the two 4-byte numbers, and the fifth byte copied is its terminator.
    std::memcpy(data_ + 8, "door", 5);
    LOA_tdst_KeyNameRecord r;
    uint8_t* cursor = data_;
    LOA_ReadKeyNameRecord(&cursor, &r, 1);
    EXPECT_EQ(r.ul_Key, 0x04030201u);
    EXPECT_EQ(r.ul_Value, 0x08070605u);
    EXPECT_STREQ(r.asz_Name, "door");
}

TEST_F(Readers, TheScriptHeaderSkipsTheArchiveOnlyWords) {
    uint32_t words[64];
    // Word i holds 100 + i, so a header value less 100 is the file word it came from.
    for (uint32_t i = 0; i < 64; ++i) words[i] = 100 + i;
    std::memcpy(data_, words, sizeof data_);
    uint32_t header[LOA_C_ScriptHeaderWords];
    // The marker value shows which header slots the reader leaves alone.
    std::fill(std::begin(header), std::end(header), 0xEEEEEEEEu);
    uint8_t* cursor = data_;
    LOA_ReadScriptHeader(&cursor, header, 1);
    EXPECT_EQ(header[3], 103u);
    EXPECT_EQ(header[4], 0xEEEEEEEEu);  // never written
    EXPECT_EQ(header[5], 105u);         // word 4 of the file skipped
    EXPECT_EQ(header[22], 122u);

    // The stream form is packed without the skipped word, so slots from 5 on come from one file
    // word earlier: slot 22 holds word 21, which is 121.
    SpeedMode(true);
    cursor = data_;
    LOA_ReadScriptHeader(&cursor, header, 1);
    EXPECT_EQ(header[5], 104u);  // the stream form has no skipped word
    EXPECT_EQ(header[22], 121u);
    // An absent header clears the slots that a read would fill, and slot 4 keeps its marker even
    // then.
    LOA_ReadScriptHeader(&cursor, header, 2);
    EXPECT_EQ(header[0], 0u);
    EXPECT_EQ(header[22], 0u);
    EXPECT_EQ(header[4], 0xEEEEEEEEu);
}

}  // namespace
