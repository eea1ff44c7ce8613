/*
 * Runs one frame of the orbit round the followed actor. A pending restart or a failed stay test
 * ends the frame early; otherwise zones, wall flags and action shots are brought up to date before
 * the camera moves. The orbit lives in the camera's variables as a distance, an offset and a
 * position round a centre worked out each frame. Stick steering or automatic framing works on
 * these, then the blend is stepped and the camera aimed. Distance is meant to be 8 plus the
 * offset, so code that changes one has to consider the other.
 */
#include "GameScripts/Camera/CAMcombatOrbit.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMactionShot.h"
#include "GameScripts/Camera/CAMautoFrame.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMcameraZones.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMservices.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneSwitch.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

using namespace camaccess;

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr float kBase = Camera_C_CombatBaseDistance;
constexpr int32_t kUncached = -1;
// Ray slots and collision masks of the mode.
constexpr int32_t kMaskRestart = 0x61;
// The rays of this mode use separate slots: 0 for backing away, 1 to 4 for the wall probes and 12
// for the blocked view. A new ray needs a number of its own.
constexpr int32_t kSlotBlocked = 12, kMaskBlocked = 0x29;
constexpr int32_t kSlotPullBack = 0, kMaskPullBack = 0x40;
constexpr int32_t kMaskWalls = 0x6f;
// The camera's collision report that it touches a wall.
constexpr int32_t kReportWall = 0x80;
// Behaviour states in which the fight view is over.
constexpr int32_t kBehaviourHandOverA = 20, kBehaviourHandOverB = 21;
// A zone of this type takes the camera back by a cut.
constexpr int32_t kZoneTypeFixed = 2;

// The order must match the enum below, whose values index the cache.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_Function, Camera_C_Key_ZoneChange},
    {AI_REF_Function, Camera_C_Key_trk_Transition},
};
enum { kPlayer, kGameState, kZoneChange, kTransition, kRefCount };
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};

bool Rests(float v) { return !Camera_CombatStickUsed(v); }
bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The look height stays while the player is in these moves (jumps, rolls).
bool HoldsLookHeight(int32_t move) {
    return InRange(move, 1601, 1603) || move == 1042 || InRange(move, 2201, 2203);
}

// Without a zone the result is -1, which differs from kZoneTypeFixed, so having no current zone
// does not end the orbit.
int32_t ZoneType(OBJ_tdst_GameObject* zone) {
    int32_t type = -1;
    if (zone) CameraZone_fn_iGetType(zone, &type);
    return type;
}

// The centre of the orbit: the followed actor's point plus the anchor offset. AimAt takes that
// offset off again, so distances are measured from the raised point while the look goes to the
// actor's point plus the look height.
MATH_tdst_Vector OrbitPoint(OBJ_tdst_GameObject* camera, AI_Instance* cam) {
    MATH_tdst_Vector p{};
    Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &p);
    return Add(p, Vec(cam, Camera_mv_AnchorOffset));
}

// Works on a copy. Callers put the result in the goal or a local and leave Camera_mv_Position
// unshifted, so the shift is not added on top of itself frame after frame.
MATH_tdst_Vector WithZShift(OBJ_tdst_GameObject* camera, MATH_tdst_Vector p) {
    float shift = 0.0f;
    Camera_fnf_ComputeZShift(camera, p.z, Camera_C_ZShift_Own, &shift);
    p.z += shift;
    return p;
}

// Looks from the camera at `point` less the anchor offset, raised by the
// look height of the present distance; the sight follows smoothly.
void AimAt(OBJ_tdst_GameObject* camera, AI_Instance* cam, const MATH_tdst_Vector& point) {
    MATH_tdst_Vector v = Sub(Sub(point, PositionOf(camera)), Vec(cam, Camera_mv_AnchorOffset));
    float height = 0.0f;
    Camera_fn_fGetDistanceHeight(camera, &height, &kNull);
    v.z += height;
    const MATH_tdst_Vector look = ScaledTo(v, 1.0f);
    Vec(cam, Camera_mv_LookDir) = look;
    MATH_tdst_Vector& sight = Vec(cam, Camera_mv_Sight);
    MATH_tdst_Vector blended{};
    // The weight is three times the stored blend, capped at 1: 0.2 gives 0.6, while 0.5 would give
    // 1.5 and is cut to 1.
    AI_EvalFunc_MATHVecBlend_C(&sight, &look, std::min(3.0f * Float(cam, Camera_mf_SightBlend), 1.0f), &blended);
    sight = blended;
    // Two opposite directions can blend to a zero vector, which has no direction to apply; the
    // object then keeps its old sight.
    if (!AI_VecEqual(&sight, &kNull)) AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
}

// The horizontal part of the position's offset from P at the distance,
// at the height of the look point.
void KeepOnCircle(AI_Instance* cam, const MATH_tdst_Vector& p) {
    MATH_tdst_Vector& position = Vec(cam, Camera_mv_Position);
    // Only the direction from P is kept, the length is replaced. With P at the origin, a position
    // of (3, 4) and a distance of 10, h is (6, 8). The height comes from Camera_mv_VerticalRef, so
    // that must be set earlier in the frame.
    const MATH_tdst_Vector h = ScaledTo({position.x - p.x, position.y - p.y, 0.0f}, Float(cam, Camera_mf_Distance));
    position = {p.x + h.x, p.y + h.y, Vec(cam, Camera_mv_VerticalRef).z};
}

// Below the least distance offset: a player who moves sets the distance
// from where the camera is; else the camera backs away while there is room.
void PullBack(OBJ_tdst_GameObject* camera, AI_Instance* cam, const MATH_tdst_Vector& p, bool moving) {
    float& offset = Float(cam, Camera_mf_DistanceOffset);
    const float lo = Float(cam, Camera_mf_MinDistanceOffset);
    if (!(offset < lo)) return;
    float& distance = Float(cam, Camera_mf_Distance);
    if (moving) {
        // The full three-dimensional distance is taken, and the offset is derived from it to keep
        // the pair in step: a camera 9.5 away gives an offset of 1.5.
        const MATH_tdst_Vector d = Sub(PositionOf(camera), p);
        distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        offset = distance - kBase;
        return;
    }
    // A camera already touching a wall does not back away, and no ray is spent on it.
    if (AI_EvalFunc_COLReportTest_C(camera, kReportWall)) return;
    const MATH_tdst_Vector sight = SightOf(camera);
    // The ray goes level and opposite to the sight, as far as the missing offset plus the camera's
    // radius. With a least offset of 2, an offset of 0.5 and a radius of 0.3 it is 1.8 long.
    const MATH_tdst_Vector back = ScaledTo({-sight.x, -sight.y, 0.0f}, (lo - offset) + Float(cam, Camera_mf_Radius));
    const MATH_tdst_Vector from = PositionOf(camera);
    int32_t hit = 0;
    Camera_fn_bCastRayCached(camera, kSlotPullBack, &from, &back, -1, 0, 0, kMaskPullBack, &hit);
    if (!hit) {
        // A fixed step per call, not scaled by frame time. Calls repeat it until the offset
        // reaches the least value.
        distance += 0.15f;
        offset = distance - kBase;
    }
}

// The type and the request are written before the track is switched, and they stay set if the
// function is not found.
void HandToTransition(AI_Instance* cam) {
    Int(cam, Camera_mi_TransitionType) = Camera_C_Trans_CombatReturn;
    Int(cam, Camera_mi_TransitionRequested) = 1;
    if (AI_Function* f = FunctionRef(g_cache.aul_Values[kTransition], Camera_C_Key_trk_Transition))
        AI_EvalFunc_AITrackSet_C(2, f);
}

// The restart: the first free candidate place, pulled in front of what
// blocks the orbit point's view of it, taken at once.
void Restart(OBJ_tdst_GameObject* camera, AI_Instance* cam) {
    Camera_fn_EndBlend(camera);
    const MATH_tdst_Vector p = OrbitPoint(camera, cam);
    // Candidates are tried in index order and the first usable one ends the search. If none is
    // usable, the code goes on with whatever Camera_mv_Position holds.
    for (int32_t i = 0; i < Camera_C_PlacementCandidates; ++i) {
        int32_t usable = 0;
        Camera_fn_bTryPlacement(camera, i, 1, 1, &usable);
        if (usable) break;
    }
    MATH_tdst_Vector d = WithZShift(camera, Vec(cam, Camera_mv_Position));
    const MATH_tdst_Vector along = Sub(d, p);
    int32_t hit = 0;
    Camera_fn_bCastRayCached(camera, kUncached, &p, &along, -1, 0, 0, kMaskRestart, &hit);
    if (hit) {
        MATH_tdst_Vector at{};
        AI_EvalFunc_COLRayHitPointGet_C(camera, &at);
        const MATH_tdst_Vector to_hit = Sub(at, p);
        const float room = std::sqrt(to_hit.x * to_hit.x + to_hit.y * to_hit.y + to_hit.z * to_hit.z);
        // The place is moved to one radius in front of the hit: a hit 5 away with a radius of 0.5
        // gives 4.5. The floor of 0 matters when the hit is nearer than the radius, as a negative
        // length would put the camera on the far side of the orbit point.
        d = Add(p, ScaledTo(along, std::max(room - Float(cam, Camera_mf_Radius), 0.0f)));
    }
    Camera_fn_PlaceAt(camera, &d);
    // Measured after the pull-in, and in the horizontal plane only, to match the circle
    // KeepOnCircle uses.
    Float(cam, Camera_mf_Distance) = DistanceXY(d, p);
    Vec(cam, Camera_mv_VerticalRef) = kNull;
    AimAt(camera, cam, p);
    // Clearing both flags lets the next frame run the normal orbit, without another restart or the
    // entry step.
    Int(cam, Camera_mi_EnteredFromCombat) = 0;
    Int(cam, Camera_mi_ModeRestart) = 0;
}

// The order of the tests matters. The two hand-over behaviours end the view even during an action
// shot, while an action shot outlasts the loss of targets, the end of the combat view and a change
// of zone.
bool Stays(OBJ_tdst_GameObject* camera, AI_Instance* cam, OBJ_tdst_GameObject* player) {
    int32_t behaviour = 0, combat_view = 0;
    PlayerInt(player, Tarvo_mi_BehaviourState, &behaviour);
    PlayerInt(player, Tarvo_mi_CombatView, &combat_view);
    if (behaviour == kBehaviourHandOverA || behaviour == kBehaviourHandOverB) return false;
    if (Int(cam, Camera_mi_ActionShot) != 0) return true;
    int32_t targets = 0;
    Camera_fn_bHasTargets(camera, &targets);
    AI_Instance* zone = CurrentZone(cam);
    if (combat_view == 0 || targets == 0) return false;
    if (Int(cam, Camera_mi_ZoneChanged) != 0 && zone && Int(zone, CameraZone_mi_LeaveCombatOrbit) != 0) return false;
    return ZoneType(CurrentZoneObject(cam)) != kZoneTypeFixed;
}

}  // namespace

bool Camera_CombatStickUsed(float v) {
    return !AI_EvalFunc_MATHFloatEqual_C(std::fabs(v), 0.0f, Camera_C_CombatDeadZone);
}

int32_t Camera_trk_CombatOrbit() {
    AI_TrackRefresh(g_cache);
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* player = AI_pst_LiveObject(g_cache.aul_Values[kPlayer]);

    // 1, 2.
    Int(cam, Camera_mi_OrbitActive) = 1;
    if (Int(cam, Camera_mi_ModeRestart) == 1) {
        Restart(camera, cam);
        return AI_C_CodeCompiledEnd;
    }

    // 3. The stay test.
    if (!Stays(camera, cam, player)) {
        // The mode's own state is reset before control passes on, so a later fight does not start
        // out steering or with a refused shot, and time runs at normal scale again.
        Int(cam, Camera_mi_Steering) = 0;
        Int(cam, Camera_mi_CurrentMode) = 0;
        Camera_fn_SetTimeScale(camera, 1.0f, 0);
        Int(cam, Camera_mi_ShotRefused) = 0;
        Int(cam, Camera_mi_EnteredFromCombat) = 0;
        AI_Function* cut = FunctionRef(g_cache.aul_Values[kZoneChange], Camera_C_Key_ZoneChange);
        // The cut needs both a fixed zone and a resolved function. If the function is missing,
        // even a fixed zone goes through the mode update.
        if (ZoneType(CurrentZoneObject(cam)) == kZoneTypeFixed && cut) {
            AI_EvalFunc_AITrackSet_C(2, cut);
        } else {
            Camera_fn_UpdateMode(camera, 2);
        }
        return AI_C_CodeCompiledEnd;
    }

    // 4-6.
    int32_t active = 0;
    Camera_fn_bHasActiveZone(camera, &active);
    if (active) Camera_fn_CheckCombatZoneChange(camera);
    Camera_fn_ProbeWallsAroundTarget(camera);
    int32_t switched = 0;
    Camera_fn_bUpdateActionShot(camera, &switched);
    // Once the update reports a switch, the frame ends here, so the orbit code does not move the
    // camera as well.
    if (switched) return AI_C_CodeCompiledEnd;

    // 7. A held action shot.
    if (Int(cam, Camera_mi_ActionShot) != 0 && Int(cam, Camera_mi_ShotRefused) == 0) {
        // Position and sight are copied out before the camera is placed. While the shot is held
        // the orbit steps below are skipped; a refused shot falls through to them.
        const MATH_tdst_Vector at = Vec(cam, Camera_mv_ShotPosition);
        const MATH_tdst_Vector sight = Vec(cam, Camera_mv_ShotSight);
        Camera_fn_PlaceAt(camera, &at);
        AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
        Vec(cam, Camera_mv_Sight) = sight;
        return AI_C_CodeCompiledEnd;
    }

    // 8-11.
    Camera_fn_UpdateFov(camera);
    const MATH_tdst_Vector look = Camera_GetPadStick(Camera_C_CamStick, Int(cam, Camera_mi_Pad));
    const MATH_tdst_Vector move = Camera_GetPadStick(Camera_C_MoveStick, Int(cam, Camera_mi_Pad));
    float cam_x = look.x;
    const float cam_y = look.y;
    const bool moving = !Rests(move.x) || !Rests(move.y);
    const MATH_tdst_Vector p = OrbitPoint(camera, cam);
    int32_t move_state = 0;
    PlayerInt(player, Tarvo_mi_MoveState, &move_state);
    MATH_tdst_Vector& vertical = Vec(cam, Camera_mv_VerticalRef);
    // In the held moves only x and y follow the actor, so a jump does not lift the orbit or the
    // aim. KeepOnCircle and the final AimAt both read this height.
    if (HoldsLookHeight(move_state)) {
        vertical.x = p.x;
        vertical.y = p.y;
    } else {
        vertical = p;
    }
    // The camera's place at the start of the movement steps. Step 18 puts the object back here
    // first, so the blend starts from it whatever was done to the object in between.
    const MATH_tdst_Vector c0 = PositionOf(camera);
    const float now = AI_EvalFunc_TIMEGet_C();
    float dt = 0.0f;
    Camera_fn_fGetRealFrameTime(camera, &dt);
    float& offset = Float(cam, Camera_mf_DistanceOffset);
    float& distance = Float(cam, Camera_mf_Distance);
    const float lo = Float(cam, Camera_mf_MinDistanceOffset);
    // The stick stops 0.2 short of the real maximum. When the range is narrower than 0.2 this
    // falls below lo, which is why the clamps use max(lo, hi): std::clamp needs ordered bounds.
    const float hi = Float(cam, Camera_mf_MaxDistanceOffset) - 0.2f;
    MATH_tdst_Vector& position = Vec(cam, Camera_mv_Position);
    MATH_tdst_Vector& goal = Vec(cam, Camera_mv_GoalPosition);

    if (Int(cam, Camera_mi_EnteredFromCombat) == 0 || Int(cam, Camera_mi_Steering) != 0) {
        // 12. The orbit point's view of the camera.
        const MATH_tdst_Vector from = Add(p, {0.0f, 0.0f, 1.0f});
        const MATH_tdst_Vector along = Sub(c0, p);
        int32_t hit = 0;
        Camera_fn_bCastRayCached(camera, kSlotBlocked, &from, &along, -1, 0, 0, kMaskBlocked, &hit);
        float& blocked = Float(cam, Camera_mf_BlockedTime);
        if (!hit) {
            blocked = 0.0f;
        } else {
            // Zero means not blocked, so only the first blocked frame stores the time. Blocked
            // since 10.0, the view is given up from 10.75 on, provided the camera stick rests; one
            // clear ray starts the count again.
            if (blocked == 0.0f) blocked = now;
            if (now - blocked >= Camera_C_CombatBlockedDelay && Rests(cam_x) && Rests(cam_y)) {
                Float(cam, Camera_mf_SavedFov) = AI_EvalFunc_VIEWFovGet_C(0);
                Camera_fn_ComputeReturnPlacement(camera, 0);
                HandToTransition(cam);
            }
        }
    } else {
        // 13. The first frame after the supervisor handed over.
        if (Int(cam, Camera_mi_KeepDistance) == 0) {
            // A fresh entry starts midway between the least and the full maximum offset: 0 and 4
            // give 2, so the distance becomes 10. With Camera_mi_KeepDistance set, the present
            // offset is kept and only clamped.
            offset = (lo + Float(cam, Camera_mf_MaxDistanceOffset)) * 0.5f;
            Camera_fn_StartBlend(camera, 0.0f);
        } else {
            offset = std::clamp(offset, lo, std::max(lo, hi));
        }
        vertical = p;
        position.z = p.z;
        distance = kBase + offset;
        // Keeps the side from which the camera already looks and changes only how far away it is,
        // so entry does not swing it round the actor.
        const MATH_tdst_Vector h = ScaledTo({c0.x - p.x, c0.y - p.y, 0.0f}, distance);
        position.x = p.x + h.x;
        position.y = p.y + h.y;
        goal = WithZShift(camera, position);
        Vec(cam, Camera_mv_LookDir) = Vec(cam, Camera_mv_Sight);
        if (Int(cam, Camera_mi_ModeRestart) == 1) {
            Camera_fn_EndBlend(camera);
            Camera_fn_PlaceAt(camera, &goal);
            Int(cam, Camera_mi_ModeRestart) = 0;
        }
        // Makes this branch run once per entry; later frames take the blocked view test instead.
        Int(cam, Camera_mi_EnteredFromCombat) = 0;
    }

    // Letting go of the stick is not enough: the steering flag must have run out as well. It is
    // cleared in the branch below, so automatic framing begins a frame after that.
    if (Rests(cam_y) && Rests(cam_x) && Int(cam, Camera_mi_Steering) == 0) {
        // 14. Automatic framing.
        PullBack(camera, cam, p, moving);
        KeepOnCircle(cam, p);
        Camera_fn_AutoFrame(camera);
    } else {
        // 15. Steering.
        if (!Rests(cam_y) || !Rests(cam_x)) {
            Int(cam, Camera_mi_Steering) = 1;
            // Renewed on every frame with a push, so the 7 seconds count from the last one.
            Float(cam, Camera_mf_SteerTime) = now;
        } else if (now - Float(cam, Camera_mf_SteerTime) >= Camera_C_CombatSteerHold) {
            Int(cam, Camera_mi_Steering) = 0;
        }
        // 16. Distance.
        distance = kBase + offset;
        if (!Rests(cam_y)) {
            // With dt at 0.02 and a stick strength of 1 the step is 0.02 * 5 * 1 = 0.1.
            const float step = dt * Camera_C_CombatZoomSpeed * Camera_StickStrength(cam_y);
            offset += step;
            if (offset > lo && offset < hi) distance += step;
            offset = std::clamp(offset, lo, std::max(lo, hi));
            // An exact comparison works because the clamp returns the bound itself. With hi at
            // 3.8, an offset of 3.75 plus a step of 0.1 skips the change above, is clamped to 3.8
            // and sets the distance to 11.8.
            if (offset == lo) distance = kBase + lo;
            if (offset == hi) distance = kBase + hi;
        }
        // 17. Steered placement.
        PullBack(camera, cam, p, moving);
        KeepOnCircle(cam, p);
        if (!Rests(cam_x)) {
            const int32_t* invert = CAM_pi_GameStateWord(g_cache.aul_Values[kGameState], GameState_mi_InvertCameraX);
            // Here a game state word that cannot be read leaves the stick as it is.
            if (invert && *invert) cam_x = -cam_x;
            float& yaw = Float(cam, Camera_mf_YawStep);
            yaw = 2.0f * dt * Float(cam, Camera_mf_YawSpeed) * Camera_StickStrength(cam_x);
            // The offset from P is turned, not the position itself. Since KeepOnCircle has just
            // set its length, turning it keeps the camera on the circle.
            position = Add(p, TurnAboutZ(Sub(position, p), -yaw));
        }
        goal = WithZShift(camera, position);
    }

    // 18. Move and aim.
    AI_EvalFunc_OBJPosSet_C(camera, &c0);
    int32_t at_goal = 0;
    Camera_fn_bStepBlend(camera, &at_goal);
    Vec(cam, Camera_mv_LastCameraPos) = PositionOf(camera);
    // Aims at the height reference and not at p, so the look stays level while the height is held.
    AimAt(camera, cam, vertical);
    return AI_C_CodeCompiledEnd;
}

// The candidate depends on where the actor is. While he touches the current zone only one of
// higher priority can replace it; with no current zone, or once he has left it, the choice falls
// on the active zones. The change itself happens only for a candidate that uses the alternative
// field of view.
void Camera_fn_CheckCombatZoneChange(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor));
    OBJ_tdst_GameObject* current = CurrentZoneObject(cam);
    uint32_t candidate = 0;
    if (!current) {
        Camera_fn_oChooseActiveZone(camera, &candidate);
    } else if (actor && CAM_b_ZoneTouches(actor, current)) {
        Camera_fn_oFindHigherPriorityZone(camera, &candidate, Int(CurrentZone(cam), CameraZone_mi_Priority));
        if (!candidate) return;
    } else {
        Camera_fn_oChooseActiveZone(camera, &candidate);
    }
    OBJ_tdst_GameObject* candidate_object = AI_pst_LiveObject(candidate);
    AI_Instance* candidate_vars = VarsOfReference(candidate, CameraZone_C_BufferSize);
    if (!candidate_object || !candidate_vars) return;
    const uint32_t current_ref = Ref(cam, Camera_mk_CurrentZone);
    // Takes whichever zone it is given off the active list. With 0 as the last argument the
    // current and alternative references stay, which the second call relies on, as its zone has
    // just become current.
    auto drop_current = [&](uint32_t zone) {
        Camera_fn_RemoveZoneReferences(camera, zone, 0);
        int32_t count = 0;
        Camera_fn_iCountActiveZones(camera, &count);
        if (count == 0) Int(cam, Camera_mi_NewActiveZone) = 0;
    };
    // The choice fell on the alternative zone, but the actor is not in it: the current zone leaves
    // the active list and no switch is made.
    if (CAM_b_SameObject(candidate, Ref(cam, Camera_mk_AlternativeZone)) &&
        !(actor && CAM_b_ZoneTouches(actor, candidate_object))) {
        drop_current(current_ref);
        return;
    }
    if (Int(candidate_vars, CameraZone_mi_UseAltFov)) {
        // Uses the reference copied earlier, so the old zone is remembered whatever the next call
        // does to the current one.
        Ref(cam, Camera_mk_AlternativeZone) = current_ref;
        Camera_fn_SetCurrentZone(camera, candidate);
        // The stay test reads this on the next frame: if the new zone has
        // CameraZone_mi_LeaveCombatOrbit set, the orbit ends then, unless an action shot is on.
        Int(cam, Camera_mi_ZoneChanged) = 1;
        drop_current(candidate);
        Camera_fn_DropUntouchedZones(camera);
    }
}

void Camera_fn_ProbeWallsAroundTarget(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const MATH_tdst_Vector origin = Add(Vec(cam, Camera_mv_ActorAnchor), {0.0f, 0.0f, 2.0f});
    // With a least offset of 2 each ray is 10 long, the shortest distance the stick can set.
    const float l = Float(cam, Camera_mf_MinDistanceOffset) + kBase;
    struct Probe {
        int32_t slot, flag;
        MATH_tdst_Vector along;
    };
    // The directions are world axes and do not turn with the camera or the actor. Each entry ties
    // a ray slot to its flag, so the two must be changed together.
    const Probe probes[] = {{3, Camera_mi_WallPosX, {l, 0.0f, 0.0f}},
                            {2, Camera_mi_WallNegY, {0.0f, -l, 0.0f}},
                            {4, Camera_mi_WallNegX, {-l, 0.0f, 0.0f}},
                            {1, Camera_mi_WallPosY, {0.0f, l, 0.0f}}};
    for (const Probe& probe : probes) Int(cam, probe.flag) = 0;
    for (const Probe& probe : probes) {
        int32_t hit = 0;
        Camera_fn_bCastRayCached(camera, probe.slot, &origin, &probe.along, -1, 0, 0, kMaskWalls, &hit);
        Int(cam, probe.flag) = hit ? 1 : 0;
    }
}
