#pragma once
// Interim stand-ins for the hero's own procedures and tracks that later issues
// build: a procedure answers "nothing started" (0), a track hands the
// hero back to movement, so that the game never sticks on one.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

