/*
 * Decides which camera zone the camera follows and turns a change of zone into track changes. The
 * state lives in the camera's variables: the active slots, the current zone, the alternative zone
 * (the one last left) and the zone history. Camera_trk_ZoneSwitcher picks a candidate through the
 * choose and find procedures, stores the left zone as the alternative, raises
 * Camera_mi_ZoneChanged and then starts a cut, a cinematic or a blended move. For a cut,
 * Camera_trk_ZoneChange places the camera and passes its track to the function that
 * Camera_fn_oGetZoneTrack answers.
 */
#include "GameScripts/Camera/CAMzoneSwitch.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMcameraZones.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneCamera.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace camaccess;

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kWaypointCameraKey = 0x080009c9u;
constexpr int32_t kCinematicState = 4;
// The player's hanging move state and the actions in it that hold a switch.
constexpr int32_t kMoveHanging = 1092;
// Sub-modes of the supervisor the switcher respects.
constexpr int32_t kSubCloseView = 1, kSubAimView = 2;
// Relations between zones.
constexpr int32_t kRelationCut = 1, kRelationCinematic = 2, kRelationBlend = 3;

const char* const kNoReturnZone = "Camera->trk_ZoneSwitcher : no zone to return to after the rewind";
const char* const kUnknownRelation = "Camera->trk_ZoneSwitcher : unknown relation between the zones";

// The order must match the enum below: the caches are indexed by the enum, and Fn pairs a cached
// value with the key at the same index. A row added to only one of the two makes the later
// references resolve to the wrong object or function.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_Function, Camera_C_Key_ZoneSwitcher},
    {AI_REF_Function, Camera_C_Key_trk_Transition},
    {AI_REF_Function, Camera_C_Key_AimView},
    {AI_REF_Function, Camera_C_Key_ZoneChange},
    {AI_REF_Function, Camera_C_Key_Hold},
    {AI_REF_Function, kWaypointCameraKey},
    {AI_REF_Function, Camera_C_Key_FreecamZone},
    {AI_REF_Function, Camera_C_Key_ZoneCamera},
};
enum {
    kManager,
    kPlayer,
    kSwitcher,
    kTransition,
    kAimView,
    kZoneChange,
    kHold,
    kWaypointCamera,
    kFreecam,
    kZoneCamera,
    kRefCount
};
using Cache = AI_tdst_RefCache<kRefCount>;
// Each track refreshes its own cache on entry, while all procedures share g_proc.
Cache g_change{kRefs, {}};
Cache g_switcher{kRefs, {}};
Cache g_proc{kRefs, {}};
uint32_t g_proc_stamp = ~0u;

AI_Function* Fn(const Cache& c, int ref) { return FunctionRef(c.aul_Values[ref], kRefs[ref].ul_Key); }
OBJ_tdst_GameObject* Object(const Cache& c, int ref) { return AI_pst_LiveObject(c.aul_Values[ref]); }
AI_Instance* ManagerVars(const Cache& c) { return VarsOfReference(c.aul_Values[kManager], CAM_Manager_C_BufferSize); }
// Procedures take the cache through this call and not from g_proc directly, so that the values are
// refreshed before they are read, whichever track or procedure called them.
const Cache& Proc() {
    AI_ProcedureRefresh(g_proc, g_proc_stamp);
    return g_proc;
}

// Callers take null as "no usable zone here", which covers an empty slot. Slots and history
// entries are therefore tested with this call and not only against 0.
AI_Instance* ZoneVars(uint32_t zone) { return VarsOfReference(zone, CameraZone_C_BufferSize); }
OBJ_tdst_GameObject* ZoneObject(uint32_t zone) { return ZoneVars(zone) ? AI_pst_LiveObject(zone) : nullptr; }
// A missing zone also answers 0, so compare the result with a wanted type and don't read 0 as
// proof that a zone exists.
int32_t ZoneType(uint32_t zone) {
    AI_Instance* z = ZoneVars(zone);
    return z ? Int(z, CameraZone_mi_ZoneType) : 0;
}
uint32_t Address(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// The followed actor touches the zone by the zone's detection kind.
bool Touches(OBJ_tdst_GameObject* actor, uint32_t zone) {
    OBJ_tdst_GameObject* z = ZoneObject(zone);
    return actor && z && CAM_b_ZoneTouches(actor, z);
}

// Answers a reference into the camera's variables: writing 0 through it empties the slot. There is
// no range check, so k must stay from 0 to Camera_mk_ActiveZones_Count - 1.
uint32_t& Slot(AI_Instance* cam, int32_t k) { return At<uint32_t>(cam, Camera_mk_ActiveZones, k); }

// Clears a track of the running instance; the running track's node word
// is left where a cleared track expects it.
void ClearTrack(int32_t track) {
    AI_EvalFunc_AITrackClear_C(track);
    if (AI_gi_CurrentTrack == track && AI_gpul_CurrentNodeHolder) *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
}

float Now() { return AI_EvalFunc_TIMEGet_C(); }

int32_t Rounded(float v) { return CAM_i_FloatSwitch(v); }

}  // namespace

// ------------------------------------------------------------------ zone getters

void CameraZone_fn_iGetPriority(OBJ_tdst_GameObject* zone, int32_t* priority) {
    AI_ProcedureContext context(zone);
    AI_Instance* z = VarsOfObject(zone, CameraZone_C_BufferSize);
    *priority = z ? Int(z, CameraZone_mi_Priority) : 0;
}

void CameraZone_fn_fGetMinStayTime(OBJ_tdst_GameObject* zone, float* seconds) {
    AI_ProcedureContext context(zone);
    AI_Instance* z = VarsOfObject(zone, CameraZone_C_BufferSize);
    *seconds = z ? Float(z, CameraZone_mf_MinStayTime) : 0.0f;
}

// ------------------------------------------------------------------ procedures

void Camera_WatchActiveZones(OBJ_tdst_GameObject* camera) {
    int32_t active = 0;
    Camera_fn_bHasActiveZone(camera, &active);
    // The switcher takes itself off track 3 when it hands over to a zone's camera. A camera track
    // that calls this puts it back as long as there is an active zone to watch.
    if (active) AI_EvalFunc_AITrackSet_C(3, Fn(Proc(), kSwitcher));
}

namespace {
// No active zone left: the switcher's work is done.
void StopWhenNoActiveZone(OBJ_tdst_GameObject* camera, AI_Instance* cam) {
    // This clears whichever track is running, so it belongs in the switcher's own run. The caller
    // is not interrupted: the statements after the call are still carried out in the same run.
    int32_t count = 0;
    Camera_fn_iCountActiveZones(camera, &count);
    if (count == 0) {
        Int(cam, Camera_mi_NewActiveZone) = 0;
        ClearTrack(AI_gi_CurrentTrack);
    }
}
}  // namespace

void Camera_fn_oGetZoneTrack(OBJ_tdst_GameObject* camera, AI_Function** function) {
    AI_ProcedureContext context(camera);
    const Cache& c = Proc();
    AI_Instance* cam = Camera(camera);
    *function = nullptr;
    // Without a live followed actor the result stays null, and callers pass that null on to the
    // track call as it is.
    if (!cam || !AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor))) return;
    AI_Instance* zone = CurrentZone(cam);
    const int32_t type = zone ? Int(zone, CameraZone_mi_ZoneType) : 0;
    if (zone && type == CameraZone_C_TypeTarget)
        *function = Fn(c, kWaypointCamera);
    else if (zone && type == CameraZone_C_TypeFreecam)
        *function = Fn(c, kFreecam);
    else
        *function = Fn(c, kZoneCamera);
}

void Camera_fn_oFindReturnZone(OBJ_tdst_GameObject* camera, uint32_t* zone) {
    AI_ProcedureContext context(camera);
    const Cache& c = Proc();
    AI_Instance* cam = Camera(camera);
    *zone = 0;
    if (!cam) return;
    constexpr int32_t n = Camera_mk_ZoneHistory_Count;
    auto history = [&](int32_t k) { return At<uint32_t>(cam, Camera_mk_ZoneHistory, k); };
    // Index of the newest history entry matched so far; a higher index is newer. It starts at -1
    // so that entry 0 can still match.
    int32_t latest = -1;
    for (int32_t s = 0; s < Camera_mk_ActiveZones_Count; ++s) {
        const uint32_t z = Slot(cam, s);
        if (!ZoneVars(z)) continue;
        // The search runs from the newest entry down and stops above the best match, so only a
        // newer mention can replace the choice. If the slots hold A, B and C, and the history
        // names them at 0, 2 and 1, then A sets latest to 0, B raises it to 2, and C at 1 is never
        // reached: B is returned.
        for (int32_t k = n - 1; k > latest; --k) {
            if (CAM_b_SameObject(history(k), z)) {
                latest = k;
                *zone = z;
                break;
            }
        }
    }
    if (*zone) return;
    // None of the active zones is in the history. Zones no longer active may now be taken, but
    // only of the Freecam type; the manager is asked last, and the result stays 0 if there is no
    // manager.
    for (int32_t k = n - 1; k >= 0; --k) {
        if (ZoneType(history(k)) == CameraZone_C_TypeFreecam) {
            *zone = history(k);
            return;
        }
    }
    if (OBJ_tdst_GameObject* manager = Object(c, kManager)) CAM_Manager_fn_oGetFreecamZone(manager, zone);
}

void Camera_fn_oChooseActiveZone(OBJ_tdst_GameObject* camera, uint32_t* zone) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    *zone = 0;
    if (!cam) return;
    // After a rewind the history decides first. If it gives nothing, the priority search below
    // still runs, but without the touch test.
    const bool rewind = Int(cam, Camera_mi_RewindView) != 0;
    if (rewind) {
        Camera_fn_oFindReturnZone(camera, zone);
        if (*zone) return;
    }
    OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor));
    // Starting at -1 lets a zone of priority 0 win, while one below 0 is never chosen. The strict
    // comparison keeps the earlier slot on a tie: priorities 2, 5, 5 raise best to 2, then to 5 at
    // slot 1, and slot 2 doesn't replace it.
    int32_t best = -1;
    for (int32_t s = 0; s < Camera_mk_ActiveZones_Count; ++s) {
        uint32_t& slot = Slot(cam, s);
        AI_Instance* z = ZoneVars(slot);
        if (!z) continue;
        // This search has a side effect: a slot the actor has left is emptied for good, whatever
        // the zone's detection kind. Without a live actor nothing counts as touched, so every
        // usable zone would be dropped; the switcher checks the actor before it calls.
        if (!rewind && !Touches(actor, slot)) {
            slot = 0;
            continue;
        }
        if (Int(z, CameraZone_mi_Priority) > best) {
            best = Int(z, CameraZone_mi_Priority);
            *zone = slot;
        }
    }
    if (!*zone) Int(cam, Camera_mi_NewActiveZone) = 0;
}

void Camera_fn_oFindHigherPriorityZone(OBJ_tdst_GameObject* camera, uint32_t* zone, int32_t priority) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    *zone = 0;
    // Stops at the first zone above the given priority, which need not be the highest. With
    // priority 2 and slots of 2, 3 and 5 it answers the zone of 3; the zone of 5 can only follow
    // in a later search, once 3 is current. Touch isn't tested here.
    for (int32_t s = 0; cam && s < Camera_mk_ActiveZones_Count; ++s) {
        AI_Instance* z = ZoneVars(Slot(cam, s));
        if (z && Int(z, CameraZone_mi_Priority) > priority) {
            *zone = Slot(cam, s);
            return;
        }
    }
}

void Camera_fn_bHoldZoneSwitch(OBJ_tdst_GameObject* camera, int32_t* hold) {
    AI_ProcedureContext context(camera);
    const Cache& c = Proc();
    AI_Instance* cam = Camera(camera);
    *hold = 0;
    int32_t move = 0;
    // A player that can't be found or read counts as not hanging, so a missing player never blocks
    // a switch.
    if (!cam || !PlayerInt(Object(c, kPlayer), Tarvo_mi_MoveState, &move) || move != kMoveHanging) return;
    const int32_t action = Int(cam, Camera_mi_PlayerAction);
    if ((action >= 253 && action <= 255) || (action >= 261 && action <= 267)) *hold = 1;
}

void Camera_fn_iCountActiveZones(OBJ_tdst_GameObject* camera, int32_t* count) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    *count = 0;
    // Counts references that are not 0 without checking that the zone is still usable. The
    // searches skip an unusable zone without emptying its slot, so the count can be above 0 while
    // no candidate is found.
    for (int32_t s = 0; cam && s < Camera_mk_ActiveZones_Count; ++s)
        if (Slot(cam, s) != 0) ++*count;
}

void Camera_fn_DropUntouchedZones(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor));
    for (int32_t s = 0; s < Camera_mk_ActiveZones_Count; ++s) {
        uint32_t& slot = Slot(cam, s);
        AI_Instance* z = ZoneVars(slot);
        if (!z) continue;
        // Slots of other detection kinds stay filled even when the actor is outside, unlike in
        // Camera_fn_oChooseActiveZone, which tests every usable zone.
        const int32_t kind = Int(z, CameraZone_mi_TagDetectionZone);
        if ((kind == 0 || kind == 1) && !Touches(actor, slot)) slot = 0;
    }
}

void Camera_fn_bSameZoneSettings(OBJ_tdst_GameObject* camera, int32_t* same) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    *same = 0;
    if (!cam) return;
    AI_Instance* a = CurrentZone(cam);
    AI_Instance* b = ZoneVars(Ref(cam, Camera_mk_AlternativeZone));
    // With either zone missing there is nothing to compare, and the answer 0 makes the caller
    // blend.
    if (!a || !b) return;
    // Distances and Z shift are compared exactly, so even the smallest difference counts as
    // another setting.
    for (int32_t offset : {CameraZone_mf_MaxDistance, CameraZone_mf_MinDistance, CameraZone_mf_ZShiftExponent,
                           CameraZone_mf_ZShiftSoftness}) {
        if (Float(a, offset) != Float(b, offset)) return;
    }
    // These switches are stored as floats and are rounded first, so values that round to the same
    // number count as equal.
    for (int32_t offset : {CameraZone_mi_ZoneSetup, CameraZone_mi_ReapplyOnMove, CameraZone_mi_KeepBearing}) {
        if (Rounded(Float(a, offset)) != Rounded(Float(b, offset))) return;
    }
    // The yaw matters only when the zone sets the view up and doesn't keep the bearing. Testing
    // zone a alone is enough, because the loop above has shown that b has the same switches. With
    // set-up 1 and keep-bearing 0, yaws of 0.5 and 0.7 differ; with keep-bearing 1 they are
    // ignored.
    if (Rounded(Float(a, CameraZone_mi_ZoneSetup)) != 0 && Rounded(Float(a, CameraZone_mi_KeepBearing)) == 0 &&
        Float(a, CameraZone_mf_ViewYaw) != Float(b, CameraZone_mf_ViewYaw)) {
        return;
    }
    *same = 1;
}

// ------------------------------------------------------------------ tracks

int32_t Camera_trk_ZoneChange() {
    AI_TrackRefresh(g_change);
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;
    // 1.
    AI_Instance* manager = ManagerVars(g_change);
    // While the manager asks for the cinematic state the camera is not moved. ZoneCut is left as
    // it is, so a later run can still act on it.
    if (manager && Int(manager, CAM_Manager_mi_RequestedState) == kCinematicState) return AI_C_CodeCompiledEnd;
    // 2.
    if (Int(cam, Camera_mi_ZoneCut)) {
        // The held display value is used only if the zone the camera came from asks for it; a
        // missing previous zone gives 0.
        AI_Instance* previous = ZoneVars(Ref(cam, Camera_mk_PreviousCameraZone));
        AI_EvalFunc_GFXDisplayValueSet_C(previous && Int(previous, CameraZone_mi_TriggerSnap)
                                             ? Camera_C_DisplayTransitionHeld
                                             : 0.0f);
        Int(cam, Camera_mi_ZoneCut) = 0;
    }
    // 3.-6. Without a zone there is no waypoint to cut to: only the hand-over.
    if (OBJ_tdst_GameObject* zone = CurrentZoneObject(cam)) {
        MATH_tdst_Vector at{};
        CameraZone_fn_vGetWaypointPosition(zone, &at);
        // The camera has to stand at the waypoint before the sight is worked out below, since the
        // direction is taken from the camera's own position to the target.
        Camera_fn_PlaceAt(camera, &at);
        Camera_fn_ResetRaySlots(camera);
        // Snap and offset values left by the zone before are zeroed and the anchor moves to the
        // waypoint, so the next camera doesn't add an old shift to the new place.
        Vec(cam, Camera_mv_SnapVector) = kNull;
        Vec(cam, Camera_mv_SnapVector2) = kNull;
        Vec(cam, Camera_mv_ZoneOffsetAbs) = kNull;
        Vec(cam, Camera_mv_ZoneAnchor) = at;
        MATH_tdst_Vector target{};
        CameraZone_fn_GetTargetPoint(zone, &target);
        const MATH_tdst_Vector d = Sub(target, PositionOf(camera));
        // A target exactly at the camera's position gives a zero vector, which has no direction to
        // scale to length 1. The camera then keeps the sight it had.
        if (!AI_VecEqual(&d, &kNull)) {
            const MATH_tdst_Vector sight = ScaledTo(d, 1.0f);
            AI_EvalFunc_OBJSightBankingSet_C(camera, &sight, &kUp);
            Vec(cam, Camera_mv_Sight) = sight;
        }
        float fov = 0.0f;
        CameraZone_fn_fGetFov(zone, &fov);
        AI_EvalFunc_VIEWFovSet_C(0, fov);
    }
    // 7.
    // Only an object that carries the hero's whole set has his movement to
    // reset: the procedure writes at the hero's offsets.
    OBJ_tdst_GameObject* player = Object(g_change, kPlayer);
    if (player && VarsOfObject(player, Tarvo_C_VarBufferSize)) Tarvo_fn_ResetMovementState(player);
    // Tells the camera mode that takes over to begin afresh, so it is set before the track is
    // handed on.
    Int(cam, Camera_mi_ModeRestart) = 1;
    // 8.
    AI_Function* next = nullptr;
    Camera_fn_oGetZoneTrack(camera, &next);
    return AI_EvalFunc_AITrackCurChangeNow_C(next);
}

int32_t Camera_trk_ZoneSwitcher() {
    AI_TrackRefresh(g_switcher);
    const Cache& c = g_switcher;
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    AI_Instance* cam = Camera(camera);
    if (!cam) return AI_C_CodeCompiledEnd;

    // 1.-3.
    OBJ_tdst_GameObject* actor = AI_pst_LiveObject(Ref(cam, Camera_mk_FollowedActor));
    if (!actor) return AI_C_CodeCompiledEnd;
    // Bound by reference: step 7 ends the rewind by writing through it, and until then each step
    // reads the same word.
    int32_t& rewind = Int(cam, Camera_mi_RewindView);
    AI_Instance* manager = ManagerVars(c);
    // A forced zone takes the choice away from the switcher, so it leaves its track. A pending
    // rewind goes ahead even then.
    if (!rewind && manager && Int(manager, CAM_Manager_mi_ZoneForced)) {
        ClearTrack(AI_gi_CurrentTrack);
        return AI_C_CodeCompiledEnd;
    }
    if (manager && Int(manager, CAM_Manager_mi_RequestedState) == kCinematicState) return AI_C_CodeCompiledEnd;

    // 4. The candidate.
    OBJ_tdst_GameObject* left = CurrentZoneObject(cam);
    // The left zone's address is kept because the current zone changes further down, while the
    // later steps still need the zone the camera came from. It is 0 when there was none.
    const uint32_t z = left ? Address(left) : 0u;
    uint32_t m = 0;
    int32_t relation = -1;
    // Three cases: with no current zone any active zone will do; while the actor still touches the
    // current one, only a higher priority can take over; once he has left it, any active zone will
    // do again.
    if (!left) {
        Camera_fn_oChooseActiveZone(camera, &m);
    } else if (Touches(actor, z)) {
        Camera_fn_oFindHigherPriorityZone(camera, &m, Int(CurrentZone(cam), CameraZone_mi_Priority));
        if (!m) {
            const int32_t sub = Int(cam, Camera_mi_SubMode);
            if (TrackRuns(cam, 2, Fn(c, kSwitcher)) && sub != kSubCloseView && sub != kSubAimView) {
                AI_Function* track = nullptr;
                Camera_fn_oGetZoneTrack(camera, &track);
                AI_EvalFunc_AITrackSet_C(2, track);
                ClearTrack(AI_gi_CurrentTrack);
            }
            return AI_C_CodeCompiledEnd;
        }
    } else {
        Camera_fn_oChooseActiveZone(camera, &m);
    }

    // 5.
    uint32_t& alternative = Ref(cam, Camera_mk_AlternativeZone);
    // Without a candidate the camera stays with the current zone, even if the actor has left it.
    // Only a rewind goes on, falling back on the alternative zone.
    if (!m) {
        if (!rewind) return AI_C_CodeCompiledEnd;
        // Nothing to return to: the camera keeps its mode and no empty
        // reference becomes the current zone.
        if (!ZoneVars(alternative)) {
            AI_DiagError(kNoReturnZone);
        } else {
            m = alternative;
            Camera_fn_SetCurrentZone(camera, m);
        }
    }

    // 6. The switch.
    if (m) {
        // The relation is asked from the left zone towards the new one, before the current zone is
        // replaced. With no left zone the new zone is asked about itself.
        CameraZone_fn_iGetRelation(left ? left : ZoneObject(m), m, &relation);
        // Going straight back to the zone last left has stricter rules, which keeps the camera
        // from flipping at a shared border. With a minimum stay of 2 and the last switch at 10, a
        // return at 11 is refused and one at 13 goes through. Other zones and a rewind skip this
        // wait.
        if (CAM_b_SameObject(m, alternative) && !rewind) {
            if (!Touches(actor, m)) {
                Camera_fn_RemoveZoneReferences(camera, z, 0);
                StopWhenNoActiveZone(camera, cam);
                return AI_C_CodeCompiledEnd;
            }
            if (left && !AI_EvalFunc_TIMEElapsed_C(Float(cam, Camera_mf_LastSwitchTime),
                                                   Float(CurrentZone(cam), CameraZone_mf_MinStayTime)))
                return AI_C_CodeCompiledEnd;
        }
        int32_t hold = 0;
        // A hold only delays leaving a zone; entering one from nowhere is never held. The
        // candidate is not stored, so the next run looks for it again.
        if (left) Camera_fn_bHoldZoneSwitch(camera, &hold);
        if (!hold) {
            AI_Instance* left_vars = ZoneVars(z);
            AI_Instance* new_vars = ZoneVars(m);
            // Written before the current zone changes, and read again in step 8:
            // Camera_fn_bSameZoneSettings compares the current zone with this one. m is a copy, so
            // it survives this write even when it came from the alternative.
            alternative = z;
            Camera_fn_SetCurrentZone(camera, m);
            const uint32_t left_aim = left_vars ? Ref(left_vars, CameraZone_mk_AimZone) : 0u;
            // An aim zone of 0 must not match another 0, or two zones without any aim zone would
            // keep the aim view.
            if (left_vars && new_vars && Int(cam, Camera_mi_SubMode) == kSubAimView && left_aim != 0 &&
                CAM_b_SameObject(left_aim, Ref(new_vars, CameraZone_mk_AimZone))) {
                // The aim view stays between zones of one aim zone.
                if (TrackRuns(cam, 2, Fn(c, kTransition))) {
                    Float(cam, Camera_mf_TransitionProgress) = 1.0f;
                    int32_t done = 0;
                    Camera_fn_bStepTransition(camera, 2.0f, &done);
                }
                AI_EvalFunc_AITrackSet_C(2, Fn(c, kAimView));
            } else {
                // Not raised on the aim view path: there track 2 is already set, and step 8 would
                // replace it.
                Int(cam, Camera_mi_ZoneChanged) = 1;
            }
            const float now = Now();
            Float(cam, Camera_mf_LastSwitchTime) = now;
            Float(cam, Camera_mf_ZoneSwitchTime) = now;
            Float(cam, Camera_mf_FocusChangeTime) = 0.0f;
            Camera_fn_RemoveZoneReferences(camera, m, 0);
            // The count is taken before the untouched zones are dropped, so slots emptied by the
            // next call are first noticed in a later run. Even if the track is cleared here, steps
            // 7 and 8 still follow.
            StopWhenNoActiveZone(camera, cam);
            Camera_fn_DropUntouchedZones(camera);
        }
    }

    // 7. Back from a rewind: the returned zone's alternatives are not active.
    if (rewind) {
        rewind = 0;
        if (OBJ_tdst_GameObject* current = CurrentZoneObject(cam)) {
            for (int32_t s = 0; s < Camera_mk_ActiveZones_Count; ++s) {
                // Reset for each slot, because an empty slot skips the call and would otherwise
                // inherit the answer of the slot before.
                int32_t is_alternative = 0;
                if (Slot(cam, s) != 0) CameraZone_fn_bIsAlternative(current, Slot(cam, s), &is_alternative);
                if (is_alternative) Slot(cam, s) = 0;
            }
        }
    }

    // 8. Carrying the change out.
    OBJ_tdst_GameObject* current = CurrentZoneObject(cam);
    // A run that was held or that kept the aim view normally ends here. The current zone is read
    // afresh, so it is the new zone from this point on.
    if (!Int(cam, Camera_mi_ZoneChanged) || !current) return AI_C_CodeCompiledEnd;
    Camera_fn_ResetRaySlots(camera);
    if (OBJ_tdst_GameObject* manager_object = Object(c, kManager))
        CAM_Manager_fn_SetSelectedZone(manager_object, Address(current));
    AI_Instance* left_vars = ZoneVars(z);
    switch (relation) {
        // A cut ends any running blend first, so that the old movement doesn't go on over the new
        // place.
        case kRelationCut:
            Camera_fn_EndBlend(camera);
            AI_EvalFunc_AITrackSet_C(2, Fn(c, kZoneChange));
            ClearTrack(3);
            break;
        case kRelationCinematic:
            if (OBJ_tdst_GameObject* manager_object = Object(c, kManager))
                CAM_Manager_fn_StartCinematic(manager_object, left_vars ? Ref(left_vars, CameraZone_mk_ZoneCinematic) : 0u);
            Camera_fn_EndBlend(camera);
            AI_EvalFunc_AITrackSet_C(2, Fn(c, kHold));
            ClearTrack(3);
            break;
        case kRelationBlend: {
            const int32_t new_type = Int(CurrentZone(cam), CameraZone_mi_ZoneType);
            if (left_vars) {
                const int32_t left_type = Int(left_vars, CameraZone_mi_ZoneType);
                // Entering a Freecam zone from another type always asks for a new placing. Between
                // two Freecam zones this happens only if the new one has its set-up switch on;
                // otherwise the view carries over.
                if (new_type == CameraZone_C_TypeFreecam &&
                    (left_type != CameraZone_C_TypeFreecam ||
                     Rounded(Float(CurrentZone(cam), CameraZone_mi_ZoneSetup)) != 0))
                    Int(cam, Camera_mi_Replace) = 1;
                int32_t same = 0;
                // Two waypoint zones always blend, from 0 and without comparing settings. Other
                // pairs of one type skip the blend if their settings match, and all remaining
                // pairs ask the new zone where the blend starts. With no left zone there is
                // nothing to blend from.
                if (new_type == CameraZone_C_TypeWaypoint && left_type == CameraZone_C_TypeWaypoint) {
                    Camera_fn_StartBlend(camera, 0.0f);
                } else if (new_type == left_type && (Camera_fn_bSameZoneSettings(camera, &same), same == 1)) {
                    // Alike zones: the camera goes on as it is.
                } else {
                    float start = 0.0f;
                    CameraZone_fn_fGetBlendStart(current, &start);
                    Camera_fn_StartBlend(camera, start);
                }
            }
            AI_Function* track = nullptr;
            Camera_fn_oGetZoneTrack(camera, &track);
            AI_EvalFunc_AITrackSet_C(2, track);
            // The switcher leaves track 3 once track 2 has its camera; Camera_WatchActiveZones can
            // put it back from there.
            ClearTrack(3);
            break;
        }
        // Also reached with the starting value -1, when a rewind found no zone but an earlier
        // change was still marked. Track 2 keeps what it runs.
        default:
            Camera_fn_EndBlend(camera);
            AI_DiagError(kUnknownRelation);
            break;
    }
    return AI_C_CodeCompiledEnd;
}
