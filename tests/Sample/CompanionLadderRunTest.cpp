// The companion's ladder played by the game itself, headless: the hero
// climbs onto the raised quay (companion-ladder.input) and stands there, the
// camera behind him looking down over the ladder at the quay's west end. Her
// dark body is seen against the ladder's pale rails and the stones of the
// face as she takes hold of it, higher up it as she climbs, and beside him
// on the top once she has stepped off.

#include <cstdint>
#include <vector>

#include "SampleFolder.h"

namespace sampletest {
namespace {

TEST(SampleCompanionLadderRun, SheIsSeenClimbingTheLadderAndThenBesideTheHero) {
    SampleFolder& game = SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    // He stands on the raised quay and she is still on her way (1200); she
    // holds the ladder at its foot (1250); two rungs up (1280); off the top
    // beside him (1400).
    const std::vector<int> pictures = {1200, 1250, 1280, 1400};
    testsupport::TempDir runtime;
    std::vector<Screenshot> shots;
    const testsupport::ProcessResult r = PlayShared("companion-ladder.input", 1410, pictures, runtime, shots);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(shots.size(), pictures.size());

    // The ladder's lower half, and above it the part she climbs into.
    const uint32_t x0 = 280, x1 = 312;
    EXPECT_LT(shots[0].Dark(x0, 480, x1, 590), 0.1) << "something stood on the ladder before she came";
    EXPECT_GT(shots[1].Dark(x0, 525, x1, 590), 0.8) << "she does not hold the ladder's foot";
    EXPECT_LT(shots[1].Dark(x0, 480, x1, 515), 0.1) << "she stood higher at the foot";
    EXPECT_GT(shots[2].Dark(x0, 480, x1, 515), 0.8) << "she has not risen on the ladder";
    // Left of him on the top, where the sky was behind the ladder's top.
    EXPECT_LT(shots[0].Dark(296, 275, 336, 345), 0.1) << "something stood there before";
    EXPECT_GT(shots[3].Dark(296, 275, 336, 345), 0.8) << "she is not beside him on the raised quay";
}

}  // namespace
}  // namespace sampletest
