#pragma once
// Interim stand-ins for the procedures of the game-flow models that compiled code
// calls: Global, GameState, VCR_Manager, the sectors, the pad rumble, the
// interface and the scripts' menus.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ---- heropad54: the hero's stick-and-powers track, button codes and state procedures
// GameInterfaceManager->fn_ShowElements: shows the gauge elements of a type.
void GameInterfaceManager_fn_ShowElements(OBJ_tdst_GameObject* manager, int32_t type);
// GameInterfaceManager->fn_SetEffectMode: the interface's time-effect mode.
void GameInterfaceManager_fn_SetEffectMode(OBJ_tdst_GameObject* manager, int32_t mode);
// GameInterfaceManager->fn_ResetDisplay: resets the interface display.
void GameInterfaceManager_fn_ResetDisplay(OBJ_tdst_GameObject* manager, int32_t value);
// Menus->fn_OpenInGameMenu: the menu object opens the in-game menu.
void Menus_fn_OpenInGameMenu(OBJ_tdst_GameObject* menu);

// ------------------------------------------------------------------ cam58
// The in-game menu object's mi_MenuActive (+0x2fc of the interface object
// 0x0e0001f6), read until the menus' layout exists: 1 while the in-game
// menu is open.
int32_t Menus_mi_MenuActive(OBJ_tdst_GameObject* menu);

// ------------------------------------------------------------------ flow64c
// GameInterfaceManager->fn_Deactivate: the in-game interface goes off.
void GameInterfaceManager_fn_Deactivate(OBJ_tdst_GameObject* manager);


// ------------------------------------------------------------------ hero76
// GameInterfaceManager->fn_StartTimer: the interface's display timer, in
// seconds.
void GameInterfaceManager_fn_StartTimer(OBJ_tdst_GameObject* manager, float seconds);
