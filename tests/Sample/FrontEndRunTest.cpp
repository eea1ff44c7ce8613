// The front end over the running harbour, as the player meets it: a first
// run asks for a profile, the typed name makes it and the main menu starts a
// new game, after which the harbour goes on without the menu; a second run of
// the same folder opens on the list of profiles with that one chosen.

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

// The share of the menu panel's pixels (menu units 150-490 x 44-424 on the
// 800 x 600 window) that differ clearly between two pictures.
double PanelChange(const Picture& a, const Picture& b) {
    return a.Change(b, 192, 60, 608, 525);
}

// The pages the front end showed, in order.
class SampleFrontEnd : public testing::Test {
protected:
    // A run of the folder with the front end's input script; the log (of
    // this run only) and the pictures are kept.
    void Run(int frames, const std::string& shots, std::string& log, std::vector<Picture>& pictures,
             std::vector<int16_t>* sound = nullptr) {
        for (int i = 0; i < 4; ++i) std::filesystem::remove(game_ / ("Screenshot000" + std::to_string(i) + ".BMP"));
        std::filesystem::remove(game_ / "QAR.LOG");
        const std::map<std::string, std::string> env = {{"QAR_HEADLESS", "1"},
                                                        {"QAR_FRAMES", std::to_string(frames)},
                                                        {"QAR_SCREENSHOT_AT", shots},
                                                        {"QAR_RUNTIME_DIR", runtime_.path()},
                                                        {"QAR_INPUT_SCRIPT", ManifestDir() + "/front-end.input"},
                                                        {"QAR_AUDIO_CAPTURE", runtime_.path() + "/run.wav"}};
        const testsupport::ProcessResult r = testsupport::RunProcess(game_ / "TarvoOfOstrel", {}, game_.path(), env);
        ASSERT_EQ(r.status, 0) << r.output;
        log = game_.dir().Read("game/QAR.LOG");
        if (sound) {
            // The capture's WAV body: interleaved stereo frames of 16-bit samples.
            const std::string bytes = runtime_.Read("run.wav");
            ASSERT_GT(bytes.size(), 44u);
            sound->resize((bytes.size() - 44) / 2);
            std::memcpy(sound->data(), bytes.data() + 44, sound->size() * 2);
        }
        pictures.clear();
        for (int i = 0; game_.dir().Exists("game/Screenshot000" + std::to_string(i) + ".BMP"); ++i) {
            pictures.emplace_back();
            ASSERT_TRUE(pictures.back().Load(game_.dir().Read("game/Screenshot000" + std::to_string(i) + ".BMP")));
        }
    }

    SampleFolder& game_ = SampleFolder::WithFrontEnd();
    testsupport::TempDir runtime_;
};

TEST_F(SampleFrontEnd, AFirstRunMakesAProfileAndANewGameLeavesTheMenuForTheHarbour) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    game_.ClearProfiles();
    std::string log;
    std::vector<Picture> pictures;
    std::vector<int16_t> sound;
    // 140: the profile page; 190: the main menu; 290: the harbour after Enter.
    ASSERT_NO_FATAL_FAILURE(Run(300, "140,190,290", log, pictures, &sound));
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(PagesShown(log), (std::vector<std::string>{"P_CreateProfile", "P_MainMenu"})) << log;
    EXPECT_TRUE(std::filesystem::is_regular_file(game_ / "Profiles/Hero1/Profile.DAT"));
    // The two pages differ where their buttons are, and after the new game
    // the panel is gone from the picture.
    EXPECT_GT(PanelChange(pictures[0], pictures[1]), 0.02);
    EXPECT_GT(PanelChange(pictures[1], pictures[2]), 0.5);
    // Both Enters (50 frames apart) play the select cue (2400 Hz, an eighth
    // of a second): in windows of a tenth of a second after the sound's
    // start, it stands out twice, over half a second apart, and not in the
    // first second.
    const size_t frames = sound.size() / 2, window = 4410;
    size_t first = 0;
    while (first < frames && sound[2 * first] == 0 && sound[2 * first + 1] == 0) ++first;
    std::vector<size_t> cues;
    for (size_t at = first; at + window <= frames; at += window) {
        if (Tone(sound, at, at + window, 0, 2400.0) > 1000.0 && (cues.empty() || at > cues.back() + 22050)) {
            cues.push_back(at);
        }
    }
    ASSERT_EQ(cues.size(), 2u) << (frames - first) / 44100.0 << " s of sound";
    EXPECT_GT(cues[0], first + 44100);

    // The same folder again: the list of profiles, on Hero1, whom Enter on
    // "Select" chooses.
    ASSERT_NO_FATAL_FAILURE(Run(240, "165", log, pictures));
    EXPECT_EQ(PagesShown(log), (std::vector<std::string>{"P_ProfileMenu", "P_MainMenu"})) << log;
    EXPECT_NE(log.find("[Info] Profile 'Hero1' chosen\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace sampletest
