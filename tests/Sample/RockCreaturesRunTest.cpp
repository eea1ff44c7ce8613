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

// The frame of his first swing (the first press of the left button).
constexpr int kFirstSwing = 1870;

// Which bats fly where, and which of them his blade meets, follows the
// random draws that every creature on the rock shares: the test looks at
// windows of pictures and of sound rather than at single frames.
TEST(SampleRockCreaturesRun, TheBatsSwarmRoundTheHeroUnderTheShelf) {
    SampleFolder& game = SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    // Walking on the rock before the shelf; under it, a picture every tenth
    // of a second while the swarm is round him and as he swings.
    std::vector<int> pictures = {1500, 1640};
    constexpr int kWindowFrom = 1740, kWindowTo = 1900, kStep = 6;
    for (int p = kWindowFrom; p <= kWindowTo; p += kStep) pictures.push_back(p);
    testsupport::TempDir runtime;
    std::vector<Screenshot> shots;
    const testsupport::ProcessResult r = PlayShared("rock-creatures.input", 2300, pictures, runtime, shots, true);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(shots.size(), pictures.size());

    // On the rock, before the bats come down, nothing about him is that dark.
    EXPECT_EQ(Count(BatPixels(shots[0])), 0);
    EXPECT_EQ(Count(BatPixels(shots[1])), 0);
    // Under the shelf they are round him in most of the window's pictures,
    // and they fly: between pictures a tenth of a second apart their shapes
    // lie elsewhere.
    const int window = int(pictures.size()) - 2;
    int round_him = 0, flying = 0;
    std::string counts;
    for (size_t i = 2; i < shots.size(); ++i) {
        const std::vector<bool> b = BatPixels(shots[i]);
        const int n = Count(b);
        counts += " " + std::to_string(n);
        round_him += n > 200 ? 1 : 0;
        if (i == 2 || n <= 200) continue;
        const std::vector<bool> a = BatPixels(shots[i - 1]);
        int moved = 0;
        for (size_t k = 0; k < a.size(); ++k) moved += a[k] != b[k] ? 1 : 0;
        flying += moved > 200 ? 1 : 0;
    }
    EXPECT_GE(round_him, window * 2 / 3) << "bats round him in too few pictures:" << counts;
    EXPECT_GE(flying, window / 2) << "the bats hang still:" << counts;

    const std::vector<int16_t> sound = WavFrames(runtime.Read("run.wav"));
    ASSERT_GT(sound.size(), 2u * 4410 * 300) << "no capture";
    // The swarm's flutter rises once he comes under the shelf, not while he
    // is still on his way there, and is heard for seconds on: the swarm, a
    // few metres before the camera, sounds fainter than the tones played
    // beside the listener (and, driven off far, goes unheard).
    const std::vector<size_t> flutter =
        TenthsWithTone(sound, qartools::kBatSwarmRiseHz, qartools::kBatSwarmRiseHz - 60, 300);
    ASSERT_FALSE(flutter.empty()) << "the swarm rises unheard";
    EXPECT_GT(flutter.front(), size_t(1640 / 6)) << "the swarm rises before he is under the shelf";
    EXPECT_GE(flutter.size(), 20u) << "the flutter dies at once";

    // A bat his blade takes squeaks; none is taken before his first swing.
    // (Whether a later swing meets one follows the draws: the swarm's own
    // tests take bats with the blade.)
    const std::vector<size_t> taken =
        TenthsWithTone(sound, qartools::kBatTakenHz, qartools::kBatTakenHz - 60, 300);
    if (!taken.empty()) {
        EXPECT_GT(taken.front(), flutter.front() + size_t(kFirstSwing - kWindowFrom) / 6)
            << "a bat taken before his first swing";
    }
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
    // At the arrival, before the landing; then its rounds, a picture every
    // half second for nine seconds: where on its round it is when the
    // camera draws back follows random draws the rock's other creatures
    // share, so the window holds more than one round.
    std::vector<int> pictures = {1300, 1560};
    for (int p = 1680; p <= 2190; p += 30) pictures.push_back(p);
    testsupport::TempDir runtime;
    std::vector<Screenshot> shots;
    const testsupport::ProcessResult r = PlayShared("rock-gull.input", 2200, pictures, runtime, shots);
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
    EXPECT_GE(seen, 9) << "the gull is in too few of the pictures";
    // It flies: between pictures half a second apart its shape moves.
    int moved = 0;
    for (size_t i = 3; i < shots.size(); ++i) moved += shots[i].Change(shots[i - 1], 0, 0, 800, 300, 2) > 0.002 ? 1 : 0;
    EXPECT_GE(moved, 4) << "the view above the rock stands still";
}

}  // namespace
}  // namespace sampletest
