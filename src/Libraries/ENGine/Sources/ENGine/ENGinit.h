#pragma once
// Start and close of the engine modules, in the order later modules rely on.

#include <cstdint>

extern uint32_t COL_gb_RefreshBroadPhase;
extern int8_t ENG_gc_EngineMode;

// Modules that need no archive, no window and no display; before BIG_Open.
void ENG_InitModules();
// Sound, menus, clock, timer and input; after the main window exists.
void ENG_InitEngine();
// After the main loop has returned.
void ENG_CloseEngine();
// Menus and input, after ENG_CloseEngine.
void ENG_CloseInterface();
void ENG_InitInterpreterGlobals();
void ENG_CloseInterpreterGlobals();
// Enables every button and both sticks before a load or a reinitialisation.
void ENG_ResetInputGlobals();
int ENG_IsEngineMode(uint32_t value);
