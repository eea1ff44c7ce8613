#pragma once
// Interim stand-ins for the procedures of the enemy models and of the actor
// registry that compiled code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ---------------------------------------------------------------- herotrans54
struct MATH_tdst_Vector;
// Actor_Manager->fno_GetBestActorForMultiTarget: the best actor of a group
// within the cone about the direction and the range, filtered by the mode;
// none (null) when there is none (answer: the actor).
void Actor_Manager_fno_GetBestActorForMultiTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                                  int32_t group, OBJ_tdst_GameObject* searcher,
                                                  OBJ_tdst_GameObject* excluded, const MATH_tdst_Vector* direction,
                                                  float angle, float range, int32_t mode);

// ------------------------------------------------------------------ heromove54
// Actor_Manager->fn_oGetNearestActor: the nearest other actor of group 0 to
// 2 within the range that the actor can reach; none by default.
void Actor_Manager_fn_oGetNearestActor(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out, int32_t group,
                                       OBJ_tdst_GameObject* actor, float range);

// ------------------------------------------------------------------ enemy59a
// EnemyBrain->fn_StartPush: starts the enemy's push-away along the direction
// for the duration at the speed (ignored while a push or a hit reaction
// runs).
void EnemyBrain_fn_StartPush(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* direction, float duration,
                             float speed);
struct AI_Message;
// EnemyBrain->fn_DispatchBehavior: dispatches a code; *out the code now current (the given code unless answered).
void EnemyBrain_fn_DispatchBehavior(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t code);
// EnemyBrain->fn_SetAction: sets the kit action (bit 31 restarts it).
void EnemyBrain_fn_SetAction(OBJ_tdst_GameObject* enemy, int32_t action);
// EnemyBrain->fn_iGetActionCode: *out the registered code of the action number, -1 none.
void EnemyBrain_fn_iGetActionCode(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t action);
// EnemyBrain->fn_StartAction: dispatches and sets an action (restart 0/1, look-up 0/1).
void EnemyBrain_fn_StartAction(OBJ_tdst_GameObject* enemy, int32_t action, int32_t restart, int32_t lookup);
// EnemyBrain->fn_ClassifyFacing: *out the facing class of the enemy about its target.
void EnemyBrain_fn_ClassifyFacing(OBJ_tdst_GameObject* enemy, int32_t* out, const MATH_tdst_Vector* target_sight,
                                  const MATH_tdst_Vector* away);
// EnemyBrain->fn_StampReevaluation: renews the re-evaluation stamp.
void EnemyBrain_fn_StampReevaluation(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_bIsLinkWaiting: *out 1 while the enemy waits on its navigation link.
void EnemyBrain_fn_bIsLinkWaiting(OBJ_tdst_GameObject* enemy, int32_t* out);
// EnemyBrain->fn_ClearTimeSegments: empties the time-factor segments, time factor 1.
void EnemyBrain_fn_ClearTimeSegments(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_ResetBodyEffects: the body's noise effect and modifier flag.
void EnemyBrain_fn_ResetBodyEffects(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_SetNoiseFx: the body's noise-effect parameters of six parts.
void EnemyBrain_fn_SetNoiseFx(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_EndEffectFade: ends the effect fade.
void EnemyBrain_fn_EndEffectFade(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_Unregister: the enemy leaves the director and the registry.
void EnemyBrain_fn_Unregister(OBJ_tdst_GameObject* enemy, int32_t instant);
// EnemyBrain->fn_DestroyAttachedObjects: destroys the objects the enemy made.
void EnemyBrain_fn_DestroyAttachedObjects(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_ClearHitHistory: forgets the actors hit by the current attack.
void EnemyBrain_fn_ClearHitHistory(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_ClearWeaponActive: clears the weapon-active flags.
void EnemyBrain_fn_ClearWeaponActive(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_ResetTimeSegments: empties the segments and pushes (0.1, 1.0).
void EnemyBrain_fn_ResetTimeSegments(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_PushTimeSegment: appends a time-factor segment starting now.
void EnemyBrain_fn_PushTimeSegment(OBJ_tdst_GameObject* enemy, float duration, float factor);
// EnemyBrain->fn_SetSlowFxParams: palette parameters of the body for a slowed time.
void EnemyBrain_fn_SetSlowFxParams(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* body, float duration);
// EnemyBrain->fn_ClearSlowFxParams: palette parameters of the body back to normal.
void EnemyBrain_fn_ClearSlowFxParams(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* body);
// EnemyBrain->fn_vGetBestPosition: *out the best grid position near the object.
void EnemyBrain_fn_vGetBestPosition(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out, OBJ_tdst_GameObject* object);
// EnemyBrain->fn_PrepareHiddenSpawn: prepares a hidden spawn at the start node.
void EnemyBrain_fn_PrepareHiddenSpawn(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_UpdateSelf: refreshes the own position, facing and neighbour cells.
void EnemyBrain_fn_UpdateSelf(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_UpdateTargetData: refreshes the target data for the target (0 none).
void EnemyBrain_fn_UpdateTargetData(OBJ_tdst_GameObject* enemy, uint32_t target);
// EnemyBrain->fn_MarkGridCell: marks the held grid cell.
void EnemyBrain_fn_MarkGridCell(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_RegisterActions: registers the enemy's actions with the action table.
void EnemyBrain_fn_RegisterActions(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_ApplyShapeChannels: copies the pelvis visual onto the shape channels.
void EnemyBrain_fn_ApplyShapeChannels(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* self,
                                      OBJ_tdst_GameObject* pelvis);
// EnemyBrain->fn_iProcessHurtMessage: evaluates a hurt message; *out its outcome.
void EnemyBrain_fn_iProcessHurtMessage(OBJ_tdst_GameObject* enemy, int32_t* out, const AI_Message* message);
// EnemyBrain->fn_ClearWeaponHits: clears the ten weapon hit flags.
void EnemyBrain_fn_ClearWeaponHits(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_OpenWeaponWindows: opens the three weapon windows.
void EnemyBrain_fn_OpenWeaponWindows(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_CloseWeaponWindows: closes the weapon windows.
void EnemyBrain_fn_CloseWeaponWindows(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_iGetWeaponSlot: *out the weapon slot of a message parameter, -1 none.
void EnemyBrain_fn_iGetWeaponSlot(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t parameter);
// EnemyBrain->fn_SetTrailMode: weapon-trail mode of a slot (1 on, 2 off).
void EnemyBrain_fn_SetTrailMode(OBJ_tdst_GameObject* enemy, int32_t slot, int32_t mode);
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
