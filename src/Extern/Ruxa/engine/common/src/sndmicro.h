#pragma once
// The microphones (the sound engine's listeners) and the conversion of an
// instance's public parameters into the renderer's private ones. Callers hold
// the tool lock.

#include <cstdint>

#include "sndparams.h"

struct SND_tdst_MicroVectors {
    SND_tdst_Vector stPosition, stVelocity, stFront, stSide;
};

struct SND_tdst_Microphone {
    SND_tdst_MicroVectors st;
    uint32_t ulInactive;  // 1 while it has no vectors
    SND_tdst_Microphone* pNext;
    SND_tdst_Microphone* pPrevious;
    void* pList;
};

bool SND_fn_bInitMicrophones();
SND_tdst_Microphone* SND_fn_pNewMicrophone(const SND_tdst_MicroVectors* vectors);
void SND_fn_vSetMicrophone(SND_tdst_Microphone* microphone, const SND_tdst_MicroVectors* vectors);
void SND_fn_vDeleteMicrophone(SND_tdst_Microphone* microphone);
int32_t SND_fn_lGetNumberOfMicrophones();

void SND_fn_vSndParToPrivSndPar(const SND_tdst_SoundParams* pub, SND_tdst_PrivSndPar* priv, uint32_t mode);
// The resource's width and first type field decide the mode and the centring.
void SND_fn_vBestConvertionForSndParToPrivSndPar(const SND_tdst_SoundParams* pub, SND_tdst_PrivSndPar* priv,
                                                 uint32_t mode, uint32_t resource_channels,
                                                 bool resource_is_sample, uint32_t resource_first_field);
SndReal SND_fn_rGetNormeSxd(const SND_tdst_SoundParams* pub);
float SND_fn_rAngleToMicrophone(const SND_tdst_Vector* position);

namespace snd {
void ResetMicrophonesForTests();
}  // namespace snd
