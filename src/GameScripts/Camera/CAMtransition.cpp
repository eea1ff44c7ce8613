/*
 * Carries the camera from where it stands to a destination chosen by the transition type, then
 * starts the mode or track that follows. On a request, Camera_trk_Transition records the start
 * pose and StartDestination fills in the destination; later calls step the blend until it reports
 * done, and Complete then hands over. The helpers pass their results through the camera's own
 * variables rather than return values, so the start pose, the destination and the sight have to be
 * written in that order. Camera_fn_ComputeCloseUpFov is a separate search that runs on entering
 * the aim view.
 */
#include "GameScripts/Camera/CAMtransition.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMtransitionPlacement.h"
#include "GameScripts/Camera/CAMzoneCamera.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace camaccess;

// Optional hook: PlaySound calls it with the event right after playing it, and does without it
// while it is null.
void (*Camera_gpfn_TransitionSoundWatch)(uint32_t event) = nullptr;

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kDirectorKey = 0x08002717u;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kZoneModelKey = 0xb60024e9u;
constexpr uint32_t kFreecamZoneKey = 0x55000018u;

// The whoosh sounds of the transitions.
constexpr uint32_t kSoundAim = 0xf006002du;
constexpr uint32_t kSoundPlain = 0xf006002eu;
constexpr uint32_t kSoundClose = 0xf006002fu;
constexpr uint32_t kSoundLeaveClose = 0xf0060030u;
constexpr int32_t kSoundFamily = 2;

constexpr int32_t kPostEffect = 4;
constexpr int32_t kCinematicState = 4;
// ActorPlacement adds the distance offset to this, so an offset of -2 puts the camera 6 from the
// focus.
constexpr float kBaseDistance = 8.0f;
// Radians per degree, pi / 180 rounded.
constexpr float kDegrees = 0.017453f;
constexpr float kPi = 3.14159265f;
// An about-turn (a destination sight within this of the start sight's
// reverse) turns the start sight by as much first.
constexpr float kAboutTurn = 0.45f;
// The view ray of the actor-based placement.
constexpr int32_t kViewRayFlags = 0x6f;
// The player's action whose transitions cut at once.
constexpr int32_t kCutAction = 59;
constexpr int32_t kBehaviourClimbing = 7;
// Heights of the close-up search above the actor anchor.
constexpr float kCloseUpAim = 1.45f;
constexpr float kCloseUpHead = 1.85f;
// Used in three ways by the close-up search: as its step, as the smallest field of view it accepts
// at the start, and as the limit for the projected screen y.
constexpr float kFovStep = 0.05f;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_GameObject, kDirectorKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_Model, kZoneModelKey},
    {AI_REF_Function, Camera_C_Key_CloseView},
    {AI_REF_Function, Camera_C_Key_AimView},
    {AI_REF_Function, kFreecamZoneKey},
    {AI_REF_Function, Camera_C_Key_CombatOrbit},
    {AI_REF_SoundEvent, kSoundAim},
    {AI_REF_SoundEvent, kSoundPlain},
    {AI_REF_SoundEvent, kSoundClose},
    {AI_REF_SoundEvent, kSoundLeaveClose},
};
// Indices into both kRefs and g_cache. The order must match kRefs entry for entry, because Fn
// pairs a cached value with the key at the same index; a new reference goes into both lists at the
// same place.
enum {
    kManager,
    kDirector,
    kPlayer,
    kZoneModel,
    kCloseView,
    kAimView,
    kFreecam,
    kCombatOrbit,
    kRefSoundAim,
    kRefSoundPlain,
    kRefSoundClose,
    kRefSoundLeaveClose,
    kRefCount
};
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};

AI_Function* Fn(int ref) { return FunctionRef(g_cache.aul_Values[ref], kRefs[ref].ul_Key); }
// A reference that yields no function leaves track 2 running what it ran before.
void PutOnTrack2(int ref) {
    if (AI_Function* f = Fn(ref)) AI_EvalFunc_AITrackSet_C(2, f);
}

// Returns a correction, not a height: callers add it to the same z they passed in.
float ZShift(OBJ_tdst_GameObject* camera, float height) {
    float s = 0.0f;
    Camera_fnf_ComputeZShift(camera, height, Camera_C_ZShift_Zone, &s);
    return s;
}

float ZoneFov(OBJ_tdst_GameObject* zone) {
    float fov = 0.0f;
    CameraZone_fn_fGetFov(zone, &fov);
    return fov;
}

MATH_tdst_Vector Normalised(const MATH_tdst_Vector& v) {
    MATH_tdst_Vector n;
    AI_EvalFunc_MATHVecNormalize_C(&v, &n);
    return n;
}

float Length(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The zone's offset for the camera's present distance, turned with the
// followed actor when the zone asks.
MATH_tdst_Vector ZoneOffset(AI_Instance* cam, OBJ_tdst_GameObject* zone_object, AI_Instance* zone) {
    MATH_tdst_Vector offset;
    CameraZone_fn_GetOffsetForDistance(zone_object, &offset);
    if (Int(zone, CameraZone_mi_AimOffsetTurns)) {
        if (OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor))) {
            // The offset is copied first because the call reads the local vector and writes the
            // turned one back into offset.
            const MATH_tdst_Vector local = offset;
            AI_EvalFunc_MATHVecLocalToGlobal_C(actor, &local, &offset);
        }
    }
    return offset;
}

// The followed actor's point with the zone's target offset.
MATH_tdst_Vector ZoneFocus(OBJ_tdst_GameObject* camera, AI_Instance* cam) {
    // The result is the centre around which ActorPlacement puts the camera. It differs from the
    // actor anchor, from which the sight and the view ray are taken.
    MATH_tdst_Vector point, offset;
    Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &point);
    const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
    Camera_fn_GetZoneTargetOffset(camera, &fallback, &offset);
    return Add(point, offset);
}

// The zone sight rule: towards the anchor's zone point from the
// destination, raised by the zone's height; a sight straight opposite the
// start sight turns the start sight first, so that the blend knows its way.
void ZoneSight(AI_Instance* cam, OBJ_tdst_GameObject* zone_object, AI_Instance* zone) {
    const MATH_tdst_Vector look = Add(Vec(cam, Camera_mv_ActorAnchor), ZoneOffset(cam, zone_object, zone));
    // The sight is measured from the destination, so callers have to store the final
    // Camera_mv_DestPosition, height shift included, before they come here.
    MATH_tdst_Vector dir = Sub(look, Vec(cam, Camera_mv_DestPosition));
    float height = 0.0f;
    CameraZone_fn_fGetHeightForDistance(zone_object, Float(cam, Camera_mf_DistanceOffset), 0, &height);
    dir.z += height;
    MATH_tdst_Vector& dest_sight = Vec(cam, Camera_mv_DestSight);
    dest_sight = Normalised(dir);
    // A reference into the camera's variables, so the turn below replaces the start sight recorded
    // when the transition began. With the tolerance of 0.45, an angle of 3.0 is 0.14 short of pi
    // and turns the start sight, while 2.5 is 0.64 short and leaves it alone.
    MATH_tdst_Vector& start = Vec(cam, Camera_mv_TransitionStartSight);
    const float a = AI_EvalFunc_MATHVecAngleSigned_C(&start, &dest_sight, &kUp);
    if (AI_EvalFunc_MATHFloatEqual_C(std::fabs(a), kPi, kAboutTurn)) start = TurnAboutZ(start, kAboutTurn);
    Vec(cam, Camera_mv_Sight) = dest_sight;
}

// Rule A: the zone's candidates.
void ZoneCandidates(OBJ_tdst_GameObject* camera, AI_Instance* cam, OBJ_tdst_GameObject* zone_object,
                    AI_Instance* zone, int32_t type) {
    // -1 means that no candidate is chosen yet; Complete puts it back to -1 after a transition. A
    // value set beforehand is tried as it is, and the outcome of that try does not change the
    // index.
    int32_t& index = Int(cam, Camera_mi_PlacementIndex);
    int32_t usable = 0;
    if (index == -1) {
        if (type == Camera_C_Trans_LeaveClose || type == Camera_C_Trans_Recentre) {
            // Leaving the close view and recentring take the first usable candidate in index
            // order, where the other types leave the choice to Camera_fn_iChooseZonePlacement.
            // With none usable, k ends at Camera_C_PlacementCandidates and the position left by
            // the tries is used.
            int32_t k = 0;
            for (; k < Camera_C_PlacementCandidates; ++k) {
                Camera_fn_bTryPlacement(camera, k, 0, 1, &usable);
                if (usable) break;
            }
            index = k;
        } else {
            Camera_fn_iChooseZonePlacement(camera, &index);
        }
    } else {
        Camera_fn_bTryPlacement(camera, index, 0, 1, &usable);
    }
    MATH_tdst_Vector& dest = Vec(cam, Camera_mv_DestPosition);
    // The placement calls return no position; it is picked up from Camera_mv_Position. The height
    // shift goes onto the destination alone, so Camera_mv_Position keeps the unshifted height.
    dest = Vec(cam, Camera_mv_Position);
    Float(cam, Camera_mf_DestFov) = ZoneFov(zone_object);
    dest.z += ZShift(camera, dest.z);
    // A short move makes no sound, unless the player asked for it with the
    // recentre button and it is not nothing.
    if (Int(cam, Camera_mi_TransitionSound)) {
        const float d = Length(Sub(Vec(cam, Camera_mv_StartPosition), dest));
        // A move of 0.5 is silent by itself but sounds if the button went down just now; a move of
        // 0.05 is silent either way. Clearing the flag does not mute the leave-close type, because
        // SoundOf names its sound directly.
        const bool asked = AI_EvalFunc_INOButtonJustPressed_C(0, 10) && d > 0.1f;
        if (d <= 1.0f && !asked) Int(cam, Camera_mi_TransitionSound) = 0;
    }
    ZoneSight(cam, zone_object, zone);
}

// Rule B: a place around the actor on the zone's yaw or the camera's
// bearing, or the first free candidate when the view to it is blocked.
void ActorPlacement(OBJ_tdst_GameObject* camera, AI_Instance* cam, OBJ_tdst_GameObject* zone_object,
                    AI_Instance* zone) {
    const MATH_tdst_Vector l0 = ZoneFocus(camera, cam);
    float& offset = Float(cam, Camera_mf_DistanceOffset);
    const float lo = Float(zone, CameraZone_mf_MinDistance), hi = Float(zone, CameraZone_mf_MaxDistance);
    if (CAM_i_FloatSwitch(Float(zone, CameraZone_mi_ZoneSetup)) != 0) {
        // offset refers to Camera_mf_DistanceOffset, so the default has to be stored before the
        // clamp call, which receives the camera and the limits but no value. The upper limit is
        // held 0.2 short of the zone's maximum.
        offset = Float(zone, CameraZone_mf_DefaultOffset);
        int32_t clamped = 0;
        Camera_fn_bClampDistanceOffset(camera, lo, hi - 0.2f, &clamped);
    } else {
        // The middle of the range: limits of -2 and 4 give 1, hence a distance of 9 from the
        // focus.
        offset = (lo + hi) / 2.0f;
    }
    MATH_tdst_Vector& position = Vec(cam, Camera_mv_Position);
    const float yaw = Float(zone, CameraZone_mf_ViewYaw);
    // A positive yaw fixes the side of the actor the camera goes to, counted in degrees from the
    // zone object's x axis. Zero or a negative yaw means no fixed side, and the camera stays on
    // the side it is on now.
    if (yaw > 0.0f) {
        MATH_tdst_Vector axis;
        AI_EvalFunc_OBJAxisXGet_C(zone_object, &axis);
        const MATH_tdst_Vector d = Add(l0, ScaledTo(TurnAboutZ(axis, yaw * kDegrees), std::fabs(kBaseDistance + offset)));
        position = d;
        Float(cam, Camera_mf_Distance) = DistanceXY(d, l0);
    } else {
        // This point serves just to measure the horizontal distance, |8 + offset|. The place
        // itself lies at that distance from the focus towards the camera's present x and y, at the
        // height of the focus.
        const MATH_tdst_Vector d = Add(l0, {0.0f, kBaseDistance + offset, 0.0f});
        const float distance = DistanceXY(d, l0);
        Float(cam, Camera_mf_Distance) = distance;
        const MATH_tdst_Vector here = PositionOf(camera);
        const MATH_tdst_Vector bearing = ScaledTo({here.x - l0.x, here.y - l0.y, 0.0f}, distance);
        position = {l0.x + bearing.x, l0.y + bearing.y, l0.z};
    }
    MATH_tdst_Vector& dest = Vec(cam, Camera_mv_DestPosition);
    dest = position;
    Float(cam, Camera_mf_DestFov) = ZoneFov(zone_object);
    dest.z += ZShift(camera, dest.z);
    const MATH_tdst_Vector from = Vec(cam, Camera_mv_ActorAnchor);
    // The ray is passed as a start and a vector, not as two end points, and runs from the actor
    // anchor to the destination with its height shift already applied.
    const MATH_tdst_Vector ray = Sub(dest, from);
    int32_t hit = 0;
    Camera_fn_bCastRayCached(camera, -1, &from, &ray, -1, 0, 0, kViewRayFlags, &hit);
    if (hit) {
        int32_t usable = 0;
        // Stops at the first usable candidate. position refers to Camera_mv_Position, so after the
        // tries it holds the new place, and the destination and its height shift have to be worked
        // out again from it. The field of view depends on the zone and stays.
        for (int32_t k = 0; k < Camera_C_PlacementCandidates && !usable; ++k)
            Camera_fn_bTryPlacement(camera, k, 0, 1, &usable);
        dest = position;
        dest.z += ZShift(camera, dest.z);
    }
    ZoneSight(cam, zone_object, zone);
}

// Where rules C and D look: the zone's target object with its offsets, or
// a point above the anchor.
bool TargetLook(AI_Instance* cam, OBJ_tdst_GameObject* zone_object, AI_Instance* zone, MATH_tdst_Vector* look) {
    // Without a live target object look is left unwritten and the result is false; the two callers
    // then build different fallback points of their own.
    OBJ_tdst_GameObject* target = AI_pst_LiveObject(Ref(zone, CameraZone_mk_TargetObject));
    if (!target) return false;
    MATH_tdst_Vector target_offset;
    CameraZone_fn_GetTargetOffset(zone_object, &target_offset);
    *look = Add(Add(PositionOf(target), target_offset), ZoneOffset(cam, zone_object, zone));
    return true;
}

// The destination of rules C and D in the zone zc.
void ZoneDestination(OBJ_tdst_GameObject* camera, AI_Instance* cam, OBJ_tdst_GameObject* zc_object,
                     AI_Instance* zc) {
    MATH_tdst_Vector& dest = Vec(cam, Camera_mv_DestPosition);
    // With an axis lock the destination follows the actor: the aimed-at point is first constrained
    // to the waypoint, then clamped to the zone, and the clamped result goes straight into the
    // destination. Without a lock the camera goes to the zone object's own position.
    if (Int(zc, CameraZone_mi_AxisLock) != 0) {
        MATH_tdst_Vector point, aim;
        Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &point);
        Camera_fn_GetAimOffset(camera, &aim);
        const MATH_tdst_Vector wanted = Add(point, aim);
        MATH_tdst_Vector locked;
        CameraZone_fn_vConstrainToWaypoint(zc_object, &locked, &wanted);
        CameraZone_fn_ClampToZone(zc_object, &locked, &dest);
    } else {
        dest = PositionOf(zc_object);
    }
    Float(cam, Camera_mf_DestFov) = ZoneFov(zc_object);
}

void LookFrom(AI_Instance* cam, const MATH_tdst_Vector& look) {
    // Needs the destination in place, as ZoneSight does, but adds no zone height and leaves the
    // start sight as recorded.
    const MATH_tdst_Vector sight = Normalised(Sub(look, Vec(cam, Camera_mv_DestPosition)));
    Vec(cam, Camera_mv_DestSight) = sight;
    Vec(cam, Camera_mv_Sight) = sight;
}

// Rule C: into the zone zc (the aim zone for types 1 and 5).
void ZonePlacement(OBJ_tdst_GameObject* camera, AI_Instance* cam, OBJ_tdst_GameObject* zc_object, AI_Instance* zc) {
    ZoneDestination(camera, cam, zc_object, zc);
    MATH_tdst_Vector look;
    if (!TargetLook(cam, zc_object, zc, &look)) {
        // Stays 0 if the player's state can't be read, which gives the ordinary height of 1.45
        // above the anchor. While climbing, the camera looks at a lower point, 1.0 above it.
        int32_t behaviour = 0;
        PlayerInt(AI_pst_LiveObject(g_cache.aul_Values[kPlayer]), Tarvo_mi_BehaviourState, &behaviour);
        look = Add(Vec(cam, Camera_mv_ActorAnchor), {0.0f, 0.0f, behaviour == kBehaviourClimbing ? 1.0f : 1.45f});
    }
    LookFrom(cam, look);
}

// Rule D: the current zone's own place.
void CurrentZonePlacement(OBJ_tdst_GameObject* camera, AI_Instance* cam, OBJ_tdst_GameObject* zone_object,
                          AI_Instance* zone) {
    Vec(cam, Camera_mv_SnapVector) = kNull;
    ZoneDestination(camera, cam, zone_object, zone);
    MATH_tdst_Vector look;
    if (!TargetLook(cam, zone_object, zone, &look)) {
        // The fallback here differs from ZonePlacement: instead of a fixed height above the anchor
        // it adds the zone's target offset and the offset for the present distance.
        MATH_tdst_Vector offset;
        const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
        Camera_fn_GetZoneTargetOffset(camera, &fallback, &offset);
        look = Add(Add(Vec(cam, Camera_mv_ActorAnchor), offset), ZoneOffset(cam, zone_object, zone));
    }
    LookFrom(cam, look);
}

// The aim zone of the current zone, when it is one.
OBJ_tdst_GameObject* UsableAimZone(AI_Instance* zone) {
    // Accepts a null zone. The aim object must be live, be of the zone model and have a variable
    // buffer of the zone's size; the last check is what lets StartDestination dereference the aim
    // zone's variables without testing them again.
    OBJ_tdst_GameObject* aim = zone ? AI_pst_LiveObject(Ref(zone, CameraZone_mk_AimZone)) : nullptr;
    if (!aim || !AI_EvalFunc_AIModelIs_C(aim, ModelRef(g_cache.aul_Values[kZoneModel], kZoneModelKey))) return nullptr;
    return VarsOfObject(aim, CameraZone_C_BufferSize) ? aim : nullptr;
}

// A non-zero result is played whatever Camera_mi_TransitionSound holds; 0 leaves the decision to
// that flag.
uint32_t SoundOf(int32_t type) {
    switch (type) {
        case Camera_C_Trans_CloseView: return g_cache.aul_Values[kRefSoundClose];
        case Camera_C_Trans_CloseToAim:
        case Camera_C_Trans_Aim: return g_cache.aul_Values[kRefSoundAim];
        case Camera_C_Trans_LeaveClose: return g_cache.aul_Values[kRefSoundLeaveClose];
        case Camera_C_Trans_LeaveAim:
        case Camera_C_Trans_AimToClose:
        case Camera_C_Trans_CombatReturn:
        case Camera_C_Trans_ToPosition:
        case Camera_C_Trans_LookAt:
        case Camera_C_Trans_LeaveAimFixed:
        case Camera_C_Trans_LookAtBackHere: return g_cache.aul_Values[kRefSoundPlain];
        default: return 0;  // by mi_TransitionSound
    }
}

void PlaySound(OBJ_tdst_GameObject* camera, uint32_t event) {
    AI_EvalFunc_SNDEventPlay_C(camera, kSoundFamily, event);
    if (Camera_gpfn_TransitionSoundWatch) Camera_gpfn_TransitionSoundWatch(event);
}

float RateOf(AI_Instance* cam, int32_t type) {
    switch (type) {
        case Camera_C_Trans_CloseView:
        case Camera_C_Trans_AimToClose:
        case Camera_C_Trans_Blocked:
        case Camera_C_Trans_Recentre: return 2.0f;
        // Complete sets the time scale back to 1 at the end of this transition, so as long as the
        // scale differs from 1 the blend runs at a quarter of the rate.
        case Camera_C_Trans_CombatReturn: return AI_EvalFunc_TIMEScaleGet_C() != 1.0f ? 0.25f : 1.0f;
        case Camera_C_Trans_ToPosition:
        case Camera_C_Trans_LookAtBackHere: return 0.75f;
        case Camera_C_Trans_LookAt: return 1.5f;
        case Camera_C_Trans_ToObject:
        case Camera_C_Trans_ToShot:
        case Camera_C_Trans_FromFree: {
            // The rate falls as the time grows: a time of 0.25 gives 1 / 0.5 = 2 and a time of 1
            // gives 0.5. A time of 0 would divide by zero and takes the rate 2 instead.
            const float t = Float(cam, Camera_mf_TransitionTime);
            return t != 0.0f ? 1.0f / (2.0f * t) : 2.0f;
        }
        default: return 1.0f;
    }
}

// Back to the mode the manager asks for.
void ToDispatcher(OBJ_tdst_GameObject* camera, AI_Instance* cam) {
    Int(cam, Camera_mi_CurrentMode) = 0;
    Camera_fn_UpdateMode(camera, 2);
}

// The end of a transition into a zone: the zone's field of view and the
// mode of the zone (type 15 the Freecam zone camera, resuming).
void EndInZone(OBJ_tdst_GameObject* camera, AI_Instance* cam, OBJ_tdst_GameObject* zone_object, int32_t type) {
    // The player is made visible again here for the leave-close type; the change from close view
    // to aim does the same in Complete.
    if (type == Camera_C_Trans_LeaveClose) Camera_fn_SetPlayerVisible(camera, 1);
    Int(cam, Camera_mi_LookAtActive) = 0;
    if (zone_object) AI_EvalFunc_VIEWFovSet_C(0, ZoneFov(zone_object));
    Vec(cam, Camera_mv_VerticalRef) = kNull;
    Int(cam, Camera_mi_CurrentMode) = 0;
    if (type == Camera_C_Trans_FromFree) {
        // The resume flag is set before the function goes onto the track. This path names the
        // Freecam function itself and does not go through Camera_fn_UpdateMode.
        Int(cam, Camera_mi_ResumeFromFree) = 1;
        PutOnTrack2(kFreecam);
    } else {
        Camera_fn_UpdateMode(camera, 2);
    }
    Int(cam, Camera_mi_TransitionType) = -1;
}

// Works out the destination of the type; false when the start must wait
// for the next frame.
bool StartDestination(OBJ_tdst_GameObject* camera, AI_Instance* cam, OBJ_tdst_GameObject* zone_object,
                      AI_Instance* zone, int32_t type, bool* complete_now) {
    // Reads the zone without a null test: the track has already returned if no zone is current.
    const int32_t zone_type = Int(zone, CameraZone_mi_ZoneType);
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_cache.aul_Values[kPlayer]);
    switch (type) {
        case Camera_C_Trans_CloseView:
        case Camera_C_Trans_AimToClose: {
            // While no place is found the track returns with Camera_mi_TransitionRequested still
            // set. The next call therefore runs the whole start again, with a freshly recorded
            // start pose, and no sound has been played yet.
            int32_t placed = 0;
            Camera_fn_bPlaceBehindPlayer(camera, &placed);
            return placed != 0;
        }
        case Camera_C_Trans_CloseToAim:
        case Camera_C_Trans_Aim: {
            OBJ_tdst_GameObject* aim = UsableAimZone(zone);
            if (!aim) {
                // No aim zone to go to: done at once, back to the zone's mode.
                *complete_now = true;
                return true;
            }
            ZonePlacement(camera, cam, aim, VarsOfObject(aim, CameraZone_C_BufferSize));
            return true;
        }
        case Camera_C_Trans_LeaveAim:
            ActorPlacement(camera, cam, zone_object, zone);
            // Full progress at the start makes the transition a cut. It works because the track
            // has reset the progress to 0 before calling this function; a reset afterwards would
            // undo it.
            if (Int(cam, Camera_mi_PlayerAction) == kCutAction) Float(cam, Camera_mf_TransitionProgress) = 1.0f;
            return true;
        case Camera_C_Trans_ToShot:
            // In a waypoint zone the camera takes the zone's own place; in other zones it is
            // placed around the actor.
            if (zone_type == CameraZone_C_TypeWaypoint) {
                Vec(cam, Camera_mv_SnapVector) = kNull;
                ZonePlacement(camera, cam, zone_object, zone);
            } else {
                ActorPlacement(camera, cam, zone_object, zone);
                if (Int(cam, Camera_mi_PlayerAction) == kCutAction) Float(cam, Camera_mf_TransitionProgress) = 1.0f;
            }
            return true;
        case Camera_C_Trans_LeaveClose:
            // A zone that is neither Freecam nor waypoint leaves the destination fields as they
            // were.
            if (zone_type == CameraZone_C_TypeFreecam) {
                ZoneCandidates(camera, cam, zone_object, zone, type);
            } else if (zone_type == CameraZone_C_TypeWaypoint) {
                Vec(cam, Camera_mv_SnapVector) = kNull;
                ZonePlacement(camera, cam, zone_object, zone);
            }
            return true;
        case Camera_C_Trans_Blocked:
        case Camera_C_Trans_Recentre:
            if (zone_type == CameraZone_C_TypeFreecam) ZoneCandidates(camera, cam, zone_object, zone, type);
            return true;
        case Camera_C_Trans_FromFree:
            // Runs for any zone type. Unless a candidate index was set beforehand, the choice
            // falls to Camera_fn_iChooseZonePlacement.
            ZoneCandidates(camera, cam, zone_object, zone, type);
            return true;
        case Camera_C_Trans_LeaveAimFixed:
            CurrentZonePlacement(camera, cam, zone_object, zone);
            if (Int(cam, Camera_mi_PlayerAction) == kCutAction) Float(cam, Camera_mf_TransitionProgress) = 1.0f;
            return true;
        case Camera_C_Trans_CombatReturn: {
            // The destination was stored in the return fields before this transition was
            // requested; nothing is searched for here.
            Vec(cam, Camera_mv_DestPosition) = Vec(cam, Camera_mv_ReturnPosition);
            Vec(cam, Camera_mv_DestSight) = Vec(cam, Camera_mv_ReturnSight);
            Float(cam, Camera_mf_DestFov) = Float(cam, Camera_mf_SavedFov);
            int32_t behaviour = 0;
            PlayerInt(player, Tarvo_mi_BehaviourState, &behaviour);
            if (behaviour == 20 || behaviour == 21) Float(cam, Camera_mf_TransitionProgress) = 1.0f;
            return true;
        }
        case Camera_C_Trans_ToPosition:
        case Camera_C_Trans_LookAtBackHere:
            // Just the field of view is filled in, with the present one, so that it does not
            // change on the way. Position and sight have to be in the destination fields already;
            // for the way back from a look-at, Complete writes the position.
            Float(cam, Camera_mf_DestFov) = AI_EvalFunc_VIEWFovGet_C(0);
            return true;
        case Camera_C_Trans_LookAtBack:
            Vec(cam, Camera_mv_DestSight) = Vec(cam, Camera_mv_LookAtReturnSight);
            Float(cam, Camera_mf_DestFov) = AI_EvalFunc_VIEWFovGet_C(0);
            return true;
        case Camera_C_Trans_LookAt:
            Int(cam, Camera_mi_LookAtActive) = 1;
            // Saves the pose to come back to. Complete reads the position when the look-at ends,
            // and the look-at-back type reads the sight.
            Vec(cam, Camera_mv_LookAtReturnPos) = PositionOf(camera);
            Vec(cam, Camera_mv_LookAtReturnSight) = SightOf(camera);
            Float(cam, Camera_mf_DestFov) = AI_EvalFunc_VIEWFovGet_C(0);
            return true;
        case Camera_C_Trans_ToObject:
            AI_EvalFunc_OBJAxisZGet_C(camera, &Vec(cam, Camera_mv_StartAxisZ));
            return true;
        default:
            return true;
    }
}

void Complete(OBJ_tdst_GameObject* camera, AI_Instance* cam, OBJ_tdst_GameObject* zone_object, AI_Instance* zone,
              int32_t type, bool aim_missing) {
    const int32_t zone_type = zone ? Int(zone, CameraZone_mi_ZoneType) : 0;
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_cache.aul_Values[kPlayer]);
    // t is the stored type and type a copy, so writing t does not disturb the switch. -1 means
    // that no transition is left.
    int32_t& t = Int(cam, Camera_mi_TransitionType);
    switch (type) {
        case Camera_C_Trans_CloseView:
        case Camera_C_Trans_AimToClose: {
            Float(cam, Camera_mf_EndFov) = AI_EvalFunc_VIEWFovGet_C(0);
            // -1 marks the close-up field of view as not computed; Camera_fn_ComputeCloseUpFov
            // returns at once on any other value.
            Float(cam, Camera_mf_CloseUpFov) = -1.0f;
            // Remains 0 when there is no live player.
            int32_t life = 0;
            if (player) Tarvo_fn_iGetLife(player, &life);
            Int(cam, Camera_mi_LifeAtExit) = life;
            Vec(cam, Camera_mv_CloseUpSight) = Vec(cam, Camera_mv_ExitSight);
            t = -1;
            PutOnTrack2(kCloseView);
            break;
        }
        case Camera_C_Trans_CloseToAim:
        case Camera_C_Trans_Aim:
            if (aim_missing) {
                // No blend has run on this path, so the camera goes straight from the start to the
                // current zone's mode.
                EndInZone(camera, cam, zone_object, Camera_C_Trans_LeaveAim);
                break;
            }
            if (type == Camera_C_Trans_CloseToAim) Camera_fn_SetPlayerVisible(camera, 1);
            Float(cam, Camera_mf_AimTime) = 0.0f;
            // The end field of view and the -1 mark both have to be written before
            // Camera_fn_ComputeCloseUpFov, which starts its search at the first and does nothing
            // without the second.
            Float(cam, Camera_mf_EndFov) = AI_EvalFunc_VIEWFovGet_C(0);
            Vec(cam, Camera_mv_CloseUpSight) = SightOf(camera);
            Float(cam, Camera_mf_CloseUpFov) = -1.0f;
            Camera_fn_ComputeCloseUpFov(camera);
            t = -1;
            PutOnTrack2(kAimView);
            break;
        case Camera_C_Trans_LeaveAim:
        case Camera_C_Trans_LeaveClose:
        case Camera_C_Trans_Blocked:
        case Camera_C_Trans_FromFree:
        case Camera_C_Trans_Recentre:
            EndInZone(camera, cam, zone_object, type);
            break;
        case Camera_C_Trans_ToShot:
            if (zone_type == CameraZone_C_TypeWaypoint) {
                EndInZone(camera, cam, zone_object, type);
                break;
            }
            t = -1;
            if (zone_object) AI_EvalFunc_VIEWFovSet_C(0, ZoneFov(zone_object));
            Vec(cam, Camera_mv_VerticalRef) = kNull;
            // The goal and the sight are taken from the camera's actual pose at the end of the
            // blend, not from the destination fields, before the Freecam function takes over.
            Vec(cam, Camera_mv_GoalPosition) = PositionOf(camera);
            Vec(cam, Camera_mv_Sight) = SightOf(camera);
            PutOnTrack2(kFreecam);
            break;
        case Camera_C_Trans_CombatReturn:
            Camera_fn_SetTimeScale(camera, 1.0f, 0);
            Int(cam, Camera_mi_Steering) = 0;
            t = -1;
            Int(cam, Camera_mi_OrbitActive) = 0;
            PutOnTrack2(kCombatOrbit);
            break;
        case Camera_C_Trans_ToPosition:
        case Camera_C_Trans_LookAtBack:
        case Camera_C_Trans_LeaveAimFixed:
        case Camera_C_Trans_LookAtBackHere:
            t = -1;
            ToDispatcher(camera, cam);
            break;
        case Camera_C_Trans_LookAt:
            // The look-at holds until the player moves; then the way back
            // starts on the next frame.
            if (Int(cam, Camera_mi_LookAtEnd)) {
                Vec(cam, Camera_mv_DestPosition) = Vec(cam, Camera_mv_LookAtReturnPos);
                Vec(cam, Camera_mv_LookAtSide) = kNull;
                Vec(cam, Camera_mv_DestUp) = kUp;
                Int(cam, Camera_mi_TransitionRequested) = 1;
                Int(cam, Camera_mi_LookAtActive) = 0;
                // The two ways back differ: in a waypoint zone the saved sight is restored at rate
                // 1, elsewhere the sight already in the destination fields is kept and the rate is
                // 0.75.
                t = zone_type == CameraZone_C_TypeWaypoint ? Camera_C_Trans_LookAtBack : Camera_C_Trans_LookAtBackHere;
            }
            break;
        case Camera_C_Trans_ToObject: {
            t = -1;
            AI_Instance* previous = VarsOfReference(Ref(cam, Camera_mk_PreviousCameraZone), CameraZone_C_BufferSize);
            // A missing previous zone counts as no snap, and the display value goes back to 0.
            // This type starts no mode or track of its own.
            const bool snap = previous && Int(previous, CameraZone_mi_TriggerSnap) != 0;
            AI_EvalFunc_GFXDisplayValueSet_C(snap ? Camera_C_DisplayTransitionHeld : 0.0f);
            break;
        }
        default:
            break;
    }
    // The breaks above leave just the switch, so this runs for all types and makes the next zone
    // placement choose a candidate afresh.
    Int(cam, Camera_mi_PlacementIndex) = -1;
}

}  // namespace

int32_t Camera_trk_Transition() {
    // Has to come first, since the lookups below and in the helpers read g_cache.
    AI_TrackRefresh(g_cache);
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;
    AI_Instance* manager = VarsOfReference(g_cache.aul_Values[kManager], CAM_Manager_C_BufferSize);
    AI_Instance* zone = CurrentZone(cam);
    OBJ_tdst_GameObject* zone_object = zone ? CurrentZoneObject(cam) : nullptr;

    // 1. Everything waits while a cinematic is pending or no zone is current.
    const bool pending = manager && Int(manager, CAM_Manager_mi_RequestedState) == kCinematicState &&
                         Int(manager, CAM_Manager_mi_CinematicFovDone) == 0;
    if (pending || !zone) {
        // The request and the progress are left untouched, so a transition held up here starts or
        // goes on once the wait is over.
        Int(cam, Camera_mi_SubMode) = 0;
        return AI_C_CodeCompiledEnd;
    }

    // 2, 3.
    Camera_fn_EndBlend(camera);
    Camera_fn_ResetRaySlots(camera);
    if (OBJ_tdst_GameObject* director = AI_pst_LiveObject(g_cache.aul_Values[kDirector])) {
        float effect = 0.0f;
        ActorDirector_fn_fGetTimeEffect(director, &effect);
        // Ends the time effect just when this camera is its source; one started by another object
        // keeps running.
        if (effect != 0.0f && ActorDirector_fn_oGetTimeEffectSource(director) == camera) Camera_fn_EndTimeEffect(camera);
    }

    const int32_t type = Int(cam, Camera_mi_TransitionType);
    bool complete_now = false;
    // 4. The start.
    if (Int(cam, Camera_mi_TransitionRequested)) {
        // The order matters. The progress is reset before StartDestination, which may set it to 1
        // for a cut, and the start pose is recorded before it too, because ZoneCandidates measures
        // the move from the start position and ZoneSight may turn the start sight.
        Float(cam, Camera_mf_TransitionProgress) = 0.0f;
        Vec(cam, Camera_mv_StartPosition) = PositionOf(camera);
        Vec(cam, Camera_mv_TransitionStartSight) = SightOf(camera);
        Float(cam, Camera_mf_StartFov) = AI_EvalFunc_VIEWFovGet_C(0);
        // These three types keep the up setting they were requested with, and get the post effect
        // just when Camera_mi_TransitionEffect asks for it.
        const bool given =
            type == Camera_C_Trans_ToObject || type == Camera_C_Trans_ToShot || type == Camera_C_Trans_FromFree;
        if (!given) Int(cam, Camera_mi_UpInCameraSpace) = 1;
        if (!given || Int(cam, Camera_mi_TransitionEffect)) AI_EvalFunc_GFXPostEffectSet_C(camera, kPostEffect, 1, 0, 0.0f);
        if (!StartDestination(camera, cam, zone_object, zone, type, &complete_now)) return AI_C_CodeCompiledEnd;
        // The sound comes after the destination because ZoneCandidates may clear the flag for a
        // short move. The flag is used up once it has played the plain sound.
        if (const uint32_t sound = SoundOf(type)) {
            PlaySound(camera, sound);
        } else if (Int(cam, Camera_mi_TransitionSound)) {
            PlaySound(camera, g_cache.aul_Values[kRefSoundPlain]);
            Int(cam, Camera_mi_TransitionSound) = 0;
        }
        Int(cam, Camera_mi_TransitionRequested) = 0;
    }

    // 5. The blend.
    if (!complete_now) {
        int32_t done = 0;
        // The first step is taken in the same call as the start. The rate is worked out anew on
        // each call, so a change of the time scale during a combat return takes effect midway.
        Camera_fn_bStepTransition(camera, RateOf(cam, type), &done);
        if (!done) return AI_C_CodeCompiledEnd;
    }

    // 6. The end.
    AI_EvalFunc_GFXPostEffectSet_C(camera, kPostEffect, 0, 0, 0.0f);
    Complete(camera, cam, zone_object, zone, type, complete_now);
    return AI_C_CodeCompiledEnd;
}

void Camera_fn_ComputeCloseUpFov(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    // The value is computed once: anything but -1 is kept until a caller writes the mark again.
    if (!cam || Float(cam, Camera_mf_CloseUpFov) != -1.0f) return;
    const float end = Float(cam, Camera_mf_EndFov);
    // Narrower than one step there is nothing to search.
    if (!(end >= kFovStep)) {
        Float(cam, Camera_mf_CloseUpFov) = kFovStep;
        return;
    }
    // The projection works on the live view, so the search turns the camera and changes its field
    // of view for a while. The sight kept here and the end field of view are put back after the
    // loop.
    const MATH_tdst_Vector kept = SightOf(camera);
    const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ActorAnchor);
    const MATH_tdst_Vector aim = Normalised(Sub(Add(anchor, {0.0f, 0.0f, kCloseUpAim}), PositionOf(camera)));
    AI_EvalFunc_OBJSightBankingSet_C(camera, &aim, &kUp);
    const MATH_tdst_Vector head = Add(anchor, {0.0f, 0.0f, kCloseUpHead});
    // One step too wide, because the loop subtracts before it tests; the first value tried is
    // therefore the end field of view itself.
    float f = end + kFovStep;
    while (f >= kFovStep) {
        f -= kFovStep;
        AI_EvalFunc_VIEWFovSet_C(0, f);
        MATH_tdst_Vector screen;
        AI_EvalFunc_VIEWScreenProject_C(0, &head, &screen);
        // The field of view narrows until the head point's screen y is no longer above 0.05. The
        // negated test also stops on NaN.
        if (!(screen.y > kFovStep)) break;
    }
    AI_EvalFunc_VIEWFovSet_C(0, end);
    AI_EvalFunc_OBJSightBankingSet_C(camera, &kept, &kUp);
    // Goes back one step to the last value that passed: if 1.0 and 0.95 pass and 0.90 fails, the
    // result is 0.95. If the first try fails, the result is one step wider than the end field of
    // view. If none fails, the loop stops with f below one step, and the added step keeps the
    // result from falling to about zero.
    Float(cam, Camera_mf_CloseUpFov) = f + kFovStep;
}
