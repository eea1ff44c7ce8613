/*
 * Runs one camera frame from the current zone's data and the followed actor's point, in a fixed
 * order: watch the zones, build the wanted position, move and place the camera, add the stick's
 * orbit, then aim. Two flags on the camera steer the frame: a restart places and aims without
 * easing, while a zone change alone starts a position blend. The last position, last focus, sight
 * and blend progress live in the camera's variables, so each frame carries on from what earlier
 * frames stored. The zone getters supply speeds and times, with a default for a zone that does not
 * resolve.
 */
#include "GameScripts/Camera/CAMzoneCamera.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMcameraZones.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneSwitch.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

using namespace camaccess;

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kPlayerKey = 0xcc000431u;
// The manager's requested state of a cinematic: the camera waits.
constexpr int32_t kCinematicState = 4;
// The player's move state in which the camera keeps its height, and the
// action that lets it follow anyway.
constexpr int32_t kMoveHeldHeight = 1042;
constexpr int32_t kActionFollowAnyway = 21;
// Seconds after a zone switch during which the quick follow speeds apply.
constexpr float kQuickFollowSeconds = 5.0f;
// Radians in one degree. The orbit angle is kept in degrees and converted only where it is
// applied.
constexpr float kDegrees = 0.017453f;

const char* const kNoReference = "No reference associated with the zone";

// The order must match the enum below, whose values index the cached references: entry 0 is the
// manager, entry 1 the player.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_GameObject, kPlayerKey},
};
enum { kManager, kPlayer, kRefCount };
AI_tdst_RefCache<kRefCount> g_track{kRefs, {}};

AI_Instance* Zone(OBJ_tdst_GameObject* zone) { return VarsOfObject(zone, CameraZone_C_BufferSize); }

// Reads one variable of a zone, or gives `none` when the zone has no instance. The offset is not
// checked against X, so the caller must name the type that the layout stores there.
template <typename X>
void Get(OBJ_tdst_GameObject* zone, int32_t offset, X* out, X none) {
    AI_ProcedureContext context(zone);
    AI_Instance* self = Zone(zone);
    *out = self ? Var<X>(self, offset) : none;
}

float Now() { return AI_EvalFunc_TIMEGet_C(); }

float RealFrameTime(OBJ_tdst_GameObject* camera) {
    // Starts at 0 so that time-based steps stand still if the procedure writes nothing.
    float dt = 0.0f;
    Camera_fn_fGetRealFrameTime(camera, &dt);
    return dt;
}

// Gate for the waypoint procedures: a zone of another type keeps their (0, 0, 0) result, even if
// its waypoint reference is filled in.
bool HasZoneType(AI_Instance* zone) {
    const int32_t type = Int(zone, CameraZone_mi_ZoneType);
    return type == CameraZone_C_TypeWaypoint || type == CameraZone_C_TypeTarget || type == CameraZone_C_TypeFreecam;
}

void Orient(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector& sight) {
    AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
}

// Clamps without asking the bounds to be ordered: the lower one wins.
float Bound(float v, float lo, float hi) { return std::max(std::min(v, hi), lo); }

}  // namespace

// Weights the two vectors by sines of the partial angles, which keeps the result at unit length
// where a plain mix would shorten it. For vectors 90 degrees apart and a fraction of 0.5, both
// weights are sin 45 / sin 90 = 0.707.
MATH_tdst_Vector Camera_TurnSightTowards(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to, float fraction) {
    const float t = std::clamp(fraction, 0.0f, 1.0f);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos has no
    // result, hence the clamp.
    const float c = std::clamp(from.x * to.x + from.y * to.y + from.z * to.z, -1.0f, 1.0f);
    const float angle = std::acos(c);
    const float s = std::sin(angle);
    // Near 0 and 180 degrees the sine is almost 0 and the divisions below would blow up, so both
    // cases are handled apart.
    if (s < 1e-6f) {
        // Parallel: nothing to turn. Opposite: turn about the vertical.
        if (c > 0.0f) return to;
        return TurnAboutZ(from, 3.14159265f * t);
    }
    const float a = std::sin((1.0f - t) * angle) / s, b = std::sin(t * angle) / s;
    return Add(Scale(from, a), Scale(to, b));
}

// Mixes the stored last focus with the new one by the share of the blend time that has passed
// since the change. With a blend time of 2 s and a change 0.5 s ago, b is 0.25. The time stamp
// itself is set by the track, which must therefore run its focus step first.
MATH_tdst_Vector Camera_BlendedFocus(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector& focus, bool restart) {
    AI_Instance* cam = Camera(camera);
    if (!cam) return focus;
    MATH_tdst_Vector& last_focus = Vec(cam, Camera_mv_LastFocus);
    float& focus_time = Float(cam, Camera_mf_FocusChangeTime);
    float b = 1.0f;
    if (!restart) {
        float blend_time = 0.0f;
        // A zone time of 0 means the camera's default, whereas a negative one is passed through
        // and then makes the change immediate.
        CameraZone_fn_fGetFocusBlendTime(CurrentZoneObject(cam), &blend_time, Float(cam, Camera_mf_DefaultFocusBlend));
        // A blend time of 0 (or less) has the new focus at once.
        b = blend_time > 0.0f ? std::clamp((Now() - focus_time) / blend_time, 0.0f, 1.0f) : 1.0f;
    }
    MATH_tdst_Vector g{};
    AI_EvalFunc_MATHVecBlend_C(&last_focus, &focus, b, &g);
    // Only a finished blend moves the last focus on. Until then it has to stay put, as it is the
    // start point of every blended frame; the time of 0 lets the track stamp the next change.
    if (!AI_VecEqual(&focus, &last_focus) && b == 1.0f) {
        last_focus = focus;
        focus_time = 0.0f;
    }
    return g;
}

// ------------------------------------------------------------------ zone getters

void CameraZone_fn_vGetQuickFollow(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* follow) {
    Get<MATH_tdst_Vector>(zone, CameraZone_mv_QuickFollow, follow, kNull);
}
void CameraZone_fn_fGetQuickAccel(OBJ_tdst_GameObject* zone, float* acceleration) {
    Get<float>(zone, CameraZone_mf_QuickAccel, acceleration, 0.0f);
}
// The scale replaces the vector only when all three components are 0: a scale of 3 gives (3, 3,
// 3), but a vector of (0, 0, 2) is used as it stands.
void CameraZone_fn_vGetSettledFollow(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* follow) {
    AI_ProcedureContext context(zone);
    AI_Instance* self = Zone(zone);
    if (!self) {
        *follow = kNull;
        return;
    }
    const MATH_tdst_Vector v = Vec(self, CameraZone_mv_SettledFollow);
    if (AI_VecEqual(&v, &kNull)) {
        const float s = Float(self, CameraZone_mf_FollowScale);
        *follow = {s, s, s};
    } else {
        *follow = v;
    }
}
void CameraZone_fn_fGetSettledAccel(OBJ_tdst_GameObject* zone, float* acceleration) {
    Get<float>(zone, CameraZone_mf_SettledAccel, acceleration, 0.0f);
}
void CameraZone_fn_fGetFocusBlendTime(OBJ_tdst_GameObject* zone, float* seconds, float fallback) {
    float v = 0.0f;
    Get<float>(zone, CameraZone_mf_FocusBlendTime, &v, 0.0f);
    *seconds = v != 0.0f ? v : fallback;
}
void CameraZone_fn_fGetFollowScale(OBJ_tdst_GameObject* zone, float* scale, float fallback) {
    float v = 0.0f;
    Get<float>(zone, CameraZone_mf_FollowScale, &v, 0.0f);
    *scale = v != 0.0f ? v : fallback;
}
// Unlike the two getters above, a negative value counts as not given and yields the fallback.
void CameraZone_fn_fGetSightRate(OBJ_tdst_GameObject* zone, float* rate, float fallback) {
    float v = 0.0f;
    Get<float>(zone, CameraZone_mf_SightRate, &v, 0.0f);
    *rate = v > 0.0f ? v : fallback;
}
void CameraZone_fn_fGetTurnRate(OBJ_tdst_GameObject* zone, float* rate) {
    Get<float>(zone, CameraZone_mf_TurnRate, rate, 0.0f);
}
void CameraZone_fn_bLooksAtFocus(OBJ_tdst_GameObject* zone, int32_t* looks) {
    int32_t v = 0;
    Get<int32_t>(zone, CameraZone_mi_LookAtFocus, &v, 0);
    *looks = v != 0 ? 1 : 0;
}
void CameraZone_fn_oGetWaypoint(OBJ_tdst_GameObject* zone, uint32_t* waypoint) {
    Get<uint32_t>(zone, CameraZone_mk_Waypoint, waypoint, 0u);
}

void CameraZone_fn_vGetWaypointPosition(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* position) {
    AI_ProcedureContext context(zone);
    AI_Instance* self = Zone(zone);
    *position = kNull;
    if (!self || !HasZoneType(self)) return;
    if (OBJ_tdst_GameObject* waypoint = AI_pst_LiveObject(Ref(self, CameraZone_mk_Waypoint)))
        *position = PositionOf(waypoint);
}

void CameraZone_fn_vConstrainToWaypoint(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out,
                                        const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(zone);
    AI_Instance* self = Zone(zone);
    // Copied before *out is cleared, so a caller may pass the same vector for both.
    const MATH_tdst_Vector p = *point;
    *out = kNull;
    if (!self || !HasZoneType(self)) return;
    MATH_tdst_Vector at{};
    // If the waypoint is not live this gives (0, 0, 0), but CameraZone_fn_vLockAxes then finds no
    // axes either and hands the point back unchanged.
    CameraZone_fn_vGetWaypointPosition(zone, &at);
    CameraZone_fn_vLockAxes(zone, out, Ref(self, CameraZone_mk_Waypoint), &p, &at, Int(self, CameraZone_mi_AxisLock));
}

// Takes both points into the frame's axes, swaps the locked coordinates and converts back. With a
// local point (3, 5, 2), a local reference (1, 1, 1) and lock 4, only z is taken and the local
// result is (3, 5, 1).
void CameraZone_fn_vLockAxes(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out, uint32_t frame,
                             const MATH_tdst_Vector* point, const MATH_tdst_Vector* reference, int32_t lock) {
    AI_ProcedureContext context(zone);
    // Copies, because `out` may be the same vector as either input.
    const MATH_tdst_Vector p = *point, r = *reference;
    OBJ_tdst_GameObject* axes = AI_pst_LiveObject(frame);
    if (!axes) {
        AI_DiagError(kNoReference);
        *out = p;
        return;
    }
    MATH_tdst_Vector lp{}, lr{};
    AI_EvalFunc_MATHVecGlobalToLocal_C(axes, &p, &lp);
    AI_EvalFunc_MATHVecGlobalToLocal_C(axes, &r, &lr);
    // Which local coordinates come from the reference, per lock.
    static constexpr bool kTaken[7][3] = {
        {true, true, true}, {false, true, true}, {true, false, true}, {true, true, false},
        {false, false, true}, {true, false, false}, {false, true, false},
    };
    // The range check guards the table index. With any other lock the point just goes to local
    // axes and back.
    if (lock >= 0 && lock < 7) {
        if (kTaken[lock][0]) lp.x = lr.x;
        if (kTaken[lock][1]) lp.y = lr.y;
        if (kTaken[lock][2]) lp.z = lr.z;
    }
    AI_EvalFunc_MATHVecLocalToGlobal_C(axes, &lp, out);
}

// ------------------------------------------------------------------ procedures

void CAM_Manager_fn_bIsZoneStateRequested(OBJ_tdst_GameObject* manager, int32_t* requested) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = VarsOfObject(manager, CAM_Manager_C_BufferSize);
    *requested = self && Int(self, CAM_Manager_mi_RequestedState) == 1 ? 1 : 0;
}

// Each call advances the blend by one frame, so it should run once per frame. Progress runs from
// the blend's start point to the current target, which may itself move while the blend is running.
void Camera_fn_vMoveTo(OBJ_tdst_GameObject* camera, MATH_tdst_Vector* position, const MATH_tdst_Vector* target) {
    AI_ProcedureContext context(camera);
    const MATH_tdst_Vector t = *target;
    AI_Instance* cam = Camera(camera);
    if (!cam) {
        *position = t;
        return;
    }
    const float dt = RealFrameTime(camera);
    const bool active = Int(cam, Camera_mi_BlendActive) != 0;
    // A blend whose start already equals the target has no distance to cover, so it skips to the
    // end below.
    if (active && !AI_EvalFunc_MATHVecEqual_C(&Vec(cam, Camera_mv_BlendFrom), &t, 0.00001f)) {
        float acceleration = 0.0f;
        CameraZone_fn_fGetBlendAcceleration(CurrentZoneObject(cam), &acceleration);
        // Speed grows first and progress then uses the new speed. With dt 0.02, acceleration 5 and
        // speed 1, the speed becomes 1.1 and progress rises by 0.022.
        Float(cam, Camera_mf_BlendSpeed) += dt * acceleration;
        float& progress = Float(cam, Camera_mf_BlendProgress);
        progress += dt * Float(cam, Camera_mf_BlendSpeed);
        Float(cam, Camera_mf_SightBlend) = progress;
        MATH_tdst_Vector p{};
        AI_EvalFunc_MATHVecBlend_C(&Vec(cam, Camera_mv_BlendFrom), &t, progress, &p);
        AI_EvalFunc_OBJPosSet_C(camera, &p);
        // Progress of exactly 1 still returns here; the blend is closed in the first frame that
        // passes 1, which then places the camera on the target itself.
        if (!(progress > 1.0f)) {
            *position = p;
            return;
        }
    }
    if (active) Camera_fn_EndBlend(camera);
    Float(cam, Camera_mf_SightBlend) = 1.0f;
    AI_EvalFunc_OBJPosSet_C(camera, &t);
    *position = t;
}

// The whole stored angle is applied to the camera's present offset, not just this frame's step.
// The camera must therefore have been put back at its unturned position first, as the track does,
// or the turn would add up from frame to frame.
void Camera_fn_OrbitWithStick(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    AI_Instance* zone = CurrentZone(cam);
    const float x = Camera_GetPadStick(Camera_C_CamStick, Int(cam, Camera_mi_Pad)).x;
    float& angle = Float(cam, Camera_mf_OrbitAngle);
    // Step in degrees: at dt 0.02 and a yaw speed of 1 it is 1 degree per frame.
    const float step = RealFrameTime(camera) * Float(cam, Camera_mf_YawSpeed) * 50.0f;
    // Inside the dead zone the angle is kept, so the camera holds its orbit when the stick is let
    // go. Limits are applied only when the angle changes.
    if (x > 0.5f || x < -0.5f) {
        angle += x > 0.5f ? -step : step;
        if (zone) angle = Bound(angle, Float(zone, CameraZone_mf_OrbitMin), Float(zone, CameraZone_mf_OrbitMax));
    }
    MATH_tdst_Vector anchor{};
    Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &anchor);
    const MATH_tdst_Vector turned = TurnAboutZ(Sub(PositionOf(camera), anchor), angle * kDegrees);
    const MATH_tdst_Vector at = Add(anchor, turned);
    Camera_fn_PlaceAt(camera, &at);
}

// ------------------------------------------------------------------ track

int32_t Camera_trk_ZoneCamera() {
    AI_TrackRefresh(g_track);
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;

    // 1. The switcher watches the active zones.
    Camera_WatchActiveZones(camera);

    // 2.
    AI_Instance* zone = CurrentZone(cam);
    OBJ_tdst_GameObject* zone_object = CurrentZoneObject(cam);
    const uint32_t actor = Ref(cam, Camera_mk_FollowedActor);
    OBJ_tdst_GameObject* actor_object = AI_pst_LiveObject(actor);
    AI_Instance* manager = VarsOfReference(g_track.aul_Values[kManager], CAM_Manager_C_BufferSize);
    // This and the cinematic exit come before the flags are cleared at the end, so a pending
    // restart or zone change stays set for a later frame.
    if (!zone || !actor_object) return AI_C_CodeCompiledEnd;
    if (manager && Int(manager, CAM_Manager_mi_RequestedState) == kCinematicState) return AI_C_CodeCompiledEnd;

    const bool restart = Int(cam, Camera_mi_ModeRestart) != 0;
    const bool changed = Int(cam, Camera_mi_ZoneChanged) != 0;
    const float now = Now();
    const float dt = RealFrameTime(camera);

    // 3.
    if (changed) {
        // A restart needs no blend because step 9 puts the camera straight at its place.
        if (!restart) Camera_fn_StartBlend(camera, Float(zone, CameraZone_mf_BlendStart));
        Int(cam, Camera_mi_SmoothNext) = 0;
        Float(cam, Camera_mf_HeldHeight) = 0.0f;
    }

    // 4.
    if (restart)
        AI_EvalFunc_VIEWFovSet_C(0, Float(zone, CameraZone_mf_Fov));
    else
        Camera_fn_UpdateFov(camera);

    // 5. The focus offset.
    MATH_tdst_Vector focus{};
    const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
    Camera_fn_GetZoneTargetOffset(camera, &fallback, &focus);
    MATH_tdst_Vector& last_focus = Vec(cam, Camera_mv_LastFocus);
    float& focus_time = Float(cam, Camera_mf_FocusChangeTime);
    // The old focus is kept only while an alternative zone resolves and no zone change is flagged;
    // step 12 then blends away from it. Otherwise it jumps to the new focus here and step 12 has
    // nothing to blend.
    if (!AI_VecEqual(&focus, &last_focus)) {
        if (!VarsOfReference(Ref(cam, Camera_mk_AlternativeZone), CameraZone_C_BufferSize) || changed)
            last_focus = focus;
        // Only a time of 0 is stamped, so a change already under way does not start its clock
        // again each frame.
        if (focus_time == 0.0f) focus_time = now;
    }

    // 6. The wanted position.
    MATH_tdst_Vector anchor{}, offset{};
    Camera_fn_GetActorPoint(camera, actor, &anchor);
    Camera_fn_GetAimOffset(camera, &offset);
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_track.aul_Values[kPlayer]);
    int32_t move_state = 0;
    PlayerInt(player, Tarvo_mi_MoveState, &move_state);
    // Without a player the move state stays 0 and the action is -1, so the height is not held.
    const int32_t action = player ? AI_EvalFunc_ACTCurrentActionGet_C(player) : -1;
    MATH_tdst_Vector wanted = Add(anchor, offset);
    float& held = Float(cam, Camera_mf_HeldHeight);
    // While held, the camera keeps the height stored in the last frame outside this state, unless
    // the zone asks to follow. A zone change takes the other branch, so the new zone stores its
    // own height before any hold can use it.
    if (!changed && move_state == kMoveHeldHeight && action != kActionFollowAnyway) {
        if (Int(zone, CameraZone_mi_FollowHeightInJump)) held = anchor.z + offset.z;
        wanted.z = held;
        Int(cam, Camera_mi_SmoothNext) = 1;
    } else {
        held = wanted.z;
    }

    // 7.
    MATH_tdst_Vector constrained{};
    CameraZone_fn_vConstrainToWaypoint(zone_object, &constrained, &wanted);
    CameraZone_fn_ClampToZone(zone_object, &constrained, &wanted);

    // 8. The move.
    MATH_tdst_Vector next = wanted;
    MATH_tdst_Vector& last_position = Vec(cam, Camera_mv_LastCameraPos);
    if (restart) {
        Vec(cam, Camera_mv_ZoneAnchor) = wanted;
        Vec(cam, Camera_mv_ZoneOffsetAbs) = kNull;
    } else if (!AI_VecEqual(&wanted, &last_position)) {
        float& switch_time = Float(cam, Camera_mf_ZoneSwitchTime);
        const MATH_tdst_Vector left = Sub(last_position, wanted);
        MATH_tdst_Vector& speeds = Vec(cam, Camera_mv_FollowSpeeds);
        // Moving the switch time back by 5 s closes the quick window early. For a switch at 100
        // and a time of 102, the stored time becomes 95; the age is then 7 s and later frames
        // choose the settled speeds.
        if (AI_EvalFunc_MATHVecEqual_C(&left, &kNull, 0.001f)) {
            // Settled: the quick speeds of a fresh switch are over.
            if (now - switch_time < kQuickFollowSeconds) switch_time -= kQuickFollowSeconds;
            CameraZone_fn_vGetSettledFollow(zone_object, &speeds);
        } else if (now - switch_time < kQuickFollowSeconds) {
            CameraZone_fn_vGetQuickFollow(zone_object, &speeds);
        } else {
            CameraZone_fn_vGetSettledFollow(zone_object, &speeds);
        }
        // The flag set in step 6 is used up here, before the move, so that the move already runs
        // on the new blend. It stays set if the wanted position has not changed.
        if (Int(cam, Camera_mi_SmoothNext)) {
            Camera_fn_StartBlend(camera, Float(zone, CameraZone_mf_BlendStart));
            Int(cam, Camera_mi_SmoothNext) = 0;
        }
        Camera_fn_vMoveTo(camera, &next, &wanted);
        Vec(cam, Camera_mv_ZoneAnchor) = PositionOf(camera);
    }

    // 9. The placement.
    if (Int(zone, CameraZone_mi_IgnorePlayerMove)) {
        const MATH_tdst_Vector at = PositionOf(zone_object);
        Camera_fn_PlaceAt(camera, &at);
    } else if (restart) {
        Camera_fn_PlaceAt(camera, &wanted);
    } else {
        AI_EvalFunc_OBJPosSet_C(camera, &next);
    }
    // Stored before the orbit is added, so the next frame compares unturned positions and the
    // orbit alone does not count as a move.
    last_position = next;

    // 10.
    if (Int(zone, CameraZone_mi_AllowOrbit)) Camera_fn_OrbitWithStick(camera);

    // 11. The look offset.
    MATH_tdst_Vector look = Vec(zone, CameraZone_mv_FarOffset);
    if (Int(zone, CameraZone_mi_AimOffsetTurns)) {
        // The copy keeps the input apart from the output, which overwrites `look`.
        const MATH_tdst_Vector local = look;
        AI_EvalFunc_MATHVecLocalToGlobal_C(actor_object, &local, &look);
    }

    MATH_tdst_Vector& sight = Vec(cam, Camera_mv_Sight);
    const MATH_tdst_Vector at = PositionOf(camera);
    if (Int(zone, CameraZone_mi_LookAtFocus)) {
        // 12. Towards the actor's focus, blended from the last focus.
        const MATH_tdst_Vector g = Camera_BlendedFocus(camera, focus, restart);
        const MATH_tdst_Vector point = Add(Add(g, anchor), look);
        // With the camera exactly on the point there is no direction to normalise, so the old
        // orientation stays.
        if (!AI_VecEqual(&point, &at)) {
            const MATH_tdst_Vector d = ScaledTo(Sub(point, at), 1.0f);
            if (restart) {
                sight = d;
            } else {
                float rate = 0.0f;
                CameraZone_fn_fGetTurnRate(zone_object, &rate);
                // Share of the gap closed this frame: dt 0.02 at a rate of 100 gives about 0.035.
                // The cap of 0.75 leaves part of the gap after a long frame, and a rate of 0 holds
                // the sight.
                const float s = std::clamp(dt * rate * kDegrees, 0.0f, 0.75f);
                const MATH_tdst_Vector from = sight;
                AI_EvalFunc_MATHVecBlend_C(&from, &d, s, &sight);
            }
            Orient(camera, sight);
        }
    } else {
        // 13. Towards the zone's target point, held while the stick steers.
        MATH_tdst_Vector target{};
        CameraZone_fn_GetTargetPoint(zone_object, &target);
        const MATH_tdst_Vector point = Add(target, look);
        if (!AI_VecEqual(&point, &at)) {
            const MATH_tdst_Vector d = ScaledTo(Sub(point, at), 1.0f);
            const MATH_tdst_Vector stick = Camera_GetPadStick(Camera_C_CamStick, Int(cam, Camera_mi_Pad));
            const MATH_tdst_Vector gap = Sub(d, sight);
            // Skips the turn when the sight is within 0.01 of its goal or the stick is pushed to
            // 0.3 or more on either axis. The stored sight is still applied below.
            if (!AI_EvalFunc_MATHVecEqual_C(&gap, &kNull, 0.01f) && std::fabs(stick.x) < 0.3f &&
                std::fabs(stick.y) < 0.3f) {
                if (restart) {
                    sight = d;
                } else {
                    float rate = 0.0f;
                    CameraZone_fn_fGetSightRate(zone_object, &rate, Float(cam, Camera_mf_DefaultSightRate));
                    // Turns from the camera's actual sight, not the stored one. At dt 0.02 and a
                    // rate of 5, a tenth of the remaining angle is covered in each frame, so the
                    // turn slows as it nears the goal.
                    sight = Camera_TurnSightTowards(SightOf(camera), d, dt * rate);
                }
            }
            // A sight of (0, 0, 0) has no direction to orient by.
            if (!AI_VecEqual(&sight, &kNull)) Orient(camera, sight);
        }
    }

    // 14.
    Camera_fn_UpdateMode(camera, 2);
    // Cleared last, so the whole frame, the mode update included, runs with the flags still set.
    Int(cam, Camera_mi_ModeRestart) = 0;
    Int(cam, Camera_mi_ZoneChanged) = 0;
    return AI_C_CodeCompiledEnd;
}
