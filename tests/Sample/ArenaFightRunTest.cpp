// The antagonist's arena played by the game itself, headless: the road to
// the rock, then south onto the shelf (arena-fight.input). The shelf's view
// comes round behind the hero; he speaks his intro and his summoning line as
// the first drone comes in at the drone spot, and the hero walks up to it
// and steps aside, so that it stands beside him while it fights.

#include <cstdint>
#include <string>
#include <vector>

#include "SampleFolder.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

TEST(SampleArenaRun, TheDroneFightsBesideTheHeroAndHisLinesAreHeard) {
    SampleFolder& game = SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    // He walks over the shelf towards the drone, which stands hidden behind
    // him (2300); he has stepped aside and drawn his sword, the drone
    // fighting him at his left (2650).
    const std::vector<int> pictures = {2300, 2650};
    testsupport::TempDir runtime;
    std::vector<Screenshot> shots;
    const testsupport::ProcessResult r = PlayShared("arena-fight.input", 2700, pictures, runtime, shots, true);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(shots.size(), pictures.size());
    // The view is on the shelf: its floor fills the lower half, not the
    // harbour's walls.
    EXPECT_LT(shots[1].Dark(0, 450, 800, 600), 0.5) << "no shelf under the view";
    // Left of the hero, where the sky stood behind him as he walked, the
    // drone's body stands.
    EXPECT_LT(shots[0].Dark(322, 270, 362, 390), 0.1) << "something stood there before";
    EXPECT_GT(shots[1].Dark(322, 270, 362, 390), 0.7) << "no drone beside the hero";

    // His lines are heard at his voice's pitch: the intro's first and the
    // summoning's, apart from each other, in the run's last twelve seconds
    // (the hero comes onto the shelf some eleven seconds before its end).
    const std::vector<int16_t> sound = WavFrames(runtime.Read("run.wav"));
    ASSERT_GT(sound.size() / 2, 44100u * 13) << "no capture";
    const std::vector<size_t> heard = TenthsWithTone(sound, qartools::kVoiceAntagonistHz, 1100.0);
    ASSERT_FALSE(heard.empty()) << "none of his lines heard";
    const size_t end = sound.size() / 2 / 4410;
    size_t lines = 1;
    for (size_t i = 1; i < heard.size(); ++i)
        if (heard[i] > heard[i - 1] + 3) ++lines;
    EXPECT_GE(lines, 2u) << "his lines, heard from tenth " << heard.front();
    EXPECT_GE(heard.front() + 120, end) << "a line of his before he came";
}

}  // namespace
}  // namespace sampletest
