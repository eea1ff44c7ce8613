#pragma once
// Interim stand-ins for the sound layer as the object code uses it; the sound
// issue replaces this file.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct OBJ_tdst_SoundParams;

// Stops the object's sounds of a family and drops its per-object volume.
void RUXA_ForgetObject(OBJ_tdst_GameObject* o, int family);
// Frees an object's sound parameter record and clears the pointer.
void RUXA_FreeObjectSoundRecord(OBJ_tdst_SoundParams** record);
void CVoiceManager_RemoveObject(OBJ_tdst_GameObject* o);

// The sound event with an editor id comes from the project's lookups.
#include "Extern/Ruxa/engine/common/src/sndldbin.h"

// ---- sound resources, banks, maps and the tool layer, as the project load
// and its lookups call them. Without a sound manager: no banks or maps are
// loaded, and the tool layer answers as it does before its manager exists.
struct SND_tdst_BinEvent;
struct SND_tdst_BinRes;
// Copies the project's bank-set table {engine address, count}.
void SND_fn_vSetBankSets(const uint32_t* table);
void SND_fn_vFreeBankSets();
bool SND_fn_bInitBankMode();
bool SND_fn_bInitMapMode();
bool SND_fn_bUnloadProjectMaps();
bool SND_fn_bUnloadProjectBanks();
void SND_fn_vReloadLocalisedMapData();
SND_tdst_BinEvent* SND_fn_pGetMapEvent(int32_t id);
SND_tdst_BinRes* SND_fn_pGetMapRes(int32_t id);
SND_tdst_BinEvent* SND_fn_pGetLoadingBankEvent(int32_t index);
SND_tdst_BinRes* SND_fn_pGetLoadingBankRes(int32_t index);
SND_tdst_BinEvent* SND_fn_pFindMapEventByEditorId(uint32_t editor_id);
SND_tdst_BinEvent* SND_fn_pFindBankEventByEditorId(uint32_t editor_id);
SND_tdst_BinRes* SND_fn_pFindBankResByEditorId(uint32_t editor_id);
// The tool layer's project hooks and the multitrack channel states.
bool SND_fn_bSetProjectMode(uint32_t mode, const void* table1, const void* table2);
int32_t SND_fn_bOnProjectLoadedTool();
void SND_fn_vOnProjectUnloadedTool();
void SND_fn_vInitMttChannelStateTool(uint32_t* state);
void SND_fn_vReleaseMttChannelStateTool(uint32_t* state);
// The tool layer's answers to the audible-voice manager: a looping sample may
// wait for a voice (without resources: what the observer says, else no), and
// every resource costs one voice.
int32_t SND_fn_lIsSampleLoopingTool(const SND_tdst_BinRes* resource);
extern int32_t (*Interim_gpfn_IsSampleLooping)(const SND_tdst_BinRes* resource);
int32_t SND_fn_bResourceToolTrue(const SND_tdst_BinRes* resource);
// The hardware voices' work on the renderer's tick and at each frame, and the
// sound manager's queued calls after the tick.
class RDSound3D;
void RDSound3D_UpdateVoices(RDSound3D* renderer);
void RDSound3D_StartWaitingVoices(RDSound3D* renderer);
void SND_fn_vFlushDeferredCalls();
// The sound manager's default roll-off, checked, in floats (-1: off).
void SND_fn_vSetDefaultRollOffParams(float dist_satur, float clamp, float transit_linear, float dist_inaudible);

// Whether events are named by editor ids (else by their loaded handles).
extern bool RUXA_gb_UseEditorIds;
// The voice manager's banks of an object: the manager keeps its own copy of
// the events; a bank beyond its 19th is refused. Tests read the registrations.
void CVoiceManager_AddBank(OBJ_tdst_GameObject* o, uint32_t bank, uint32_t count, const uint32_t* events,
                           int resident);
void CVoiceManager_RemoveBank(uint32_t bank);
struct Interim_tdst_VoiceBank {
    OBJ_tdst_GameObject* pst_Owner;
    uint32_t ul_Bank;
    uint32_t ul_Count;
    int i_Resident;
};
extern Interim_tdst_VoiceBank Interim_gast_VoiceBanks[19];
extern uint32_t Interim_gul_VoiceBankCount;

// ---- the music manager as the event functions read it: its play state
// (7: none), its current music instance (-1: none), and the play position
// of an instance in seconds (-1 without sound, -2 when nothing plays it).
// The stand-in has no music; tests set its answers.
int MusicManager_PlayStateGet();
int32_t MusicManager_CurrentInstanceGet();
float SND_fn_rQueryObjectInstance(int32_t instance);
struct Interim_tdst_Music {
    int i_PlayState = 7;
    int32_t l_Instance = -1;
    float f_Position = -2.0f;
};
extern Interim_tdst_Music Interim_gst_Music;
// ---- the sound manager's services the software voices call. Pan mode 0; the
// renderer's latency and decode-ahead time asked of the renderer directly (0
// latency and 0.4 s without one); the deferred-call queue runs on each
// SND_fn_vFlushDeferredCalls (the renderer's tick, or a test).
int32_t SND_fn_lGetPanMode();
SndReal SND_fn_lGetRendererLatency();
SndReal SND_fn_lGetDecodeAheadTime();
void SND_fn_vQueueDeferredCall(void (*function)(void*), void* argument);
void SND_fn_vCancelDeferredCalls(void* argument);
// The memory module's start: 1.
bool SND_fn_bInitMallocSnd();
// The pan mode the hook answers (tests).
extern int32_t Interim_gl_PanMode;

// The sound layer as the rewind recorder reaches it: the play gate (plays
// without the force flag are refused while it is 0), and what a rewind's end
// tells it. Sound is off, so they do nothing.
extern uint32_t RUXA_gb_PlayGate;
void RUXA_StopEffectsAfterRewind();
void CVoiceManager_ResyncAfterRewind();
void MusicManager_EnsureStatePlaying();
