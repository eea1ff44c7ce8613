// The harbour's camera in play: with no zone of its own it circles the hero
// as the orbit camera, and the pad's camera stick, played by the sample's
// input script through the input layer's device path, turns it round him.

#include <cmath>
#include <cstring>

#include <SDL.h>

#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMorbit.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"

namespace sampletest {
namespace {

constexpr double kPi = 3.14159265358979;

// The frames of data/sample/camera-orbit.input: the right stick full right
// from 300 to 330, X (pad button 10) down at 390.
constexpr int kStickOn = 300, kStickOff = 330, kRecentre = 390;

class SampleCamera : public ScriptedHarbour {
protected:
    template <typename T>
    T& Var(AI_Instance* ai, int32_t offset) const {
        return *reinterpret_cast<T*>(ai->pc_VarsBuffer + offset);
    }
    // Where the camera stands round the hero, seen from above.
    double Bearing() const {
        const MATH_tdst_Vector& c = camera_->pst_Matrices[0].T;
        const MATH_tdst_Vector& h = hero_->pst_Matrices[0].T;
        return std::atan2(c.y - h.y, c.x - h.x);
    }
    double HorizontalDistance() const {
        const MATH_tdst_Vector& c = camera_->pst_Matrices[0].T;
        const MATH_tdst_Vector& h = hero_->pst_Matrices[0].T;
        return std::hypot(c.x - h.x, c.y - h.y);
    }

    OBJ_tdst_GameObject* hero_ = nullptr;
    OBJ_tdst_GameObject* camera_ = nullptr;
};

TEST_F(SampleCamera, TheOrbitCameraCirclesTheHeroAndTheRightStickTurnsIt) {
    // The scripted pad exists before the input manager starts, so that the
    // sample's gamepad description (from the data pack) binds its sticks.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    plat::input::InputScript script;
    ASSERT_TRUE(plat::input::LoadInputScript(ManifestDir() + "/camera-orbit.input", script));
    ASSERT_TRUE(script.notes.empty());
    plat::input::PlayInputScript(std::move(script));
    PC_CreateDataPack("QARData");
    PC_CreateMainWindow();
    ASSERT_NE(PC_gh_MainWnd, nullptr);
    INO_InitInput(PC_gh_MainWnd);
    struct InputOff {
        ~InputOff() {
            INO_CloseInput();
            PC_DestroyMainWindow();
            PC_DestroyDataPack();
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
    } input_off;
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    const samplegame::Section* placed = ObjectNamed(manifest_, "HarbourCamera");
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(KeyOf(*placed), 0xCC000403u);
    hero_ = Loaded("Hero");
    camera_ = Loaded("HarbourCamera");
    OBJ_tdst_GameObject* manager = Loaded("CameraManager");
    ASSERT_TRUE(hero_ && camera_ && manager);
    AI_Instance* cam = AI_pst_GetInstance(camera_);
    AI_Instance* mgr = AI_pst_GetInstance(manager);
    ASSERT_TRUE(cam && cam->pc_VarsBuffer && mgr && mgr->pc_VarsBuffer);

    // The orbit camera is watched on its own, whatever zones the harbour has.
    ASSERT_NO_FATAL_FAILURE(HoldOrbitCamera());
    PCTimer_UpdateWithMeasured(clock_);

    // After 60 frames: the camera object is view 0's camera, the orbit
    // camera runs on its track 2 and keeps it 3 from the hero.
    StepTo(60);
    const WOR_tdst_View* view = AI_ViewOfIndex(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->pst_Father, camera_);
    ASSERT_NE(cam->apst_Tracks[2], nullptr);
    EXPECT_EQ(cam->apst_Tracks[2]->pfn_NativeCode, &Camera_trk_OrbitCamera);
    EXPECT_NEAR(HorizontalDistance(), 3.0, 0.01);

    // The right stick, full right for 30 frames, takes the camera round him
    // by 30 frame times x mf_YawSpeed x 2 (the camera's real frame time:
    // headless, a frame is 1/60 s, 17 ms once the clock has quantised it),
    // clockwise seen from above: the view turns right.
    StepTo(kStickOn - 1);
    const double before = Bearing();
    StepTo(kStickOn + 1);
    EXPECT_NE(Bearing(), before) << "the stick turns it from the frame it is pushed";
    StepTo(kStickOff + 10);
    double turn = Bearing() - before;
    while (turn > kPi) turn -= 2 * kPi;
    while (turn < -kPi) turn += 2 * kPi;
    const double frame_time = AI_EvalFunc_TIMEFrameGet_C();
    ASSERT_GT(frame_time, 0.0);
    const double expected = -(kStickOff - kStickOn) * frame_time * Var<float>(cam, Camera_mf_YawSpeed) * 2.0;
    EXPECT_NEAR(turn, expected, std::fabs(expected) * 0.01) << "frame time " << frame_time;
    EXPECT_NEAR(HorizontalDistance(), 3.0, 0.01);

    // X is pad button 10: the supervisor asks the transition camera to
    // recentre the view. Without a zone the orbit camera keeps track 2.
    StepTo(kRecentre - 1);
    EXPECT_NE(Var<int32_t>(cam, Camera_mi_TransitionType), Camera_C_Trans_Recentre);
    StepTo(kRecentre + 1);
    EXPECT_EQ(Var<int32_t>(cam, Camera_mi_TransitionType), Camera_C_Trans_Recentre);
    EXPECT_EQ(Var<int32_t>(cam, Camera_mi_TransitionRequested), 1);
}

}  // namespace
}  // namespace sampletest
