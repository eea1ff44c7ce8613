#pragma once
// The companion's small services: her speaking face (a separate object
// whose action 22 shows speech), the head look of her track 3, parking
// with the save of her flags and place in a factory entry, and the restore
// when she re-enters play. Procedures take her object first. Main thread
// only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// The face object's action, unless a cinematic runs; held back as the
// pending action while she talks.
void Nalith_fn_SetFaceAction(OBJ_tdst_GameObject* companion, int32_t action);
// The talking face for the seconds; a talk already running is not prolonged.
void Nalith_fn_StartTalkFace(OBJ_tdst_GameObject* companion, float seconds);
// The pending action back once the talk's time is up.
void Nalith_fn_UpdateTalkFace(OBJ_tdst_GameObject* companion);
// Bit 0 following the player, bit 1 fighting allowed, bit 2 reactions on.
void Nalith_fn_iGetSavedFlags(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_ApplySavedFlags(OBJ_tdst_GameObject* companion, int32_t flags);
// Writes her flags and place (her goal's while she walks to an object) to
// the factory entry of mi_SaveKey; nothing without a key.
void Nalith_fn_SaveState(OBJ_tdst_GameObject* companion);
void Nalith_fn_RestoreState(OBJ_tdst_GameObject* companion);
// 1 when her factory entry holds its integer, else whether a listener of
// the object registry is busy.
void Nalith_fn_bHasSavedStateOrBusy(OBJ_tdst_GameObject* companion, int32_t* out);

int32_t Nalith_trk_Look();
int32_t Nalith_trk_Parked();
