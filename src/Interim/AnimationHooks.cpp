#include "Interim/AnimationHooks.h"

#include "Interim/Trace.h"

// ------------------------------------------------------------------ modifier chains around drawing

void MDF_FurShells_SetParam(MDF_tdst_Modifier*, OBJ_tdst_GameObject*) { Interim_Trace("MDF_FurShells_SetParam"); }
