#pragma once
// The CAM_Manager model's procedures: the array of the level's camera zones
// (at most 300, packed from index 0), the selected zone, forced zones and
// their return, the camera state it carries out and the cinematic it holds.
// Procedures take the manager object first; zone and actor arguments are
// references as the scripts keep them. Any index outside the used entries
// names no zone, and a zone reference that no longer names a loaded zone
// counts as none. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Keys of the manager's state tracks that its procedures put on its track.
enum : uint32_t {
    CAM_Manager_C_Key_ZoneState = 0xb6002509u,       // state 1
    CAM_Manager_C_Key_IdleState = 0x08000398u,       // states 0, 2 and 3
    CAM_Manager_C_Key_CinematicState = 0x320002edu,  // state 4
};

// Registers a zone: nothing for a zone used as an alternative, one already
// held or when all 300 entries are used.
void CAM_Manager_fn_AddZone(OBJ_tdst_GameObject* manager, uint32_t zone);
// Takes a zone out of the array (the last entry moves into its slot) and out
// of the camera's bookkeeping; the selected index is left as it is.
void CAM_Manager_fn_RemoveZone(OBJ_tdst_GameObject* manager, uint32_t zone);
// Selects a registered zone; a zone that is none or not registered leaves
// the selection.
void CAM_Manager_fn_SetSelectedZone(OBJ_tdst_GameObject* manager, uint32_t zone);
// Forces a zone while the zone camera is asked for: remembers the zone to
// return to, follows the zone's actor, and (no_cut 0) cuts the camera in.
void CAM_Manager_fn_SelectZoneForActor(OBJ_tdst_GameObject* manager, uint32_t zone, int32_t no_cut);
// Ends a forced zone: back to the remembered zone and actor, and (no_change
// 0) a change of the camera's zone.
void CAM_Manager_fn_RestorePreviousZone(OBJ_tdst_GameObject* manager, int32_t no_change);
// Carries out the requested state on the manager's track `track`; *changed 1
// when it did, 0 when the state and the camera's mode had caught up.
void CAM_Manager_fn_SetState(OBJ_tdst_GameObject* manager, int32_t track, int32_t* changed);
void CAM_Manager_fn_iGetZoneState(OBJ_tdst_GameObject* manager, int32_t* state);
// Holds a cinematic and asks for the cinematic state.
void CAM_Manager_fn_StartCinematic(OBJ_tdst_GameObject* manager, uint32_t cinematic);
// The first registered Freecam zone (type 4), else 0.
void CAM_Manager_fn_oGetFreecamZone(OBJ_tdst_GameObject* manager, uint32_t* zone);
// How the camera leaves the held cinematic; 0 without one.
void CAM_Manager_fn_iGetCinematicExitMode(OBJ_tdst_GameObject* manager, int32_t* mode);
