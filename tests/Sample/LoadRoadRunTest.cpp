// A saved game loaded from the title scene's load page, in the sample as
// `make run` starts it. The save is made first as a player makes it: the
// front end over the harbour starts a new game, the hero walks onto the
// quay's save point and saves. Its profile is then taken to the game's own
// folder, whose title scene loads the save: the hero stands at the save
// point's checkpoint, not at the harbour's start.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SampleFolder.h"

namespace sampletest {
namespace {

// The pixels of a band at the bottom of the picture in the hint's letter
// colour (a light cream, within 3 of each channel) and in the pure black of
// their shadow. The quay's cream squares are shaded and never quite that
// colour, and its dark squares are not black.
struct Shot : Screenshot {
    int InBand(uint8_t r, uint8_t g, uint8_t b) const {
        int n = 0;
        for (uint32_t y = 495; y < 525; ++y)
            for (uint32_t x = 100; x < 700; ++x) {
                const uint8_t* p = At(x, y);  // blue, green, red
                if (std::abs(p[2] - r) <= 3 && std::abs(p[1] - g) <= 3 && std::abs(p[0] - b) <= 3) ++n;
            }
        return n;
    }
};

TEST(SampleLoadRoad, TheTitleScenesLoadPageLoadsASaveAndTheHeroStandsAtItsCheckpoint) {
    // The save, as the in-game menus' road makes it: the hero saves at the
    // quay's save point, east of the quay's checkpoint.
    SampleFolder& saver = SampleFolder::WithFrontEnd();
    ASSERT_TRUE(saver.Built()) << saver.output();
    saver.ClearProfiles();
    {
        testsupport::TempDir runtime;
        const testsupport::ProcessResult r =
            testsupport::RunProcess(saver / "TarvoOfOstrel", {}, saver.path(),
                                    {{"QAR_HEADLESS", "1"},
                                     {"QAR_FRAMES", "1450"},
                                     {"QAR_RUNTIME_DIR", runtime.path()},
                                     {"QAR_INPUT_SCRIPT", ManifestDir() + "/save-road.input"}});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(saver / "Profiles/Hero1/Save0.SAV"))
        << saver.dir().Read("game/QAR.LOG");

    // The game's own folder, given that profile.
    static RoadFolder folder;
    ASSERT_EQ(folder.made.status, 0) << folder.made.output;
    std::filesystem::remove_all(folder.dir / "game/Profiles");
    std::filesystem::copy(saver / "Profiles", folder.dir / "game/Profiles", std::filesystem::copy_options::recursive);
    testsupport::TempDir runtime;
    // 445: the load page; 760: the harbour after the load.
    const testsupport::ProcessResult r =
        testsupport::RunProcess(folder.dir / "game/TarvoOfOstrel", {}, folder.dir / "game",
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "900"},
                                 {"QAR_SCREENSHOT_AT", "445,760"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/load-road.input"}});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = folder.dir.Read("game/QAR.LOG");
    std::vector<Shot> shots(2);
    for (size_t i = 0; i < shots.size(); ++i) {
        ASSERT_TRUE(shots[i].Load(folder.dir.Read("game/Screenshot000" + std::to_string(i) + ".BMP"))) << i;
    }
    if (const char* keep = std::getenv("QAR_TEST_IMAGES")) {
        for (size_t i = 0; i < shots.size(); ++i)
            std::filesystem::copy_file(folder.dir / ("game/Screenshot000" + std::to_string(i) + ".BMP"),
                                       std::string(keep) + "/load-road-" + std::to_string(i) + ".bmp",
                                       std::filesystem::copy_options::overwrite_existing);
    }

    // The profile chosen, the main page, the load page, and no page after
    // it: a failed load would show the shell's page of its result.
    EXPECT_NE(log.find("Profile 'Hero1' chosen"), std::string::npos) << log;
    EXPECT_EQ(PagesShown(log), (std::vector<std::string>{"P_ProfileMenu", "P_MainMenu", "P_LoadSavedGame"})) << log;

    // The load page's panel, then the harbour without it.
    EXPECT_GT(shots[1].Change(shots[0], 192, 60, 608, 525, 2), 0.5);
    // The quay's checkpoint (a box 4 by 2 round (0, -8)) holds a hint zone
    // of the same box, whose hint shows while the hero stands in it; the
    // hero's start, (0, 0), is outside it. The hint's line of letters and
    // shadows is at the bottom: he stands at the checkpoint.
    EXPECT_GT(shots[1].InBand(240, 224, 190), 400) << "no hint: the hero is not at the quay's checkpoint";
    EXPECT_GT(shots[1].InBand(0, 0, 0), 100);
    EXPECT_LT(shots[0].InBand(240, 224, 190), 50);
}

}  // namespace
}  // namespace sampletest
