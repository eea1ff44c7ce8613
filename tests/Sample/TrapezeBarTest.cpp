// Over the water beside the quay: the swing pole and the trapeze bar. The
// hero's swing and hang moves are his own models' (not built yet): the runs
// here hang him from the bar as those moves would, making him the bar's
// child, and drive the pole with a grip placed beside it. The bar taken goes
// down and its first stage switches the lighthouse lamp on: the lamp's light
// rises out of its lantern. The game itself shows it from the harbour's
// fixed view.

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "GameScripts/LevelContent/IO_TrapezeTrigger.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "GameScripts/LevelContent/SwingPole.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "SampleFolder.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// Where the lamp's light stands shut in its lantern, and how far it rises.
constexpr float kLightShut = 4.7f, kLightRise = 0.8f;
// The bar's height and its drop.
constexpr float kBarUp = 4.2f, kBarDrop = 0.5f;

class SampleTrapeze : public ScriptedHarbour {
protected:
    static MATH_tdst_Vector At(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    static MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(o, &s);
        return s;
    }
    static float Angle(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
        const float d = a.x * b.x + a.y * b.y + a.z * b.z;
        const float n = std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z));
        return std::acos(std::fmin(1.0f, std::fmax(-1.0f, d / n)));
    }
};

TEST_F(SampleTrapeze, TheHeroHangingFromTheBarSwitchesTheLighthouseLampOn) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(100);
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* bar = Loaded("TrapezeBar");
    OBJ_tdst_GameObject* light = Loaded("LighthouseLampLight");
    ASSERT_TRUE(hero && bar && light);
    // The bar waits, registered as something to hang from; the lamp is out.
    int32_t type = 0;
    ObjectRegistry_fn_iGetTypeOfObject(Loaded("ObjectRegistry"), bar, &type);
    EXPECT_EQ(type, IO_TrapezeTrigger_C_RegistryType);
    EXPECT_EQ(Var<int32_t>(bar, IO_TrapezeTrigger_mi_State), 0);
    EXPECT_FLOAT_EQ(At(bar).z, kBarUp);
    EXPECT_FLOAT_EQ(At(light).z, kLightShut);
    StepTo(130);
    EXPECT_FLOAT_EQ(At(light).z, kLightShut) << "nothing but the bar switches it on";

    // He hangs under the bar, its child.
    const MATH_tdst_Vector under{At(bar).x, At(bar).y, At(bar).z - 1.9f};
    AI_EvalFunc_OBJPosSet_C(hero, &under);
    AI_EvalFunc_OBJFatherSet_C(hero, bar);
    Step();
    EXPECT_EQ(Var<int32_t>(bar, IO_TrapezeTrigger_mi_Stage), 0);
    ASSERT_TRUE(StepUntil(frame_ + 50, [&] { return At(light).z >= kLightShut + kLightRise - 1e-4f; }))
        << "the lamp's light stands at " << At(light).z;
    EXPECT_EQ(Var<int32_t>(bar, IO_TrapezeTrigger_mi_State), 3);
    EXPECT_NEAR(At(bar).z, kBarUp - kBarDrop, 1e-4f);
    // Let go (and back on the quay, out of the sea), the bar stays down and
    // the lamp on.
    AI_EvalFunc_OBJFatherDetach_C(hero);
    const MATH_tdst_Vector quay{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(hero, &quay);
    StepTo(frame_ + 60);
    EXPECT_EQ(Var<int32_t>(bar, IO_TrapezeTrigger_mi_State), 3);
    EXPECT_NEAR(At(light).z, kLightShut + kLightRise, 1e-4f);
}

TEST_F(SampleTrapeze, TheSwingPoleLeansTowardsItsGripAndSpringsBackToRest) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    OBJ_tdst_GameObject* pole = Loaded("SwingPole");
    ASSERT_NE(pole, nullptr);
    // At rest it sticks out over the sea.
    const MATH_tdst_Vector rest = Var<MATH_tdst_Vector>(pole, SwingPole_mv_Axis);
    EXPECT_NEAR(rest.y, -1.0f, 1e-5f);
    EXPECT_LT(Angle(SightOf(pole), rest), 1e-5f);
    // A grip 1.2 out along it and 3 to its side: the bend eases in to the
    // full 5 degrees.
    const MATH_tdst_Vector p = At(pole);
    const MATH_tdst_Vector grip{p.x + 3.0f, p.y - 1.2f, p.z - 1.0f};
    for (int i = 0; i < 180; ++i) {
        Step();
        SwingPole_fn_UpdateSwing(pole, &grip);
    }
    EXPECT_NEAR(Angle(SightOf(pole), rest), 0.0872665f, 1e-3f);
    EXPECT_GT(SightOf(pole).x, 0.0f) << "it leans towards the grip";
    // Let go: half a second of wobble ends exactly at rest.
    SwingPole_fn_StartSwing(pole);
    StepTo(frame_ + 40);
    const MATH_tdst_Vector back = SightOf(pole);
    EXPECT_EQ(back.x, rest.x);
    EXPECT_EQ(back.y, rest.y);
    EXPECT_EQ(back.z, rest.z);
}

// The harbour's fixed view, and the same with the hero hanging from the bar
// from the start, its child. His own moves do not hold a bar yet: he lets go
// at once and drops into the sea under it, and the sea puts him back on the
// quay (its fade darkens the view for a while); the bar taken before he let
// go has switched the lamp on for good.
bool FixedView(std::string& tarvo) { return StillCamera(tarvo); }
bool FixedViewHeroOnTheBar(std::string& tarvo) {
    if (!StillCamera(tarvo)) return false;
    const size_t hero = tarvo.find("[object 0xCC000431]");
    if (hero == std::string::npos) return false;
    const std::string identity = "identity = BaseObject HasInitialMatrix";
    const std::string place = "position = 0 0 0\n";
    const size_t i = tarvo.find(identity, hero), p = tarvo.find(place, hero);
    if (i == std::string::npos || p == std::string::npos || tarvo.find("\n[", hero) < p) return false;
    tarvo.replace(p, place.size(), "father = 0x04002501\nlocal = 0 0 -1.9\n");
    tarvo.replace(i, identity.size(), "identity = BaseObject Hierarchy HasInitialMatrix");
    return true;
}

// Pixels of the lamp's yellow above the lantern in the picture of the
// world's 240th frame, once the hero dropped from the bar is back on the
// quay and the view bright again (the lantern's top stands near (630, 170)).
int LampPixels(bool (*edit)(std::string&), std::string* note) {
    SampleFolder game(edit);
    if (!game.Built()) {
        *note = game.output();
        return -1;
    }
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r = testsupport::RunProcess(
        game / "TarvoOfOstrel", {}, game.path(),
        {{"QAR_HEADLESS", "1"}, {"QAR_FRAMES", "250"}, {"QAR_SCREENSHOT_AT", "240"}, {"QAR_RUNTIME_DIR", runtime.path()}});
    if (r.status != 0) {
        *note = r.output;
        return -1;
    }
    const std::string bmp = game.dir().Read("game/Screenshot0000.BMP");
    if (bmp.size() < 54 + 800u * 600u * 3u) {
        *note = "no picture";
        return -1;
    }
    uint32_t offset = 0;
    std::memcpy(&offset, bmp.data() + 10, 4);
    int n = 0;
    for (int y = 40; y < 200; ++y) {
        for (int x = 520; x < 760; ++x) {
            // Rows bottom up, blue green red.
            const auto* px = reinterpret_cast<const uint8_t*>(bmp.data()) + offset + (599 - y) * 2400 + x * 3;
            if (px[2] > 140 && px[1] > 120 && px[0] < 70) ++n;
        }
    }
    return n;
}

TEST(SampleTrapezeRun, TheFixedViewShowsTheLampLitOnlyOnceTheBarIsTaken) {
    std::string note;
    const int dark = LampPixels(FixedView, &note);
    ASSERT_GE(dark, 0) << note;
    const int lit = LampPixels(FixedViewHeroOnTheBar, &note);
    ASSERT_GE(lit, 0) << note;
    EXPECT_LT(dark, 20) << "the lamp is out while nobody takes the bar";
    EXPECT_GT(lit, 2000) << "the lamp's light above its lantern";
}

}  // namespace
}  // namespace sampletest
