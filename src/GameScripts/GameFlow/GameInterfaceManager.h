#pragma once
// The in-game interface (object key 0x0E00027F): the hero's life bar, his
// time tanks and power cells, the gauge of the running time effect or of the
// recorder, and the companion indicator, drawn as elements of one overlay
// host. It stays hidden while nothing happens, shows itself when one of the
// hero's values changes and fades out some seconds later; it plays the
// low-life heartbeat and the gain sounds. Menus, pauses and the map change
// switch it off and on with a counted deactivation. Procedures take the
// manager's object first and give results through pointers; an object
// without the manager's variables is left alone. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

constexpr uint32_t GameInterfaceManager_C_Key_trk_Init = 0x0E00024Eu;
constexpr uint32_t GameInterfaceManager_C_Key_trk_Main = 0x0E00024Fu;
constexpr uint32_t GameInterfaceManager_C_Key_trk_WatchDisplay = 0x32001F60u;
constexpr uint32_t GameInterfaceManager_C_Key_trk_Off = 0x0B00431Fu;
constexpr uint32_t GameInterfaceManager_C_Key_trk_Reactivate = 0x0B01FF24u;

// Start-up: the overlay and its elements, the companion indicator, a first
// refresh; two seconds later it becomes the main track.
int32_t GameInterfaceManager_trk_Init();
// Every frame: compares the hero's values with the shown ones, plays the
// heartbeat and the gains, redraws and decides the opacity.
int32_t GameInterfaceManager_trk_Main();
// Every frame: hides the interface while the display value is above 0.
int32_t GameInterfaceManager_trk_WatchDisplay();
// Track 2 while deactivated: keeps it hidden.
int32_t GameInterfaceManager_trk_Off();
// Track 2 for half a second after the last activation.
int32_t GameInterfaceManager_trk_Reactivate();

void GameInterfaceManager_fn_Deactivate(OBJ_tdst_GameObject* manager);
// An activation without a deactivation to match leaves the count at 0.
void GameInterfaceManager_fn_Activate(OBJ_tdst_GameObject* manager);
void GameInterfaceManager_fn_SetEffectMode(OBJ_tdst_GameObject* manager, int32_t mode);
// The gain sound and restarted elements of one kind of change (0-8).
void GameInterfaceManager_fn_ShowElements(OBJ_tdst_GameObject* manager, int32_t type);
// Tests may watch the kinds of change announced to the interface (most of
// them only restart an element's flash): while set, every call of
// GameInterfaceManager_fn_ShowElements hands its object and kind to it. Null
// (the default) for none; the game never sets it.
extern void (*GameInterfaceManager_gpfn_ShowElementsWatch)(OBJ_tdst_GameObject* manager, int32_t type);
// Copies the hero's values and redraws; immediate sets without easing.
void GameInterfaceManager_fn_Refresh(OBJ_tdst_GameObject* manager, int32_t immediate);
void GameInterfaceManager_fn_StartFadeIn(OBJ_tdst_GameObject* manager, float duration);
void GameInterfaceManager_fn_bIsActive(OBJ_tdst_GameObject* manager, int32_t* out);
// The target when it is within step of the value, else the value moved by
// step toward it.
void GameInterfaceManager_fn_fApproach(OBJ_tdst_GameObject* manager, float* out, float value, float target,
                                       float step);
void GameInterfaceManager_fn_UpdateVisibility(OBJ_tdst_GameObject* manager);
void GameInterfaceManager_fn_HideGauges(OBJ_tdst_GameObject* manager);
void GameInterfaceManager_fn_RestartGauges(OBJ_tdst_GameObject* manager);
