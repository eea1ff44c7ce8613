// The harbour guard fights the hero. Under the sample's input script
// (guard-strike.input) he walks up the quay toward it and stands a few
// steps short of it: it comes at him, stops at the attacking place of his
// ring (slot 0, north of him) within its reach, and stands there on guard,
// swinging its blade at him now and then. Each swing holds the blade out
// for a few frames; the blade that meets him takes 10 of his life, and he
// answers the blow with his hurt.

#include <cmath>
#include <cstring>
#include <utility>

#include <SDL.h>

#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainTracks.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "Interim/StandIns.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

class SampleGuardStrike : public ScriptedHarbour {
protected:
    void SetUp() override {
        Interim_StandInReset();
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        Interim_StandInReset();
    }
    template <typename T>
    static T Var(OBJ_tdst_GameObject* o, int32_t offset) {
        T v{};
        const AI_Instance* ai = AI_pst_GetInstance(o);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static bool Swinging(OBJ_tdst_GameObject* guard) {
        const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(guard);
        return a >= 10 && a <= 12;
    }
};

TEST_F(SampleGuardStrike, ItTakesItsPlaceBeforeHimAndItsBladeReachesHim) {
    // The pad the script plays is plugged in before the input manager looks
    // for pads.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    PC_CreateMainWindow();
    ASSERT_NE(PC_gh_MainWnd, nullptr);
    PC_CreateDataPack("QARData");
    ASSERT_TRUE(PC_GetDataPack()->IsOpen());
    plat::input::InputScript script;
    ASSERT_TRUE(plat::input::LoadInputScript(ManifestDir() + "/guard-strike.input", script));
    ASSERT_TRUE(script.notes.empty());
    plat::input::PlayInputScript(std::move(script));
    PCTimer_UpdateWithMeasured(clock_);
    INO_InitInput(PC_gh_MainWnd);
    struct InputOff {
        ~InputOff() {
            INO_CloseInput();
            PC_DestroyDataPack();
            PC_DestroyMainWindow();
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
    } input_off;
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* guard = Loaded("HarbourGuard");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* director = Loaded("ActorDirector");
    for (OBJ_tdst_GameObject* o : {guard, hero, director}) ASSERT_NE(o, nullptr);
    const MATH_tdst_Vector& h = hero->pst_Matrices[0].T;
    const MATH_tdst_Vector& g = guard->pst_Matrices[0].T;
    auto distance = [&] { return std::hypot(h.x - g.x, h.y - g.y); };
    const uint32_t guard_ref = plat::ToEngineAddress(guard);

    // He stands a few steps short of it, in its sight: it comes for him.
    ASSERT_TRUE(StepUntil(520, [&] { return Var<uint32_t>(guard, EnemyBrain_mo_Target) != 0; })) << "it never saw him";
    StepTo(520);
    EXPECT_GT(distance(), 2.0f);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 100);

    // It stops at its place before him, in its reach and out of his body,
    // holds the attacking place of his ring and stands on guard (action 16),
    // having seen him (state bit 0x1000), which makes it ready to strike.
    ASSERT_TRUE(StepUntil(620, [&] { return AI_EvalFunc_ACTCurrentActionGet_C(guard) == 16; }))
        << "it never stood on guard";
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_LayoutSlot), 0);
    EXPECT_EQ(Var<uint32_t>(director, ActorDirector_SlotOffset(ActorDirector_mak_SlotHolder, 0, 0)), guard_ref);
    EXPECT_NE(Var<int32_t>(guard, EnemyBrain_mi_StateFlags) & 0x1000, 0);
    EXPECT_GT(distance(), 1.0f);
    EXPECT_LT(distance(), 2.0f);

    // From then on it keeps that place, without circling him: each frame of
    // the next ten seconds it holds slot 0 within a hand's width of where it
    // stopped.
    const MATH_tdst_Vector place = g;
    int blows = 0, open_frames = 0;
    bool was_open = false;
    const int until = frame_ + 600;
    while (frame_ < until) {
        const int32_t life = Var<int32_t>(hero, Tarvo_mi_Life);
        Step();
        SCOPED_TRACE(frame_);
        ASSERT_EQ(Var<int32_t>(guard, EnemyBrain_mi_LayoutSlot), 0);
        ASSERT_LT(std::hypot(g.x - place.x, g.y - place.y), 0.1f);
        // The blade is out only while it swings, and a blow lands only then.
        const bool open = Var<int32_t>(guard, EnemyBrain_mab_WeaponActive_Data) != 0;
        if (open) {
            ++open_frames;
            EXPECT_TRUE(Swinging(guard));
        }
        const int32_t now = Var<int32_t>(hero, Tarvo_mi_Life);
        if (now != life) {
            // A blow takes 10 of his life, once a swing, and he answers it
            // with his hurt.
            EXPECT_EQ(now, life - 10);
            EXPECT_TRUE(was_open || open) << "a blow without the blade out";
            ++blows;
            EXPECT_EQ(Var<uint32_t>(guard, EnemyBrain_ai_HitHistory_Data), plat::ToEngineAddress(hero));
        }
        was_open = open;
    }
    EXPECT_GT(open_frames, 0);
    EXPECT_GE(blows, 3) << "ten seconds before it, of which it swings every two or three";
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 100 - 10 * blows);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_Life), 20) << "he never struck back";
}

}  // namespace
}  // namespace sampletest
