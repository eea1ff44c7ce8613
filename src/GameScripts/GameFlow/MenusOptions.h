#pragma once
// The in-game options: the sound families' volumes on a 0-9 scale, the
// camera, pad, tutorial and language settings, and the options word of the
// game state (+0xFC) that carries them into every saved game. The stores
// write the word from the settings, the applies the settings from the word.
// Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// The volume scale: a level 0-9 as decibels (-96 silent to 0 full; below 1
// silent, above 8 full) and back (9 times the linear amplitude, biased up by
// 0.4, rounded and kept within 0-9).
float Menus_VolumeOfLevel(int32_t level);
int32_t Menus_LevelOfVolume(float db);
// Level 0-9 of a family's volume.
void Menus_fn_GetVolumeLevel(OBJ_tdst_GameObject* me, int32_t* out, int32_t family);
// Sets a family's volume from a level; *ok is 0 for a level outside 0-9
// (the volume is set to the nearest end all the same).
void Menus_fn_SetVolumeLevel(OBJ_tdst_GameObject* me, int32_t* ok, int32_t family, int32_t level);
void Menus_fn_StoreCameraOptions(OBJ_tdst_GameObject* me);
void Menus_fn_StoreLanguage(OBJ_tdst_GameObject* me);
void Menus_fn_StorePadSetting(OBJ_tdst_GameObject* me);
void Menus_fn_StoreTutorials(OBJ_tdst_GameObject* me);
void Menus_fn_StoreVolumes(OBJ_tdst_GameObject* me);
// All stores, the profile bits, then the game state's saved variables into
// the save buffer.
void Menus_fn_StoreOptions(OBJ_tdst_GameObject* me);
// The five stores, then the profile's bits 12-15 ORed into the word.
void Menus_fn_StoreAllOptions(OBJ_tdst_GameObject* me);
// The word from the game settings' option flags (its language, pad and
// profile bits kept), then the volumes, camera, pad and tutorials applied.
void Menus_fn_ApplyAllOptions(OBJ_tdst_GameObject* me);
// The settings' volume fields (0-15) as the word's levels (0-9).
int32_t Menus_OptionFlagsAsLevels(int32_t flags);
void Menus_fn_ApplyCameraOptions(OBJ_tdst_GameObject* me);
void Menus_fn_ApplyPadSetting(OBJ_tdst_GameObject* me);
void Menus_fn_ApplyTutorials(OBJ_tdst_GameObject* me);
void Menus_fn_ApplyVolumes(OBJ_tdst_GameObject* me);
void Menus_fn_RefreshVolumeBars(OBJ_tdst_GameObject* me);
void Menus_fn_SetGlobalStrings(OBJ_tdst_GameObject* me);
// The option messages of type 50 (ids 1, 2, 1013 and 2000-2006).
void Menus_OptionMessage(OBJ_tdst_GameObject* me, int32_t id, int32_t param);
