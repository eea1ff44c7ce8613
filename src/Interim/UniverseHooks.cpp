#include "Interim/UniverseHooks.h"

#include "Interim/Trace.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

#define HOOK(name) Interim_Trace(#name)

// ------------------------------------------------ animation, modifiers, recorder
bool Interim_gb_Rewinding = false;
void ANI_UpdateWorld(WOR_tdst_World*) { HOOK(ANI_UpdateWorld); }
void ANI_UpdateWorldSkeletons(WOR_tdst_World*) { HOOK(ANI_UpdateWorldSkeletons); }
void ACT_ResetActionState(OBJ_tdst_GameObject*) { HOOK(ACT_ResetActionState); }
bool EventTrackPlayerManager_IsRewinding() { return Interim_gb_Rewinding; }
void EventTrackPlayerManager_ShiftStartTime(int64_t) { HOOK(EventTrackPlayerManager_ShiftStartTime); }
void EventTrackPlayerManager_WorldStep(WOR_tdst_World*) { HOOK(EventTrackPlayerManager_WorldStep); }
void EventTrackPlayerManager_Restart() { HOOK(EventTrackPlayerManager_Restart); }
void EventTrackPlayerManager_StartRecording() { HOOK(EventTrackPlayerManager_StartRecording); }
int Interim_gi_LookAtAllowed = 0;
void ANI_SetLayerTime(ANI_tdst_Layer*, float) { HOOK(ANI_SetLayerTime); }
void ANI_UpdateLayers(OBJ_tdst_GameObject*, ANI_tdst_Data*, ANI_tdst_Layer*) { HOOK(ANI_UpdateLayers); }
void ANI_AdvanceLayer(ANI_tdst_Layer*, OBJ_tdst_GameObject*, ANI_tdst_Data*, float) { HOOK(ANI_AdvanceLayer); }
void ANI_UpdateGroupBones(OBJ_tdst_GameObject*, GRP_tdst_Group*, ANI_tdst_Data*, float, ANI_tdst_Layer*, void*) {
    HOOK(ANI_UpdateGroupBones);
}
void ANI_PublishSecondaryBlend(void*) { HOOK(ANI_PublishSecondaryBlend); }
void ACT_UpdateSecondaryAction(ANI_tdst_SecondaryState*, OBJ_tdst_GameObject*, ANI_tdst_Data*) {
    HOOK(ACT_UpdateSecondaryAction);
}
int ACT_ActionAllowsLookAt(ACT_tdst_ActionKit*, uint32_t) { return Interim_gi_LookAtAllowed; }
void MDF_TwoBoneIKLimited_ApplyGroup(OBJ_tdst_GameObject*, GRP_tdst_Group*) { HOOK(MDF_TwoBoneIKLimited_ApplyGroup); }

// ------------------------------------------------ collision, dynamics, grids
void DYN_UpdateWorld(TAB_tdst_PFTable*) { HOOK(DYN_UpdateWorld); }
void COL_WorldCollisionStep(WOR_tdst_World*) { HOOK(COL_WorldCollisionStep); }
void COL_ZonePass(WOR_tdst_World*) { HOOK(COL_ZonePass); }
void COL_ResolveContacts(WOR_tdst_World*, int) { HOOK(COL_ResolveContacts); }
void COL_SAP_Rebuild(CollisionBroadPhase*, TAB_tdst_PFTable*) { HOOK(COL_SAP_Rebuild); }
void COL_SAP_Reset(WOR_tdst_World*) { HOOK(COL_SAP_Reset); }
void COL_FreeWorldVolumes(void*) { HOOK(COL_FreeWorldVolumes); }
float INT_SegmentPlane(const MATH_tdst_Vector* start, const MATH_tdst_Vector* dir, const INT_tdst_Plane* plane) {
    const float along = plane->f_Nx * dir->x + plane->f_Ny * dir->y + plane->f_Nz * dir->z;
    if (along == 0.0f) return -1.0f;
    const float from = plane->f_Nx * start->x + plane->f_Ny * start->y + plane->f_Nz * start->z;
    const float t = (plane->f_Distance - from) / along;
    return t >= 0.0f && t <= 1.0f ? t : -1.0f;
}

// ------------------------------------------------ graphics
void GFX_CloseModule() { HOOK(GFX_CloseModule); }
void TXO_ResetKeyTable() { HOOK(TXO_ResetKeyTable); }
void MESH_PrepareColors(OBJ_tdst_GameObject*, OBJ_tdst_GameObject** out_reference) {
    HOOK(MESH_PrepareColors);
    if (out_reference) *out_reference = nullptr;
}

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
