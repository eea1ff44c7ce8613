#include "Interim/AnimationHooks.h"

#include "Interim/Trace.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

#define HOOK(name) Interim_Trace(#name)

int32_t Interim_gi_BoneDefaultGeometry = -1;
void ANI_ResetSkeletonBones(OBJ_tdst_GameObject*) { HOOK(ANI_ResetSkeletonBones); }
int32_t ANI_GetBoneDefaultGeometry(OBJ_tdst_GameObject*, int32_t) { return Interim_gi_BoneDefaultGeometry; }
void ANI_ResetAnimation(OBJ_tdst_GameObject*) { HOOK(ANI_ResetAnimation); }

void MDF_FlushPendingList() { HOOK(MDF_FlushPendingList); }
void MDF_DrawMotionTrails() { HOOK(MDF_DrawMotionTrails); }
void MDF_NoiseEffect_DrawQueued() { HOOK(MDF_NoiseEffect_DrawQueued); }

// ------------------------------------------------------------------ modifier chains around drawing

bool Interim_gb_TextureImprintOn = false;
bool MDF_TextureImprint_IsOn() { return Interim_gb_TextureImprintOn; }
void MDF_TextureImprint_Draw(OBJ_tdst_GameObject*, GraphicObject*) { Interim_Trace("MDF_TextureImprint_Draw"); }
