// The game's main road in the folder `make run` builds, played by the
// sample's road scripts: on a first run the movies, a new profile, a new
// game, the hero's walk up the quay and his blow that strikes the harbour
// guard down, with the fight music from the guard's engaging to the calm
// after it, his save at the quay's save point, the pause menu back to the
// front end and its quit question; on the next run the profile page lists
// the profile made, the main page follows its choice and its load page
// loads the save.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "SampleFolder.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

struct Shot : Screenshot {
    // The menu panel's area, every other pixel.
    double PanelChange(const Shot& other) const { return Change(other, 192, 60, 608, 525, 2); }
    // The share of a band under the opening bars in the harbour's dark brown
    // background (red above green above blue), where the title scene's
    // black background showed after a new game.
    double BrownShare() const {
        int n = 0, all = 0;
        for (uint32_t y = 62; y < 110; y += 2)
            for (uint32_t x = 0; x < 800; x += 2, ++all) {
                const uint8_t* p = At(x, y);  // blue, green, red
                if (p[2] > 50 && p[2] > p[1] + 10 && p[1] > p[0] + 5) ++n;
            }
        return double(n) / all;
    }
};

// A position the log gives in "(x, y, z)" after `key`; false without one.
bool LoggedPosition(const std::string& log, const std::string& key, double xyz[3]) {
    const size_t at = log.find(key);
    if (at == std::string::npos) return false;
    const size_t open = log.find('(', at + key.size());
    return open != std::string::npos &&
           std::sscanf(log.c_str() + open, "(%lf, %lf, %lf)", &xyz[0], &xyz[1], &xyz[2]) == 3;
}

// The pictures of the first run: the profile page (260), the main page
// (350), the harbour after the new game (460), the hero 3 s up the quay
// (650), the save point's box (1960), the "saved" box (2060), the pause
// menu (2290), the main page again (2550), the quit question with "No"
// focused (2800) and with "Yes" (2850). Picture 3000 comes after the quit
// and is never taken.
const std::vector<int> kFirstPictures = {260, 350, 460, 650, 1960, 2060, 2290, 2550, 2800, 2850};
constexpr int kAfterQuit = 3000;
// The next run's: the profile page (280), the main page (400), the load
// page (445) and the harbour after the load (760).
const std::vector<int> kNextPictures = {280, 400, 445, 760};

std::string ShotName(size_t i) {
    char n[32];
    std::snprintf(n, sizeof n, "Screenshot%04zu.BMP", i);
    return n;
}

// `never`, when given, is a picture after the run's end, asked for so that
// the caller can see it was not taken.
testsupport::ProcessResult Play(RoadFolder& folder, testsupport::TempDir& runtime, const char* script, int frames,
                                const std::vector<int>& pictures, std::vector<Shot>& shots, int never = 0) {
    std::string at;
    for (int p : pictures) at += (at.empty() ? "" : ",") + std::to_string(p);
    if (never) at += "," + std::to_string(never);
    for (size_t i = 0; i <= pictures.size(); ++i) std::filesystem::remove(folder.dir / ("game/" + ShotName(i)));
    const testsupport::ProcessResult r =
        testsupport::RunProcess(folder.dir / "game/TarvoOfOstrel", {}, folder.dir / "game",
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", std::to_string(frames)},
                                 {"QAR_SCREENSHOT_AT", at},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/" + script},
                                 {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}});
    shots.assign(pictures.size(), Shot{});
    for (size_t i = 0; r.status == 0 && i < pictures.size(); ++i)
        EXPECT_TRUE(shots[i].Load(folder.dir.Read("game/" + ShotName(i)))) << script << " picture " << pictures[i];
    if (const char* keep = std::getenv("QAR_TEST_IMAGES")) {
        for (size_t i = 0; r.status == 0 && i < pictures.size(); ++i)
            std::filesystem::copy_file(folder.dir / ("game/" + ShotName(i)),
                                       std::string(keep) + "/" + script + "-" + std::to_string(pictures[i]) + ".bmp",
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(runtime.path() + "/run.wav", std::string(keep) + "/" + script + ".wav",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    return r;
}

TEST(SampleMainRoad, TheFirstRunStrikesTheGuardDownAndSavesAtTheQuayAndTheNextRunLoadsTheSave) {
    static RoadFolder folder;
    ASSERT_EQ(folder.made.status, 0) << folder.made.output;
    std::filesystem::remove_all(folder.dir / "game/Profiles");
    std::filesystem::create_directories(folder.dir / "game/Profiles");

    // The first run. The quit question is the last thing it shows; its
    // "Yes" ends the program well before the run's frame count.
    testsupport::TempDir first_runtime;
    std::vector<Shot> shots;
    const testsupport::ProcessResult first =
        Play(folder, first_runtime, "road-1.txt", 3300, kFirstPictures, shots, kAfterQuit);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_FALSE(std::filesystem::exists(folder.dir / ("game/" + ShotName(kFirstPictures.size()))))
        << "the run went on after the quit question's Yes";
    const std::string log = folder.dir.Read("game/QAR.LOG");
    ASSERT_EQ(shots.size(), kFirstPictures.size());
    const Shot &profile_page = shots[0], &main_page = shots[1], &harbour = shots[2], &walked = shots[3],
               &save_box = shots[4], &saved = shots[5], &paused = shots[6], &main_again = shots[7],
               &question = shots[8], &yes = shots[9];

    // The pages in order: the profile page, the main page; the save point's
    // box, the save page and the "saved" box; the pause menu and its
    // question; the main page once the game has left the harbour, and its
    // quit question.
    EXPECT_EQ(PagesShown(log), (std::vector<std::string>{"P_CreateProfile", "P_MainMenu", "P_SaveConfirmation",
                                                         "P_SaveGame", "P_MessageBoxInfo", "P_PreInGameMenu",
                                                         "P_InGameMenu", "P_MessageBoxYN", "P_MainMenu",
                                                         "P_MessageBoxYN"}))
        << log;
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.dir / "game/Profiles/Hero1/Profile.DAT"));
    // The save in the profile, made at the quay's save point (group 2,
    // number 4), where the hero stood: inside its trigger, a box 0.9 wide
    // round (3, -8.4).
    const std::string save = folder.dir.Read("game/Profiles/Hero1/Save0.SAV");
    ASSERT_GT(save.size(), 40u) << log;
    EXPECT_EQ(save.compare(0, 4, "SAV4"), 0);
    // The guard struck down before the save stays down after the load: the
    // save holds its spawner's checkpoint record (key 0x04000540: the key,
    // seven slots, the flags), whose integer counts one dead and no wave
    // running, so the load makes no guard again.
    {
        const std::string key("\x40\x05\x00\x04", 4);
        int records = 0;
        uint32_t word = 0;
        for (size_t at = save.find(key, 36); at != std::string::npos; at = save.find(key, at + 1)) {
            if (at + 36 > save.size() || (at - 36) % 4 != 0 || !(static_cast<uint8_t>(save[at + 32]) & 0x20)) continue;
            std::memcpy(&word, save.data() + at + 28, 4);
            ++records;
        }
        ASSERT_EQ(records, 1) << "no record of the guard's spawner in the save";
        EXPECT_EQ(word & 0x1FFFFFFu, 1u) << "the guard is not counted dead";
        EXPECT_EQ(word & 0x80000000u, 0u) << "the wave is saved as running: the guard would come back";
    }
    double saved_at[3] = {};
    ASSERT_TRUE(LoggedPosition(log, "Game saved at save point 24:", saved_at)) << log;
    EXPECT_NEAR(saved_at[0], 3.0, 0.45);
    EXPECT_NEAR(saved_at[1], -8.4, 0.45);
    EXPECT_FALSE(std::filesystem::exists(folder.dir / "game/QARError.DAT"));
    // Going back to the title scene asks for no movie that is not there.
    EXPECT_EQ(log.find("Skipped the movie"), std::string::npos) << log;

    // The main page over the profile page's panel; the harbour without a
    // panel after the new game, over its own background; the walk changes
    // the view; the save point's box and the "saved" box; the pause menu's
    // panel over the harbour; the main page's panel again, and the
    // question's box over it.
    EXPECT_GT(main_page.PanelChange(profile_page), 0.02);
    EXPECT_GT(harbour.PanelChange(main_page), 0.5);
    EXPECT_GT(harbour.BrownShare(), 0.3) << "not the harbour's background";
    EXPECT_GT(walked.Change(harbour, 0, 0, 800, 600, 2), 0.2) << "the view did not change as he walked";
    EXPECT_GT(save_box.PanelChange(walked), 0.5);
    EXPECT_GT(saved.PanelChange(save_box), 0.02);
    EXPECT_GT(paused.PanelChange(saved), 0.02);
    EXPECT_GT(main_again.PanelChange(paused), 0.02);
    EXPECT_LT(main_again.PanelChange(main_page), main_again.PanelChange(harbour)) << "not the main page again";
    EXPECT_GT(question.PanelChange(main_again), 0.02);
    // The question's buttons side by side below its line, "Yes" on the left
    // of "No": Up moves the focus to "Yes", whose button's look changes where
    // it stands. A box whose buttons lay one over the other showed only "No".
    EXPECT_GT(yes.Change(question, 262, 310, 388, 352), 0.3) << "\"Yes\" is not drawn where it belongs";
    EXPECT_LT(yes.Change(question, 250, 230, 550, 275), 0.02) << "the question's line moved";

    // The capture: the title music over the first visit's pages, and the
    // blow's hit sound once, after it (the harbour's load and the walk come
    // between).
    const std::vector<int16_t> sound = WavFrames(first_runtime.Read("run.wav"));
    ASSERT_GT(sound.size() / 2, 44100u * 20) << "no capture";
    const std::vector<size_t> title = TenthsWithTone(sound, qartools::kTitleMusicHz, qartools::kTitleMusicHz - 60);
    ASSERT_FALSE(title.empty()) << "the title music is not heard";
    std::vector<size_t> hits;
    const size_t window = 2205, frames = sound.size() / 2;
    for (size_t at = 0; at + window <= frames; at += window)
        if (Tone(sound, at, at + window, 0, 2800.0) > 200.0 && (hits.empty() || at - hits.back() > 8 * window))
            hits.push_back(at);
    ASSERT_EQ(hits.size(), 1u) << "in " << frames / 44100.0 << " s of sound";
    EXPECT_GT(hits[0] / 4410, title.front() + 100) << "the blow is heard before the walk";

    // The fight music (its two notes, 147 and 196 Hz) starts as the guard
    // engages, before the blow, and plays on without a gap past it; the
    // guard's death ends its spawner's wave, which asks for the music's end:
    // it stops a few seconds after the blow, with a fade, well before 10 s
    // of calm would have stopped it, and the harbour's phrase (its top note,
    // 440 Hz, against the one below it) comes back once it has faded. It
    // stays stopped through the save and the quit, far longer than its 2 s
    // loop.
    const size_t blow = hits[0] / 4410;
    std::vector<size_t> fight;
    {
        const std::vector<size_t> low = TenthsWithTone(sound, 147.0, 196.0), high = TenthsWithTone(sound, 196.0, 147.0);
        std::merge(low.begin(), low.end(), high.begin(), high.end(), std::back_inserter(fight));
    }
    ASSERT_FALSE(fight.empty()) << "no fight music";
    EXPECT_LT(fight.front(), blow) << "the fight music starts only after the blow";
    EXPECT_GT(fight.front() + 80, blow) << "the fight music long before the guard engages";
    for (size_t i = 1; i < fight.size(); ++i)
        EXPECT_LE(fight[i] - fight[i - 1], 3u) << "a gap in the fight music at " << fight[i - 1] / 10.0 << " s";
    EXPECT_GT(fight.back(), blow + 10) << "the fight music stops before the guard's death";
    EXPECT_LT(fight.back(), blow + 80) << "the fight music does not stop at the end of the guard's wave";
    EXPECT_GT(frames / 4410, fight.back() + 100) << "the capture ends before it could show a stop";
    const std::vector<size_t> phrase = TenthsWithTone(sound, 440.0, 329.63);
    const auto back = std::upper_bound(phrase.begin(), phrase.end(), fight.back());
    ASSERT_NE(back, phrase.end()) << "the harbour's phrase does not follow the fight music";
    EXPECT_LT(*back, fight.back() + 40) << "the harbour's phrase comes late after the fight music";

    // The next run on the same folder: the profile page lists the profile,
    // Return chooses it, the main page follows with "Load game" focused, and
    // its load page loads the save: the harbour comes back with the hero
    // placed at the checkpoint that the save point fired, the quay's, a box
    // 4 by 2 round (0, -8), the save point's east of it.
    testsupport::TempDir next_runtime;
    const testsupport::ProcessResult next = Play(folder, next_runtime, "road-2.txt", 900, kNextPictures, shots);
    ASSERT_EQ(next.status, 0) << next.output;
    const std::string next_log = folder.dir.Read("game/QAR.LOG");
    EXPECT_NE(next_log.find("Profile 'Hero1' chosen"), std::string::npos) << next_log;
    EXPECT_EQ(PagesShown(next_log), (std::vector<std::string>{"P_ProfileMenu", "P_MainMenu", "P_LoadSavedGame"}))
        << next_log;
    double loaded_at[3] = {};
    ASSERT_TRUE(LoggedPosition(next_log, "The hero placed at checkpoint 2:", loaded_at)) << next_log;
    EXPECT_NEAR(loaded_at[0], 0.0, 2.0);
    EXPECT_NEAR(loaded_at[1], -8.0, 1.0);
    EXPECT_NEAR(loaded_at[1], saved_at[1], 1.0) << "not the save point's checkpoint";
    ASSERT_EQ(shots.size(), kNextPictures.size());
    EXPECT_GT(shots[1].PanelChange(shots[0]), 0.02);
    EXPECT_GT(shots[2].PanelChange(shots[1]), 0.02);
    EXPECT_GT(shots[3].PanelChange(shots[2]), 0.5) << "the load page stayed";
    EXPECT_GT(shots[3].BrownShare(), 0.3) << "not the harbour's background";
}

}  // namespace
}  // namespace sampletest
