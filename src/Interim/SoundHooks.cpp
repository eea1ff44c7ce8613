#include "Interim/SoundHooks.h"

#include "Extern/Ruxa/engine/common/src/sndmaths.h"
#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Interim/Trace.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/Renderers/RDSound3D/RDSound3D.h"
#include <list>
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)

void RUXA_ForgetObject(OBJ_tdst_GameObject*, int) { HOOK(RUXA_ForgetObject); }

void RUXA_FreeObjectSoundRecord(OBJ_tdst_SoundParams** record) {
    OBJ_Free(*record);
    *record = nullptr;
}

void CVoiceManager_RemoveObject(OBJ_tdst_GameObject*) { HOOK(CVoiceManager_RemoveObject); }

void SND_fn_vSetBankSets(const uint32_t*) { HOOK(SND_fn_vSetBankSets); }
void SND_fn_vFreeBankSets() { HOOK(SND_fn_vFreeBankSets); }
bool SND_fn_bInitBankMode() {
    HOOK(SND_fn_bInitBankMode);
    return true;
}
bool SND_fn_bInitMapMode() {
    HOOK(SND_fn_bInitMapMode);
    return true;
}
bool SND_fn_bUnloadProjectMaps() {
    HOOK(SND_fn_bUnloadProjectMaps);
    return true;
}
bool SND_fn_bUnloadProjectBanks() {
    HOOK(SND_fn_bUnloadProjectBanks);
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
SND_tdst_BinEvent* SND_fn_pGetLoadingBankEvent(int32_t) {
    HOOK(SND_fn_pGetLoadingBankEvent);
    return nullptr;
}
SND_tdst_BinRes* SND_fn_pGetLoadingBankRes(int32_t) {
    HOOK(SND_fn_pGetLoadingBankRes);
    return nullptr;
}
SND_tdst_BinEvent* SND_fn_pFindMapEventByEditorId(uint32_t) {
    HOOK(SND_fn_pFindMapEventByEditorId);
    return nullptr;
}
SND_tdst_BinEvent* SND_fn_pFindBankEventByEditorId(uint32_t) {
    HOOK(SND_fn_pFindBankEventByEditorId);
    return nullptr;
}
SND_tdst_BinRes* SND_fn_pFindBankResByEditorId(uint32_t) {
    HOOK(SND_fn_pFindBankResByEditorId);
    return nullptr;
}
bool SND_fn_bSetProjectMode(uint32_t, const void*, const void*) {
    HOOK(SND_fn_bSetProjectMode);
    return true;
}
int32_t SND_fn_bOnProjectLoadedTool() {
    HOOK(SND_fn_bOnProjectLoadedTool);
    return 1;
}
void SND_fn_vOnProjectUnloadedTool() { HOOK(SND_fn_vOnProjectUnloadedTool); }
void SND_fn_vInitMttChannelStateTool(uint32_t* state) {
    HOOK(SND_fn_vInitMttChannelStateTool);
    state[0] = state[1] = 0;
}
void SND_fn_vReleaseMttChannelStateTool(uint32_t* state) {
    HOOK(SND_fn_vReleaseMttChannelStateTool);
    state[0] = state[1] = 0;
}
void SND_fn_vSetDefaultRollOffParams(float dist_satur, float clamp, float transit_linear, float dist_inaudible) {
    HOOK(SND_fn_vSetDefaultRollOffParams);
    if (!(dist_satur > 0.0f)) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "DistSatur must be greater than 0.");
        return;
    }
    if (transit_linear != -1.0f && dist_inaudible != -1.0f && dist_inaudible < transit_linear) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "DistInaudible must be greater than TransitLinear.");
        return;
    }
    auto real = [](float v) { return v == -1.0f ? SndReal{-1} : static_cast<SndReal>(v * 65536.0f); };
    SND_tdst_RollOff r{real(dist_satur), real(clamp), real(transit_linear), real(dist_inaudible)};
    SND_fn_vSetDefaultRollOff(&r);
}

int32_t (*Interim_gpfn_IsSampleLooping)(const SND_tdst_BinRes* resource) = nullptr;

int32_t SND_fn_lIsSampleLoopingTool(const SND_tdst_BinRes* resource) {
    HOOK(SND_fn_lIsSampleLoopingTool);
    return Interim_gpfn_IsSampleLooping ? Interim_gpfn_IsSampleLooping(resource) : 0;
}

int32_t SND_fn_bResourceToolTrue(const SND_tdst_BinRes*) {
    HOOK(SND_fn_bResourceToolTrue);
    return 1;
}

void RDSound3D_UpdateVoices(RDSound3D*) { HOOK(RDSound3D_UpdateVoices); }
void RDSound3D_StartWaitingVoices(RDSound3D*) { HOOK(RDSound3D_StartWaitingVoices); }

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

int32_t Interim_gl_PanMode = 0;

int32_t SND_fn_lGetPanMode() { return Interim_gl_PanMode; }

SndReal SND_fn_lGetRendererLatency() {
    return RDSound3D_gpoInstance ? RDSound3D_gpoInstance->GetLatency() : 0;
}

SndReal SND_fn_lGetDecodeAheadTime() {
    return RDSound3D_gpoInstance ? RDSound3D_gpoInstance->GetDecodeAheadTime() : SndRealFrom(0.4);
}

namespace {
struct DeferredCall {
    void (*function)(void*);
    void* argument;
};
std::list<DeferredCall>& DeferredQueue() {
    static std::list<DeferredCall> queue;
    return queue;
}
}  // namespace

void SND_fn_vQueueDeferredCall(void (*function)(void*), void* argument) {
    HOOK(SND_fn_vQueueDeferredCall);
    DeferredQueue().push_back({function, argument});
}

void SND_fn_vCancelDeferredCalls(void* argument) {
    HOOK(SND_fn_vCancelDeferredCalls);
    DeferredQueue().remove_if([argument](const DeferredCall& c) { return c.argument == argument; });
}

// Calls queued while the queue runs are run in the same flush.
void SND_fn_vFlushDeferredCalls() {
    HOOK(SND_fn_vFlushDeferredCalls);
    if (DeferredQueue().empty()) return;
    SND_fn_vEnterCriticalSectionThreadSnd_();
    while (!DeferredQueue().empty()) {
        DeferredCall c = DeferredQueue().front();
        DeferredQueue().pop_front();
        c.function(c.argument);
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
}

bool SND_fn_bInitMallocSnd() {
    HOOK(SND_fn_bInitMallocSnd);
    return true;
}

uint32_t RUXA_gb_PlayGate = 1;
void RUXA_StopEffectsAfterRewind() { Interim_Trace("RUXA_StopEffectsAfterRewind"); }
void CVoiceManager_ResyncAfterRewind() { Interim_Trace("CVoiceManager_ResyncAfterRewind"); }
void MusicManager_EnsureStatePlaying() { Interim_Trace("MusicManager_EnsureStatePlaying"); }
