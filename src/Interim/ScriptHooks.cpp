/*
 * Lets object and script code link and run without these neighbours: only the registry removal
 * leaves a trace.
 */
#include "Interim/ScriptHooks.h"

#include "Interim/Trace.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)

void AI_ObjectRegistryRemove(OBJ_tdst_GameObject*) { HOOK(AI_ObjectRegistryRemove); }

void AI_RegionAssign(OBJ_tdst_GameObject*) {}
void DSP_SetCinematicBars(float) {}
// Leaves the out value untouched, so callers must test the result first.
bool DSP_GetCinematicBars(float*) { return false; }

