// The companion's shot heard in a game run: in the harbour with her allowed
// to fight, she follows the hero up to the harbour guard
// (companion-fight.input) and shoots, and the capture holds her shot's
// tone, one short tone a shot.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "SampleFolder.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

// The sample with her allowed to fight from the start.
bool LetHerFight(std::string& tarvo) {
    const std::string line = "set = mi_ReapplyOrder 1";
    const size_t at = tarvo.find(line);
    if (at == std::string::npos) return false;
    tarvo.insert(at, "set = mi_CombatAllowed 1\n");
    return true;
}

TEST(SampleCompanionFightRun, EachOfHerShotsIsHeard) {
    static SampleFolder game(LetHerFight);
    ASSERT_TRUE(game.Built()) << game.output();
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "1300"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/companion-fight.input"},
                                 {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<int16_t> sound = WavFrames(runtime.Read("run.wav"));
    ASSERT_GT(sound.size(), 2u * 4410 * 200) << "no capture";
    // Her shot sounds where the missile leaves her, a few metres before the
    // camera: fainter than the tones played beside the listener.
    const std::vector<size_t> tenths = TenthsWithTone(sound, qartools::kCompanionShotHz, 2800.0, 200);
    // Each shot is a short tone of its own: runs of at most three tenths,
    // seconds apart as she aims, shoots and aims again.
    std::vector<std::pair<size_t, size_t>> shots;  // first and last tenth
    for (size_t t : tenths) {
        if (!shots.empty() && t == shots.back().second + 1) {
            shots.back().second = t;
        } else {
            shots.push_back({t, t});
        }
    }
    std::string list;
    for (size_t t : tenths) list += std::to_string(t) + " ";
    ASSERT_GE(shots.size(), 2u) << "shots heard in tenths " << list;
    for (size_t i = 0; i < shots.size(); ++i) {
        EXPECT_LE(shots[i].second - shots[i].first, 2u) << "a shot that goes on: " << list;
        if (i > 0) {
            EXPECT_GE(shots[i].first - shots[i - 1].second, 10u) << "shots closer than a second: " << list;
        }
    }
    // She comes down from her crate stack and after the hero first: no shot
    // in the harbour's first five seconds.
    EXPECT_GE(shots.front().first, 50u) << list;
}

}  // namespace
}  // namespace sampletest
