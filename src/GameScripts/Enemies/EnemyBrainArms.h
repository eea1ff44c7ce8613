#pragma once
// The enemy's weapon objects: made from their templates on the bones of its
// skeleton, hidden or destroyed, their motion-trail switch; the body blows
// an enemy deals to the enemies round an object; and the enemy's removal
// from its spawner, its grid cell and the managers when it dies.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Makes the weapon of every channel that has a template and no weapon yet,
// hung on the channel's bone; the weapons count as drawn from then on.
void EnemyBrain_fn_DrawWeapons(OBJ_tdst_GameObject* o);
// Hides (destroy 0) or destroys (1) the weapons, while they are drawn.
void EnemyBrain_fn_PutAwayWeapons(OBJ_tdst_GameObject* o, int32_t destroy);
// *out the channel (0-2) whose bone is that number, -1 when none.
void EnemyBrain_fn_iGetWeaponChannel(OBJ_tdst_GameObject* o, int32_t* out, int32_t bone);
// Blows every enemy brain touching zone 2 of the object; *out 1 when
// anything was collected.
void EnemyBrain_fn_bHitBodiesAround(OBJ_tdst_GameObject* o, int32_t* out, OBJ_tdst_GameObject* object);
// The falling enemy's hit to the other enemies its own zone 2 touches.
inline void EnemyBrain_fn_HitTouchingObjects(OBJ_tdst_GameObject* o) {
    int32_t hit = 0;
    EnemyBrain_fn_bHitBodiesAround(o, &hit, o);
}
// The special actions last 7 s.
void EnemyBrain_fn_SetSpecialDuration(OBJ_tdst_GameObject* o);
// Takes the dead enemy out: spawner, grid cell, weapons, director, registry
// and its target.
void EnemyBrain_fn_Unregister(OBJ_tdst_GameObject* o, int32_t destroy_weapons);
// Tells the spawner of the death once; without one, frees the director's
// attacker slots.
void EnemyBrain_fn_NotifySpawnerOfDeath(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* spawner);
// The motion-trail mode of a weapon (1 on, 2 fading out); a slot outside
// 0-2 changes nothing.
void EnemyBrain_fn_SetTrailMode(OBJ_tdst_GameObject* o, int32_t slot, int32_t mode);
// The trails of all three weapons on (1) or fading out (0: mode 2).
void EnemyBrain_fn_SwitchAllTrails(OBJ_tdst_GameObject* o, int32_t on);
