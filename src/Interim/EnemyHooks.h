#pragma once
// Interim stand-ins for the procedures of the enemy models and of the actor
// registry that compiled code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). Each goes when its procedure is built.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

struct MATH_tdst_Vector;

// ------------------------------------------------------------------
struct AI_Message;
// EnemyBrain->fn_bIsLinkWaiting: *out 1 while the enemy waits on its navigation link.
void EnemyBrain_fn_bIsLinkWaiting(OBJ_tdst_GameObject* enemy, int32_t* out);
// EnemyBrain->fn_ResetBodyEffects: the body's noise effect and modifier flag.
void EnemyBrain_fn_ResetBodyEffects(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_SetNoiseFx: the body's noise-effect parameters of six parts.
void EnemyBrain_fn_SetNoiseFx(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_EndEffectFade: ends the effect fade.
void EnemyBrain_fn_EndEffectFade(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_PrepareHiddenSpawn: prepares a hidden spawn at the start node.
void EnemyBrain_fn_PrepareHiddenSpawn(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_UpdateTargetData: refreshes the target data for the target (0 none).
void EnemyBrain_fn_UpdateTargetData(OBJ_tdst_GameObject* enemy, uint32_t target);
// EnemyBrain->fn_HoldByActor: another actor holds the enemy.
void EnemyBrain_fn_HoldByActor(OBJ_tdst_GameObject* enemy, int32_t parameter);
// EnemyBrain->fn_ReleaseByActor: the holding actor lets go.
void EnemyBrain_fn_ReleaseByActor(OBJ_tdst_GameObject* enemy, int32_t parameter);
// EnemyBrain->fn_SetTurnTime: seconds during which the turn speeds up.
void EnemyBrain_fn_SetTurnTime(OBJ_tdst_GameObject* enemy, float seconds);
// EnemyBrain->fn_CheckTrailMessages: reports inconsistent trail messages.
void EnemyBrain_fn_CheckTrailMessages(OBJ_tdst_GameObject* enemy, int32_t id);
// EnemyBrain->fn_RestoreNormalBody: the normal body state (2) unless dead.
void EnemyBrain_fn_RestoreNormalBody(OBJ_tdst_GameObject* enemy);

// ------------------------------------------------------------------ the griffin
// DrellGriffin->fn_PlayerStep: the player step of the griffin's attack.
void DrellGriffin_fn_PlayerStep(OBJ_tdst_GameObject* griffin);

// ------------------------------------------------------------------
// EnemyBrain->fn_ClearContactTimes: clears the two contact times.
void EnemyBrain_fn_ClearContactTimes(OBJ_tdst_GameObject* o);
// EnemyBrain->fn_SetHurtItemFlags: body item flags for a hit direction.
void EnemyBrain_fn_SetHurtItemFlags(OBJ_tdst_GameObject* o, int32_t direction);
// The action choice's predicates
// EnemyBrain->fn_bWantsFall: 1 when falling is allowed and asked (answer).
void EnemyBrain_fn_bWantsFall(OBJ_tdst_GameObject* o, int32_t* out, float roll);
// EnemyBrain->fn_bWantsAction4: 1 when action 4 is allowed and asked (answer).
void EnemyBrain_fn_bWantsAction4(OBJ_tdst_GameObject* o, int32_t* out, float roll);
// EnemyBrain->fn_bWantsGesture: 1 when a gesture is due (answer).
void EnemyBrain_fn_bWantsGesture(OBJ_tdst_GameObject* o, int32_t* out, float roll);
// EnemyBrain->fn_bWantsTeleport: 1 when a teleport toward the point is wanted (answer).
void EnemyBrain_fn_bWantsTeleport(OBJ_tdst_GameObject* o, int32_t* out, const MATH_tdst_Vector* point, float roll);
// EnemyBrain->fn_bCanSpecialAttack: 1 when a special attack may start (answer).
void EnemyBrain_fn_bCanSpecialAttack(OBJ_tdst_GameObject* o, int32_t* out, float distance, float height, float roll);
// EnemyBrain->fn_bFacingEachOther: 1 when act-ready and facing the target (answer).
void EnemyBrain_fn_bFacingEachOther(OBJ_tdst_GameObject* o, int32_t* out, float distance);
// EnemyBrain->fn_bRecentCharContact: 1 within 1 s of a contact with a character (answer).
void EnemyBrain_fn_bRecentCharContact(OBJ_tdst_GameObject* o, int32_t* out);
// The procedures the decision loops and action tracks call
// EnemyBrain->fn_ClosePendingContact: closes the pending contact.
void EnemyBrain_fn_ClosePendingContact(OBJ_tdst_GameObject* o);
// EnemyBrain->fn_SpecialEndStep: clears bits 0x40000 and 0x8000 of the state flags.
void EnemyBrain_fn_SpecialEndStep(OBJ_tdst_GameObject* o);
// EnemyBrain->fn_StartDeathAction: dispatches the death code and sets its action.
void EnemyBrain_fn_StartDeathAction(OBJ_tdst_GameObject* o, int32_t code);
// EnemyBrain->fn_bIsFlag24Set: 1 when a contact is pending (answer).
void EnemyBrain_fn_bIsFlag24Set(OBJ_tdst_GameObject* o, int32_t* out);
// EnemyBrain->fn_bCanCharge: 1 when a charge at the target is allowed (answer).
void EnemyBrain_fn_bCanCharge(OBJ_tdst_GameObject* o, int32_t* out);
// EnemyBrain->fn_vGetMoveVector: the move vector of the target selection (answer: x, y, z).
void EnemyBrain_fn_vGetMoveVector(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
// EnemyBrain->fn_bDirectorHolds: 1 while the director holds the enemy back (answer).
void EnemyBrain_fn_bDirectorHolds(OBJ_tdst_GameObject* o, int32_t* out);
// EnemyBrain->fn_iFindAction: the code of an action of the kind, -1 for none (answer).
void EnemyBrain_fn_iFindAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t kind);
// EnemyBrain->fn_iChooseNextAction: the next action for the current one (answer; -1 none by default).
void EnemyBrain_fn_iChooseNextAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t mode);
// EnemyBrain->fn_iGetActionCategory: the decision category of a code (answer).
void EnemyBrain_fn_iGetActionCategory(OBJ_tdst_GameObject* o, int32_t* out, int32_t code);

// ------------------------------------------------------------------
// EnemyBrain->fn_bTrailTouches: *out 1 when the trail object's probe meets an obstacle (answer).
void EnemyBrain_fn_bTrailTouches(OBJ_tdst_GameObject* enemy, int32_t* out, OBJ_tdst_GameObject* trail,
                                 const MATH_tdst_Vector* probe);
// EnemyBrain->fn_bHasReinforcements: *out 1 while the enemy's spawner still has a reserve (answer).
void EnemyBrain_fn_bHasReinforcements(OBJ_tdst_GameObject* enemy, int32_t* out);
// EnemyBrain->fn_UpdateEngagedModifiers: the body's modifier flags for the engaged stance.
void EnemyBrain_fn_UpdateEngagedModifiers(OBJ_tdst_GameObject* enemy);

// ------------------------------------------------------------------
// EnemyBrain->fn_SetBodyPalette: sets up the body's palette.
void EnemyBrain_fn_SetBodyPalette(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* body);
// EnemyBrain->fn_ClearHitMarks: clears the hit marks.
void EnemyBrain_fn_ClearHitMarks(OBJ_tdst_GameObject* enemy);

// ------------------------------------------------------------------ director
// The enemy's side of the director's wave attack and fast-forward wake-up.
// EnemyBrain->fn_ResumeAfterFastForward: the actions go on after a blocked spell.
void EnemyBrain_fn_ResumeAfterFastForward(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_bIsReadyForWave, fn_bMayJoinWave: *out 1 when ready / joining (answer).
void EnemyBrain_fn_bIsReadyForWave(OBJ_tdst_GameObject* enemy, int32_t* out);
void EnemyBrain_fn_bMayJoinWave(OBJ_tdst_GameObject* enemy, int32_t* out);
// EnemyBrain->fn_iGetDefenseHelp: starts an attack of the category; *out its answer.
void EnemyBrain_fn_iGetDefenseHelp(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t category);
// EnemyBrain->fn_bIsAttacking, fn_bIsEngaged: *out 1 while attacking / engaged (answer per enemy).
void EnemyBrain_fn_bIsAttacking(OBJ_tdst_GameObject* enemy, int32_t* out);
void EnemyBrain_fn_bIsEngaged(OBJ_tdst_GameObject* enemy, int32_t* out);
// EnemyBrain->fn_ClearAttackFlags, fn_ClearWaveReadiness.
void EnemyBrain_fn_ClearAttackFlags(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_ClearWaveReadiness(OBJ_tdst_GameObject* enemy);
// ------------------------------------------------------------------
// EnemyBrain->fn_ResetWeaponFlag: clears the weapon strike flag.
void EnemyBrain_fn_ResetWeaponFlag(OBJ_tdst_GameObject* enemy);
// ------------------------------------------------------------------
// The interactions' neighbours, built elsewhere.
// EnemyBrain->fn_SpendBlockCost: the block cost taken from the block budget.
void EnemyBrain_fn_SpendBlockCost(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_iChooseReactionAction: *out the next reaction action, -1 none (answer).
void EnemyBrain_fn_iChooseReactionAction(OBJ_tdst_GameObject* enemy, int32_t* out);
// EnemyBrain->fn_ResetBodyState: the alternative body reset or its time noted.
void EnemyBrain_fn_ResetBodyState(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_iChooseWallHitAction: *out the action of a hit against a wall (answer, -1 by default).
void EnemyBrain_fn_iChooseWallHitAction(OBJ_tdst_GameObject* enemy, int32_t* out);
// EnemyBrain->fn_SwitchAllTrails: the motion trails of the three weapons on (1) or off (0).
void EnemyBrain_fn_SwitchAllTrails(OBJ_tdst_GameObject* enemy, int32_t on);
// ------------------------------------------------------------------ teleport and fall
// EnemyBrain->fn_TeleportFlash: the screen flash of a teleport.
void EnemyBrain_fn_TeleportFlash(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_HitTouchingObjects: the falling enemy's hit to the enemies it touches.
void EnemyBrain_fn_HitTouchingObjects(OBJ_tdst_GameObject* enemy);
