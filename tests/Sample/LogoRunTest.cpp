// The sample game's first loading screen: the logo and "qar_out.int" play
// on the movie player's thread while the first world list loads, then the
// harbour shows.

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "SampleFolder.h"

namespace sampletest {
namespace {

// Red, green, blue at (x, y) of a 24-bit bottom-up BMP, y from the top.
std::array<int, 3> PixelAt(const std::string& bmp, uint32_t x, uint32_t y) {
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bmp[at + i]);
        return v;
    };
    const uint32_t width = u32(18), height = u32(22), offset = u32(10);
    const size_t row = (width * 3 + 3) / 4 * 4;
    const auto* p = reinterpret_cast<const uint8_t*>(bmp.data()) + offset + (height - 1 - y) * row + x * 3;
    return {p[2], p[1], p[0]};
}

TEST(SampleLogo, TheLogoPlaysFirstThenTheHarbourShows) {
    SampleFolder game;
    ASSERT_TRUE(game.Built()) << game.output();
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"}, {"QAR_FRAMES", "70"}, {"QAR_SCREENSHOT_AT", "5,end"},
                                 {"QAR_RUNTIME_DIR", runtime.path()}});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(std::filesystem::exists(game / "Screenshot0000.BMP"));
    ASSERT_TRUE(std::filesystem::exists(game / "Screenshot0001.BMP"));
    const std::string logo = game.dir().Read("game/Screenshot0000.BMP");
    const std::string last = game.dir().Read("game/Screenshot0001.BMP");
    ASSERT_GE(logo.size(), 800u * 600 * 3);
    ASSERT_GE(last.size(), 800u * 600 * 3);

    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const uint32_t background = NumberOf(*OfKind(manifest, "world").at(0), "background");
    auto is_background = [&](const std::array<int, 3>& p) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(p[c] - static_cast<int>((background >> (8 * c)) & 0xFF)) > 2) return false;
        return true;
    };
    // The logo (320 x 240, a ground of luma 200) stretched over the screen
    // less the border it would have on 640 x 480: black at the sides, bright
    // in the middle, nothing of the world.
    const std::array<int, 3> middle = PixelAt(logo, 400, 400);
    EXPECT_GT(middle[0] + middle[1] + middle[2], 3 * 150) << middle[0] << " " << middle[1] << " " << middle[2];
    EXPECT_FALSE(is_background(middle));
    EXPECT_EQ(PixelAt(logo, 60, 300), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(PixelAt(logo, 400, 60), (std::array<int, 3>{0, 0, 0}));
    // Then the harbour, faded in a second after the movies (60 frames): its
    // background colour above the quay, between the opening's letterbox bars.
    const std::array<int, 3> sky = PixelAt(last, 400, 150);
    EXPECT_TRUE(is_background(sky)) << sky[0] << " " << sky[1] << " " << sky[2];
    const std::string log = game.dir().Read("game/QAR.LOG");
    EXPECT_EQ(log.find("[Fatal]"), std::string::npos) << log;
}

}  // namespace
}  // namespace sampletest
