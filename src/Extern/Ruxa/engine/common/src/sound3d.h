#pragma once
// The sound engine's 3D layer: sound events sent on objects of object types,
// the instances they create with their handles, fades, pauses and the
// once-a-frame SynchroSound, the engine's microphone list, and the start and
// close of the whole sound engine. Every entry takes the sound lock for its
// whole body; the internal routines assume it is held. Main thread only.

#include <cstdint>

#include "sndmicro.h"
#include "sndparams.h"
#include "sndtypes.h"

struct SND_tdst_BinEvent;
struct SND_tdst_BinRes;

// Offsets of the 100-byte event record that the layer reads.
enum : uint32_t {
    SND_C_EV_EDITOR_ID = 0,
    SND_C_EV_KIND = 4,
    SND_C_EV_INTERRUPTIBLE = 52,
    SND_C_EV_UPDATE = 56,
    SND_C_EV_SWITCH_VALUES = 60,
    SND_C_EV_VOICE_GROUP = 64,
    SND_C_EV_DOPPLER = 68,
    SND_C_EV_INITIALISED = 72,
    SND_C_EV_3D = 76,
    SND_C_EV_INFO = 80,
    SND_C_EV_LAYER_MASK_A = 84,
    SND_C_EV_LAYER_MASK_B = 88,
    SND_C_EV_SWITCH_MASK_FIRST = 92,
    SND_C_EV_SWITCH_MASK_LATER = 96,
};

// A word of an event record.
uint32_t SND_fn_ulEventWord(const SND_tdst_BinEvent* event, uint32_t offset);
// The event kind's voice instances: kinds 1, 5, 6, 7 and 9.
bool SND_fn_bIsVoiceEventKind(uint32_t kind);

using SND_tdhInstance = int32_t;  // never 0 or -1 for an instance
constexpr SND_tdhInstance SND_C_NO_INSTANCE = -1;
constexpr uint32_t SND_C_MAX_INSTANCES = 65;  // a send is refused from this many on

enum : uint32_t { SND_C_INST_VOICE = 1, SND_C_INST_SWITCH = 2, SND_C_INST_STOPNGO = 3 };

struct SND_tdst_WaitNode {
    SND_tdhInstance hInstance;
    SND_tdst_WaitNode* pNext;
    SND_tdst_WaitNode* pPrevious;
    void* pOwner;
};

struct SND_tdst_Fade {
    intptr_t hTimer;  // SND_C_NO_TIMER when none runs
    SndReal rDuration;
    SndReal rOffset;
    uint32_t ulCurve;
};

struct SND_tdst_Instance {
    uint32_t ulAlive;
    uint32_t ulRunOut;
    SND_tdst_BinEvent* pEvent;
    int32_t lSubKey;
    int32_t lObject;
    int32_t lType;
    SND_tdhInstance hHandle;
    uint32_t ulKind;
    union {
        struct {
            int32_t lGroup;
            intptr_t hVoice;
            SndReal rPitch;
            SND_tdst_BinRes* pResource;
        } stVoice;
        struct {
            int32_t lValue;
            SND_tdst_Instance* pChild;
        } stSwitch;
        struct {
            SND_tdst_WaitNode* pHead;
            SND_tdst_WaitNode* pTail;
            uint32_t ulCount;
            SND_tdst_Instance* pChild;
        } stStopNGo;
    };
    SND_tdst_Fade stFadeIn;
    uint32_t ulFadeInHeld;
    SND_tdst_Fade stStopFade;
    SND_tdst_Instance* pNext;
    SND_tdst_Instance* pPrevious;
    void* pOwner;
    uint32_t ulSwitchValuesAsked;
    uint32_t ulPauseFadeState;
    SND_tdst_Fade stPauseFade;
    uint32_t ulPauseFadeValue;
    uint32_t ulPauseCount;
    uint32_t ulResumePending;
};

// ---------------------------------------------------------------- start, close
struct SND_tdst_StartRecord {
    void* pModule;
    void* pWindow;
    const char* szSoftDirectory;
};
bool SND_fn_bInitSound3D(const SND_tdst_StartRecord* start);
void SND_fn_vDesInitSound3D();
bool SND_fn_bIsSound3DStarted();
void SND_fn_vGetVersion(int32_t* major, int32_t* minor, int32_t* patch);

// ---------------------------------------------------------------- send, stop
SND_tdhInstance SND_fn_hSendEvent(int32_t object, int32_t type, SND_tdst_BinEvent* event, float extra);
SND_tdhInstance SND_fn_hSendEventAt(int32_t sub_key, int32_t object, int32_t type, SND_tdst_BinEvent* event,
                                    float extra);
// Extra: a fade-in time in seconds that, above 0, replaces the event's own.
SND_tdhInstance SND_fn_hPlayEvent(int32_t sub_key, int32_t object, int32_t type, SND_tdst_BinEvent* event,
                                  float extra);
void SND_fn_vStopSoundInstance(SND_tdhInstance handle, float fade, uint32_t curve);
void SND_fn_vStopInstanceWithFade(SND_tdhInstance handle, float fade, uint32_t curve);
void SND_fn_vStopSoundInstanceNow(SND_tdhInstance handle);
void SND_fn_vStopAllInstances(float fade, uint32_t curve);
void SND_fn_vStopAllInstancesWrap(float fade, uint32_t curve);
void SND_fn_vStopAllInstancesNow();
void SND_fn_vStopObjectType(int32_t type, float fade, uint32_t curve);
void SND_fn_vStopObjectTypeWrap(int32_t type, float fade, uint32_t curve);
void SND_fn_vStopObjectTypeNow(int32_t type);
void SND_fn_vObjectRemoved(int32_t object, int32_t type);
// Before a bank's events are unloaded: their instances are destroyed at once.
void SND_fn_vStopInstancesOfResource(SND_tdst_BinEvent* event);

// ---------------------------------------------------------------- queries
bool SND_fn_bIsInstancePlaying(SND_tdhInstance handle);
float SND_fn_rGetInstancePosition(SND_tdhInstance handle);
float SND_fn_rGetEventLength(const SND_tdst_BinEvent* event);
struct SND_tdst_EventInfo {
    uint32_t ulRequest;  // 1 kind, 2 loop kind, 4 mode, 8 resource flags
    uint32_t ulKind;
    uint32_t ulLoopKind;
    uint32_t ulMode;
    uint32_t ulResourceFlags;
};
void SND_fn_vGetEventInfo(const SND_tdst_BinEvent* event, SND_tdst_EventInfo* info);
int32_t SND_fn_lGetEventEditorId(const SND_tdst_BinEvent* event);
SND_tdst_BinEvent* SND_fn_lGetObjectTypeLastEvent(int32_t type);

// ---------------------------------------------------------------- synchro, pause
void SynchroSound();
void SND_fn_vPauseAllInstances();
void SND_fn_vResumeAllInstances();
void SND_fn_vResumeAllInstancesWithFade(float fade, uint32_t curve);
void SND_fn_vPauseObjectTypeInstances(int32_t type);
void SND_fn_vResumeObjectTypeInstances(int32_t type);
void SND_fn_vPauseAllButObjectType(int32_t type);
void SND_fn_vResumeAllButObjectType(int32_t type);
void SND_fn_vPauseObjectInstances(int32_t object, int32_t type);
void SND_fn_vResumeObjectInstances(int32_t object, int32_t type);
void SND_fn_vPauseInstance(SND_tdst_Instance* instance);
void SND_fn_vResumeInstance(SND_tdst_Instance* instance);
void SND_fn_vResumeInstanceWithFade(SND_tdst_Instance* instance, float fade, uint32_t curve);
// The first listed instance (the list follows pNext).
SND_tdst_Instance* SND_fn_pFirstInstance();
SND_tdst_Instance* SND_fn_pFindInstance(SND_tdhInstance handle);

// ---------------------------------------------------------------- microphones
using SND_tdpfnMicroCallback = void (*)(intptr_t microphone, float* out);
// Position, velocity, front axis, side axis.
void SND_fn_vSetMicrophoneCallbacks(const SND_tdpfnMicroCallback callbacks[4]);
intptr_t SND_fn_lCreateMicrophone();
void SND_fn_vDestroyAllMicrophones();
void SND_fn_vComputeMicroState(intptr_t microphone, SND_tdst_MicroVectors* out);
uint32_t SND_fn_ulGetMicrophoneCount();
// The microphone at a list position (0 none) and its renderer record.
intptr_t SND_fn_lGetMicrophoneAt(uint32_t index, SND_tdst_Microphone** id);

// Exports with empty or constant bodies.
void SND_fn_vSynchroTimer();
void SND_fn_vDesInitErrorSnd();
void SND_fn_vDesInitMallocSnd();
void SND_fn_vDesInitStreamAsyncSnd();
void SND_fn_vInitErrorSnd(const void* ignored);
bool SND_fn_bInitMallocSnd();
uint32_t SND_fn_ulGetNumberOfSoundEventGroup();
bool SND_fn_bIsScriptModeUsed();
bool SND_fn_bGetSoundEventNameFromEditorId(uint32_t, char*, uint32_t);
uint32_t SND_fn_ulGetListOfSoundEventNameInGroup(uint32_t, char*, uint32_t);

namespace snd {
// Sees the parameters each voice instance hands to its voice, at its start
// and at each update (tests); null by default.
extern void (*g_pfnVoiceParams)(const SND_tdst_Instance* instance, const SND_tdst_SoundParams* params);
// The handle the next instance takes (tests set it to show the wrap).
void SetNextInstanceHandle(int32_t handle);
uint32_t InstanceCount();
}  // namespace snd
