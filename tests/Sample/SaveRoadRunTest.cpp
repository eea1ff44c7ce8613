// The in-game menus in a run of the game through the front end's new game:
// the pause menu comes and goes, the hero walks onto the quay's save point,
// the save box says "save", the save page writes a new save into the
// profile, and the game resumes behind a white fade.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SampleFolder.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

struct Shot : Screenshot {
    // Mean of the three channels over a window rectangle.
    double Brightness(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
        double sum = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) sum += At(x, y)[0] + At(x, y)[1] + At(x, y)[2];
        return sum / (3.0 * (x1 - x0) * (y1 - y0));
    }
};

uint32_t Word(const std::string& b, size_t at) {
    uint32_t w = 0;
    std::memcpy(&w, b.data() + at, 4);
    return w;
}

TEST(SampleSaveRoad, ThePauseMenuComesAndGoesAndTheQuaysSavePointWritesASave) {
    SampleFolder& game = SampleFolder::WithFrontEnd();
    ASSERT_TRUE(game.Built()) << game.output();
    game.ClearProfiles();
    for (int i = 0; i < 4; ++i) std::filesystem::remove(game / ("Screenshot000" + std::to_string(i) + ".BMP"));
    testsupport::TempDir runtime;
    const std::map<std::string, std::string> env = {{"QAR_HEADLESS", "1"},
                                                    {"QAR_FRAMES", "1450"},
                                                    {"QAR_SCREENSHOT_AT", "380,1180,1370,1440"},
                                                    {"QAR_RUNTIME_DIR", runtime.path()},
                                                    {"QAR_INPUT_SCRIPT", ManifestDir() + "/save-road.input"},
                                                    {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}};
    const testsupport::ProcessResult r = testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(), env);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = game.dir().Read("game/QAR.LOG");
    if (const char* keep = std::getenv("QAR_TEST_IMAGES")) {
        for (int i = 0; i < 4; ++i)
            std::filesystem::copy_file(game / ("Screenshot000" + std::to_string(i) + ".BMP"),
                                       std::string(keep) + "/save-road-" + std::to_string(i) + ".bmp",
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(runtime.path() + "/run.wav", std::string(keep) + "/save-road.wav",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The pause menu, then the save box, the save page and the "saved" box.
    const std::vector<std::string> pages = PagesShown(log);
    const std::vector<std::string> expected = {"P_PreInGameMenu", "P_InGameMenu", "P_SaveConfirmation", "P_SaveGame",
                                               "P_MessageBoxInfo"};
    size_t at = 0;
    for (const std::string& page : pages) {
        if (at < expected.size() && page == expected[at]) ++at;
    }
    EXPECT_EQ(at, expected.size()) << log;

    // The save under the profile: the shell's header, then the scripts'
    // buffer, which starts with the save point (group 2, number 4).
    const std::string save = game.dir().Read("game/Profiles/Hero1/Save0.SAV");
    ASSERT_GT(save.size(), 40u) << log;
    EXPECT_EQ(save.compare(0, 4, "SAV4"), 0);
    EXPECT_EQ(Word(save, 36), 24u);

    std::vector<Shot> shots(4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(shots[size_t(i)].Load(game.dir().Read("game/Screenshot000" + std::to_string(i) + ".BMP"))) << i;
    }
    // The pause menu's and the save box's panels are darker than the
    // harbour behind the white fade; once the fade is out the harbour is
    // darker again.
    const double paused = shots[0].Brightness(0, 0, 800, 600);
    const double box = shots[1].Brightness(0, 0, 800, 600);
    const double white = shots[2].Brightness(0, 0, 800, 600);
    const double after = shots[3].Brightness(0, 0, 800, 600);
    EXPECT_GT(white, 180.0) << "behind the white fade";
    EXPECT_GT(white, box + 60.0);
    EXPECT_GT(white, paused + 60.0);
    EXPECT_LT(after, white - 40.0) << "the fade has gone out";

    // The capture, in tenths of a second: the select cue (2400 Hz) of each
    // Return, and the save box's chime (2050 Hz, 0.4 s), which the save
    // point's call plays as the white fade starts, once: after the pause
    // menu's "Continue" and the best part of a second before the Return
    // that answers the box (the fades in and out come between).
    const std::string bytes = runtime.Read("run.wav");
    ASSERT_GT(bytes.size(), 44u);
    std::vector<int16_t> sound((bytes.size() - 44) / 2);
    std::memcpy(sound.data(), bytes.data() + 44, sound.size() * 2);
    const size_t frames = sound.size() / 2, tenth = 4410;
    std::vector<size_t> cues, chime;
    for (size_t at = 0; at + tenth <= frames; at += tenth) {
        const double select = Tone(sound, at, at + tenth, 0, 2400.0);
        const double bell = Tone(sound, at, at + tenth, 0, qartools::kSaveBoxChimeHz);
        if (select > 1000.0 && (cues.empty() || at > cues.back() + 5 * tenth)) cues.push_back(at);
        if (bell > 1000.0 && bell > 10 * Tone(sound, at, at + tenth, 0, 1700.0)) chime.push_back(at / tenth);
    }
    ASSERT_FALSE(chime.empty()) << "the chime was never heard in " << frames / 44100.0 << " s";
    EXPECT_EQ(chime.back() - chime.front() + 1, chime.size()) << "heard more than once";
    EXPECT_GE(chime.size(), 3u);
    EXPECT_LE(chime.size(), 6u);
    // The cues: two Returns in the front end, "Continue", then "save" and
    // the slot.
    ASSERT_EQ(cues.size(), 5u) << frames / 44100.0 << " s of sound";
    const size_t heard = chime.front() * tenth;
    EXPECT_GT(heard, cues[2]);
    EXPECT_LT(heard + 8 * tenth, cues[3]) << "the chime comes with the call, before the box shows";
    EXPECT_GT(heard + 40 * tenth, cues[3]);
}

}  // namespace
}  // namespace sampletest
