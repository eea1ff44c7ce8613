#pragma once
// The pages the player meets before the game: the main menu, the page that
// creates a profile and the list of profiles; and the auto-repeat that the
// pages with a scrolling list share.

#include <cstdint>
#include <string>

#include "Menus/FrontEnd/PCMenuManager.h"

class MNU_CElement;
class MNU_CPage;
struct MNU_tdst_KeyEvent;
struct MNU_tdst_PointerEvent;

PCMenuManager::Handler PCMenu_MakeMainMenuElementHandler();
PCMenuManager::Handler PCMenu_MakeMainMenuPageHandler();
PCMenuManager::Handler PCMenu_MakeCreateProfileElementHandler();
PCMenuManager::Handler PCMenu_MakeCreateProfilePageHandler();
PCMenuManager::Handler PCMenu_MakeProfileMenuElementHandler();
PCMenuManager::Handler PCMenu_MakeProfileMenuPageHandler();

// Holding a list's header or footer (or the arrow keys on it) steps it again
// after 0.4 s, then every 0.15 s. One per page, kept across package loads.
struct PCMenu_ListAutoRepeat {
    bool b_Pointer = false;
    bool b_Key = false;
    bool b_Fast = false;
    bool b_Up = false;
    float f_Timer = 0.0f;
    MNU_CElement* p_List = nullptr;
    bool b_Synthetic = false;
    int32_t i_LastCurrent = 0;

    void OnPointerDown(MNU_CElement* e, const MNU_tdst_PointerEvent& event, const char* list_name);
    void OnPointerMove(MNU_CElement* e, const MNU_tdst_PointerEvent& event, const char* list_name);
    void OnPointerUp(const MNU_tdst_PointerEvent& event);
    void OnPointerLeave() { b_Pointer = false; }
    void OnKeyDown(MNU_CElement* e, const MNU_tdst_KeyEvent& event, const char* list_name);
    void OnKeyUp();
    // Pointer enter on an element of the page: the hover sound, except on the list.
    void OnPointerEnter(MNU_CElement* e, const char* list_name);
    void Update(MNU_CPage* page, float frame_time, const char* list_name);
    // A show of the page: repeats off; a fresh show also forgets the entry.
    void OnShow(bool fresh);
};

// The profile the list reopens on (at most 10 characters), kept across visits.
const std::string& PCMenu_GetChosenProfileName();
// Page state kept across visits, reset for tests.
void PCMenu_ResetProfilePages();
// Appends an entry; the first one becomes current. Gives its index.
int32_t PCMenu_AddListItem(MNU_CElement* list, const std::u16string& label, int32_t value);
// The edit box's text; empty for anything else.
std::u16string PCMenu_GetEditText(MNU_CElement* edit_box);
