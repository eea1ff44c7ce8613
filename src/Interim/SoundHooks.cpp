#include "Interim/SoundHooks.h"

#include <algorithm>

#include "Extern/Ruxa/engine/common/src/sndmaths.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)


bool SND_fn_bInitMapMode() {
    HOOK(SND_fn_bInitMapMode);
    return true;
}
bool SND_fn_bUnloadProjectMaps() {
    HOOK(SND_fn_bUnloadProjectMaps);
    return true;
}
void SND_fn_vReloadLocalisedMapData() { HOOK(SND_fn_vReloadLocalisedMapData); }
SND_tdst_BinEvent* SND_fn_pGetMapEvent(int32_t) {
    HOOK(SND_fn_pGetMapEvent);
    return nullptr;
}
SND_tdst_BinRes* SND_fn_pGetMapRes(int32_t) {
    HOOK(SND_fn_pGetMapRes);
    return nullptr;
}
SND_tdst_BinEvent* SND_fn_pFindMapEventByEditorId(uint32_t) {
    HOOK(SND_fn_pFindMapEventByEditorId);
    return nullptr;
}

Interim_tdst_Music Interim_gst_Music;
int MusicManager_PlayStateGet() { return Interim_gst_Music.i_PlayState; }
int32_t MusicManager_CurrentInstanceGet() { return Interim_gst_Music.l_Instance; }
float SND_fn_rQueryObjectInstance(int32_t instance) {
    if (instance == -1) return -1.0f;
    return instance == Interim_gst_Music.l_Instance ? Interim_gst_Music.f_Position : -2.0f;
}

int32_t WOR_IsWorldKeyAudible(int32_t) { return 1; }
bool RUXA_ChangeSubMap(int32_t) { return false; }
