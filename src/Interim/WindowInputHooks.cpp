#include "Interim/WindowInputHooks.h"


Interim_MenuState Interim_gst_Menus;

std::vector<Interim_MenuEvent>& Interim_MenuEvents() {
    static std::vector<Interim_MenuEvent> events;
    return events;
}

void Interim_MenusReset() {
    Interim_gst_Menus = {};
    Interim_MenuEvents().clear();
}

static void Record(const char* name, uint32_t a, int32_t x = 0, int32_t y = 0) {
    Interim_MenuEvents().push_back({name, a, x, y});
}

uint32_t MNU_CPageStack_GetPageCount() { return Interim_gst_Menus.ul_PageCount; }
void MNU_CPageStack_GetPointerPos(int16_t& x, int16_t& y) {
    x = Interim_gst_Menus.w_PointerX;
    y = Interim_gst_Menus.w_PointerY;
}
void MNU_CPageStack_OnKeyDown(const MNU_tdst_KeyEvent& e) { Record("KeyDown", e.ul_Key, e.uw_Char); }
void MNU_CPageStack_OnKeyUp(const MNU_tdst_KeyEvent& e) { Record("KeyUp", e.ul_Key, e.uw_Char); }
void MNU_CPageStack_OnPointerDown(const MNU_tdst_PointerEvent& e) {
    Interim_gst_Menus.w_PointerX = e.w_X;
    Interim_gst_Menus.w_PointerY = e.w_Y;
    Record("PointerDown", e.ul_Buttons, e.w_X, e.w_Y);
}
void MNU_CPageStack_OnPointerUp(const MNU_tdst_PointerEvent& e) {
    Record("PointerUp", e.ul_Buttons, e.w_X, e.w_Y);
}
void MNU_CPageStack_OnDoubleClick(const MNU_tdst_PointerEvent& e) {
    Record("DoubleClick", e.ul_Buttons, e.w_X, e.w_Y);
}
void MNU_CPageStack_OnPointerMove(const MNU_tdst_PointerEvent& e) {
    Interim_gst_Menus.w_PointerX = e.w_X;
    Interim_gst_Menus.w_PointerY = e.w_Y;
    Record("PointerMove", e.ul_Buttons, e.w_X, e.w_Y);
}
void MNU_CPageStack_SetPointerPos(int16_t x, int16_t y) {
    Interim_gst_Menus.w_PointerX = x;
    Interim_gst_Menus.w_PointerY = y;
    Record("SetPointerPos", 0, x, y);
}
bool PCMenuManager_IsMenuActive() { return Interim_gst_Menus.b_MenuActive != 0; }
bool PCMenuManager_IsMessageBoxOpen() { return Interim_gst_Menus.b_MessageBoxOpen != 0; }
const char* PCMenuManager_GetMessageBoxKey() { return Interim_gst_Menus.s_MessageBoxKey.c_str(); }
bool PCMenuManager_IsInGameMenuOpen() { return Interim_gst_Menus.b_InGameMenu != 0; }

