/*
 * Keeps the list of camera zones, the choice among them and the state the camera is asked to take.
 * The used zones lie packed at the start of an array, and the selected zone is an index into it,
 * while the previous zone and actor are kept as references. Selecting a zone for an actor saves
 * both, so that CAM_Manager_fn_RestorePreviousZone can bring them back. A requested state is only
 * recorded at first; CAM_Manager_fn_SetState later compares it with the current one, switches the
 * track and informs the camera.
 */
#include "GameScripts/Camera/CAMmanager.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMcameraZones.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "GameScripts/LevelContent/CinematicLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

constexpr uint32_t kCameraKey = 0xcc000403u;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_Function, CAM_Manager_C_Key_ZoneState},
    {AI_REF_Function, CAM_Manager_C_Key_IdleState},
    {AI_REF_Function, CAM_Manager_C_Key_CinematicState},
    {AI_REF_GameObject, kCameraKey},
};
// These names index both kRefs and the cached values, as StateTrack does with one number, so the
// order must match the table.
enum { kRefZoneState, kRefIdleState, kRefCinematicState, kRefCamera, kRefCount };
// Camera() and StateTrack read this cache without refreshing it, so a procedure has to pass
// through Enter before using them.
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

AI_Function* StateTrack(int ref) { return CAM_pst_FunctionRef(g_cache.aul_Values[ref], kRefs[ref].ul_Key); }
// The camera object the manager drives (by its key).
OBJ_tdst_GameObject* Camera() { return CAM_pst_ObjectOf(g_cache.aul_Values[kRefCamera], Camera_C_BufferSize); }

// The manager's own variables, or null when the object is no manager. Every
// procedure starts here: context, references, variables.
AI_Instance* Enter(OBJ_tdst_GameObject* manager) {
    AI_ProcedureRefresh(g_cache, g_stamp);
    return CAM_pst_OwnVars(manager, CAM_Manager_C_BufferSize);
}

// The used entries: the count as kept, within the array.
int32_t Count(AI_Instance* self) {
    // A kept count of -1 reads as 0, and one above the array's size reads as that size, so loops
    // over the entries stay inside the array.
    return std::clamp(CAM_Int(self, CAM_Manager_mi_ZoneCount), 0, CAM_Manager_mk_Zones_Count);
}
// Entry `index` of the array; 0 for an index outside the used entries.
uint32_t ZoneAt(AI_Instance* self, int32_t index) {
    return index >= 0 && index < Count(self) ? CAM_RefAt(self, CAM_Manager_mk_Zones, index) : 0;
}
// Index of the zone among the used entries; -1 when absent or none.
int32_t Find(AI_Instance* self, uint32_t zone) {
    // A reference that resolves to nothing is turned away before it is compared with any entry.
    if (AI_MainActorResolve(zone) == 0) return -1;
    const int32_t n = Count(self);
    for (int32_t k = 0; k < n; ++k)
        if (CAM_b_SameObject(CAM_RefAt(self, CAM_Manager_mk_Zones, k), zone)) return k;
    return -1;
}
// The zone object a reference names, or null for none.
OBJ_tdst_GameObject* ZoneObject(uint32_t zone) { return CAM_pst_ObjectOf(zone, CameraZone_C_BufferSize); }

// The followed actor back from the saved one, or kept with the warning.
void RestoreActor(AI_Instance* self, const char* warning) {
    // The saved actor is followed again only while it is live; otherwise the present one stays.
    // The camera is told in both cases. The saved reference is not cleared, so a second restore
    // would bring back the same actor.
    const uint32_t previous = CAM_Ref(self, CAM_Manager_mk_PreviousActor);
    if (AI_pst_LiveObject(previous)) {
        CAM_Ref(self, CAM_Manager_mk_FollowedActor) = previous;
    } else {
        AI_DiagError(warning);
    }
    if (OBJ_tdst_GameObject* camera = Camera()) {
        Camera_fn_SetFollowedActor(camera, CAM_Ref(self, CAM_Manager_mk_FollowedActor));
    }
    // Ends the forced selection begun by CAM_Manager_fn_SelectZoneForActor, even when no camera or
    // saved actor was found.
    CAM_Int(self, CAM_Manager_mi_ZoneForced) = 0;
}

// Message 114 tells the camera the state asked of it.
void SendState(OBJ_tdst_GameObject* manager, int32_t state) {
    OBJ_tdst_GameObject* camera = Camera();
    // Without a camera nothing is sent, yet CAM_Manager_fn_SetState still records the state and
    // switches the track.
    if (!camera) return;
    const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_MSGSendFull_C(camera, 114, camera, manager, &none, &none, 0.0f, 0.0f, state, 0);
}

}  // namespace

void CAM_Manager_fn_AddZone(OBJ_tdst_GameObject* manager, uint32_t zone) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Enter(manager);
    OBJ_tdst_GameObject* z = ZoneObject(zone);
    if (!self || !z) return;
    int32_t used_as = 0;
    CameraZone_fn_iGetZoneUsedAs(z, &used_as);
    // Alternative zones never enter the array through here, so CAM_Manager_fn_SetSelectedZone
    // cannot find one that was only offered this way.
    if (used_as == CameraZone_C_UsedAsAlternative) return;
    // Adding a zone twice is silently ignored. The test comes before the one for a full array, so
    // a zone already listed raises no error there.
    if (Find(self, zone) >= 0) return;
    const int32_t n = Count(self);
    if (n >= CAM_Manager_mk_Zones_Count) {
        AI_DiagError(
            "Zone array is full. Resize the array for more zones, and set the mi_ZoneUsedAs to 'Alternative' for "
            "zones used as alternative cams");
        return;
    }
    // With three zones in use the new one goes to index 3 and the count becomes 4.
    CAM_RefAt(self, CAM_Manager_mk_Zones, n) = zone;
    CAM_Int(self, CAM_Manager_mi_ZoneCount) = n + 1;
}

void CAM_Manager_fn_RemoveZone(OBJ_tdst_GameObject* manager, uint32_t zone) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Enter(manager);
    if (!self) return;
    // This runs before the search, so the zone is forgotten as the previous one even if it is not
    // in the array. A later restore then brings back only the actor.
    if (AI_MainActorResolve(zone) != 0 && CAM_b_SameObject(CAM_Ref(self, CAM_Manager_mk_PreviousZone), zone)) {
        CAM_Ref(self, CAM_Manager_mk_PreviousZone) = 0;
    }
    const int32_t index = Find(self, zone);
    if (index < 0) return;
    // The camera here comes from the manager's own variable, not from the key that Camera() uses.
    // It drops its references before the entry leaves the array.
    if (OBJ_tdst_GameObject* camera = CAM_pst_ObjectOf(CAM_Ref(self, CAM_Manager_mk_Camera), Camera_C_BufferSize)) {
        Camera_fn_RemoveZoneReferences(camera, zone, 1);
        Camera_fn_ForgetZone(camera, zone);
    }
    const int32_t last = Count(self) - 1;
    // The last entry fills the gap, which keeps the used entries packed but changes their order.
    // Removing index 1 of four moves entry 3 to index 1, clears entry 3 and leaves a count of 3.
    if (index < last) CAM_RefAt(self, CAM_Manager_mk_Zones, index) = CAM_RefAt(self, CAM_Manager_mk_Zones, last);
    CAM_RefAt(self, CAM_Manager_mk_Zones, last) = 0;
    CAM_Int(self, CAM_Manager_mi_ZoneCount) = last;
}

// Both failures report an error and leave the selection as it was. What is stored is the position
// in the array, so the zone itself has to be read back through ZoneAt.
void CAM_Manager_fn_SetSelectedZone(OBJ_tdst_GameObject* manager, uint32_t zone) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Enter(manager);
    if (!self) return;
    if (!ZoneObject(zone)) {
        AI_DiagError("CAM_Manager: fn_SetSelectedZone(), Trying to set a NULL zone");
        return;
    }
    const int32_t index = Find(self, zone);
    if (index < 0) {
        AI_DiagError("CAM_Manager: fn_SetSelectedZone(), Invalid Index");
        return;
    }
    CAM_Int(self, CAM_Manager_mi_SelectedZone) = index;
}

void CAM_Manager_fn_SelectZoneForActor(OBJ_tdst_GameObject* manager, uint32_t zone, int32_t no_cut) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Enter(manager);
    OBJ_tdst_GameObject* z = ZoneObject(zone);
    // The requested state counts here, not the one reached: zones can be selected as soon as state
    // 1 is asked for.
    if (!self || !z || CAM_Int(self, CAM_Manager_mi_RequestedState) != 1) return;
    AI_Instance* zone_vars = AI_pst_GetInstance(z);
    // Must come before the new selection, which overwrites the index read here. A zone marked
    // no-return saves itself, so a restore leads back to it. Only one step is kept: going from A
    // to B and then to C leaves B as the previous zone.
    CAM_Ref(self, CAM_Manager_mk_PreviousZone) =
        CAM_Int(zone_vars, CameraZone_mi_NoReturn) ? zone : ZoneAt(self, CAM_Int(self, CAM_Manager_mi_SelectedZone));
    CAM_Manager_fn_SetSelectedZone(manager, zone);
    CAM_Ref(self, CAM_Manager_mk_PreviousActor) = CAM_Ref(self, CAM_Manager_mk_FollowedActor);
    uint32_t actor = 0;
    CameraZone_fn_oGetZoneActor(z, &actor);
    OBJ_tdst_GameObject* camera = Camera();
    // A zone without an actor of its own leaves the followed actor unchanged, and the camera is
    // not told anew.
    if (actor == 0) {
        CAM_Ref(self, CAM_Manager_mk_FollowedActor) = CAM_Ref(self, CAM_Manager_mk_PreviousActor);
    } else {
        CAM_Ref(self, CAM_Manager_mk_FollowedActor) = actor;
        if (camera) Camera_fn_SetFollowedActor(camera, actor);
    }
    // With no_cut set, the selection and actor change, but the camera gets no zone change and the
    // zone does not count as forced.
    if (no_cut == 0) {
        CAM_Int(self, CAM_Manager_mi_ZoneForced) = 1;
        const uint32_t selected = ZoneAt(self, CAM_Int(self, CAM_Manager_mi_SelectedZone));
        // The selected zone is passed in both places, where CAM_Manager_fn_RestorePreviousZone
        // gives the new zone and the old one.
        if (camera) Camera_fn_ChangeZone(camera, selected, selected, 1);
    }
}

void CAM_Manager_fn_RestorePreviousZone(OBJ_tdst_GameObject* manager, int32_t no_change) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Enter(manager);
    if (!self) return;
    const uint32_t previous = CAM_Ref(self, CAM_Manager_mk_PreviousZone);
    // With no zone to go back to, the selection stays and only the actor is restored.
    if (!ZoneObject(previous)) {
        RestoreActor(self,
                     "===> Cam warning, Previous actor is NULL, would have lost sight of tarvo, letting it to current "
                     "actor <===");
        return;
    }
    // Read before the selection changes, since the index of the zone being left is lost
    // afterwards.
    const uint32_t old = ZoneAt(self, CAM_Int(self, CAM_Manager_mi_SelectedZone));
    CAM_Manager_fn_SetSelectedZone(manager, previous);
    RestoreActor(
        self,
        "===> Cam warning, Previous actor is NULL, would have lost sight of tarvo, not setting it back to NULL "
        "<===");
    // A nonzero no_change moves the selection back without telling the camera of a zone change.
    if (no_change == 0) {
        if (OBJ_tdst_GameObject* camera = Camera()) {
            Camera_fn_ChangeZone(camera, ZoneAt(self, CAM_Int(self, CAM_Manager_mi_SelectedZone)), old, 0);
        }
    }
}

void CAM_Manager_fn_SetState(OBJ_tdst_GameObject* manager, int32_t track, int32_t* changed) {
    AI_ProcedureContext context(manager);
    *changed = 0;
    AI_Instance* self = Enter(manager);
    if (!self) return;
    OBJ_tdst_GameObject* camera = Camera();
    const int32_t requested = CAM_Int(self, CAM_Manager_mi_RequestedState);
    const int32_t state = CAM_Int(self, CAM_Manager_mi_State);
    // Without a camera there is no mode to catch up.
    const int32_t camera_mode = camera ? CAM_Int(AI_pst_GetInstance(camera), Camera_mi_RequestedMode) : state;
    // Equal states are not enough: the camera's requested mode must match too. With 1 requested
    // and reached but the camera's mode at 2, case 1 runs again and asks the camera for mode 1.
    if (requested == state && camera_mode == state) return;
    switch (requested) {
        case 0:
            CAM_Int(self, CAM_Manager_mi_State) = 0;
            AI_EvalFunc_AITrackSet_C(track, StateTrack(kRefIdleState));
            break;
        case 1:
            CAM_Int(self, CAM_Manager_mi_State) = 1;
            // The zone state asks the camera by a direct call; states 2, 3 and 4 reach it by
            // message, and state 0 tells it nothing.
            if (camera) Camera_fn_RequestMode(camera, 1);
            AI_EvalFunc_AITrackSet_C(track, StateTrack(kRefZoneState));
            break;
        case 2:
        // Both states run the idle track; the number sent to the camera is what tells them apart.
        case 3:
            CAM_Int(self, CAM_Manager_mi_State) = requested;
            SendState(manager, requested);
            AI_EvalFunc_AITrackSet_C(track, StateTrack(kRefIdleState));
            break;
        case 4:
            CAM_Int(self, CAM_Manager_mi_State) = 4;
            SendState(manager, 4);
            AI_EvalFunc_AITrackSet_C(track, StateTrack(kRefCinematicState));
            break;
        // An unknown request leaves the state and the track alone, and *changed stays 0.
        default:
            return;
    }
    *changed = 1;
}

// Gives the state asked for, which may be ahead of the one reached: after
// CAM_Manager_fn_StartCinematic it is 4 even before CAM_Manager_fn_SetState has run.
void CAM_Manager_fn_iGetZoneState(OBJ_tdst_GameObject* manager, int32_t* state) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Enter(manager);
    *state = self ? CAM_Int(self, CAM_Manager_mi_RequestedState) : 0;
}

// Only records the cinematic and the request; the track changes and the camera hears of it when
// CAM_Manager_fn_SetState next runs. The reference is not checked here but when
// CAM_Manager_fn_iGetCinematicExitMode reads it.
void CAM_Manager_fn_StartCinematic(OBJ_tdst_GameObject* manager, uint32_t cinematic) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Enter(manager);
    if (!self) return;
    CAM_Ref(self, CAM_Manager_mk_Cinematic) = cinematic;
    CAM_Int(self, CAM_Manager_mi_RequestedState) = 4;
}

void CAM_Manager_fn_oGetFreecamZone(OBJ_tdst_GameObject* manager, uint32_t* zone) {
    AI_ProcedureContext context(manager);
    *zone = 0;
    AI_Instance* self = Enter(manager);
    if (!self) return;
    const int32_t n = Count(self);
    // The first match in array order wins, so with several such zones a removal, which moves the
    // last entry, can change the answer. Entries that no longer name a zone object are passed
    // over.
    for (int32_t k = 0; k < n; ++k) {
        const uint32_t entry = CAM_RefAt(self, CAM_Manager_mk_Zones, k);
        OBJ_tdst_GameObject* z = ZoneObject(entry);
        if (!z) continue;
        int32_t type = 0;
        CameraZone_fn_iGetType(z, &type);
        if (type == CameraZone_C_TypeFreecam) {
            *zone = entry;
            return;
        }
    }
}

void CAM_Manager_fn_iGetCinematicExitMode(OBJ_tdst_GameObject* manager, int32_t* mode) {
    AI_ProcedureContext context(manager);
    *mode = 0;
    AI_Instance* self = Enter(manager);
    if (!self) return;
    // If the reference gives no cinematic variables the mode stays 0, which a caller cannot tell
    // from an exit mode of 0.
    if (AI_Instance* cinematic = CAM_pst_VarsOf(CAM_Ref(self, CAM_Manager_mk_Cinematic), Cinematic_C_BufferSize)) {
        *mode = CAM_Int(cinematic, Cinematic_mi_CameraExitMode);
    }
}
