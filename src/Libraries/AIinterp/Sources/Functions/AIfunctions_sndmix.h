#pragma once
// Sound script functions over volumes and mixing, the microphone, the music
// states and the voice lines, and the full-stop and sub-map calls. Main thread
// only. While sound is not on they do nothing and answer their "off" value
// (-1 for a play, 0 for a bank query, 1 for an empty voice queue).

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ direct bodies
// Plays as 15800; a voice (family 1) also becomes the front-end voice handle.
int32_t AI_EvalFunc_SNDEventPlayKeep_C(OBJ_tdst_GameObject* o, int32_t family, uint32_t event);
void AI_EvalFunc_SNDAllStop_C(float fade, int32_t option);
float AI_EvalFunc_SNDFamilyVolumeGet_C(int32_t family);
void AI_EvalFunc_SNDFamilyVolumeSet_C(int32_t family, float db);
void AI_EvalFunc_SNDMasterFadeStart_C(float target, float duration);
// Fires the sound-event modifiers of every object of world n of the world
// table; nothing for a slot that holds no world.
void AI_EvalFunc_SNDModifierEventsFire_C(int32_t world);
void AI_EvalFunc_SNDMicrophoneObjectSet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_SNDMicrophoneOrientationSet_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_SNDMusicStatePlay_C(int32_t state);
int32_t AI_EvalFunc_SNDMusicStateEventSet_C(int32_t state, uint32_t event);
void AI_EvalFunc_SNDMusicStateStop_C(int32_t state);
// Registers the bank in the resident state; 0 while sound is off.
int32_t AI_EvalFunc_SNDVoiceBankAdd_C(OBJ_tdst_GameObject* o, int32_t bank, int32_t count, const uint32_t* events);
void AI_EvalFunc_SNDVoiceBankRemove_C(int32_t bank);
// A line of a bank that is registered but neither resident nor loaded plays
// nothing (the scripts are expected to wait for 15850).
void AI_EvalFunc_SNDVoicePlay_C(OBJ_tdst_GameObject* o, int32_t bank, int32_t line, int32_t mode, float delay);
void AI_EvalFunc_SNDVoiceQueue_C(OBJ_tdst_GameObject* o, uint32_t event, int32_t mode, float delay);
int32_t AI_EvalFunc_SNDVoiceQueueIsEmpty_C();
void AI_EvalFunc_SNDVoiceStop_C();

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_SNDEventPlayKeep(AI_Node* node);
AI_Node* AI_EvalFunc_SNDAllStop(AI_Node* node);
AI_Node* AI_EvalFunc_SNDFamilyStopLocked(AI_Node* node);
AI_Node* AI_EvalFunc_SNDFamilyVolumeGet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDFamilyVolumeSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDObjectVolumeGet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDObjectVolumeSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDObjectVolumeReset(AI_Node* node);
AI_Node* AI_EvalFunc_SNDTypeVolumeGet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDTypeVolumeSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDDopplerFactorSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMixParameterSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDSubMapChange(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMasterFadeStart(AI_Node* node);
AI_Node* AI_EvalFunc_SNDIsOutputMode1(AI_Node* node);
AI_Node* AI_EvalFunc_SNDOutputMode1Set(AI_Node* node);
AI_Node* AI_EvalFunc_SNDObjectParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDModifierEventsFire(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMicrophoneObjectSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMicrophoneObjectsSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMicrophoneOrientationSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMusicStatePlay(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMusicStateEventSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMusicStateStop(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMusicOverlayPlay(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoiceBankAdd(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoiceBankRemove(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoiceBankLoad(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoiceBankUnload(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoiceBankSwitch(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoiceBankIsReady(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoicePlay(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoiceQueue(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoiceQueueIsEmpty(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoiceStop(AI_Node* node);
AI_Node* AI_EvalFunc_SNDVoiceCurrentStop(AI_Node* node);
