/*
 * Turns pad sticks and buttons into small moves and turns of an object, for two debug flights.
 * Camera_trk_DebugFlyCamera drives the camera's own object and stands aside in the cinematic
 * state. DebugFlyCamera_trk_Start ties a world view to its object and passes the track to
 * DebugFlyCamera_trk_Fly, which steers it. Both flights read the pad first, work out six amounts
 * and hand them to Fly, which applies them. The tracks refresh their reference cache before a
 * value is read from it.
 */
#include "GameScripts/Camera/CAMfly.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMflyLayout.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

using namespace camaccess;

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr int32_t kCinematicState = 4;
constexpr float kDeadZone = 0.3f;
// Where button 1 puts the mode-3 camera, from the followed actor.
constexpr MATH_tdst_Vector kReplaceOffset{6.0f, 3.0f, 4.5f};
// The speed factor of the fast flight.
constexpr float kFastFactor = 4.0f;

const AI_tdst_KeyRef kCameraRefs[] = {{AI_REF_GameObject, kManagerKey}};
AI_tdst_RefCache<1> g_camera_cache{kCameraRefs, {}};

const AI_tdst_KeyRef kFlyRefs[] = {{AI_REF_Function, DebugFlyCamera_C_Key_trk_Fly}};
AI_tdst_RefCache<1> g_start_cache{kFlyRefs, {}};
AI_tdst_RefCache<1> g_fly_cache{kFlyRefs, {}};

// Whether an axis differs from 0 by the dead zone.
bool Acts(float axis) { return !AI_EvalFunc_MATHFloatEqual_C(axis, 0.0f, kDeadZone); }

// The axis moved 0.3 towards 0 when it acts, else 0.
float Shifted(float axis) {
    if (!Acts(axis)) return 0.0f;
    // Taking the dead zone off lets the amount grow from 0 at its edge without a jump: 0.5 gives
    // 0.2, -0.5 gives -0.2, and a full push of 1.0 gives 0.7.
    return axis < 0.0f ? axis + kDeadZone : axis - kDeadZone;
}

bool Down(int32_t pad, int32_t button) { return AI_EvalFunc_INOButtonDown_C(pad, button) != 0; }

// Moves, turns and raises the flying object, in that order; zero amounts
// are left out.
void Fly(OBJ_tdst_GameObject* o, float side, float forward, float yaw, float pitch, float roll, float up) {
    // The move comes before the turns, so it sees the orientation the object had before this
    // frame's rotation.
    if (side != 0.0f || forward != 0.0f) {
        const MATH_tdst_Vector move{side, forward, 0.0f};
        AI_EvalFunc_OBJMove_C(o, &move);
    }
    // Yaw turns about the world's Z, the other two about the object's own axes, so turning
    // sideways after a pitch does not tilt the horizon.
    if (yaw != 0.0f) AI_EvalFunc_OBJRotateWorldZ_C(o, yaw);
    if (pitch != 0.0f) AI_EvalFunc_OBJRotateLocalX_C(o, pitch);
    if (roll != 0.0f) AI_EvalFunc_OBJRotateLocalY_C(o, roll);
    if (up != 0.0f) {
        const MATH_tdst_Vector rise{0.0f, 0.0f, up};
        AI_EvalFunc_OBJTranslate_C(o, &rise);
    }
}

}  // namespace

int32_t Camera_trk_DebugFlyCamera() {
    AI_TrackRefresh(g_camera_cache);
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;
    AI_Instance* manager = VarsOfReference(g_camera_cache.aul_Values[0], CAM_Manager_C_BufferSize);
    // In this state no input is read and no mode update is done; without a manager the flight goes
    // on.
    if (manager && Int(manager, CAM_Manager_mi_RequestedState) == kCinematicState) return AI_C_CodeCompiledEnd;

    const int32_t pad = Int(cam, Camera_mi_Pad);
    if (AI_EvalFunc_INOButtonJustPressed_C(pad, Camera_C_FlyButtonReplace)) {
        // Back near the followed actor, looking at it; without one the
        // button has nothing to go back to.
        if (OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor))) {
            const MATH_tdst_Vector at = PositionOf(actor);
            const MATH_tdst_Vector place = Add(at, kReplaceOffset);
            AI_EvalFunc_OBJPosSet_C(camera, &place);
            // From the offset (6, 3, 4.5), about 8.08 long, the sight becomes (-0.74, -0.37,
            // -0.56): from the new place back to the actor, with length 1.
            const MATH_tdst_Vector sight = ScaledTo(Sub(at, place), 1.0f);
            AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
            return AI_C_CodeCompiledEnd;
        }
    }

    // One factor scales both turning and travel, so changing it keeps their ratio.
    const float k = Float(cam, Camera_mf_DebugSpeedScale);
    const float turn = k * Float(cam, Camera_mf_YawSpeed);
    const float speed = k * Float(cam, Camera_mf_DebugMoveSpeed);
    const MATH_tdst_Vector move = Camera_GetPadStick(Camera_C_MoveStick, pad);
    const MATH_tdst_Vector look = Camera_GetPadStick(Camera_C_CamStick, pad);
    const bool shift = Down(pad, Camera_C_FlyButtonShift);
    float up = 0.0f, roll = 0.0f;
    // Rise wins when both buttons are held, and shift blocks both.
    if (!shift && Down(pad, Camera_C_FlyButtonRise)) {
        up = speed;
    } else if (!shift && Down(pad, Camera_C_FlyButtonSink)) {
        up = -speed;
    }
    // Tested apart from the height, so the camera can rise and roll in one frame; left wins over
    // right.
    if (!shift && Down(pad, Camera_C_FlyButtonRollLeft)) {
        roll = -turn;
    } else if (!shift && Down(pad, Camera_C_FlyButtonRollRight)) {
        roll = turn;
    }
    // The camera stick moves and the move stick turns. A full push of look.x is Shifted to 0.7, so
    // the side move is 0.7 * speed.
    Fly(camera, Shifted(look.x) * speed, speed * Shifted(look.y), Shifted(move.x) * turn, -turn * Shifted(move.y),
        roll, up);
    Camera_fn_UpdateMode(camera, 2);
    return AI_C_CodeCompiledEnd;
}

int32_t DebugFlyCamera_trk_Start() {
    AI_TrackRefresh(g_start_cache);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = VarsOfObject(me, DebugFlyCamera_C_BufferSize);
    if (!self) return AI_C_CodeCompiledEnd;
    const int32_t view = Int(self, DebugFlyCamera_mi_FlyView);
    AI_EvalFunc_VIEWFovSet_C(view, Float(self, DebugFlyCamera_mf_FlyFov));
    // An index without a view skips this step alone: the track still goes on to the flight.
    if (WOR_tdst_View* v = AI_ViewOfIndex(view)) v->pst_Father = me;
    if (AI_Function* fly = FunctionRef(g_start_cache.aul_Values[0], DebugFlyCamera_C_Key_trk_Fly)) {
        AI_EvalFunc_AITrackCurChange_C(fly);
        if (AI_gpul_CurrentNodeHolder) *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t DebugFlyCamera_trk_Fly() {
    AI_TrackRefresh(g_fly_cache);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = VarsOfObject(me, DebugFlyCamera_C_BufferSize);
    if (!self) return AI_C_CodeCompiledEnd;
    // The frame time makes the flight independent of the frame rate: a move speed of 10 with a
    // frame time of 0.02 gives 0.2 for this frame.
    const float t = AI_EvalFunc_TIMEFrameGet_C();
    const int32_t pad = Int(self, DebugFlyCamera_mi_FlyPad);
    const float turn = t * Float(self, DebugFlyCamera_mf_FlyTurnSpeed);
    const float speed = t * Float(self, DebugFlyCamera_mf_FlyMoveSpeed);
    MATH_tdst_Vector s0{}, s1{};
    AI_EvalFunc_INOStickGet_C(pad, &s0);
    AI_EvalFunc_INOCameraStickGet_C(pad, &s1);
    const bool shift = Down(pad, Camera_C_FlyButtonShift);
    const float k = !shift && Down(pad, Camera_C_FlyButtonFast) ? kFastFactor : 1.0f;
    // Beyond the dead zone the raw axis counts, unlike in the Camera flight: 0.5 gives half the
    // turn speed, not 0.2 of it.
    const float yaw = Acts(s0.x) ? -turn * s0.x : 0.0f;
    const float pitch = Acts(s0.y) ? turn * s0.y : 0.0f;
    const float move_y = Acts(s1.y) ? -speed * s1.y : 0.0f;
    const float move_x = Acts(s1.x) ? -speed * s1.x : 0.0f;
    float rise = 0.0f, roll = 0.0f;
    if (!shift) {
        if (Down(pad, Camera_C_FlyButtonRise)) {
            rise = speed;
        } else if (Down(pad, Camera_C_FlyButtonSink)) {
            rise = -speed;
        }
        if (Down(pad, Camera_C_FlyButtonRollLeft)) {
            roll = -turn;
        } else if (Down(pad, Camera_C_FlyButtonRollRight)) {
            roll = turn;
        }
    }
    // The fast factor covers turns as well as moves: a yaw of 0.05 becomes 0.2.
    Fly(me, move_x * k, move_y * k, yaw * k, pitch * k, roll * k, rise * k);
    return AI_C_CodeCompiledEnd;
}
