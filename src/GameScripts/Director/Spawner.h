#pragma once
// The spawner: a level object that makes a wave of enemies from up to 40
// templates at spawn points away from the protagonists and out of the
// camera's view, keeps at most a set number alive at once, tells the actor
// director how many join and leave the fight, reports its progress and its
// end, and keeps its progress across saves in the factory data (counts and
// flags only, never references). Procedures take the spawner's object
// first; main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Function keys of its tracks.
constexpr uint32_t Spawner_C_Key_trk_Init = 0x32000850u;       // entry 338
constexpr uint32_t Spawner_C_Key_trk_Start = 0x32000851u;      // entry 339
constexpr uint32_t Spawner_C_Key_trk_OnRemoved = 0x01000034u;  // entry 340
constexpr uint32_t Spawner_C_Key_trk_Messages = 0x32000853u;   // entry 341
constexpr uint32_t Spawner_C_Key_trk_Spawn = 0x32000859u;      // entry 342
constexpr uint32_t Spawner_C_Key_trk_Save = 0x320389f5u;       // entry 343

int32_t Spawner_trk_Init();
int32_t Spawner_trk_Start();
int32_t Spawner_trk_OnRemoved();
int32_t Spawner_trk_Messages();
int32_t Spawner_trk_Spawn();
int32_t Spawner_trk_Save();

// A child died (life 0) or was taken away alive; the wave's end follows
// from the last death.
void Spawner_ChildActorKilled(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child);
// The child (a reference as kept) leaves the 40 children without counting.
void Spawner_fn_RemoveChild(OBJ_tdst_GameObject* spawner, uint32_t child);
// The enemies' name of the same.
inline void Spawner_fn_ForgetChild(OBJ_tdst_GameObject* spawner, uint32_t child) {
    Spawner_fn_RemoveChild(spawner, child);
}
// *out = templates of the wave less the children killed.
void Spawner_fn_iGetRemainingCount(OBJ_tdst_GameObject* spawner, int32_t* out);
// The enemies ask it of their spawner (their director word) by this name.
inline void ActorDirector_fn_iGetRemainingCount(OBJ_tdst_GameObject* spawner, int32_t* out) {
    Spawner_fn_iGetRemainingCount(spawner, out);
}
// *out 1 unless a path is set and its state is not free (2).
void fn_bIsPathFree(OBJ_tdst_GameObject* spawner, int32_t* out);
void Spawner_fn_bHasPath(OBJ_tdst_GameObject* spawner, int32_t* out);
// The enemies' name of the same: the path is the actor the spawner holds.
inline void fn_bHoldsActor(OBJ_tdst_GameObject* spawner, int32_t* out) { Spawner_fn_bHasPath(spawner, out); }
// Adds 1 to the parent's activity word.
void Spawner_fn_RegisterWithParent(OBJ_tdst_GameObject* parent);
// The activity word (+0x24) under the spawner's own name.
void Spawner_fn_SetActivity(OBJ_tdst_GameObject* spawner, int32_t value);

void Spawner_fn_Start(OBJ_tdst_GameObject* spawner);
void Spawner_fn_SaveState(OBJ_tdst_GameObject* spawner);
void Spawner_fn_LoadState(OBJ_tdst_GameObject* spawner);
void Spawner_fn_SendProgress(OBJ_tdst_GameObject* spawner);
// The point template i comes in at: its own spawn point unless a
// protagonist is near it, else an alternate out of the camera's view; null
// (reported) for none.
OBJ_tdst_GameObject* Spawner_fn_oFindSpawnPoint(OBJ_tdst_GameObject* spawner, int32_t template_index);
// A copy of the template at the point, told who made it; null (reported)
// when it cannot be made.
OBJ_tdst_GameObject* Spawner_fn_oCreateActor(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* template_object,
                                             OBJ_tdst_GameObject* second, OBJ_tdst_GameObject* point, float value);
