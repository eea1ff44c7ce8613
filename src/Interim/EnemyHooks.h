#pragma once
// Interim stand-ins for the procedures of the enemy models that compiled
// code calls before they are built.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). Each goes when its procedure is built.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ the engagement track
// EnemyBrain->fn_iChooseNextAction: the next action for the current one (answer; -1 none by default).
void EnemyBrain_fn_iChooseNextAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t mode);
