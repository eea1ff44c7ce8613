// The sample's animated lever: its arm, the one bone of its skeleton, rocks
// by its action kit once the world list is in; the rewind recorder gives back
// where the cart stood and what the lever played a second earlier.

#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include <SDL.h>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCwindow.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Input/Input.h"
#include "Sound/SoundTestSupport.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/Kernel.h"
#include "HarbourInProcess.h"
#include "SampleFolder.h"
#include "fixtures/RecordingDriver.h"

namespace sampletest {
namespace {

using samplegame::Section;
using Mgr = EventTrackPlayerManager;

constexpr float kPi = 3.14159265f;

// The harbour from the universe's start, with dynamic loading (from the
// streams) and without (from the archive).
class SampleLever : public testing::TestWithParam<bool>, protected HarbourInProcess {
protected:
    void SetUp() override { OpenHarbour(GetParam()); }
    void TearDown() override { CloseHarbour(); }

    // The arm's tilt about the lever's x axis, in degrees, from its matrix
    // under the lever.
    static float Tilt(const MATH_tdst_Matrix& m) { return std::atan2(m.Jz, m.Jy) * 180.0f / kPi; }
};

// The rocking animation's keys: 0, 30, 0 and -30 degrees, 30 frames apart,
// the last turning back to the first.
float RockingTilt(float seconds) {
    const float keys[] = {0.0f, 30.0f, 0.0f, -30.0f, 0.0f};
    float frames = std::fmod(seconds * 60.0f, 120.0f);
    const int k = static_cast<int>(frames / 30.0f);
    const float t = (frames - 30.0f * static_cast<float>(k)) / 30.0f;
    return keys[k] + (keys[k + 1] - keys[k]) * t;
}

TEST_P(SampleLever, TheArmRocksAndTheRecorderGivesTheCartAndTheLeverBack) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* lever = Loaded("GateLever");
    OBJ_tdst_GameObject* cart = Loaded("Cart");
    ASSERT_NE(lever, nullptr);
    ASSERT_NE(cart, nullptr);

    // The lever took over its skeleton: a copy of the arm as its one bone,
    // named by the bone table and shown; the model stays hidden.
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(lever);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->pst_ActionKit, nullptr);
    EXPECT_EQ(d->pst_ActionKit->uw_NbActions, 2);
    ASSERT_NE(d->pst_Group, nullptr);
    ASSERT_EQ(GRP_ul_GetNbEntries(d->pst_Group), 1u);
    OBJ_tdst_GameObject* model = Loaded("LeverArm");
    OBJ_tdst_GameObject* arm = GRP_GetObjectByIndex(d->pst_Group, 0);
    ASSERT_NE(arm, nullptr);
    EXPECT_NE(arm, model);
    EXPECT_EQ(ANI_GetBoneObject(lever, 0), arm);
    EXPECT_NE(model->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    EXPECT_EQ(arm->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(arm);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->pst_Father, lever);
    EXPECT_NEAR(link->st_LocalMatrix.T.z, 0.2f, 1e-5f);
    // Its activation set action 0, the rocking.
    EXPECT_EQ(d->uw_CurrentAction, 0);
    EXPECT_NE(d->uw_Flags & ANI_C_Flag_LayerActive, 0);

    // 150 frames of 1/60 s: 2.5 s of rocking on top of what the first frames
    // played. The arm stands where the keys put it at the layer's time.
    for (int i = 0; i < 150; ++i) Frame(16667);
    ANI_tdst_Layer* l0 = ANI_Layer(d, 0);
    ASSERT_NE(l0, nullptr);
    float time = 0;
    EVE_TrackListGetTime(ANI_ChannelList(&l0->dst_Channels[0]), 0, &time, nullptr);
    EXPECT_NEAR(time, 0.5f, 2.0f / 60.0f);  // 2.5 s into a 2 s loop
    EXPECT_NEAR(Tilt(link->st_LocalMatrix), RockingTilt(time), 0.05f);
    EXPECT_GT(Tilt(link->st_LocalMatrix), 25.0f);
    // Drawn with the lever: its world matrix is the lever's times its own.
    // (The skeleton pass places the bones of what the display saw last: the
    // lever is taken as seen, whatever earlier frames looked at.)
    lever->ul_StatusFlags &= ~uint32_t{OBJ_C_StatusFlag_Looked};
    ANI_UpdateWorldSkeletons(WOR_GetSuperWorld());
    const MATH_tdst_Matrix& at = arm->pst_Matrices[0];
    EXPECT_NEAR(at.T.x, lever->pst_Matrices[0].T.x, 1e-4f);
    EXPECT_NEAR(at.T.z, lever->pst_Matrices[0].T.z + 0.2f, 1e-4f);
    EXPECT_NEAR(Tilt(at), Tilt(link->st_LocalMatrix), 0.05f);

    // Recording from here (as the scripts' rewind functions start it), 3 s
    // in frames of 20 ms; the lever is pulled 2.5 s in.
    ASSERT_NE(Mgr::FindPlayer(lever), nullptr);
    ASSERT_NE(Mgr::FindPlayer(cart), nullptr);
    EXPECT_EQ(Mgr::FindPlayer(lever)->ul_Flags,
              uint32_t{EVE_C_Player_Action | EVE_C_Player_Position | EVE_C_Player_Rotation});
    EXPECT_EQ(Mgr::FindPlayer(cart)->ul_Flags, uint32_t{EVE_C_Player_Position | EVE_C_Player_Rotation});
    if (!Mgr::IsRecording()) Mgr::StartRecording();
    Mgr::Restart();
    ASSERT_TRUE(Mgr::IsRecording());
    // The ring sample that new players ask for, taken at the start: the
    // ring's half-second slots then end on whole seconds from here.
    TIM_gull_FrameDelta = 0;
    Mgr::Update();
    std::map<uint64_t, MATH_tdst_Vector> cart_at;
    ANI_tdst_Data rocking{};
    for (int i = 0; i < 150; ++i) {
        if (i == 125) {
            rocking = *d;
            ACT_SetAction(lever, static_cast<int>(0x80000000u), 0, nullptr);
        }
        Frame(20000);
        cart_at[TIM_gull_CurrentTime] = cart->pst_Matrices[0].T;
    }
    // The pull, asked for as action 0 again, plays first: action 1 with
    // action 0 to come.
    EXPECT_EQ(d->uw_CurrentAction, 1);
    EXPECT_EQ(d->uw_NextAction, 0);
    const uint64_t end = TIM_gull_CurrentTime;

    Mgr::StartRewind();
    ASSERT_TRUE(Mgr::IsRewinding());
    int steps = 0;
    while (Mgr::IsRewinding() && steps < 200) {
        Frame(20000);
        if (++steps == 26) Mgr::AdvanceRewindPhase();  // stop at the next slot boundary
    }
    ASSERT_FALSE(Mgr::IsRewinding());
    ASSERT_EQ(TIM_gull_CurrentTime, end - 1000000);
    // Within what the recorder's millisecond durations keep.
    const MATH_tdst_Vector& then = cart_at.at(TIM_gull_CurrentTime);
    EXPECT_NEAR(cart->pst_Matrices[0].T.x, then.x, 1e-2f);
    EXPECT_NEAR(cart->pst_Matrices[0].T.y, then.y, 1e-2f);
    // Where it stood moved on in that second: the check can tell.
    const MATH_tdst_Vector& last = cart_at.at(end);
    EXPECT_GT(std::fabs(last.x - then.x) + std::fabs(last.y - then.y), 0.5f);
    // The lever rocks again, in the action state it had before the pull.
    EXPECT_EQ(d->uw_CurrentAction, 0);
    EXPECT_EQ(d->uc_CurrentItem, rocking.uc_CurrentItem);
    EXPECT_EQ(d->uw_NextAction, rocking.uw_NextAction);
    EXPECT_EQ(d->ul_PendingTransition, rocking.ul_PendingTransition);
    EXPECT_EQ(d->uw_Flags & ANI_C_Flag_Blending, 0);
}

// With sound on over the game's own packs (on the stepped audio clock), a
// press of pad button 0 pulls the arm, asked for as action 0 again: the pull
// plays, then the rocking comes back; and the bell rings on the sea gate.
TEST_P(SampleLever, APressPullsTheArmAndRingsTheBellOnTheGate) {
    soundtest::SoundFolder::Reset();
    snd::ResetResourcesForTests();
    snd::ResetManagerForTests();
    ruxa::ResetForTests();
    static uint64_t ticks;
    ticks = 1000;
    snd::SetTimerCounter([] { return ticks; }, 65536);
    plat::audio::UseSteppedClock(true);
    struct SoundOff {
        ~SoundOff() {
            RUXA_CloseSound();
            WOR_gul_ListBankSetKey = BIG_C_InvalidKey;  // its banks went with the sound
            ruxa::ResetForTests();
            soundtest::SoundFolder::Reset();
            snd::ResetLocksForTests();
            plat::audio::UseSteppedClock(false);
            snd::SetTimerCounter(nullptr, 0);
            RUXA_gb_SoundOn = 0;
        }
    } sound_off;
    RUXA_InitSound();
    ASSERT_TRUE(RUXA_IsSoundOn());

    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    PC_CreateMainWindow();
    ASSERT_NE(PC_gh_MainWnd, nullptr);
    INO_InitInput(PC_gh_MainWnd);
    struct InputOff {
        ~InputOff() {
            INO_CloseInput();
            PC_DestroyMainWindow();
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
    } input_off;
    auto key = [](bool down) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(plat::input::KeyCodeToScancode(57));  // Space
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* lever = Loaded("GateLever");
    OBJ_tdst_GameObject* gate = Loaded("SeaGate");
    ASSERT_NE(lever, nullptr);
    ASSERT_NE(gate, nullptr);
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(lever);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->uw_CurrentAction, 0);
    const SND_tdst_BinEvent* bell = RUXA_ResolveEvent(0x00A10003);
    ASSERT_NE(bell, nullptr);
    auto bell_on_gate = [&]() {
        for (SND_tdst_Instance* i = SND_fn_pFirstInstance(); i; i = i->pNext) {
            if (i->pEvent == bell && i->lObject == RUXA_SoundObject(gate) && SND_fn_bIsInstancePlaying(i->hHandle)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(bell_on_gate());

    ENG_pfn_EngineUpdate = ENG_UpdateWorlds;
    key(true);
    ENG_OneFrame();
    key(false);
    ENG_OneFrame();
    ENG_pfn_EngineUpdate = nullptr;
    EXPECT_EQ(d->uw_CurrentAction, 1);
    EXPECT_EQ(d->uw_NextAction, 0);
    EXPECT_TRUE(bell_on_gate());

    // The pull lasts 61 sixtieths; then the rocking, blended in over 12.
    int frames = 0;
    while (d->uw_CurrentAction != 0 && frames < 120) {
        Frame(16667);
        ++frames;
    }
    EXPECT_LE(frames, 62);
    EXPECT_EQ(d->uw_CurrentAction, 0);
    EXPECT_EQ(d->uw_NextAction, ANI_C_NoAction);
    EXPECT_NE(d->uw_Flags & ANI_C_Flag_Blending, 0);
    for (int i = 0; i < 14; ++i) Frame(16667);
    EXPECT_EQ(d->uw_Flags & ANI_C_Flag_Blending, 0);
}

// The way behind the sea gate leads to the second list ("Lighthouse rock"):
// the hero standing in its map-change trigger has the game state change to
// it three frames later, within the world frames of a headless run (600
// pictures at 60 a second, the 75 of the logo movies among them); without
// him there the list stays. Only the first list loads on the main thread
// and logs its line; with dynamic loading, as the game runs, the loader
// thread loads the second one and no line is logged for it.
TEST_P(SampleLever, TheHeroBehindTheSeaGateTakesTheUniverseToTheLighthouseList) {
    const bool dynamic = GetParam();
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_EQ(Loaded("Beacon"), nullptr);
    int frame = 0;
    for (; frame < 60; ++frame) Frame(16667);
    ASSERT_EQ(Loaded("Beacon"), nullptr) << "no switch while the hero stays on the quay";
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_NE(hero, nullptr);
    const MATH_tdst_Vector way{-8.0f, 3.2f, 0.0f};
    const int placed = frame;
    while (!Loaded("Beacon") && frame < 600 - 75) {
        if (OBJ_tdst_GameObject* h = Loaded("Hero"); h && frame - placed < 3) AI_EvalFunc_OBJPosSet_C(h, &way);
        Frame(16667);
        ++frame;
    }
    ASSERT_NE(Loaded("Beacon"), nullptr) << "no switch in " << frame << " frames";
    EXPECT_GE(frame - placed, 3) << "the change waits three frames";
    if (dynamic) {
        ASSERT_NE(WOR_gpst_Loader, nullptr);
        EXPECT_EQ(WOR_gpst_Loader->ul_MergedKey, 0x02000011u);
    }

    const std::string log = game_.dir().Read("game/QAR.LOG");
    const std::string first = "===========================Loading WOL: 0XB015CEA===========================";
    const std::string second = "===========================Loading WOL: 0X2000011===========================";
    const size_t at = log.find(first);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(first, at + 1), std::string::npos) << log;
    const size_t then = log.find(second);
    if (dynamic) {
        EXPECT_EQ(then, std::string::npos) << log;
    } else {
        ASSERT_NE(then, std::string::npos) << log;
        EXPECT_GT(then, at);
        EXPECT_EQ(log.find(second, then + 1), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(DynamicLoading, SampleLever, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Streams" : "Archive"; });

}  // namespace
}  // namespace sampletest
