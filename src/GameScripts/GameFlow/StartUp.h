#pragma once
// The start-up scene, before the title scene: its object builds the five
// message-box menus and puts up a black screen, waits for the save system,
// takes the profile step, plays the opening movies one after the other and
// then asks for the title scene's map. Its procedures apply the options word
// of the game state to the game (volumes, camera, pad, tutorials, language)
// and build its pages. Procedures take the start-up object first and give
// results through pointers; an object without the model's variables is left
// alone. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

constexpr uint32_t StartUp_C_Key_trk_BuildMessageBoxes = 0x0B015CE1u;
constexpr uint32_t StartUp_C_Key_trk_BlackScreen = 0x0B015CE2u;
constexpr uint32_t StartUp_C_Key_trk_WaitStorage = 0x0B015CECu;
constexpr uint32_t StartUp_C_Key_trk_CheckSaveState = 0x0B018DDDu;
constexpr uint32_t StartUp_C_Key_trk_CheckProfile = 0x0B015CEFu;
constexpr uint32_t StartUp_C_Key_trk_PlayMovies = 0x0B015CF0u;
constexpr uint32_t StartUp_C_Key_trk_WatchRestart = 0xB2001D18u;

// The opening movies' file names, in the order they play.
extern const char* const StartUp_gasz_Movies[4];

// ------------------------------------------------------------------ tracks
int32_t StartUp_trk_BuildMessageBoxes();
int32_t StartUp_trk_BlackScreen();
int32_t StartUp_trk_WaitStorage();
int32_t StartUp_trk_CheckSaveState();
int32_t StartUp_trk_CheckProfile();
int32_t StartUp_trk_PlayMovies();
int32_t StartUp_trk_WatchRestart();

// ------------------------------------------------------------------ options
void StartUp_fn_SetGlobalStrings(OBJ_tdst_GameObject* me);
void StartUp_fn_ApplyVolumes(OBJ_tdst_GameObject* me);
void StartUp_fn_ApplyCameraOptions(OBJ_tdst_GameObject* me);
void StartUp_fn_ApplyPadSetting(OBJ_tdst_GameObject* me);
void StartUp_fn_ApplyTutorials(OBJ_tdst_GameObject* me);
void StartUp_fn_ApplyLanguage(OBJ_tdst_GameObject* me);
void StartUp_fn_ApplyAllOptions(OBJ_tdst_GameObject* me);

// ------------------------------------------------------------------ page building
// A plain page at the first text slot with an empty title line and the box
// backdrop effects.
void StartUp_fn_PageCreate(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner, int32_t first_slot,
                           float x, float y, float spacing);
void StartUp_fn_PageAddFadableItem(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner, int32_t list);
void StartUp_fn_PageAddTogglableItem(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner);
void StartUp_fn_PageLinkToggles(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* owner);
void StartUp_fn_ItemAddSelectAction(OBJ_tdst_GameObject* me, int32_t* out, OBJ_tdst_GameObject* owner,
                                    int32_t action, int32_t item);
