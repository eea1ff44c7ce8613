// The texfile tool over the sample game's textures, and its errors.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "SampleGame.h"
#include "TextureWriter.h"
#include "archive/ArchiveWriter.h"
#include "fixtures/TestSupport.h"

namespace {

// Runs the texfile program as a child process on one archive built from the sample manifest, and
// compares its exit status, printed text and written files with literal values. The archive is
// built once for the suite, in a temporary directory that the tests share through a static
// pointer. Run slips the archive's path into the arguments, and files the tool writes under a bare
// name are read back from that same directory.
class Texfile : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        const auto manifest = samplegame::LoadManifest(testsupport::SourceDir() + "/data/sample/Tarvo.txt");
        dir_->Write("Tarvo.BF", samplegame::BuildEngineArchive(manifest));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    static testsupport::ProcessResult Run(std::vector<std::string> args) {
        // The archive goes second: {"info", key} becomes info, archive path, key. args needs at
        // least one element, or begin() + 1 would point past the end.
        args.insert(args.begin() + 1, *dir_ / "Tarvo.BF");
        return testsupport::RunProcess(testsupport::BinDir() + "/texfile", args, dir_->path());
    }

    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    static testsupport::TempDir* dir_;
};
testsupport::TempDir* Texfile::dir_ = nullptr;

TEST_F(Texfile, InfoPrintsTheInformationPass) {
    // The expected text ends in a newline, so the whole output is compared and no further line may
    // follow. The last key has no 0x prefix and must still be read as hexadecimal.
    const std::pair<const char*, const char*> cases[] = {
        {"0x06000001", "1 16 64 64 32 0x0000\n"},  {"0x06000002", "1 32 32 32 24 0x0000\n"},
        {"0x06000004", "6 64 32 32 8 0x0000\n"},   {"0x06000006", "10 96 64 64 4 0x0008\n"},
        {"0x06000007", "1 16 128 128 32 0x0040\n"}, {"06000003", "7 64 32 32 8 0x0000\n"},
    };
    for (auto [key, line] : cases) {
        testsupport::ProcessResult r = Run({"info", key});
        EXPECT_EQ(r.status, 0) << key << r.output;
        EXPECT_EQ(r.output, line) << key;
    }
}

TEST_F(Texfile, PixelsAreWhatTheDriverReceives) {
    struct Case {
        const char* key;
        const char* line;
        size_t bytes;
        std::vector<uint8_t> first;
    } cases[] = {
        // TGA bytes C0 60 30 FF reach the driver red first.
        {"0x06000001", "64 64 32\n", 64 * 64 * 4, {0x30, 0x60, 0xC0, 0xFF}},
        // 24 bits widened: 80 60 40 becomes 40 60 80 FF.
        {"0x06000002", "32 32 32\n", 32 * 32 * 4, {0x40, 0x60, 0x80, 0xFF}},
        // Index 16 of a ramp from 0xFF200000 to 0xFFFFE0C0, whose file bytes
        // are blue, green, red like a TGA's: engine colours, red first.
        {"0x06000003", "32 32 32\n", 32 * 32 * 4, {0x2D, 0x0E, 0x0C, 0xFF}},
        {"0x06000006", "64 64 4\n", 2688, {}},
    };
    for (const Case& c : cases) {
        testsupport::ProcessResult r = Run({"pixels", c.key, "out.bin"});
        ASSERT_EQ(r.status, 0) << c.key << r.output;
        EXPECT_EQ(r.output, c.line) << c.key;
        const std::string bytes = dir_->Read("out.bin");
        // The size does not always follow from the printed line: 64 x 64 at 4 bits is 2048 bytes,
        // yet 2688 are expected for that texture. Its list of first bytes is empty, so only size
        // and line are checked.
        EXPECT_EQ(bytes.size(), c.bytes) << c.key;
        // A wrong size does not end the test, so the loop is also bounded by what was read. For
        // the ramp, red is 32 + 223 x 16 / 255 = 45, or 0x2D, truncated.
        for (size_t i = 0; i < c.first.size() && i < bytes.size(); ++i) {
            EXPECT_EQ(static_cast<uint8_t>(bytes[i]), c.first[i]) << c.key << " byte " << i;
        }
    }
    testsupport::ProcessResult bmp = Run({"pixels", "0x06000001", "out.bmp", "--bmp"});
    ASSERT_EQ(bmp.status, 0) << bmp.output;
    const std::string file = dir_->Read("out.bmp");
    // A BMP has 14 + 40 bytes of headers before its pixels. The size is asserted because bytes 54
    // and 56 are indexed next.
    ASSERT_EQ(file.size(), 54u + 64 * 64 * 4);
    EXPECT_EQ(file.substr(0, 2), "BM");
    // Blue first again in the BMP: the TGA's own bytes.
    EXPECT_EQ(static_cast<uint8_t>(file[54]), 0xC0);
    EXPECT_EQ(static_cast<uint8_t>(file[56]), 0x30);
}

TEST_F(Texfile, PaletteAndFont) {
    testsupport::ProcessResult p = Run({"palette", "0x06000005"});
    ASSERT_EQ(p.status, 0) << p.output;
    std::vector<std::string> lines = Lines(p.output);
    // One heading line and 256 colours, so colour n stands in lines[n + 1] and the last one in
    // lines[256].
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0], "256 0x18");
    EXPECT_EQ(lines[1], "FF000020");  // 20 00 00 stored, exchanged, alpha 255
    EXPECT_EQ(lines[256], "FFC0E0FF");

    testsupport::ProcessResult f = Run({"font", "0x06000007"});
    ASSERT_EQ(f.status, 0) << f.output;
    lines = Lines(f.output);
    // No heading here: one line for each code from 32 to 255, so code c stands in lines[c - 32].
    ASSERT_EQ(lines.size(), 224u);
    EXPECT_EQ(lines[0], "32 0.00390625 0.0625 0.00390625 0.0714285746217");
    EXPECT_EQ(lines[223].substr(0, 4), "255 ");
}

TEST_F(Texfile, ErrorsGoToStandardErrorWithStatusOne) {
    const std::vector<std::vector<std::string>> cases = {
        {"info", "0x06999999"},
        {"pixels", "0x06000006", "out.bmp", "--bmp"},
        {"palette", "0x06000001"},
        {"font", "0x06000001"},
        {"info", "0x06000005"},  // a palette is no texture file
        {"info", "xyz"},
    };
    for (const auto& args : cases) {
        testsupport::ProcessResult r = Run(args);
        EXPECT_EQ(r.status, 1) << args[0] << " " << args[1] << ": " << r.output;
        // rfind from position 0 can only match at the very start, so nothing may be printed before
        // the message.
        EXPECT_EQ(r.output.rfind("texfile: ", 0), 0u) << r.output;
    }
}

}  // namespace
