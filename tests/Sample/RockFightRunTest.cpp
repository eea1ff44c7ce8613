// The lighthouse rock's fight played by the game itself, headless: the road
// to the rock, then from the arrival west and south onto the landing (clear
// of the sea gate's camera zone, so the view stays behind him), whose sector
// brings in the wave. The enemies that see him go for him and the director
// plays the fight music, which the audio capture holds from then on.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SampleFolder.h"

namespace sampletest {
namespace {

TEST(SampleRockFightRun, OnTheLandingTheWaveComesAndTheFightMusicPlays) {
    SampleFolder& game = SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    // He walks on the rock (1500), stands on the landing as the wave comes
    // (1580), steps north (1650) and stands (1750).
    const int pictures[] = {1500, 1580, 1650, 1750};
    testsupport::TempDir runtime;
    std::vector<Screenshot> shots;
    const testsupport::ProcessResult r =
        PlayShared("rock-fight.input", 1800, {std::begin(pictures), std::end(pictures)}, runtime, shots, true);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(shots.size(), std::size(pictures));
    // Walking, the view follows him; standing, it keeps.
    EXPECT_GT(shots[1].Change(shots[0]), 0.05) << "the view did not follow him";
    EXPECT_LT(shots[3].Change(shots[2]), 0.01) << "the view moved while he stood";

    // The fight music: two notes, 147 and 196 Hz, a second each. The capture
    // ends with the run; the wave comes some 4 s before its end. Quiet from
    // 10 s to 7.5 s before the end (he stands at the arrival, then walks),
    // the music plays through the last seconds.
    const std::string bytes = runtime.Read("run.wav");
    ASSERT_GT(bytes.size(), 44u);
    std::vector<int16_t> sound((bytes.size() - 44) / 2);
    std::memcpy(sound.data(), bytes.data() + 44, sound.size() * 2);
    const size_t rate = 44100, frames = sound.size() / 2;
    ASSERT_GT(frames, 12 * rate);
    // The strongest of the two notes over half-second windows of [from, to).
    auto strongest = [&](size_t from, size_t to) {
        double best = 0.0;
        for (size_t w = from; w + rate / 2 <= to; w += rate / 2)
            best = std::max({best, Tone(sound, w, w + rate / 2, 0, 147.0), Tone(sound, w, w + rate / 2, 0, 196.0)});
        return best;
    };
    auto weakest = [&](size_t from, size_t to) {
        double least = 1e9;
        for (size_t w = from; w + rate / 2 <= to; w += rate / 2)
            least = std::min(least, std::max(Tone(sound, w, w + rate / 2, 0, 147.0), Tone(sound, w, w + rate / 2, 0, 196.0)));
        return least;
    };
    const double before = strongest(frames - 10 * rate, frames - rate * 15 / 2);
    const double during = weakest(frames - 3 * rate, frames - rate / 2);
    EXPECT_LT(before, 500.0) << "fight music before the wave";
    EXPECT_GT(during, 2000.0) << "no fight music";
}

}  // namespace
}  // namespace sampletest
