#pragma once
// Interim hooks, grouped by the subsystem that will replace them.

#include <cstdint>

struct WOR_tdst_World;
struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;

// ------------------------------------------------ engine core
extern float COL_gf_ScriptValue;


// ------------------------------------------------ sound
extern uint32_t RUXA_gb_SoundStarted;  // also set whenever a speed-mode stream opens
void RUXA_InitSound();
void RUXA_CloseSound();
extern bool Interim_gb_SoundOn;  // what RUXA_IsSoundOn answers (tests switch it)
bool RUXA_IsSoundOn();
void RUXA_StopAllSounds();
void RUXA_PauseAllSounds();
void RUXA_ResumeAllSounds();
// SynchroSound: the sound engine's own (sound3d).
void SynchroSound();
void MusicManager_Update();
void CVoiceManager_Update();
void RUXA_UpdateMasterVolumeFade();
void RUXA_TrimEffectLog();
// The engine's own stand-in until the engine's sound layer switches it over
// to the sound engine's bank manager (internal: that one has the same name).
void Interim_Trace(const char* name);
static inline void SND_fn_vUpdateBankManager() { Interim_Trace("SND_fn_vUpdateBankManager"); }
// Plays a sound event of a family on the object.
void RUXA_PlaySound(OBJ_tdst_GameObject* o, int family, int event, int flags);

// ------------------------------------------------ menus
void MNU_CMenuSystem_Create();
void MNU_CMenuSystem_Destroy();
bool MNU_CMenuSystem_Exists();
void MNU_CPageStack_Update(float frame_time);
void MNU_CPageStack_Draw();
void PCMenuManager_Create();
void PCMenuManager_Init();
void PCMenuManager_Destroy();
bool PCMenuManager_Exists();
bool PCMenuManager_HasPendingTextures();
void PCMenuManager_ReleaseTextures();
void ScriptMenuManager_Create();
void ScriptMenuManager_Destroy();
void ScriptMenuManager_Update();

// ------------------------------------------------ shell: window, movies, input
