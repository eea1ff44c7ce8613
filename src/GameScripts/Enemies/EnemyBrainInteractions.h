#pragma once
// What other actors do to an enemy through the director's interactions: a
// counter, a walling attack, the retrieve of a downed or standing enemy with
// its request, cancels and finish, the frozen status and the step aside; and
// the enemy's own answers of defence: the block, the pause of its defence,
// an action forced on it and the test of a defending action.

#include <cstdint>

struct OBJ_tdst_GameObject;

// The interaction numbers every actor model answers.
enum : int32_t {
    EnemyBrain_C_Interaction_Counter = 1,
    EnemyBrain_C_Interaction_WallingAttack = 2,
    EnemyBrain_C_Interaction_Retrieve = 3,
    EnemyBrain_C_Interaction_RetrieveRequest = 4,
    EnemyBrain_C_Interaction_RetrieveCancel = 5,
    EnemyBrain_C_Interaction_FrozenStatus = 6,
    EnemyBrain_C_Interaction_RetrieveStanding = 7,
    EnemyBrain_C_Interaction_RetrieveStandingCancel = 8,
};

// *out 1 when the enemy takes the interaction of the number from the actor.
void EnemyBrain_fn_iActionInteraction(OBJ_tdst_GameObject* o, int32_t* out, OBJ_tdst_GameObject* actor,
                                      int32_t number);
// The counter action the enemy's reactions choose, played at once.
void EnemyBrain_fn_StartCounter(OBJ_tdst_GameObject* o);
// *out the counter: the first of the enemy's counter attacks (bit 0x200)
// that reaches the target, chosen as the hurt handling chooses it; -1 none.
void EnemyBrain_fn_iChooseReactionAction(OBJ_tdst_GameObject* o, int32_t* out);
// Evades a wall attack while it may, else gives in; *out 1.
void EnemyBrain_fn_iAnswerWallAttack(OBJ_tdst_GameObject* o, int32_t* out);
void EnemyBrain_fn_StartGroundRetrieve(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_StartStandingRetrieve(OBJ_tdst_GameObject* o);
// *out 1 when a defending enemy steps aside.
void EnemyBrain_fn_bStepAside(OBJ_tdst_GameObject* o, int32_t* out);
// *out 1 when a living enemy can engage its target.
void EnemyBrain_fn_bCanBeEngaged(OBJ_tdst_GameObject* o, int32_t* out);

// Blocks: its block action and the block item of the blow's kind, turned to
// the target.
void EnemyBrain_fn_StartBlock(OBJ_tdst_GameObject* o);
// The block's cost (100) taken from the block roll, not below 0.
void EnemyBrain_fn_SpendBlockCost(OBJ_tdst_GameObject* o);
// No block, hits or evasions counted; the defence waits the duration.
void EnemyBrain_fn_PauseDefense(OBJ_tdst_GameObject* o, float duration);
// Starts an attack whose bits hold all of `bits` and that reaches the
// target, as help to a defence; *out 1 when one was started.
void EnemyBrain_fn_iGetDefenseHelp(OBJ_tdst_GameObject* o, int32_t* out, int32_t bits);
// Arms one hit mark for the next hurt action (each hurt message arms it).
void EnemyBrain_fn_SetHitMarkPending(OBJ_tdst_GameObject* o);
void EnemyBrain_fn_ClearHitCount(OBJ_tdst_GameObject* o);
// *out 1 once the unanswered hits reached the stagger count.
void EnemyBrain_fn_bHitsReached(OBJ_tdst_GameObject* o, int32_t* out);
// *out 1 when the enemy may come to the help of a defence now.
void EnemyBrain_fn_bCanBeHelped(OBJ_tdst_GameObject* o, int32_t* out);
// The director's names of the defence-help procedures.
inline void EnemyBrain_fn_bIsReadyForWave(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bHitsReached(o, out); }
inline void EnemyBrain_fn_bMayJoinWave(OBJ_tdst_GameObject* o, int32_t* out) { EnemyBrain_fn_bCanBeHelped(o, out); }
inline void EnemyBrain_fn_ClearWaveReadiness(OBJ_tdst_GameObject* o) { EnemyBrain_fn_ClearHitCount(o); }
// Plays the action and takes the enemy's life.
void EnemyBrain_fn_ForceAction(OBJ_tdst_GameObject* o, int32_t action);
// *out 1 while the enemy's action is one of defence.
void EnemyBrain_fn_bIsDefending(OBJ_tdst_GameObject* o, int32_t* out, float unused = 0.0f);
