#pragma once
// Interim stand-ins for the script function library (the script functions
// over the simulation) as the engine core, the shell and the renderer use
// them; the script function library's issue replaces this file.

#include <cstdint>

// Creates a type-25 graphic effect in the current world's first effect list
// with parameters 25100 = a, 25000 = b, 25001 = c, 25002 = d. No effects
// exist yet: the call is traced, and its arguments and the count of calls kept.
void AI_EvalFunc_GFXType25Create_C(float a, float b, float c, float d);
extern float Interim_gaf_GFXType25Args[4];
extern uint32_t Interim_gul_GFXType25Calls;

// The handler of every script-function id whose group is not built yet:
// stops with a fatal script error naming the id.
struct AI_Node;
AI_Node* AI_EvalFunc_NotBuiltYet(AI_Node* node);
