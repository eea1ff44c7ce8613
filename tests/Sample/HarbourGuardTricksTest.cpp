// The harbour guard's tricks, each in a variant of the sample (the shared
// harbour's guard is left as it is): a teleporter that vanishes in a flash
// and comes back beside the hero; a guard that a blow of the hero's sword
// knocks down, that lies, rises with its rising effect and gets up; a guard
// that a finishing blow cuts in two halves that go.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "HarbourInProcess.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "PCShell/PCtimer.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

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
)";

// The cue: 8 s into the harbour, when the hero has come into the guard's
// sight, it asks the guard for a teleport (sets the request its path code
// sets when its way is blocked), which the guard's upkeep starts. The
// guard's post stands 3 east of it: the point its path leads to is then
// more than 1.5 away from it, so that the teleport takes it to its foe
// (nearer, it would stay where it is).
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
node = "const object 0x04000540"  # the spawner's guard
node = "kw dot"
node = "var object 360"
node = "kw dot"
node = "var int )" + std::to_string(EnemyBrain_mi_TeleportRequested) + R"("
node = "const int 1"
node = "kw assign"
node = "func 6024"
)";
}

bool Teleporter(std::string& tarvo) {
    return BindTracks(tarvo) &&
           Change(tarvo, "[object 0x04000510]", "position = 6 5 0\n", "position = 9 5 0\n") &&
           Change(tarvo, "[actionkit 0x04000520]", "slot = 0 0x04000521\n",
                  "slot = 0 0x04000521\nslot = 94 0x04007700\nslot = 98 0x04007701\n") &&
           (tarvo += kVanishActions + TeleportCue(), true);
}

SampleFolder& TeleporterHarbour() {
    static SampleFolder folder(&Teleporter);
    return folder;
}

bool Hidden(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJStatusFlagsGet_C(o) & 0x200000) != 0; }

class SampleGuardTeleport : public ScriptedHarbour {
protected:
    SampleGuardTeleport() : ScriptedHarbour(TeleporterHarbour()) {}
    void SetUp() override {
        TestRecorder_Reset();
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        TestRecorder_Reset();
    }
};

// The guard's wait before it comes back: it grows with its distance to the
// hero, none within half a unit, 0.75 s from 15.5 units on.
float ReappearWait(float distance) { return 0.75f * std::clamp(distance - 0.5f, 0.0f, 15.0f) / 15.0f; }

float Across(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST_F(SampleGuardTeleport, ItVanishesAndComesBackBesideTheHero) {
    ASSERT_NO_FATAL_FAILURE(OpenPads("guard-strike.input"));
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* guard = Guard();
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
// hero, 618 the quay without it (hidden, waiting), 660 the guard back
// beside him.
TEST(SampleGuardTeleportRun, ThePicturesShowItGoneThenBesideHim) {
    SampleFolder& game = TeleporterHarbour();
    ASSERT_TRUE(game.Built()) << game.output();
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "680"},
                                 {"QAR_SCREENSHOT_AT", "600,618,660"},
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

// The guard that falls: a blow does not kill it (its life does not count
// to its death), and the hero's swing is a heavy one (its items' value words
// give the blow class 3, struck from before; the shared kit's swing gives
// class 0, which a guard answers with a stumble), which knocks it down. It
// lies 7 s (action 88, flat on its face) and gets up
// (action 44, back onto its feet); two seconds before it gets up its rising
// effect, a pale column, stands at its place.
const char* const kFallingParts = R"(
[action 0x04007720]
loop = 0
item = 0x04007721

[tracklist 0x04007721]
track = running loop bone 0
key = 60 tilt 85

[action 0x04007722]
item = 0x04007723

[tracklist 0x04007723]
track = running bone 0
key = 40 tilt 85
key = 1 tilt 0

[object 0x04007724]
world = 0x03000020
name = "GuardRising"
identity = BaseObject Visual
position = 0 0 -5
box = -0.3 -0.3 0 0.3 0.3 2.2
graphic = 0x04007725
material = 0x04007726

[mesh 0x04007725]
box = -0.25 -0.25 0 0.25 0.25 2.2

[material 0x04007726]
color = 0xFFF0F0F0
layer = -1 0
)";

bool Falling(std::string& tarvo) {
    return BindTracks(tarvo) &&
           Change(tarvo, "[varset 0x07A00501]", "set = mb_LifeCounts 1\n", "set = mb_LifeCounts 0\n") &&
           Change(tarvo, "[action 0x04000F09]", "item = 0x04000F0A\nflags = 1\nitem = 0x04000429\nflags = 3\n",
                  "item = 0x04000F0A\nflags = 1\nvalue = 0x23\nitem = 0x04000429\nflags = 3\nvalue = 0x23\n") &&
           Change(tarvo, "[varset 0x07A00501]", "set = mb_DecisionAllowed 1\n",
                  "set = mb_DecisionAllowed 1\nset = mf_LieDuration 7\nset = mf_RiseDuration 2\n"
                  "set = mk_RiseTemplate 0x04007724\n") &&
           Change(tarvo, "[actionkit 0x04000520]", "slot = 0 0x04000521\n",
                  "slot = 0 0x04000521\nslot = 88 0x04007720\nslot = 44 0x04007722\n") &&
           (tarvo += kFallingParts, true);
}

SampleFolder& FallingHarbour() {
    static SampleFolder folder(&Falling);
    return folder;
}

// The input layer times a press of the attack button by the program's clock:
// here that clock is the stepped one, as in a game that keeps up.
const uint64_t* g_stepped_clock = nullptr;
float SteppedSeconds() { return g_stepped_clock ? float(double(*g_stepped_clock) * 1e-6) : 0.0f; }

class SampleGuardFalls : public ScriptedHarbour {
protected:
    explicit SampleGuardFalls(SampleFolder& game = FallingHarbour()) : ScriptedHarbour(game) {}
    void SetUp() override {
        TestRecorder_Reset();
        ScriptedHarbour::SetUp();
        g_stepped_clock = &clock_;
        PC_SetTimeSource(&SteppedSeconds);
    }
    void TearDown() override {
        PC_SetTimeSource(nullptr);
        g_stepped_clock = nullptr;
        ScriptedHarbour::TearDown();
        TestRecorder_Reset();
    }
};

TEST_F(SampleGuardFalls, AHeavyBlowKnocksItDownItLiesAndRisesWithItsEffect) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_NO_FATAL_FAILURE(PlayInput("guard-fight.input"));
    OBJ_tdst_GameObject* guard = Guard();
    ASSERT_NE(guard, nullptr);
    auto action = [&] { return AI_EvalFunc_ACTCurrentActionGet_C(guard); };
    const MATH_tdst_Vector& g = guard->pst_Matrices[0].T;

    // The blow: it takes its life but does not kill it; it falls (action 87,
    // down: special state 2).
    ASSERT_TRUE(StepUntil(700, [&] { return action() == 87; })) << "the blow never knocked it down";
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_Life), 0);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_SpecialState), 2);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mb_Dead), 0);

    // Its fall played, it lies (action 88) from the knock-down time on.
    ASSERT_TRUE(StepUntil(900, [&] { return action() == 88; })) << "it never lay down";
    const float down = Var<float>(guard, EnemyBrain_mf_KnockDownTime);
    EXPECT_NEAR(AI_EvalFunc_TIMEGet_C(), down, 1.5f / 60.0f);

    // It lies still, its rising effect not yet there, until 2 s before it
    // gets up: then the effect stands at its place.
    ASSERT_TRUE(StepUntil(1300, [&] { return Var<int32_t>(guard, EnemyBrain_mi_RiseEffectActive) != 0; }))
        << "no rising effect";
    EXPECT_EQ(action(), 88);
    const float rise = AI_EvalFunc_TIMEGet_C() - down;
    EXPECT_GE(rise, 5.0f);
    EXPECT_LT(rise, 5.0f + 1.5f / 60.0f);
    OBJ_tdst_GameObject* effect = AI_pst_LiveObject(Var<uint32_t>(guard, EnemyBrain_mk_RiseEffect));
    ASSERT_NE(effect, nullptr) << "the effect was not made from its template";
    EXPECT_NE(effect, static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(0x04007724))) << "the template itself";
    EXPECT_LT(Across(effect->pst_Matrices[0].T, g), 0.01f);

    // 7 s after it lay down it gets up (action 44), the effect still running.
    ASSERT_TRUE(StepUntil(1400, [&] { return action() == 44; })) << "it never got up";
    const float up = AI_EvalFunc_TIMEGet_C() - down;
    EXPECT_GE(up, 7.0f);
    EXPECT_LT(up, 7.0f + 1.5f / 60.0f);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_RiseEffectActive), 1);

    // The effect ends 3 s after it started (its 2 s and the fade's second),
    // and the guard stands again, no longer down.
    const float started = Var<float>(guard, EnemyBrain_mf_RiseEffectStart);
    ASSERT_TRUE(StepUntil(1500, [&] { return Var<int32_t>(guard, EnemyBrain_mi_RiseEffectActive) == 0; }))
        << "the effect never ended";
    EXPECT_NEAR(AI_EvalFunc_TIMEGet_C() - started, 3.0f, 1.5f / 60.0f);
    EXPECT_NE(Var<int32_t>(guard, EnemyBrain_mi_SpecialState), 2);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mb_Dead), 0);
}

// The guard that a finishing blow slices: armoured, so that a time-slowing
// strike stops it short (action 95, a stagger), and a finishing blow on it
// then cuts it in two (actions 74 to 76, its fall); the second half is a
// copy of its lower body lying beside it. Dead, it does not keep its body:
// both halves go when its cut has played.
const char* const kSlicedParts = R"(
[object 0x04007730]
world = 0x03000020
name = "GuardHalf"
identity = BaseObject Visual
position = 0 0 -5
box = 0.3 -0.3 0 1.2 0.3 0.5
graphic = 0x04007731
material = 0x08000502

[mesh 0x04007731]
box = 0.35 -0.2 0 1.25 0.2 0.45
box = 0.35 -0.45 0.1 0.45 -0.2 0.35
)";

// One attack message from the hero to the guard, as a node list: the
// packed attack word, its parameter and its damage.
std::string HeroAttack(const AI_tdst_AttackId& id, int32_t parameter, float damage) {
    return "node = \"const object 0x04000540\"\nnode = \"kw dot\"\nnode = \"var object 360\"\nnode = \"kw dot\"\nnode = \"const int 1\"\n"
           "node = \"const object 0xCC000431\"\nnode = \"const object 0xCC000431\"\n"
           "node = \"const float 0\"\nnode = \"const float 0\"\nnode = \"const float 0\"\nnode = \"func 6000\"\n"
           "node = \"const float 0\"\nnode = \"const float 0\"\nnode = \"const float 0\"\nnode = \"func 6000\"\n"
           "node = \"const float " + std::to_string(damage) + "\"\nnode = \"const float 0\"\n"
           "node = \"const int " + std::to_string(AI_i_PackAttackId(id)) + "\"\n"
           "node = \"const int " + std::to_string(parameter) + "\"\nnode = \"func 8056\"\n";
}

// The cue: 10.5 s into the harbour, the hero before the guard, it sends the
// guard the two blows the hero's strike code sends that the sample's hero
// kit cannot give: the strike of his charged second weapon (a time-slowing
// hit, class 6, from before), then 0.3 s later his finishing blow (class 3,
// 20 damage, from before).
std::string SliceCue() {
    AI_tdst_AttackId slowing;
    slowing.i_Category = 6;
    slowing.i_SubKind = 1;
    slowing.i_Strength = 6;
    slowing.i_Direction = 1;
    slowing.i_BlockType = 2;
    AI_tdst_AttackId finishing;
    finishing.i_Category = 4;
    finishing.i_SubKind = 1;
    finishing.i_Strength = 3;
    finishing.i_Direction = 1;
    return R"(
[object 0x04007740]
world = 0x03000020
name = "SliceCue"
identity = ExtendedObject AI
position = 9 3 0
script = 0x07A07740

[instance 0x07A07740]
model = 0x07A07741

[model 0x07A07741]
file = 0x07A07742 .ova
file = 0x07A07743 .ofc

[varset 0x07A07742]
track0 = 0x07A07743

[function 0x07A07743]
node = "const float 10.5"
node = "func 7100"
)" + HeroAttack(slowing, 64, 0.0f) +
           "node = \"const float 0.3\"\nnode = \"func 7100\"\n" + HeroAttack(finishing, 0, 20.0f) +
           "node = \"func 6024\"\n";
}

bool Sliced(std::string& tarvo) {
    return Falling(tarvo) &&
           Change(tarvo, "[varset 0x07A00501]", "set = mb_KeepBody 1 ", "set = mb_KeepBody 0 ") &&
           Change(tarvo, "[varset 0x07A00501]", "set = mb_DecisionAllowed 1\n",
                  "set = mb_DecisionAllowed 1\nset = mf_Armour 1\nset = mb_Action95Allowed 1\n"
                  "set = mb_FinisherAllowed 1\nset = mf_SlowHitDuration 3\nset = mk_SecondHalfTemplate 0x04007730\n") &&
           Change(tarvo, "[actionkit 0x04000520]", "slot = 0 0x04000521\n",
                  "slot = 0 0x04000521\nslot = 95 0x04000524\nslot = 74 0x04000525\nslot = 75 0x04000525\n"
                  "slot = 76 0x04000525\n") &&
           (tarvo += kSlicedParts + SliceCue(), true);
}

SampleFolder& SlicedHarbour() {
    static SampleFolder folder(&Sliced);
    return folder;
}

class SampleGuardSliced : public SampleGuardFalls {
protected:
    SampleGuardSliced() : SampleGuardFalls(SlicedHarbour()) {}
};

TEST_F(SampleGuardSliced, AFinishingBlowCutsItInTwoHalvesThatGo) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_NO_FATAL_FAILURE(PlayInput("guard-slice.input"));
    OBJ_tdst_GameObject* guard = Guard();
    ASSERT_NE(guard, nullptr);
    auto action = [&] { return AI_EvalFunc_ACTCurrentActionGet_C(guard); };
    auto step = [&] { return Var<int32_t>(guard, EnemyBrain_mi_SliceStep); };
    const MATH_tdst_Vector& g = guard->pst_Matrices[0].T;

    // The time-slowing strike staggers it (action 95) in slow motion, its
    // life taken: a finisher's mark (special state 9).
    ASSERT_TRUE(StepUntil(700, [&] { return action() == 95; })) << "it was never staggered";
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_SpecialState), 9);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mb_TimeSlowed), 1);
    EXPECT_EQ(step(), 0);

    // The finishing blow: the slice sets up (its second half made, hidden,
    // in its place), then splits the next frame: the cut kind from the
    // blow's direction against its facing, its own cut action by that kind,
    // the second half shown.
    ASSERT_TRUE(StepUntil(760, [&] { return step() >= 2; })) << "the finishing blow never cut it";
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_SpecialState), 10);
    const uint32_t half_ref = Var<uint32_t>(guard, EnemyBrain_mk_SecondHalf);
    OBJ_tdst_GameObject* half = AI_pst_LiveObject(half_ref);
    ASSERT_NE(half, nullptr) << "no second half";
    EXPECT_NE(half, static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(0x04007730))) << "the template itself";
    EXPECT_TRUE(Hidden(half));
    EXPECT_LT(Across(half->pst_Matrices[0].T, g), 0.01f);
    Step();
    EXPECT_EQ(step(), 3);
    const int32_t kind = Var<int32_t>(guard, EnemyBrain_mi_BlowKind);
    ASSERT_TRUE(kind == 1 || kind == 2 || kind == 5) << kind;
    EXPECT_EQ(action(), kind == 5 ? 74 : 75);
    EXPECT_FALSE(Hidden(half));
    EXPECT_FALSE(Hidden(guard));

    // Its cut played, it dies: its body goes, and its second half with it.
    const int cut_at = frame_;
    ASSERT_TRUE(StepUntil(1200, [&] { return Var<int32_t>(guard, EnemyBrain_mb_Dead) != 0; })) << "it never died";
    EXPECT_GT(frame_ - cut_at, 60) << "before its cut played";
    EXPECT_EQ(step(), 4);
    EXPECT_TRUE(Hidden(guard));
    EXPECT_EQ(Var<uint32_t>(guard, EnemyBrain_mk_SecondHalf), 0u);
    EXPECT_EQ(AI_pst_LiveObject(half_ref), nullptr) << "the second half was left behind";
}

// The share of the pixels of the window rectangle [x0, x1) x [y0, y1),
// every second in each direction, that are dark.
double DarkShare(const Screenshot& s, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    int inside = 0, dark = 0;
    for (uint32_t y = y0; y < y1; y += 2)
        for (uint32_t x = x0; x < x1; x += 2) {
            const uint8_t* p = s.At(x, y);
            ++inside;
            if (p[0] + p[1] + p[2] < 90) ++dark;
        }
    return double(dark) / inside;
}

// The slice played by the game itself, headless, under the same input
// script (the launcher's pictures run some 110 frames behind the steps of
// the case above): picture 700 shows the staggered guard standing by the
// hero, 740 the guard cut with its second half lying at their feet (the
// ground before the hero, x 390-450 and y 420-460 of the window), 1000 the
// ground there bare again, both halves gone.
TEST(SampleGuardSlicedRun, ThePicturesShowTheHalvesThenTheBareGround) {
    SampleFolder& game = SlicedHarbour();
    ASSERT_TRUE(game.Built()) << game.output();
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "1020"},
                                 {"QAR_SCREENSHOT_AT", "700,740,1000"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/guard-slice.input"}});
    ASSERT_EQ(r.status, 0) << r.output;
    Screenshot before, cut, gone;
    ASSERT_TRUE(before.Load(game.dir().Read("game/Screenshot0000.BMP")));
    ASSERT_TRUE(cut.Load(game.dir().Read("game/Screenshot0001.BMP")));
    ASSERT_TRUE(gone.Load(game.dir().Read("game/Screenshot0002.BMP")));
    const double a = DarkShare(before, 390, 420, 450, 460), b = DarkShare(cut, 390, 420, 450, 460),
                 c = DarkShare(gone, 390, 420, 450, 460);
    EXPECT_GT(b, 0.4) << "no halves on the ground";
    EXPECT_GT(b - a, 0.2) << "nothing fell there at the cut";
    EXPECT_LT(c, 0.1) << "the halves stayed";
}

}  // namespace
}  // namespace sampletest
