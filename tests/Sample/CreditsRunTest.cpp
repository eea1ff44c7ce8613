// The credits from the title scene's main page, in the sample as `make run`
// starts it: the credits list comes in, its texts rise over a black screen
// to the credits music (and the end music towards the end), and when the
// last text has risen far enough the title scene comes back with its music
// and its main page.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SampleFolder.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

struct Shot : Screenshot {
    // The first row from the top with some lit text in the middle band of
    // the screen, or 600 when none is lit.
    uint32_t TopOfText() const {
        for (uint32_t y = 0; y < 600; ++y) {
            int lit = 0;
            for (uint32_t x = 150; x < 650; ++x) {
                const uint8_t* p = At(x, y);
                if (p[0] + p[1] + p[2] > 300) ++lit;
            }
            if (lit >= 3) return y;
        }
        return 600;
    }
    // The share of clearly lit pixels.
    double Lit() const {
        int lit = 0, all = 0;
        for (uint32_t y = 0; y < 600; y += 2)
            for (uint32_t x = 0; x < 800; x += 2, ++all) {
                const uint8_t* p = At(x, y);
                if (p[0] + p[1] + p[2] > 150) ++lit;
            }
        return double(lit) / all;
    }
};

TEST(SampleCredits, TheCreditsScrollToTheirMusicAndGiveWayToTheMainPage) {
    static RoadFolder folder;
    ASSERT_EQ(folder.made.status, 0) << folder.made.output;
    testsupport::TempDir runtime;
    // 620 and 720: the scroll; the last: the main page again.
    const testsupport::ProcessResult r =
        testsupport::RunProcess(folder.dir / "game/TarvoOfOstrel", {}, folder.dir / "game",
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "1700"},
                                 {"QAR_SCREENSHOT_AT", "350,620,720,end"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/credits.input"},
                                 {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = folder.dir.Read("game/QAR.LOG");
    std::vector<Shot> shots(4);
    for (size_t i = 0; i < shots.size(); ++i) {
        ASSERT_TRUE(shots[i].Load(folder.dir.Read("game/Screenshot000" + std::to_string(i) + ".BMP"))) << i;
    }
    if (const char* keep = std::getenv("QAR_TEST_IMAGES")) {
        for (size_t i = 0; i < shots.size(); ++i)
            std::filesystem::copy_file(folder.dir / ("game/Screenshot000" + std::to_string(i) + ".BMP"),
                                       std::string(keep) + "/credits-" + std::to_string(i) + ".bmp",
                                       std::filesystem::copy_options::overwrite_existing);
    }

    // The main page before and after the credits, and no page between.
    EXPECT_EQ(PagesShown(log), (std::vector<std::string>{"P_CreateProfile", "P_MainMenu", "P_MainMenu"})) << log;

    // The scroll: a few lines of text on black, which rise a line height
    // (30 pixels) each half second; 100 pictures are over three steps.
    for (size_t i : {1u, 2u}) {
        EXPECT_GT(shots[i].Lit(), 0.0005) << i << ": no credits text";
        EXPECT_LT(shots[i].Lit(), 0.05) << i << ": not the credits' black screen";
    }
    const uint32_t before = shots[1].TopOfText(), after = shots[2].TopOfText();
    ASSERT_LT(before, 600u);
    EXPECT_LT(after + 75, before) << "the texts did not rise";
    EXPECT_GT(after + 125, before) << "the texts rose too fast";
    // Back on the main page, its panel over the title scene.
    EXPECT_LT(shots[3].Change(shots[0], 192, 60, 608, 525, 2), 0.1) << "not the main page at the end";
    EXPECT_GT(shots[3].Change(shots[2], 192, 60, 608, 525, 2), 0.5);

    // The sound: the title music, then the credits music alone for the
    // scroll's 22 half-second steps, the end music joining it once the last
    // text is in (at the tenth step), then the title music again.
    const std::vector<int16_t> sound = WavFrames(runtime.Read("run.wav"));
    ASSERT_GT(sound.size(), 2u * 4410 * 100) << "no capture";
    const std::vector<size_t> credits =
        TenthsWithTone(sound, qartools::kCreditsMusicHz, qartools::kCreditsMusicHz - 60);
    const std::vector<size_t> ending =
        TenthsWithTone(sound, qartools::kCreditsEndMusicHz, qartools::kCreditsEndMusicHz - 60);
    const std::vector<size_t> title = TenthsWithTone(sound, qartools::kTitleMusicHz, qartools::kTitleMusicHz - 60);
    ASSERT_FALSE(credits.empty()) << "the credits music is not heard";
    EXPECT_EQ(credits.back() - credits.front() + 1, credits.size()) << "the credits music stops and starts again";
    EXPECT_GE(credits.size(), 100u);
    EXPECT_LE(credits.size(), 120u);
    ASSERT_FALSE(ending.empty()) << "the end music is not heard";
    EXPECT_GE(ending.front(), credits.front() + 40);
    EXPECT_LE(ending.front(), credits.front() + 55);
    EXPECT_LE(ending.back(), credits.back() + 1);
    size_t title_before = 0, title_during = 0, title_after = 0;
    for (size_t t : title) {
        if (t + 1 < credits.front()) ++title_before;
        else if (t > credits.back() + 1) ++title_after;
        else if (t > credits.front() && t < credits.back()) ++title_during;
    }
    EXPECT_GE(title_before, 20u) << "no title music before the credits";
    EXPECT_EQ(title_during, 0u) << "the title music plays over the credits";
    EXPECT_GE(title_after, 20u) << "no title music after the credits";
}

}  // namespace
}  // namespace sampletest
