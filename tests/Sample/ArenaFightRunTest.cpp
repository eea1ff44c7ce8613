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

// The share of the pixels of [x0, x1) x [y0, y1), every other in each
// direction, that are dark: a figure's body rather than the shelf or the sky.
double Dark(const Screenshot& s, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    int inside = 0, dark = 0;
    for (uint32_t y = y0; y < y1; y += 2) {
        for (uint32_t x = x0; x < x1; x += 2) {
            const uint8_t* p = s.At(x, y);
            ++inside;
            if (p[0] + p[1] + p[2] < 90) ++dark;
        }
    }
    return static_cast<double>(dark) / inside;
}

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
    EXPECT_LT(Dark(shots[1], 0, 450, 800, 600), 0.5) << "no shelf under the view";
    // Left of the hero, where the sky stood behind him as he walked, the
    // drone's body stands.
    EXPECT_LT(Dark(shots[0], 322, 270, 362, 390), 0.1) << "something stood there before";
    EXPECT_GT(Dark(shots[1], 322, 270, 362, 390), 0.7) << "no drone beside the hero";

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
