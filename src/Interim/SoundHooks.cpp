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
