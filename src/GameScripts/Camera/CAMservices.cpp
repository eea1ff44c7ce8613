/*
 * Corrects and decorates the camera's pose after it has been placed: it keeps a free camera clear
 * of walls and of the player's head, aims it, adds the shake and serves a debug switch between
 * camera states. The track function runs these steps in a fixed order, since the aim works from
 * the corrected position and the shake jitters the sight that the aim stores. The procedures above
 * it each handle one correction and report through a pointer whether it applied. They share the
 * camera's variables with the track, among them a wall contact that stays set once found.
 */
#include "GameScripts/Camera/CAMservices.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/LevelContent/CinematicLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

using namespace camaccess;

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kMenuKey = 0x0e0001f6u;

// Sub-modes of the supervisor.
constexpr int32_t kSubCloseView = 1, kSubAimView = 2;
// Manager states: the zone camera, the cinematic.
constexpr int32_t kZoneState = 1, kCinematicState = 4;
// The camera's collision report of a touched wall.
constexpr int32_t kReportWall = 0x80;
// The uncached ray of the wall crossing, and what lets it through.
constexpr int32_t kCrossingRay = 67;
constexpr int32_t kCobPassable = 0x10, kWordPassable = 4;
// The player's action that lets the camera through walls.
constexpr int32_t kActionFree = 21;
// The debug switch: pad 0's button that cycles, the one that must not be held.
constexpr int32_t kButtonCycle = 12, kButtonShift = 7;
constexpr int32_t kStateMessage = 114;
constexpr int32_t kViewMessageType = 2, kViewMessageId = 234;
// Half the range of each random draw; the shake's amplitudes multiply it, so a jitter of 5 moves
// each axis of the sight by at most 0.05.
constexpr float kJitter = 0.01f;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_GameObject, kMenuKey},
    {AI_REF_Function, Camera_C_Key_FreecamZone},
    {AI_REF_Function, Camera_C_Key_trk_Transition},
    {AI_REF_Function, Camera_C_Key_CombatOrbit},
};
// Indexes both kRefs and the resolved values, so the two lists have to keep the same order.
enum { kManager, kPlayer, kGameState, kMenu, kFreecam, kTransition, kCombatOrbit, kRefCount };
using Cache = AI_tdst_RefCache<kRefCount>;
// The track and the procedures keep separate caches because each is refreshed by its own call,
// AI_TrackRefresh or AI_ProcedureRefresh.
Cache g_track{kRefs, {}};
Cache g_proc{kRefs, {}};
uint32_t g_proc_stamp = ~0u;

// The value and the key are taken at the same index, so a function reference is looked up under
// the key it was resolved from.
AI_Function* Fn(const Cache& c, int ref) { return FunctionRef(c.aul_Values[ref], kRefs[ref].ul_Key); }
OBJ_tdst_GameObject* Object(const Cache& c, int ref) { return AI_pst_LiveObject(c.aul_Values[ref]); }
// Refreshes before it hands the cache out, so a procedure that gets its references this way cannot
// forget to.
const Cache& Proc() {
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    return g_proc;
}

float Length(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// A null zone is simply not a Freecam zone, which lets the track ask about an alternative zone
// that may be absent.
bool IsFreecam(AI_Instance* zone) { return zone && Int(zone, CameraZone_mi_ZoneType) == CameraZone_C_TypeFreecam; }

// The head point the camera keeps clear of: higher while the player
// climbs (149-177) or hangs (120-147).
MATH_tdst_Vector HeadPoint(AI_Instance* cam) {
    // Action 150 gives a lift of 2.5 and action 130 one of 2.0. Action 148 lies between the two
    // ranges and gets the ordinary 1.5.
    const int32_t action = Int(cam, Camera_mi_PlayerAction);
    const float lift = action >= 149 && action <= 177 ? 2.5f : action >= 120 && action <= 147 ? 2.0f : 1.5f;
    const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ActorAnchor);
    return {anchor.x, anchor.y, anchor.z + lift};
}

// The shake's share of its amplitudes at a time: ramping in, full, ramping out.
float ShakeShare(float time, float duration, float ramp_in, float ramp_out) {
    // With a duration of 2 and ramps of 0.5 the share is 0.5 at 0.25, 1 at 1.0 and 0.5 again at
    // 1.75. A ramp of 0 is skipped and so never divides. Where the ramps overlap, the one coming
    // in wins.
    if (time < ramp_in && ramp_in > 0.0f) return time / ramp_in;
    if (time > duration - ramp_out && ramp_out > 0.0f) return 1.0f - (time - duration + ramp_out) / ramp_out;
    return 1.0f;
}

}  // namespace

// ------------------------------------------------------------------ procedures

void Camera_fn_fGetDistanceHeight(OBJ_tdst_GameObject* camera, float* height, const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(camera);
    *height = 0.0f;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // A point equal to kNull stands for the camera's own position, so the world origin cannot be
    // asked about as a point.
    const MATH_tdst_Vector to = AI_VecEqual(point, &kNull) ? PositionOf(camera) : *point;
    OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor));
    const float d = actor ? DistanceXY(PositionOf(actor), to) : 0.0f;
    const float low = Float(cam, Camera_mf_MinDistanceOffset);
    // The 0.2 shortens the range, so the height for the largest offset is reached 0.2 before that
    // offset.
    const float span = Float(cam, Camera_mf_MaxDistanceOffset) - low - 0.2f;
    const float at_min = Float(cam, Camera_mf_HeightAtMinOffset);
    const float at_max = Float(cam, Camera_mf_HeightAtMaxOffset);
    // No room between the offsets (the 0.2 leaves at most a crumb): the
    // height at the smallest offset, instead of a division by nothing.
    constexpr float kNoRange = 1e-4f;
    // Written as a negated comparison, so a span that is not a number also takes this way out.
    if (!(span > kNoRange)) {
        *height = at_min;
        return;
    }
    // With offsets from -6 to 2 the span is 7.8, and at a distance of 5.9 t is 3.9 / 7.8 = 0.5,
    // halfway between the two heights. t is not clamped, so distances outside the range carry the
    // slope on.
    const float t = (d - 8.0f - low) / span;
    *height = at_max + (at_min - at_max) * (1.0f - t);
}

void Camera_fn_bLiftAboveAnchor(OBJ_tdst_GameObject* camera, int32_t* moved) {
    AI_ProcedureContext context(camera);
    *moved = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // Keeps the camera about 1 away from the head by changing its height alone; x and y stay as
    // they are.
    const MATH_tdst_Vector head = HeadPoint(cam);
    const MATH_tdst_Vector c = PositionOf(camera);
    MATH_tdst_Vector lifted = c;
    if (lifted.z < head.z) lifted.z = head.z;
    // Measured from the raised point, so a camera below the head is judged by its distance at head
    // height. Level with the head and 0.4 to the side, it goes up by another 0.6.
    const float e = Length(Sub(lifted, head));
    if (e <= 1.0f) {
        lifted.z += 1.0f - e;
    } else if (e <= 2.0f) {
        // Between 1 and 2 the height fades from the head's back to the camera's own, so there is
        // no jump at the border: at 1.5 it lies halfway, at 2 the camera keeps its height.
        lifted.z = Lerp(c.z, head.z, 2.0f - e);
    } else {
        return;
    }
    AI_EvalFunc_OBJPosSet_C(camera, &lifted);
    *moved = 1;
}

void Camera_fn_bLookAtHeadWhenNear(OBJ_tdst_GameObject* camera, int32_t* turned) {
    AI_ProcedureContext context(camera);
    *turned = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ActorAnchor);
    // The lift is fixed at 1.5 here, whereas HeadPoint changes it with the player's action.
    const MATH_tdst_Vector head{anchor.x, anchor.y, anchor.z + 1.5f};
    const MATH_tdst_Vector c = PositionOf(camera);
    const float e = Length(Sub(c, head));
    // Beyond 2 the sight is left alone. Within 2 *turned becomes 1, even when the camera sits
    // exactly on the head and no sight is set.
    if (e > 2.0f) return;
    MATH_tdst_Vector s = Sub(head, c);
    if (e >= 1.0f) {
        // The weight 2 - e is 1 at a distance of 1, 0.5 at 1.5 and 0 at 2, so the turn to the head
        // sets in gradually. The target is copied because s receives the result.
        const MATH_tdst_Vector present = SightOf(camera), to = s;
        AI_EvalFunc_MATHVecBlend_C(&present, &to, 2.0f - e, &s);
    }
    // On the head itself there is no direction to take.
    if (!AI_VecEqual(&s, &kNull)) AI_EvalFunc_OBJSightBankingSet_C(camera, &s, &kUp);
    *turned = 1;
}

void Camera_fn_bCrossedWall(OBJ_tdst_GameObject* camera, int32_t* crossed) {
    AI_ProcedureContext context(camera);
    const Cache& c = Proc();
    *crossed = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    // The contact is a latch: once it is set, each call answers 1 without casting a ray, until it
    // is cleared elsewhere.
    if (Int(cam, Camera_mi_WallContact)) {
        *crossed = 1;
        return;
    }
    OBJ_tdst_GameObject* player = Object(c, kPlayer);
    const MATH_tdst_Vector placed = Vec(cam, Camera_mv_PlacedPosition);
    const MATH_tdst_Vector at = PositionOf(camera);
    // An unmoved camera has no way to test, as the ray would have no length; the free action and
    // an action shot may pass through walls.
    if ((player && AI_EvalFunc_ACTCurrentActionGet_C(player) == kActionFree) || Int(cam, Camera_mi_ActionShot) ||
        AI_VecEqual(&at, &placed))
        return;
    const MATH_tdst_Vector way = Sub(at, placed);
    int32_t hit = 0;
    Camera_fn_bCastRayCached(camera, -1, &placed, &way, -1, 0, 0, kCrossingRay, &hit);
    // The cast leaves the flags and the word of what it met in the camera's variables. Either bit
    // is enough to let the camera through, so only a hit with neither counts as a wall.
    if (hit && !(Int(cam, Camera_mi_LastRayCobFlags) & kCobPassable) &&
        !(Int(cam, Camera_mi_LastRayWord) & kWordPassable)) {
        Int(cam, Camera_mi_WallContact) = 1;
        *crossed = 1;
    }
}

// ------------------------------------------------------------------ track

int32_t Camera_trk_Services() {
    // 1.
    AI_TrackRefresh(g_track);
    const Cache& c = g_track;
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;

    // 2. A rewind holds the camera where it was last placed.
    if (AI_EvalFunc_VCRIsRewinding_C()) Camera_fn_PlaceAt(camera, &Vec(cam, Camera_mv_PlacedPosition));

    // 3.
    const float fov = AI_EvalFunc_VIEWFovGet_C(0);
    // Target and current value both take the field of view in force, so blending between them
    // gives that same value at any weight.
    Float(cam, Camera_mf_FovTarget) = fov;
    Float(cam, Camera_mf_FovCurrent) = fov;
    Float(cam, Camera_mf_FovBlend) = 1.0f;

    // 4.
    const bool freecam_runs = TrackRuns(cam, 2, Fn(c, kFreecam));
    const bool combat_runs = TrackRuns(cam, 2, Fn(c, kCombatOrbit));
    // Cleared whenever the free camera is not running, so a raise left from it cannot shift the
    // aim of the combat orbit, which goes through the same code below.
    if (!freecam_runs) Float(cam, Camera_mf_AimRaise) = 0.0f;

    OBJ_tdst_GameObject* manager = Object(c, kManager);
    // Without a manager the state stays -1, which matches none of the states tested below: no aim,
    // no shaking of the view and no debug switch.
    int32_t state = -1;
    if (manager) CAM_Manager_fn_iGetZoneState(manager, &state);
    const int32_t sub = Int(cam, Camera_mi_SubMode);
    OBJ_tdst_GameObject* player = Object(c, kPlayer);

    // 5. The Freecam aim.
    AI_Instance* current = CurrentZone(cam);
    // The aim is left alone while a transition or a sequence runs, because those steer the view
    // themselves and this step would turn it away from them.
    if (sub != kSubCloseView && current && state == kZoneState && !TrackRuns(cam, 2, Fn(c, kTransition)) &&
        Int(cam, Camera_mi_SequenceRequest) == 0) {
        const bool changed = Int(cam, Camera_mi_ZoneChanged) != 0;
        AI_Instance* alternative = VarsOfReference(Ref(cam, Camera_mk_AlternativeZone), CameraZone_C_BufferSize);
        OBJ_tdst_GameObject* zone_object = CurrentZoneObject(cam);
        AI_Instance* zone = current;
        // During a zone change a Freecam alternative takes the place of the current zone; its
        // variables and its object have to be swapped together.
        if (changed && IsFreecam(alternative)) {
            zone = alternative;
            zone_object = AI_pst_LiveObject(Ref(cam, Camera_mk_AlternativeZone));
        }
        OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor));
        if (actor && IsFreecam(zone)) {
            const bool shot = Int(cam, Camera_mi_ActionShot) != 0;
            int32_t crossed = 0;
            if (!shot) Camera_fn_bCrossedWall(camera, &crossed);
            // Put back where it last stood before the wall. As the contact is a latch, this
            // repeats in each call until the contact is cleared.
            if (crossed) Camera_fn_PlaceAt(camera, &Vec(cam, Camera_mv_PlacedPosition));
            const bool mode = (freecam_runs && !Int(cam, Camera_mi_Replace)) ||
                              (combat_runs && !Int(cam, Camera_mi_EnteredFromCombat));
            const MATH_tdst_Vector reference = Vec(cam, Camera_mv_VerticalRef);
            // A reference equal to kNull counts as none, and during a zone change the aim also
            // needs an alternative zone.
            if (mode && !shot && (!changed || alternative) && !AI_VecEqual(&reference, &kNull)) {
                int32_t done = 0;
                Camera_fn_bLiftAboveAnchor(camera, &done);
                // Read after the lift, so both the comparison and the aim start from the corrected
                // position.
                const MATH_tdst_Vector at = PositionOf(camera);
                // A camera that has not moved since the last noted position keeps its sight, apart
                // from the turn to a head close by.
                if (AI_VecEqual(&at, &Vec(cam, Camera_mv_LastCameraPos))) {
                    Camera_fn_bLookAtHeadWhenNear(camera, &done);
                } else {
                    MATH_tdst_Vector focus{}, look{};
                    const MATH_tdst_Vector fallback = Vec(cam, Camera_mv_FocusOffset);
                    Camera_fn_GetZoneTargetOffset(camera, &fallback, &focus);
                    CameraZone_fn_GetOffsetForDistance(zone_object, &look);
                    // The offset may be given in the actor's axes; it then has to be turned into
                    // world axes before it is added to the aim. The copy keeps input and output
                    // apart.
                    if (Int(current, CameraZone_mi_AimOffsetTurns)) {
                        const MATH_tdst_Vector local = look;
                        AI_EvalFunc_MATHVecLocalToGlobal_C(actor, &local, &look);
                    }
                    MATH_tdst_Vector aim = Add(Sub(reference, focus), look);
                    int32_t behaviour = 0;
                    PlayerInt(player, Tarvo_mi_BehaviourState, &behaviour);
                    if (behaviour == 4 || behaviour == 5) aim.z += Float(cam, Camera_mf_AimRaise);
                    if (aim.x != 0.0f) {
                        MATH_tdst_Vector d{};
                        if (!combat_runs) {
                            d = Sub(aim, at);
                            float h = 0.0f;
                            CameraZone_fn_fGetHeightForDistance(CurrentZoneObject(cam), -1.0f, 1, &h);
                            d.z += h;
                        } else {
                            // The combat orbit looks from the reference less the anchor offset;
                            // for it the aim point serves only the stick limit below. kNull asks
                            // for the height at the camera's own distance.
                            d = Sub(Sub(reference, at), Vec(cam, Camera_mv_AnchorOffset));
                            float h = 0.0f;
                            Camera_fn_fGetDistanceHeight(camera, &h, &kNull);
                            d.z += h;
                        }
                        const MATH_tdst_Vector s = ScaledTo(d, 1.0f);
                        if (Int(cam, Camera_mi_OrbitActive) && !AI_VecEqual(&s, &kNull)) {
                            // Stored because the shake below jitters this sight and not the
                            // camera's present one; otherwise the jitter of each frame would build
                            // on the last.
                            Vec(cam, Camera_mv_Sight) = s;
                            AI_EvalFunc_OBJSightBankingSet_C(camera, &s, &kUp);
                            Camera_fn_bLookAtHeadWhenNear(camera, &done);
                        }
                    }
                    // The player steers: the offset is never more than the
                    // camera stands from the aim point.
                    MATH_tdst_Vector stick = Camera_GetPadStick(Camera_C_CamStick, Int(cam, Camera_mi_Pad));
                    // Touching a wall cancels only a positive y of the stick; the other directions
                    // still count.
                    if (AI_EvalFunc_COLReportTest_C(camera, kReportWall) && stick.y > 0.0f) stick.y = 0.0f;
                    if (std::fabs(stick.x) >= 0.3f || std::fabs(stick.y) >= 0.3f) {
                        // With the camera 6 from the aim point k is -2: an offset of 0 is cut to
                        // -2, while one of -3 stays.
                        const float k = DistanceXY(at, aim) - 8.0f;
                        float& offset = Float(cam, Camera_mf_DistanceOffset);
                        if (k < offset) offset = k;
                    }
                }
            }
        }
    }

    // 6. The shake.
    if (Int(cam, Camera_mi_ShakeActive) && sub != kSubAimView && Int(cam, Camera_mi_SequenceRequest) == 0 &&
        Int(cam, Camera_mi_NoShakeThisFrame) == 0) {
        float dt = 0.0f;
        Camera_fn_fGetRealFrameTime(camera, &dt);
        float& time = Float(cam, Camera_mf_ShakeTime);
        // The clock runs whatever the manager's state, so a shake can run out unseen. It stands
        // still during the aim view, a sequence or a frame without shake, since the whole step is
        // then skipped.
        time += dt;
        const float duration = Float(cam, Camera_mf_ShakeDuration);
        if (time >= duration) {
            Int(cam, Camera_mi_ShakeActive) = 0;
            Vec(cam, Camera_mv_CinematicUp) = kNull;
        } else {
            AI_Instance* manager_vars = VarsOfObject(manager, CAM_Manager_C_BufferSize);
            AI_Instance* cinematic =
                manager_vars ? VarsOfReference(Ref(manager_vars, CAM_Manager_mk_Cinematic), Cinematic_C_BufferSize)
                             : nullptr;
            const bool driven = cinematic && Int(cinematic, Cinematic_mi_DriveCamera) != 0;
            // In a cinematic the view is shaken only if the cinematic drives the camera; the
            // amplitudes keep their last values otherwise.
            if (state == kZoneState || (state == kCinematicState && driven)) {
                const float share =
                    ShakeShare(time, duration, Float(cam, Camera_mf_ShakeRampIn), Float(cam, Camera_mf_ShakeRampOut));
                Float(cam, Camera_mf_ShakeRollNow) = Float(cam, Camera_mf_ShakeRoll) * share;
                Float(cam, Camera_mf_ShakeJitterNow) = Float(cam, Camera_mf_ShakeJitter) * share;
                const float jitter = Float(cam, Camera_mf_ShakeJitterNow);
                const MATH_tdst_Vector sight = Vec(cam, Camera_mv_Sight);
                const float r1 = AI_EvalFunc_MATHRandFloat_C(-kJitter, kJitter);
                const float r2 = AI_EvalFunc_MATHRandFloat_C(-kJitter, kJitter);
                const float r3 = AI_EvalFunc_MATHRandFloat_C(-kJitter, kJitter);
                const MATH_tdst_Vector shaken{sight.x + jitter * r1, sight.y + jitter * r2, sight.z + jitter * r3};
                const MATH_tdst_Vector up = Vec(cam, Camera_mv_CinematicUp);
                const bool own_up = driven && !AI_VecEqual(&up, &kNull);
                if (!AI_VecEqual(&shaken, &kNull)) AI_EvalFunc_OBJSightBankingSet_C(camera, &shaken, own_up ? &up : &kUp);
                // The roll comes after the sight is set, because setting sight and up fixes the
                // whole orientation and would wipe out a roll made before it.
                AI_EvalFunc_OBJRotateLocalY_C(camera, AI_EvalFunc_MATHRandFloat_C(-kJitter, kJitter) *
                                                          Float(cam, Camera_mf_ShakeRollNow));
            }
        }
    }

    // 7. The debug switch cycles the manager's states 1, 2 and 3.
    const int32_t* debug = CAM_pi_GameStateWord(c.aul_Values[kGameState], GameState_mi_DebugCamera);
    if (debug && *debug && manager && AI_EvalFunc_INOButtonJustPressed_C(0, kButtonCycle) &&
        !AI_EvalFunc_INOButtonDown_C(0, kButtonShift) && Menus_mi_MenuActive(Object(c, kMenu)) == 0) {
        // A next state of 0 means no switch, so pressing the button in the cinematic state 4 sends
        // nothing. From state 2 the manager is told 3 and the hero gets 0; going to 1 or 2 the
        // hero gets 1.
        int32_t next = 0, flag = 0;
        switch (state) {
            case 1: next = 2, flag = 1; break;
            case 2: next = 3, flag = 0; break;
            case 3: next = 1, flag = 1; break;
            default: break;
        }
        if (next) {
            AI_EvalFunc_MSGSendFull_C(manager, kStateMessage, manager, camera, &kNull, &kNull, 0.0f, 0.0f, next, 0);
            if (OBJ_tdst_GameObject* hero = AI_EvalFunc_AIMainActorGet_C(0))
                AI_EvalFunc_MSGSendId2_C(hero, kViewMessageType, kViewMessageId, flag);
        }
    }
    return AI_C_CodeCompiledEnd;
}
