/*
 * Runs a camera that orbits the followed actor inside a zone, at a distance the player can zoom. A
 * frame works out the target T, then a wanted place P around it, then a goal from P, and at last a
 * blend step brings the real camera nearer and aims it. P, the offset, the distance and the timers
 * live in the camera's instance and carry over between frames. Steps talk through a few locals:
 * cam_x gathers the wanted turn, force asks for a new blend and full for a whole one. When the
 * view stays blocked, the track goes to the transition camera.
 */
#include "GameScripts/Camera/CAMfreecam.h"

#include <algorithm>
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
#include "GameScripts/Camera/CAMcameraZones.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMsupervisor.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneSwitch.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

using namespace camaccess;

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr int32_t kCinematicState = 4;
// The distance is this base plus the offset. Zone limits are given as offsets, so they can be
// negative and still leave a positive distance.
constexpr float kBase = Camera_C_FreecamBaseDistance;
constexpr float kDegrees = 0.017453f;
constexpr float kHalfPi = 1.570796f;

// The camera's collision reports the mode reads.
constexpr int32_t kReportWall = 0x80, kReportSide = 0x40, kReportLow = 0x100000;

// Hand-over types of the transition camera.
constexpr int32_t kHandBlocked = 7, kHandClimbing = 16, kHandFlip = 8;

// Ray slots and their masks.
constexpr int32_t kSlotFirstPlace = 14, kMaskFirstPlace = 66;
constexpr int32_t kSlotDown = 15, kMaskDown = 111;
// Step 20 looks up the hit word stored under this slot, so the sight ray of step 19 has to keep
// using it.
constexpr int32_t kSlotSight = 16, kMaskSight = 35;
constexpr int32_t kSlotTurn = 17, kMaskTurn = 97;
constexpr int32_t kSlotFlatSight = 18, kMaskFlatSight = 99;
constexpr int32_t kSlotBehind = 19, kMaskBehind = 64;
constexpr int32_t kSlotZoomOut = 5, kMaskZoomOut = 64;
constexpr int32_t kUncached = -1;
constexpr int32_t kMaskBack = 64, kMaskClimbSight = 97, kMaskFlip = 99, kMaskSides = 97;
// A ray hit word bit of a see-through element.
constexpr int32_t kWordSeeThrough = 0x400;

// Player states and actions the mode compares.
constexpr int32_t kFighting = 4, kClimbing5 = 5, kClimbing = 7, kSwinging = 9;
constexpr int32_t kMoveHeld = 1042;
constexpr int32_t kActionFree = 21;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_Function, Camera_C_Key_trk_Transition},
};
// The order must match kRefs, because these names index the cache's values.
enum { kManager, kPlayer, kGameState, kTransition, kRefCount };
AI_tdst_RefCache<kRefCount> g_track{kRefs, {}};

// The bound itself counts: 0.3 is pushed, 0.29 is at rest. A turn that a step makes up must reach
// it too, as the 0.4 of the idle orbit does, or step 26 ignores it.
bool Pushed(float v) { return std::fabs(v) >= 0.3f; }
bool AtRest(float v) { return !Pushed(v); }
float Strength(float v) { return Camera_StickStrength(v); }
float Sign(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }
// The lower limit wins when the two cross: Bound(5, 3, 2) gives 3. That can happen in a zone whose
// range is narrower than the 0.2 taken off its top.
float Bound(float v, float lo, float hi) { return std::max(std::min(v, hi), lo); }
int32_t Switch(AI_Instance* zone, int32_t offset) { return CAM_i_FloatSwitch(Float(zone, offset)); }
float Length(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Flat(const MATH_tdst_Vector& v) { return std::hypot(v.x, v.y); }

// One frame of the mode: what it reads once, and the helpers its steps share.
struct Frame {
    OBJ_tdst_GameObject* camera;
    AI_Instance* cam;
    OBJ_tdst_GameObject* zone_object;
    AI_Instance* zone;
    float dt, now;
    bool invert;

    // Read afresh at each call, so after PlaceAt or the blend step it gives the new place. This is
    // the real camera, which can lag behind the wanted place P.
    MATH_tdst_Vector C() const { return PositionOf(camera); }
    // The ray through a slot (or uncached), without the filter flags the
    // mask does not name.
    bool Ray(int32_t slot, const MATH_tdst_Vector& from, const MATH_tdst_Vector& along, int32_t mask) const {
        // Starts at 0, so a cast that writes no result counts as a free path.
        int32_t hit = 0;
        Camera_fn_bCastRayCached(camera, slot, &from, &along, -1, 0, 0, mask, &hit);
        return hit != 0;
    }
    bool Report(int32_t flag) const { return AI_EvalFunc_COLReportTest_C(camera, flag) != 0; }
    // The current zone's X axis turned by its view yaw.
    MATH_tdst_Vector ZoneDirection() const {
        const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f};
        MATH_tdst_Vector d{};
        AI_EvalFunc_MATHVecLocalToGlobal_C(zone_object, &x, &d);
        return TurnAboutZ(d, Float(zone, CameraZone_mf_ViewYaw) * kDegrees);
    }
    // Keeping the bearing: the camera's horizontal direction from T at the
    // mode's distance, at T's height.
    void KeepBearing(MATH_tdst_Vector& p, const MATH_tdst_Vector& t) const {
        // With T at (0, 0, 1), the camera at (3, 4, 6) and a distance of 10, P becomes (6, 8, 1).
        // The distance must be set before the call.
        const MATH_tdst_Vector c = C();
        const MATH_tdst_Vector h = ScaledTo({c.x - t.x, c.y - t.y, 0.0f}, Float(cam, Camera_mf_Distance));
        p = {t.x + h.x, t.y + h.y, t.z};
    }
    // The horizontal part of P - T scaled to the distance, its height kept.
    void ScaleAround(MATH_tdst_Vector& p, const MATH_tdst_Vector& t) const {
        // Works from P and not from the real camera, so a blend still under way does not disturb
        // the bearing.
        const MATH_tdst_Vector h = ScaledTo({p.x - t.x, p.y - t.y, 0.0f}, Float(cam, Camera_mf_Distance));
        p.x = t.x + h.x;
        p.y = t.y + h.y;
    }
    // A turn value of the mode's own, so that it turns the same way on screen
    // whatever the player's inversion.
    float Own(float v) const { return invert ? -v : v; }
};

// The type and the request are written before track 2 is set, so the transition finds them. A
// pending re-placement is dropped. The caller then goes on with its frame; nothing returns early
// here.
void HandOver(const Frame& f, AI_Function* transition, int32_t type) {
    Int(f.cam, Camera_mi_TransitionType) = type;
    Int(f.cam, Camera_mi_TransitionRequested) = 1;
    if (Int(f.cam, Camera_mi_Replace) == 1) Int(f.cam, Camera_mi_Replace) = 0;
    AI_EvalFunc_AITrackSet_C(2, transition);
}

}  // namespace

// cam_x starts as the stick's value and steps 20 to 25 may overwrite it, the later step winning;
// step 26 turns by what is left. Moving one of these steps changes which wish has priority.
int32_t Camera_trk_FreecamZone() {
    // 1.
    AI_TrackRefresh(g_track);
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;

    // 2.
    Camera_WatchActiveZones(camera);

    // 3.
    AI_Instance* zone = CurrentZone(cam);
    OBJ_tdst_GameObject* zone_object = CurrentZoneObject(cam);
    AI_Instance* manager = VarsOfReference(g_track.aul_Values[kManager], CAM_Manager_C_BufferSize);
    OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor));
    // The early returns here and below leave Camera_mi_ModeRestart as it is, so a first placement
    // waits for a frame that gets through.
    if (!zone || AI_EvalFunc_GFXDisplayValueGet_C() != 0.0f) return AI_C_CodeCompiledEnd;
    if (manager && Int(manager, CAM_Manager_mi_RequestedState) == kCinematicState) return AI_C_CodeCompiledEnd;
    if (!actor || actor != AI_EvalFunc_AIMainActorGet_C(0)) return AI_C_CodeCompiledEnd;
    AI_Function* transition = FunctionRef(g_track.aul_Values[kTransition], Camera_C_Key_trk_Transition);

    const int32_t* invert_word = CAM_pi_GameStateWord(g_track.aul_Values[kGameState], GameState_mi_InvertCameraX);
    Frame f{camera, cam, zone_object, zone, 0.0f, AI_EvalFunc_TIMEGet_C(), invert_word && *invert_word != 0};
    Camera_fn_fGetRealFrameTime(camera, &f.dt);
    const float dt = f.dt, now = f.now;

    const float z_min = Float(zone, CameraZone_mf_MinDistance);
    const float z_max = Float(zone, CameraZone_mf_MaxDistance);
    // Zooming stops 0.2 short of the zone's maximum: with a maximum of 5 the largest offset is
    // 4.8.
    const float z_top = z_max - 0.2f;  // zMax'
    const bool restart = Int(cam, Camera_mi_ModeRestart) != 0;
    // This and the next two are references into the instance's buffer, so what is written to them
    // is still there next frame.
    float& offset = Float(cam, Camera_mf_DistanceOffset);
    float& distance = Float(cam, Camera_mf_Distance);
    MATH_tdst_Vector& p = Vec(cam, Camera_mv_Position);
    // force starts a blend in step 30. With full the blend starts from 0, otherwise from the start
    // value the zone gives.
    bool force = false, full = false;

    OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_track.aul_Values[kPlayer]);
    int32_t behaviour = 0, move_state = 0, option = 0;
    float move_speed = 0.0f;
    PlayerInt(player, Tarvo_mi_BehaviourState, &behaviour);
    PlayerInt(player, Tarvo_mi_MoveState, &move_state);
    PlayerInt(player, Tarvo_mi_StateOption, &option);
    PlayerFloat(player, Tarvo_mf_MoveSpeed, &move_speed);
    // Without a player the action is -1, which equals none of the actions compared below.
    const int32_t action = player ? AI_EvalFunc_ACTCurrentActionGet_C(player) : -1;
    const bool fight_or_climb = behaviour == kFighting || behaviour == kClimbing5;
    const bool ignore_move = Int(zone, CameraZone_mi_IgnorePlayerMove) != 0;

    // 4.
    if (restart)
        AI_EvalFunc_VIEWFovSet_C(0, Float(zone, CameraZone_mf_Fov));
    else
        Camera_fn_UpdateFov(camera);

    // 5. The target.
    MATH_tdst_Vector focus{};
    const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
    Camera_fn_GetZoneTargetOffset(camera, &fallback, &focus);
    if (!AI_VecEqual(&focus, &Vec(cam, Camera_mv_LastFocus))) {
        Vec(cam, Camera_mv_LastFocus) = focus;
        force = true;
        // The time is stamped when it is 0, so later focus changes do not move an earlier stamp.
        if (Float(cam, Camera_mf_FocusChangeTime) == 0.0f) Float(cam, Camera_mf_FocusChangeTime) = now;
    }
    MATH_tdst_Vector t{};
    Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &t);
    t = Add(t, focus);

    // 6.
    const bool setup = Switch(zone, CameraZone_mi_ZoneSetup) != 0;
    // These switches steer steps 9, 11 and 18: setup places the camera by the zone's own direction
    // and offset, keep holds the present bearing instead, and reapply brings the preferred offset
    // back while the player moves.
    const bool reapply = Switch(zone, CameraZone_mi_ReapplyOnMove) != 0;
    const bool keep = Switch(zone, CameraZone_mi_KeepBearing) != 0;
    // With a range of 1 to 4, a default offset of 6 becomes 3.8.
    const float preferred = Bound(Float(zone, CameraZone_mf_DefaultOffset), z_min, z_top);

    // 7. Coming from another Freecam zone, the offset keeps to this one's range.
    bool bounded = false;
    AI_Instance* alternative = VarsOfReference(Ref(cam, Camera_mk_AlternativeZone), CameraZone_C_BufferSize);
    if (alternative && Int(cam, Camera_mi_ZoneChanged) &&
        Int(alternative, CameraZone_mi_ZoneType) == CameraZone_C_TypeFreecam) {
        // Asking for a re-placement makes step 11 run in this same frame. The bounded flag then
        // stops that step from replacing the offset just limited with the middle of the range.
        if (offset > z_top || offset < z_min) {
            offset = offset > z_top ? z_top : z_min;
            Int(cam, Camera_mi_Replace) = 1;
            bounded = true;
        }
    }

    // 8.
    int32_t clamped = 0;
    Camera_fn_bClampDistanceOffset(camera, z_min, z_top, &clamped);

    // 9. The first frame places the camera at once.
    if (restart) {
        Camera_fn_EndBlend(camera);
        // Without a setup the middle of the range serves: 1 and 4 give 2.5.
        offset = setup ? preferred : (z_min + z_max) * 0.5f;
        if (!setup || keep) {
            // Candidates are tried in order and the first one that fits ends the search.
            for (int32_t n = 0; n < Camera_C_PlacementCandidates; ++n) {
                int32_t ok = 0;
                Camera_fn_bTryPlacement(camera, n, 0, 1, &ok);
                if (ok) break;
            }
        } else {
            p = Add(t, ScaledTo(f.ZoneDirection(), std::fabs(kBase + offset)));
        }
        float shift = 0.0f;
        // The height shift goes in before the ray is cast, so the ray tests the place the camera
        // would really take.
        Camera_fnf_ComputeZShift(camera, p.z, 0, &shift);
        p.z += shift;
        MATH_tdst_Vector d = Sub(p, t);
        // The ray starts a tenth of the way out from T, so it does not begin at the target itself.
        const MATH_tdst_Vector from = Add(t, ScaledTo(d, 0.1f));
        if (f.Ray(kSlotFirstPlace, from, d, kMaskFirstPlace)) {
            MATH_tdst_Vector hit_at{};
            AI_EvalFunc_COLRayHitPointGet_C(camera, &hit_at);
            // Measured from T and not from the ray's start: a hit 3 away with a radius of 0.4
            // leaves the camera 2.6 from the target.
            d = ScaledTo(d, Length(Sub(t, hit_at)) - Float(cam, Camera_mf_Radius));
            p = Add(t, d);
        }
        // A copy is passed because p refers to a field in the camera's own buffer.
        const MATH_tdst_Vector placed = p;
        Camera_fn_PlaceAt(camera, &placed);
        distance = Flat(Sub(p, t));
        // A cleared reference makes step 14 take T as it is now, so no height difference from
        // before is added to P.
        Vec(cam, Camera_mv_VerticalRef) = kNull;
        Int(cam, Camera_mi_SmoothNext) = 0;
        Float(cam, Camera_mf_QuietTime) = 0.0f;
        Int(cam, Camera_mi_Replace) = 0;
        Int(cam, Camera_mi_ResumeFromFree) = 0;
    }

    // 10.
    if (behaviour == kClimbing && Int(cam, Camera_mi_SightRayFromTarget)) Int(cam, Camera_mi_Replace) = 0;

    // 11. A re-placement asked for.
    if (Int(cam, Camera_mi_Replace) == 1) {
        // Cleared first, then set again by the branches that want a blend.
        Int(cam, Camera_mi_SmoothNext) = 0;
        const bool from_free = Int(cam, Camera_mi_ResumeFromFree) != 0;
        if (from_free) {
            Camera_fn_EndBlend(camera);
            Int(cam, Camera_mi_VerticalFollow) = 1;
            Int(cam, Camera_mi_SmoothNext) = 1;
            full = true;
            Int(cam, Camera_mi_Replace) = 0;
        }
        if (!setup) {
            // Neither an offset limited in step 7 nor one resumed from the free camera is thrown
            // away; otherwise the middle of the range is taken.
            if (!from_free && !bounded) offset = (z_min + z_max) * 0.5f;
            distance = kBase + offset;
            f.KeepBearing(p, t);
            Int(cam, Camera_mi_Replace) = 0;
        } else if (keep && (!from_free || reapply)) {
            offset = preferred;
            // SmoothNext and VerticalFollow together make step 14 set force, and that is how this
            // new place is reached by a blend. Setting one without the other does not do it in
            // this frame.
            Int(cam, Camera_mi_SmoothNext) = 1;
            Int(cam, Camera_mi_VerticalFollow) = 1;
            distance = kBase + offset;
            f.KeepBearing(p, t);
            Int(cam, Camera_mi_Replace) = 0;
        } else {
            // Camera_mi_Replace is not cleared in this branch. Unless the resume above cleared it,
            // the placement is repeated in later frames until step 32 finds the camera at its goal
            // or a hand-over drops the request.
            offset = preferred;
            p = Add(t, ScaledTo(f.ZoneDirection(), kBase + offset));
            distance = Flat(Sub(p, t));
            Int(cam, Camera_mi_SmoothNext) = 1;
            Int(cam, Camera_mi_VerticalFollow) = 1;
        }
        Vec(cam, Camera_mv_VerticalRef) = kNull;
        Float(cam, Camera_mf_QuietTime) = 0.0f;
    }

    // 12. The sticks.
    const int32_t pad = Int(cam, Camera_mi_Pad);
    const MATH_tdst_Vector look_stick = Camera_GetPadStick(Camera_C_CamStick, pad);
    const MATH_tdst_Vector move_stick = Camera_GetPadStick(Camera_C_MoveStick, pad);
    float cam_x = look_stick.x, cam_y = look_stick.y;
    const float mov_x = move_stick.x, mov_y = move_stick.y;
    const bool wall = f.Report(kReportWall);
    // A positive value zooms out, so it is dropped against a wall. Below the smallest offset the
    // stick has no say, because step 15 is backing the camera out.
    if (behaviour == kClimbing5 || (wall && cam_y > 0.0f) || offset < z_min) cam_y = 0.0f;
    const bool moving = Pushed(mov_x) || Pushed(mov_y);

    // 13. Idle time, counted only when the model asks for the idle orbit.
    float& idle = Float(cam, Camera_mf_IdleTime);
    const bool idle_orbit = Int(cam, Camera_mi_IdleOrbit) != 0;
    if (!idle_orbit) {
        idle = 0.0f;
    } else {
        int32_t input = 0;
        Camera_fn_bHasPadInput(camera, &input);
        idle = input ? 0.0f : idle + dt;
    }
    // Idle counts only while the idle orbit is on (its delay may be 0).
    const bool idle_long = idle_orbit && idle >= Float(cam, Camera_mf_IdleDelay);

    // 14. The height follows the target.
    MATH_tdst_Vector& reference = Vec(cam, Camera_mv_VerticalRef);
    int32_t& vertical = Int(cam, Camera_mi_VerticalFollow);
    int32_t& smooth = Int(cam, Camera_mi_SmoothNext);
    // A zero x stands for no reference yet, as after a placement.
    if (reference.x == 0.0f) {
        reference = t;
    } else if (behaviour == kClimbing5 && option && !ignore_move) {
        // The height is held for now, and the next time it is followed the change is blended.
        vertical = 0;
        smooth = 1;
    } else {
        const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ActorAnchor);
        // Gives the screen height of a point above the actor's anchor. The camera follows when the
        // point 0.75 up passes 0.9 or, outside fighting and climbing, when the point 1.5 up falls
        // under 0.1.
        auto screen_y = [&](float raise) {
            const MATH_tdst_Vector point{anchor.x, anchor.y, anchor.z + raise};
            MATH_tdst_Vector s{};
            AI_EvalFunc_VIEWScreenProject_C(0, &point, &s);
            return s.y;
        };
        MATH_tdst_Vector below{};
        const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
        AI_EvalFunc_MATHVecLocalToGlobal_C(camera, &down, &below);
        bool follow = screen_y(0.75f) > 0.9f;
        if (!fight_or_climb) follow = follow || screen_y(1.5f) < 0.1f || std::fabs(t.z - reference.z) > 3.75f;
        follow = follow || Pushed(cam_x) || Pushed(cam_y);
        follow = follow || action == 97 || action == 98 || action == 128 || action == 362;
        // The ray stands left of the ||, so it is cast even when follow is already true. Swapping
        // the two would skip it in those frames.
        follow = f.Ray(kSlotDown, f.C(), below, kMaskDown) || follow;
        follow = follow || behaviour == kSwinging || behaviour == kClimbing;
        follow = follow || (Int(zone, CameraZone_mi_FollowHeight) && !fight_or_climb) || ignore_move;
        // follow can set the flag but not clear it, so a request already stored holds.
        if (follow) vertical = 1;
        if (fight_or_climb) smooth = 1;
        // With action 1 and the camera stick at rest, the camera catches up through a whole blend,
        // not one begun at the zone's start value.
        if (action == 1 && AtRest(cam_x) && AtRest(cam_y) && !ignore_move) {
            vertical = 1;
            smooth = 1;
            full = true;
        }
        if (action >= 366 && action <= 373 && !idle_long) smooth = 1;
        if (move_state == kMoveHeld && action != kActionFree && Int(cam, Camera_mi_TimeEffectFree)) {
            force = true;
            full = true;
        }
    }
    float& quiet = Float(cam, Camera_mf_QuietTime);
    if (quiet >= 2.0f) quiet = 0.0f;
    if (!vertical) {
        quiet += dt;
        // x and y keep up with T but z stays, so the height difference builds up. A jump from z 2
        // to 3 and back leaves P alone; a climb to 6 exceeds 3.75 and outside fights and climbs
        // raises P by 4 at once.
        reference.x = t.x;
        reference.y = t.y;
    } else {
        quiet = 0.0f;
        if (smooth) {
            force = true;
            smooth = 0;
        }
        // The difference must be added before the reference is renewed on the next line, or it
        // would be 0.
        p.z += t.z - reference.z;
        reference = t;
        vertical = 0;
    }

    // 15. Below the smallest offset the camera backs out where it can.
    if (offset < z_min) {
        if (moving) {
            // While the player moves, the real gap sets the distance, so walking away from the
            // camera widens it without a push on the zoom.
            distance = Length(Sub(t, f.C()));
            offset = distance - kBase;
        } else if (!wall && !f.Report(kReportSide)) {
            const MATH_tdst_Vector sight = SightOf(camera);
            // Without a sight there is no direction to back along.
            if (!AI_VecEqual(&sight, &kNull)) {
                // The room asked for is what is missing plus the radius: a minimum of 1, an offset
                // of 0.4 and a radius of 0.3 need 0.9 free behind the camera.
                const MATH_tdst_Vector back =
                    ScaledTo({-sight.x, -sight.y, 0.0f}, z_min - offset + Float(cam, Camera_mf_Radius));
                if (!f.Ray(kUncached, f.C(), back, kMaskBack)) {
                    // The camera creeps out by 0.15 a frame, and the ray is cast again before the
                    // next creep.
                    distance += 0.15f;
                    offset = distance - kBase;
                }
            }
        }
    }

    // 16. A fresh push; no zooming out into what stands behind.
    bool fresh = false;
    // The stored value changes only on a jump of 0.1 or more, so a slow push adds up until it
    // counts as fresh, while a stick held still does not.
    if (std::fabs(cam_y - Float(cam, Camera_mf_LastStickY)) >= 0.1f) {
        Float(cam, Camera_mf_LastStickY) = cam_y;
        fresh = true;
    }
    if (Pushed(cam_y) && cam_y > 0.0f) {
        const MATH_tdst_Vector sight = SightOf(camera);
        if (f.Ray(kSlotZoomOut, f.C(), ScaledTo({-sight.x, -sight.y, -sight.z}, 0.5f), kMaskZoomOut)) cam_y = 0.0f;
    }

    // 17. Zoom with the stick.
    int32_t& held = Int(cam, Camera_mi_MinZoomHeld);
    if (Pushed(cam_y) && !Int(cam, Camera_mi_NoStickZoom)) {
        // With a strength of 1 and a dt of 0.02 the offset moves by 0.1.
        const float step = dt * 5.0f * Strength(cam_y);
        offset += step;
        // Inside the range the distance moves by the same step as the offset. At either end it is
        // set outright below, so the two agree again there.
        if (z_min < offset && offset < z_top) distance += step;
        offset = Bound(offset, z_min, z_top);
        if (offset == z_top) {
            held = 0;
            distance = kBase + z_top;
        } else if (z_min < offset && offset < z_top) {
            held = 0;
        } else {
            distance = kBase + z_min;
            int32_t& fresh_flag = Int(cam, Camera_mi_MinZoomFresh);
            if (fresh) fresh_flag = 1;
            float& timer = Float(cam, Camera_mf_MinZoomTimer);
            // A fresh push at the closest zoom starts the hold; held on, it
            // flips the camera after 0.75 s (2.25 s after a flip).
            const bool steady = std::fabs(cam_x) < 0.4f && !moving && action != kActionFree;
            if (steady && (held || fresh_flag)) {
                if (!held) {
                    // The first steady frame only starts the count; time is added from the next
                    // one.
                    held = 1;
                    timer = 0.0f;
                } else {
                    timer += dt;
                }
                if (timer >= 0.75f) {
                    timer = -1.5f;
                    fresh_flag = 0;
                    // Points from P through T to the far side, level with the ground. For a P 4
                    // units from T, the 0.3 radian turn puts the new place about 3.8 beyond T and
                    // 1.2 to one side, so the flip does not pass straight over the actor.
                    MATH_tdst_Vector d{t.x - p.x, t.y - p.y, 0.0f};
                    d = TurnAboutZ(d, cam_x > 0.0f ? 0.3f : -0.3f);
                    // Two paths must be free: from T to the new place, and from the real camera to
                    // it. If one is blocked there is no flip, and the timer has to run up again.
                    if (!f.Ray(kUncached, t, d, kMaskFlip)) {
                        const MATH_tdst_Vector q = Add(t, d);
                        if (!f.Ray(kUncached, f.C(), Sub(q, f.C()), kMaskFlip)) {
                            // These fields are written before the track changes, because the
                            // return below can leave the function with steps 18 to 35 undone.
                            Vec(cam, Camera_mv_DestPosition) = q;
                            Int(cam, Camera_mi_TransitionType) = kHandFlip;
                            Int(cam, Camera_mi_TransitionRequested) = 1;
                            Int(cam, Camera_mi_ModeRan) = 1;
                            p = q;
                            if (Int(cam, Camera_mi_Replace) == 1) Int(cam, Camera_mi_Replace) = 0;
                            const int32_t code = AI_EvalFunc_AITrackCurChangeNow_C(transition);
                            if (code != AI_C_CodeCompiledEnd) return code;
                        }
                    }
                }
            } else {
                held = 0;
            }
        }
    } else {
        held = 0;
        if (behaviour == kClimbing5 && option) {
            if (!wall && !f.Report(kReportSide) && !f.Report(kReportLow)) {
                // Takes at least the middle of the range, raised to -3 where the range allows:
                // from -8 to -2 the middle is -5, so -3 is used. A camera already farther out
                // stays there.
                float m = z_min + (z_top - z_min) * 0.5f;
                if (m < -3.0f) m = Bound(-3.0f, z_min, z_top);
                if (offset < m) {
                    offset = m;
                    force = true;
                }
            } else {
                // Called directly, so the type stays kHandBlocked; the change to the climbing type
                // that step 20 can make does not apply.
                HandOver(f, transition, kHandBlocked);
                Float(cam, Camera_mf_BlockedTime) = 0.0f;
            }
        }
        // Without a stick zoom the distance is rebuilt from the offset, which also takes in offset
        // changes that later steps made last frame.
        distance = kBase + offset;
    }

    // 18. The place around the target.
    const bool with_target = Int(zone, CameraZone_mi_MoveWithTarget) != 0;
    // Step 33 of the last completed frame stored this, so T minus it is how far the target has
    // moved since.
    const MATH_tdst_Vector last_target = Vec(cam, Camera_mv_LastTarget);
    bool moved = false;
    if (!setup || !reapply) {
        float k = 0.0f;
        // Take P at (-5, 0), a distance of 5, and T going from (0, 0) to (0, 1). Carried along, P
        // becomes (-5, 1) and the bearing is kept. Otherwise P is only pulled to the right
        // distance, about (-4.90, 0.02), and the camera swings round as the player walks.
        if (with_target) {
            p.x += t.x - last_target.x;
            p.y += t.y - last_target.y;
            k = Length(Sub(p, t));
        }
        if (!with_target || std::fabs(k - distance) >= 0.0001f) f.ScaleAround(p, t);
        // Taken here, before later steps overwrite cam_x, so step 28 reacts to the player's own
        // stick and not to a turn made by the mode.
        moved = Pushed(cam_x) || Pushed(cam_y);
    } else if (moving && AtRest(cam_x) && AtRest(cam_y)) {
        if (offset >= z_min) {
            // A blend is asked for only when the offset really changes, by 0.01 or more.
            if (std::fabs(offset - preferred) >= 0.01f) force = true;
            offset = preferred;
        }
        if (!keep) {
            const MATH_tdst_Vector to = Add(t, ScaledTo(f.ZoneDirection(), kBase + offset));
            p.x = to.x;
            p.y = to.y;
            if (!fight_or_climb) p.z = to.z;
            distance = Flat(Sub(p, t));
        } else {
            distance = kBase + offset;
            if (with_target) {
                p.x += t.x - last_target.x;
                p.y += t.y - last_target.y;
            }
            f.ScaleAround(p, t);
        }
    } else {
        f.ScaleAround(p, t);
        moved = Pushed(cam_x) || Pushed(cam_y);
    }

    // 19. The line of sight.
    bool blocked = false;
    int32_t& from_target = Int(cam, Camera_mi_SightRayFromTarget);
    const MATH_tdst_Vector above_t{t.x, t.y, t.z + 0.5f};
    if (behaviour == kClimbing) {
        if (AtRest(cam_x) && AtRest(cam_y) && !Int(zone, CameraZone_mi_DirectReturn)) {
            const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ActorAnchor);
            blocked = f.Ray(kUncached, anchor, Sub(f.C(), anchor), kMaskClimbSight);
            force = true;
            full = true;
        } else {
            // Clearing this keeps step 20 from handing over in the climb, and keeps step 10 from
            // dropping a re-placement.
            from_target = 0;
        }
    } else {
        // The ray starts half a unit above T but runs in the direction from T to the camera, so it
        // is parallel to the real line of sight and ends half a unit above the camera.
        blocked = f.Ray(kSlotSight, above_t, Sub(f.C(), t), kMaskSight);
        from_target = 1;
    }

    // 20. A blocked view.
    float& blocked_time = Float(cam, Camera_mf_BlockedTime);
    // Picks the climbing type in place of the blocked one for certain player actions and move
    // states, then restarts the blocked timer so that the hand-over is not asked for again at
    // once.
    auto hand = [&](int32_t type) {
        const int32_t pa = Int(cam, Camera_mi_PlayerAction);
        if (type == kHandBlocked && ((pa > 148 && pa < 178) || (move_state >= 1093 && move_state <= 1095)))
            type = kHandClimbing;
        HandOver(f, transition, type);
        blocked_time = 0.0f;
    };
    // Where the zone sets both place and offset again on its own, nothing is done about a blocked
    // view.
    if (!setup || !reapply || keep) {
        if (!blocked || idle_long) {
            blocked_time = 0.0f;
        } else {
            // Zero means not blocked; the first blocked frame stamps the time from which the
            // delays below run.
            if (blocked_time == 0.0f) blocked_time = now;
            const bool sticks_rest = AtRest(cam_x) && AtRest(cam_y);
            if (behaviour == kClimbing) {
                if (from_target && AI_EvalFunc_TIMEElapsed_C(blocked_time, 0.15f) && sticks_rest) hand(kHandClimbing);
            } else if (!(At<int32_t>(cam, Camera_mi_RayHitWord, kSlotSight) & kWordSeeThrough)) {
                if (move_state == kMoveHeld || (AI_EvalFunc_TIMEElapsed_C(blocked_time, 0.75f) && sticks_rest)) {
                    hand(kHandBlocked);
                } else if (AtRest(cam_x)) {
                    const MATH_tdst_Vector flat{f.C().x - t.x, f.C().y - t.y, 0.0f};
                    const bool flat_hit = f.Ray(kSlotFlatSight, above_t, flat, kMaskFlatSight);
                    // While the view stays blocked the camera comes 0.1 nearer a frame, as long as
                    // that stays above the smallest offset and the level ray is clear.
                    const float h = offset - 0.1f;
                    if (h <= z_min || flat_hit) {
                        // Too close to come closer: turn round the obstacle.
                        Float(cam, Camera_mf_YawStep) = dt * Float(cam, Camera_mf_YawSpeed) * 2.0f;
                        MATH_tdst_Vector q{};
                        // The yaw step is set just for this trial and cleared after it; step 26
                        // writes the real one. If the tried place is blocked too, the camera turns
                        // the other way.
                        Camera_fn_GetTurnedPosition(camera, &q);
                        const bool turn_hit = f.Ray(kSlotTurn, above_t, Sub(q, t), kMaskTurn);
                        Float(cam, Camera_mf_YawStep) = 0.0f;
                        // Step 26 negates cam_x when the player inverts. Own negates it
                        // beforehand: with inversion 1.0 becomes -1.0 here and 1.0 again there.
                        cam_x = f.Own(turn_hit ? -1.0f : 1.0f);
                    } else {
                        force = true;
                        offset = h;
                        if (z_min < h) distance -= 0.1f;
                        offset = Bound(offset, z_min, z_top);
                        if (offset == z_min) distance = kBase + z_min;
                    }
                }
            } else if (AI_EvalFunc_TIMEElapsed_C(blocked_time, 0.75f) && sticks_rest && !moving) {
                // Behind a see-through element the camera neither closes in nor turns. It hands
                // over after 0.75 s, and only with both sticks at rest.
                hand(kHandBlocked);
            }
        }
    }

    // 21. The companion kept on screen.
    if (Int(cam, Camera_mi_KeepCompanionOnScreen)) {
        MATH_tdst_Vector s{};
        Camera_fn_GetCompanionScreenPos(camera, &s);
        // The request ends itself: once the companion lies between 0.15 and 0.85 across the
        // screen, or has no usable screen place, the flag is cleared. At 0.1 the camera turns by
        // -1.
        if (s.x < Camera_C_ScreenBehind && !AI_VecEqual(&s, &kNull) && (s.x < 0.15f || s.x > 0.85f)) {
            cam_x = f.Own(s.x < 0.15f ? -1.0f : 1.0f);
        } else {
            Int(cam, Camera_mi_KeepCompanionOnScreen) = 0;
        }
    }

    // 22. The companion too close.
    if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1); companion && !idle_long) {
        const MATH_tdst_Vector at = PositionOf(companion);
        const MATH_tdst_Vector head{at.x, at.y, at.z + 1.8f};
        // The distance is measured to a point 1.8 above the companion's position, not to the
        // position itself.
        if (Length(Sub(f.C(), head)) < 0.8f) {
            if (AtRest(cam_y)) offset += 0.5f;
            distance = kBase + offset;
            const float a = Camera_SignedAngleXY(Sub(head, f.C()), SightOf(camera));
            if (a < 0.0f)
                cam_x = cam_x < 0.3f ? f.Own(-1.0f) : 0.0f;
            else
                cam_x = cam_x > 0.3f ? f.Own(1.0f) : 0.0f;
        }
    }

    // 23. Sliding along a wall.
    bool sliding = false;
    if (wall) {
        const int32_t word = AI_EvalFunc_COLReportElementWordGet_C(camera, kReportWall);
        OBJ_tdst_GameObject* other = AI_EvalFunc_COLReportOtherObjectGet_C(camera, kReportWall);
        const int32_t cob = other ? AI_EvalFunc_COLCobElementFlagsGet_C(other) : 0;
        if (((word & 0x20e) || (cob & 2)) && AtRest(cam_x) && AtRest(cam_y) && offset >= z_min) {
            sliding = true;
            float& slide = Float(cam, Camera_mf_WallSlideTime);
            // A slide turns the camera for up to 0.05 s from the first contact. After that the
            // contact is recorded and the time cleared, so a further contact starts a new slide.
            if (slide == 0.0f || !AI_EvalFunc_TIMEElapsed_C(slide, 0.05f)) {
                MATH_tdst_Vector normal{};
                AI_EvalFunc_COLReportNormalGet_C(camera, kReportWall, &normal);
                const MATH_tdst_Vector sight = SightOf(camera);
                const float a = Camera_SignedAngleXY({normal.x, normal.y, 0.0f}, {sight.x, sight.y, 0.0f});
                cam_x = f.Own(a >= 0.0f ? -1.0f : 1.0f);
                if (slide == 0.0f) slide = now;
            } else {
                Int(cam, Camera_mi_WallContact) = 1;
                slide = 0.0f;
            }
        }
    }
    // Without this a later contact would count from an old start time and end its slide at once.
    if (!sliding) Float(cam, Camera_mf_WallSlideTime) = 0.0f;

    // 24. The player walking towards the camera.
    if (AtRest(cam_x) && AtRest(cam_y) && move_speed != 0.0f) {
        // The camera's local Y serves as the direction to test for something behind it.
        MATH_tdst_Vector ahead{};
        const MATH_tdst_Vector local_y{0.0f, 1.0f, 0.0f};
        AI_EvalFunc_MATHVecLocalToGlobal_C(camera, &local_y, &ahead);
        const bool behind_hit = f.Ray(kSlotBehind, f.C(), ahead, kMaskBehind);
        const float a = player ? Camera_SignedAngleXY(SightOf(camera), SightOf(player)) : 0.0f;
        // An angle over a quarter turn means that player and camera look against each other. A
        // missing player gives 0, which does not pass.
        if (behind_hit && std::fabs(a) > kHalfPi) {
            force = true;
            // Zone distances without a range count as the closest zoom.
            const float range = z_max - z_min;
            // In a range of 1 to 5 an offset of 4 gives 0.75 and the camera comes 0.5 closer; an
            // offset of 2 gives 0.25 and it turns aside instead.
            const float share = range != 0.0f ? (offset - z_min) / range : 0.0f;
            if (share > 0.5f) {
                offset -= 0.5f;
                distance = kBase + offset;
            } else {
                auto side = [&](float x) {
                    MATH_tdst_Vector along{};
                    const MATH_tdst_Vector local{x, 0.0f, 0.0f};
                    AI_EvalFunc_MATHVecLocalToGlobal_C(camera, &local, &along);
                    // No hit counts as 100, the length of the tested vector, so an open side beats
                    // a blocked one.
                    if (!f.Ray(kUncached, f.C(), along, kMaskSides)) return 100.0f;
                    MATH_tdst_Vector hit_at{};
                    AI_EvalFunc_COLRayHitPointGet_C(camera, &hit_at);
                    return Length(Sub(hit_at, f.C()));
                };
                const float d1 = side(100.0f), d2 = side(-100.0f);
                // With 100 on one side and 3 on the other the camera turns towards the open one.
                // Sides within 0.1 of each other cause no turn, so it does not swing to and fro
                // between equal walls.
                if (std::fabs(d1 - d2) >= 0.1f) cam_x = f.Own(d2 < d1 ? 1.0f : -1.0f);
            }
        }
    }

    // 25. The idle orbit.
    if (idle_long) {
        if (behaviour == kClimbing) {
            idle = 0.0f;
        } else {
            bool room = true;
            // The orbit needs room at all the candidate places; the first one that fails ends the
            // search and restarts the idle count.
            for (int32_t n = 0; n < Camera_C_PlacementCandidates && room; ++n) {
                int32_t ok = 0;
                Camera_fn_bTryPlacement(camera, n, 0, 0, &ok);
                room = ok != 0;
            }
            if (!room) {
                idle = 0.0f;
            } else {
                // Reaching a wall changes the side, so the orbit goes back the way it came.
                if (wall) Camera_fn_ToggleBlockedSide(camera);
                force = true;
                cam_x = Int(cam, Camera_mi_BlockedSide) == 1 ? 0.4f : -0.4f;
                // Pinned one above the delay, the time stays long enough for the orbit and does
                // not grow with it.
                idle = Float(cam, Camera_mf_IdleDelay) + 1.0f;
                // The first orbit frame moves in to the smallest offset with a blend. Once there
                // no new blend is wanted, as one started each frame would not get on.
                if (offset == z_min)
                    force = false;
                else
                    offset = z_min;
            }
        }
    }

    // 26. Turning.
    float& yaw = Float(cam, Camera_mf_YawStep);
    if (Pushed(cam_x)) {
        if (f.invert) cam_x = -cam_x;
        // Against a wall or too close, the strength of the push is ignored and the turn is halved.
        // With a dt of 0.02, a yaw speed of 1.5 and a strength of 1 the step is 0.06, or 0.03 when
        // slow.
        const bool slow = wall || offset < z_min;
        if (slow) cam_x = Sign(cam_x);
        yaw = dt * Float(cam, Camera_mf_YawSpeed) * Strength(cam_x) * 2.0f;
        if (slow) yaw *= 0.5f;
        // Turning P about T changes neither its height nor its distance.
        p = Add(t, TurnAboutZ(Sub(p, t), -yaw));
    } else {
        yaw = 0.0f;
    }

    // 27. The goal.
    MATH_tdst_Vector& goal = Vec(cam, Camera_mv_GoalPosition);
    // The height shift goes into the goal and not into P, which is kept for the next frame; added
    // to P it would pile up frame after frame.
    goal = p;
    float dz = 0.0f;
    Camera_fnf_ComputeZShift(camera, p.z, 0, &dz);
    goal.z += dz;
    float radius = 0.0f;
    Camera_fn_fUpdateRadius(camera, dz, &radius);

    // 28.
    if (moved) {
        float& last_z = Float(cam, Camera_mf_LastTargetZ);
        // Zero means no height stored yet. While the player steers, a target that rose or sank by
        // 0.1 or more starts a new blend.
        if (last_z != 0.0f && std::fabs(last_z - t.z) >= 0.1f && !ignore_move) force = true;
        last_z = t.z;
    }

    // 29. These actions restart the blend every frame.
    const int32_t pa = Int(cam, Camera_mi_PlayerAction);
    if (pa == 292 || pa == 295 || pa == 296) {
        Int(cam, Camera_mi_BlendActive) = 0;
        force = true;
    }

    // 30.
    if (wall || offset < z_min) {
        // This comes before the test of force: against a wall or too close, a blend asked for by
        // an earlier step is not started.
        Camera_fn_EndBlend(camera);
    } else if (force && !restart) {
        // A restart has already put the camera in place, so it needs no blend.
        float start = 0.0f;
        if (!full) CameraZone_fn_fGetBlendStart(zone_object, &start);
        Camera_fn_StartBlend(camera, start);
    }

    // 31.
    Int(cam, Camera_mi_ModeRan) = 1;
    // The speeds are fetched before the blend step, and the aim follows it, so the camera looks at
    // the target from its new place.
    CameraZone_fn_GetFollowSpeeds(zone_object, &Vec(cam, Camera_mv_FollowSpeeds));
    int32_t at_goal = 0;
    Camera_fn_bStepBlend(camera, &at_goal);
    Camera_fn_AimAtTarget(camera);

    // 32.
    Int(cam, Camera_mi_ResumeFromFree) = 0;
    // Cleared this late so that the steps above, and the frames that returned early, still find
    // the request.
    Int(cam, Camera_mi_ModeRestart) = 0;
    const MATH_tdst_Vector c = f.C();
    // Within 0.01 of the goal the re-placement counts as done, and step 11 stops repeating it.
    if (Int(cam, Camera_mi_Replace) == 1 && AI_EvalFunc_MATHVecEqual_C(&goal, &c, 0.01f))
        Int(cam, Camera_mi_Replace) = 0;

    // 33.-34.
    Camera_fn_UpdateMode(camera, 2);
    // Step 7 has used the flag by now; left set, it could limit the offset again next frame.
    Int(cam, Camera_mi_ZoneChanged) = 0;
    Vec(cam, Camera_mv_LastCameraPos) = f.C();
    // Step 18 subtracts this from the next T. Storing it earlier would make the movement it
    // carries over 0.
    Vec(cam, Camera_mv_LastTarget) = t;

    // 35.
    if (Int(cam, Camera_mi_DebugCurve) == 1) Camera_fn_DrawZShiftCurve(camera);
    return AI_C_CodeCompiledEnd;
}
