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
