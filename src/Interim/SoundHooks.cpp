#include "Interim/SoundHooks.h"

#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)

void RUXA_ForgetObject(OBJ_tdst_GameObject*, int) { HOOK(RUXA_ForgetObject); }

void RUXA_FreeObjectSoundRecord(OBJ_tdst_SoundParams** record) {
    OBJ_Free(*record);
    *record = nullptr;
}

void CVoiceManager_RemoveObject(OBJ_tdst_GameObject*) { HOOK(CVoiceManager_RemoveObject); }

uint32_t SND_fn_hGetSoundEventHandleFromEditorId(uint32_t) {
    HOOK(SND_fn_hGetSoundEventHandleFromEditorId);
    return 0;
}
