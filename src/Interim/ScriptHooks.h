#pragma once
// Interim stand-ins for the script interpreter and event tracks as the world
// and object code uses them; the interpreter's issue replaces this file.

#include <cstdint>
#include <vector>

struct OBJ_tdst_GameObject;
struct AI_Instance;
struct MATH_tdst_Matrix;


void AI_ObjectRegistryRemove(OBJ_tdst_GameObject* o);

// What the script run-time calls of its later neighbours.
// Object groups and regions: assigns the object's region before its script runs.
void AI_RegionAssign(OBJ_tdst_GameObject* o);
// Modifier chains: freeze and unfreeze the modifiers of an object and its group.
// Display: the cinematic-bar fraction of the current display; without a
// display nothing is set and the getter answers false.
void DSP_SetCinematicBars(float value);
bool DSP_GetCinematicBars(float* out);
