#pragma once
// Interim stand-ins for the procedures of the level models (interactive
// objects, poles and bars, puzzles and their event objects) that compiled
// code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;


// ---- heropad54: the hero's near-active-object query
// ObjectRegistry->fn_oFindBest: *best the best registered object of the kind
// that passes the filters (null for none).
void ObjectRegistry_fn_oFindBest(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject** best, int32_t filters,
                                 int32_t kind, const MATH_tdst_Vector* position, const MATH_tdst_Vector* direction,
                                 float distance, float cosine, float height_min, float height_max);
// fn_fGetObjectState of a level object: *state its float state value.
void LevelObject_fn_fGetObjectState(OBJ_tdst_GameObject* object, float* state);
