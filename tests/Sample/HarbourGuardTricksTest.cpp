// The harbour guard's tricks, each in a variant of the sample (the shared
// harbour's guard is left as it is): a teleporter that vanishes in a flash
// and comes back beside the hero.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "HarbourInProcess.h"
#include "Interim/StandIns.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// Replaces the first `from` after `after` by `to`; false when there is none.
bool Change(std::string& text, const std::string& after, const std::string& from, const std::string& to) {
    const size_t start = text.find(after);
    if (start == std::string::npos) return false;
    const size_t at = text.find(from, start);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

// The brain's tracks the guard's model binds besides the shared ones: the
// teleport, the fall, the knock-down, its get-up and the slice death.
const char* const kTrackFiles = "file = 0x32001F76 .ofc\nfile = 0x320007D0 .ofc\nfile = 0x320012AF .ofc\n"
                                "file = 0x320007C9 .ofc\nfile = 0x320017F5 .ofc\n";
const char* const kTrackSections = R"(
[compiled 0x32001F76]

[compiled 0x320007D0]

[compiled 0x320012AF]

[compiled 0x320007C9]

[compiled 0x320017F5]
)";

bool BindTracks(std::string& tarvo) {
    return Change(tarvo, "[model 0x320007AF]", "file = 0x32000875 .ofc\n",
                  std::string("file = 0x32000875 .ofc\n") + kTrackFiles) &&
           (tarvo += kTrackSections, true);
}

// The teleporter's vanish (action 94: a turn toward its foe, a lean, then
// it holds, hidden) and its reappearance (action 98, a lean).
const char* const kVanishActions = R"(
[action 0x04007700]
loop = 2
item = 0x04000529
item = 0x04000529
item = 0x04000526

[action 0x04007701]
item = 0x04000529

[cob 0x04007702]
sphere = 0 0 0.5 0.12
materials = 0x09000001
material = 1
)";

// The cue: 8 s into the harbour, when the hero has come into the guard's
// sight, it asks the guard for a teleport (sets the request its path code
// sets when its way is blocked), which the guard's upkeep starts. The
// guard's post stands 3 east of it, so that its way back to it is a path
// of its own and the teleport's destination is taken from its foe.
std::string TeleportCue() {
    return R"(
[object 0x04007710]
world = 0x03000020
name = "TeleportCue"
identity = ExtendedObject AI
position = 9 3 0
script = 0x07A07710

[instance 0x07A07710]
model = 0x07A07711

[model 0x07A07711]
file = 0x07A07712 .ova
file = 0x07A07713 .ofc

[varset 0x07A07712]
track0 = 0x07A07713

[function 0x07A07713]
node = "const float 8"
node = "func 7100"
node = "const object 0x04000500"
node = "kw dot"
node = "var int )" + std::to_string(EnemyBrain_mi_TeleportRequested) + R"("
node = "const int 1"
node = "kw assign"
node = "func 6024"
)";
}

bool Teleporter(std::string& tarvo) {
    return BindTracks(tarvo) &&
           Change(tarvo, "[object 0x04000510]", "position = 6 3.5 0\n", "position = 9 5 0\n") &&
           Change(tarvo, "[actionkit 0x04000520]", "slot = 0 0x04000521\n",
                  "slot = 0 0x04000521\nslot = 94 0x04007700\nslot = 98 0x04007701\n") &&
           (tarvo += kVanishActions + TeleportCue(), true);
}

SampleFolder& TeleporterHarbour() {
    static SampleFolder folder(&Teleporter);
    return folder;
}

class SampleGuardTeleport : public ScriptedHarbour {
protected:
    SampleGuardTeleport() : ScriptedHarbour(TeleporterHarbour()) {}
    void SetUp() override {
        Interim_StandInReset();
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        Interim_StandInReset();
    }
    static bool Hidden(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJStatusFlagsGet_C(o) & 0x200000) != 0; }
};

// The guard's wait before it comes back: it grows with its distance to the
// hero, none within half a unit, 0.75 s from 15.5 units on.
float ReappearWait(float distance) { return 0.75f * std::clamp(distance - 0.5f, 0.0f, 15.0f) / 15.0f; }

float Across(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST_F(SampleGuardTeleport, ItVanishesInAFlashAndComesBackBesideTheHero) {
    ASSERT_NO_FATAL_FAILURE(OpenPads("guard-strike.input"));
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* guard = Loaded("HarbourGuard");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    for (OBJ_tdst_GameObject* o : {guard, hero}) ASSERT_NE(o, nullptr);
    const MATH_tdst_Vector& h = hero->pst_Matrices[0].T;
    const MATH_tdst_Vector& g = guard->pst_Matrices[0].T;
    auto mode = [&] { return Var<int32_t>(guard, EnemyBrain_mi_Mode); };

    // He walks into its sight; at the cue it starts to vanish (action 94),
    // the hero its target, still whole and some 4.5 from him.
    ASSERT_TRUE(StepUntil(600, [&] { return AI_EvalFunc_ACTCurrentActionGet_C(guard) == 94; })) << "it never vanished";
    EXPECT_EQ(Var<uint32_t>(guard, EnemyBrain_mo_Target), plat::ToEngineAddress(hero));
    EXPECT_EQ(mode(), 2);
    EXPECT_FALSE(Hidden(guard));
    const MATH_tdst_Vector from = g;
    EXPECT_GT(Across(from, h), 4.0f);

    // Frame by frame: the modes it goes through, how long it stays hidden
    // and where it comes back.
    std::vector<int32_t> modes{mode()};
    int hidden_at = -1, back_at = -1;
    float wait = 0.0f;
    MATH_tdst_Vector back{};
    while (frame_ < 700 && !(back_at >= 0 && mode() == 2)) {
        Step();
        SCOPED_TRACE(frame_);
        if (mode() != modes.back()) modes.push_back(mode());
        if (mode() == 10) {
            // Hidden where it vanished, waiting.
            if (hidden_at < 0) {
                hidden_at = frame_;
                wait = ReappearWait(Var<float>(guard, EnemyBrain_mf_TargetDistanceXY));
            }
            ASSERT_TRUE(Hidden(guard));
            ASSERT_LT(Across(g, from), 0.01f);
        }
        if (AI_EvalFunc_ACTCurrentActionGet_C(guard) == 98 && back_at < 0) {
            back_at = frame_;
            back = g;
            EXPECT_FALSE(Hidden(guard));
            EXPECT_EQ(mode(), 12);
        }
    }
    // Vanishing (6), hidden and waiting (10), back (12), and idle again
    // when its reappearance has played.
    EXPECT_EQ(modes, (std::vector<int32_t>{2, 6, 10, 12, 2}));
    ASSERT_GE(hidden_at, 0);
    ASSERT_GE(back_at, 0);
    // It waits out the distance term, then the director's next idle frame
    // (one in eight) lets it back.
    const float hidden = float(back_at - hidden_at) / 60.0f;
    EXPECT_GE(hidden, wait - 1.0f / 60.0f);
    EXPECT_LE(hidden, wait + 9.0f / 60.0f);
    // Back beside the hero: within its longest reach (2.5), not on him, far
    // from where it vanished.
    EXPECT_LE(Across(back, h), 2.5f);
    EXPECT_GT(Across(back, h), 0.7f);
    EXPECT_GT(Across(back, from), 2.5f);
    // Its reappearance over, it decides again.
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mb_DecisionAllowed), 1);
    EXPECT_EQ(Var<float>(guard, EnemyBrain_mf_TeleportTime), 0.0f);
}

// The dark figures standing on the quay in a picture: for each 40-pixel
// band of columns, the dark pixels of rows 150 to 420 (every second column,
// every third row).
std::vector<int> DarkBands(const Screenshot& s) {
    std::vector<int> bands(20, 0);
    for (uint32_t x = 0; x < 800; x += 2)
        for (uint32_t y = 150; y < 420; y += 3) {
            const uint8_t* p = s.At(x, y);
            if (p[0] + p[1] + p[2] < 60) ++bands[x / 40];
        }
    return bands;
}

// The mean band of the dark figures a picture has and the other has not.
double FigureBand(const std::vector<int>& bands, const std::vector<int>& without) {
    double sum = 0.0, weight = 0.0;
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i] > 50 && without[i] <= 50) {
            sum += double(i) * bands[i];
            weight += bands[i];
        }
    return weight > 0.0 ? sum / weight : -1.0;
}

// The teleport played by the game itself, headless, under the same input
// script (the launcher's pictures run some 110 frames behind the steps of
// the case above): picture 600 shows the guard at its place left of the
// hero, 625 the quay without it (hidden, waiting), 660 the guard back
// beside him.
TEST(SampleGuardTeleportRun, ThePicturesShowItGoneThenBesideHim) {
    SampleFolder& game = TeleporterHarbour();
    ASSERT_TRUE(game.Built()) << game.output();
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "680"},
                                 {"QAR_SCREENSHOT_AT", "600,625,660"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/guard-strike.input"}});
    ASSERT_EQ(r.status, 0) << r.output;
    Screenshot before, gone, back;
    ASSERT_TRUE(before.Load(game.dir().Read("game/Screenshot0000.BMP")));
    ASSERT_TRUE(gone.Load(game.dir().Read("game/Screenshot0001.BMP")));
    ASSERT_TRUE(back.Load(game.dir().Read("game/Screenshot0002.BMP")));
    const std::vector<int> a = DarkBands(before), b = DarkBands(gone), c = DarkBands(back);
    // The hero stands in the bands dark in all three; the guard is the
    // figure the hidden picture lacks.
    std::vector<int> hero(20, 0);
    for (size_t i = 0; i < 20; ++i) hero[i] = std::min({a[i], b[i], c[i]});
    const double hero_band = FigureBand(hero, std::vector<int>(20, 0));
    ASSERT_GE(hero_band, 0.0) << "no hero";
    const double at_place = FigureBand(a, b), beside = FigureBand(c, b);
    ASSERT_GE(at_place, 0.0) << "no guard before it vanished";
    EXPECT_LT(FigureBand(b, hero), 0.0) << "a figure besides the hero while it is hidden";
    ASSERT_GE(beside, 0.0) << "no guard after it came back";
    EXPECT_LT(std::fabs(beside - hero_band), std::fabs(at_place - hero_band) - 2.0) << "not nearer the hero";
}

}  // namespace
}  // namespace sampletest
