#pragma once
// The procedures of the hero's model that run on other models' objects and
// use only those objects' variables: the combat manager's drone goals, an
// attack anchor's strike and hover points, and the director's first post
// on the way to a waypoint. Each takes the object it runs on first and
// answers through the pointer that follows. Main thread, script pass.

#include <cstdint>

#include "GameScripts/Director/DroneCombatManagerLayout.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ places
// An attack anchor's variables.
constexpr int32_t AttackAnchor_mv_AttackOffset = 180;
constexpr int32_t AttackAnchor_mao_AttackSlots = 196;  // object[4]: claims, 0 free
constexpr int32_t AttackAnchor_mo_AttackTarget = 316;
constexpr uint32_t AttackAnchor_C_BlockSize = 320;
constexpr int32_t AttackAnchor_C_Slots = 4;

// ------------------------------------------------------------------ procedures
// Spreads the registered drones about the combat centre, stores every
// drone's goal and answers the goal of the drone at list index `asking`
// (the centre for an index outside the list).
void Oskarn_Combat_Manager_fn_vAssignDroneGoals(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out, int32_t asking);
// The anchor's single strike point for the requester, (0, 0, 0) while
// another holds it or when the anchor has no offset.
void AttackAnchor_fn_vGetAttackPoint(OBJ_tdst_GameObject* anchor, MATH_tdst_Vector* out,
                                     OBJ_tdst_GameObject* requester);
// The requester's hover point about the anchor's target, by what the player
// is doing; (0, 0, 0) when every slot is held by others.
void AttackAnchor_fn_vGetHoverPoint(OBJ_tdst_GameObject* anchor, MATH_tdst_Vector* out,
                                    OBJ_tdst_GameObject* requester);
// The first navigation node from the root of the waypoint's network towards
// the waypoint; null without a network or root. The fifth argument is not
// read.
void ActorDirector_fn_oGetNewPost(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out,
                                  OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* waypoint,
                                  const MATH_tdst_Vector* unused);

// The names the manager, the creatures and the director call them by.
inline void Oskarn_Combat_Manager_fn_ComputeFormation(OBJ_tdst_GameObject* manager, MATH_tdst_Vector* out,
                                                      int32_t asking) {
    Oskarn_Combat_Manager_fn_vAssignDroneGoals(manager, out, asking);
}
inline void AttackAnchor_fn_vGetPointForActor(OBJ_tdst_GameObject* anchor, MATH_tdst_Vector* out,
                                              OBJ_tdst_GameObject* requester) {
    AttackAnchor_fn_vGetHoverPoint(anchor, out, requester);
}
inline void ActorDirector_fn_oGetNetworkNextNode(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out,
                                                 OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* waypoint,
                                                 const MATH_tdst_Vector* unused) {
    ActorDirector_fn_oGetNewPost(director, out, actor, waypoint, unused);
}
