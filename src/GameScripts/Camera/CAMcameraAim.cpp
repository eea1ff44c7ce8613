/*
 * Works out the points the camera aims at and how far it rises with distance, from the variables
 * of the camera, its current zone and the player. Each procedure first writes a default to its
 * output and returns early when something it needs is absent, so the result is defined on every
 * path. Those that depend on keys refresh their own static cache before they read it.
 */
#include "GameScripts/Camera/CAMcameraAim.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "GameScripts/Hero/TarvoWeapons.h"

using namespace camaccess;

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kPlayerModelKey = 0xcc000230u;
constexpr uint32_t kZoneCameraKey = 0xb6002512u;

// Player actions 149-177 other than 157 climb: the focus rises further.
bool ClimbingAction(int32_t action) { return action >= 149 && action <= 177 && action != 157; }

}  // namespace

// The shift is a straight rise of up to 3 across the range plus a power term, measured from its
// own value at the foot of the curve.
void Camera_fnf_ComputeZShift(OBJ_tdst_GameObject* camera, float /*height*/, int32_t curve, float* shift) {
    AI_ProcedureContext context(camera);
    *shift = 0.0f;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    float lo, hi, s, e;
    if (curve == Camera_C_ZShift_Own) {
        lo = Float(cam, Camera_mf_MinDistanceOffset);
        hi = Float(cam, Camera_mf_MaxDistanceOffset);
        s = Float(cam, Camera_mf_ZShiftSoftness);
        e = Float(cam, Camera_mf_ZShiftExponent);
    } else if (curve == Camera_C_ZShift_Zone) {
        AI_Instance* zone = CurrentZone(cam);
        if (!zone) {
            AI_DiagError("Cam Warning:fnf_ComputeZShift() No active zones, can't evaluate ZShift");
            return;
        }
        lo = Float(zone, CameraZone_mf_MinDistance);
        hi = Float(zone, CameraZone_mf_MaxDistance);
        e = Float(zone, CameraZone_mf_ZShiftExponent);
        s = Float(zone, CameraZone_mf_ZShiftSoftness);
    } else {
        AI_DiagError("Cam Error:fnf_ComputeZShift() Unknown ZShift type, trying to recuperate");
        return;
    }
    // At the top of the range and beyond it the shift is 0 again; it does not hold the curve's
    // last value.
    const float d = Float(cam, Camera_mf_DistanceOffset);
    // Also true for every distance of a curve whose top is not above its foot.
    if (d <= lo || d >= hi) return;
    // With lo 2, hi 10, s 1, e 1 and d 6, a is 5, r is 8 and b is 9, so the shift is 3 * 4 / 8 +
    // (1/5 - 1/9), about 1.59. As d nears lo, a nears b and both terms vanish, so the curve starts
    // at 0 without a jump. A positive s keeps a above zero as d nears hi.
    const float a = hi - d + s;
    // d is below hi here, so only a negative softness can bring a to zero or less.
    if (a <= 0.0f) {
        AI_DiagError("ComputeZShift,fnf_ComputeZShift() Division by 0, first part of exponent");
        return;
    }
    const float r = hi - lo;
    const float b = r + s;
    if (b <= 0.0f) {
        AI_DiagError("ComputeZShift,fnf_ComputeZShift() Division by 0, second part of exponent");
        return;
    }
    *shift = 3.0f * (d - lo) / r + (AI_EvalFunc_MATHPow_C(1.0f / a, e) - AI_EvalFunc_MATHPow_C(1.0f / b, e));
}

void Camera_fn_GetTargetPoint(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* point) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_GameObject, kPlayerKey}};
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    *point = kNull;
    AI_Instance* cam = Camera(camera);
    // The cached value is resolved to a live object on each call, so a player that has gone leaves
    // the point at (0, 0, 0).
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(cache.aul_Values[0]);
    if (!cam || !player) return;
    if (Int(cam, Camera_mi_UsePlayerPoint)) {
        Tarvo_fn_GetCameraPoint(player, point);
    } else {
        *point = PositionOf(player);
    }
}

void Camera_fn_GetActorPoint(OBJ_tdst_GameObject* camera, uint32_t actor, MATH_tdst_Vector* point) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_Model, kPlayerModelKey}};
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    *point = kNull;
    AI_Instance* cam = Camera(camera);
    OBJ_tdst_GameObject* o = AI_pst_LiveObject(actor);
    if (!cam || !o) return;
    // A model key that named nothing loaded becomes null, which RunsModel refuses; the actor's own
    // position is then used.
    if (RunsModel(o, ModelRef(cache.aul_Values[0], kPlayerModelKey))) {
        *point = Vec(cam, Camera_mv_ActorAnchor);
    } else {
        *point = PositionOf(o);
    }
}

void Camera_fn_GetAimOffset(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* offset) {
    AI_ProcedureContext context(camera);
    *offset = kNull;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    *offset = Vec(cam, Camera_mv_DefaultAimOffset);
    AI_Instance* zone = CurrentZone(cam);
    if (!zone || !AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor))) return;
    const MATH_tdst_Vector& aim = Vec(zone, CameraZone_mv_AimOffset);
    // A null zone offset means that the zone gives none, so a zone cannot ask for a zero aim
    // offset while the camera's default is something else.
    if (!AI_VecEqual(&aim, &kNull)) *offset = aim;
}

void Camera_fn_GetZoneTargetOffset(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* fallback,
                                   MATH_tdst_Vector* offset) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_GameObject, kPlayerKey}, {AI_REF_Function, kZoneCameraKey}};
    static AI_tdst_RefCache<2> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    const MATH_tdst_Vector given = *fallback;  // the caller may pass one vector twice
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    *offset = given;
    AI_Instance* cam = Camera(camera);
    AI_Instance* zone = cam ? CurrentZone(cam) : nullptr;
    // The fallback stays outside mode 1 even when there is a current zone.
    if (!zone || Int(cam, Camera_mi_CurrentMode) != 1) return;
    *offset = Vec(zone, CameraZone_mv_TargetOffset);
    if (!Int(zone, CameraZone_mi_RaiseFocus)) return;
    // While this function holds track 2, the zone's offset is used as it stands, without the raise
    // below.
    if (TrackRuns(cam, 2, FunctionRef(cache.aul_Values[1], kZoneCameraKey))) return;
    int32_t state = 0;
    if (!PlayerInt(AI_pst_LiveObject(cache.aul_Values[0]), Tarvo_mi_BehaviourState, &state) || state != 7) return;
    // The raise is a floor, not an addition: a z of 1.0 becomes 1.75, or 2.75 for a climbing
    // action, while a z of 3.0 stays as it is.
    const float least = ClimbingAction(Int(cam, Camera_mi_PlayerAction)) ? 2.75f : 1.75f;
    if (offset->z < least) offset->z = least;
}
