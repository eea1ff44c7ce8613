// The frame profile and the frame capture of a sample run: a line for every
// present, the harbour's passes in it, a capture the yardstick can read, and
// pictures byte for byte those of a run without them.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Graphics/FrameStats.h"
#include "SampleFolder.h"

namespace sampletest {
namespace {

// Splits a row at its tabs. An empty field in the middle is kept, but getline yields nothing after
// a final tab: "a\t\tb" gives three fields, "a\t" only one. A row with an empty last column would
// thus fail the column count check.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, '\t');) out.push_back(f);
    return out;
}

TEST(SampleFrameProfile, TheProfileAndCaptureLeaveThePicturesAsTheyWere) {
    SampleFolder game;
    ASSERT_TRUE(game.Built()) << game.output();
    testsupport::TempDir runtime;
    const std::string stats = game.dir().path() + "/stats.tsv", capture = game.dir().path() + "/capture.bin";
    // Presents 1 to 75 are the logo movies; the harbour follows.
    std::map<std::string, std::string> env = {{"QAR_HEADLESS", "1"},
                                              {"QAR_FRAMES", "40"},
                                              {"QAR_SCREENSHOT_AT", "60,80,100"},
                                              {"QAR_RUNTIME_DIR", runtime.path()}};
    std::vector<std::string> plain, profiled;
    // The plain run must come first: env is shared by both passes, and the profiling variables
    // stay in it once set.
    for (std::vector<std::string>* shots : {&plain, &profiled}) {
        if (shots == &profiled) {
            env["QAR_FRAME_STATS"] = stats;
            // The frame number comes before the colon and the path after it; 90 lies past the
            // movies.
            env["QAR_FRAME_CAPTURE"] = "90:" + capture;
        }
        const testsupport::ProcessResult r = testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(), env);
        ASSERT_EQ(r.status, 0) << r.output;
        for (const char* name : {"Screenshot0000.BMP", "Screenshot0001.BMP", "Screenshot0002.BMP"}) {
            ASSERT_TRUE(std::filesystem::exists(game / name)) << name;
            shots->push_back(game.dir().Read(std::string("game/") + name));
            // Removed so that the second run's existence check cannot pass on the first run's
            // pictures.
            std::filesystem::remove(game / name);
        }
    }
    for (size_t i = 0; i < plain.size(); ++i) {
        // At least 1,440,000 bytes, so two empty or cut-off pictures cannot count as equal.
        ASSERT_GE(plain[i].size(), 800u * 600 * 3);
        // A plain comparison keeps megabytes of picture data out of the failure message.
        EXPECT_TRUE(plain[i] == profiled[i]) << "picture " << i << " differs";
    }

    std::stringstream lines(game.dir().Read("stats.tsv"));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, gfx::FrameStatsHeader());
    const size_t columns = Fields(line).size();
    uint64_t expected = 1, harbour_frames = 0;
    while (std::getline(lines, line)) {
        const std::vector<std::string> f = Fields(line);
        ASSERT_EQ(f.size(), columns) << line;
        // Rows must number the presents from 1 without gaps. The increment happens here, so the
        // next test sees one more than this row's number: row 80 is the first to pass it.
        EXPECT_EQ(std::stoull(f[0]), expected++);
        if (expected > 80 && std::stoul(f[1]) >= 10) {
            ++harbour_frames;
            EXPECT_NE(f.back().find("back:"), std::string::npos) << line;
        }
    }
    // The count ends one past the last row, so 100 means at least 99 rows.
    EXPECT_GE(expected, 100u);
    EXPECT_GE(harbour_frames, 15u);

    gfx::FrameCapture c;
    ASSERT_TRUE(gfx::ReadFrameCapture(capture, c));
    EXPECT_EQ(c.frame, 90u);
    EXPECT_EQ(c.width, 800u);
    EXPECT_EQ(c.height, 600u);
    EXPECT_GE(c.draws.size(), 10u);
    EXPECT_FALSE(c.textures.empty());
}

}  // namespace
}  // namespace sampletest
