#pragma once
// Interim stand-ins for the neighbours that the main window and the input
// layer reach: the menu page stack and the front-end manager's flags. Each
// is named after the operation it stands for; the issue that builds the
// neighbour deletes it here. They record what they are sent;
// Interim_gst_Menus says what they answer.

#include <cstdint>
#include <string>
#include <vector>

// ------------------------------------------------ menus
struct MNU_tdst_KeyEvent {
    uint32_t ul_Key;
    uint16_t uw_Char;
};
struct MNU_tdst_PointerEvent {
    uint32_t ul_Buttons;  // held buttons (bit 0 left, bit 1 right) or button id (1 left, 2 right)
    int16_t w_X;
    int16_t w_Y;
};

struct Interim_MenuState {
    uint32_t ul_PageCount = 0;       // pages on the menu root's page stack
    int16_t w_PointerX = 0;          // the page stack's pointer, 640 x 480 space
    int16_t w_PointerY = 0;
    uint8_t b_MenuActive = 0;        // PCMenuManager: the front end's pages are shown
    uint8_t b_MessageBoxOpen = 0;
    std::string s_MessageBoxKey;     // text key of the open message box
    uint8_t b_InGameMenu = 0;        // the pre-in-game menu or the save pages are shown
};
extern Interim_MenuState Interim_gst_Menus;

// One event sent to the page stack: "KeyDown", "KeyUp", "PointerDown",
// "PointerUp", "DoubleClick", "PointerMove" or "SetPointerPos", with the key
// code and character or the buttons and position.
struct Interim_MenuEvent {
    std::string name;
    uint32_t a = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Interim_MenuEvent&) const = default;
};
std::vector<Interim_MenuEvent>& Interim_MenuEvents();
// Clears the record and the state.
void Interim_MenusReset();

uint32_t MNU_CPageStack_GetPageCount();
void MNU_CPageStack_GetPointerPos(int16_t& x, int16_t& y);
void MNU_CPageStack_OnKeyDown(const MNU_tdst_KeyEvent& event);
void MNU_CPageStack_OnKeyUp(const MNU_tdst_KeyEvent& event);
void MNU_CPageStack_OnPointerDown(const MNU_tdst_PointerEvent& event);
void MNU_CPageStack_OnPointerUp(const MNU_tdst_PointerEvent& event);
void MNU_CPageStack_OnDoubleClick(const MNU_tdst_PointerEvent& event);
void MNU_CPageStack_OnPointerMove(const MNU_tdst_PointerEvent& event);
void MNU_CPageStack_SetPointerPos(int16_t x, int16_t y);
bool PCMenuManager_IsMenuActive();
bool PCMenuManager_IsMessageBoxOpen();
const char* PCMenuManager_GetMessageBoxKey();
bool PCMenuManager_IsInGameMenuOpen();
