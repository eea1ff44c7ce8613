#include "Interim/UniverseHooks.h"

#include "Interim/Trace.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

#define HOOK(name) Interim_Trace(#name)

// ------------------------------------------------ recorder
void EventTrackPlayerManager_ShiftStartTime(int64_t) { HOOK(EventTrackPlayerManager_ShiftStartTime); }

// ------------------------------------------------ collision, dynamics, grids
void COL_FreeWorldVolumes(void*) { HOOK(COL_FreeWorldVolumes); }

// ------------------------------------------------ graphics
void TXO_ResetKeyTable() { HOOK(TXO_ResetKeyTable); }

// ------------------------------------------------ sound
namespace {
SND_tdst_BankSet g_bank_set = {4, 0};
}  // namespace
void RUXA_SetLanguage(int) { HOOK(RUXA_SetLanguage); }
void RUXA_ResetEmitterSlots() { HOOK(RUXA_ResetEmitterSlots); }
void RUXA_FadeMasterVolume(float, float) { HOOK(RUXA_FadeMasterVolume); }
void MusicManager_Init() { HOOK(MusicManager_Init); }
void CVoiceManager_Reset() { HOOK(CVoiceManager_Reset); }
SND_tdst_BankSet* SND_fn_pRequestBankSetLoad(const char*) {
    HOOK(SND_fn_pRequestBankSetLoad);
    return &g_bank_set;
}
SND_tdst_BankSet* SND_fn_pRequestBankSetUnload(const char*) {
    HOOK(SND_fn_pRequestBankSetUnload);
    return &g_bank_set;
}
void SND_fn_vCommitBankRequests() { HOOK(SND_fn_vCommitBankRequests); }

// ------------------------------------------------ menus
bool ScriptMenuManager_Exists() { return true; }
void ScriptMenuManager_PurgeOwner(uint32_t) { HOOK(ScriptMenuManager_PurgeOwner); }
