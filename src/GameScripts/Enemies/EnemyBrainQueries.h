#pragma once
// Small questions about an enemy (can it see, may it attack from where it
// stands, is its target within reach, should it approach or engage) and the
// two helpers of the attack target selection: the sight vector and the
// selection flags. Compiled-procedure form: answers through pointers (0 or
// 1 unless told otherwise).

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

void EnemyBrain_fn_GetSightVector(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
// The same vector under the name the combat loop uses.
inline void EnemyBrain_fn_vGetMoveVector(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    EnemyBrain_fn_GetSightVector(o, out);
}
void EnemyBrain_fn_GetSelectFlags(OBJ_tdst_GameObject* o, int32_t* out);

void EnemyBrain_fn_bCanSee(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bWantsNewTarget(OBJ_tdst_GameObject* o, int32_t* out, float chance);
void EnemyBrain_fn_bTargetInReach(OBJ_tdst_GameObject* o, int32_t* out, int32_t loose);
void EnemyBrain_fn_bShouldApproach(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bCanEngage(OBJ_tdst_GameObject* o, int32_t* out, OBJ_tdst_GameObject* actor, int32_t count);
// *out 1 when the enemy should move about its layout place: with a slot and
// a place, a stored side-step, a slot approached off its line, the target
// out of attack range (with margin) or the place beyond the target.
void EnemyBrain_fn_bShouldReposition(OBJ_tdst_GameObject* o, int32_t* out, float distance, float roll);
void EnemyBrain_fn_bLayoutBeyondTarget(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bShouldAttack(OBJ_tdst_GameObject* o, int32_t* out, const MATH_tdst_Vector* point, float limit);
void EnemyBrain_fn_bCanAttackFromHere(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bAttackInRange(OBJ_tdst_GameObject* o, int32_t* out, float distance, float height, float chance);
void EnemyBrain_fn_bCanAttackWithBits(OBJ_tdst_GameObject* o, int32_t* out, float distance, float height,
                                      float chance);
void EnemyBrain_fn_bCanMove(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bFreeAheadWhileFalling(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bIsRecovering(OBJ_tdst_GameObject* o, int32_t* out);
// The same wait on the link under the name the action choice uses.
inline void EnemyBrain_fn_bIsLinkWaiting(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bIsRecovering(o, out); }
void EnemyBrain_fn_bPeriodicCheck(OBJ_tdst_GameObject* o, int32_t* out, float x);
void EnemyBrain_fn_bRecentlyChecked(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bValueAbove(OBJ_tdst_GameObject* o, int32_t* out, float x);
void EnemyBrain_fn_bIsDefeated(OBJ_tdst_GameObject* o, int32_t* out, float x);
void EnemyBrain_fn_bBlockFacesTarget(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bInAction51(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_bIsLifeless(OBJ_tdst_GameObject* o, int32_t* out);

// *out 1 when the target stands within the enemy's attack reach (less 0.5
// with the margin or in behaviour states 11, 12 and 90) by the running mean
// of its offset, the enemy is out of any zone, holds the attacking place
// (layout slot 0) of a target the director has not reserved, and stands in
// its node's height band.
void EnemyBrain_fn_bIsInAttackRange(OBJ_tdst_GameObject* o, int32_t* out, int32_t margin);
// *out 1 under the same conditions with the reach bonus added to the reach:
// near enough to leave the approach for the fight, and not so far that the
// fight gives way to a new approach.
void EnemyBrain_fn_bIsNearAttackRange(OBJ_tdst_GameObject* o, int32_t* out);
// *out 1 when an attack may start on the target at this distance and height
// difference with this roll: out of any zone, the attack meter ready, the
// height within the attack band, not turned away from the target, an
// attack of the table reaching that far, the enemy in the director's layout
// of the target, the roll below the attack chance and the distance below
// the reach.
void EnemyBrain_fn_bCanAttack(OBJ_tdst_GameObject* o, int32_t* out, float distance, float height, float roll);

// The names under which the other piece's callers know some of these.
inline void EnemyBrain_fn_iGetSelectFlags(OBJ_tdst_GameObject* o, int32_t* out) {
    EnemyBrain_fn_GetSelectFlags(o, out);
}
inline void EnemyBrain_fn_bIsFatalHit(OBJ_tdst_GameObject* o, int32_t* out, float x) {
    EnemyBrain_fn_bIsDefeated(o, out, x);
}
inline void EnemyBrain_fn_bCanMoveToPathPoint(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bCanMove(o, out); }
inline void EnemyBrain_fn_bIsLifeZero(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bIsLifeless(o, out); }

// The action choice's questions under the names the choice loops ask them:
// falling forward is the free fall ahead, a gesture is the periodic check
// with the roll as its threshold, a teleport is the attack that starts from
// afar (the point tested, the roll as its distance limit), a special attack
// is an attack with the special bit, facing each other is the block that
// faces the target, and a charge is an approach.
inline void EnemyBrain_fn_bWantsAction4(OBJ_tdst_GameObject* o, int32_t* out, float) {
    EnemyBrain_fn_bFreeAheadWhileFalling(o, out);
}
inline void EnemyBrain_fn_bWantsGesture(OBJ_tdst_GameObject* o, int32_t* out, float roll) {
    EnemyBrain_fn_bPeriodicCheck(o, out, roll);
}
inline void EnemyBrain_fn_bWantsTeleport(OBJ_tdst_GameObject* o, int32_t* out, const MATH_tdst_Vector* point,
                                         float roll) {
    EnemyBrain_fn_bShouldAttack(o, out, point, roll);
}
inline void EnemyBrain_fn_bCanSpecialAttack(OBJ_tdst_GameObject* o, int32_t* out, float distance, float height,
                                            float roll) {
    EnemyBrain_fn_bCanAttackWithBits(o, out, distance, height, roll);
}
inline void EnemyBrain_fn_bFacingEachOther(OBJ_tdst_GameObject* o, int32_t* out, float) {
    EnemyBrain_fn_bBlockFacesTarget(o, out);
}
inline void EnemyBrain_fn_bCanCharge(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bShouldApproach(o, out); }

// *out 1 while less than a second has passed since the last contact with a
// player-side character; a cleared contact time (0) is no contact.
void EnemyBrain_fn_bRecentCharContact(OBJ_tdst_GameObject* o, int32_t* out);
