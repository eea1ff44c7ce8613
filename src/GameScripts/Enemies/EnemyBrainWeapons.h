#pragma once
// The enemy's weapons as its attacks use them: the actors its current
// attack already hit, the actors one probe handled, and the active flags
// and modes of its three weapon slots.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Forgets the actors hit by the current attack (all ten entries).
void EnemyBrain_fn_ClearHitHistory(OBJ_tdst_GameObject* o);
// Forgets the actors of the last probe (all five entries).
void EnemyBrain_fn_ClearContactList(OBJ_tdst_GameObject* o);
// Clears the active flag of every present weapon slot.
void EnemyBrain_fn_ClearWeaponActive(OBJ_tdst_GameObject* o);
// Every present weapon slot on (mode 1) or off (mode 2).
void EnemyBrain_fn_SetWeaponSlotsActive(OBJ_tdst_GameObject* o, int32_t on);
