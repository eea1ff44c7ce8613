/*
 * Answers that a world is audible for every key, so no caller is told that one is silent.
 */
#include "Interim/SoundHooks.h"

#include <algorithm>

#include "Extern/Ruxa/engine/common/src/sndmaths.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)



int32_t WOR_IsWorldKeyAudible(int32_t) { return 1; }
