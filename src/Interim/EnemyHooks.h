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
// EnemyBrain->fn_CheckTrailMessages: reports inconsistent trail messages.
void EnemyBrain_fn_CheckTrailMessages(OBJ_tdst_GameObject* enemy, int32_t id);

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
// EnemyBrain->fn_bCanCharge: 1 when a charge at the target is allowed (answer).
void EnemyBrain_fn_bCanCharge(OBJ_tdst_GameObject* o, int32_t* out);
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
// EnemyBrain->fn_SwitchAllTrails: the motion trails of the three weapons on (1) or off (0).
void EnemyBrain_fn_SwitchAllTrails(OBJ_tdst_GameObject* enemy, int32_t on);
// ------------------------------------------------------------------ teleport and fall
// EnemyBrain->fn_TeleportFlash: the screen flash of a teleport.
void EnemyBrain_fn_TeleportFlash(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_HitTouchingObjects: the falling enemy's hit to the enemies it touches.
void EnemyBrain_fn_HitTouchingObjects(OBJ_tdst_GameObject* enemy);
