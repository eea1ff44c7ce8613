/*
 * Runs the camera manager as a small state machine: the current state's function sits on track 2,
 * while a function on track 0 turns messages into requested states. Init empties the zone array
 * and raises a flag in GameState; Start puts the message and idle functions on their tracks. The
 * state functions then call CAM_Manager_fn_SetState to follow mi_RequestedState. The zone state
 * sends a forced zone to the camera, or else scans for zones the followed actor touches. The idle
 * state passes a held cinematic to the cinematic state, which starts it, waits and ends it. They
 * share the manager's variable buffer.
 */
#include "GameScripts/Camera/CAMmanagerTracks.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMcameraZones.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/CinematicLayout.h"
#include "GameScripts/Camera/CINmodel.h"
#include "GameScripts/Camera/CINplay.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kVcrManagerKey = 0x0a000411u;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, CAM_Manager_C_ObjectKey},
    {AI_REF_GameObject, kPlayerKey},
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_GameObject, kVcrManagerKey},
    {AI_REF_Function, CAM_Manager_C_Key_Messages},
    {AI_REF_Function, CAM_Manager_C_Key_ZoneState},
    {AI_REF_Function, CAM_Manager_C_Key_IdleState},
    {AI_REF_Function, CAM_Manager_C_Key_CinematicState},
    {AI_REF_Function, CAM_Manager_C_Key_OnRemoved},
    {AI_REF_Function, CAM_Manager_C_Key_AfterCinematic},
};
// These indices follow the order of kRefs and also pick the resolved value in a cache, so an entry
// added to one list must go in the same place in the other.
enum {
    kRefManager,
    kRefPlayer,
    kRefGameState,
    kRefVcrManager,
    kRefMessages,
    kRefZoneState,
    kRefIdleState,
    kRefCinematicState,
    kRefOnRemoved,
    kRefAfterCinematic,
    kRefCount
};
using Cache = AI_tdst_RefCache<kRefCount>;

// Each track function keeps its own cache (its stamp is the function's).
Cache g_messages{kRefs, {}};
Cache g_hold{kRefs, {}};
Cache g_zone_state{kRefs, {}};
Cache g_idle_state{kRefs, {}};
Cache g_cinematic_state{kRefs, {}};
Cache g_after_cinematic{kRefs, {}};
Cache g_init{kRefs, {}};
Cache g_start{kRefs, {}};
Cache g_on_removed{kRefs, {}};

// Takes the resolved value from the cache and the key from kRefs under the same index, so the two
// always describe the same function.
AI_Function* Function(const Cache& cache, int ref) {
    return CAM_pst_FunctionRef(cache.aul_Values[ref], kRefs[ref].ul_Key);
}
OBJ_tdst_GameObject* Object(const Cache& cache, int ref) { return CAM_pst_ObjectRef(cache.aul_Values[ref]); }

uint32_t Address(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// The manager's own variables, or null when the object is no manager.
AI_Instance* Self(OBJ_tdst_GameObject* manager) { return CAM_pst_OwnVars(manager, CAM_Manager_C_BufferSize); }

// The camera the manager drives (its mk_Camera), or null.
OBJ_tdst_GameObject* CameraOf(AI_Instance* self) {
    return CAM_pst_ObjectOf(CAM_Ref(self, CAM_Manager_mk_Camera), Camera_C_BufferSize);
}

// The used entries of the zone array: the count as kept, within the array.
int32_t ZoneCount(AI_Instance* self) {
    // The clamp keeps array access in bounds whatever the stored count says: 305 reads as 300 and
    // -2 as 0.
    return std::clamp(CAM_Int(self, CAM_Manager_mi_ZoneCount), 0, CAM_Manager_mk_Zones_Count);
}
// The zone object of entry `index`; null outside the used entries, for an
// empty slot or for a reference that names no loaded zone.
OBJ_tdst_GameObject* ZoneAt(AI_Instance* self, int32_t index) {
    // The unset selection, -1, fails this test too, so callers can pass mi_SelectedZone without
    // checking it first.
    if (index < 0 || index >= ZoneCount(self)) return nullptr;
    return CAM_pst_ObjectOf(CAM_RefAt(self, CAM_Manager_mk_Zones, index), CameraZone_C_BufferSize);
}

// The cinematic a reference names, when that object carries the
// cinematic's variables; anything else is no cinematic to wait for.
OBJ_tdst_GameObject* CinematicOf(uint32_t reference) {
    return CAM_pst_ObjectOf(reference, Cinematic_C_BufferSize);
}

// Works on track 2, where the state functions live. True means a state was carried out in this
// call, and track 2 may then hold another function.
bool SetState(OBJ_tdst_GameObject* manager) {
    int32_t changed = 0;
    CAM_Manager_fn_SetState(manager, 2, &changed);
    return changed == 1;
}

void SetPadInput(const Cache& cache, int32_t enabled) {
    if (OBJ_tdst_GameObject* player = Object(cache, kRefPlayer)) Tarvo_fn_SetPadInputEnabled(player, enabled);
}

bool Touches(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* zone) { return CAM_b_ZoneTouches(actor, zone); }

}  // namespace

bool CAM_b_ZoneTouches(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* zone) {
    switch (CAM_Int(AI_pst_GetInstance(zone), CameraZone_mi_TagDetectionZone)) {
        case 0:
            return AI_EvalFunc_COLObjectsTouch_C(actor, zone) != 0;
        case 1:
            return AI_EvalFunc_COLZDETouch_C(actor, zone, 2, 2) != 0;
        default:
            return false;
    }
}

// ------------------------------------------------------------------ tracks

int32_t CAM_Manager_trk_Messages() {
    // The refresh comes before any use of the cache, as the references in it have to be resolved
    // again after a world load.
    AI_TrackRefresh(g_messages);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    AI_Message m;
    // Empties the message box in one pass. Messages that fail the test below are taken out as well
    // and dropped.
    while (AI_TakeNewestMessage(me, &m)) {
        // Only the manager's own state requests count: whoever sends a 114
        // names the manager as its sender.
        if (m.i_Type != 114 || AI_MainActorResolve(m.pst_Sender.address()) != Address(me)) continue;
        // The message id is the state number. It is carried out at once, before the next message
        // in the loop can overwrite the request.
        CAM_Int(self, CAM_Manager_mi_RequestedState) = m.i_Id;
        SetState(me);
    }
    return AI_C_CodeCompiledEnd;
}

// Stays in place while mi_Hold is non-zero and both the camera and the followed actor are loaded.
// When mi_Hold drops to 0, or either object is gone, track 2 is cleared; a missing object is also
// reported.
int32_t CAM_Manager_trk_Hold() {
    AI_TrackRefresh(g_hold);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const bool camera = AI_pst_LiveObject(CAM_Ref(self, CAM_Manager_mk_Camera)) != nullptr;
    const bool actor = AI_pst_LiveObject(CAM_Ref(self, CAM_Manager_mk_FollowedActor)) != nullptr;
    if (camera && actor) {
        if (CAM_Int(self, CAM_Manager_mi_Hold) == 0) AI_EvalFunc_AITrackClear_C(2);
        return AI_C_CodeCompiledEnd;
    }
    if (!camera) AI_DiagError("CAM_Manager: hold, no camera");
    if (!actor) AI_DiagError("CAM_Manager: hold, no followed actor");
    AI_EvalFunc_AITrackClear_C(2);
    return AI_C_CodeCompiledEnd;
}

// Follows a pending state change first, and otherwise serves the zones in one of two ways. Without
// a forced zone the scan feeds the camera; with one the scan is skipped, so touched zones cannot
// compete with the forced choice.
int32_t CAM_Manager_trk_ZoneState() {
    AI_TrackRefresh(g_zone_state);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    const bool trace = CAM_Int(self, CAM_Manager_mi_DebugTrace) != 0;
    if (trace) AI_DiagTrace(0, "CAM_Manager: zone state");
    // Once a new state has been carried out, the rest of this pass would still act for the zone
    // state, so it ends here.
    if (SetState(me)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* camera = CameraOf(self);
    if (CAM_Int(self, CAM_Manager_mi_ZoneForced) == 0) {
        CAM_Manager_fn_ScanTouchedZones(me);
        // The display needs mi_ShowZones to be exactly 1 and shows the camera's current zone.
        // Outside the camera's zone mode current stays 0 and nothing is passed on.
        if (CAM_Int(self, CAM_Manager_mi_ShowZones) == 1 && camera) {
            uint32_t current = 0;
            Camera_fn_oGetZoneIfZoneMode(camera, &current);
            if (OBJ_tdst_GameObject* z = CAM_pst_ObjectOf(current, CameraZone_C_BufferSize)) {
                CameraZone_fn_DrawDebug(z);
            }
        }
        return AI_C_CodeCompiledEnd;
    }
    // A forced zone: the camera is told while its zone differs. A selection
    // outside the used entries names no zone, and nothing is sent.
    if (!camera) return AI_C_CodeCompiledEnd;
    uint32_t current = 0;
    Camera_fn_oGetZoneIfZoneMode(camera, &current);
    OBJ_tdst_GameObject* selected = ZoneAt(self, CAM_Int(self, CAM_Manager_mi_SelectedZone));
    // Outside zone mode current is 0, which differs from a loaded zone, so the message is also
    // sent then. It is repeated on later passes until the camera reports the selected zone as its
    // own.
    if (selected && !CAM_b_SameObject(Address(selected), current)) {
        if (trace) AI_DiagTrace(0, "CAM_Manager: forced zone sent to the camera");
        const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_MSGSendFull_C(camera, 112, selected, selected, &none, &none, 0.0f, 0.0f, 0, 0);
    }
    return AI_C_CodeCompiledEnd;
}

// A held cinematic takes precedence over the state asked for so far: the request is overwritten
// with 4 and, once that is carried out, the cinematic function goes on track 2.
int32_t CAM_Manager_trk_IdleState() {
    AI_TrackRefresh(g_idle_state);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    if (AI_pst_KeptObject(&CAM_Ref(self, CAM_Manager_mk_Cinematic))) {
        CAM_Int(self, CAM_Manager_mi_RequestedState) = 4;
        if (SetState(me)) AI_EvalFunc_AITrackSet_C(2, Function(g_idle_state, kRefCinematicState));
    }
    // Runs with or without a cinematic. Without one, this call is what lets the manager leave idle
    // for a state requested elsewhere.
    SetState(me);
    return AI_C_CodeCompiledEnd;
}

// Has three outcomes. A cinematic neither started nor finished is asked to start, one that is
// running is left alone, and a finished one ends the state.
int32_t CAM_Manager_trk_CinematicState() {
    AI_TrackRefresh(g_cinematic_state);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // If the reference names no loaded cinematic, c is null and both waiting branches are skipped.
    // The state then ends at once, so the manager does not wait for an object that can never
    // finish.
    OBJ_tdst_GameObject* c = CinematicOf(CAM_Ref(self, CAM_Manager_mk_Cinematic));
    int32_t state = 0;
    if (c) Cinematic_fn_iGetState(c, &state);
    if (c) {
        int32_t started = 0;
        Cinematic_fn_bHasStarted(c, &started);
        if (started == 0 && state == 0) {
            int32_t startable = 0;
            Cinematic_fn_bIsStartable(c, &startable);
            // The request goes out again on each pass until the cinematic reports that it has
            // started. One that is not startable yet gets no message, and the manager keeps
            // waiting for it.
            if (startable == 1) {
                const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
                AI_EvalFunc_MSGSendFull_C(c, 110, me, nullptr, &none, &none, 0.0f, 0.0f, 0, 0);
            }
            // The pad stays off while the manager waits, startable or not.
            SetPadInput(g_cinematic_state, 0);
            return AI_C_CodeCompiledEnd;
        }
        // Started but not finished: the manager has nothing to do until state turns non-zero.
        if (state == 0) return AI_C_CodeCompiledEnd;
    }
    // Played: the manager ends its cinematic state as an abort would.
    CAM_Manager_fn_EndCinematicOnAbort(me);
    return AI_C_CodeCompiledEnd;
}

// Waits until mf_StateDelay has passed since mf_StateTime, then returns to the zone state. It
// writes mi_State itself instead of going through SetState, so the state number and the function
// on track 2 have to be changed together here.
int32_t CAM_Manager_trk_AfterCinematic() {
    AI_TrackRefresh(g_after_cinematic);
    AI_Instance* self = Self(AI_gpst_CurrentGameObject);
    if (!self) return AI_C_CodeCompiledEnd;
    if (AI_EvalFunc_TIMEElapsed_C(CAM_Float(self, CAM_Manager_mf_StateTime), CAM_Float(self, CAM_Manager_mf_StateDelay))) {
        CAM_Int(self, CAM_Manager_mi_State) = 1;
        AI_EvalFunc_AITrackSet_C(2, Function(g_after_cinematic, kRefZoneState));
    }
    return AI_C_CodeCompiledEnd;
}

int32_t CAM_Manager_trk_Init() {
    AI_TrackRefresh(g_init);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // The message function that Start puts on track 0 reads this box.
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_AISortPrioritySet_C(me, 30);
    // Clears all 300 slots whatever the count says. A slot holding 0 reads as no zone in ZoneAt,
    // so a reference left from before cannot be taken for a registered zone.
    for (int32_t k = 0; k < CAM_Manager_mk_Zones_Count; ++k) CAM_RefAt(self, CAM_Manager_mk_Zones, k) = 0;
    CAM_Int(self, CAM_Manager_mi_ZoneCursor) = 0;
    // A wrong object is reported, but the initialisation still goes on.
    if (me != Object(g_init, kRefManager)) AI_DiagError("CAM_Manager: started on an object that is not the manager");
    // OnRemoved sets this word back to 0. The pointer is null when GameState is not loaded, and
    // the flag is then left alone.
    if (int32_t* present = CAM_pi_GameStateWord(g_init.aul_Values[kRefGameState], GameState_mi_CamManagerPresent)) *present = 1;
    return AI_C_CodeCompiledEnd;
}

int32_t CAM_Manager_trk_Start() {
    AI_TrackRefresh(g_start);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // The camera gets its actor before the state functions are put on their tracks, so their first
    // pass finds it already following.
    if (OBJ_tdst_GameObject* camera = CameraOf(self)) {
        Camera_fn_SetFollowedActor(camera, CAM_Ref(self, CAM_Manager_mk_FollowedActor));
    }
    // Without this callback GameState would go on reporting a manager after the object has been
    // removed.
    if (AI_Function* removed = Function(g_start, kRefOnRemoved)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, removed);
    AI_EvalFunc_AITrackSet_C(0, Function(g_start, kRefMessages));
    // Idle is the entry state whatever is wanted next: its own SetState call moves on to the
    // requested state.
    AI_EvalFunc_AITrackSet_C(2, Function(g_start, kRefIdleState));
    return AI_C_CodeCompiledEnd;
}

// Reads none of the manager's variables, so it does not depend on the instance still being there
// when the removal is reported.
int32_t CAM_Manager_trk_OnRemoved() {
    // The cache follows world loads, so GameState is looked up afresh.
    AI_TrackRefresh(g_on_removed);
    if (int32_t* present = CAM_pi_GameStateWord(g_on_removed.aul_Values[kRefGameState], GameState_mi_CamManagerPresent)) {
        *present = 0;
    }
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ procedures

int32_t* CAM_pi_GameStateWord(uint32_t cached, int32_t offset) {
    // A negative offset has to be refused before the unsigned size test below. For -4 the sum
    // there would wrap to 0, and no buffer is smaller than that.
    if (offset < 0) return nullptr;
    // GameState is the universe's global instance, or an object of its own.
    // (A global instance outside the engine's memory has no address to match.)
    AI_Instance* i = AI_gpst_GlobalInstance && plat::VmInArena(AI_gpst_GlobalInstance) &&
                             cached == plat::ToEngineAddress(AI_gpst_GlobalInstance)
                         ? AI_gpst_GlobalInstance
                         : AI_pst_GetInstance(AI_pst_LiveObject(cached));
    if (!i || !i->pc_VarsBuffer || !i->pst_Model || !i->pst_Model->pst_VarSet) return nullptr;
    // The whole 4-byte word must fit: offset 8 needs a buffer of at least 12 bytes.
    if (i->pst_Model->pst_VarSet->ul_SizeBufferInit < static_cast<uint32_t>(offset) + 4u) return nullptr;
    return &CAM_Int(i, offset);
}

void CAM_Manager_fn_ScanTouchedZones(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    const int32_t count = ZoneCount(self);
    // Leaving on a count of 0 also keeps the modulo at the end of the loop from dividing by zero.
    if (CAM_Ref(self, CAM_Manager_mk_FollowedActor) == 0 || count <= 0) return;
    // The reference can be non-zero while its object is no longer loaded. The loop then tests
    // nothing but still steps the cursor.
    OBJ_tdst_GameObject* actor = AI_pst_LiveObject(CAM_Ref(self, CAM_Manager_mk_FollowedActor));
    for (int32_t i = 0; i < count; ++i) {
        CAM_Int(self, CAM_Manager_mi_ZoneCursor) = i;
        OBJ_tdst_GameObject* zone = ZoneAt(self, i);
        if (zone && actor && Touches(actor, zone)) {
            const uint32_t z = CAM_RefAt(self, CAM_Manager_mk_Zones, i);
            OBJ_tdst_GameObject* camera = CameraOf(self);
            int32_t added = 0;
            // This branch is taken at most once in a scan, as it sets the selection. If zones 2
            // and 5 are touched with -1 selected, 2 becomes the selected zone and 5 goes through
            // the test for alternatives below. The selection is made even without a camera.
            if (CAM_Int(self, CAM_Manager_mi_SelectedZone) == -1) {
                CAM_Int(self, CAM_Manager_mi_SelectedZone) = i;
                if (camera) Camera_fn_AddActiveZone(camera, z, &added);
            } else if (camera) {
                uint32_t current = 0;
                Camera_fn_oGetZoneIfZoneMode(camera, &current);
                OBJ_tdst_GameObject* c = CAM_pst_ObjectOf(current, CameraZone_C_BufferSize);
                int32_t alternative = 0;
                // The question is put to the current zone, about the touched one. The current zone
                // itself is not asked about, so it is handed to the camera again while the actor
                // touches it.
                if (c && c != zone) CameraZone_fn_bIsAlternative(c, z, &alternative);
                // A zone that stands in for the current one adds nothing.
                if (alternative == 0) Camera_fn_AddActiveZone(camera, z, &added);
            }
        }
        // Wraps the cursor after the last used entry: with 3 zones it goes 0, 1, 2 and then 3 mod
        // 3 = 0. A finished scan therefore leaves it at 0.
        CAM_Int(self, CAM_Manager_mi_ZoneCursor) =
            AI_EvalFunc_MATHMod_C(CAM_Int(self, CAM_Manager_mi_ZoneCursor) + 1, count);
    }
}

// The result 0 stands for an object without camera variables, for another mode and for zone mode
// without a zone. Callers cannot tell these apart and treat them alike, as no current zone.
void Camera_fn_oGetZoneIfZoneMode(OBJ_tdst_GameObject* camera, uint32_t* zone) {
    AI_ProcedureContext context(camera);
    AI_Instance* self = CAM_pst_OwnVars(camera, Camera_C_BufferSize);
    *zone = self && CAM_Int(self, Camera_mi_CurrentMode) == 1 ? CAM_Ref(self, Camera_mk_CurrentZone) : 0;
}

// An object without cinematic variables also gives 0, the answer for one not yet played. The
// cinematic state therefore checks the object with CinematicOf before it relies on this.
void Cinematic_fn_iGetState(OBJ_tdst_GameObject* cinematic, int32_t* state) {
    AI_ProcedureContext context(cinematic);
    AI_Instance* self = CAM_pst_OwnVars(cinematic, Cinematic_C_BufferSize);
    *state = self ? CAM_Int(self, Cinematic_mi_Finished) : 0;
}

// An object without cinematic variables answers 0, so it is never sent the start message.
void Cinematic_fn_bIsStartable(OBJ_tdst_GameObject* cinematic, int32_t* startable) {
    AI_ProcedureContext context(cinematic);
    AI_Instance* self = CAM_pst_OwnVars(cinematic, Cinematic_C_BufferSize);
    *startable = self && CAM_Int(self, Cinematic_mi_Disabled) == 0 && CAM_Int(self, Cinematic_mi_Finished) != 1 &&
                         CAM_Int(self, Cinematic_mi_Active) != 0
                     ? 1
                     : 0;
}

void CameraZone_fn_iDebugColour(OBJ_tdst_GameObject* zone, int32_t* colour, int32_t relation) {
    AI_ProcedureContext context(zone);
    switch (relation) {
        case 1:
            *colour = AI_EvalFunc_COLORPack_C(255, 0, 255, 0);
            break;
        case 2:
            *colour = AI_EvalFunc_COLORPack_C(64, 64, 0, 0);
            break;
        case 3:
            *colour = AI_EvalFunc_COLORPack_C(0, 255, 64, 0);
            break;
        // Relation 0, which DrawDebug passes for alternative zones, ends up here and gives white.
        default:
            *colour = AI_EvalFunc_COLORPack_C(255, 255, 255, 0);
            break;
    }
}

void CameraZone_fn_DrawDebug(OBJ_tdst_GameObject* zone) {
    AI_ProcedureContext context(zone);
    AI_Instance* self = CAM_pst_OwnVars(zone, CameraZone_C_BufferSize);
    if (!self) return;
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(zone, &at);
    // Skips references that name no loaded object, so unset slots draw nothing. The line is given
    // as a start and an offset, not an end point: from (10, 0, 0) to (4, 3, 0) the offset is (-6,
    // 3, 0).
    auto line = [&](uint32_t reference, int32_t relation) {
        OBJ_tdst_GameObject* o = AI_pst_LiveObject(reference);
        if (!o) return;
        MATH_tdst_Vector there{};
        AI_EvalFunc_OBJPosGet_C(o, &there);
        const MATH_tdst_Vector offset{there.x - at.x, there.y - at.y, there.z - at.z};
        int32_t colour = 0;
        CameraZone_fn_iDebugColour(zone, &colour, relation);
        AI_DiagDrawLine(zone, &at, &offset, static_cast<uint32_t>(colour), 1.0f);
    };
    // The two arrays run in parallel: entry k of the relations gives the type of the link to
    // related zone k.
    for (int32_t k = 0; k < CameraZone_mk_RelatedZones_Count; ++k) {
        line(CAM_RefAt(self, CameraZone_mk_RelatedZones, k), CAM_IntAt(self, CameraZone_mi_Relations, k));
    }
    for (int32_t k = 0; k < CameraZone_mk_AlternativeZones_Count; ++k) {
        line(CAM_RefAt(self, CameraZone_mk_AlternativeZones, k), 0);
    }
}
