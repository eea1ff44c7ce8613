#pragma once
// The drone combat manager: up to five boss drones register with it; each
// frame it notes where its target (the hero) and every drone stand and
// face, and it hands each drone its spot in a formation about the target,
// kept while the target stays put. Procedures take the manager first;
// main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Function keys of its tracks.
constexpr uint32_t Oskarn_Combat_Manager_C_Key_trk_SetTarget = 0x7000047cu;
constexpr uint32_t Oskarn_Combat_Manager_C_Key_trk_Track = 0x7000137eu;
constexpr uint32_t Oskarn_Combat_Manager_C_Key_trk_Idle0 = 0x70000478u;
constexpr uint32_t Oskarn_Combat_Manager_C_Key_trk_Idle1 = 0x7000047bu;
// Set on track 3 while drones are registered; its body comes with the level.
constexpr uint32_t Oskarn_Combat_Manager_C_Key_trk_Drones = 0x7000137cu;

int32_t Oskarn_Combat_Manager_trk_SetTarget();
int32_t Oskarn_Combat_Manager_trk_Track();
// Bound to the keys that do nothing.
int32_t Oskarn_Combat_Manager_trk_Idle();

// Appends the drone to the list; a sixth is reported and refused.
void Oskarn_Combat_Manager_fn_RegisterDrone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* drone);
// Takes the drone out, those after it moving up with their places and
// sights; a drone not listed is reported and nothing changes.
void Oskarn_Combat_Manager_fn_UnregisterDrone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* drone);
// The drone's list index, -1 (reported) when it is not listed.
int32_t fni_Find_Drone_Index(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* drone);
void Oskarn_Combat_Manager_fn_iGetDroneCount(OBJ_tdst_GameObject* manager, int32_t* out);
// The drone's formation spot, computed again when the formation was made
// invalid or the target has moved by a squared distance of 2 or more since
// it was made; (0, 0, 0) for a drone not listed.
void Oskarn_Combat_Manager_fn_vGetDronePosition(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out,
                                                OBJ_tdst_GameObject* drone);
