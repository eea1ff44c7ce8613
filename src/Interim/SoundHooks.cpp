#include "Interim/SoundHooks.h"

#include "Extern/Ruxa/engine/common/src/sndmaths.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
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
bool RUXA_gb_UseEditorIds = false;
Interim_tdst_VoiceBank Interim_gast_VoiceBanks[19];
uint32_t Interim_gul_VoiceBankCount = 0;

void CVoiceManager_AddBank(OBJ_tdst_GameObject* o, uint32_t bank, uint32_t count, const uint32_t*, int resident) {
    HOOK(CVoiceManager_AddBank);
    if (Interim_gul_VoiceBankCount >= 19) return;
    Interim_gast_VoiceBanks[Interim_gul_VoiceBankCount++] = {o, bank, count, resident};
}

void CVoiceManager_RemoveBank(uint32_t bank) {
    HOOK(CVoiceManager_RemoveBank);
    for (uint32_t i = 0; i < Interim_gul_VoiceBankCount; ++i) {
        if (Interim_gast_VoiceBanks[i].ul_Bank != bank) continue;
        Interim_gast_VoiceBanks[i] = Interim_gast_VoiceBanks[--Interim_gul_VoiceBankCount];
        return;
    }
}

Interim_tdst_Music Interim_gst_Music;
int MusicManager_PlayStateGet() { return Interim_gst_Music.i_PlayState; }
int32_t MusicManager_CurrentInstanceGet() { return Interim_gst_Music.l_Instance; }
float SND_fn_rQueryObjectInstance(int32_t instance) {
    if (instance == -1) return -1.0f;
    return instance == Interim_gst_Music.l_Instance ? Interim_gst_Music.f_Position : -2.0f;
}

uint32_t RUXA_gb_PlayGate = 1;
void RUXA_StopEffectsAfterRewind() { Interim_Trace("RUXA_StopEffectsAfterRewind"); }
void CVoiceManager_ResyncAfterRewind() { Interim_Trace("CVoiceManager_ResyncAfterRewind"); }
void MusicManager_EnsureStatePlaying() { Interim_Trace("MusicManager_EnsureStatePlaying"); }

RUXA_tdst_EmitterSlot* RUXA_GetEmitterSlots() { return nullptr; }
int32_t RUXA_UpdateEmitterSlot(RUXA_tdst_EmitterSlot*, uint32_t, OBJ_tdst_GameObject*, const MATH_tdst_Vector*) {
    Interim_Trace("RUXA_UpdateEmitterSlot");
    return 1;
}
