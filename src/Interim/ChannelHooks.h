#pragma once
// Interim stand-ins for the procedures of the event-channel models that
// compiled code calls. Each records its call (StandIns.h) and answers what a
// test set, or "nothing done" (0). Each goes when its procedure is built.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------
// EventChannel->fn_bIsBusy of the channel model `model` (its key): *busy 1
// while the channel plays something. The 2500 (0x6400076d), 2400
// (0x64000818) and 2200 (0x640005ee) channels answer for themselves.
void EventChannel_fn_bIsBusy(OBJ_tdst_GameObject* channel, int32_t* busy, uint32_t model);
