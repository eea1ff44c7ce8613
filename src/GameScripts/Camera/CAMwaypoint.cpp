#include "GameScripts/Camera/CAMwaypoint.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraZones.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneSwitch.h"
#include "GameScripts/Camera/CAMzoneCamera.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

using namespace camaccess;

namespace {

constexpr float kQuickFollowSeconds = 5.0f;
// How far beyond the actor the camera stands on the line from the waypoint.
constexpr float kBeyondActor = 0.5f;
// A look point this close to the camera gives no direction.
constexpr float kNoSightDistance = 0.01f;
constexpr MATH_tdst_Vector kBanking{0.0f, 0.0f, 2.0f};

float Component(const MATH_tdst_Vector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }
float& Component(MATH_tdst_Vector& v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

// One axis of the follow: the speed S (distance per frame) grows by A
// while far from the goal (at most a fifth of the distance r left), drops
// by half of A when it would overshoot, and dies away near the goal; never
// above the frame's share of the zone's follow value `limit`.
float AxisSpeed(int axis, float r, float s, float a, float limit) {
    if (2.0f * (5.0f * a + s) < r) {
        s = std::clamp(a + s, 0.0f, 0.2f * r);
    } else if (s - 5.0f * a > r && 5.0f * a < s - r) {
        s -= 0.5f * a;
    } else if (s != 0.0f) {
        const float tolerance = axis == 1 ? 0.01f : 0.001f;
        if (std::fabs(s) <= tolerance)
            s = 0.0f;
        else
            s *= axis == 0 ? 0.8f : 0.5f;
    }
    return std::max(std::min(s, limit), 0.0f);
}

}  // namespace

int32_t Camera_trk_WaypointCamera() {
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;

    // 1.
    Camera_fn_UpdateMode(camera, 2);
    Camera_WatchActiveZones(camera);

    // 2. A zone without its waypoint has no line to keep to either.
    AI_Instance* zone = CurrentZone(cam);
    OBJ_tdst_GameObject* zone_object = CurrentZoneObject(cam);
    const uint32_t actor = Ref(cam, Camera_mk_FollowedActor);
    OBJ_tdst_GameObject* actor_object = AI_pst_LiveObject(actor);
    uint32_t waypoint_ref = 0;
    CameraZone_fn_oGetWaypoint(zone_object, &waypoint_ref);
    OBJ_tdst_GameObject* waypoint = AI_pst_LiveObject(waypoint_ref);
    if (!zone || !actor_object || !waypoint) return AI_C_CodeCompiledEnd;

    const bool restart = Int(cam, Camera_mi_ModeRestart) != 0;
    const float now = AI_EvalFunc_TIMEGet_C();
    float dt = 0.0f;
    Camera_fn_fGetRealFrameTime(camera, &dt);

    // 3.
    Camera_fn_UpdateFov(camera);
    MATH_tdst_Vector focus{};
    const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
    Camera_fn_GetZoneTargetOffset(camera, &fallback, &focus);
    if (!AI_VecEqual(&focus, &Vec(cam, Camera_mv_LastFocus))) {
        if (!VarsOfReference(Ref(cam, Camera_mk_AlternativeZone), CameraZone_C_BufferSize))
            Vec(cam, Camera_mv_LastFocus) = focus;
        if (Float(cam, Camera_mf_FocusChangeTime) == 0.0f) Float(cam, Camera_mf_FocusChangeTime) = now;
    }

    // 4. The wanted position on the line from the waypoint.
    MATH_tdst_Vector anchor{}, offset{};
    Camera_fn_GetActorPoint(camera, actor, &anchor);
    const MATH_tdst_Vector w = PositionOf(waypoint);
    const MATH_tdst_Vector c = PositionOf(camera);
    MATH_tdst_Vector line{anchor.x - w.x, anchor.y - w.y, 0.0f};
    const float along = std::hypot(line.x, line.y);
    if (along == 0.0f) {
        // Straight above the waypoint there is no line: the camera keeps
        // the side it stands on.
        line = {c.x - w.x, c.y - w.y, 0.0f};
        if (line.x == 0.0f && line.y == 0.0f) line = {1.0f, 0.0f, 0.0f};
    }
    const MATH_tdst_Vector d = ScaledTo(line, 1.0f);
    const float distance = std::clamp(along + kBeyondActor, Camera_C_WaypointNear, Camera_C_WaypointFar);
    Camera_fn_GetAimOffset(camera, &offset);
    const MATH_tdst_Vector raw =
        Add({w.x + distance * d.x, w.y + distance * d.y, anchor.z}, offset);
    MATH_tdst_Vector p{};
    CameraZone_fn_ClampToZone(zone_object, &raw, &p);

    // 5. The move.
    MATH_tdst_Vector& speed = Vec(cam, Camera_mv_ZoneOffsetAbs);
    if (restart) {
        Vec(cam, Camera_mv_ZoneAnchor) = p;
        speed = kNull;
        AI_EvalFunc_OBJPosSet_C(camera, &p);
    } else if (!AI_VecEqual(&p, &c)) {
        float& switch_time = Float(cam, Camera_mf_ZoneSwitchTime);
        const MATH_tdst_Vector left = Sub(p, c);
        bool settled = now - switch_time >= kQuickFollowSeconds;
        if (AI_EvalFunc_MATHVecEqual_C(&left, &kNull, 0.001f)) {
            if (!settled) switch_time -= kQuickFollowSeconds;
            settled = true;
        }
        MATH_tdst_Vector& follow = Vec(cam, Camera_mv_FollowSpeeds);
        float acceleration = 0.0f;
        if (settled) {
            CameraZone_fn_vGetSettledFollow(zone_object, &follow);
            CameraZone_fn_fGetSettledAccel(zone_object, &acceleration);
        } else {
            CameraZone_fn_vGetQuickFollow(zone_object, &follow);
            CameraZone_fn_fGetQuickAccel(zone_object, &acceleration);
        }
        const float a = acceleration * dt;
        MATH_tdst_Vector step = kNull;
        for (int k = 0; k < 3; ++k) {
            const float gap = Component(c, k) - Component(p, k);
            const float r = std::fabs(gap);
            if (!(r > 0.0f)) continue;
            const float s = AxisSpeed(k, r, Component(speed, k), a, dt * Component(follow, k));
            Component(speed, k) = s;
            Component(step, k) = gap > 0.0f ? -s : s;
        }
        // The farthest axis sets the fraction all three move by.
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(Component(c, k) - Component(p, k)) > std::fabs(Component(c, axis) - Component(p, axis)))
                axis = k;
        const float gap = Component(c, axis) - Component(p, axis);
        const float g = gap != 0.0f ? std::fabs(Component(step, axis) / gap) : 1.0f;
        MATH_tdst_Vector next{};
        AI_EvalFunc_MATHVecBlend_C(&c, &p, g, &next);
        // The follow velocity's first word is the blend speed's: only x
        // has a place of its own.
        Float(cam, Camera_mf_BlendSpeed) = dt > 0.0f ? speed.x / dt : 0.0f;
        Vec(cam, Camera_mv_ZoneAnchor) = c;
        AI_EvalFunc_OBJPosSet_C(camera, &next);
    }

    // 6. The look offset.
    MATH_tdst_Vector look{};
    CameraZone_fn_GetOffsetForDistance(zone_object, &look);
    if (Int(zone, CameraZone_mi_AimOffsetTurns)) {
        const MATH_tdst_Vector local = look;
        AI_EvalFunc_MATHVecLocalToGlobal_C(actor_object, &local, &look);
    }

    // 7.-8. The look point and the sight; a look point on the camera keeps
    // the last sight.
    const MATH_tdst_Vector at = PositionOf(camera);
    bool sees = true;
    MATH_tdst_Vector point{};
    if (Int(zone, CameraZone_mi_LookAtFocus)) {
        const MATH_tdst_Vector g = Camera_BlendedFocus(camera, focus, restart);
        const MATH_tdst_Vector p0 = Add(Add(g, anchor), look);
        const MATH_tdst_Vector gap = Sub(p0, at);
        if (std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z) > kNoSightDistance) {
            float share = 0.0f;
            CameraZone_fn_fGetFollowScale(zone_object, &share, Float(cam, Camera_mf_DefaultSightRate));
            AI_EvalFunc_MATHVecBlend_C(&at, &p0, share, &point);
        } else {
            sees = false;
        }
    } else {
        CameraZone_fn_GetTargetPoint(zone_object, &point);
        point = Add(point, look);
    }
    const MATH_tdst_Vector to = Sub(point, at);
    if (sees && !AI_VecEqual(&to, &kNull)) {
        Vec(cam, Camera_mv_Sight) = ScaledTo(to, 1.0f);
        AI_EvalFunc_OBJSightBankingSet_C(camera, &Vec(cam, Camera_mv_Sight), &kBanking);
    }

    // 9.
    Camera_fn_UpdateMode(camera, 2);
    Int(cam, Camera_mi_ModeRestart) = 0;
    Vec(cam, Camera_mv_LastCameraPos) = PositionOf(camera);
    return AI_C_CodeCompiledEnd;
}
