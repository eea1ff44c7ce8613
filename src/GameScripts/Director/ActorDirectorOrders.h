#pragma once
// The director's orders to enemies: the order messages of ids 1 (go to a
// node) and 7 (type 2048), the nearest listed actor, and the free points
// around a combat navigation node. Procedures run on the director's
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
