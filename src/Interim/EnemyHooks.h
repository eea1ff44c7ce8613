#pragma once
// Interim stand-ins for the procedures of the enemy models and of the actor
// registry that compiled code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// Actor_Manager->fn_AddActor: adds the actor to the active list of group
// 0 to 2.
void Actor_Manager_fn_AddActor(OBJ_tdst_GameObject* manager, int32_t group, OBJ_tdst_GameObject* actor);
