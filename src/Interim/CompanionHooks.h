#pragma once
// Interim stand-ins for the companion's procedures (and the handling of
// the messages she is sent) that compiled code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// *out 1 when an interaction started.
void Nalith_fn_bStartInteraction(OBJ_tdst_GameObject* companion, int32_t* out);
