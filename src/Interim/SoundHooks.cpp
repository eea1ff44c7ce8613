#include "Interim/SoundHooks.h"

#include <algorithm>

#include "Extern/Ruxa/engine/common/src/sndmaths.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)


float Interim_gf_PointDynamicsSum = 0.0f;
float MDF_PointDynamics_SumValue(OBJ_tdst_GameObject*) { return Interim_gf_PointDynamicsSum; }

int32_t WOR_IsWorldKeyAudible(int32_t) { return 1; }
