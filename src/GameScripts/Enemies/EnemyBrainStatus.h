#pragma once
// Status getters that the actor director asks of actor models, the enemy's
// life getter, and the mode word of a director or spawner object.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Life reserve plus life.
void EnemyBrain_fn_iGetLife(OBJ_tdst_GameObject* o, int32_t* out);
void Oskarn_Boss_fn_iGetStatus(OBJ_tdst_GameObject* o, int32_t* out);
void DrellKomodo_fn_iGetStatus(OBJ_tdst_GameObject* o, int32_t* out);
void DrellBird_fn_iGetStatus(OBJ_tdst_GameObject* o, int32_t* out);
// The enemy's status bits for the director: 64 while it cannot fight (no
// director, no trails, out of combat, or not standing), 2 for a free block,
// 512 for an action of priority 80, else its action bit.
void EnemyBrain_fn_iGetStatusValue(OBJ_tdst_GameObject* o, int32_t* out);
// Stores the value in the object's mode word (a spawner's activity word,
// +0x24), which the director's mode getter reads.
void ActorDirector_fn_SetMode(OBJ_tdst_GameObject* o, int32_t value);
// *out that mode word (0 for an object of a smaller block). The enemies ask
// it of their spawner by the director's name of it.
void Spawner_fn_iGetMode(OBJ_tdst_GameObject* o, int32_t* out);
inline void ActorDirector_fn_iGetMode(OBJ_tdst_GameObject* o, int32_t* out) { Spawner_fn_iGetMode(o, out); }

// ------------------------------------------------------------------
// The enemy's state as the director's per-model dispatch reads it.
void EnemyBrain_fn_iGetMainLife(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetTargetSelectMode(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetSpecialMode(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bIsActionBlockHeld(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bAlwaysTrue(OBJ_tdst_GameObject* o, int32_t* out);
// *out 1 when the current action is the wanted one; with the alternative
// action set, 113, 114 and 150 up are compared 150 lower.
void EnemyBrain_fn_bIsAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t wanted);
// *out 1 when the enemy may fall off the ledge behind it.
void EnemyBrain_fn_bBackLedgeTest(OBJ_tdst_GameObject* o, int32_t* out);
// The fall the action choice asks about (action 7) is the fall off the ledge
// behind; the roll plays no part in it.
inline void EnemyBrain_fn_bWantsFall(OBJ_tdst_GameObject* o, int32_t* out, float) {
    EnemyBrain_fn_bBackLedgeTest(o, out);
}
void EnemyBrain_fn_ClearFlag(OBJ_tdst_GameObject* o);
// *out 1 when the enemy counts its group (model flag 0x2000000) and its
// director still has more than this one actor in play.
void EnemyBrain_fn_bDirectorHasOthers(OBJ_tdst_GameObject* o, int32_t* out);
// The spawner's reserve that the readiness and the hurt handling ask about.
inline void EnemyBrain_fn_bHasReinforcements(OBJ_tdst_GameObject* o, int32_t* out) {
    EnemyBrain_fn_bDirectorHasOthers(o, out);
}
// A flying creature's life (a float word) to the nearest whole number,
// halves to the even one.
void DrellBird_fn_iGetLife(OBJ_tdst_GameObject* o, int32_t* out);

// ------------------------------------------------------------------
// *out 0 for a dead enemy, else its own engagement test on its target and
// its ring slot (1 when engaged): the director plays the fight music for it.
void EnemyBrain_fn_bWantsCombatMusic(OBJ_tdst_GameObject* o, int32_t* out);
// The two values its spawner hands every enemy it makes.
void EnemyBrain_fn_SetSpawnValues(OBJ_tdst_GameObject* o, float a, float b);
