// The companion's shot at the practice post, a training dummy of the quay:
// its model is one the director knows by its key and gives a life of 100,
// and its script lists it among the enemies (group 1 of the registry). Once
// she has followed the hero up the ladder onto the raised quay and is let
// fight, she chooses the post, of the enemies she can see the one farthest
// aside from the hero, turns round to it (it is behind her as she steps off
// the ladder), aims and fires a missile: a copy of her missile template told
// its flight by the launch message, her shot's sound playing on it.
//
// The case is drawn as the game draws, on the window's display through the
// renderer, and the launch is taken by the game's own screenshot: the
// missile copy has no visual of its own (nothing flies it yet), so the
// picture shows her, facing the camera as she shoots at the post behind it.
// The device's mix is captured as a run's QAR_AUDIO_CAPTURE is, and her
// shot's tone is heard in it from the launch on.

#include <cmath>
#include <vector>

#include <SDL.h>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Companion/NALmodelLayout.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "SampleFolder.h"
#include "SoundOnHarbour.h"
#include "Sound/SoundTestSupport.h"
#include "SoundBankWriter.h"

namespace sampletest {
namespace {

class SampleCompanionShot : public SoundOnHarbour {
protected:
    // The sound clock held still: what plays is read from the sound
    // engine's instances. The device's mix is captured too.
    SampleCompanionShot() : SoundOnHarbour(SoundClock::Held, Capture::On) {}

    // The capture is whole once the sound is closed: the shot is heard in
    // it from the launch on, and not before.
    void TearDown() override {
        SoundOnHarbour::TearDown();
        if (launch_ < 0) return;
        const std::vector<int16_t> sound = Captured();
        const size_t per_frame = plat::audio::kOutputRate / 60, tenth = 4410;
        const size_t launch = size_t(launch_ - mixed_from_) * per_frame / tenth;
        ASSERT_GT(sound.size() / 2, (launch + 3) * tenth) << "the capture ends before the shot's";
        KeepCapture("companion-shot");
        // She stands a few metres off, under the harbour's music: her shot is
        // heard well under a tone's strength beside the listener.
        const std::vector<size_t> heard = TenthsWithTone(sound, qartools::kCompanionShotHz, 3000.0, 150);
        ASSERT_FALSE(heard.empty()) << "her shot is not heard";
        EXPECT_GE(heard.front() + 1, launch) << "a shot is heard before hers";
        EXPECT_LE(heard.back(), launch + 3) << "her shot goes on past its fifth of a second";
    }
    int mixed_from_ = 0;  // the first frame whose sound the device mixed
    int launch_ = -1;     // the frame of the launch

    // The launch messages waiting in the generated objects of the world,
    // with the objects they wait in.
    static std::vector<std::pair<OBJ_tdst_GameObject*, AI_Message>> Launches() {
        std::vector<std::pair<OBJ_tdst_GameObject*, AI_Message>> found;
        WOR_tdst_World* w = WOR_gpst_CurrentWorld;
        if (!w) return found;
        for (TAB_tdst_PFElem* e = w->st_AllWorldObjects.p_Table; e < w->st_AllWorldObjects.p_NextElem; ++e) {
            auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
            if (TAB_IsFreeSlot(o) || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) continue;
            for (int i = 0; i < AI_EvalFunc_MSGCount_C(o); ++i) {
                const AI_Message* m = AI_EvalFunc_MSGGet_C(o, i);
                if (m->i_Type == 2 && m->i_Id == 500) found.push_back({o, *m});
            }
        }
        return found;
    }
    // The shot's sound playing on `o`.
    static bool ShotPlaysOn(OBJ_tdst_GameObject* o) {
        const SND_tdst_BinEvent* shot = RUXA_ResolveEvent(qartools::kCompanionEventShot);
        if (!shot) return false;
        for (SND_tdst_Instance* i = SND_fn_pFirstInstance(); i; i = i->pNext)
            if (i->pEvent == shot && i->lObject == RUXA_SoundObject(o) && SND_fn_bIsInstancePlaying(i->hHandle))
                return true;
        return false;
    }
};

TEST_F(SampleCompanionShot, OnTheRaisedQuaySheShootsAtTheTrainingDummy) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    ASSERT_NO_FATAL_FAILURE(StartOnScreen());
    ASSERT_NO_FATAL_FAILURE(PlayWholeFrames());
    mixed_from_ = frame_;
    ASSERT_TRUE(RUXA_IsSoundOn());
    OBJ_tdst_GameObject* her = Loaded("Companion");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* dummy = Loaded("PracticePost");
    OBJ_tdst_GameObject* director = Loaded("ActorDirector");
    ASSERT_NE(her, nullptr);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(dummy, nullptr);
    ASSERT_NE(director, nullptr);
    ASSERT_NE(RUXA_ResolveEvent(qartools::kCompanionEventShot), nullptr) << "the harbour bank has no shot";
    int32_t life = 0;
    ActorDirector_fn_iGetActorLife(director, &life, dummy);
    EXPECT_EQ(life, 100) << "the director gives the dummy no life";
    ASSERT_NO_FATAL_FAILURE(PlayInput("companion-ladder.input"));

    // She follows him up the ladder and stands beside him on the raised quay.
    const bool beside = StepUntil(2600, [&] {
        const MATH_tdst_Vector& n = her->pst_Matrices[0].T;
        const MATH_tdst_Vector& h = hero->pst_Matrices[0].T;
        const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(her);
        return n.y > 10.0f && std::fabs(n.z - 2.3f) < 0.05f && a != 43 && a != 44 &&
               std::hypot(n.x - h.x, n.y - h.y) < 3.75f;
    });
    ASSERT_TRUE(beside) << "she is at " << her->pst_Matrices[0].T.x << " " << her->pst_Matrices[0].T.y << " "
                        << her->pst_Matrices[0].T.z;
    EXPECT_NE(Var<int32_t>(her, Nalith_mi_State), 5) << "she fights before she may";
    EXPECT_TRUE(Launches().empty());

    // Let fight, she fires within 10 s.
    Nalith_fn_SetCombatAllowed(her, 1);
    const int allowed = frame_;
    bool sounded = false, turned = false, drew = false;
    int32_t aimed = 0;  // the last aiming move before the shot
    const bool shot = StepUntil(allowed + 600, [&] {
        const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(her);
        turned = turned || a == 29;
        drew = drew || a == 28 || a == 31 || a == 83;
        const auto launches = Launches();
        if (launches.empty()) {
            if (a >= 110 && a <= 113) aimed = a;
            return false;
        }
        sounded = ShotPlaysOn(launches.front().first);
        launch_ = frame_;
        return true;
    });
    ASSERT_TRUE(shot) << "no missile within 10 s; state " << Var<int32_t>(her, Nalith_mi_State) << " sub "
                      << Var<int32_t>(her, Nalith_mi_SubState) << " target "
                      << Var<uint32_t>(her, Nalith_mk_CombatTarget);
    EXPECT_TRUE(turned) << "she did not turn round to the dummy behind her";
    // Her weapon drawn, held aimed, and fired with the shot of that aim.
    EXPECT_TRUE(drew) << "she did not draw";
    ASSERT_NE(aimed, 0) << "she did not aim";
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(her), aimed + 10);
    const AI_Message m = Launches().front().second;
    EXPECT_EQ(Var<uint32_t>(her, Nalith_mk_CombatTarget), plat::ToEngineAddress(dummy));
    EXPECT_EQ(m.pst_Sender, her);
    EXPECT_EQ(m.pst_Object2, dummy);
    // Aimed at the dummy's place, a metre up.
    const MATH_tdst_Vector& d = dummy->pst_Matrices[0].T;
    EXPECT_NEAR(m.st_Vector2.x, d.x, 0.05f);
    EXPECT_NEAR(m.st_Vector2.y, d.y, 0.05f);
    EXPECT_NEAR(m.st_Vector2.z, d.z + 1.0f, 0.05f);
    // Some 16 m away: the speed of a shot under 20 m.
    EXPECT_EQ(m.st_Vector1.x, 30.0f);
    EXPECT_TRUE(sounded) << "her shot's sound does not play on the missile";

    // The picture of the launch: her body, dark against the harbour wall
    // behind her, where her head and chest are projected; the same frame
    // drawn again without her shows the wall there, and nothing else moves.
    Screenshot launch, without;
    ASSERT_TRUE(TakeScreenshot("companion-shot", launch)) << "no screenshot of the launch";
    MATH_tdst_Vector feet = her->pst_Matrices[0].T, head = feet, at_feet{}, at_head{};
    head.z += 1.7f;
    AI_EvalFunc_VIEWScreenProject_C(0, &feet, &at_feet);
    AI_EvalFunc_VIEWScreenProject_C(0, &head, &at_head);
    ASSERT_TRUE(at_feet.x > 0.1f && at_feet.x < 0.9f && at_head.y > 0.1f && at_feet.y < 0.9f)
        << "she is not in the camera's view: " << at_feet.x << " " << at_feet.y;
    const auto x = static_cast<uint32_t>(at_feet.x * 800.0f);
    const auto top = static_cast<uint32_t>(at_head.y * 600.0f) + 6;
    const auto waist = static_cast<uint32_t>((at_head.y + at_feet.y) * 300.0f);
    EXPECT_GT(launch.Dark(x - 8, top, x + 8, waist), 0.8) << "she is not drawn where she stands";
    her->uc_ExtraFlags |= OBJ_C_ExtraFlag_SkipDisplay;
    ENG_DisplayCallback(ENG_gh_MainWindow, ENG_gpst_MainDisplay);
    her->uc_ExtraFlags &= ~OBJ_C_ExtraFlag_SkipDisplay;
    ASSERT_TRUE(TakeScreenshot("companion-shot-without-her", without));
    EXPECT_LT(without.Dark(x - 8, top, x + 8, waist), 0.1) << "something else stands where she does";
    EXPECT_GT(launch.Change(without, x - 8, top, x + 8, waist), 0.8);
    EXPECT_LT(launch.Change(without, 0, 0, 800, 600, 2), 0.05) << "the second picture is not of the same frame";

    // Half a second more, for the shot's sound to be mixed (TearDown reads it).
    StepTo(frame_ + 30);
}

}  // namespace
}  // namespace sampletest
