#pragma once
// The hero's weapons in his hands or at his back, his equipment, his life,
// his time-power charges and reserve, the end of a running time effect, the
// sounds of a held object and the camera's look offset. Procedures: the
// object first, results through the pointer that follows it. Main thread,
// script pass.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ weapons and equipment
// Puts the weapon (flag 1) and the second hand-held object (flag 2) in his
// hands (position 1) or away (0); every weapon trail goes off first.
void Tarvo_fn_SnapSword(OBJ_tdst_GameObject* o, int32_t position, int32_t flags);
// Makes the object his weapon of that kind (0..3); no object, or a kind
// outside the tables, changes nothing.
void Tarvo_fn_SetWeapon(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* weapon, int32_t kind);
// Dresses him from the source object's words, or (no source) undresses him
// when the state to remove is -1 or the one he wears.
void Tarvo_fn_ApplyEquipmentState(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source, int32_t remove);

// ------------------------------------------------------------------ life and powers
// One life point a second while the game state's regeneration is on.
void Tarvo_fn_RegenerateLife(OBJ_tdst_GameObject* o);
// A sip of 30 (or what the held source gives of it); *exhausted 1 when the
// source's reserve is used up.
void Tarvo_fn_TakeHealFromObject(OBJ_tdst_GameObject* o, int32_t* exhausted);
// Starts healing at a fountain when he is hurt; 1 when it started.
void Tarvo_fn_bTryHealAtFountain(OBJ_tdst_GameObject* o, int32_t* result);
// Refills life or powers by type (0..4); 0 when nothing was refilled.
void Tarvo_fn_bRefill(OBJ_tdst_GameObject* o, int32_t* result, int32_t type);
// One collected power unit.
void Tarvo_fn_AddPowerUnit(OBJ_tdst_GameObject* o);
// Ends the running time effect; the master volume fades back unless kept.
void Tarvo_fn_CancelTimeEffects(OBJ_tdst_GameObject* o, int32_t keep_volume);

inline void Tarvo_fn_GainLifeFromObject(OBJ_tdst_GameObject* o, int32_t* exhausted) {
    Tarvo_fn_TakeHealFromObject(o, exhausted);
}

// ------------------------------------------------------------------ held-object sounds, look offset
// Restarts the held box's loop sound once it has stopped.
void Tarvo_fn_UpdateHeldObjectLoopSound(OBJ_tdst_GameObject* o);
// The held box's start sound.
void Tarvo_fn_PlayHeldObjectStartSound(OBJ_tdst_GameObject* o);
// Stores the look offset and tells the camera whether there is one.
void Tarvo_fn_SetLookOffset(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* offset);
void Tarvo_fn_vGetLookOffset(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result);
// The point the camera aims at while he has a look offset (the camera's
// "player point"): the stored look offset, a point in the world such as the
// axis of the column he climbs.
inline void Tarvo_fn_GetCameraPoint(OBJ_tdst_GameObject* o, MATH_tdst_Vector* point) {
    Tarvo_fn_vGetLookOffset(o, point);
}

inline void Tarvo_fn_SetFocusVector(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* offset) {
    Tarvo_fn_SetLookOffset(o, offset);
}
