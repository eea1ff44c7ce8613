/*
 * Answers the menu queries straight from one global state that tests fill in.
 */
#include "Interim/WindowInputHooks.h"


Interim_MenuState Interim_gst_Menus;

void Interim_MenusReset() { Interim_gst_Menus = {}; }

bool PCMenuManager_IsMenuActive() { return Interim_gst_Menus.b_MenuActive != 0; }
bool PCMenuManager_IsMessageBoxOpen() { return Interim_gst_Menus.b_MessageBoxOpen != 0; }
// Points into the state's string, so it lasts until the key changes.
const char* PCMenuManager_GetMessageBoxKey() { return Interim_gst_Menus.s_MessageBoxKey.c_str(); }
bool PCMenuManager_IsInGameMenuOpen() { return Interim_gst_Menus.b_InGameMenu != 0; }
