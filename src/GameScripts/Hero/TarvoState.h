#pragma once
// The hero's state queries (what other models ask before they engage him,
// the strength and value of his current move) and the procedures through
// which scripts switch his pad input, place him, reset him after a death,
// end his power state and flag the game state, with his per-frame fades,
// accessory replays, button codes and debug keys. Compiled-procedure form:
// the hero's object first, results through pointers.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------ state queries
void Tarvo_fn_bIsAvailable(OBJ_tdst_GameObject* o, int32_t* out);
void Tarvo_fn_bIsNotInCounterAction(OBJ_tdst_GameObject* o, int32_t* out);
void Tarvo_fn_bIsNotInAction89(OBJ_tdst_GameObject* o, int32_t* out);
void Tarvo_fn_bIsFreeToAct(OBJ_tdst_GameObject* o, int32_t* out);
void Tarvo_fn_iGetDeathFall(OBJ_tdst_GameObject* o, int32_t* out);
// World position of the hero's bone object 1 (his own position without one).
void Tarvo_fn_vGetLinkedObjectPosition(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void Tarvo_fn_iGetWeaponKind(OBJ_tdst_GameObject* o, int32_t* out);
void Tarvo_fn_iGetLife(OBJ_tdst_GameObject* o, int32_t* out);
void Tarvo_fn_bCanStartAction(OBJ_tdst_GameObject* o, int32_t* out);
void Tarvo_fn_iGetActionStrength(OBJ_tdst_GameObject* o, int32_t* out);
void Tarvo_fn_iGetActionValue(OBJ_tdst_GameObject* o, int32_t* out);
void Tarvo_fn_bIsNearActiveObject(OBJ_tdst_GameObject* o, int32_t* out);

inline void Tarvo_fn_iGetWeapon(OBJ_tdst_GameObject* o, int32_t* out) { Tarvo_fn_iGetWeaponKind(o, out); }

// ------------------------------------------------------------ procedures
void Tarvo_fn_SetPadInputEnabled(OBJ_tdst_GameObject* o, int32_t enabled);
// A zero position keeps his place, a zero sight his facing.
void Tarvo_fn_PlaceAt(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position, const MATH_tdst_Vector* sight);
void Tarvo_fn_ResetAfterDeath(OBJ_tdst_GameObject* o);
// Only in behaviour state 23.
void Tarvo_fn_EndPowerState(OBJ_tdst_GameObject* o, int32_t enter_fight);
// type 0, 1, 2: bit 1, 2 or 4 of the game state's flag word.
void Tarvo_fn_MarkGameStateFlag(OBJ_tdst_GameObject* o, int32_t type);
void Tarvo_fn_UpdateAuraFade(OBJ_tdst_GameObject* o);
void Tarvo_fn_UpdateAccessoryAction(OBJ_tdst_GameObject* o);
void Tarvo_fn_CheckButtonCodes(OBJ_tdst_GameObject* o);
void Tarvo_fn_bDebugKeys(OBJ_tdst_GameObject* o, int32_t* handled);
void Tarvo_fn_DebugCycleWeapon(OBJ_tdst_GameObject* o);

inline void Tarvo_fn_PrepareRespawn(OBJ_tdst_GameObject* o) { Tarvo_fn_ResetAfterDeath(o); }
inline void Tarvo_fn_EndState23(OBJ_tdst_GameObject* o, int32_t enter_fight) { Tarvo_fn_EndPowerState(o, enter_fight); }
inline void Tarvo_fn_SetGameStateBit(OBJ_tdst_GameObject* o, int32_t n) { Tarvo_fn_MarkGameStateFlag(o, n); }
inline void Tarvo_fn_CheckButtonSequences(OBJ_tdst_GameObject* o) { Tarvo_fn_CheckButtonCodes(o); }
inline void Tarvo_fn_DebugLifeKeys(OBJ_tdst_GameObject* o) {
    int32_t handled;
    Tarvo_fn_bDebugKeys(o, &handled);
}

// The pure parts, for tests.
namespace tarvo {
// Strength and value of a move by its id (the state and actions as read).
int32_t ActionStrength(int32_t action_id, int32_t current_action, int32_t secondary_action);
int32_t ActionValue(int32_t action_id, int32_t behaviour_state);
}  // namespace tarvo
