#pragma once
// The hero's fighting helpers: the weapon hit zones and trails, the list of
// objects the running attack has hit, the reset of the fight state, the
// leaps into a walling or a wall attack, the block attack and the test for
// the target in front.

#include <cstdint>

struct OBJ_tdst_GameObject;

// The bit of a weapon's active-zone word that is on while it strikes: what
// the creatures that watch his blade read.
constexpr int32_t Tarvo_C_WeaponStrikingZones = 1 << 8;

// Slot 0-2, or -1 for the three: zone bit 8 of the slot's zone object on or
// off, mirrored in ab_WeaponActive. A slot above 2 is reported and changes
// nothing.
void Tarvo_fn_SetWeaponActivation(OBJ_tdst_GameObject* hero, int32_t slot, int32_t on);
// The same index rule: the motion trails of id 0 of the slot's trail object.
void Tarvo_fn_SetWeaponTrailActivation(OBJ_tdst_GameObject* hero, int32_t slot, int32_t on);
// No object hit by the running attack.
void Tarvo_fn_ClearHitList(OBJ_tdst_GameObject* hero);
// Chain, streak and finisher flags cleared, the combo reset time stamped.
void Tarvo_fn_ResetAttackState(OBJ_tdst_GameObject* hero);
// The same reset on entering the fight, and the opener's attack flag and
// step put back (the step to -1: no attack of the chain yet).
void Tarvo_fn_ResetAttackChain(OBJ_tdst_GameObject* hero);
// Leaps at the target into the walling attack of a quarter (1 front, 2 back,
// 3 positive side, 4 negative side); another quarter is reported and
// changes nothing.
void Tarvo_fn_StartWallingAttack(OBJ_tdst_GameObject* hero, int32_t quarter);
// *started 1 when a leap at the wall in the stick's direction began.
void Tarvo_fn_bTryWallAttack(OBJ_tdst_GameObject* hero, int32_t* started);
// *started 1 when a block attack began.
void Tarvo_fn_bTryBlockAttack(OBJ_tdst_GameObject* hero, int32_t* started);
// *result 1 when the best actor just in front is the current target.
void Tarvo_fn_bIsTargetInFront(OBJ_tdst_GameObject* hero, int32_t* result);
// Keeps up to two presses of the attack buttons (2, 3) with their times.
void Tarvo_fn_BufferAttackPresses(OBJ_tdst_GameObject* hero);
// A removed actor is forgotten as the target, except during a walling
// attack, which keeps its target.
void Tarvo_fn_ForgetActor(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* actor);

// Tried by the fight stance every frame, in a fixed order: a directional
// attack on a new actor, a jump into a walling or wall attack, a dodge and
// its follow-up, a secondary-weapon attack, the sword combo. *started 1 when
// an attack, a leap or a track change began. The stick magnitude is not
// used; abs_angle is the absolute stick angle.
void Tarvo_fn_bSelectAttack(OBJ_tdst_GameObject* hero, int32_t* started, float stick_magnitude, float abs_angle);
// *started 1 when an attack on an actor other than the target, found in the
// stick's direction, began.
void Tarvo_fn_bTryDirectionalAttack(OBJ_tdst_GameObject* hero, int32_t* started);
