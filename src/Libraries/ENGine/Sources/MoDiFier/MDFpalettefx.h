#pragma once
// The colour-effect modifier's script-facing operations (keyed parameters,
// option bits, variant, target, triggers), its reinit, the graph of tracks
// its dissolve runs over the owner's attached matrices, and the glow pulse.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

// The object's type-28 modifier whose key matches; none without one.
MDF_tdst_Modifier* MDF_PaletteFx_Find(OBJ_tdst_GameObject* o, uint32_t key);
// Keyed parameters of a dissolve (mode 0): 0 main duration, 1 end duration,
// 2 palette fade, 3 palette hold, 4 spare duration, 6 fade-out, 7 glow speed,
// 8 glow amplitude, 9 glow phase offset, 10 fade-in, 11 palette ratio. Other
// numbers and other modes are ignored (read as 0).
void MDF_PaletteFx_SetParam(MDF_tdst_PaletteFx* d, int32_t param, float value);
float MDF_PaletteFx_GetParam(const MDF_tdst_PaletteFx* d, int32_t param);
void MDF_PaletteFx_SetVariant(MDF_tdst_PaletteFx* d, uint32_t variant);
// Switch 0: option bit 1 (alpha-weighted fade), 1: bit 3, 2: bit 0.
void MDF_PaletteFx_SetFlags(MDF_tdst_PaletteFx* d, int32_t which, int32_t on);
void MDF_PaletteFx_SetTargetObject(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* target);
void MDF_PaletteFx_SetTargetMatrix(MDF_tdst_PaletteFx* d, const MATH_tdst_Matrix* matrix);
// Mode 0: 0 main start, 1 palette start, 2 fade-out, 3 fade-in, 4 palette
// fade-back; mode 1: any value fires the burst.
void MDF_PaletteFx_Trigger(MDF_tdst_PaletteFx* d, int32_t which);
void MDF_PaletteFx_Reinit(MDF_tdst_Modifier* m);

// Track graph of a dissolve, over the attached matrices of `o`.
void MDF_PaletteFx_StartTrack(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* o, uint32_t track, uint32_t slot);
void MDF_PaletteFx_AdvanceTracks(MDF_tdst_PaletteFx* d, OBJ_tdst_GameObject* o, float time);
// One step of the glow pulse with the fade weight w.
void MDF_PaletteFx_StepGlow(MDF_tdst_PaletteFx* d, float dt, float w);

void MDF_FillPaletteFxTypeEntries(MDF_tdst_ModifierDesc* table);
