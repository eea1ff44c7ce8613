#pragma once
// Interim stand-ins for the procedures of the game-flow models that compiled code
// calls: Global, GameState, VCR_Manager, the sectors, the pad rumble, the
// interface and the scripts' menus.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). The issue that builds these procedures deletes them.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// Global->fn_OpenInterfaceMenu: the global object has the interface object
// open the in-game menu.
void Global_fn_OpenInterfaceMenu(OBJ_tdst_GameObject* global);

// VCR_Manager->fn_StartRewind: the rewind manager starts a rewind of at most
// max_seconds (0: 10 s) with two mode values; *started 1 when it did.
void VCR_Manager_fn_StartRewind(OBJ_tdst_GameObject* manager, int32_t* started, float max_seconds, int32_t value1,
                                int32_t value2);

// ---- heropad54: the hero's stick-and-powers track, button codes and state procedures
// Global->fn_bIsCinematicRunning: *running 1 while a cinematic runs.
void Global_fn_bIsCinematicRunning(OBJ_tdst_GameObject* global, int32_t* running);
// GameInterfaceManager->fn_ShowElements: shows the gauge elements of a type.
void GameInterfaceManager_fn_ShowElements(OBJ_tdst_GameObject* manager, int32_t type);
// GameInterfaceManager->fn_SetEffectMode: the interface's time-effect mode.
void GameInterfaceManager_fn_SetEffectMode(OBJ_tdst_GameObject* manager, int32_t mode);
// GameInterfaceManager->fn_ResetDisplay: resets the interface display.
void GameInterfaceManager_fn_ResetDisplay(OBJ_tdst_GameObject* manager, int32_t value);
// Menus->fn_OpenInGameMenu: the menu object opens the in-game menu.
void Menus_fn_OpenInGameMenu(OBJ_tdst_GameObject* menu);

// ---------------------------------------------------------------- herotrans54
struct MATH_tdst_Vector;
// Global->fn_GenerateFootStepParticles: footstep and environment particles
// of a kind and a material at a position, along a direction.
void Global_fn_GenerateFootStepParticles(OBJ_tdst_GameObject* global, int32_t kind, int32_t material,
                                         const MATH_tdst_Vector* position, const MATH_tdst_Vector* direction);

// ------------------------------------------------------------------ heromove54
// Sector_Manager->fn_AddObject: registers the object with the sectors.
void Sector_Manager_fn_AddObject(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* object);

// ------------------------------------------------------------------ cam57mgr
// Interim Global->trk_Main (key 0xbb000039), bound in the key table until the
// game flow's own per-frame track comes: each frame it writes Global's two
// stick arrays from the pads, every component negated, the movement stick's
// length limited to 1, so that the camera answers the stick. Runs on the
// Global object; an object whose variables are too short is left alone.
constexpr uint32_t Global_C_Key_trk_Main = 0xbb000039u;
int32_t Global_trk_Main();

// ------------------------------------------------------------------ enemy59b
// Global->fn_bTestGameFlags: 1 when a bit of the mask is set in the game flags (answer).
void Global_fn_bTestGameFlags(OBJ_tdst_GameObject* global, int32_t* out, int32_t mask);

// ------------------------------------------------------------------ cam58
// The in-game menu object's mi_MenuActive (+0x2fc of the interface object
// 0x0e0001f6), read until the menus' layout exists: 1 while the in-game
// menu is open.
int32_t Menus_mi_MenuActive(OBJ_tdst_GameObject* menu);
