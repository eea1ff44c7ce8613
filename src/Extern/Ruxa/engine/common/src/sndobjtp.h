#pragma once
// Object types of the sound engine: the callbacks through which it asks the
// game about the objects it plays on, the volume lines shared by types, the
// type and per-object volumes with their fades, and the computation of an
// instance's sound parameters. Callers hold the sound lock (the public
// setters take it).

#include <cstdint>

#include "sndldbin.h"
#include "sndparams.h"

struct SND_tdst_BinEvent;
struct SND_tdst_Instance;

struct SND_tdst_ObjectTypeCallbacks {
    void (*pfn_vPosition)(int32_t object, float* out);
    void (*pfn_vVelocity)(int32_t object, float* out);
    void (*pfn_vExtraInputs)(int32_t object, const SND_tdst_BinEvent* event, float* pitch, float* pan, float* volume);
    int32_t (*pfn_lSwitchValue)(int32_t object, uint32_t index);
    int32_t (*pfn_lMultiLayer)(int32_t object, uint32_t index, uint32_t mode);
    int32_t (*pfn_bAudible)(int32_t object, intptr_t microphone);
    void (*pfn_vRow0)(int32_t object, float* out);
    void (*pfn_vRow1)(int32_t object, float* out);
    void (*pfn_vRow2)(int32_t object, float* out);
};

struct SND_tdst_SubKeyCallbacks {
    void (*pfn_vPosition)(int32_t object, int32_t sub_key, float* out);
    void (*pfn_vVelocity)(int32_t object, int32_t sub_key, float* out);
    int32_t (*pfn_bExists)(int32_t object, int32_t sub_key);
    uint32_t ulAbsolute;
};

struct SND_tdst_VolumeLine {
    SndReal rValue;
    SND_tdst_VolumeLine* pNext;
    SND_tdst_VolumeLine* pPrevious;
    void* pOwner;
};

struct SND_tdst_ObjectVolume {
    int32_t lObject;
    SndReal rFrom;
    SndReal rTarget;
    uint32_t ulDirection;
    intptr_t hTimer;
    SndReal rDuration;
    SndReal rOffset;
    uint32_t ulCurve;
    uint32_t ulReserved;
    SND_tdst_ObjectVolume* pNext;
    SND_tdst_ObjectVolume* pPrevious;
    void* pOwner;
};

struct SND_tdst_ObjectType {
    SND_tdst_ObjectTypeCallbacks stCallbacks;
    SND_tdst_SubKeyCallbacks stSubKey;
    SND_tdst_VolumeLine* pLine;
    void (*pfn_vName)(int32_t object, char* text, uint32_t size);
    int32_t (*pfn_bRollOff)(int32_t object, float* out);
    SND_tdst_BinEvent* pLastEvent;
    SndReal rVolumeFrom;
    SndReal rVolume;
    uint32_t ulDirection;
    intptr_t hTimer;
    SndReal rDuration;
    SndReal rOffset;
    uint32_t ulCurve;
    uint32_t ulReserved;
    SND_tdst_ObjectVolume* pHead;
    SND_tdst_ObjectVolume* pTail;
    uint32_t ulCount;
};

// Registration.
SND_tdst_VolumeLine* SND_fn_pCreateVolumeLine();
int32_t SND_fn_lRegisterObjectType(const SND_tdst_ObjectTypeCallbacks* callbacks, SND_tdst_VolumeLine* line);
void SND_fn_vSetObjectTypeCallbacks(int32_t type, const SND_tdst_SubKeyCallbacks* callbacks);
void SND_fn_vSetObjectTypeNameCallback(int32_t type, void (*callback)(int32_t, char*, uint32_t));
void SND_fn_vSetObjectTypeCallback(int32_t type, int32_t (*roll_off)(int32_t, float*));
int32_t SND_fn_lGetObjectTypeCount();
// The record of a type, null outside the table. The table moves at each
// registration: keep no pointer.
SND_tdst_ObjectType* SND_fn_pGetObjectType(int32_t type);
// Frees the table (its timers) and the lines (the close of the 3D layer).
void SND_fn_vFreeObjectTypes();

// Volumes, dB.
float SND_fn_rGetVolumeLine(const SND_tdst_VolumeLine* line);
void SND_fn_vSetVolumeLine(SND_tdst_VolumeLine* line, float db);
float SND_fn_rGetTypeVolume(int32_t type);
void SND_fn_vSetTypeVolume(int32_t type, float db);
void SND_fn_vSetTypeVolumeWithFade(int32_t type, SndReal target, SndReal time, uint32_t curve);
float SND_fn_rGetObjectVolume(int32_t object, int32_t type);
void SND_fn_vSetObjectVolume(int32_t object, int32_t type, float db);
void SND_fn_vSetObjectVolumeNow(int32_t type, int32_t object, SndReal value);
void ChangeVolumeForObjectWithFade(int32_t type, int32_t object, SndReal target, SndReal time, uint32_t curve);
void SND_fn_vRemoveObjectVolume(int32_t type, int32_t object);
SndReal SND_fn_lGetTypeVolumeNow(int32_t type, bool advance);
SndReal SND_fn_lGetObjectVolumeNow(int32_t object, int32_t type, bool advance);
// Cancels a type's fade and sets its volume to `value` (the stops).
void SND_fn_vResetTypeVolume(int32_t type, SndReal value);

// Roll-off, Doppler, channels.
void SND_fn_vSetDefaultRollOffParams(float dist_satur, float clamp, float transit_linear, float dist_inaudible);
bool SND_fn_bGetRollOffStaticParameter(const SND_tdst_BinEvent* event, float* out);
void SND_fn_vSetDopplerFactorReal(float factor);
bool SND_fn_bGetDopplerFlag();
void SND_fn_vSetChannelValueReal(float value, float time, uint32_t curve, int32_t channel, uint32_t extra);

// Parameters of an instance.
void SND_fn_vComputeBaseParams(SND_tdst_SoundParams* params, int32_t object, int32_t sub_key, int32_t type);
void SND_fn_vApplyEventParams(SND_tdst_Instance* instance, SND_tdst_SoundParams* params);
// The multi-layer parameter table handed to the resource player.
struct SND_tdst_MultiLayerTable {
    int32_t al_Values[32];
    uint32_t ulFlags;
};
const SND_tdst_MultiLayerTable* SND_fn_pGetMultiLayerTable();

namespace snd {
void ResetObjectTypesForTests();
}  // namespace snd
