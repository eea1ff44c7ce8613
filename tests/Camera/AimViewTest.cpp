// The aim view: the stick's zoom and its limits, the sight turning to the
// player's head as the view narrows, the idle time, and the camera's
// removal callback.
#include <cmath>

#include "GameScripts/Camera/CAMaimView.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "ModesFixture.h"

namespace cammodes {
namespace {

using camplace::Distance;

// Runs the aim view's track function one frame at a time in a small loaded world, then reads back
// view 0's field of view, the camera's sight and its variables. Each test calls Load first, sets
// the state it needs and then runs its frames. Where the head's place on the screen matters, Film
// must follow every turn of the camera, because the projection works from the display's camera and
// not from the object.
constexpr MATH_tdst_Vector kAnchor{-6.0f, 0.0f, 0.0f};
constexpr MATH_tdst_Vector kCameraAt{-6.0f, -3.0f, 1.6f};

class AimView : public CameraModes {
protected:
    // The current zone points to the aim zone through mk_AimZone, the link without which the view
    // does nothing. One frame runs before the frame time is set, so the 0.1 s steps apply to the
    // tests' own frames.
    void Load() {
        aim_key = AddZone("Aim", {-6.0f, -3.0f, 1.6f}, {"mf_Fov 1.0"});
        zone_key = AddZone("Zone", {-6.0f, 4.0f, 2.0f});
        World w;
        w.camera_at = kCameraAt;
        w.hero = true;
        w.player_at = kAnchor;
        w.camera_values = {"mi_SubMode 2", "mf_CloseUpFov -1", "mf_TransitionProgress 1"};
        ASSERT_NO_FATAL_FAILURE(Build(w));
        SetObject(Object(zone_key), "mk_AimZone", Object(aim_key));
        SetFloat(Object(aim_key), "mf_Fov", 1.0f);
        SetObject(camera, "mk_CurrentZone", Object(zone_key));
        SetVector(camera, "mv_ActorAnchor", kAnchor);
        // View 0 films from the camera, as in the game.
        if (WOR_tdst_View* v = AI_ViewOfIndex(0)) v->pst_Father = camera;
        // From a height of 1.6, 0.15 down over the 3 units to the anchor: the camera looks at a
        // point 1.45 above it.
        Look(camera, Unit({0.0f, 3.0f, -0.15f}));
        RunFrames(1);
        SetFrameTime(0.1f);
    }
    // Divides by the length, so a zero vector must not be passed.
    static MATH_tdst_Vector Unit(MATH_tdst_Vector v) {
        const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return {v.x / n, v.y / n, v.z / n};
    }
    void Frame() { RunTrack(Camera_trk_AimView, Camera_C_Key_AimView, 2); }
    // The display films from the camera as it stands (the test world draws
    // no frames of its own).
    void Film() {
        WOR_tdst_View* v = AI_ViewOfIndex(0);
        ASSERT_TRUE(v && v->pst_Display);
        // The order counts: the view follows the camera first, the display camera is set from the
        // view's matrix, and the field of view, scales and screen size go in before the final
        // computation.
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
    // Projects a point 1.85 above the anchor. Its y falls as the head nears the top of the screen.
    float HeadScreenY() {
        const MATH_tdst_Vector head{kAnchor.x, kAnchor.y, kAnchor.z + 1.85f};
        MATH_tdst_Vector s;
        AI_EvalFunc_VIEWScreenProject_C(0, &head, &s);
        return s.y;
    }

    uint32_t aim_key = 0, zone_key = 0;
};

TEST_F(AimView, TheStickZoomsWithinTheAimZonesFieldOfViewAndTheHeadsRoom) {
    ASSERT_NO_FATAL_FAILURE(Load());
    AI_EvalFunc_VIEWFovSet_C(0, 0.8f);
    Film();
    ASSERT_GT(HeadScreenY(), 0.05f);
    // In: (y + 0.3) per second of real time.
    Stick(true, 0.0f, -1.0f);
    Frame();
    // With y at -1 the rate is -0.7 a second, so one frame of 0.1 s takes 0.8 to 0.73.
    EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 0.8f - 0.07f, 1e-5f);
    // The camera pitched down until the head is at the top: no further in.
    float pitch = -0.05f;
    Film();
    // The bound of -1.5 ends the loop just short of straight down; the assertion after it fails if
    // the head never got to the top.
    while (HeadScreenY() > 0.05f && pitch > -1.5f) {
        pitch -= 0.02f;
        Look(camera, {0.0f, std::cos(pitch), std::sin(pitch)});
        Film();
    }
    ASSERT_LE(HeadScreenY(), 0.05f);
    const float f = AI_EvalFunc_VIEWFovGet_C(0);
    Frame();
    EXPECT_EQ(AI_EvalFunc_VIEWFovGet_C(0), f);
    // Out: (y - 0.3) per second, never past the aim zone's field of view.
    Stick(true, 0.0f, 1.0f);
    // The head is still at the top here: its limit holds back zooming in, not zooming out.
    AI_EvalFunc_VIEWFovSet_C(0, 0.5f);
    Frame();
    EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 0.57f, 1e-5f);
    // 0.98 + 0.07 would be 1.05; the aim zone's 1.0 holds it.
    AI_EvalFunc_VIEWFovSet_C(0, 0.98f);
    Frame();
    EXPECT_EQ(AI_EvalFunc_VIEWFovGet_C(0), 1.0f);
    // And never below 0.1.
    AI_EvalFunc_VIEWFovSet_C(0, 0.05f);
    // Just past 0.3: 0.01 a second over 0.1 s adds 0.001, and the resulting 0.051 is raised to
    // 0.1.
    Stick(true, 0.0f, 0.31f);
    Frame();
    EXPECT_EQ(AI_EvalFunc_VIEWFovGet_C(0), 0.1f);
}

TEST_F(AimView, TheSightTurnsToTheHeadLinearlyAsTheViewNarrows) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const MATH_tdst_Vector kept{0.0f, 1.0f, 0.0f};
    SetVector(camera, "mv_CloseUpSight", kept);
    SetFloat(camera, "mf_EndFov", 1.0f);
    SetFloat(camera, "mf_CloseUpFov", 0.4f);
    const MATH_tdst_Vector head{kAnchor.x, kAnchor.y, kAnchor.z + 1.45f};
    const MATH_tdst_Vector d = Unit({head.x - kCameraAt.x, head.y - kCameraAt.y, head.z - kCameraAt.z});
    struct Case {
        float fov, t;
    };
    // The fraction is (1.0 - fov) / (1.0 - 0.4), so 0.7 gives 0.3 / 0.6 = 0.5.
    for (const Case c : {Case{1.0f, 0.0f}, Case{0.7f, 0.5f}, Case{0.4f, 1.0f}}) {
        SCOPED_TRACE(c.fov);
        AI_EvalFunc_VIEWFovSet_C(0, c.fov);
        // Turned away before each frame, so that a fraction of 0 has to bring back the kept sight
        // and not just leave the current one.
        Look(camera, {1.0f, 0.0f, 0.0f});
        Frame();
        const MATH_tdst_Vector want = Unit({kept.x + (d.x - kept.x) * c.t, kept.y + (d.y - kept.y) * c.t,
                                            kept.z + (d.z - kept.z) * c.t});
        EXPECT_LT(Distance(Sight(camera), want), 1e-4f);
    }
    // A close-up wider than the end: the fraction stays within 0..1.
    SetFloat(camera, "mf_CloseUpFov", 1.2f);
    // Without limits the fraction would be 0.1 / -0.2 = -0.5; held at 0 it gives the kept sight.
    AI_EvalFunc_VIEWFovSet_C(0, 0.9f);
    Frame();
    EXPECT_LT(Distance(Sight(camera), kept), 1e-4f);
    // While a cinematic is asked for the sight is left alone.
    SetInt(manager_object, "mi_RequestedState", 4);
    SetFloat(camera, "mf_CloseUpFov", 0.4f);
    // These values would give a fraction of 1 and a sight on the head, so a sight still along x
    // shows that the request stopped the turn.
    AI_EvalFunc_VIEWFovSet_C(0, 0.4f);
    Look(camera, {1.0f, 0.0f, 0.0f});
    Frame();
    EXPECT_LT(Distance(Sight(camera), {1.0f, 0.0f, 0.0f}), 1e-4f);
}

TEST_F(AimView, AnyPushResetsTheIdleTime) {
    ASSERT_NO_FATAL_FAILURE(Load());
    AI_EvalFunc_VIEWFovSet_C(0, 0.8f);
    Frame();
    Frame();
    EXPECT_NEAR(GetFloat(camera, "mf_AimTime"), 0.2f, 1e-5f);
    Stick(false, 0.3f, 0.0f);
    // The pushed frame ends on exactly 0: its own 0.1 s is not counted either.
    Frame();
    EXPECT_EQ(GetFloat(camera, "mf_AimTime"), 0.0f);
    Stick(false, 0.0f, 0.0f);
    Frame();
    EXPECT_NEAR(GetFloat(camera, "mf_AimTime"), 0.1f, 1e-5f);
    Stick(true, -0.3f, 0.0f);
    Frame();
    EXPECT_EQ(GetFloat(camera, "mf_AimTime"), 0.0f);
}

TEST_F(AimView, WithoutAnAimZoneTheViewDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(Load());
    SetObject(Object(zone_key), "mk_AimZone", nullptr);
    AI_EvalFunc_VIEWFovSet_C(0, 0.8f);
    Stick(true, 0.0f, -1.0f);
    Frame();
    EXPECT_EQ(AI_EvalFunc_VIEWFovGet_C(0), 0.8f);
}

TEST_F(AimView, RemovingTheCameraLetsGoOfTheSoundListener) {
    ASSERT_NO_FATAL_FAILURE(Load());
    MicrophoneManager* m = MicrophoneManager_Get();
    if (!m) m = MicrophoneManager_Create();
    ASSERT_NE(m, nullptr);
    // The switch is global, so it is put back at the end. The checks in between are EXPECTs, which
    // let the test reach that line even when they fail.
    const uint8_t saved = RUXA_gb_SoundOn;
    RUXA_gb_SoundOn = 1;
    MicrophoneManager_SetObject(camera);
    MicrophoneManager_SetOrientation(camera);
    RunTrack(Camera_trk_OnRemoved, Camera_C_Key_OnRemoved, 0);
    EXPECT_EQ(m->pst_A, nullptr);
    EXPECT_EQ(m->pst_Orientation, nullptr);
    RUXA_gb_SoundOn = saved;
}

}  // namespace
}  // namespace cammodes
