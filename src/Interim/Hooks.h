#pragma once
// Interim hooks, grouped by the subsystem that will replace them.

#include <cstdint>

struct WOR_tdst_World;
struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;

// ------------------------------------------------ engine core
extern float COL_gf_ScriptValue;

// ------------------------------------------------ graphics: procedural and animated textures
struct DisplayRecord;
void TEX_ProcInitKinds();
// Frees the procedural textures' resources of a display (its world goes).
void TEX_ProcFreeForDisplay(DisplayRecord* display);
void TEX_ProcUpdateAll(DisplayRecord* display);
void TEX_AnimatedUpdateAll(DisplayRecord* display);

// ------------------------------------------------ sound
extern uint32_t RUXA_gb_SoundStarted;  // also set whenever a speed-mode stream opens
void RUXA_InitSound();
void RUXA_CloseSound();
extern bool Interim_gb_SoundOn;  // what RUXA_IsSoundOn answers (tests switch it)
bool RUXA_IsSoundOn();
void RUXA_StopAllSounds();
void RUXA_PauseAllSounds();
void RUXA_ResumeAllSounds();
void SynchroSound();
void MusicManager_Update();
void CVoiceManager_Update();
void RUXA_UpdateMasterVolumeFade();
void RUXA_TrimEffectLog();
void SND_fn_vUpdateBankManager();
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
void PCVideoPlayer_OpenLogos();
void PCVideoPlayer_Destroy();
bool PCVideoPlayer_IsThreadRunning();
// The movie the player has open, taken from it (null when none); stopping the
// player's loading playback; the engine's video layer taking a movie.
void* PCVideoPlayer_TakeMovieHandle();
void PCVideoPlayer_Stop();
void VIDEO_SetMovieHandle(void* handle);
void VIDEO_Update();
extern uint32_t VIDEO_gb_MoviePlaying;
