#pragma once
// The engine's sound layer: the only door from the engine to the sound
// engine. It starts and closes sound, maps the three sound families (0 music,
// 1 voices, 2 effects) onto object types and volume lines, guards every call
// with the sound flags so that a game without sound gets neutral answers,
// keeps the rewind log of effect plays and the pitch-input blend. Game objects
// go to the sound engine as their engine addresses (-1 for none). Main thread.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct OBJ_tdst_SoundParams;
struct SND_tdst_BinEvent;
struct SND_tdst_VolumeLine;

extern uint8_t RUXA_gb_SoundOn;
extern uint8_t RUXA_gb_SoundDisabled;
extern uint32_t RUXA_gb_UseEditorIds;
extern uint32_t RUXA_gb_PlayGate;

// Sound is on: started with its project, and not switched off.
bool RUXA_IsSoundOn();

// Start, close, language.
void RUXA_InitSound();
void RUXA_CloseSound();
void RUXA_SetLanguage();
void RUXA_FreeObjectSoundRecord(OBJ_tdst_SoundParams** record);

// Plays: the instance handle (0 for a failed send), -1 when refused.
int32_t RUXA_PlaySound(OBJ_tdst_GameObject* o, int32_t family, uint32_t event, int32_t force);
int32_t RUXA_PlaySoundById(OBJ_tdst_GameObject* o, int32_t family, uint32_t editor_id, int32_t force);
int32_t RUXA_PlaySoundAt(int32_t sub_key, OBJ_tdst_GameObject* o, int32_t family, uint32_t event, int32_t force);
int32_t RUXA_PlaySoundAtById(int32_t sub_key, OBJ_tdst_GameObject* o, int32_t family, uint32_t editor_id,
                             int32_t force);
bool RUXA_IsSoundPlaying(int32_t instance);
void RUXA_StopSound(int32_t instance, float fade);
void RUXA_StopAllSounds();
void RUXA_StopAllSoundsWithFade(float fade, uint32_t curve);
void RUXA_StopFamily(int32_t family);
void RUXA_StopFamilyWithFade(int32_t family, float fade, uint32_t curve);
void RUXA_ForgetObject(OBJ_tdst_GameObject* o, int32_t family);
int32_t RUXA_GetLastEventOfFamily(int32_t family);
float RUXA_GetEventLength(uint32_t event);
int32_t RUXA_TestEventFlags(uint32_t event);
void RUXA_SetObjectSoundParam(OBJ_tdst_GameObject* o, uint32_t value);

// Pause and resume.
void RUXA_PauseAllSounds();
void RUXA_ResumeAllSounds();
void RUXA_ResumeAllSoundsWithFade(float fade, uint32_t curve);
void RUXA_PauseFamily(int32_t family);
void RUXA_ResumeFamily(int32_t family);
void RUXA_PauseAllButFamily(int32_t family);
void RUXA_ResumeAllButFamily(int32_t family);
void RUXA_PauseObjectFamily(OBJ_tdst_GameObject* o, int32_t family);
void RUXA_ResumeObjectFamily(OBJ_tdst_GameObject* o, int32_t family);

// Volumes, dB.
float RUXA_GetFamilyVolume(int32_t family);
void RUXA_SetFamilyVolume(int32_t family, float db);
float RUXA_GetObjectVolume(OBJ_tdst_GameObject* o, int32_t family);
void RUXA_SetObjectVolume(OBJ_tdst_GameObject* o, int32_t family, float db);
void RUXA_ResetObjectVolume(OBJ_tdst_GameObject* o, int32_t family);
float RUXA_GetTypeVolume(int32_t family);
// Family 7: music, voices and effects.
void RUXA_SetTypeVolume(int32_t family, float db);

// Pitch-input blend, Doppler, output, channels.
void RUXA_StartPitchBlend(float target, float duration);
void RUXA_UpdatePitchBlend();
float RUXA_GetPitchBlend();
void RUXA_SetDopplerFactor(float factor);
bool RUXA_IsOutputMode1();
bool RUXA_SetOutputMode1();
void RUXA_SetChannelValue(float value, float time, int32_t channel);
// The SubMap of the loaded map (or map fix) of a "MAP " project.
bool RUXA_ChangeSubMap(int32_t sub_map);

// Audio options (renderer entry points).
bool SND_fn_bGetPlatformDigit(char* out);
bool SND_fn_bSetOutputModeLocked(int32_t mode);

// Rewind log.
void RUXA_LogEffectForRewind(SND_tdst_BinEvent* event, int32_t instance);
void RUXA_StopEffectsAfterRewind();
void RUXA_TrimEffectLog();

// The families' object types (music, voices, spare, effects; -1 before the
// start) and volume lines (voices, effects, music).
int32_t RUXA_GetFamilyType(int32_t family);
int32_t RUXA_GetSpareType();
SND_tdst_VolumeLine* RUXA_GetFamilyLine(int32_t family);

// The sound engine's 32-bit object of a game object.
// The event an id names (an editor id while editor ids are on), null when none.
SND_tdst_BinEvent* RUXA_ResolveEvent(uint32_t id);
int32_t RUXA_SoundObject(const OBJ_tdst_GameObject* o);
OBJ_tdst_GameObject* RUXA_GameObject(int32_t object);

// ------------------------------------------------------------ listener
// The listener follows object A, or a point between A and B, and takes its
// orientation from a third object.
struct MicrophoneManager {
    OBJ_tdst_GameObject* pst_A;
    OBJ_tdst_GameObject* pst_B;
    OBJ_tdst_GameObject* pst_Orientation;
    float f_Factor;
};
MicrophoneManager* MicrophoneManager_Create();
MicrophoneManager* MicrophoneManager_Get();
void MicrophoneManager_Destroy();
void MicrophoneManager_SetObject(OBJ_tdst_GameObject* o);
void MicrophoneManager_SetObjects(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, float factor);
void MicrophoneManager_SetOrientation(OBJ_tdst_GameObject* o);
void MicrophoneManager_GetPosition(float* out);
void MicrophoneManager_GetVelocity(float* out);
void MicrophoneManager_GetAxisX(float* out);
void MicrophoneManager_GetAxisY(float* out);
// out = b + t (a - b).
void RUXA_Vec3Blend(float* out, const float* a, const float* b, float t);
void RUXA_RegisterMicrophone();

// ------------------------------------------------------------ emitter slots
struct RUXA_tdst_EmitterSlot {
    OBJ_tdst_GameObject* pst_Object;
    int32_t l_Instance;
    float af_Local[3];
};
constexpr uint32_t RUXA_C_EmitterSlots = 4;
void RUXA_CreateEmitterSlots();
RUXA_tdst_EmitterSlot* RUXA_GetEmitterSlots();
void RUXA_ResetEmitterSlots();
void RUXA_FreeEmitterSlots();
void RUXA_PurgeEmitterSlots();
int32_t RUXA_PlayEmitterSound(uint32_t editor_id, OBJ_tdst_GameObject* o, const float* position);
// The particle renderer's door to the slots it got from RUXA_GetEmitterSlots:
// RUXA_PlayEmitterSound on that record (0 for another record).
int32_t RUXA_UpdateEmitterSlot(RUXA_tdst_EmitterSlot* slots, uint32_t editor_id, OBJ_tdst_GameObject* o,
                               const float* position);
void RUXA_GetEmitterPosition(OBJ_tdst_GameObject* o, float* out);

// An object leaves the world: the listener and the emitter slots forget it.
void RUXA_ObjectRemoved(OBJ_tdst_GameObject* o);

namespace ruxa {
// Every flag, log and blend back to the engine's start (tests).
void ResetForTests();
uint32_t EffectLogCount();
}  // namespace ruxa
