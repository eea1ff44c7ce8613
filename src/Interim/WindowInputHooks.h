#pragma once
// Interim stand-ins for the neighbours that the main window and the input
// layer reach: the front-end manager's flags. Each
// is named after the operation it stands for; the issue that builds the
// neighbour deletes it here. They record what they are sent;
// Interim_gst_Menus says what they answer.

#include <cstdint>
#include <string>

// ------------------------------------------------ menus
struct Interim_MenuState {
    uint8_t b_MenuActive = 0;        // PCMenuManager: the front end's pages are shown
    uint8_t b_MessageBoxOpen = 0;
    std::string s_MessageBoxKey;     // text key of the open message box
    uint8_t b_InGameMenu = 0;        // the pre-in-game menu or the save pages are shown
};
extern Interim_MenuState Interim_gst_Menus;

// Clears the state.
void Interim_MenusReset();

bool PCMenuManager_IsMenuActive();
bool PCMenuManager_IsMessageBoxOpen();
const char* PCMenuManager_GetMessageBoxKey();
bool PCMenuManager_IsInGameMenuOpen();
