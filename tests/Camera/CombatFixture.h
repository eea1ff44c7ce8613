#pragma once
// A fight for the combat orbit camera: the hero (his own layout, an action
// kit so that his action can be set) in his combat view, followed by the
// camera, with an enemy as the camera's one target, the distance limits
// and a yaw speed of the camera's own, and every ray slot cast on each use.
// The track and its procedures run alone with the test's frame time; the
// display films from the camera when a test asks (Film), since the test
// world draws no frames.

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/Camera/CAMcombatOrbit.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "ModesFixture.h"

namespace cammodes {

constexpr MATH_tdst_Vector kHeroAt{-6.0f, 0.0f, 0.0f};
constexpr MATH_tdst_Vector kEnemyAt{-6.0f, 3.0f, 1.0f};
constexpr float kMinOffset = -4.0f, kMaxOffset = 2.0f;

class CombatCamera : public CameraModes {
protected:
    void TearDown() override {
        AI_EvalFunc_TIMEScaleSet_C(1.0f);
        CameraModes::TearDown();
    }

    // Blockers and zones are added before.
    void Load(int actions = 0) {
        World w;
        w.camera_at = {-6.0f, -6.0f, 2.0f};
        w.hero = true;
        w.player_at = kHeroAt;
        w.player_actions = actions;
        w.player_values = {"mi_CombatView 1", "mi_MoveId 1000", "mi_BehaviourState 4"};
        w.camera_values = {"mi_RequestedMode 1",
                           "mi_CurrentMode 1",
                           "mf_Radius 0.5",
                           "mf_YawSpeed 1",
                           "mf_MinDistanceOffset " + std::to_string(kMinOffset),
                           "mf_MaxDistanceOffset " + std::to_string(kMaxOffset),
                           "mi_TargetCount 1",
                           "mf_SightBlend 1",
                           "mf_ShotCooldown 0"};
        for (int k = 0; k < 20; ++k) w.camera_values.push_back("mf_RayMinFrames[" + std::to_string(k) + "] -1");
        w.actor_at = kEnemyAt;
        ASSERT_NO_FATAL_FAILURE(Build(w));
        enemy = followed;
        SetObject(camera, "mk_FollowedActor", player);
        SetObject(camera, "mk_Targets", enemy, 0);
        SetVector(camera, "mv_ActorAnchor", kHeroAt);
        SetVector(camera, "mv_Position", PositionOf(camera));
        SetVector(camera, "mv_GoalPosition", PositionOf(camera));
        SetFloat(camera, "mf_DistanceOffset", -2.0f);
        SetFloat(camera, "mf_Distance", 6.0f);
        Look(camera, {0.0f, 1.0f, -0.2f});
        if (WOR_tdst_View* v = AI_ViewOfIndex(0)) v->pst_Father = camera;
        // One frame sets the display's screen up.
        RunFrames(1);
        SetFrameTime(0.1f);
        SetClock(10.0f);
    }
    void Frame() { RunTrack(Camera_trk_CombatOrbit, Camera_C_Key_CombatOrbit, 2); }
    // The display films from the camera as it stands.
    void Film() {
        WOR_tdst_View* v = AI_ViewOfIndex(0);
        ASSERT_TRUE(v && v->pst_Display);
        WOR_ViewFollowObject(v);
        DisplayRecord* d = v->pst_Display;
        DSP_CameraSetFromMatrix(&d->st_Camera, &v->st_CameraMatrix);
        d->st_Camera.f_FieldOfView = v->f_FieldOfView;
        d->st_Camera.f_ViewportScaleX = v->af_Viewport[2] > 0.0f ? v->af_Viewport[2] : 1.0f;
        d->st_Camera.f_ViewportScaleY = v->af_Viewport[3] > 0.0f ? v->af_Viewport[3] : 1.0f;
        // A headless display has no size of its own: a small screen stands in.
        const int32_t width = d->l_Width > 0 ? d->l_Width : 640, height = d->l_Height > 0 ? d->l_Height : 480;
        DSP_CameraSetupScreen(&d->st_ScreenFit, &d->st_Camera, width, height);
        DSP_CameraComputeView(&d->st_Camera);
    }
    // The camera at a bearing from the anchor (counter-clockwise from +x).
    void AtBearing(float b, float r = 6.0f) {
        PutAt(camera, {kHeroAt.x + r * std::cos(b), kHeroAt.y + r * std::sin(b), 2.0f});
    }

    OBJ_tdst_GameObject* enemy = nullptr;
};

}  // namespace cammodes
