/*
 * Moves the camera to its goal position over several frames, eases the field of view and puts
 * transition functions on track 2. A blend is opened by Camera_fn_StartBlend, advanced by
 * Camera_fn_bStepBlend and closed by Camera_fn_EndBlend, which share its start point, speed,
 * progress and active flag in the camera's variables. The transition starters fill in their
 * request variables before they switch the track. The queries at the end only read the target
 * count, track 2 and the sequence request.
 */
#include "GameScripts/Camera/CAMcameraBlend.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CINmodel.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

using namespace camaccess;

namespace {

constexpr uint32_t kTransitionKey = 0x55000040u;
constexpr uint32_t kCombatOrbitKey = 0x5500003eu;
constexpr uint32_t kExternalTrackKey = 0x5500011bu;
constexpr uint32_t kZoneModelKey = 0xb60024e9u;

// Blend acceleration without a current zone.
constexpr float kDefaultBlendAcceleration = 5.0f;
// Fields of view are kept below this.
constexpr float kFovCeiling = 999999.0f;
constexpr int32_t kTransitionToObject = 10;
constexpr int32_t kHangSequence = 8;

float RealFrameTime(OBJ_tdst_GameObject* camera) {
    // The 0 stands if the call writes nothing, which makes the steps of the blend and of the field
    // of view zero.
    float rt = 0.0f;
    Camera_fn_fGetRealFrameTime(camera, &rt);
    return rt;
}

// Gives track 2 of the camera (the context's instance) to a function that
// is loaded; nothing for a key that named none.
void PutOnTrack2(AI_Function* f) {
    if (f) AI_EvalFunc_AITrackSet_C(2, f);
}

}  // namespace

void Camera_fn_StartBlend(OBJ_tdst_GameObject* camera, float start) {
    const float rt = RealFrameTime(camera);
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // A zone change moves the start point and sight to the camera's present ones even while a
    // blend runs; speed and progress then keep their values.
    if (Int(cam, Camera_mi_ZoneChanged)) {
        Vec(cam, Camera_mv_BlendFrom) = PositionOf(camera);
        Vec(cam, Camera_mv_BlendFromSight) = Vec(cam, Camera_mv_Sight);
    }
    // Repeated calls during a blend stop here, so they cannot set its progress back to `start`.
    if (Int(cam, Camera_mi_BlendActive)) return;
    Int(cam, Camera_mi_BlendActive) = 1;
    Vec(cam, Camera_mv_BlendFrom) = PositionOf(camera);
    Vec(cam, Camera_mv_BlendFromSight) = Vec(cam, Camera_mv_Sight);
    Float(cam, Camera_mf_BlendProgress) = start;
    // With a start of 0.2 and a frame time of 0.02 the speed begins at 0.004; with a start of 0
    // the blend begins at rest.
    Float(cam, Camera_mf_BlendSpeed) = rt * start;
}

void Camera_fn_bStepBlend(OBJ_tdst_GameObject* camera, int32_t* at_goal) {
    *at_goal = 0;
    const float rt = RealFrameTime(camera);
    bool ended = false;
    {
        AI_ProcedureContext context(camera);
        AI_Instance* cam = Camera(camera);
        if (!cam) return;
        // The goal is read anew at each step, so a blend follows a goal that moves, while its
        // start point stays fixed.
        const MATH_tdst_Vector goal = Vec(cam, Camera_mv_GoalPosition);
        if (Int(cam, Camera_mi_BlendActive)) {
            const MATH_tdst_Vector from = Vec(cam, Camera_mv_BlendFrom);
            // A start point already on the goal leaves no path to blend along, so the blend ends
            // at once.
            if (!AI_EvalFunc_MATHVecEqual_C(&from, &goal, 0.0001f)) {
                AI_Instance* zone = CurrentZone(cam);
                const float a = zone ? Float(zone, CameraZone_mf_BlendAcceleration) : kDefaultBlendAcceleration;
                float& speed = Float(cam, Camera_mf_BlendSpeed);
                float& progress = Float(cam, Camera_mf_BlendProgress);
                // The speed is raised before it is used, so progress gathers pace. From rest, with
                // an acceleration of 5 and a frame time of 0.1, the speeds are 0.5, 1.0, 1.5 and
                // the progress 0.05, 0.15, 0.30; the sixth step reaches 1.05 and ends the blend.
                speed += a * rt;
                progress += speed * rt;
                Float(cam, Camera_mf_SightBlend) = progress;
                MATH_tdst_Vector p;
                AI_EvalFunc_MATHVecBlend_C(&from, &goal, progress, &p);
                AI_EvalFunc_OBJPosSet_C(camera, &p);
                // Progress above 1 may have put the camera beyond the goal; falling through lets
                // the code below set it on the goal itself.
                if (progress <= 1.0f) return;
            }
            ended = true;
        }
    }
    // The block's context has closed by now, so Camera_fn_EndBlend and the rest each open their
    // own, one after the other instead of nested.
    if (ended) Camera_fn_EndBlend(camera);
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    const MATH_tdst_Vector goal = Vec(cam, Camera_mv_GoalPosition);
    const MATH_tdst_Vector here = PositionOf(camera);
    // Only a camera that already stands on the goal reports 1. A call that still has to place it
    // there reports 0, and the next one reports 1 if the goal has not moved.
    if (AI_EvalFunc_MATHVecEqual_C(&here, &goal, 0.000001f)) {
        *at_goal = 1;
        return;
    }
    // This matters when no blend was active: the camera goes straight to the goal, so the sight's
    // blend must count as complete too.
    Float(cam, Camera_mf_SightBlend) = 1.0f;
    AI_EvalFunc_OBJPosSet_C(camera, &goal);
}

void Camera_fn_EndBlend(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // Clearing the flag lets the next Camera_fn_StartBlend take a new start point. Progress and
    // sight blend rest at 1, the finished value, until then.
    Int(cam, Camera_mi_BlendActive) = 0;
    Float(cam, Camera_mf_BlendSpeed) = 0.0f;
    Float(cam, Camera_mf_BlendProgress) = 1.0f;
    Float(cam, Camera_mf_SightBlend) = 1.0f;
}

void Camera_fn_UpdateFov(OBJ_tdst_GameObject* camera) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_Function, kCombatOrbitKey}};
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    const float rt = RealFrameTime(camera);
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* cam = Camera(camera);
    AI_Instance* zone = cam ? CurrentZone(cam) : nullptr;
    // Without a zone there is no field of view to ease towards.
    if (!zone) return;
    float target = Float(zone, CameraZone_mf_Fov);
    // During the combat orbit the zone's active field of view replaces the plain one, which stays
    // in `target` should the call write nothing.
    if (TrackRuns(cam, 2, FunctionRef(cache.aul_Values[0], kCombatOrbitKey))) {
        CameraZone_fn_fGetActiveFov(CurrentZoneObject(cam), &target);
    }
    const float current = AI_EvalFunc_VIEWFovGet_C(0);
    if (current == target) return;
    const float speed = Float(zone, CameraZone_mf_FovSpeed);
    float next;
    if (current < target) {
        // The cap stops the step from overshooting: from 1.0 towards 1.2, with speed 0.5 and a
        // frame time of 0.1, the next value is 1.05. The last step lands exactly on the target,
        // which is what the equality test above looks for.
        next = std::min(current + rt * speed, target);
        if (next < 0.0f) next = 0.0f;
    } else {
        // The same step downwards, with the target as the lower limit: from 1.0 towards 0.9 at
        // that speed gives 0.95, then 0.9.
        next = current - rt * speed;
        if (next > kFovCeiling) {
            next = kFovCeiling;
        } else if (next < target) {
            next = target;
        }
    }
    AI_EvalFunc_VIEWFovSet_C(0, next);
}

void Camera_fn_SetDisplayTransition(OBJ_tdst_GameObject* camera, float value) {
    AI_ProcedureContext context(camera);
    // Comparing first means that repeated calls with the same value do not set it again.
    if (AI_EvalFunc_GFXDisplayValueGet_C() != value) AI_EvalFunc_GFXDisplayValueSet_C(value);
}

void Camera_fn_StartTransitionToObject(OBJ_tdst_GameObject* camera, uint32_t target, float time, int32_t effect,
                                       int32_t up_in_camera_space) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_Function, kTransitionKey}, {AI_REF_Model, kZoneModelKey}};
    static AI_tdst_RefCache<2> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* cam = Camera(camera);
    OBJ_tdst_GameObject* o = AI_pst_LiveObject(target);
    // A target that has gone gives nothing to move to.
    if (!cam || !o) return;
    const MATH_tdst_Vector dest = PositionOf(o);
    Vec(cam, Camera_mv_DestPosition) = dest;
    Int(cam, Camera_mi_UpInCameraSpace) = up_in_camera_space;
    // Both tests are needed: the size makes the zone's offsets readable, and the model proves that
    // they hold zone variables. An object of another model with a long enough set takes the second
    // branch.
    AI_Instance* target_zone = VarsOfObject(o, CameraZone_C_BufferSize);
    if (target_zone && RunsModel(o, ModelRef(cache.aul_Values[1], kZoneModelKey))) {
        MATH_tdst_Vector aim;
        CameraZone_fn_GetTargetPoint(o, &aim);
        if (AI_Instance* zone = CurrentZone(cam)) aim = Add(aim, Vec(zone, CameraZone_mv_FarOffset));
        const MATH_tdst_Vector towards = Sub(aim, dest);
        // The sight is the unit direction from the destination to the aim point: a destination of
        // (0, 0, 0) and an aim of (0, -10, 0) give (0, -1, 0).
        AI_EvalFunc_MATHVecNormalize_C(&towards, &Vec(cam, Camera_mv_DestSight));
        Float(cam, Camera_mf_DestFov) = Float(target_zone, CameraZone_mf_Fov);
        Ref(cam, Camera_mk_PreviousCameraZone) = plat::ToEngineAddress(o);
    } else {
        Vec(cam, Camera_mv_DestSight) = SightOf(o);
        AI_EvalFunc_OBJAxisZGet_C(o, &Vec(cam, Camera_mv_DestUp));
        Cinematic_fn_fGetCameraFov(o, &Float(cam, Camera_mf_DestFov));
        // Cleared so that a zone from an earlier transition does not remain as the previous one.
        Ref(cam, Camera_mk_PreviousCameraZone) = 0;
    }
    Float(cam, Camera_mf_TransitionTime) = time;
    Int(cam, Camera_mi_TransitionEffect) = effect;
    Int(cam, Camera_mi_TransitionType) = kTransitionToObject;
    // Raised once destination, time, effect and type are in place, with the track switched last.
    // If the transition function is not loaded, the request stays set and track 2 keeps what it
    // runs.
    Int(cam, Camera_mi_TransitionRequested) = 1;
    PutOnTrack2(FunctionRef(cache.aul_Values[0], kTransitionKey));
}

// Unlike Camera_fn_StartTransitionToObject, this writes no destination position, sight or field of
// view; those variables keep whatever they held before the call.
void Camera_fn_StartTransitionToShot(OBJ_tdst_GameObject* camera, float time, int32_t effect, int32_t type,
                                     int32_t up_in_camera_space) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_Function, kTransitionKey}};
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    Float(cam, Camera_mf_TransitionTime) = time;
    Int(cam, Camera_mi_TransitionEffect) = effect;
    MATH_tdst_Vector axis;
    AI_EvalFunc_OBJAxisZGet_C(camera, &axis);
    AI_EvalFunc_MATHVecGlobalToLocal_C(camera, &axis, &Vec(cam, Camera_mv_StartAxisZ));
    Vec(cam, Camera_mv_DestUp) = kUp;
    Int(cam, Camera_mi_UpInCameraSpace) = up_in_camera_space;
    Int(cam, Camera_mi_TransitionType) = type;
    Int(cam, Camera_mi_TransitionRequested) = 1;
    PutOnTrack2(FunctionRef(cache.aul_Values[0], kTransitionKey));
}

void Camera_fn_StartExternalTrack(OBJ_tdst_GameObject* camera) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_Function, kExternalTrackKey}};
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    // Called ahead of the test of the variables, so it happens even for an object that does not
    // carry the camera's set.
    Camera_fn_SetPlayerVisible(camera, 1);
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // Reset before the new function gets the track, and also when that function is not loaded and
    // the track stays as it is.
    Int(cam, Camera_mi_SubMode) = 0;
    PutOnTrack2(FunctionRef(cache.aul_Values[0], kExternalTrackKey));
}

void Camera_fn_bHasTargets(OBJ_tdst_GameObject* camera, int32_t* result) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    *result = cam && Int(cam, Camera_mi_TargetCount) != 0 ? 1 : 0;
}

void Camera_fn_bIsInCombat(OBJ_tdst_GameObject* camera, int32_t* result) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_Function, kCombatOrbitKey}};
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    Camera_fn_bHasTargets(camera, result);
    // Targets alone are enough. With none, track 2 decides, so combat goes on after the last
    // target has gone for as long as the orbit function still runs there.
    if (*result) return;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* cam = Camera(camera);
    *result = TrackRuns(cam, 2, FunctionRef(cache.aul_Values[0], kCombatOrbitKey)) ? 1 : 0;
}

// The answer is 0 only while a request is set and its kind is 8; no request, another kind or an
// object without the camera's variables all count as over.
void Camera_fn_bHangSequenceOver(OBJ_tdst_GameObject* camera, int32_t* result) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    *result = cam && Int(cam, Camera_mi_SequenceRequest) && Int(cam, Camera_mi_SequenceKind) == kHangSequence ? 0 : 1;
}
