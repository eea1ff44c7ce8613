// The camera's special views in the harbour. In the quay's fight the hero,
// whose combat view his data switches on, gets the combat orbit camera as
// he swings by the guard the actor registry lists, and loses it when the
// guard falls; while the guard lives the orbit's framing turns it round him
// and keeps the guard in view, and where the gate north of his start hides
// him its return brings it back in sight of him (guard-views.input); pushed
// by the camera stick behind the warehouse, whose walls its rays meet, it
// comes back the same way (guard-wall.input). Standing, pad button 7
// (F in the default bindings, camera-views.input) takes the camera to his
// head after the transition and a step takes it back. Reaching into the
// power cloud on the way to the guard, the hero tells the camera (217),
// which films the reach from beside the cloud until his action changes.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "SampleFolder.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

constexpr uint32_t kCombatOrbit = 0x5500003Eu, kCloseView = 0x5500002Du, kSequence = 0x9000114Bu;
constexpr uint32_t kTransition = 0x55000040u;

// The input layer times presses by the program's clock: here that clock is
// the stepped one, as in a game that keeps up.
const uint64_t* g_stepped_clock = nullptr;
float SteppedSeconds() { return g_stepped_clock ? float(double(*g_stepped_clock) * 1e-6) : 0.0f; }

class SampleCameraViews : public ScriptedHarbour {
protected:
    void SetUp() override {
        ScriptedHarbour::SetUp();
        g_stepped_clock = &clock_;
        PC_SetTimeSource(&SteppedSeconds);
    }
    void TearDown() override {
        PC_SetTimeSource(nullptr);
        g_stepped_clock = nullptr;
        ScriptedHarbour::TearDown();
    }
    // The harbour started under an input script of the sample.
    void Begin(testsupport::TestDisplay& display, const char* input) {
        ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
        ASSERT_NO_FATAL_FAILURE(Start(display));
        hero_ = Loaded("Hero");
        camera_ = Loaded("HarbourCamera");
        ASSERT_TRUE(hero_ && camera_);
        ASSERT_NO_FATAL_FAILURE(PlayInput(input));
    }
    // The same under a script that also plays pad 0, whose pad is plugged
    // in before the input manager looks for pads.
    void BeginWithPad(testsupport::TestDisplay& display, const char* input) {
        ASSERT_NO_FATAL_FAILURE(OpenPads(input));
        ASSERT_NO_FATAL_FAILURE(Start(display));
        hero_ = Loaded("Hero");
        camera_ = Loaded("HarbourCamera");
        ASSERT_TRUE(hero_ && camera_);
    }
    template <typename X>
    static X& Var(OBJ_tdst_GameObject* o, int32_t offset) {
        return *reinterpret_cast<X*>(AI_pst_GetInstance(o)->pc_VarsBuffer + offset);
    }
    bool Track2Is(uint32_t key) const {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        if (a == key || a == 0xFFFFFFFFu) return false;
        return AI_pst_GetInstance(camera_)->apst_Tracks[2] == plat::FromEngineAddress(a);
    }
    static MATH_tdst_Vector At(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    // His head, which the view must see for the fight to be seen.
    MATH_tdst_Vector Head() const {
        const MATH_tdst_Vector h = At(hero_);
        return {h.x, h.y, h.z + 1.6f};
    }
    float FromHim(const MATH_tdst_Vector& p) const { return std::hypot(p.x - At(hero_).x, p.y - At(hero_).y); }

    OBJ_tdst_GameObject* hero_ = nullptr;
    OBJ_tdst_GameObject* camera_ = nullptr;
};

TEST_F(SampleCameraViews, TheFightNextToTheGuardGetsTheCombatOrbitCamera) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Begin(display, "guard-fight.input"));
    StepTo(630);
    ASSERT_EQ(Var<int32_t>(hero_, Tarvo_mi_BehaviourState), 10) << "in the fight stance before the guard";
    ASSERT_EQ(Var<int32_t>(camera_, Camera_mi_TargetCount), 1) << "the guard is the camera's target";
    ASSERT_EQ(Var<int32_t>(hero_, Tarvo_mi_CombatView), 1) << "his data switches his combat view on";
    // The stance alone does not ask for the orbit: his swing does.
    ASSERT_FALSE(Track2Is(kCombatOrbit));
    const bool orbit = StepUntil(660, [&] { return Track2Is(kCombatOrbit); });
    ASSERT_TRUE(orbit) << "no combat orbit within 30 frames";
    EXPECT_EQ(Var<int32_t>(camera_, Camera_mi_OrbitActive), 1);
    Step();
    // It orbits 8 + an offset within its limits from the hero.
    const float offset = Var<float>(camera_, Camera_mf_DistanceOffset);
    EXPECT_GE(offset, Var<float>(camera_, Camera_mf_MinDistanceOffset));
    EXPECT_LE(offset, Var<float>(camera_, Camera_mf_MaxDistanceOffset) - 0.2f);
    // The guard struck down, no target is left: the camera goes back.
    EXPECT_TRUE(StepUntil(700, [&] { return !Track2Is(kCombatOrbit); }));
    EXPECT_EQ(Var<int32_t>(camera_, Camera_mi_TargetCount), 0);
}

TEST_F(SampleCameraViews, ButtonSevenGivesTheCloseViewAndAStepEndsIt) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Begin(display, "camera-views.input"));
    StepTo(159);
    ASSERT_NE(Var<uint32_t>(camera_, Camera_mk_CurrentZone), 0u) << "on the quay, in its zone";
    const MATH_tdst_Vector stood = At(hero_);
    // The press: the transition of type 0.
    ASSERT_TRUE(StepUntil(166, [&] { return Track2Is(kTransition); }));
    const int pressed = frame_;
    EXPECT_EQ(Var<int32_t>(camera_, Camera_mi_SubMode), 1);
    // 0.25 s later the close view, at his head.
    ASSERT_TRUE(StepUntil(pressed + 20, [&] { return Track2Is(kCloseView); }));
    EXPECT_GE(frame_ - pressed, 14);
    StepTo(220);
    EXPECT_TRUE(Track2Is(kCloseView));
    const MATH_tdst_Vector head = At(camera_);
    EXPECT_LT(std::hypot(head.x - stood.x, head.y - stood.y), 0.5f);
    EXPECT_GT(head.z, stood.z + 1.0f);
    // One step: back through the transition of type 3.
    ASSERT_TRUE(StepUntil(245, [&] { return Track2Is(kTransition); }));
    EXPECT_EQ(Var<int32_t>(camera_, Camera_mi_TransitionType), Camera_C_Trans_LeaveClose);
    EXPECT_EQ(Var<int32_t>(camera_, Camera_mi_SubMode), 0);
}

// The room an object of the manifest takes, in world axes (its position and
// its box; the objects measured are not turned).
struct Room {
    MATH_tdst_Vector lo, hi;
};
Room RoomOf(const std::vector<samplegame::Section>& manifest, const char* name) {
    const samplegame::Section* s = ObjectNamed(manifest, name);
    if (!s) throw std::runtime_error(std::string("no object ") + name);
    const std::vector<float> p = Floats(*s, "position", 3), b = Floats(*s, "box", 6);
    return {{p[0] + b[0], p[1] + b[1], p[2] + b[2]}, {p[0] + b[3], p[1] + b[4], p[2] + b[5]}};
}
bool Inside(const Room& r, const MATH_tdst_Vector& p) {
    return p.x > r.lo.x && p.x < r.hi.x && p.y > r.lo.y && p.y < r.hi.y && p.z > r.lo.z && p.z < r.hi.z;
}
// Whether the straight line from a to b passes through the room.
bool Hides(const Room& r, const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    const float lo[3] = {r.lo.x, r.lo.y, r.lo.z}, hi[3] = {r.hi.x, r.hi.y, r.hi.z};
    float enter = 0.0f, leave = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float d = to[i] - from[i];
        if (std::fabs(d) < 1e-6f) {
            if (from[i] < lo[i] || from[i] > hi[i]) return false;
            continue;
        }
        float t0 = (lo[i] - from[i]) / d, t1 = (hi[i] - from[i]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    return enter < leave;
}

// The horizontal angle between two directions, 0 to pi.
float Between(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float d = std::atan2(a.y, a.x) - std::atan2(b.y, b.x);
    return std::fabs(std::remainder(d, 6.2831853f));
}

TEST_F(SampleCameraViews, ASwingThatFallsShortBringsTheOrbitWhichKeepsTheGuardInView) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Begin(display, "guard-views.input"));
    OBJ_tdst_GameObject* guard = Guard();
    ASSERT_NE(guard, nullptr);
    const Room gate = RoomOf(manifest_, "HarbourGate");
    const Room house = RoomOf(manifest_, "Warehouse");
    StepTo(645);
    ASSERT_EQ(Var<int32_t>(hero_, Tarvo_mi_BehaviourState), 10) << "in the fight stance two steps from the guard";
    ASSERT_EQ(Var<int32_t>(camera_, Camera_mi_TargetCount), 1);
    ASSERT_FALSE(Track2Is(kCombatOrbit));
    const MATH_tdst_Vector h = At(hero_);
    const MATH_tdst_Vector g = At(guard);
    EXPECT_GT(std::hypot(g.x - h.x, g.y - h.y), 1.5f) << "out of his blade's reach";
    // The swing: within 30 frames of it the orbit runs on track 2.
    ASSERT_TRUE(StepUntil(660, [&] { return Var<int32_t>(hero_, Tarvo_mi_MoveState) == 1101; })) << "no swing";
    const int swing = frame_;
    ASSERT_TRUE(StepUntil(swing + 30, [&] { return Track2Is(kCombatOrbit); })) << "no combat orbit within 30 frames";
    const MATH_tdst_Vector entry = At(camera_);
    // Stick at rest, the framing turns it round him while the guard lives,
    // the guard within the view's cone all the way: in front of the camera
    // and within half a radian of its sight (the view is wider). Turned
    // to where the gate hides him, its view of him is blocked, and 0.75 s
    // later it hands over to its own return, which brings it back in sight
    // of him; nothing else takes the camera.
    float widest = 0.0f;
    int hidden = 0;
    bool returned = false;
    while (frame_ < 880) {
        Step();
        if (Track2Is(kTransition)) {
            ASSERT_EQ(Var<int32_t>(camera_, Camera_mi_TransitionType), Camera_C_Trans_CombatReturn) << frame_;
            if (!returned) {
                EXPECT_NE(hidden, 0) << "returned at frame " << frame_ << " without the gate hiding him";
                EXPECT_GE(frame_ - hidden, 44) << "returned before 0.75 s";
            }
            returned = true;
            continue;
        }
        ASSERT_TRUE(Track2Is(kCombatOrbit)) << "left at frame " << frame_;
        const MATH_tdst_Vector c = At(camera_);
        if (!hidden && !returned && Var<float>(camera_, Camera_mf_BlockedTime) != 0.0f && Hides(gate, c, Head()))
            hidden = frame_;
        const MATH_tdst_Vector sight = Var<MATH_tdst_Vector>(camera_, Camera_mv_Sight);
        const MATH_tdst_Vector to{At(guard).x - c.x, At(guard).y - c.y, 0.0f};
        widest = std::max(widest, Between(sight, to));
    }
    EXPECT_LT(widest, 0.5f) << "the guard left the view";
    EXPECT_TRUE(returned) << "its view of him behind the gate never brought its return";
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mb_Dead), 0);
    ASSERT_TRUE(Track2Is(kCombatOrbit));
    const MATH_tdst_Vector now = At(camera_);
    const MATH_tdst_Vector from{entry.x - h.x, entry.y - h.y, 0.0f};
    const MATH_tdst_Vector to{now.x - h.x, now.y - h.y, 0.0f};
    EXPECT_GT(Between(from, to), 1.0f) << "the framing did not turn it round him";
    const float offset = Var<float>(camera_, Camera_mf_DistanceOffset);
    EXPECT_GE(offset, Var<float>(camera_, Camera_mf_MinDistanceOffset));
    EXPECT_LE(offset, Var<float>(camera_, Camera_mf_MaxDistanceOffset) - 0.2f);
    // At rest, neither the gate nor the warehouse stands between it and him.
    StepTo(900);
    const MATH_tdst_Vector rest = At(camera_);
    EXPECT_LT(std::hypot(rest.x - now.x, rest.y - now.y), 0.01f) << "still turning";
    EXPECT_FALSE(Hides(gate, rest, Head())) << "the gate hides him at " << rest.x << " " << rest.y << " " << rest.z;
    EXPECT_FALSE(Hides(house, rest, Head())) << "the warehouse hides him";
}

// The frames of guard-wall.input: the camera stick up (drawing the camera
// out) from 870, left (turning it round him) from 920, let go at 970.
constexpr int kStickUp = 870, kStickLeft = 920, kStickRests = 970;

TEST_F(SampleCameraViews, PushedBehindTheWarehouseTheOrbitComesBackToWhereItSeesHim) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(BeginWithPad(display, "guard-wall.input"));
    const Room house = RoomOf(manifest_, "Warehouse");
    StepTo(kStickUp - 1);
    ASSERT_TRUE(Track2Is(kCombatOrbit)) << "the orbit films the fight";
    ASSERT_FALSE(Hides(house, At(camera_), Head())) << "before the push it sees him";
    ASSERT_EQ(Var<float>(camera_, Camera_mf_BlockedTime), 0.0f);
    // Steered round him, out and then on behind the warehouse; never into
    // its walls. The first frame its view of him is blocked is noted.
    int blocked = 0;
    auto note_blocked = [&] {
        if (!blocked && Var<float>(camera_, Camera_mf_BlockedTime) != 0.0f) blocked = frame_;
    };
    while (frame_ < kStickRests) {
        Step();
        ASSERT_TRUE(Track2Is(kCombatOrbit)) << "left at frame " << frame_;
        ASSERT_FALSE(Inside(house, At(camera_))) << "in the warehouse at frame " << frame_;
        note_blocked();
    }
    const MATH_tdst_Vector behind = At(camera_);
    ASSERT_TRUE(Hides(house, behind, Head())) << "the stick did not take it behind the warehouse";
    ASSERT_GT(FromHim(behind), 7.0f) << "drawn out";
    EXPECT_GE(frame_ - kStickLeft, 40) << "the turn took its frames";
    // The stick at rest and the view of him blocked for 0.75 s, the orbit
    // hands over to its return.
    const bool back = StepUntil(kStickRests + 90, [&] {
        EXPECT_FALSE(Inside(house, At(camera_))) << "in the warehouse at frame " << frame_;
        if (Track2Is(kTransition)) return true;
        note_blocked();
        return false;
    });
    ASSERT_TRUE(back) << "it stayed behind the warehouse";
    EXPECT_EQ(Var<int32_t>(camera_, Camera_mi_TransitionType), Camera_C_Trans_CombatReturn);
    ASSERT_NE(blocked, 0) << "returned without a blocked view";
    EXPECT_GE(frame_ - blocked, 44) << "returned before 0.75 s";
    // The return done, the orbit films him again, nearer him and where the
    // warehouse does not hide him.
    ASSERT_TRUE(StepUntil(frame_ + 60, [&] { return Track2Is(kCombatOrbit); })) << "the return never ended";
    while (frame_ < 1150) {
        Step();
        ASSERT_TRUE(Track2Is(kCombatOrbit)) << "left at frame " << frame_;
        ASSERT_FALSE(Inside(house, At(camera_))) << "in the warehouse at frame " << frame_;
    }
    const MATH_tdst_Vector now = At(camera_);
    EXPECT_LT(FromHim(now), FromHim(behind) - 2.0f) << "not nearer him";
    EXPECT_FALSE(Hides(house, now, Head())) << "the warehouse hides him from " << now.x << " " << now.y;
}

TEST_F(SampleCameraViews, HisReachIntoTheCloudIsFilmedFromBesideItUntilHisActionChanges) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Begin(display, "guard-views.input"));
    OBJ_tdst_GameObject* cloud = Loaded("GuardCloud");
    ASSERT_NE(cloud, nullptr);
    StepTo(399);
    ASSERT_EQ(Var<int32_t>(camera_, Camera_mi_SequenceRequest), 0);
    const MATH_tdst_Vector before = At(camera_);
    // The press: he turns to the cloud and tells the camera the point he
    // reaches from, 0.8 short of the cloud at his feet' height.
    ASSERT_TRUE(StepUntil(402, [&] { return Var<int32_t>(camera_, Camera_mi_SequenceRequest) == 1; }))
        << "the reach sent the camera nothing";
    const MATH_tdst_Vector h = At(hero_);
    const MATH_tdst_Vector k = At(cloud);
    const float reach = std::hypot(k.x - h.x, k.y - h.y);
    const MATH_tdst_Vector b = Var<MATH_tdst_Vector>(camera_, Camera_mv_SequenceB);
    EXPECT_EQ(Var<int32_t>(camera_, Camera_mi_SequenceKind), 1) << "the reach's parameter is 0";
    EXPECT_NEAR(std::hypot(k.x - b.x, k.y - b.y), 0.8f, 0.05f);
    EXPECT_NEAR(std::hypot(b.x - h.x, b.y - h.y), reach - 0.8f, 0.05f);
    EXPECT_NEAR(b.z, h.z, 0.01f);
    // The view beside the point: 1.75 from it across, 1.2 above it.
    ASSERT_TRUE(StepUntil(406, [&] { return Track2Is(kSequence) && Var<int32_t>(camera_, Camera_mi_SequencePhase) == 2; }))
        << "the view was blocked";
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(hero_);
    const MATH_tdst_Vector c = At(camera_);
    EXPECT_NEAR(std::hypot(c.x - b.x, c.y - b.y), 1.75f, 0.01f);
    EXPECT_NEAR(c.z - b.z, 1.2f, 0.01f);
    // Held while his action lasts, given back when it changes.
    ASSERT_TRUE(StepUntil(440, [&] { return Var<int32_t>(camera_, Camera_mi_SequenceRequest) == 0; }));
    EXPECT_NE(AI_EvalFunc_ACTCurrentActionGet_C(hero_), action) << "given back while his action lasted";
    StepTo(frame_ + 2);
    EXPECT_FALSE(Track2Is(kSequence));
    const MATH_tdst_Vector back = At(camera_);
    EXPECT_LT(std::hypot(back.x - before.x, back.y - before.y), 1.0f) << "given back where it was";
}

// The mean difference of two pictures' pixel channels, 0-255.
double Change(const std::string& a, const std::string& b) {
    double sum = 0.0;
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 54; i < n; ++i) sum += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
    return sum / double(n - 54);
}

// Plays an input script in the shared sample folder and reads the pictures
// it takes at the frames given.
void PlayViews(const char* input, int frames, const std::vector<int>& at, std::vector<std::string>& pictures) {
    SampleFolder& game = SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    for (size_t i = 0; i < at.size(); ++i) std::remove((game / ("Screenshot000" + std::to_string(i) + ".BMP")).c_str());
    std::string list;
    for (int p : at) list += (list.empty() ? "" : ",") + std::to_string(p);
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", std::to_string(frames)},
                                 {"QAR_SCREENSHOT_AT", list},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/" + input}});
    ASSERT_EQ(r.status, 0) << r.output;
    pictures.clear();
    for (size_t i = 0; i < at.size(); ++i) {
        pictures.push_back(game.dir().Read("game/Screenshot000" + std::to_string(i) + ".BMP"));
        ASSERT_GT(pictures.back().size(), 54u + 800u * 600u * 3u - 1u) << "picture " << i;
    }
}

// The game itself under camera-views.input: the pictures before, during
// and after the close view. Filmed from the hero's head the quay looks
// otherwise than from behind him, and the step takes the camera away again.
TEST(SampleCameraViewsRun, TheCloseViewsPicturesComeFromElsewhere) {
    std::vector<std::string> pictures;
    ASSERT_NO_FATAL_FAILURE(PlayViews("camera-views.input", 270, {150, 200, 260}, pictures));
    EXPECT_GT(Change(pictures[0], pictures[1]), 20.0) << "into the close view";
    EXPECT_GT(Change(pictures[1], pictures[2]), 20.0) << "out of it";
}

// The game itself under guard-views.input: the pictures before and in the
// reach's view beside the cloud, and before the swing, in the orbit's turn
// round the fight and in the orbit at rest. Each view films the quay from
// elsewhere than the one before it.
TEST(SampleCameraViewsRun, TheReachAndTheOrbitArePicturedFromTheirOwnPlaces) {
    std::vector<std::string> pictures;
    ASSERT_NO_FATAL_FAILURE(PlayViews("guard-views.input", 890, {390, 408, 645, 668, 880}, pictures));
    EXPECT_GT(Change(pictures[0], pictures[1]), 20.0) << "into the reach's view";
    EXPECT_GT(Change(pictures[2], pictures[3]), 20.0) << "into the orbit";
    EXPECT_GT(Change(pictures[3], pictures[4]), 20.0) << "round the fight";
}

// The game itself under guard-wall.input: the pictures of the orbit at rest
// before the push, behind the warehouse where the stick left it (its wall
// fills the view) and back on the fight after its return.
TEST(SampleCameraViewsRun, TheOrbitBehindTheWarehouseIsPicturedThereAndBackOnTheFight) {
    std::vector<std::string> pictures;
    ASSERT_NO_FATAL_FAILURE(PlayViews("guard-wall.input", 1110, {860, 968, 1100}, pictures));
    EXPECT_GT(Change(pictures[0], pictures[1]), 20.0) << "behind the warehouse";
    EXPECT_GT(Change(pictures[1], pictures[2]), 20.0) << "back on the fight";
}

}  // namespace
}  // namespace sampletest
