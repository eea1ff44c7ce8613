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

struct SingleMaterial;
struct MultiMaterial;

// The apply of each mode: 0 the dissolve, 1 the burst, 3 the lit tint.
void MDF_PaletteFx_Apply(MDF_tdst_Modifier* m, void* geometry);
void MDF_PaletteFx_Burst(MDF_tdst_Modifier* m);
void MDF_PaletteFx_LitTint(MDF_tdst_Modifier* m);
// Fades the palette of the sub-material's first-layer texture from the saved
// colours toward a grey tinted by `tint` at factor a (weighted: by each
// colour's alpha with softness c), then has the driver reload it.
void MDF_PaletteFx_FadePalette(SingleMaterial* e, float a, int weighted, float c, const uint32_t* saved,
                               uint32_t tint);
// A copy of the sub-material's palette colours in *out (none without a
// palette); a sub-material asking for a private palette first gets its own
// copy of the texture, which every sub-material of M sharing it then uses.
void MDF_PaletteFx_SavePalette(SingleMaterial* e, MultiMaterial* M, uint32_t** out);
// The glow level v (0-1) as the constant alpha of the glowing sub-materials.
void MDF_PaletteFx_SetGlow(float v, MultiMaterial* M);

void MDF_FillPaletteFxTypeEntries(MDF_tdst_ModifierDesc* table);
