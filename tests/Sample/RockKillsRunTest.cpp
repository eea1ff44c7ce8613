// The rock's wave killed by the hero's sword, played by the game itself,
// headless, from data/sample/rock-kills.input: the road to the rock and onto
// the landing, whose sector brings the wave in, then a player's walk-ups,
// draws and swings, until the last of the three dies. It plays in the
// variant of the rock that the in-process kills case fights in (the wave's
// steps quickened, the spots further in, a narrower ring, a speck at his
// hips). The run shows the fight, and its capture holds the fight music
// through it and, from the last death on, the calm: the fight music fades
// and the harbour's phrase plays.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RockStrikeVariant.h"
#include "SampleFolder.h"

namespace sampletest {
namespace {

SampleFolder& KillsFolder() {
    static SampleFolder folder(&FightingRock);
    return folder;
}

constexpr const char* kInput = "rock-kills.input";

// The picture of the last death, as the file notes it where its keys end.
int LastDeath() {
    std::ifstream in(ManifestDir() + "/" + kInput);
    const std::string note = "# The last death: picture ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(note, 0) == 0) return std::atoi(line.c_str() + note.size());
    return 0;
}

TEST(SampleRockKillsRun, HisSwordKillsTheWaveAndTheFightMusicTurnsToTheCalm) {
    SampleFolder& game = KillsFolder();
    ASSERT_TRUE(game.Built()) << game.output();
    const int death = LastDeath();
    ASSERT_GT(death, 1600) << "the file notes no last death";
    // His first swings at the two pressed against him (1690), the second
    // walk-up's (1875), his last (2309); after the last death (2600).
    const std::vector<int> pictures = {1690, 1875, 2309, 2600};
    const int frames = death + 450;
    testsupport::TempDir runtime;
    std::vector<Screenshot> shots;
    const testsupport::ProcessResult r = Play(game, kInput, frames, pictures, runtime, shots, true);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(shots.size(), pictures.size()) << "a picture is missing";
    // The fight: dark bodies fill the middle of the view, and they move.
    for (size_t i = 0; i + 1 < shots.size(); ++i) {
        EXPECT_GT(shots[i].Dark(300, 250, 500, 550), 0.5) << "nobody in the middle of picture " << pictures[i];
        EXPECT_GT(shots[i + 1].Change(shots[i]), 0.05) << "nothing moved after picture " << pictures[i];
    }

    // The capture ends with the run: a picture is 735 of its frames before
    // the end as many pictures before the last.
    const std::vector<int16_t> sound = WavFrames(runtime.Read("run.wav"));
    const size_t length = sound.size() / 2;
    ASSERT_GT(length, size_t(frames - 1400) * 735) << "no capture";
    auto tenth = [&](int picture) { return (length - size_t(frames - picture) * 735) / 4410; };
    std::vector<size_t> fight;
    {
        const std::vector<size_t> low = TenthsWithTone(sound, 147.0, 196.0), high = TenthsWithTone(sound, 196.0, 147.0);
        std::merge(low.begin(), low.end(), high.begin(), high.end(), std::back_inserter(fight));
    }
    ASSERT_FALSE(fight.empty()) << "no fight music";
    const std::vector<size_t> phrase = TenthsWithTone(sound, 440.0, 329.63);
    const size_t died = tenth(death);
    // The fight music (147 and 196 Hz) plays without a gap through the
    // 12 s before the last death, and no calm comes in that time.
    const auto from = std::lower_bound(fight.begin(), fight.end(), died - 120);
    ASSERT_NE(from, fight.end());
    EXPECT_LE(*from, died - 118) << "the fight music starts late";
    for (auto i = from + 1; i != fight.end() && *i <= died; ++i)
        EXPECT_LE(*i - *(i - 1), 3u) << "a gap in the fight music at " << *(i - 1) / 10.0 << " s";
    for (size_t t : phrase)
        EXPECT_FALSE(t > died - 120 && t + 3 < died) << "the calm before the last death, at " << t / 10.0 << " s";
    // From the last death the calm: the rock's music plays it (state 4) only
    // when the spawner asks for the fight's end, which its last child's
    // death does, so all three died by then. The harbour's phrase within a
    // second,
    // and the fight music fades out within 5 s, not heard again while the
    // run goes on.
    const auto calm = std::lower_bound(phrase.begin(), phrase.end(), died - 3);
    ASSERT_NE(calm, phrase.end()) << "no calm after the last death";
    EXPECT_LE(*calm, died + 10) << "the calm comes late";
    EXPECT_GT(fight.back(), died) << "the fight music stopped before the last death";
    EXPECT_LT(fight.back(), died + 50) << "the fight music plays on after the last death";
    EXPECT_GT(length / 4410, fight.back() + 20) << "the capture ends before it could show a stop";
}

}  // namespace
}  // namespace sampletest
