#pragma once
// The actor registry (Actor_Manager, one level object): per group (0 main
// actors, 1 enemies, 2 spare) a packed list of active actors and a list of
// inactive ones, a flag word kept across loads in a factory entry, and the
// services built on the lists: hits inside a volume and the push of enemies
// away from a point. Procedures take the manager's object first and run on
// it; tracks run as the manager. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIstruct.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Function keys of the registry's tracks.
constexpr uint32_t Actor_Manager_C_Key_trk_Messages = 0x080003ACu;  // entry 570
constexpr uint32_t Actor_Manager_C_Key_trk_Init = 0x320003A8u;      // entry 573
constexpr uint32_t Actor_Manager_C_Key_trk_Start = 0x320003A9u;     // entry 574
constexpr uint32_t Actor_Manager_C_Key_trk_OnRemoved = 0x32002FA0u; // entry 575
constexpr uint32_t Actor_Manager_C_Key_trk_StartDelay = 0x080003ADu; // entry 571
constexpr uint32_t Actor_Manager_C_Key_trk_Delay = 0x32000868u;      // entry 572

// Adds the actor (a reference as the caller keeps it: 1, 2 or an engine
// address) to the group's active list unless it is listed already, resolved;
// a full list or a group outside 0-2 adds nothing.
void Actor_Manager_fn_AddActor(OBJ_tdst_GameObject* manager, int32_t group, uint32_t actor);
// Takes the actor out of the group's active list (the last one fills its
// slot), else out of its inactive list; nothing when it is in neither or the
// group is outside 0-2.
void Actor_Manager_fn_RemoveActor(OBJ_tdst_GameObject* manager, int32_t group, uint32_t actor);
// *out = the flag word's bit n (mod 32) as masked: 0 or 1 << n.
void Actor_Manager_fn_bGetGroupFlag(OBJ_tdst_GameObject* manager, int32_t* out, int32_t n);
void Actor_Manager_fn_SetGroupFlag(OBJ_tdst_GameObject* manager, int32_t n, int32_t on);
// The flag word from, and into, the factory entry of its key (-1: not kept).
void Actor_Manager_fn_LoadGroupFlags(OBJ_tdst_GameObject* manager);
void Actor_Manager_fn_SaveGroupFlags(OBJ_tdst_GameObject* manager);
// Sends the volume object's hit message to every listed actor whose
// position lies inside its bounding volume; *out = messages sent.
void Actor_Manager_fn_iHitActorsInVolume(OBJ_tdst_GameObject* manager, int32_t* out, OBJ_tdst_GameObject* volume);
// Pushes the listed enemies (group 1) that stand horizontally within the
// radius of the centre and strictly between low and high above it away
// from it, for the duration at the speed. `skip` is compared as stored.
void Actor_Manager_fn_Repulse_At(OBJ_tdst_GameObject* manager, uint32_t skip, const MATH_tdst_Vector* centre,
                                 float radius, float duration, float speed, float low, float high);

int32_t Actor_Manager_trk_Init();
int32_t Actor_Manager_trk_Messages();
int32_t Actor_Manager_trk_Start();
int32_t Actor_Manager_trk_OnRemoved();
// Stamps mf_DelayStart and hands the running track to the delay track, which
// does nothing: others read how long it has waited.
int32_t Actor_Manager_trk_StartDelay();
int32_t Actor_Manager_trk_Delay();
