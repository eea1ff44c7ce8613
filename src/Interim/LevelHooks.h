#pragma once
// Interim stand-ins for the procedures of the level models (interactive
// objects, poles and bars, puzzles and their event objects) that compiled
// code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

