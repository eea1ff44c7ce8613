#pragma once
// The sound-events modifier's frame work: its lists play when the listener or
// the main actor enters or leaves its zones (zone mode), or by the side of
// the owner's plane the main actor enters on (crossing mode).

#include <cstdint>

struct MDF_tdst_Modifier;
struct MDF_tdst_SoundEvents;
struct MATH_tdst_Vector;

void MDF_SoundEvents_Apply(MDF_tdst_Modifier* m, void* target);
// Plays the exit list of a modifier that is inside (not in crossing mode) and
// clears its inside and side flags: the exit list's result when it played,
// else the flags.
int32_t MDF_SoundEvents_Fire(MDF_tdst_Modifier* m);
// The enter zone's centre in the owner's space; `out` unchanged for a zone
// without shape.
void MDF_SoundEvents_GetZoneCentre(const MDF_tdst_SoundEvents* d, MATH_tdst_Vector* out);
