#pragma once
// Interim stand-ins for the companion's procedures (and the handling of
// the messages she is sent) that compiled code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ director66
// Nalith->fn_ForgetActor: the companion drops every hold she has on the actor.
void Nalith_fn_ForgetActor(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* actor);

// ------------------------------------------------------------------ flow64d
// Nalith->fn_SetFreeToAct: her active flag (on 1, off 0).
void Nalith_fn_SetFreeToAct(OBJ_tdst_GameObject* companion, int32_t free);
// Nalith->fn_SetCombatAllowed: whether she may fight.
void Nalith_fn_SetCombatAllowed(OBJ_tdst_GameObject* companion, int32_t allowed);
// Nalith->fn_bIsPlaceKept: *out 1 while she keeps her own place (answer).
void Nalith_fn_bIsPlaceKept(OBJ_tdst_GameObject* companion, int32_t* out);
