/*
 * Works out where the camera goes and moves it there, one step at a time or in a single jump.
 * Placement code writes a destination, sight and field of view into the camera's variables; the
 * transition step blends from the stored start values towards them by one progress value from 0 to
 * 1, then sets position, orientation and field of view. Some transition types recompute their
 * destination in each step, others use what the caller stored. Candidate places around the focus
 * are tried by ray casts, and the chosen index is kept in the variables so that a later step can
 * try the same place again.
 */
#include "GameScripts/Camera/CAMcameraPlace.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

using namespace camaccess;

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;

constexpr float kPi = 3.14159265f;
// Radians in one degree; the zone's yaw and the look-at yaw are stored in degrees.
constexpr float kDegrees = 0.017453f;
// The camera stands this far behind its target point before the distance
// offset is added.
constexpr float kBaseDistance = 8.0f;
// The anchor's head height, and how near the camera may come to it before
// the player is hidden.
constexpr float kHeadHeight = 1.5f;
constexpr float kHideDistance = 0.75f;
// The destination's rays pass over followed actor, targets, second-cast
// 0x20 words, the 0xe group and the camera's own volume.
constexpr int32_t kViewRayFlags = 0x6f;
// A sight turned this far from its reverse gives the blend a side to turn to.
constexpr float kReverseMargin = 0.45f;

// Candidate angles about the filmed actor, tried in this order.
constexpr float kCandidateAngle[Camera_C_PlacementCandidates] = {
    kPi, 0.0f, kPi / 2.0f, 3.0f * kPi / 2.0f, 5.0f * kPi / 4.0f, kPi / 4.0f, 3.0f * kPi / 4.0f, 7.0f * kPi / 4.0f,
};

// Player move states of the placements.
constexpr int32_t kMoveCrouchHang = 1091;
constexpr int32_t kMoveHangA = 1092;
constexpr int32_t kMoveHangB = 1093;

// Transition types the step tells apart.
enum : int32_t {
    // These are values of Camera_mi_TransitionType. A value without a case in the step, such as
    // the -1 set by Camera_fn_PlaceInZone, keeps the stored destination and the plain blend of
    // sights.
    kTypeBehindA = 0,
    kTypeShowA = 1,
    kTypeZonePreset = 2,
    kTypeZoneFollow = 3,
    kTypeBehindB = 4,
    kTypeHeightOnly = 8,
    kTypeLookAt = 9,
    kTypeObject = 10,
    kTypeObjectB = 11,
    kTypeFreeSight = 14,
    kTypeZoneFollowB = 16,
};

struct Player {
    OBJ_tdst_GameObject* object = nullptr;
    int32_t move_state = 0;
    float move_speed = 0.0f;
};

// Reads the player once for the whole call. When the reference is not live, object is null and
// state and speed stay 0, so callers see a standing player and must test object before using it.
Player ThePlayer(uint32_t reference) {
    Player p;
    p.object = AI_pst_LiveObject(reference);
    if (p.object) {
        PlayerInt(p.object, Tarvo_mi_MoveState, &p.move_state);
        PlayerFloat(p.object, Tarvo_mf_MoveSpeed, &p.move_speed);
    }
    return p;
}

float ZShift(OBJ_tdst_GameObject* camera, float height, int32_t curve) {
    float s = 0.0f;
    Camera_fnf_ComputeZShift(camera, height, curve, &s);
    return s;
}

// The point the zone placements measure from: the followed actor's point
// and the zone's target offset.
MATH_tdst_Vector ZoneFocus(OBJ_tdst_GameObject* camera, AI_Instance* cam) {
    MATH_tdst_Vector point, offset;
    Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &point);
    // The camera's own focus offset goes in as the fallback for the zone's target offset.
    const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
    Camera_fn_GetZoneTargetOffset(camera, &fallback, &offset);
    return Add(point, offset);
}

// The zone's aim point relative to the anchor, turned with the followed
// actor when the zone asks.
MATH_tdst_Vector ZoneAimPoint(AI_Instance* cam, OBJ_tdst_GameObject* zone_object, AI_Instance* zone) {
    MATH_tdst_Vector offset;
    CameraZone_fn_GetOffsetForDistance(zone_object, &offset);
    if (Int(zone, CameraZone_mi_AimOffsetTurns)) {
        if (OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor))) {
            // The conversion gets separate input and output vectors, hence the copy. With no live
            // actor the offset stays unturned.
            const MATH_tdst_Vector local = offset;
            AI_EvalFunc_MATHVecLocalToGlobal_C(actor, &local, &offset);
        }
    }
    return Add(Vec(cam, Camera_mv_ActorAnchor), offset);
}

MATH_tdst_Vector Normalised(const MATH_tdst_Vector& v) {
    MATH_tdst_Vector n;
    AI_EvalFunc_MATHVecNormalize_C(&v, &n);
    return n;
}

MATH_tdst_Vector Blend(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float t) {
    MATH_tdst_Vector r;
    AI_EvalFunc_MATHVecBlend_C(&a, &b, t, &r);
    return r;
}

// A start sight straight opposite the destination sight is turned a little,
// so that the blend between them knows which way to turn.
void AvoidReverseStart(AI_Instance* cam) {
    MATH_tdst_Vector& start = Vec(cam, Camera_mv_TransitionStartSight);
    const float a = AI_EvalFunc_MATHVecAngleSigned_C(&start, &Vec(cam, Camera_mv_DestSight), &kUp);
    // The test takes angles within 0.45 of pi, about 2.69 radians and up: an angle of 3.0 is 0.14
    // away, so the start is turned by 0.45. The turned sight is written back to the variables,
    // where the blend reads it.
    if (AI_EvalFunc_MATHFloatEqual_C(std::fabs(a), kPi, kReverseMargin)) start = TurnAboutZ(start, kReverseMargin);
}

bool CastHits(OBJ_tdst_GameObject* camera, int32_t slot, const MATH_tdst_Vector& from, const MATH_tdst_Vector& to,
              int32_t flags) {
    const MATH_tdst_Vector ray = Sub(to, from);
    int32_t hit = 0;
    Camera_fn_bCastRayCached(camera, slot, &from, &ray, -1, 0, 0, flags, &hit);
    return hit != 0;
}

// The zone-preset destination (type 2): a place on the zone's yaw or on
// the camera's present bearing, moved to a free candidate when the view to
// it is blocked.
void ZonePresetDestination(OBJ_tdst_GameObject* camera, AI_Instance* cam, OBJ_tdst_GameObject* zone_object,
                           AI_Instance* zone) {
    // Runs again in each step of a type 2 transition, so the distance offset, position and
    // destination are rebuilt from the zone each time.
    const MATH_tdst_Vector p = ZoneFocus(camera, cam);
    float& offset = Float(cam, Camera_mf_DistanceOffset);
    const float lo = Float(zone, CameraZone_mf_MinDistance), hi = Float(zone, CameraZone_mf_MaxDistance);
    if (CAM_i_FloatSwitch(Float(zone, CameraZone_mi_ZoneSetup)) == 0) {
        // The offset comes on top of the base distance: limits of 2 and 6 give an offset of 4 and
        // a camera 12 from the focus.
        offset = (lo + hi) / 2.0f;
    } else {
        offset = Float(zone, CameraZone_mf_DefaultOffset);
        int32_t clamped = 0;
        // The upper limit is brought in by 0.2, so a default offset equal to the zone's maximum
        // ends a little inside it. The flag returned is not needed; the call changes the offset
        // itself.
        Camera_fn_bClampDistanceOffset(camera, lo, hi - 0.2f, &clamped);
    }
    // A reference to the stored variable: the placement tries further down change it through the
    // camera, and the last lines read the result from here.
    MATH_tdst_Vector& position = Vec(cam, Camera_mv_Position);
    const float yaw = Float(zone, CameraZone_mf_ViewYaw);
    if (yaw > 0.0f) {
        MATH_tdst_Vector axis;
        AI_EvalFunc_OBJAxisXGet_C(zone_object, &axis);
        position = Add(p, ScaledTo(TurnAboutZ(axis, yaw * kDegrees), kBaseDistance + offset));
    } else {
        // A yaw of zero or less means no fixed bearing. This place supplies just the height and
        // the distance; x and y are replaced below.
        position = Add(p, {0.0f, kBaseDistance + offset, 0.0f});
    }
    const float distance = DistanceXY(p, position);
    Float(cam, Camera_mf_Distance) = distance;
    if (yaw <= 0.0f) {
        // The camera keeps its bearing from the focus.
        const MATH_tdst_Vector here = PositionOf(camera);
        // Flattened to the horizontal plane before scaling, so the camera's present height does
        // not shorten the distance.
        const MATH_tdst_Vector bearing = ScaledTo({here.x - p.x, here.y - p.y, 0.0f}, distance);
        position.x = p.x + bearing.x;
        position.y = p.y + bearing.y;
    }
    MATH_tdst_Vector& dest = Vec(cam, Camera_mv_DestPosition);
    dest = position;
    Float(cam, Camera_mf_DestFov) = Float(zone, CameraZone_mf_Fov);
    // Camera_mv_Position is kept without the height shift, and each destination taken from it adds
    // the shift itself. Storing the shifted point back would raise it twice.
    dest.z += ZShift(camera, dest.z, Camera_C_ZShift_Zone);
    // A free view keeps this place and leaves the placement index as it was.
    if (!CastHits(camera, -1, p, dest, kViewRayFlags)) return;
    int32_t k = 0;
    for (; k < Camera_C_PlacementCandidates; ++k) {
        int32_t usable = 0;
        Camera_fn_bTryPlacement(camera, k, 0, 1, &usable);
        if (usable) break;
    }
    // If no candidate is usable this stores 8, which the candidate test later refuses. Failed
    // tries do not write the position, so the destination then falls back to the blocked place
    // computed above.
    Int(cam, Camera_mi_PlacementIndex) = k;
    dest = position;
    dest.z += ZShift(camera, dest.z, Camera_C_ZShift_Zone);
}

}  // namespace

// Advances the running transition by one frame. The order is fixed: progress, destination,
// obstacle test, position, sight, orientation. The sight is measured from the new position, and
// the obstacle test may still raise the progress that the later blends use.
void Camera_fn_bStepTransition(OBJ_tdst_GameObject* camera, float rate, int32_t* done) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_GameObject, kPlayerKey}};
    // Static, so the resolved player reference is kept between calls; the refresh below has to
    // come before it is read.
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    *done = 0;
    float rt = 0.0f;
    Camera_fn_fGetRealFrameTime(camera, &rt);
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const Player player = ThePlayer(cache.aul_Values[0]);
    // A reference, so the progress set to 1 by a blocked view is also what the next call finds.
    float& progress = Float(cam, Camera_mf_TransitionProgress);
    // At rate 1 a transition lasts half a second: a frame of 0.02 seconds adds 0.04, which makes
    // 25 steps. The cap at exactly 1 is what the equality test for done relies on.
    progress = std::min(progress + 2.0f * rt * rate, 1.0f);

    // Destination.
    const int32_t type = Int(cam, Camera_mi_TransitionType);
    AI_Instance* zone = CurrentZone(cam);
    OBJ_tdst_GameObject* zone_object = zone ? CurrentZoneObject(cam) : nullptr;
    // True only with a zone, so code guarded by it can use the zone and its object without another
    // test.
    const bool freecam = zone && Int(zone, CameraZone_mi_ZoneType) == CameraZone_C_TypeFreecam;
    MATH_tdst_Vector& dest = Vec(cam, Camera_mv_DestPosition);
    switch (type) {
        case kTypeBehindA:
        case kTypeBehindB:
            if (zone && Int(zone, CameraZone_mi_IgnorePlayerMove)) {
                int32_t placed = 0;
                Camera_fn_bPlaceBehindPlayer(camera, &placed);
            }
            break;
        case kTypeZoneFollow:
        case kTypeZoneFollowB:
            // With the player standing still the destination stays fixed, unless the zone says to
            // ignore his movement.
            if (freecam && (player.move_speed != 0.0f || Int(zone, CameraZone_mi_IgnorePlayerMove))) {
                int32_t usable = 0;
                Camera_fn_bTryPlacement(camera, Int(cam, Camera_mi_PlacementIndex), 0, 1, &usable);
                // The usable flag is not looked at: a failed try leaves the position alone, so the
                // last good place is used again.
                dest = Vec(cam, Camera_mv_Position);
                dest.z += ZShift(camera, dest.z, Camera_C_ZShift_Zone);
            }
            break;
        case kTypeZonePreset:
            if (zone) ZonePresetDestination(camera, cam, zone_object, zone);
            break;
        case kTypeHeightOnly:
            // Only the height follows the focus; x and y stay as the caller stored them.
            dest.z = ZoneFocus(camera, cam).z;
            break;
        default:
            break;  // the caller's destination stands
    }

    // A blocked view ends the transition at once: the camera jumps rather
    // than pass through the obstacle.
    if (Int(cam, Camera_mi_LookAtActive) == 0 && progress < 1.0f) {
        if (CastHits(camera, Camera_C_StepRaySlot, PositionOf(camera), dest, kViewRayFlags)) progress = 1.0f;
    }
    const MATH_tdst_Vector pos = Blend(Vec(cam, Camera_mv_StartPosition), dest, progress);
    Camera_fn_PlaceAt(camera, &pos);

    // The player goes out of sight when the camera comes to his head, and
    // back when it leaves.
    const MATH_tdst_Vector head = Add(Vec(cam, Camera_mv_ActorAnchor), {0.0f, 0.0f, kHeadHeight});
    const MATH_tdst_Vector to_head = Sub(pos, head);
    const float head_distance = std::sqrt(to_head.x * to_head.x + to_head.y * to_head.y + to_head.z * to_head.z);
    // The progress test makes sure the switch happens near the end even when the distance never
    // crosses the limit. Type 16 follows the zone like type 3 but does not show the player here.
    if ((type == kTypeBehindA || type == kTypeBehindB) && (head_distance < kHideDistance || progress > 0.9f)) {
        Camera_fn_SetPlayerVisible(camera, 0);
    } else if ((type == kTypeShowA || type == kTypeZoneFollow) && (head_distance >= kHideDistance || progress > 0.9f)) {
        Camera_fn_SetPlayerVisible(camera, 1);
    }

    // Sight.
    MATH_tdst_Vector sight;
    const bool zone_sight =
        type == kTypeZonePreset || type == kTypeZoneFollow || type == kTypeHeightOnly || type == kTypeFreeSight;
    // In a Freecam zone the destination sight is recomputed from where the camera now stands.
    // Types 2 and 3 blend towards it, while types 8 and 14 look straight at the aim point from the
    // first step. In other zones the stored destination sight is blended below.
    if (zone_sight && freecam) {
        MATH_tdst_Vector dir = Sub(ZoneAimPoint(cam, zone_object, zone), pos);
        float height = 0.0f;
        CameraZone_fn_fGetHeightForDistance(zone_object, -1.0f, 1, &height);
        dir.z += height;
        Vec(cam, Camera_mv_DestSight) = Normalised(dir);
        sight = type == kTypeZonePreset || type == kTypeZoneFollow
                    ? Blend(Vec(cam, Camera_mv_TransitionStartSight), Vec(cam, Camera_mv_DestSight), progress)
                    : dir;
    } else if (type == kTypeLookAt) {
        // Looks at a point 0.75 above the anchor and swings round it as the progress grows: a yaw
        // of 40 degrees has turned the sight by 20 at progress 0.5.
        const MATH_tdst_Vector dir =
            TurnAboutZ(Add(Sub(Vec(cam, Camera_mv_ActorAnchor), pos), {0.0f, 0.0f, kHideDistance}),
                       Float(cam, Camera_mf_LookAtYaw) * kDegrees * progress);
        Vec(cam, Camera_mv_DestSight) = Normalised(dir);
        sight = dir;
    } else {
        sight = Blend(Vec(cam, Camera_mv_TransitionStartSight), Vec(cam, Camera_mv_DestSight), progress);
    }

    // Up vector and orientation.
    MATH_tdst_Vector up = kUp;
    if (type == kTypeObject || type == kTypeObjectB) {
        const MATH_tdst_Vector& dest_up = Vec(cam, Camera_mv_DestUp);
        // A zero destination up vector means none was given, and the up vector stays kUp.
        if (!AI_VecEqual(&dest_up, &kNull)) up = Blend(Vec(cam, Camera_mv_StartAxisZ), dest_up, progress);
    }
    sight = Normalised(sight);
    // Orients the camera along the new sight first, because the conversion below reads the up
    // vector in the camera's own axes. The final banking is set after that.
    AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
    Vec(cam, Camera_mv_Sight) = sight;
    if (Int(cam, Camera_mi_UpInCameraSpace)) {
        const MATH_tdst_Vector local = up;
        AI_EvalFunc_MATHVecLocalToGlobal_C(camera, &local, &up);
    }
    AI_EvalFunc_OBJBankingSet_C(camera, &up);

    const float start_fov = Float(cam, Camera_mf_StartFov);
    // Linear between the two: from 1.0 to 0.6, progress 0.25 gives 0.9.
    AI_EvalFunc_VIEWFovSet_C(0, start_fov + (Float(cam, Camera_mf_DestFov) - start_fov) * progress);
    *done = progress == 1.0f ? 1 : 0;
}

void Camera_fn_bTryPlacement(OBJ_tdst_GameObject* camera, int32_t candidate, int32_t own_curve, int32_t store,
                             int32_t* usable) {
    Camera_TryPlacementCandidate(camera, candidate, own_curve, store, false, usable);
}

// Tests one bearing around the focus with a ray and, with store set, writes the distance offset
// and position. own_curve takes focus and minimum from the camera's own variables, otherwise from
// the current zone. Without store the caller learns only whether the place is usable.
void Camera_TryPlacementCandidate(OBJ_tdst_GameObject* camera, int32_t candidate, int32_t own_curve, int32_t store,
                                  bool force, int32_t* usable) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_GameObject, kPlayerKey}};
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    *usable = 0;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* cam = Camera(camera);
    // The candidate index comes from a variable (a type-3 step passes the
    // one chosen earlier, which may be -1 or 8): only 0-7 name a place.
    if (!cam || candidate < 0 || candidate >= Camera_C_PlacementCandidates) return;
    AI_Instance* zone = CurrentZone(cam);
    if (!own_curve && !zone) {
        // A forced candidate never fails, though without a zone it has no
        // place to give.
        if (force) *usable = 1;
        return;
    }
    const Player player = ThePlayer(cache.aul_Values[0]);
    float& offset = Float(cam, Camera_mf_DistanceOffset);

    float least;
    MATH_tdst_Vector p;
    float remembered = offset;
    if (!own_curve) {
        least = Float(zone, CameraZone_mf_MinDistance);
        p = ZoneFocus(camera, cam);
        // The offset is raised to the minimum before the ray is cast, and it stays raised even
        // when the candidate is refused.
        if (store) remembered = offset = std::max(offset, least);
    } else {
        least = Float(cam, Camera_mf_MinDistanceOffset);
        MATH_tdst_Vector point;
        Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &point);
        p = Add(point, Vec(cam, Camera_mv_AnchorOffset));
        if (store) remembered = offset = least;
    }

    // The candidate's bearing counts from the player's sight.
    const MATH_tdst_Vector back{0.0f, kBaseDistance, 0.0f};
    float theta = 0.0f;
    if (player.object) {
        const MATH_tdst_Vector sight = SightOf(player.object);
        // Without a player or with a zero sight the angle stays 0, and candidates count from the
        // fixed y axis.
        if (!AI_VecEqual(&sight, &kNull)) theta = AI_EvalFunc_MATHVecAngleSigned_C(&back, &sight, &kUp);
    }
    const float phi = kCandidateAngle[candidate];
    // The side is mirrored with the sign of theta. For candidate 2, theta 1 gives a turn of 1 -
    // pi/2 = -0.57, and theta -1 gives pi/2 - 1 = 0.57. For candidate 0 both forms give the same
    // direction, a full turn apart.
    const float turn = theta < 0.0f ? phi + theta : theta - phi;
    // A negative distance brings the camera nearer than the base: -2 stands it 6 from the focus.
    auto offset_at = [&](float distance) { return TurnAboutZ({0.0f, kBaseDistance + distance, 0.0f}, turn); };

    const MATH_tdst_Vector c = Add(p, offset_at(offset));
    // The ray goes to the shifted point, where the camera would really stand, while the unshifted
    // c is what gets stored.
    MATH_tdst_Vector e = c;
    e.z += ZShift(camera, c.z, own_curve ? Camera_C_ZShift_Own : Camera_C_ZShift_Zone);
    // The ray starts a little way out from the focus, further out in move state 1091.
    const float lead = player.move_state == kMoveCrouchHang ? 1.0f : 0.1f;
    const MATH_tdst_Vector origin = Add(p, ScaledTo(Sub(e, p), lead));
    const MATH_tdst_Vector ray = Sub(e, origin);
    OBJ_tdst_GameObject* hit = nullptr;
    Camera_fn_oCastRay(camera, &origin, &ray, -1, 0, 0, 0, &hit);
    if (!hit) {
        if (store) Vec(cam, Camera_mv_Position) = c;
        *usable = 1;
        return;
    }
    MATH_tdst_Vector h;
    // The hit point is read back from the camera object, so no other cast may come between the ray
    // and this call.
    AI_EvalFunc_COLRayHitPointGet_C(camera, &h);
    const float reach = DistanceXY(p, h);
    const float radius = Float(cam, Camera_mf_Radius);
    // Refuses a place that would bring the offset down to the minimum or below. With minimum -4
    // and radius 0.5 the blocker must be more than 4.5 away; at 6 the offset becomes -2.5, which
    // puts the camera 5.5 from the focus.
    if (!force && reach <= kBaseDistance + least + radius) {
        if (store) offset = remembered;
        return;
    }
    // In front of the blocker; a forced candidate goes there however near
    // it stands.
    const float moved = reach - radius - kBaseDistance;
    if (store) {
        offset = moved;
        Vec(cam, Camera_mv_Position) = Add(p, offset_at(moved));
    }
    *usable = 1;
}

// Puts the camera at the first usable candidate of the current zone in one jump. It needs a zone
// and a live followed actor, and otherwise changes nothing.
void Camera_fn_PlaceInZone(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    AI_Instance* zone = cam ? CurrentZone(cam) : nullptr;
    if (!zone || !AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor))) return;
    OBJ_tdst_GameObject* zone_object = CurrentZoneObject(cam);
    int32_t k = 0;
    for (; k < Camera_C_PlacementCandidates; ++k) {
        int32_t usable = 0;
        Camera_fn_bTryPlacement(camera, k, 0, 1, &usable);
        if (usable) break;
    }
    if (k == Camera_C_PlacementCandidates) {
        // With no usable place the camera stays where it stands, and -1 makes a later try with
        // this index fail at once.
        Int(cam, Camera_mi_PlacementIndex) = -1;
        return;
    }
    Int(cam, Camera_mi_PlacementIndex) = k;
    MATH_tdst_Vector& dest = Vec(cam, Camera_mv_DestPosition);
    dest = Vec(cam, Camera_mv_Position);
    Float(cam, Camera_mf_DestFov) = Float(zone, CameraZone_mf_Fov);
    dest.z += ZShift(camera, dest.z, Camera_C_ZShift_Zone);
    MATH_tdst_Vector dir = Sub(ZoneAimPoint(cam, zone_object, zone), dest);
    float height = 0.0f;
    CameraZone_fn_fGetHeightForDistance(zone_object, Float(cam, Camera_mf_DistanceOffset), 1, &height);
    dir.z += height;
    Vec(cam, Camera_mv_DestSight) = Normalised(dir);
    AvoidReverseStart(cam);
    Vec(cam, Camera_mv_Sight) = Vec(cam, Camera_mv_DestSight);
    // Full progress makes the step land on the destination whatever its rate and skip the obstacle
    // ray. Type -1 keeps the step from replacing the destination just stored.
    Float(cam, Camera_mf_TransitionProgress) = 1.0f;
    Int(cam, Camera_mi_TransitionType) = -1;
    int32_t done = 0;
    Camera_fn_bStepTransition(camera, 2.0f, &done);
}

// Sets the destination at head height on the anchor, looking along the player's sight, and draws
// it back only for hanging states or a wall close ahead.
void Camera_fn_bPlaceBehindPlayer(OBJ_tdst_GameObject* camera, int32_t* placed) {
    static const AI_tdst_KeyRef kRefs[] = {{AI_REF_GameObject, kPlayerKey}};
    static AI_tdst_RefCache<1> cache{kRefs, {}};
    static uint32_t stamp = 0xFFFFFFFFu;
    *placed = 0;
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(cache, stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const Player player = ThePlayer(cache.aul_Values[0]);
    const MATH_tdst_Vector sight = player.object ? SightOf(player.object) : kNull;
    MATH_tdst_Vector& dest = Vec(cam, Camera_mv_DestPosition);
    dest = Add(Vec(cam, Camera_mv_ActorAnchor), {0.0f, 0.0f, kHeadHeight});
    Vec(cam, Camera_mv_DestSight) = sight;
    AI_Instance* zone = CurrentZone(cam);
    // Without a zone the destination and sight are already written, but placed stays 0 and the
    // field of view is left alone.
    if (!zone) return;
    Float(cam, Camera_mf_DestFov) = Float(zone, CameraZone_mf_Fov);
    if (player.move_state == kMoveCrouchHang) {
        dest = Sub(dest, ScaledTo(sight, 0.5f));
    } else if (player.move_state == kMoveHangA || player.move_state == kMoveHangB) {
        dest = Sub(dest, ScaledTo(sight, 0.25f));
    } else {
        const MATH_tdst_Vector d = ScaledTo(sight, 0.75f);
        int32_t hit = 0;
        const MATH_tdst_Vector from = dest;
        Camera_fn_bCastRayCached(camera, -1, &from, &d, -1, 0, 0, kViewRayFlags, &hit);
        // The ray looks 0.75 ahead of the head; a hit moves the destination back by that same
        // length.
        if (hit) dest = Sub(dest, d);
    }
    AvoidReverseStart(cam);
    *placed = 1;
}

// The upper limit applies in each call, the lower one only while a restart or replacement is
// pending. With limits 2 and 10, an offset of 12 becomes 10 at once, but 1 stays 1 until one of
// the flags is set. The result tells that a flag was set, not that the offset changed.
void Camera_fn_bClampDistanceOffset(OBJ_tdst_GameObject* camera, float lo, float hi, int32_t* clamped) {
    AI_ProcedureContext context(camera);
    *clamped = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    float& offset = Float(cam, Camera_mf_DistanceOffset);
    if (hi < offset) offset = hi;
    if (Int(cam, Camera_mi_ModeRestart) == 0 && Int(cam, Camera_mi_Replace) == 0) return;
    if (offset > hi) {
        offset = hi;
    } else if (offset < lo) {
        offset = lo;
    }
    *clamped = 1;
}

void Camera_fn_PlaceAt(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* position) {
    const MATH_tdst_Vector p = *position;  // the caller may pass a variable this changes
    {
        AI_ProcedureContext context(camera);
        AI_Instance* cam = Camera(camera);
        if (!cam) return;
        AI_EvalFunc_OBJPosSet_C(camera, &p);
        // The previous collision position is moved along, so it does not stay behind at the old
        // place after a jump.
        AI_EvalFunc_COLPrevMatrixPosSet_C(camera, &p);
        Vec(cam, Camera_mv_PlacedPosition) = p;
    }
    // Done after the move, outside the context above; a camera without variables returns earlier
    // and keeps its slots.
    Camera_fn_ResetRaySlots(camera);
}
