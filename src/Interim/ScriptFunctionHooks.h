#pragma once
// Interim stand-ins for the script function library (the script functions
// over the simulation) as the engine core, the shell and the renderer use
// them; the script function library's issue replaces this file.

#include <cstdint>


// The handler of every script-function id whose group is not built yet:
// stops with a fatal script error naming the id.
struct AI_Node;
AI_Node* AI_EvalFunc_NotBuiltYet(AI_Node* node);
