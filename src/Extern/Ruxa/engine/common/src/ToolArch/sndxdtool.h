#pragma once
// The tool layer: the boundary between the sound engine's core and the sound
// manager with its renderer. Each locked entry takes the tool lock, forwards
// one call and releases the lock; without a manager every entry answers its
// default without locking. It also holds the voice handlers of samples,
// multitracks and silences that the core's type table uses.

#include <cstdint>

#include "../sndldbin.h"
#include "../sndmicro.h"
#include "../sndparams.h"
#include "../sndres.h"

class SoundManager;
namespace plat::audio {
class SoundDevice;
}
extern SoundManager* SND_gpoManager;

// ---------------------------------------------------------------- start, stop
// `settings`: the renderer's settings record (its window), or null.
bool SND_fn_bInitRenderer(const void* settings);
void SND_fn_vDesInitManagerTool();
int32_t SND_fn_bOnProjectLoadedTool();
void SND_fn_vOnProjectUnloadedTool();
bool SND_fn_bIsProjectSupportedTool(const void* project);
bool SND_fn_bSetOutputModeTool(int32_t mode);
void SND_fn_vSynchroTool();
int32_t SND_fn_lGetOutputMode();
bool SND_fn_bIsEaxSupported();
bool SND_fn_bSetEax(bool on);
// The audio options' renderer settings, kept process-wide: 1 plays every
// hardware voice buffer in software (3D audio off), 0 lets 3D buffers play in
// hardware; and the 3D algorithm of new 3D buffers (0 full HRTF, 1 light HRTF,
// 2 none; other values change nothing).
void SND_fn_vSetSoundOption(int32_t flag);
// The renderer's audio device, null without a renderer: the movie player
// plays its sound there. Any thread.
plat::audio::SoundDevice* SND_fn_pGetDirectSound();
void SND_fn_vSet3DAlgorithm(int32_t index);
// The renderer's part of a project (its mode and tables): accepted.
bool SND_fn_bSetProjectMode(uint32_t mode, const void* table1, const void* table2);
// The state words a multitrack channel keeps for its voices.
void SND_fn_vInitMttChannelStateTool(uint32_t* state);
void SND_fn_vReleaseMttChannelStateTool(uint32_t* state);

// ---------------------------------------------------------------- listener
SND_tdst_Microphone* SND_fn_hCreateMicroTool(const SND_tdst_MicroVectors* record);
void SND_fn_vSetMicroTool(SND_tdst_Microphone* micro, const SND_tdst_MicroVectors* record);
void SND_fn_vDeleteMicroTool(SND_tdst_Microphone* micro);
void SND_fn_vSetDefaultRollOffTool(const SND_tdst_RollOff* roll_off);
void SND_fn_vSetDopplerFactorTool(SndReal factor);
void SND_fn_vSetReverbTool(uint32_t id);

// ---------------------------------------------------------------- voices
intptr_t SND_fn_hPlaySampleTool(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params, int32_t priority);
intptr_t SND_fn_hPlayMultiTrackTool(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params,
                                    int32_t priority);
intptr_t SND_fn_hPlaySilenceTool(SND_tdst_BinRes* resource, const SND_tdst_SoundParams* params, int32_t priority);
void SND_fn_vPauseVoiceTool(intptr_t voice);
void SND_fn_vResumeVoiceTool(intptr_t voice);
int32_t SND_fn_bUpdateVoiceTool(intptr_t voice, const SND_tdst_SoundParams* params);
void SND_fn_vStopVoiceTool(intptr_t voice);
SndReal SND_fn_lGetVoicePositionTool(intptr_t voice);
int32_t SND_fn_bIsVoicePlayingTool(intptr_t voice);

intptr_t SND_fn_hPlayTransitionTool(SND_tdst_BinRes* first, SND_tdst_BinRes* next, const SND_tdst_SoundParams* params,
                                    int32_t priority, void* tag);
int32_t SND_fn_bSetNextTransitionTool(intptr_t voice, SND_tdst_BinRes* next);
int32_t SND_fn_bUpdateTransitionTool(intptr_t voice, const SND_tdst_SoundParams* params);
SndReal SND_fn_lGetTransitionPositionTool(intptr_t voice);
void SND_fn_vStopTransitionTool(intptr_t voice);
void SND_fn_vPauseTransitionTool(intptr_t voice);
void SND_fn_vResumeTransitionTool(intptr_t voice);
void SND_fn_vSetTransitionNotifyTool(void (*function)(void*));
void SND_fn_vSetTransitionNotify2Tool(void (*function)(void*));
void SND_fn_vBroadcastVoiceParamTool(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e);
void SND_fn_vSetChannelValueTool(SndReal value, SndReal b, uint32_t c, int32_t channel, uint32_t table);

// ---------------------------------------------------------------- resources
intptr_t SND_fn_hCreateResourceLoaderTool(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* resource,
                                          uintptr_t argument, SND_tdst_DataSpan data, SND_tdst_DataSpan area);
int32_t SND_fn_lStepResourceLoaderTool(intptr_t loader);
bool SND_fn_bPrepareMultiTrackTool(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* resource, SND_tdst_DataSpan area);
bool SND_fn_bPrepareSilenceTool(const SND_tdst_StoredRes* stored, SND_tdst_BinRes* resource);
int32_t SND_fn_bUnloadResourceTool(SND_tdst_BinRes* resource);
SndReal SND_fn_lGetSampleLengthTool(const SND_tdst_BinRes* resource);
SndReal SND_fn_lGetMultiTrackLengthTool(const SND_tdst_BinRes* resource);
SndReal SND_fn_lGetSilenceLengthTool(const SND_tdst_BinRes* resource);
int32_t SND_fn_lGetLoopKindTool(const SND_tdst_BinRes* resource);
void SND_fn_pGetResourceFlagsTool(const SND_tdst_BinRes* resource, uint32_t* flags);
void SND_fn_pGetMultiTrackFlagsTool(const SND_tdst_BinRes* resource, uint32_t* flags);
int32_t SND_fn_lIsSampleLoopingTool(const SND_tdst_BinRes* resource);
uint16_t SND_fn_uwGetSampleShiftTool(const SND_tdst_BinRes* resource);
uint16_t SND_fn_uwGetMaxTrackTool(const SND_tdst_BinRes* resource);
int32_t SND_fn_lIsSampleStreamedTool(const SND_tdst_StoredRes* stored);
int32_t SND_fn_bResourceToolTrue(const SND_tdst_BinRes* resource);
int32_t SND_fn_bResourceToolTrue2(const SND_tdst_BinRes* resource);
