#pragma once
// The director's orders to enemies: the order messages (type 2048) of ids
// 1 (go to a node), 2, 3 (attack a protagonist) and 7, the order an actor is
// given, the step-aside requests to ring holders crowding a point, the
// nearest listed actor, and the free points around a combat navigation node. Procedures run on the director's
// object (the node's procedures on the node); actor arguments are objects
// (null for none); main thread only.

#include <cstdint>

struct AI_Message;
struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Order 1: go to the position (facing the direction) by the node.
void fn_MakeOrderMessage1(OBJ_tdst_GameObject* director, AI_Message* out, const MATH_tdst_Vector* position,
                          const MATH_tdst_Vector* direction, OBJ_tdst_GameObject* node);
void fn_MakeOrderMessage7(OBJ_tdst_GameObject* director, AI_Message* out);
// *out the active member of the protagonist list (1) or the enemy list (2)
// nearest to the actor and closer than the radius; null when none.
void ActorDirector_fn_oFindNearestListedActor(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out,
                                              OBJ_tdst_GameObject* actor, int32_t list, float radius);
// Run on a combat navigation node: a point about the node, reachable from
// it on the grid, at least 2.5 from `from` when one is.
void ActorDirector_fn_vGetCombatNavigationPoint(OBJ_tdst_GameObject* node, MATH_tdst_Vector* out,
                                                const MATH_tdst_Vector* from);
// The farthest point of the grid walk from start toward end (samples every
// 0.75 from 1.5 on) before leaving the grid or meeting a blocked cell;
// start itself when the first sample fails.
void fn_vWalkToReachablePoint(OBJ_tdst_GameObject* node, MATH_tdst_Vector* out, const MATH_tdst_Vector* start,
                              const MATH_tdst_Vector* end);

// Order 2 with the value (an object, or none).
void fn_MakeOrderMessage2(OBJ_tdst_GameObject* director, AI_Message* out, OBJ_tdst_GameObject* value);
// Order 3: attack the protagonist.
void fn_MakeOrderMessage3(OBJ_tdst_GameObject* director, AI_Message* out, OBJ_tdst_GameObject* protagonist);
// The order for the actor: 1 to the node's free combat point (a combat node
// whose fight is on) or to the next node of its network; 2; 3 on the
// nearest actor of list `search` within the radius, else 1; 7. An inactive
// actor, a missing node or next node and an unknown order give an empty
// message.
void ActorDirector_fn_GiveOrder(OBJ_tdst_GameObject* director, AI_Message* out, OBJ_tdst_GameObject* actor,
                                OBJ_tdst_GameObject* node, int32_t search, int32_t order, float radius);
// Sends the message to the actor (one not of type 2048 is reported and
// still sent); no actor: reported, nothing sent.
void ActorDirector_fn_SendOrderMessage(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                       const AI_Message* message);
// Tells the actor at once to step aside to the place, facing the direction
// (type 9345, id 6235).
void fn_SendStepAsideMessage(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor, const MATH_tdst_Vector* place,
                             const MATH_tdst_Vector* facing);
inline void ActorDirector_fn_SendMoveRequest(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor,
                                             const MATH_tdst_Vector* place, const MATH_tdst_Vector* facing) {
    fn_SendStepAsideMessage(director, actor, place, facing);
}
// The holders of the target's ring (but the excluded actor) within the
// radius of the point are sent aside: each to a passable grid cell on the
// circle of that radius about the point, facing the point.
void ActorDirector_fn_vFindFreePlaceNear(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target,
                                         const MATH_tdst_Vector* point, float radius, OBJ_tdst_GameObject* excluded);
// List type 1: every listed enemy gets a message of type 2 with the id and
// parameter; another type is reported.
void ActorDirector_fn_NotifyEnemies(OBJ_tdst_GameObject* director, int32_t parameter, int32_t list_type, int32_t id);
