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
