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
// Stores the value in the object's mode word (a spawner's activity word,
// +0x24), which the director's mode getter reads.
void ActorDirector_fn_SetMode(OBJ_tdst_GameObject* o, int32_t value);
