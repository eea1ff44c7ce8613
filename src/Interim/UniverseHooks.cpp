#include "Interim/UniverseHooks.h"

#include "Interim/Trace.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

#define HOOK(name) Interim_Trace(#name)

// ------------------------------------------------ recorder
void EventTrackPlayerManager_ShiftStartTime(int64_t) { HOOK(EventTrackPlayerManager_ShiftStartTime); }

// ------------------------------------------------ collision, dynamics, grids
void COL_ZonePass(WOR_tdst_World*) { HOOK(COL_ZonePass); }
void COL_ResolveContacts(WOR_tdst_World*, int) { HOOK(COL_ResolveContacts); }
void COL_FreeWorldVolumes(void*) { HOOK(COL_FreeWorldVolumes); }
float INT_SegmentPlane(const MATH_tdst_Vector* start, const MATH_tdst_Vector* dir, const INT_tdst_Plane* plane) {
    const float along = plane->f_Nx * dir->x + plane->f_Ny * dir->y + plane->f_Nz * dir->z;
    if (along == 0.0f) return -1.0f;
    const float from = plane->f_Nx * start->x + plane->f_Ny * start->y + plane->f_Nz * start->z;
    const float t = (plane->f_Distance - from) / along;
    return t >= 0.0f && t <= 1.0f ? t : -1.0f;
}

// ------------------------------------------------ graphics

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
