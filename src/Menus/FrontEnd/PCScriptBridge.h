#pragma once
// What the game scripts and the script menu manager ask of the front end:
// the kind of each script menu (told by its name text), the page that shows
// it, script message boxes and their answers, and the pages that report a
// save or a load.

#include <cstdint>

enum PCMenu_ScriptMenuKind : int32_t {
    PCMenu_SK_FrontEnd = 0,
    PCMenu_SK_InGame = 1,
    PCMenu_SK_GameOver = 2,
    PCMenu_SK_Save = 3,
    PCMenu_SK_None = 4,
};

// Records the kind of a menu a script just made, from its name text.
void PCMenu_ClassifyScriptText(const char* text, int32_t id);
// Shows the page of a started script menu, unless a page is up already.
void PCMenu_ShowScriptMenu(int32_t id);
// A script box was opened: the front end knows three of them by their text.
void PCMenu_OpenScriptBox(uint16_t id, const char* text, int32_t choices);
// The answer of the open script box, 0 while none.
int32_t PCMenu_GetScriptBoxAnswer();
void PCMenu_SetScriptBoxAnswer(uint32_t answer);
// Two-phase result pages: the first call shows the box, later calls answer
// 0 until it is closed, then 1.
int32_t PCMenu_OnLoadResult();
int32_t PCMenu_OnSaveResult(bool success);
// A voice sound a script started: menu voice cues wait for it.
void PCMenu_SetVoiceHandle(int32_t handle);
// The last script menu a page was asked for (-1 before any).
int32_t PCMenu_GetLastScriptMenu();
// Back to the start state (tests).
void PCMenu_ResetScriptBridge();
