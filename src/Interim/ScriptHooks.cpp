#include "Interim/ScriptHooks.h"

#include "Interim/Trace.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)

void AI_ObjectRegistryRemove(OBJ_tdst_GameObject*) { HOOK(AI_ObjectRegistryRemove); }

void EVE_TrackListAttach(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m) {
    MATH_tdst_Matrix copy = *m;  // the source may move when the block grows
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix))
        OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_ExtraMatrix, 0xFFFFFFFFu);
    *OBJ_GetSecondMatrix(o) = copy;
}

void AI_RegionAssign(OBJ_tdst_GameObject*) {}
void EVE_ClearTrackContext() {}
uint32_t EVE_GetPlayedEventData() { return 0; }
void DSP_SetCinematicBars(float) {}
bool DSP_GetCinematicBars(float*) { return false; }
