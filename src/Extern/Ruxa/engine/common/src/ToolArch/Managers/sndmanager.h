#pragma once
// The sound manager: the output chain (renderer, master resampler, mixer), one
// record per playing instance of a sample, multitrack or silence, the choice
// between hardware and software voices, the output mode and the deferred-call
// queue that carries notices raised inside the mix to the engine's side. Also
// the composite resource types (sequence, switch, random, theme, multi-layer)
// with their type handlers. Manager operations run under the tool lock.

#include <cstdint>

#include "../../sndparams.h"
#include "../../sndres.h"
#include "../../sndvoicepri.h"
#include "../AudioStage.h"

class MixerSource;
class Resampler;
class SoundRenderer;
class SoundVoice;

// One playing instance of a sample, multitrack or silence.
struct SND_tdst_ToolVoice {
    uint32_t ulKind;      // 0 software voice, 1 looping voice, 2 transition voice
    uint32_t ulSoftware;  // 1 software, 0 hardware
    intptr_t hStarted;    // software: started flag; hardware: the managed voice (-1 none)
    uint32_t ulPaused;
    SoundVoice* pVoice;
    int32_t lMixerHandle;
    void* pTag;  // a transition voice's owner: the argument of its notices
    SND_tdst_ToolVoice* pNext;
    SND_tdst_ToolVoice* pPrevious;
    void* pList;
};

class SoundManager {
public:
    SND_tdst_VoicePriorityManager m_stVoices{};
    SND_tdst_VoiceOperations m_stHardOps{};
    int32_t m_lMasterHandle = -1;
    MixerSource* m_poMixer = nullptr;
    Resampler* m_poMasterResampler = nullptr;
    uint32_t m_ulRate = 0;
    SoundFormat m_stFormat{};
    SND_tdst_ToolVoice* m_pFirst = nullptr;
    SND_tdst_ToolVoice* m_pLast = nullptr;
    uint32_t m_ulCount = 0;
};

struct RDSound3D_Settings;

int32_t SND_fn_lCreateManager(SoundManager** out, const SoundFormat* format, const RDSound3D_Settings* settings);
void SND_fn_vDestroyManager(SoundManager** manager);
bool SND_fn_bOnProjectLoaded();
void SND_fn_vOnProjectUnloaded();
void SND_fn_vSynchroManager();
bool SND_fn_bSetOutputMode(int32_t mode);
bool SND_fn_bApplyOutputMode(int32_t mode);
int32_t SND_fn_lGetRequestedOutputMode();
int32_t SND_fn_lGetPanMode();
SndReal SND_fn_lGetRendererLatency();
SndReal SND_fn_lGetDecodeAheadTime();
SoundRenderer* SND_fn_pGetManagerRenderer();

void SND_fn_vSetRollOffManager(const SND_tdst_RollOff* roll_off);
void SND_fn_vSetDopplerManager(SndReal factor);
void SND_fn_vActivateListenerManager(const void* record);
void SND_fn_vSetListenerManager(const void* record);
void SND_fn_vDeactivateListenerManager();
bool SND_fn_bSetToolEffect(uint32_t id);
bool SND_fn_bIsProjectSupported(const void* record);
bool SND_fn_bIsEaxCompatible();
bool SND_fn_bEnableEax(bool on);

// Instances of samples, multitracks and silences (null records give defaults).
intptr_t SND_fn_hPlayResource(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params, int32_t priority);
void SND_fn_vPauseToolVoice(SND_tdst_ToolVoice* record);
void SND_fn_vResumeToolVoice(SND_tdst_ToolVoice* record);
SndReal SND_fn_lGetToolVoicePosition(SND_tdst_ToolVoice* record);
int32_t SND_fn_bIsToolVoicePlaying(SND_tdst_ToolVoice* record);
int32_t SND_fn_bIsSoftVoicePlaying(SND_tdst_ToolVoice* record);
int32_t SND_fn_bUpdateToolVoice(SND_tdst_ToolVoice* record, const SND_tdst_SoundParams* params);
void SND_fn_vStopToolVoice(SND_tdst_ToolVoice* record);
void SND_fn_vRemoveToolVoice(SND_tdst_ToolVoice* record);

intptr_t SND_fn_hPlayTransition(SND_tdst_BinRes* first, SND_tdst_BinRes* next, const SND_tdst_SoundParams* params,
                                int32_t priority, void* tag);
int32_t SND_fn_bSetTransitionNext(SND_tdst_ToolVoice* record, SND_tdst_BinRes* next);
int32_t SND_fn_bUpdateTransition(SND_tdst_ToolVoice* record, const SND_tdst_SoundParams* params);
void SND_fn_vStopManagerTransition(SND_tdst_ToolVoice* record);
SndReal SND_fn_lGetSoftVoicePosition(SND_tdst_ToolVoice* record);
void SND_fn_vPauseSoftVoice(SND_tdst_ToolVoice* record);
void SND_fn_vResumeSoftVoice(SND_tdst_ToolVoice* record);
void SND_fn_vSetChannelValue(SndReal value, SndReal b, uint32_t c, int32_t index, uint32_t channel_key);
// The value a multitrack channel holds for a track: 0 dB when the channel does
// not exist or has no value that far.
SndReal SND_fn_rGetMttChannelValue(uint32_t channel_key, uint32_t index);
void SND_fn_vBroadcastVoiceParam(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);

// Resource helpers.
int32_t SND_fn_bUnloadResourceByType(SND_tdst_BinRes* resource);
void SND_fn_pGetResourceFlags(const SND_tdst_BinRes* resource, uint32_t* flags);
int32_t SND_fn_bIsLoopingResource(const SND_tdst_BinRes* resource);

// ---------------------------------------------------------------- deferred calls
// Queued on the renderer's tick inside the mix (tool lock held), run by the
// same thread once it has let the tool lock go, under the sound lock;
// cancelled by the engine thread holding both locks.
void SND_fn_vQueueDeferredCall(void (*function)(void*), void* argument);
void SND_fn_vCancelDeferredCalls(void* argument);
// Runs the queue, calls queued meanwhile included. Waits for the sound lock
// only while `keep_waiting` says so (the renderer gives up when it stops).
void SND_fn_vFlushDeferredCalls(bool (*keep_waiting)() = nullptr);
uint32_t SND_fn_ulDeferredCallCount();

// ---------------------------------------------------------------- composites
// Prepared from their stored records at load time: the loaded-data word, 0
// when a record fails its checks.
uintptr_t SND_fn_bPrepareSequence(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* record, SND_tdst_DataSpan area);
uintptr_t SND_fn_bPrepareSwitch(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* record, SND_tdst_DataSpan area);
uintptr_t SND_fn_bPrepareRandom(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* record, SND_tdst_DataSpan area);
uintptr_t SND_fn_bPrepareTheme(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* record, SND_tdst_DataSpan area);
uintptr_t SND_fn_bPrepareMultiLayer(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* record, SND_tdst_DataSpan area);

intptr_t SND_fn_hPlaySequence(SND_tdst_BinRes* record, const SND_tdst_SoundParams* params, intptr_t owner);
intptr_t SND_fn_hPlaySwitch(intptr_t owner, SND_tdst_BinRes* record, const SND_tdst_SoundParams* params,
                            intptr_t argument3, const void* argument4);
intptr_t SND_fn_hPlayRandom(intptr_t owner, SND_tdst_BinRes* record, const SND_tdst_SoundParams* params,
                            intptr_t argument3, const void* argument4);
intptr_t SND_fn_hPlayThemeSequence(intptr_t slot, SND_tdst_BinRes* record, const SND_tdst_SoundParams* params,
                                   intptr_t priority);
// Game parameters of multi-layer resources: 32 values and a condition mask.
struct SND_tdst_GameParams {
    int32_t al_Values[32];
    uint32_t ulMask;
};
intptr_t SND_fn_hPlayMultiLayer(SND_tdst_BinRes* record, const SND_tdst_SoundParams* params, intptr_t owner,
                                const void* game_params);

extern const SND_tdst_ResTypeHandlers SND_gst_SequenceHandlers;
extern const SND_tdst_ResTypeHandlers SND_gst_SwitchHandlers;
extern const SND_tdst_ResTypeHandlers SND_gst_RandomHandlers;
extern const SND_tdst_ResTypeHandlers SND_gst_ThemeHandlers;
extern const SND_tdst_ResTypeHandlers SND_gst_MultiLayerHandlers;

int32_t SND_fn_lCompositeLoopKind(const SND_tdst_BinRes* record);
void SND_fn_vCompositeFlags(const SND_tdst_BinRes* record, uint32_t* flags);
// The resource record of a layer of a multi-layer record.
SND_tdst_BinRes* SND_fn_pLayerResource(const SND_tdst_BinRes* record, uint32_t layer);
void SND_fn_vInitThemes();
void SND_fn_vCloseThemes();
void SND_fn_vInitMultiLayers();
// The theme player's per-frame update of every instance: an armed switch
// fade starts once what is left of the part fits the fade-out time.
void SND_fn_vUpdateThemes();
void SND_fn_vUpdateThemeInstance(void* instance);

#include <vector>
namespace snd {
// The entries of a theme in the order its sequence plays them (tests).
std::vector<uint32_t> ThemePartOrder(SND_tdst_BinRes* theme);
// The manager's state back to the engine's start (tests).
void ResetManagerForTests();
bool MicroWarningGiven();
}  // namespace snd
