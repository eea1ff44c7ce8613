#pragma once
// A knocked-down enemy: the fall, the lying with the rising effect around
// it and the get-up (track 3, actions 87 and 88), the holds of a retrieve
// that keep it down, and the clean-up of the effect objects the enemy made
// (the attached effect, the rising effect's copy and a sliced second half)
// when it dies.

#include <cstdint>

struct OBJ_tdst_GameObject;

int32_t EnemyBrain_trk_KnockDown();  // 606, actions 87, 88 (and 121)

// The knock-down's time stamps and hit state; without_mark 0 adds the hit
// mark of a knock-down.
void EnemyBrain_fn_StartKnockDown(OBJ_tdst_GameObject* enemy, int32_t without_mark);
// A retrieve holds the downed enemy (no get-up); the releases, the standing
// one clearing both holds.
void EnemyBrain_fn_SetRetrieveHold(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_ClearRetrieveHold(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_ClearStandingRetrieveHold(OBJ_tdst_GameObject* enemy);

// The rising effect: a column rising out of the ground, a swelling noise,
// a glow on bone 2 and an optional extra object, for mf_RiseDuration plus
// one second.
void EnemyBrain_fn_StartRiseEffect(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_UpdateRiseEffect(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_StopRiseEffect(OBJ_tdst_GameObject* enemy);
// Moves the sequence to the start of its fade (only before it).
void EnemyBrain_fn_SkipRiseEffectToEnd(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_bIsRiseEffectActive(OBJ_tdst_GameObject* enemy, int32_t* out);
// Destroys the effect objects and clears life and reserve; stops early when
// a destruction tells the running script to stop.
void EnemyBrain_fn_DestroyEffectObjects(OBJ_tdst_GameObject* enemy);
