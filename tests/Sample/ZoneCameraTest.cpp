// The harbour's camera zones under the sample's own input script
// (zone-camera.input) on a steady 1/60 s clock: the quay's Freecam camera
// follows the walking hero at its distance, walking into the sea gate's
// zone cuts to the gate's fixed view, walking out blends back. Judged by the
// camera's and the zones' variables and the objects' places.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMfreecam.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMservices.h"
#include "GameScripts/Camera/CAMzoneCamera.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "GameScripts/Camera/CAMzoneSwitch.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"

namespace sampletest {
namespace {

// The frames of data/sample/zone-camera.input: W from 300 to 585, A from
// 610 to 890, D from 950 to 1260.
constexpr int kWalkOn = 300, kWalkOff = 585, kIntoGate = 610, kIntoGateOff = 890, kOutOfGate = 950,
              kOutOfGateOff = 1260;

class SampleZoneCamera : public ScriptedHarbour {
protected:
    template <typename T>
    static T& Var(AI_Instance* ai, int32_t offset) {
        return *reinterpret_cast<T*>(ai->pc_VarsBuffer + offset);
    }
    static MATH_tdst_Vector At(const OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    double HorizontalDistance() const {
        const MATH_tdst_Vector c = At(camera_), h = At(hero_);
        return std::hypot(c.x - h.x, c.y - h.y);
    }
    uint32_t CurrentZone() const { return Var<uint32_t>(cam_, Camera_mk_CurrentZone); }
    AI_Function* Track(int t) const { return cam_->apst_Tracks[t]; }
    bool Runs(int t, int32_t (*f)()) const { return Track(t) && Track(t)->pfn_NativeCode == f; }

    OBJ_tdst_GameObject* hero_ = nullptr;
    OBJ_tdst_GameObject* camera_ = nullptr;
    AI_Instance* cam_ = nullptr;
};

TEST_F(SampleZoneCamera, TheQuayFollowsTheHeroTheGateCutsToItsViewAndTheWayBackBlends) {
    // The scripted pads exist before the input manager starts, so that the
    // sample's gamepad description (from the data pack) binds the keys.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    plat::input::InputScript script;
    ASSERT_TRUE(plat::input::LoadInputScript(ManifestDir() + "/zone-camera.input", script));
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
    hero_ = Loaded("Hero");
    camera_ = Loaded("HarbourCamera");
    OBJ_tdst_GameObject* manager = Loaded("CameraManager");
    OBJ_tdst_GameObject* quay = Loaded("QuayZone");
    OBJ_tdst_GameObject* gate = Loaded("SeaGateZone");
    ASSERT_TRUE(hero_ && camera_ && manager && quay && gate);
    cam_ = AI_pst_GetInstance(camera_);
    AI_Instance* mgr = AI_pst_GetInstance(manager);
    AI_Instance* quay_vars = AI_pst_GetInstance(quay);
    AI_Instance* gate_vars = AI_pst_GetInstance(gate);
    ASSERT_TRUE(cam_ && mgr && quay_vars && gate_vars);
    ASSERT_TRUE(cam_->pc_VarsBuffer && mgr->pc_VarsBuffer && quay_vars->pc_VarsBuffer && gate_vars->pc_VarsBuffer);
    const uint32_t quay_ref = plat::ToEngineAddress(quay), gate_ref = plat::ToEngineAddress(gate);
    PCTimer_UpdateWithMeasured(clock_);

    // Standing on the quay: both zones registered themselves with the
    // manager, which follows main actor 1 and has made the quay's Freecam
    // zone the camera's; the services track runs beside the mode.
    StepTo(kWalkOn - 1);
    EXPECT_EQ(Var<int32_t>(mgr, CAM_Manager_mi_ZoneCount), 2);
    EXPECT_EQ(Var<uint32_t>(mgr, CAM_Manager_mk_FollowedActor), 1u);
    EXPECT_EQ(Var<uint32_t>(cam_, Camera_mk_FollowedActor), 1u);
    EXPECT_EQ(AI_EvalFunc_AIMainActorGet_C(0), hero_);
    ASSERT_EQ(CurrentZone(), quay_ref);
    EXPECT_EQ(Var<int32_t>(cam_, Camera_mi_CurrentMode), 1);
    EXPECT_TRUE(Runs(2, &Camera_trk_FreecamZone));
    EXPECT_TRUE(Runs(4, &Camera_trk_Services));

    // W: 6 m along the quay, the camera all the way 8 + the zone's middle
    // offset behind him (within 0.2).
    const double follow = 8.0 + (Var<float>(quay_vars, CameraZone_mf_MinDistance) +
                                 Var<float>(quay_vars, CameraZone_mf_MaxDistance)) / 2.0;
    const MATH_tdst_Vector start = At(hero_);
    EXPECT_NEAR(HorizontalDistance(), follow, 0.2);
    double worst = 0.0;
    while (frame_ < kWalkOff + 20) {
        Step();
        worst = std::max(worst, std::fabs(HorizontalDistance() - follow));
    }
    const MATH_tdst_Vector walked = At(hero_);
    EXPECT_GE(std::hypot(walked.x - start.x, walked.y - start.y), 6.0);
    EXPECT_LE(worst, 0.2);
    EXPECT_EQ(CurrentZone(), quay_ref);
    EXPECT_TRUE(Runs(2, &Camera_trk_FreecamZone));

    // A: into the gate's zone. Its higher priority takes it, the quay's
    // relation 1 cuts: within two frames of the switch the camera stands at
    // the gate's waypoint, looking at the gate zone's target point.
    StepTo(kIntoGate);
    ASSERT_TRUE(StepUntil(kIntoGateOff + 60, [&] { return CurrentZone() == gate_ref; })) << "never in the gate's zone";
    const int switched = frame_;
    const auto* waypoint = static_cast<OBJ_tdst_GameObject*>(
        AI_pst_LiveObject(Var<uint32_t>(gate_vars, CameraZone_mk_Waypoint)));
    const auto* target = static_cast<OBJ_tdst_GameObject*>(
        AI_pst_LiveObject(Var<uint32_t>(gate_vars, CameraZone_mk_TargetObject)));
    ASSERT_TRUE(waypoint && target);
    const MATH_tdst_Vector wp = At(waypoint);
    const MATH_tdst_Vector offset = Var<MATH_tdst_Vector>(gate_vars, CameraZone_mv_TargetOffset);
    const MATH_tdst_Vector look{At(target).x + offset.x, At(target).y + offset.y, At(target).z + offset.z};
    auto at_the_gate_view = [&] {
        const MATH_tdst_Vector c = At(camera_);
        if (std::hypot(c.x - wp.x, c.y - wp.y, c.z - wp.z) > 0.01) return false;
        MATH_tdst_Vector sight{};
        AI_EvalFunc_OBJSightGet_C(camera_, &sight);
        const double dx = look.x - c.x, dy = look.y - c.y, dz = look.z - c.z;
        const double n = std::hypot(dx, dy, dz), s = std::hypot(sight.x, sight.y, sight.z);
        return n > 0 && s > 0 && (dx * sight.x + dy * sight.y + dz * sight.z) / (n * s) > 0.9999;
    };
    EXPECT_TRUE(at_the_gate_view() || StepUntil(switched + 2, at_the_gate_view))
        << "the switch came at frame " << switched;
    StepTo(switched + 10);
    EXPECT_TRUE(Runs(2, &Camera_trk_ZoneCamera));
    EXPECT_TRUE(at_the_gate_view()) << "the gate's view holds while he walks in its zone";

    // D: out of the gate's zone. The gate's relation 3 back to the quay
    // blends: the camera takes more than one frame from the waypoint to the
    // Freecam camera's place, through places between.
    StepTo(kOutOfGate);
    ASSERT_TRUE(StepUntil(kOutOfGateOff, [&] { return CurrentZone() == quay_ref; })) << "never back on the quay";
    const int back = frame_;
    StepTo(back + 2);
    EXPECT_TRUE(Runs(2, &Camera_trk_FreecamZone));
    EXPECT_EQ(Var<int32_t>(cam_, Camera_mi_BlendActive), 1);
    EXPECT_FALSE(at_the_gate_view());
    EXPECT_GT(std::fabs(HorizontalDistance() - follow), 0.2) << "it jumped to its place in one frame";
    ASSERT_TRUE(StepUntil(back + 120, [&] { return Var<int32_t>(cam_, Camera_mi_BlendActive) == 0; }));
    StepTo(frame_ + 5);
    EXPECT_NEAR(HorizontalDistance(), follow, 0.2);
    EXPECT_EQ(CurrentZone(), quay_ref);
}

}  // namespace
}  // namespace sampletest
