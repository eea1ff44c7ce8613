#include "Interim/AnimationHooks.h"

#include "Interim/Trace.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

#define HOOK(name) Interim_Trace(#name)

int32_t Interim_gi_BoneDefaultGeometry = -1;
void ANI_ResetSkeletonBones(OBJ_tdst_GameObject*) { HOOK(ANI_ResetSkeletonBones); }
int32_t ANI_GetBoneDefaultGeometry(OBJ_tdst_GameObject*, int32_t) { return Interim_gi_BoneDefaultGeometry; }
void ANI_ResetAnimation(OBJ_tdst_GameObject*) { HOOK(ANI_ResetAnimation); }


// ------------------------------------------------------------------ modifier chains around drawing

void MDF_FurShells_SetParam(MDF_tdst_Modifier*, OBJ_tdst_GameObject*) { Interim_Trace("MDF_FurShells_SetParam"); }
