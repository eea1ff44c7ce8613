#pragma once
// The enemy's weapons as its attacks use them: the actors its current
// attack already hit, the actors one probe handled, and the active flags
// and modes of its three weapon slots.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Forgets the actors hit by the current attack (all ten entries).
void EnemyBrain_fn_ClearHitHistory(OBJ_tdst_GameObject* o);
// The weapon's strike record reset: the next strike may hit again whom the
// last one hit.
inline void EnemyBrain_fn_ResetWeaponFlag(OBJ_tdst_GameObject* o) { EnemyBrain_fn_ClearHitHistory(o); }
// Forgets the actors of the last probe (all five entries).
void EnemyBrain_fn_ClearContactList(OBJ_tdst_GameObject* o);
// Clears the active flag of every present weapon slot.
void EnemyBrain_fn_ClearWeaponActive(OBJ_tdst_GameObject* o);
// Every present weapon slot on (mode 1) or off (mode 2).
void EnemyBrain_fn_SetWeaponSlotsActive(OBJ_tdst_GameObject* o, int32_t on);

struct AI_Message;
struct MATH_tdst_Vector;

// Packs and sends a blow (kind 4, sub-kind 1) to the receiver: class c,
// fields a and b, direction d, power e, strength s, the damage and the
// second vector; a delay other than 0 sends it that many seconds later.
void EnemyBrain_fn_SendAttackMessage(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* receiver, int32_t c, int32_t a,
                                     int32_t d, int32_t b, int32_t e, int32_t s, float damage,
                                     const MATH_tdst_Vector* v, float delay);
// Sends the victim the hurt message of the current attack.
void EnemyBrain_fn_HitActor(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* victim);
// Delivers one contact: records the victim, hurts it, and recoils when parried.
void EnemyBrain_fn_HitVictim(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* victim);
// Classes 3, 4 and 5 become 0 unless game flag 1 is set.
void EnemyBrain_fn_iFilterHitClass(OBJ_tdst_GameObject* o, int32_t* out, int32_t hit_class);
// Probes one weapon; *out 1 when its zone touched something.
void EnemyBrain_fn_ProbeWeaponHits(OBJ_tdst_GameObject* o, int32_t* out, OBJ_tdst_GameObject* weapon,
                                   const MATH_tdst_Vector* offset);
// The probe's handling of the objects its weapon touched (engine words),
// within the front limit (the cosine of the angle from the sight).
void EnemyBrain_ProbeTouched(OBJ_tdst_GameObject* o, const uint32_t* objects, int32_t count, float front_limit);
// The weapon-active flags from the kit's items (only sets).
void EnemyBrain_fn_UpdateWeaponActive(OBJ_tdst_GameObject* o);
// The impact effect in front of the enemy.
void EnemyBrain_fn_SpawnImpactEffect(OBJ_tdst_GameObject* o);
// The sound of a blocked blow by the parry field and the victim.
void EnemyBrain_fn_PlayBlockedSound(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* victim, int32_t field);
