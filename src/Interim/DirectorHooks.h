#pragma once
// Interim stand-ins for the procedures of the actor director that compiled
// code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ActorDirector->fn_bAddActor: adds an actor of type 1 or 2 to the
// director; *added 1 on success.
void ActorDirector_fn_bAddActor(OBJ_tdst_GameObject* director, int32_t* added, int32_t type,
                                OBJ_tdst_GameObject* actor);

// ---- heropad54: the hero's time powers, button codes and power state
// ActorDirector->fn_fGetTimeEffect: *level of the running time effect (0 none).
void ActorDirector_fn_fGetTimeEffect(OBJ_tdst_GameObject* director, float* level);
// ActorDirector->fn_SetTimeEffect: stores the owner and level of the running time effect.
void ActorDirector_fn_SetTimeEffect(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* owner, int32_t level);
// ActorDirector->fn_SetFastForwardTurnOff: 0 wakes the actors of its lists.
void ActorDirector_fn_SetFastForwardTurnOff(OBJ_tdst_GameObject* director, int32_t value);
// ActorDirector->fn_bIsActionBlocked: *blocked 1 while actions are blocked.
void ActorDirector_fn_bIsActionBlocked(OBJ_tdst_GameObject* director, int32_t* blocked);

// ------------------------------------------------------------------ heromove54
// ActorDirector->fn_iGetCombatEnemyCount: how many enemies fight now.
void ActorDirector_fn_iGetCombatEnemyCount(OBJ_tdst_GameObject* director, int32_t* count);
