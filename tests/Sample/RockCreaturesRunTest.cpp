// The lighthouse rock's creatures in a game run: the road to the rock from
// the harbour, then, once the hero's pad is back, round into the landing's
// sector (which calls the gull in) and west under the shelf, where the bats
// hang; under it they wake and swarm round him while he draws his sword and
// swings it; the swarm's bats, drawn at its pose entries, scatter from two
// swings and come back to meet his blade. The camera follows close behind
// him, so the bats show as dark shapes about the dark block of his body.

#include <cstdint>
#include <string>
#include <vector>

#include "SampleFolder.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

// Where the hero's body stands in the picture (the camera keeps him in the
// middle): the columns left out of the search for bats.
constexpr uint32_t kHeroLeft = 300, kHeroRight = 500;

// The pixels (every second of every second row) outside the hero's columns
// that are near black: nothing of the rock, its shelf or the sky is that dark,
// the bats' dusky bodies in the shade are.
std::vector<bool> BatPixels(const Screenshot& s) {
    std::vector<bool> dark;
    for (uint32_t y = 0; y < 600; y += 2) {
        for (uint32_t x = 0; x < 800; x += 2) {
            if (x >= kHeroLeft && x < kHeroRight) continue;
            const uint8_t* p = s.At(x, y);
            dark.push_back(p[0] + p[1] + p[2] < 45);
        }
    }
    return dark;
}

int Count(const std::vector<bool>& v) {
    int n = 0;
    for (bool b : v) n += b ? 1 : 0;
    return n;
}

TEST(SampleRockCreaturesRun, TheBatsSwarmRoundTheHeroUnderTheShelf) {
    SampleFolder& game = SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    // Walking on the rock before the shelf; under it, the swarm round him;
    // two pictures a tenth of a second apart as the bats fly; the swings.
    const int pictures[] = {1500, 1640, 1760, 1815, 1821, 1880};
    constexpr int kWalking = 0, kBeforeWake = 1, kSwarm = 2, kFlyA = 3, kFlyB = 4, kSwings = 5;
    testsupport::TempDir runtime;
    std::vector<Screenshot> shots;
    const testsupport::ProcessResult r = PlayShared("rock-creatures.input", 2300, {std::begin(pictures), std::end(pictures)},
                                                    runtime, shots, true);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(shots.size(), std::size(pictures));

    // On the rock, before the bats come down, nothing about him is that dark.
    EXPECT_EQ(Count(BatPixels(shots[kWalking])), 0);
    EXPECT_EQ(Count(BatPixels(shots[kBeforeWake])), 0);
    // Under the shelf they are round him, and still there as he swings.
    EXPECT_GT(Count(BatPixels(shots[kSwarm])), 200) << "no bats round him";
    EXPECT_GT(Count(BatPixels(shots[kSwings])), 200) << "no bats round his swings";
    // They fly: a tenth of a second later their shapes lie elsewhere.
    // (Which of the two frames holds more of them follows the random draws
    // that every creature on the rock shares.)
    const std::vector<bool> a = BatPixels(shots[kFlyA]), b = BatPixels(shots[kFlyB]);
    EXPECT_GT(Count(a) + Count(b), 200);
    int moved = 0;
    for (size_t i = 0; i < a.size(); ++i) moved += a[i] != b[i] ? 1 : 0;
    EXPECT_GT(moved, 200) << "the bats hang still";

    // The second swarm under the shelf rises with its squeak once he comes
    // under it, not while he is still on his way there.
    const std::vector<int16_t> sound = WavFrames(runtime.Read("run.wav"));
    ASSERT_GT(sound.size(), 2u * 4410 * 300) << "no capture";
    // The squeak sounds from the swarm a few metres before the camera, fainter
    // than the tones played beside the listener.
    const std::vector<size_t> rise = TenthsWithTone(sound, qartools::kBatSwarmRiseHz, qartools::kBatTakenHz, 300);
    ASSERT_FALSE(rise.empty()) << "the swarm rises unheard";
    EXPECT_GT(rise.front(), size_t(pictures[kBeforeWake] / 6)) << "the swarm rises before he is under the shelf";

    // His first two swings drive the swarm off; back on him, his blade takes
    // a bat with its own squeak, and not before he swings at it again.
    const std::vector<size_t> taken = TenthsWithTone(sound, qartools::kBatTakenHz, qartools::kBatSwarmRiseHz, 300);
    ASSERT_FALSE(taken.empty()) << "his blade takes no bat";
    EXPECT_GT(taken.front(), size_t(2075 / 6)) << "a bat taken before his swings came back";
}

// The gull's body (the planks' pale blue): blue well above red, and bright.
// Nothing else on the rock shows that colour.
int GullPixels(const Screenshot& s) {
    int n = 0;
    for (uint32_t y = 0; y < 600; y += 2) {
        for (uint32_t x = 0; x < 800; x += 2) {
            const uint8_t* p = s.At(x, y);  // blue, green, red
            n += p[0] > p[2] + 40 && p[0] > 150 ? 1 : 0;
        }
    }
    return n;
}

// The landing's sector calls the gull in; with the camera drawn back over
// the hero, its round over the landing crosses the view, and it flies.
TEST(SampleRockCreaturesRun, TheGullCalledInAtTheLandingFliesItsRoundInView) {
    SampleFolder& game = SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    // At the arrival, before the landing; then its round, a picture every
    // half second.
    std::vector<int> pictures = {1300, 1560};
    for (int p = 1680; p <= 1890; p += 30) pictures.push_back(p);
    testsupport::TempDir runtime;
    std::vector<Screenshot> shots;
    const testsupport::ProcessResult r = PlayShared("rock-gull.input", 1900, pictures, runtime, shots);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(shots.size(), pictures.size());

    EXPECT_EQ(GullPixels(shots[0]), 0) << "seen before he came to the landing";
    EXPECT_EQ(GullPixels(shots[1]), 0) << "seen before the camera drew back";
    int seen = 0;
    std::vector<int> counts;
    for (size_t i = 2; i < shots.size(); ++i) {
        counts.push_back(GullPixels(shots[i]));
        seen += counts.back() > 40 ? 1 : 0;
    }
    EXPECT_GE(seen, 5) << "the gull is in too few of the pictures";
    // It flies: between pictures half a second apart its shape moves.
    int moved = 0;
    for (size_t i = 3; i < shots.size(); ++i) moved += shots[i].Change(shots[i - 1], 0, 0, 800, 300, 2) > 0.002 ? 1 : 0;
    EXPECT_GE(moved, 4) << "the view above the rock stands still";
}

}  // namespace
}  // namespace sampletest
