#pragma once
// The hero's first track each frame: bookkeeping, his message track, the
// stick variables every movement and fighting track reads (magnitudes,
// angles, quarters) and the two time powers of button 4 (a tap slows time,
// a press held 0.3 s rewinds it); with the track that re-applies his derived
// state after a rewind.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Track 0 of the hero: 1000, or the message track's code when that is not
// 1000.
int32_t Tarvo_trk_InputAndTimePowers();
// Bound by the model's data; re-applies zones, climb and hang kits and the
// weapon switches after a rewind. 1000.
int32_t Tarvo_trk_RestoreAfterRewind();
// Per-frame diagnostic: counts frames; its reports go to the empty hook.
void Tarvo_fn_DebugHierarchyCheck(OBJ_tdst_GameObject* o);

namespace tarvo {
// The stick quarter after one frame at `angle` (radians against the sight):
// 1 front, 2 back, 3 and 4 the sides; a quarter is only left when another
// quarter's band is reached, so `current` comes back inside the boundaries.
int32_t NextStickQuarter(int32_t current, float angle);
// The pad's stick as the hero reads it: negated, a component that is not a
// number taken as 0, and no longer than 1 (*magnitude its length).
MATH_tdst_Vector StickFromPad(const MATH_tdst_Vector& pad, float* magnitude);
}  // namespace tarvo
