// The sample as `make run` starts it: the start-up scene's opening movies,
// skipped one after the other, the title scene's pages on a first run (a
// profile made, the main page), and a new game that takes the hero to the
// harbour. Its folder is built without the tests' harbour-first model.
// The title scene's music is heard while its pages show, and no longer once
// the harbour is loaded.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SampleFolder.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

// The menu panel's area, every other pixel.
struct Shot : Screenshot {
    double PanelChange(const Shot& other) const { return Change(other, 192, 60, 608, 525, 2); }
};

TEST(SampleGameRoad, TheMoviesGiveWayToTheTitleSceneWhoseNewGameTakesTheHeroToTheHarbour) {
    static RoadFolder folder;
    ASSERT_EQ(folder.made.status, 0) << folder.made.output;
    testsupport::TempDir runtime;
    // 260: the profile page; 350: the main page; 620: the harbour.
    const testsupport::ProcessResult r =
        testsupport::RunProcess(folder.dir / "game/TarvoOfOstrel", {}, folder.dir / "game",
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "900"},
                                 {"QAR_SCREENSHOT_AT", "12,260,350,620"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/game-road.input"},
                                 {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = folder.dir.Read("game/QAR.LOG");
    std::vector<Shot> shots(4);
    for (size_t i = 0; i < shots.size(); ++i) {
        ASSERT_TRUE(shots[i].Load(folder.dir.Read("game/Screenshot000" + std::to_string(i) + ".BMP"))) << i;
    }
    // The universe loads the start-up list first, not the harbour's.
    EXPECT_NE(log.find("Loading WOL: 0X7B90010"), std::string::npos) << log;
    EXPECT_EQ(log.find("Loading WOL: 0XB015CEA"), std::string::npos) << log;
    // The first movie fills the middle of the screen with its ground (luma
    // 60), framed in black.
    const uint8_t* movie = shots[0].At(400, 300);
    EXPECT_GT(movie[0] + movie[1] + movie[2], 60) << "no movie in the picture";
    const uint8_t* frame = shots[0].At(20, 20);
    EXPECT_EQ(frame[0] + frame[1] + frame[2], 0);
    // Unskipped, the movies alone would last past picture 325: the profile
    // page is up by 260, then the main page, and the profile is made.
    EXPECT_EQ(PagesShown(log), (std::vector<std::string>{"P_CreateProfile", "P_MainMenu"})) << log;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.dir / "game/Profiles/Hero1/Profile.DAT"));
    EXPECT_GT(shots[1].PanelChange(shots[0]), 0.5);
    EXPECT_GT(shots[2].PanelChange(shots[1]), 0.02);
    // After the new game the panel is gone: the harbour, its title over it.
    EXPECT_GT(shots[3].PanelChange(shots[2]), 0.5);

    // The title music: one stretch of some seconds, after the four movies
    // (over a second each) and ended by the harbour's load, well before the
    // run's last second.
    const std::vector<int16_t> sound = WavFrames(runtime.Read("run.wav"));
    const size_t tenths = sound.size() / 2 / 4410;
    ASSERT_GT(tenths, 100u) << "no capture";
    const std::vector<size_t> title = TenthsWithTone(sound, qartools::kTitleMusicHz, qartools::kTitleMusicHz - 60);
    ASSERT_FALSE(title.empty()) << "the title music is not heard";
    EXPECT_GE(title.front(), 40u) << "the title music plays over the movies";
    EXPECT_GE(title.size(), 20u);
    EXPECT_EQ(title.back() - title.front() + 1, title.size()) << "the title music stops and starts again";
    EXPECT_LT(title.back() + 10, tenths) << "the title music goes on in the harbour";
}

}  // namespace
}  // namespace sampletest
