// The pause menu of the running harbour, reached through the front end's new
// game: Escape pauses after a second, the options lead to the sound page,
// the music slider steps down, "Back" and "Yes" keep it in the profile, and
// the game goes on. The capture hears the music quieter after the change.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SampleFolder.h"

namespace sampletest {
namespace {

using Picture = Screenshot;

TEST(SamplePause, TheSoundPageTurnsTheMusicDownAndTheProfileKeepsIt) {
    SampleFolder& game = SampleFolder::WithFrontEnd();
    ASSERT_TRUE(game.Built()) << game.output();
    game.ClearProfiles();
    for (int i = 0; i < 5; ++i) std::filesystem::remove(game / ("Screenshot000" + std::to_string(i) + ".BMP"));
    testsupport::TempDir runtime;
    const std::map<std::string, std::string> env = {{"QAR_HEADLESS", "1"},
                                                    {"QAR_FRAMES", "900"},
                                                    {"QAR_SCREENSHOT_AT", "330,390,550,800,840"},
                                                    {"QAR_RUNTIME_DIR", runtime.path()},
                                                    {"QAR_INPUT_SCRIPT", ManifestDir() + "/pause-sounds.input"},
                                                    {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}};
    const testsupport::ProcessResult r = testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(), env);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = game.dir().Read("game/QAR.LOG");

    // The pages in the order the keys asked for them.
    const std::vector<std::string> pages = PagesShown(log);
    const std::vector<std::string> expected = {"P_PreInGameMenu", "P_InGameMenu", "P_Options", "P_SoundsMenu",
                                               "P_MessageBoxYNC"};
    size_t at = 0;
    for (const std::string& page : pages) {
        if (at < expected.size() && page == expected[at]) ++at;
    }
    EXPECT_EQ(at, expected.size()) << log;
    EXPECT_EQ(log.find("ProfileSavingFailed"), std::string::npos);

    // The profile holds the music at 60 (0.605), voices and effects whole.
    const std::string profile = game.dir().Read("game/Profiles/Hero1/Profile.DAT");
    const float volumes[3] = {0.605f, 1.0f, 1.0f};
    const std::string needle(reinterpret_cast<const char*>(volumes), sizeof volumes);
    EXPECT_NE(profile.find(needle), std::string::npos) << "profile of " << profile.size() << " bytes";

    // Pictures: the pause menu (330), the sound page before (390) and after
    // the slider moved (550), and the harbour going on (800, 840).
    std::vector<Picture> shots(5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(shots[size_t(i)].Load(game.dir().Read("game/Screenshot000" + std::to_string(i) + ".BMP"))) << i;
    }
    // The slider's handle moved (the track, menu units 270-410 x 130-154).
    EXPECT_GT(shots[2].Change(shots[1], 337, 162, 512, 193), 0.02);
    // The sound page differs from the pause menu in its panel.
    EXPECT_GT(shots[1].Change(shots[0], 192, 60, 608, 525), 0.05);
    // After the resume the menu is gone and the harbour moves on.
    EXPECT_GT(shots[3].Change(shots[0], 192, 60, 608, 525), 0.2);
    EXPECT_GT(shots[4].Change(shots[3], 0, 0, 800, 600), 0.001) << "the game runs again";

    // The opening music is a phrase of eight half-second notes; its first
    // note (220 Hz) plays before the pause, its seventh, the same note, after
    // the game goes on: quieter by the slider's change (60 %).
    const std::string bytes = runtime.Read("run.wav");
    ASSERT_GT(bytes.size(), 44u);
    std::vector<int16_t> sound((bytes.size() - 44) / 2);
    std::memcpy(sound.data(), bytes.data() + 44, sound.size() * 2);
    const size_t window = 44100 / 8, frames = sound.size() / 2;
    std::vector<double> a220, a440;
    for (size_t at = 0; at + window <= frames; at += window) {
        a220.push_back(Tone(sound, at, at + window, 0, 220.0));
        a440.push_back(Tone(sound, at, at + window, 0, 440.0));
    }
    // The fourth note (440 Hz) parts the two.
    const size_t middle = size_t(std::max_element(a440.begin(), a440.end()) - a440.begin());
    ASSERT_GT(a440[middle], 500.0) << "the opening music plays";
    const double first = *std::max_element(a220.begin(), a220.begin() + long(middle));
    const double seventh = *std::max_element(a220.begin() + long(middle), a220.end());
    EXPECT_GT(first, 500.0);
    EXPECT_GT(seventh, first * 0.4) << "the seventh note plays";
    EXPECT_LT(seventh, first * 0.75) << first << " then " << seventh;
}

}  // namespace
}  // namespace sampletest
