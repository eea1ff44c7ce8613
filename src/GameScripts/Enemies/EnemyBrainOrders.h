#pragma once
// The enemy brain's combat orders: script messages of type 2048 (id 1 go to
// a navigation node, 2 attack the target, 3 engage an actor; 4 and 5 are
// queued too) kept in a queue of five, then pending, current and previous.
// Applying an order puts its track on track 4 and clears track 2. Also the
// spawner's start message, the navigation links and the zones. Procedures
// take the enemy's object first and run on it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_Message;

// The order kind the enemy may ask for (0: none allowed).
void EnemyBrain_fn_iCheckOrderKind(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t requested);
// The order of the allowed kind; a cleared message when none is built.
void EnemyBrain_fn_BuildOrderMessage(OBJ_tdst_GameObject* enemy, AI_Message* out, int32_t requested);
void EnemyBrain_fn_QueueOrder(OBJ_tdst_GameObject* enemy, const AI_Message* message);
void EnemyBrain_fn_bReplaceQueuedOrder(OBJ_tdst_GameObject* enemy, int32_t* out, const AI_Message* message);
void EnemyBrain_fn_TakeNextOrder(OBJ_tdst_GameObject* enemy, int32_t force, int32_t above_current);
void EnemyBrain_fn_PromotePendingOrder(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_ApplyOrder(OBJ_tdst_GameObject* enemy, const AI_Message* message);
void EnemyBrain_fn_RestoreOrderTrack(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_bHasPendingOrder(OBJ_tdst_GameObject* enemy, int32_t* out);
void EnemyBrain_fn_bHasCurrentOrder(OBJ_tdst_GameObject* enemy, int32_t* out);
void EnemyBrain_fn_ProcessSpawnerMessage(OBJ_tdst_GameObject* enemy, const AI_Message* message);
// Takes the navigation link between two nodes (references as kept).
void EnemyBrain_fn_SetNavigationLink(OBJ_tdst_GameObject* enemy, uint32_t from, uint32_t to);
void EnemyBrain_fn_EnterZone(OBJ_tdst_GameObject* enemy, uint32_t zone_key);
void EnemyBrain_fn_LeaveZone(OBJ_tdst_GameObject* enemy, uint32_t zone_key);
// Being held by another actor (message 527) and let go (528) is entering and
// leaving the zone of the hold id the spawner gave.
inline void EnemyBrain_fn_HoldByActor(OBJ_tdst_GameObject* enemy, int32_t id) {
    EnemyBrain_fn_EnterZone(enemy, static_cast<uint32_t>(id));
}
inline void EnemyBrain_fn_ReleaseByActor(OBJ_tdst_GameObject* enemy, int32_t id) {
    EnemyBrain_fn_LeaveZone(enemy, static_cast<uint32_t>(id));
}
