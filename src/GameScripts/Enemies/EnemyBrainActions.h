#pragma once
// The enemy's action list (the codes under which its kit's actions are
// registered), its attack history, and the look-ups and fixed pickers over
// them. Compiled-procedure form: the enemy's object first, results through
// pointers.

#include <cstdint>

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------ action list
void EnemyBrain_fn_BuildActionList(OBJ_tdst_GameObject* o);
// The set-up's registration of the enemy's actions is that list.
inline void EnemyBrain_fn_RegisterActions(OBJ_tdst_GameObject* o) { EnemyBrain_fn_BuildActionList(o); }
// A full list (220 codes) keeps what it has.
void EnemyBrain_fn_AddActionListEntry(OBJ_tdst_GameObject* o, int32_t code);
void EnemyBrain_fn_ClearAttackHistory(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_AddAttackHistory(OBJ_tdst_GameObject* o, int32_t action);
void EnemyBrain_fn_iGetAttackFlags(OBJ_tdst_GameObject* o, int32_t* out, int32_t action);

// ------------------------------------------------------------ look-ups
// The registered code of an action number, -1 when none.
void EnemyBrain_fn_iGetActionCode(OBJ_tdst_GameObject* o, int32_t* out, int32_t action);
// The same look-up under the name the engagement track uses.
inline void EnemyBrain_fn_iFindAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t kind) {
    EnemyBrain_fn_iGetActionCode(o, out, kind);
}
void EnemyBrain_fn_bIsAttackAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action);
void EnemyBrain_fn_bIsHurtAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action);
void EnemyBrain_fn_bIsWaitAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action);
inline void EnemyBrain_fn_bIsIdleAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action) {
    EnemyBrain_fn_bIsWaitAction(o, out, action);
}
void EnemyBrain_fn_bIsLockedAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action);
void EnemyBrain_fn_iGetFollowUpAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t action);
void EnemyBrain_fn_fGetAttackLayoutValue(OBJ_tdst_GameObject* o, float* out, int32_t action);

// ------------------------------------------------------------ fixed pickers
void EnemyBrain_fn_iGetGestureAction(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetAction4(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetBlockAction(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetVictoryAction(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetTeleportAction(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetAction51(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetFallAction(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetEvadeAction(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iKeepAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t code);
void EnemyBrain_fn_iGetAttackMask(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iChooseStaggerAction(OBJ_tdst_GameObject* o, int32_t* out);
// The same choice when a wall attack is taken.
inline void EnemyBrain_fn_iChooseWallHitAction(OBJ_tdst_GameObject* o, int32_t* out) {
    EnemyBrain_fn_iChooseStaggerAction(o, out);
}
void EnemyBrain_fn_iGetKnockdownAction(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_iGetBlockDirectionAction(OBJ_tdst_GameObject* o, int32_t* out);

namespace ebd {
// The same tests on the running instance (no context switch), for the
// decision code of the model.
int32_t CodeOf(int32_t action);
bool IsAttack(int32_t action);
bool IsHurt(int32_t action);
bool IsWait(int32_t action);
bool IsLocked(int32_t action);
int32_t AttackFlags(int32_t action);
float AttackLayoutValue(int32_t action);
}  // namespace ebd
