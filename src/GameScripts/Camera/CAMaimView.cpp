/*
 * Drives the aim view once per run of its track, working on the current object's camera variables.
 * The run reads the pad, sets the zoom on view 0, then places and turns the camera from the aim
 * zone's settings, and last may turn the sight towards the player's head. The order matters, since
 * the last step reads the field of view just set and the sight stored in mv_CloseUpSight. Without
 * an aim zone that has both its variables and a live object, the run ends after the idle time is
 * counted.
 */
#include "GameScripts/Camera/CAMaimView.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraZones.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMstart.h"
#include "GameScripts/Camera/CAMsupervisor.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneCamera.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

using namespace camaccess;

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr int32_t kCinematicState = 4;
// Climbing, the player's head is lower on his anchor.
constexpr int32_t kBehaviourClimbing = 7;
// The head point that must stay on screen while zooming in, and the top margin.
constexpr float kHeadTop = 1.85f, kTopMargin = 0.05f;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_Function, Camera_C_Key_ZoneSwitcher},
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_GameObject, kPlayerKey},
};
// Indexes into the cache's values, in the order of kRefs.
enum { kSwitcher, kManager, kPlayer, kRefCount };
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};

// The dead zone of a stick axis, in both directions: 0.3 counts as pushed, 0.29 does not.
bool Pushed(float v) { return std::fabs(v) >= 0.3f; }

}  // namespace

int32_t Camera_trk_AimView() {
    // 1.
    AI_TrackRefresh(g_cache);
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;
    int32_t active = 0;
    Camera_fn_bHasActiveZone(camera, &active);
    if (active) {
        // Setting the track does not end this run: the steps below are still carried out in this
        // frame.
        if (AI_Function* f = FunctionRef(g_cache.aul_Values[kSwitcher], Camera_C_Key_ZoneSwitcher))
            AI_EvalFunc_AITrackSet_C(3, f);
    }

    // 2.
    const MATH_tdst_Vector look = Camera_GetPadStick(Camera_C_CamStick, Int(cam, Camera_mi_Pad));
    const MATH_tdst_Vector move = Camera_GetPadStick(Camera_C_MoveStick, Int(cam, Camera_mi_Pad));
    int32_t exit_pressed = 0;
    Camera_fn_bCloseViewExitPressed(camera, &exit_pressed);
    float dt = 0.0f;
    Camera_fn_fGetRealFrameTime(camera, &dt);
    float& aim_time = Float(cam, Camera_mf_AimTime);
    // Time without input: a push on either stick or the exit button sets it back to 0.
    if (!Pushed(look.x) && !Pushed(look.y) && !Pushed(move.x) && !Pushed(move.y) && !exit_pressed)
        aim_time += dt;
    else
        aim_time = 0.0f;

    // 3.
    AI_Instance* zone = CurrentZone(cam);
    const uint32_t aim_ref = zone ? Ref(zone, CameraZone_mk_AimZone) : 0;
    // The variables are asked for with the zone model's block size, because the reference may name
    // an object of another model.
    AI_Instance* aim = aim_ref ? VarsOfReference(aim_ref, CameraZone_C_BufferSize) : nullptr;
    OBJ_tdst_GameObject* aim_object = aim ? AI_pst_LiveObject(aim_ref) : nullptr;
    if (!aim_object) return AI_C_CodeCompiledEnd;

    // 4. Zoom.
    const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ActorAnchor);
    if (Pushed(look.y)) {
        float f = AI_EvalFunc_VIEWFovGet_C(0);
        if (look.y > 0.0f) {
            // The dead zone is taken off, so the zoom starts from speed 0 instead of with a jump:
            // at 0.8 and a frame of 0.02 s, the view widens by 0.01.
            f += (look.y - 0.3f) * dt;
        } else {
            const MATH_tdst_Vector head = Add(anchor, {0.0f, 0.0f, kHeadTop});
            MATH_tdst_Vector screen{};
            AI_EvalFunc_VIEWScreenProject_C(0, &head, &screen);
            // Narrowing stops once the head point comes within the margin of the screen's top. The
            // projection is that of the view before this frame's change.
            if (screen.y > kTopMargin) f += (look.y + 0.3f) * dt;
        }
        float widest = 0.0f;
        CameraZone_fn_fGetFov(aim_object, &widest);
        // The lower limit is applied last and so wins: with a widest value of 0.7, 0.9 becomes
        // 0.7, but a widest value of 0 still gives 0.1.
        AI_EvalFunc_VIEWFovSet_C(0, std::max(std::min(f, widest), Camera_C_AimMinFov));
    }

    // 5. The aim zone's own place and target.
    if (Int(aim, CameraZone_mi_IgnorePlayerMove)) {
        MATH_tdst_Vector& dest = Vec(cam, Camera_mv_DestPosition);
        dest = PositionOf(aim_object);
        MATH_tdst_Vector at{};
        Camera_fn_vMoveTo(camera, &at, &dest);
        MATH_tdst_Vector for_distance{};
        CameraZone_fn_GetOffsetForDistance(aim_object, &for_distance);
        // The offset is then given in the actor's own axes and must be brought into world axes
        // before it is added to a world position. Without a live actor it is used as it stands.
        if (Int(aim, CameraZone_mi_AimOffsetTurns)) {
            if (OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor))) {
                MATH_tdst_Vector turned{};
                AI_EvalFunc_MATHVecLocalToGlobal_C(actor, &for_distance, &turned);
                for_distance = turned;
            }
        }
        MATH_tdst_Vector p{};
        if (OBJ_tdst_GameObject* target = AI_pst_LiveObject(Ref(aim, CameraZone_mk_TargetObject))) {
            MATH_tdst_Vector offset{};
            CameraZone_fn_GetTargetOffset(aim_object, &offset);
            p = Add(Add(PositionOf(target), offset), for_distance);
        } else {
            // With no live target object, the aim point is built from the actor's anchor and the
            // zone's target offset instead.
            const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
            MATH_tdst_Vector offset{};
            Camera_fn_GetZoneTargetOffset(camera, &fallback, &offset);
            p = Add(Add(anchor, offset), for_distance);
        }
        const MATH_tdst_Vector s = ScaledTo(Sub(p, dest), 1.0f);
        Vec(cam, Camera_mv_DestSight) = s;
        Vec(cam, Camera_mv_Sight) = s;
        // A null direction cannot orient the camera, so the object's sight and the close-up sight
        // keep their last values.
        if (!AI_VecEqual(&s, &kNull)) {
            AI_EvalFunc_OBJSightBankingSet_C(camera, &s, &kUp);
            Vec(cam, Camera_mv_CloseUpSight) = s;
        }
    }

    // 6. The narrower the view, the more it turns to the player's head.
    const float f = AI_EvalFunc_VIEWFovGet_C(0);
    AI_Instance* manager = VarsOfReference(g_cache.aul_Values[kManager], CAM_Manager_C_BufferSize);
    const bool cinematic = manager && Int(manager, CAM_Manager_mi_RequestedState) == kCinematicState;
    const float close_up = Float(cam, Camera_mf_CloseUpFov);
    const float end = Float(cam, Camera_mf_EndFov);
    int32_t focus = 0;
    CameraZone_fn_bLooksAtFocus(aim_object, &focus);
    // Needs a finished transition and a close-up value other than -1. The view must also have
    // narrowed to the end value, unless the zone looks at the focus, which lifts that condition.
    if (!cinematic && close_up != -1.0f && Float(cam, Camera_mf_TransitionProgress) >= 1.0f && (f <= end || focus)) {
        int32_t behaviour = 0;
        PlayerInt(AI_pst_LiveObject(g_cache.aul_Values[kPlayer]), Tarvo_mi_BehaviourState, &behaviour);
        const MATH_tdst_Vector h =
            Add(anchor, {0.0f, 0.0f, behaviour == kBehaviourClimbing ? 1.0f : 1.45f});
        const MATH_tdst_Vector d = ScaledTo(Sub(h, PositionOf(camera)), 1.0f);
        float t = 1.0f;
        // A close-up wider than the end would turn the fraction past its
        // ends: it is kept within 0..1.
        if (!focus && end != close_up) t = std::clamp(1.0f - (f - close_up) / (end - close_up), 0.0f, 1.0f);
        MATH_tdst_Vector sight{};
        // Blends from the stored sight and not from the camera's present one. Otherwise each frame
        // would add its turn to the last, and the view would creep to the head at any zoom.
        AI_EvalFunc_MATHVecBlend_C(&Vec(cam, Camera_mv_CloseUpSight), &d, t, &sight);
        AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
    }
    return AI_C_CodeCompiledEnd;
}

// Clears the microphone's object and its orientation together, so that neither goes on referring
// to the removed camera.
int32_t Camera_trk_OnRemoved() {
    AI_EvalFunc_SNDMicrophoneObjectSet_C(nullptr);
    AI_EvalFunc_SNDMicrophoneOrientationSet_C(nullptr);
    return AI_C_CodeCompiledEnd;
}
