/*
 * Gives a level zone its life in the scripts and answers questions about how the camera should
 * film it. The track functions run on the current object: one stores the zone's box in world
 * coordinates, one checks the zone's setup and hands track 0 to the message loop, and that loop
 * registers the zone with the camera manager, removes it, or switches it on and off. The
 * procedures take the zone as an argument, open a context for it and fall back to fixed answers
 * when it has no zone variables. Both sides share the zone's variables, so the clamping procedure
 * depends on the box the track stored earlier.
 */
#include "GameScripts/Camera/CAMzone.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CAMtrigger.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;
constexpr uint32_t kCameraKey = 0xcc000403u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;

// The answer of a zone that has no point to give.
constexpr MATH_tdst_Vector kNoPoint = {1.0f, 1.0f, 1.0f};

const char* const kNoWaypoint = "CameraZone : No waypoint associated with the zone";

// The zone's own variables, or null when the object is no zone.
AI_Instance* Self(OBJ_tdst_GameObject* zone) { return CAM_pst_OwnVars(zone, CameraZone_C_BufferSize); }

uint32_t Address(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// The references the tracks name; each track keeps a cache of its own.
const AI_tdst_KeyRef kTrackRefs[] = {
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_Function, CameraZone_C_Key_Messages},
    {AI_REF_Function, CameraZone_C_Key_SwitchedOff},
    {AI_REF_Function, CameraZone_C_Key_SwitchedOn},
    {AI_REF_GameObject, kGameStateKey},
};
// The order must match kTrackRefs entry by entry, since TrackFunction uses the same index for the
// cached value and for the key. A reference added in one place only would shift the ones after it.
enum { kRefManager, kRefMessages, kRefSwitchedOff, kRefSwitchedOn, kRefGameState, kTrackRefCount };
using TrackCache = AI_tdst_RefCache<kTrackRefCount>;

AI_Function* TrackFunction(const TrackCache& cache, int ref) {
    return CAM_pst_FunctionRef(cache.aul_Values[ref], kTrackRefs[ref].ul_Key);
}
OBJ_tdst_GameObject* Manager(const TrackCache& cache) { return CAM_pst_ObjectRef(cache.aul_Values[kRefManager]); }

// Runs a track function of the model at once, as a nested run.
int32_t RunNow(AI_Function* f) { return f ? AI_EvalFunc_AIExecute_C(f) : int32_t{AI_C_CodeCompiledEnd}; }

// After a track function cleared or changed the track it runs on.
void EndedOwnTrack(int track) {
    // A run on another track keeps its node word, because only the track that was cleared or
    // changed has lost its place. The holder is tested as well, since there may be none to write
    // to.
    if (AI_gi_CurrentTrack == track && AI_gpul_CurrentNodeHolder) *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
}

// The procedures' references.
const AI_tdst_KeyRef kProcRefs[] = {
    {AI_REF_GameObject, kManagerKey},
    {AI_REF_GameObject, kCameraKey},
};
// Indexes kProcRefs, so both must keep the same order.
enum { kProcManager, kProcCamera, kProcRefCount };
// One cache serves all the procedures here, whereas each track function has its own.
AI_tdst_RefCache<kProcRefCount> g_proc_cache{kProcRefs, {}};
uint32_t g_proc_stamp = ~0u;

// Refreshes the shared cache before each lookup, so a procedure needs no refresh of its own. The
// result can be null, and the callers that go on to the manager test for that.
OBJ_tdst_GameObject* ProcObject(int ref) {
    AI_ProcedureRefresh(g_proc_cache, g_proc_stamp);
    return CAM_pst_ObjectRef(g_proc_cache.aul_Values[ref]);
}

// Reads one variable of the zone for the plain getters. X has to be the type kept at that offset,
// because the offset alone says nothing about it. An object without zone variables yields `none`,
// so the out value is written in both cases.
template <typename X>
void Get(OBJ_tdst_GameObject* zone, int32_t offset, X* out, X none) {
    // Set up before the zone's variables are touched and kept until the function returns; the
    // other procedures open with the same step.
    AI_ProcedureContext context(zone);
    AI_Instance* self = Self(zone);
    *out = self ? CAM_Var<X>(self, offset) : none;
}

MATH_tdst_Vector Position(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

}  // namespace

// ------------------------------------------------------------------ tracks

namespace {
// Each track function refreshes its own cache as its first step, before any value in it is read.
TrackCache g_init_box{kTrackRefs, {}};
TrackCache g_start{kTrackRefs, {}};
TrackCache g_messages{kTrackRefs, {}};
TrackCache g_switched_on{kTrackRefs, {}};
TrackCache g_switched_off{kTrackRefs, {}};
TrackCache g_unregister{kTrackRefs, {}};
}  // namespace

// Turns the object's local bounds into a world box by adding its position on each axis: a zone at
// x = 10 with local bounds -2 to 3 gets 8 to 13. ClampToZone reads these stored corners, so a zone
// moved later keeps its old box until this runs again. Only the position is added; rotation plays
// no part.
int32_t CameraZone_trk_InitBox() {
    AI_TrackRefresh(g_init_box);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // The Messages track takes its work from this box.
    AI_EvalFunc_MSGBoxEnable_C(me);
    // The script order key: zones run after the actors they film.
    AI_EvalFunc_AISortPrioritySet_C(me, 32);
    const MATH_tdst_Vector at = Position(me);
    MATH_tdst_Vector lo{}, hi{};
    AI_EvalFunc_COLBVLocalMinGet_C(me, &lo);
    AI_EvalFunc_COLBVLocalMaxGet_C(me, &hi);
    CAM_Vector(self, CameraZone_mv_BoxMin) = {at.x + lo.x, at.y + lo.y, at.z + lo.z};
    CAM_Vector(self, CameraZone_mv_BoxMax) = {at.x + hi.x, at.y + hi.y, at.z + hi.z};
    if (CAM_Int(self, CameraZone_mi_TagDetectionZone) == 1) AI_EvalFunc_COLZDEValueSet_C(me, 2, 32);
    return AI_C_CodeCompiledEnd;
}

// Checks the zone's type against its waypoint, records the waypoint's local position and sight for
// types 2 and 3, then puts Messages on track 0. A setup error is only reported: the zone still
// goes on to its message loop.
int32_t CameraZone_trk_Start() {
    AI_TrackRefresh(g_start);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const int32_t type = CAM_Int(self, CameraZone_mi_ZoneType);
    OBJ_tdst_GameObject* waypoint = CAM_pst_ObjectRef(CAM_Ref(self, CameraZone_mk_Waypoint));
    // Type 2 without a waypoint is reported here, which is why the last branch below leaves that
    // type out; otherwise it would be reported twice.
    if (type == CameraZone_C_TypeWaypoint && !waypoint) AI_DiagError(kNoWaypoint);
    if ((type == CameraZone_C_TypeWaypoint || type == CameraZone_C_TypeTarget) && waypoint) {
        const MATH_tdst_Vector at = Position(waypoint);
        AI_EvalFunc_MATHVecGlobalToLocal_C(waypoint, &at, &CAM_Vector(self, CameraZone_mv_WaypointLocal));
        AI_EvalFunc_OBJSightGet_C(waypoint, &CAM_Vector(self, CameraZone_mv_WaypointSight));
    } else if (type != CameraZone_C_TypeFreecam && type != CameraZone_C_TypeWaypoint) {
        // Reached by a type outside 2 to 4, and by type 3 without a waypoint, which failed the
        // test above on its second half. A Freecam zone passes without a report, with or without a
        // waypoint.
        AI_DiagError("CameraZone->trk_Start : Unknown zone type, or a type-3 zone without its waypoint");
    }
    AI_EvalFunc_AITrackSet_C(0, TrackFunction(g_start, kRefMessages));
    AI_EvalFunc_AITrackClear_C(2);
    // Both tracks are checked because this function may itself be running on either one; at most
    // one of the two calls takes effect.
    EndedOwnTrack(0);
    EndedOwnTrack(2);
    return AI_C_CodeCompiledEnd;
}

// Empties the message box in one run, newest message first, and acts on each by type and id.
// Messages that match no branch are taken and dropped.
int32_t CameraZone_trk_Messages() {
    AI_TrackRefresh(g_messages);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const uint32_t this_zone = Address(me);
    AI_Message m;
    while (AI_TakeNewestMessage(me, &m)) {
        OBJ_tdst_GameObject* manager = Manager(g_messages);
        if (m.i_Type == 110) {
            if (manager) CAM_Manager_fn_AddZone(manager, this_zone);
        } else if (m.i_Type == 111) {
            if (manager) CAM_Manager_fn_RemoveZone(manager, this_zone);
            // Cleared even when no manager is found. SwitchedOn tests this flag, so a zone removed
            // by message 111 is not registered again just by being switched on.
            CAM_Int(self, CameraZone_mi_AutoRegister) = 0;
        } else if (m.i_Type == 7 && m.i_Id == 3) {
            // Throws away the messages still waiting, which are older than this one because the
            // newest is taken first.
            AI_EvalFunc_MSGBoxEmpty_C(me);
        } else if (m.i_Type == 7 && m.i_Id == 5) {
            AI_Function* off = TrackFunction(g_messages, kRefSwitchedOff);
            // Taken off before SwitchedOff runs, so that a later event 6 does not run it again for
            // a zone that is already off. SwitchedOn adds it back.
            if (off) AI_EvalFunc_AIEventCallbackRemove_C(me, me, 6, off);
            const int32_t code = RunNow(off);
            // If the nested run has not ended, its code is passed on at once: the step is not
            // recorded and the remaining messages stay in the box. A missing function counts as
            // ended, so the step is still recorded.
            if (code != AI_C_CodeCompiledEnd) return code;
            CAM_Int(self, CameraZone_mi_SwitchStep) = 5;
        } else if (m.i_Type == 7 && m.i_Id == 6) {
            // Only a zone that was switched off before is switched on here. With ids handled in
            // the order 5, 6, 6, SwitchedOn runs once; a first 6 with no 5 before it merely
            // records the step.
            if (CAM_Int(self, CameraZone_mi_SwitchStep) == 5) {
                const int32_t code = RunNow(TrackFunction(g_messages, kRefSwitchedOn));
                if (code != AI_C_CodeCompiledEnd) return code;
            }
            CAM_Int(self, CameraZone_mi_SwitchStep) = 6;
        } else if (m.i_Type == 2 && m.i_Id == 206) {
            // The 0 stands where ActivateForTrigger passes its no_cut argument, so a zone selected
            // by message asks for no exception.
            if (manager) CAM_Manager_fn_SelectZoneForActor(manager, this_zone, 0);
        } else if (m.i_Type == 2 && m.i_Id == 207) {
            if (manager) CAM_Manager_fn_RestorePreviousZone(manager, 0);
        }
    }
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
    return AI_C_CodeCompiledEnd;
}

// Registers the zone only while AutoRegister is set, but adds the removal callback in either case.
// Messages runs this as a nested call after an earlier switch-off.
int32_t CameraZone_trk_SwitchedOn() {
    AI_TrackRefresh(g_switched_on);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    if (CAM_Int(self, CameraZone_mi_AutoRegister)) {
        if (OBJ_tdst_GameObject* manager = Manager(g_switched_on)) CAM_Manager_fn_AddZone(manager, Address(me));
    }
    // Removal of the zone object (event 6) switches it off.
    if (AI_Function* off = TrackFunction(g_switched_on, kRefSwitchedOff))
        AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, off);
    return AI_C_CodeCompiledEnd;
}

// Runs in two ways: nested from Messages, or as the callback on event 6. AutoRegister is left as
// it is, so a later SwitchedOn can register the zone again.
int32_t CameraZone_trk_SwitchedOff() {
    AI_TrackRefresh(g_switched_off);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // Once the manager itself has gone there is nothing to leave.
    const int32_t* present = CAM_pi_GameStateWord(g_switched_off.aul_Values[kRefGameState], GameState_mi_CamManagerPresent);
    // A missing game state word counts the same as a manager that has gone. The pointer is tested
    // first because the next test reads through it.
    if (present && *present != 0 && CAM_Int(self, CameraZone_mi_AutoRegister)) {
        if (OBJ_tdst_GameObject* manager = Manager(g_switched_off)) CAM_Manager_fn_RemoveZone(manager, Address(me));
    }
    return AI_C_CodeCompiledEnd;
}

// Takes the zone out of the manager without asking the game state whether the manager is present,
// and leaves AutoRegister set, so the next SwitchedOn registers it again.
int32_t CameraZone_trk_Unregister() {
    AI_TrackRefresh(g_unregister);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    if (CAM_Int(self, CameraZone_mi_AutoRegister)) {
        if (OBJ_tdst_GameObject* manager = Manager(g_unregister)) CAM_Manager_fn_RemoveZone(manager, Address(me));
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CameraZone_trk_ClearTrack2() {
    AI_EvalFunc_AITrackClear_C(2);
    EndedOwnTrack(2);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ getters

void CameraZone_fn_iGetType(OBJ_tdst_GameObject* zone, int32_t* type) {
    Get<int32_t>(zone, CameraZone_mi_ZoneType, type, 0);
}
void CameraZone_fn_iGetZoneUsedAs(OBJ_tdst_GameObject* zone, int32_t* used_as) {
    Get<int32_t>(zone, CameraZone_mi_ZoneUsedAs, used_as, 0);
}
void CameraZone_fn_oGetZoneActor(OBJ_tdst_GameObject* zone, uint32_t* actor) {
    Get<uint32_t>(zone, CameraZone_mk_ZoneActor, actor, 0);
}
void CameraZone_fn_fGetFov(OBJ_tdst_GameObject* zone, float* fov) { Get<float>(zone, CameraZone_mf_Fov, fov, 0.0f); }
// Needs three variables under one context, so it cannot go through Get. A zone that asks for the
// alternative but has 0 there gets its normal field of view.
void CameraZone_fn_fGetActiveFov(OBJ_tdst_GameObject* zone, float* fov) {
    AI_ProcedureContext context(zone);
    AI_Instance* self = Self(zone);
    if (!self) {
        *fov = 0.0f;
        return;
    }
    const float alt = CAM_Float(self, CameraZone_mf_AltFov);
    *fov = CAM_Int(self, CameraZone_mi_UseAltFov) && alt > 0.0f ? alt : CAM_Float(self, CameraZone_mf_Fov);
}
void CameraZone_fn_fGetFovSpeed(OBJ_tdst_GameObject* zone, float* speed) {
    Get<float>(zone, CameraZone_mf_FovSpeed, speed, 0.0f);
}
void CameraZone_fn_fGetBlendAcceleration(OBJ_tdst_GameObject* zone, float* acceleration) {
    Get<float>(zone, CameraZone_mf_BlendAcceleration, acceleration, 0.0f);
}
void CameraZone_fn_fGetZShiftExponent(OBJ_tdst_GameObject* zone, float* exponent) {
    Get<float>(zone, CameraZone_mf_ZShiftExponent, exponent, 0.0f);
}
void CameraZone_fn_fGetZShiftSoftness(OBJ_tdst_GameObject* zone, float* softness) {
    Get<float>(zone, CameraZone_mf_ZShiftSoftness, softness, 0.0f);
}
void CameraZone_fn_GetAimOffset(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* offset) {
    Get<MATH_tdst_Vector>(zone, CameraZone_mv_AimOffset, offset, {0.0f, 0.0f, 0.0f});
}
void CameraZone_fn_GetTargetOffset(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* offset) {
    Get<MATH_tdst_Vector>(zone, CameraZone_mv_TargetOffset, offset, {0.0f, 0.0f, 0.0f});
}
void CameraZone_fn_fGetBlendStart(OBJ_tdst_GameObject* zone, float* start) {
    Get<float>(zone, CameraZone_mf_BlendStart, start, 0.0f);
}

// ------------------------------------------------------------------ relations and geometry

void CameraZone_fn_bIsAlternative(OBJ_tdst_GameObject* zone, uint32_t object, int32_t* result) {
    AI_ProcedureContext context(zone);
    *result = 0;
    AI_Instance* self = Self(zone);
    // An empty reference is turned away before the loop, so it is never compared with unused
    // entries of the list.
    if (!self || AI_MainActorResolve(object) == 0) return;
    for (int32_t k = 0; k < CameraZone_mk_AlternativeZones_Count; ++k) {
        if (CAM_b_SameObject(CAM_RefAt(self, CameraZone_mk_AlternativeZones, k), object)) {
            *result = 1;
            return;
        }
    }
}

// Starts from the zone's default and replaces it with the entry at the same index as the matching
// related zone; the two arrays run in parallel. The first match wins when a zone is listed twice,
// and a listed relation of 0 also replaces the default.
void CameraZone_fn_iGetRelation(OBJ_tdst_GameObject* zone, uint32_t other, int32_t* relation) {
    AI_ProcedureContext context(zone);
    *relation = 0;
    AI_Instance* self = Self(zone);
    if (!self) return;
    *relation = CAM_Int(self, CameraZone_mi_DefaultRelation);
    // An empty entry names no zone, not even a missing one.
    if (AI_MainActorResolve(other) != 0) {
        for (int32_t k = 0; k < CameraZone_mk_RelatedZones_Count; ++k) {
            if (CAM_b_SameObject(CAM_RefAt(self, CameraZone_mk_RelatedZones, k), other)) {
                *relation = CAM_IntAt(self, CameraZone_mi_Relations, k);
                break;
            }
        }
    }
    // Reports the value but does not alter it, so the caller still receives it.
    if (*relation > 3) AI_DiagError("CameraZone->fn_iGetRelation : Unknown Relation Type");
}

// Types 2 and 4 prefer the target object plus TargetOffset, then the bare waypoint position. Type
// 3 uses the target's position without the offset, and without a target keeps (1, 1, 1) with no
// report. For a target at (10, 0, 2) and an offset of (0, 0, 1.5), types 2 and 4 give (10, 0, 3.5)
// and type 3 gives (10, 0, 2).
void CameraZone_fn_GetTargetPoint(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* point) {
    AI_ProcedureContext context(zone);
    *point = kNoPoint;
    AI_Instance* self = Self(zone);
    if (!self) return;
    const int32_t type = CAM_Int(self, CameraZone_mi_ZoneType);
    OBJ_tdst_GameObject* target = CAM_pst_ObjectRef(CAM_Ref(self, CameraZone_mk_TargetObject));
    if (type == CameraZone_C_TypeWaypoint || type == CameraZone_C_TypeFreecam) {
        if (target) {
            const MATH_tdst_Vector at = Position(target);
            const MATH_tdst_Vector& off = CAM_Vector(self, CameraZone_mv_TargetOffset);
            *point = {at.x + off.x, at.y + off.y, at.z + off.z};
        } else if (OBJ_tdst_GameObject* waypoint = CAM_pst_ObjectRef(CAM_Ref(self, CameraZone_mk_Waypoint))) {
            *point = Position(waypoint);
        } else {
            AI_DiagError(kNoWaypoint);
        }
    } else if (type == CameraZone_C_TypeTarget && target) {
        *point = Position(target);
    }
}

void CameraZone_fn_ClampToZone(OBJ_tdst_GameObject* zone, const MATH_tdst_Vector* point, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(zone);
    // Copied before anything is written, so `point` and `out` may be the same vector.
    const MATH_tdst_Vector in = *point;
    *out = in;
    AI_Instance* self = Self(zone);
    if (!self) return;
    const int32_t type = CAM_Int(self, CameraZone_mi_ZoneType);
    if (type == CameraZone_C_TypeWaypoint && !CAM_pst_ObjectRef(CAM_Ref(self, CameraZone_mk_Waypoint))) {
        AI_DiagError(kNoWaypoint);
    }
    // The range test relies on the three zone types being the consecutive values 2 to 4; a new
    // type outside them would come back unclamped.
    if (type < CameraZone_C_TypeWaypoint || type > CameraZone_C_TypeFreecam ||
        !CAM_Int(self, CameraZone_mi_ClampToBox)) {
        return;
    }
    // These corners come from InitBox, which has to have run first. With a box from 8 to 13 and a
    // margin of 1, the allowed range is 7 to 14: 20 becomes 14 and 10 stays.
    const MATH_tdst_Vector& lo = CAM_Vector(self, CameraZone_mv_BoxMin);
    const MATH_tdst_Vector& hi = CAM_Vector(self, CameraZone_mv_BoxMax);
    const MATH_tdst_Vector& margin = CAM_Vector(self, CameraZone_mv_ClampMargin);
    auto clamp = [](float v, float low, float high) { return v > high ? high : v < low ? low : v; };
    *out = {clamp(in.x, lo.x - margin.x, hi.x + margin.x), clamp(in.y, lo.y - margin.y, hi.y + margin.y),
            clamp(in.z, lo.z - margin.z, hi.z + margin.z)};
}

// Gives the near offset below MinDistance, the far offset beyond MaxDistance less 0.2, and a
// straight blend between. With a minimum of 2, a maximum of 10.2 and x offsets of 0 near and 4
// far, a distance of 6 gives k = (10 - 6) / 8 = 0.5 and x = 4 - 4 * 0.5 = 2.
void CameraZone_fn_GetOffsetForDistance(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* offset) {
    AI_ProcedureContext context(zone);
    *offset = {0.0f, 0.0f, 0.0f};
    AI_Instance* self = Self(zone);
    if (!self) return;
    const MATH_tdst_Vector near = CAM_Vector(self, CameraZone_mv_NearOffset);
    const MATH_tdst_Vector far = CAM_Vector(self, CameraZone_mv_FarOffset);
    const MATH_tdst_Vector span = {far.x - near.x, far.y - near.y, far.z - near.z};
    *offset = near;
    // Near and far offsets that practically agree need no blend, so the camera is not even looked
    // up.
    if (AI_EvalFunc_MATHVecIsSmall_C(&span, 0.00001f)) return;
    AI_Instance* camera = CAM_pst_VarsOf(plat::ToEngineAddress(ProcObject(kProcCamera)), Camera_C_BufferSize);
    // Without camera variables the distance counts as 0.
    const float d = camera ? CAM_Float(camera, Camera_mf_DistanceOffset) : 0.0f;
    const float min = CAM_Float(self, CameraZone_mf_MinDistance);
    const float f = CAM_Float(self, CameraZone_mf_MaxDistance) - 0.2f;
    if (d > f) {
        *offset = far;
    } else if (d >= min && f != min) {
        // A range of no width leaves the near offset.
        const float k = (f - d) / (f - min);
        *offset = {far.x - span.x * k, far.y - span.y * k, far.z - span.z * k};
    }
}

// Spreads the height linearly from NearHeight at MinDistance to FarHeight at MaxDistance less 0.2.
// With a minimum of 2, a maximum of 10.2 and heights 1 and 5, a distance of 6 gives 5 - 4 * (1 - 4
// / 8) = 3. The distance is not held to the range, so the line continues past both ends: 14 gives
// 7.
void CameraZone_fn_fGetHeightForDistance(OBJ_tdst_GameObject* zone, float distance, int32_t use_position,
                                         float* height) {
    AI_ProcedureContext context(zone);
    *height = 0.0f;
    AI_Instance* self = Self(zone);
    if (!self || CAM_Int(self, CameraZone_mi_ZoneType) != CameraZone_C_TypeFreecam) return;
    // Only exactly -1 asks for a measured distance; other negative values are used as they are.
    if (distance == -1.0f) {
        OBJ_tdst_GameObject* camera = ProcObject(kProcCamera);
        AI_Instance* vars = CAM_pst_VarsOf(plat::ToEngineAddress(camera), Camera_C_BufferSize);
        if (!vars) return;
        // Measures from where the camera stands or from the position it is heading for, as the
        // caller chooses.
        const MATH_tdst_Vector from = use_position ? Position(camera) : CAM_Vector(vars, Camera_mv_GoalPosition);
        MATH_tdst_Vector target{};
        Camera_fn_GetTargetPoint(camera, &target);
        // Height differences are ignored: from (0, 0) to a target at (6, 8) the length is 10 and
        // the distance 2. The result may be negative, even -1, without harm, since the marker was
        // tested before.
        distance = std::hypot(from.x - target.x, from.y - target.y) - 8.0f;
    }
    const float min = CAM_Float(self, CameraZone_mf_MinDistance);
    const float span = CAM_Float(self, CameraZone_mf_MaxDistance) - min - 0.2f;
    const float near = CAM_Float(self, CameraZone_mf_NearHeight);
    const float far = CAM_Float(self, CameraZone_mf_FarHeight);
    // No range to spread the heights over (the data's 0.2 in floats leaves a
    // crumb of one, not a range): the near height.
    constexpr float kNoRange = 1e-4f;
    *height = span > kNoRange ? far + (near - far) * (1.0f - (distance - min) / span) : near;
}

// ------------------------------------------------------------------ triggers

void CameraZone_fn_ActivateForTrigger(OBJ_tdst_GameObject* zone, uint32_t trigger, int32_t no_cut) {
    AI_ProcedureContext context(zone);
    AI_Instance* self = Self(zone);
    if (!self) return;
    // With no trigger the snap flag stays as it was and the zone is still selected.
    if (AI_Instance* t = CameraTrigger_pst_Vars(CAM_pst_ObjectRef(trigger))) {
        const int32_t flags = CAM_Int(t, CameraTrigger_mi_SnapFlags);
        // Set before the manager is called, so the flag is already in place while the zone is
        // being selected. Flags of 0 or 2 leave an earlier value standing.
        if (flags == 1 || flags == 3) CAM_Int(self, CameraZone_mi_TriggerSnap) = 1;
    }
    if (OBJ_tdst_GameObject* manager = ProcObject(kProcManager)) {
        CAM_Manager_fn_SelectZoneForActor(manager, Address(zone), no_cut);
    }
}

// With `keep`, the snap flag follows the trigger's SnapEffect as 0 or 1. Without it, the flag is
// cleared only when bit 2 of SnapFlags is set, so flags of 2 or 3 clear it and 0 or 1 leave it.
void CameraZone_fn_ReleaseForTrigger(OBJ_tdst_GameObject* zone, uint32_t trigger, int32_t keep, int32_t no_change) {
    AI_ProcedureContext context(zone);
    AI_Instance* self = Self(zone);
    if (!self) return;
    if (AI_Instance* t = CameraTrigger_pst_Vars(CAM_pst_ObjectRef(trigger))) {
        if (keep) {
            CAM_Int(self, CameraZone_mi_TriggerSnap) = CAM_Int(t, CameraTrigger_mi_SnapEffect) != 0 ? 1 : 0;
        } else if (CAM_Int(t, CameraTrigger_mi_SnapFlags) & 2) {
            CAM_Int(self, CameraZone_mi_TriggerSnap) = 0;
        }
    }
    // The manager is not told which zone is being released; it goes back to the previous one by
    // its own record.
    if (OBJ_tdst_GameObject* manager = ProcObject(kProcManager)) CAM_Manager_fn_RestorePreviousZone(manager, no_change);
}
