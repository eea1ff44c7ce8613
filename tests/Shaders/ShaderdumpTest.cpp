// The shaderdump tool's text verbs: their output and their usage errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/VertexShaderMgr.h"
#include "fixtures/TestSupport.h"

namespace {

// Runs the shaderdump program as a separate process in a fresh temporary folder and hands back its
// status and output. The tests pass it a verb and an argument and compare what it prints with
// literal text or with what the shader managers build in this process, so both programs must be
// built from the same shader code. Success is status 0; a bad command line is status 2 with the
// usage text.
testsupport::ProcessResult Shaderdump(const std::vector<std::string>& args) {
    testsupport::TempDir dir;
    return testsupport::RunProcess(testsupport::BinDir() + "/shaderdump", args, dir.path());
}

TEST(Shaderdump, VsPrintsTheTextOfTheKey) {
    testsupport::ProcessResult r = Shaderdump({"vs", "0x40000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output,
              "vs_1_1\n\n"
              "dcl_position v0\n"
              "m4x4 r8, v0, c[0]\n"
              "m4x4 r7, v0, c[4]\n"
              "sub r6.w, c[20].y, r7.z\n"
              "mul r6.w, r6.w, c[20].w\n"
              "max r6.w, r6.w, c[16].x\n"
              "min r6.w, r6.w, c[16].y\n"
              "mul r6.w, r6.w, c[20].z\n"
              "sub r6.w, c[20].z, r6.w\n"
              "sub oFog, c[16].y, r6.w\n"
              "mov oPos, r8\n"
              "\n");
}

TEST(Shaderdump, VsKeysAndCapabilityWordsAreHexadecimal) {
    // Without a prefix, 20042 is still read as 0x20042, not as a decimal number. The second call
    // sets bits 29 to 31 as well, which the text ignores, so its output is that of 0x40000.
    testsupport::ProcessResult r = Shaderdump({"vs", "20042", "--caps", "4000000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, VertexShaderMgr::BuildText(0x20042, 0x4000000));
    r = Shaderdump({"vs", "0xE0040000", "--caps", "0x4000000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, VertexShaderMgr::BuildText(0x40000, 0x4000000));
}

TEST(Shaderdump, VsWaterAndPsSlots) {
    testsupport::ProcessResult r = Shaderdump({"vs", "water"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, VertexShaderMgr::WaterText());
    r = Shaderdump({"ps", "8"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "ps.1.1\n; use c7 as a constant color\nmov r0,c7\n");
    for (uint32_t slot = 1; slot <= 9; ++slot) {
        r = Shaderdump({"ps", std::to_string(slot)});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, PCPixelShaderMgr::SlotText(slot));
    }
}

TEST(Shaderdump, UsageErrors) {
    // Keys must be hexadecimal to the last character and fit in 32 bits: 4000g has a stray letter,
    // and 100000000 is 2^32, one more than the largest key. An option needs its exact name and a
    // value, and slots outside 1 to 9 are refused like an unknown verb.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"vs"},
        {"vs", "0x40000", "--caps"},
        {"vs", "0x40000", "--cap", "1"},
        {"vs", "4000g"},
        {"vs", "100000000"},
        {"vs", "-1"},
        {"vs", "1", "--caps", "x"},
        {"ps"},
        {"ps", "0"},
        {"ps", "10"},
        {"ps", "water"},
        {"fs", "1"},
    };
    for (const std::vector<std::string>& args : cases) {
        testsupport::ProcessResult r = Shaderdump(args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_NE(r.output.find("usage: shaderdump"), std::string::npos) << r.output;
    }
}

}  // namespace
