#pragma once
// Interim stand-in for the front-end menu manager's page state, until the
// manager exists: no page is shown unless a test shows one.

#include <cstdint>

// True while no menu page is shown.
bool PCMenuManager_IsClosed();
// What the stand-in answers from (tests set it).
extern bool Interim_gb_MenuPageShown;

// The front end's save- and load-result handlers, until the menus exist:
// each records what it is given and answers what a test sets.
int32_t PCMenu_OnSaveResult(int32_t status);
int32_t PCMenu_OnLoadResult();
extern int32_t Interim_gi_SaveResultStatus;  // last status given, -1 before any
extern int32_t Interim_gi_SaveResultAnswer;
extern int32_t Interim_gi_LoadResultAnswer;

// The front end's voice handle until the menus exist: the last voice sound
// the menus or a script started (-1 none); the menus wait while it plays.
extern int32_t PCMenu_gl_VoiceHandle;
