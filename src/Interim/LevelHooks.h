#pragma once
// Interim stand-ins for the procedures of the level models (interactive
// objects, poles and bars, puzzles and their event objects) that compiled
// code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). Each goes when its procedure is built.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// ------------------------------------------------------------------ hero55loco
// The wake procedure of registered objects: wakes the object when it
// reports itself idle.
void LevelObject_fn_Wake(OBJ_tdst_GameObject* object);

// ------------------------------------------------------------------
// ObjectRegistry->fn_HitObjectsAlongPath: the registered objects of kind 10
// near the segment hear that they were struck. Records the two ends.
void ObjectRegistry_fn_HitObjectsAlongPath(OBJ_tdst_GameObject* registry, const MATH_tdst_Vector* from,
                                           const MATH_tdst_Vector* to);
