/*
 * Keeps the camera's zone references and chooses the script track that carries out a change of
 * zone. A cut sets the current zone through Camera_fn_SetCurrentZone, which also enters it in the
 * history. The history is an ordered list that shifts when full or when a zone is forgotten, while
 * the active list has fixed entries where 0 marks a free one. The procedures go through Enter,
 * which refreshes the shared key cache before it is read and gives null for an object without the
 * camera's variables.
 */
#include "GameScripts/Camera/CAMcameraZones.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraModes.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerLayout.h"
#include "GameScripts/Camera/CAMzone.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"

namespace {

constexpr uint32_t kManagerKey = 0xb60024edu;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_Function, Camera_C_Key_ZoneChange},
    {AI_REF_Function, Camera_C_Key_ZoneSwitcher},
    {AI_REF_GameObject, kManagerKey},
};
// These index both kRefs and the cached values, so they must stay in the order of the table above;
// kRefCount gives the cache its size.
enum { kZoneChange, kZoneSwitcher, kManager, kRefCount };
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

AI_Function* Function(int ref) { return CAM_pst_FunctionRef(g_cache.aul_Values[ref], kRefs[ref].ul_Key); }

AI_Instance* Enter(OBJ_tdst_GameObject* camera) {
    AI_ProcedureRefresh(g_cache, g_stamp);
    return CAM_pst_OwnVars(camera, Camera_C_BufferSize);
}

// Null also for a live object whose variables are too short for a camera zone.
OBJ_tdst_GameObject* ZoneObject(uint32_t zone) { return CAM_pst_ObjectOf(zone, CameraZone_C_BufferSize); }

}  // namespace

void Camera_fn_ChangeZone(OBJ_tdst_GameObject* camera, uint32_t new_zone, uint32_t old_zone, int32_t forced) {
    AI_ProcedureContext context(camera);
    AI_Instance* self = Enter(camera);
    if (!self) return;
    OBJ_tdst_GameObject* old = ZoneObject(old_zone);
    bool cut = false;
    // Without a live old zone there is nothing to cut from: the change goes to the zone switcher
    // even when forced is set.
    if (old) {
        int32_t relation = 0;
        CameraZone_fn_iGetRelation(old, new_zone, &relation);
        cut = relation == 1 || forced != 0;
    }
    if (cut) {
        Camera_fn_SetCurrentZone(camera, new_zone);
        // The old zone comes from the argument, not from the variable just overwritten. Only a cut
        // writes the zones here; the other branch leaves current and previous zone as they are and
        // just sets the track.
        CAM_Ref(self, Camera_mk_PreviousCameraZone) = old_zone;
        if (OBJ_tdst_GameObject* manager = CAM_pst_ObjectOf(g_cache.aul_Values[kManager], CAM_Manager_C_BufferSize)) {
            CAM_Manager_fn_SetSelectedZone(manager, new_zone);
        }
        CAM_Int(self, Camera_mi_ZoneCut) = 1;
        AI_EvalFunc_AITrackSet_C(2, Function(kZoneChange));
    } else {
        AI_EvalFunc_AITrackSet_C(2, Function(kZoneSwitcher));
    }
    // Track 3 is cleared after either kind of change.
    AI_EvalFunc_AITrackClear_C(3);
}

void Camera_fn_SetCurrentZone(OBJ_tdst_GameObject* camera, uint32_t zone) {
    AI_ProcedureContext context(camera);
    AI_Instance* self = Enter(camera);
    if (!self) return;
    // Stored as given, even when it names nothing live; the history push below ignores such a
    // zone.
    CAM_Ref(self, Camera_mk_CurrentZone) = zone;
    Camera_fn_PushZoneHistory(camera, zone);
}

// Fills the first free entry, or drops the oldest when there is none: with room for three, A B C
// becomes B C D. A zone already in the list is entered again.
void Camera_fn_PushZoneHistory(OBJ_tdst_GameObject* camera, uint32_t zone) {
    AI_ProcedureContext context(camera);
    AI_Instance* self = Enter(camera);
    if (!self || !AI_pst_LiveObject(zone)) return;
    constexpr int32_t n = Camera_mk_ZoneHistory_Count;
    for (int32_t k = 0; k < n; ++k) {
        // An entry whose zone has gone is free again.
        if (!AI_pst_LiveObject(CAM_RefAt(self, Camera_mk_ZoneHistory, k))) {
            CAM_RefAt(self, Camera_mk_ZoneHistory, k) = zone;
            return;
        }
    }
    for (int32_t k = 1; k < n; ++k)
        CAM_RefAt(self, Camera_mk_ZoneHistory, k - 1) = CAM_RefAt(self, Camera_mk_ZoneHistory, k);
    CAM_RefAt(self, Camera_mk_ZoneHistory, n - 1) = zone;
}

void Camera_fn_ForgetZone(OBJ_tdst_GameObject* camera, uint32_t zone) {
    AI_ProcedureContext context(camera);
    AI_Instance* self = Enter(camera);
    // A zone that resolves to nothing must stop here, since it would compare equal to the empty
    // entries.
    if (!self || AI_MainActorResolve(zone) == 0) return;
    constexpr int32_t n = Camera_mk_ZoneHistory_Count;
    for (int32_t k = 0; k < n; ++k) {
        if (!CAM_b_SameObject(CAM_RefAt(self, Camera_mk_ZoneHistory, k), zone)) continue;
        // Closes the gap so the order is kept and the free entry ends up last. Only the first
        // match goes: forgetting A in A B A leaves B A and a free entry.
        for (int32_t j = k + 1; j < n; ++j)
            CAM_RefAt(self, Camera_mk_ZoneHistory, j - 1) = CAM_RefAt(self, Camera_mk_ZoneHistory, j);
        CAM_RefAt(self, Camera_mk_ZoneHistory, n - 1) = 0;
        return;
    }
}

// Without all, only the active list is searched and the three single references stay. The history
// is not touched in either case; Camera_fn_ForgetZone handles that.
void Camera_fn_RemoveZoneReferences(OBJ_tdst_GameObject* camera, uint32_t zone, int32_t all) {
    AI_ProcedureContext context(camera);
    AI_Instance* self = Enter(camera);
    if (!self || AI_MainActorResolve(zone) == 0) return;
    if (all) {
        for (int32_t offset : {Camera_mk_CurrentZone, Camera_mk_AlternativeZone, Camera_mk_PreviousCameraZone}) {
            if (CAM_b_SameObject(CAM_Ref(self, offset), zone)) CAM_Ref(self, offset) = 0;
        }
    }
    for (int32_t k = 0; k < Camera_mk_ActiveZones_Count; ++k) {
        if (CAM_b_SameObject(CAM_RefAt(self, Camera_mk_ActiveZones, k), zone)) {
            // The entry becomes a hole that Camera_fn_AddActiveZone can fill again. One match is
            // enough, because that procedure refuses duplicates.
            CAM_RefAt(self, Camera_mk_ActiveZones, k) = 0;
            return;
        }
    }
}

void Camera_fn_AddActiveZone(OBJ_tdst_GameObject* camera, uint32_t zone, int32_t* added) {
    AI_ProcedureContext context(camera);
    *added = 0;
    AI_Instance* self = Enter(camera);
    if (!self || !ZoneObject(zone) || CAM_Ref(self, Camera_mk_CurrentZone) == zone) return;
    int32_t free_entry = -1;
    for (int32_t k = 0; k < Camera_mk_ActiveZones_Count; ++k) {
        const uint32_t entry = CAM_RefAt(self, Camera_mk_ActiveZones, k);
        // The search runs through the whole list before anything is written, because the zone may
        // stand after the first hole: with entries 0 and B, adding B must find B and not fill the
        // hole.
        if (entry != 0 && CAM_b_SameObject(entry, zone)) return;
        if (entry == 0 && free_entry < 0) free_entry = k;
    }
    // A full list refuses the zone, and the caller sees *added at 0.
    if (free_entry < 0) return;
    CAM_RefAt(self, Camera_mk_ActiveZones, free_entry) = zone;
    CAM_Int(self, Camera_mi_NewActiveZone) = 1;
    *added = 1;
}

void Camera_fn_bHasActiveZone(OBJ_tdst_GameObject* camera, int32_t* result) {
    AI_ProcedureContext context(camera);
    *result = 0;
    AI_Instance* self = Enter(camera);
    if (!self) return;
    for (int32_t k = 0; k < Camera_mk_ActiveZones_Count; ++k) {
        // Tests for a live object, so an entry whose zone has gone does not count although it is
        // not 0.
        if (AI_pst_LiveObject(CAM_RefAt(self, Camera_mk_ActiveZones, k))) {
            *result = 1;
            return;
        }
    }
}

void Camera_fn_SetFollowedActor(OBJ_tdst_GameObject* camera, uint32_t actor) {
    AI_ProcedureContext context(camera);
    AI_Instance* self = Enter(camera);
    if (!self) return;
    // The reference is kept as given, 0 included, without a test that it names a live object.
    if (CAM_Ref(self, Camera_mk_FollowedActor) != actor) CAM_Ref(self, Camera_mk_FollowedActor) = actor;
}
