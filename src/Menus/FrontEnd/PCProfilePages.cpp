// The main menu, profile creation and the profile list: each page asks its
// questions through a message box and reads the answer when it is shown
// again (the box hides it while open).
#include "Menus/FrontEnd/PCProfilePages.h"
#include "Menus/FrontEnd/PCMenuFactories.h"

#include <cstring>

#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_PageStack.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/Common/MNU_Widget.h"
#include "Menus/Engine/MNU_MenuSystem.h"
#include "PCShell/PCinput.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PClog.h"
#include "PCShell/PCmain.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCsaves.h"

namespace {

// Takes the player from choosing or creating a profile to the main menu, and from there to a game,
// the options or the way out. Each page pairs an element handler, which starts actions and opens
// boxes, with a page handler, whose OnShow acts on the answer; file-level question variables link
// the two. Both profile pages deselect the current profile when shown, and a successful choice or
// creation selects one again before the main menu opens. PCMenu_ListAutoRepeat adds held-down
// scrolling to a list, driven by input events and a per-frame Update.
constexpr uint32_t kEnter = 13;
constexpr uint32_t kUp = 38;
constexpr uint32_t kDown = 40;
constexpr uint32_t kLeftButton = 1;
// Measured in the units of frame_time. With frames of 0.0625, a held key makes its first step on
// the 7th frame (0.4375) and later ones after 3 more frames (0.1875).
constexpr float kFirstRepeat = 0.4f;
constexpr float kNextRepeat = 0.15f;

PCMenuManager& Manager() { return *g_pPCMenuManager; }

bool Is(const MNU_CElement* e, const char* name) { return e && std::strcmp(e->GetName(), name) == 0; }

// Gives null for a missing page, a missing element or one that can't take focus, so callers need
// just one test.
MNU_CFocusable* Focusable(MNU_CPage* page, const char* name) {
    return page ? dynamic_cast<MNU_CFocusable*>(MNU_CUtil::FindElement(page, name)) : nullptr;
}

// Null means there is no element or its widget is not a list.
MNU_CList* ListOf(MNU_CElement* e) { return e ? dynamic_cast<MNU_CList*>(e->GetWidget()) : nullptr; }

// The first ten characters, each as its low byte: how the pages keep names.
std::string Bytes10(const std::u16string& s) {
    // The result can differ from the wide name: U+0142 is kept as 0x42, the letter B, and anything
    // past the length limit is dropped. Compare two names only after both have gone through here.
    std::string out;
    for (char16_t c : s) {
        if (out.size() == PCHD_NAME_LENGTH) break;
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

// Clears the answer while reading it, so that one click can't answer two questions.
uint32_t TakeResult() {
    const uint32_t r = Manager().m_MessageBoxResult;
    Manager().m_MessageBoxResult = PCMenu_MR_None;
    return r;
}

// Raises the engine's quit flag and closes the pages. It returns normally, so an OnShow that calls
// it has to return at once and not go on setting up its page.
void Quit() {
    ENG_gb_Quit = 1;
    Manager().CloseAllPages();
}

// Focus and pointer on the page's default element.
void PlaceFocus(MNU_CPage* page) {
    // The default focus must be set first, since the pointer is placed from m_pFocused. If the
    // focused element has no widget the pointer goes to 0, 0.
    MNU_CUtil::SetDefaultFocus(page);
    if (!page->m_pFocused || !g_pMenuSystem) return;
    int16_t x = 0, y = 0;
    if (MNU_CWidget* w = page->m_pFocused->GetWidget()) w->GetHotPoint(x, y);
    g_pMenuSystem->GetPageStack().SetPointerPos(x, y);
    page->m_pFocused->SetOver(true);
}

// ------------------------------------------------ main menu
bool g_bQuitAsked = false;

class MainMenuElementHandler : public MNU_CFocusHandler {
public:
    // Returns false for known and unknown names alike. Starting a game or the credits also closes
    // the pages and sets m_bReleaseMainMenu.
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "NewGame")) {
            PCMenu_StartNewGame();
            Manager().CloseAllPages();
            Manager().m_bReleaseMainMenu = true;
        } else if (Is(e, "LoadGame")) {
            Manager().ShowPage(PCMenu_P_LoadSavedGame, false, true);
        } else if (Is(e, "Options")) {
            Manager().ShowPage(PCMenu_P_Options, false, true);
        } else if (Is(e, "Credits")) {
            PCMenu_ShowCredits();
            Manager().CloseAllPages();
            Manager().m_bReleaseMainMenu = true;
        } else if (Is(e, "Quit")) {
            // Must be set before the box opens: the box hides this page, and OnHide would
            // otherwise free the save list.
            g_bQuitAsked = true;
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "ConfirmQuit", 3);
        } else if (Is(e, "Back")) {
            Manager().ShowPage(PCMenu_P_ProfileMenu, true, true);
        }
        return false;
    }
};

class MainMenuPageHandler : public MNU_CPageHandler {
public:
    // Lists the saves on a normal visit. After a No in the quit box, the list kept by OnHide is
    // used again.
    bool OnShow(MNU_CPage* page) override {
        if (Manager().m_bLoadStarted) return false;
        if (g_bQuitAsked) {
            // Lowered before Quit, so that an OnHide caused by closing the pages frees the save
            // list.
            g_bQuitAsked = false;
            if (TakeResult() == PCMenu_MR_Yes) {
                Quit();
                return false;
            }
        } else {
            PCHD_ListSaves();
        }
        const uint32_t saves = PCHD_GetSaveCount();
        MNU_CFocusable* load = Focusable(page, "LoadGame");
        if (load) {
            // With saves, "LoadGame" is enabled and is the default; without any it is disabled and
            // "NewGame" becomes the default. Both flags are written on each visit because the
            // number of saves can change in between.
            load->SetEnabled(saves > 0);
            load->SetDefault(saves > 0);
        }
        if (MNU_CFocusable* fresh = Focusable(page, "NewGame")) fresh->SetDefault(saves == 0);
        // The old highlight is removed first, because PlaceFocus may settle on a different element
        // and both would then look selected.
        if (page->m_pFocused) {
            page->m_pFocused->SetOver(false);
            page->m_pFocused->SetSelected(false);
        }
        PlaceFocus(page);
        if (MNU_CElement* special = MNU_CUtil::FindElement(page, "SpecialLoad")) special->m_bVisible = false;
        return false;
    }
    bool OnHide(MNU_CPage*) override {
        // Balances PCHD_ListSaves in OnShow. The list is kept while the quit box is open and once
        // a load has started.
        if (!g_bQuitAsked && !Manager().m_bLoadStarted) PCHD_FreeSaveList();
        return false;
    }
};

// ------------------------------------------------ create profile
enum CreateQuestion { kNone, kQuitAsked, kNameExists, kInvalidName, kCreationFailed, kEmptyName };
// OnShow tells apart only kNone, kQuitAsked and the rest. Any value but kNone means the page
// returns from a box and the typed name is kept.
int32_t g_iCreateQuestion = kNone;
// Borrowed from the page: found in OnShow, cleared in OnHide, so it is null whenever the page is
// hidden.
MNU_CEditBox* g_pNameBox = nullptr;
// Holds the name given to SetMessageArg. It sits at file level so that the pointer passed stays
// good after CreateProfile returns; a later assignment may move the text, so pass c_str() again
// after each one.
std::string g_NameArg;

// A missing text becomes an empty string, never a null pointer.
std::u16string Localised(const char* section, const char* key) {
    const PCLocalSettings* local = PC_GetLocalSettings();
    const char16_t* s = local ? local->GetWideString(section, key) : nullptr;
    return s ? std::u16string(s) : std::u16string();
}

// Records the question before the box opens, so that the next OnShow knows it is a return.
void AskOk(int32_t question, const char* key) {
    g_iCreateQuestion = question;
    Manager().ShowMessageBox(PCMenu_MB_OK, key, 1);
}

// Checks the name from the cheapest test to the last, and each failure opens one box and stops.
// The text is copied first because showing a box or a page runs OnHide, which clears g_pNameBox. A
// missing box counts as an empty name.
void CreateProfile() {
    const std::u16string name = g_pNameBox ? g_pNameBox->GetText() : std::u16string();
    PCMenu_PlaySound(1);
    if (name.empty()) return AskOk(kEmptyName, "ProfileEmptyName");
    if (!PCMenu_IsAlphanumeric(name)) return AskOk(kInvalidName, "ProfileInvalidName");
    if (PCHD_ProfileExists(name.c_str())) {
        g_NameArg = Bytes10(name);
        Manager().SetMessageArg(0, g_NameArg.c_str());
        return AskOk(kNameExists, "ProfileAlreadyExists");
    }
    const int result = PCHD_AddProfile(name.c_str());
    // Result 4 has its own message, which shows the name; any other result but 0 gets the general
    // failure message.
    if (result == 4) {
        g_NameArg = Bytes10(name);
        Manager().SetMessageArg(0, g_NameArg.c_str());
        return AskOk(kInvalidName, "ProfileReservedName");
    }
    if (result != 0) return AskOk(kCreationFailed, "ProfileCreationFailed");
    // The profile is selected before the main menu is shown, so that the menu opens with the new
    // profile already current.
    if (PCHD_ProfileEntry* entry = PCHD_FindProfile(name.c_str())) PCHD_SelectProfile(entry->awc_Name);
    Manager().m_bProfileSelected = true;
    Manager().ShowPage(PCMenu_P_MainMenu, true, true);
}

class CreateProfileElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "Create")) {
            CreateProfile();
        } else if (Is(e, "Back")) {
            PCMenu_PlaySound(1);
            // With at least one profile there is a list to go back to. With none, this page is the
            // first the player can use, so "Back" means quitting and asks first.
            if (PCHD_GetProfileCount() > 0) {
                Manager().ShowPage(PCMenu_P_ProfileMenu, true, true);
            } else {
                g_iCreateQuestion = kQuitAsked;
                Manager().ShowMessageBox(PCMenu_MB_YesNo, "ConfirmQuit", 3);
            }
        }
        return false;
    }
    // An Enter release in the name field goes through OnActivated, so the same checks apply. If
    // "Create" can't be found, the null element matches no name and nothing is created, yet the
    // key still counts as handled.
    bool OnKeyUp(MNU_CElement* e, const MNU_tdst_KeyEvent& event) override {
        if (!Is(e, "ProfileName") || event.ul_Key != kEnter) return false;
        // Enter in the name field creates the profile as "Create" would.
        OnActivated(PCMenu_FindTopElement("Create"));
        return true;
    }
    // The name field is left out, so moving onto it makes no sound.
    bool OnPointerEnter(MNU_CElement* e) override {
        if (!Is(e, "ProfileName")) PCMenu_PlaySound(0);
        return false;
    }
};

class CreateProfilePageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage* page) override {
        // The answer is taken on each showing, even when no question is pending, so an old one
        // can't linger.
        const uint32_t result = TakeResult();
        if (g_iCreateQuestion == kQuitAsked && result == PCMenu_MR_Yes) {
            g_iCreateQuestion = kNone;
            Quit();
            return false;
        }
        // No profile is current while a new one is being made. This comes after the quit test, so
        // quitting leaves the selection alone.
        PCHD_SelectProfile(nullptr);
        Manager().m_bProfileSelected = false;
        PC_gst_InputManager.SetKeyboardTextEntry(true);
        if (auto* back = MNU_CUtil::FindElement(page, "Back")) {
            auto* button = dynamic_cast<MNU_CButtonInstance*>(back->GetWidget());
            // The label follows the same count as the "Back" branch of OnActivated, so the button
            // says what it will do.
            if (button) button->SetLabel(Localised("P_CreateProfile", PCHD_GetProfileCount() > 0 ? "Back" : "Quit"));
        }
        MNU_CElement* field = MNU_CUtil::FindElement(page, "ProfileName");
        g_pNameBox = field ? dynamic_cast<MNU_CEditBox*>(field->GetWidget()) : nullptr;
        // After an error box the typed name stays for the player to mend.
        if (g_iCreateQuestion == kNone && g_pNameBox) g_pNameBox->SetText(u"");
        // Cleared only after the test above has used it. The next visit then starts with an empty
        // field, unless another box sets a question first.
        g_iCreateQuestion = kNone;
        MNU_CUtil::SetDefaultFocus(page);
        return false;
    }
    // Also runs when a box covers the page. Text entry is switched off so that it doesn't reach
    // other pages; OnShow turns it on again.
    bool OnHide(MNU_CPage*) override {
        PC_gst_InputManager.SetKeyboardTextEntry(false);
        g_pNameBox = nullptr;
        return false;
    }
};

// ------------------------------------------------ profile list
enum ProfileQuestion { kNoQuestion, kDeleteAsked, kQuitAskedList, kLoadError };
int32_t g_iProfileQuestion = kNoQuestion;
// The chosen name in its Bytes10 form. It outlives the page being hidden, which lets
// FillProfileList find the same row again, and it is the name that "Delete" removes.
std::string g_ChosenName;
// Set in OnShow and cleared in OnHide, so functions that use it must accept null.
MNU_CElement* g_pProfileList = nullptr;
PCMenu_ListAutoRepeat g_ProfileRepeat;
constexpr const char* kProfileList = "ProfileList";

// Rebuilds the rows and puts the cursor back on g_ChosenName. With Ann and Bob listed and Bob
// chosen, the cursor goes to row 1; once Bob is deleted and the name cleared, no row matches, so
// row 0 is used and Ann becomes the chosen name.
void FillProfileList() {
    MNU_CList* list = ListOf(g_pProfileList);
    if (!list) return;
    list->ClearItems();
    int32_t current = -1;
    const uint32_t count = PCHD_GetProfileCount();
    for (uint32_t i = 0; i < count; ++i) {
        const PCHD_ProfileEntry* entry = PCHD_GetProfile(i);
        if (!entry) continue;
        // The entry's value is the profile's index: the name is read back
        // from the profile list when it is chosen.
        const int32_t index = PCMenu_AddListItem(g_pProfileList, entry->awc_Name, static_cast<int32_t>(i));
        if (current < 0 && Bytes10(entry->awc_Name) == g_ChosenName) current = index;
    }
    if (current < 0) {
        current = 0;
        const PCHD_ProfileEntry* first = PCHD_GetProfile(0);
        g_ChosenName = first ? Bytes10(first->awc_Name) : std::string();
    }
    list->m_bShowCurrent = true;
    list->m_bShowUnfocused = true;
    // PCMenu_AddListItem has already moved the cursor to the first row, so it is set only after
    // the loop. An empty list gets -1, which ChooseCurrentProfile rejects.
    list->m_iCurrent = list->m_Items.empty() ? -1 : current;
}

// Loads the profile on the current row and opens the main menu. The index is checked against the
// list, and the row's m_UserValue, not its position, leads to the profile: rows and profile
// numbers drift apart if an entry was skipped.
void ChooseCurrentProfile() {
    PCMenu_PlaySound(1);
    MNU_CList* list = ListOf(g_pProfileList);
    if (!list || list->m_iCurrent < 0 || list->m_iCurrent >= static_cast<int32_t>(list->m_Items.size())) return;
    const PCHD_ProfileEntry* entry = PCHD_GetProfile(list->m_Items[static_cast<size_t>(list->m_iCurrent)].m_UserValue);
    if (!entry) return;
    // A copy, so the steps below don't depend on the entry staying in place while profiles are
    // loaded or saved.
    const std::u16string name = entry->awc_Name;
    // The profile is selected only once its load has succeeded; after a failure none is selected
    // and the player stays on the list.
    if (PCHD_LoadProfile(name.c_str())) {
        PC_LogPrintf("[Info] Profile '%s' chosen\n", Bytes10(name).c_str());
        PC_ClearSafeMode();
        PCHD_SelectProfile(name.c_str());
        Manager().m_bProfileSelected = true;
        Manager().ShowPage(PCMenu_P_MainMenu, true, true);
        return;
    }
    PC_LogPrintf("[Error] Profile load failed -> using default options\n");
    // Rewritten with the options now in force, so that the next try loads.
    PCHD_SaveProfileAll(name.c_str());
    // OnShow treats this like a fresh visit: it refills the list with the cursor on the chosen
    // name.
    g_iProfileQuestion = kLoadError;
    Manager().ShowMessageBox(PCMenu_MB_OK, "ProfileLoadError", 1);
}

class ProfileMenuElementHandler : public MNU_CFocusHandler {
public:
    // Activating the list only records which name is chosen. Loading needs "Select" or a double
    // click.
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "CreateNew")) {
            PCMenu_PlaySound(1);
            Manager().ShowPage(PCMenu_P_CreateProfile, true, true);
        } else if (Is(e, "Select")) {
            ChooseCurrentProfile();
        } else if (Is(e, "Delete")) {
            PCMenu_PlaySound(1);
            g_iProfileQuestion = kDeleteAsked;
            // Points into g_ChosenName, the same string OnShow uses for the removal, so the box
            // names the profile that will go.
            Manager().SetMessageArg(0, g_ChosenName.c_str());
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "ConfirmProfileDelete", 3);
        } else if (Is(e, "Quit")) {
            PCMenu_PlaySound(1);
            g_iProfileQuestion = kQuitAskedList;
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "ConfirmQuit", 3);
        } else if (Is(e, kProfileList)) {
            MNU_CList* list = ListOf(e);
            if (list && list->m_iCurrent >= 0 && list->m_iCurrent < static_cast<int32_t>(list->m_Items.size())) {
                g_ChosenName = Bytes10(list->m_Items[static_cast<size_t>(list->m_iCurrent)].m_Label);
            }
            return true;
        }
        return false;
    }
    // Only the left button alone counts, and PartAt must give zero or more. The profile loaded is
    // the one on the list's current row.
    bool OnDoubleClick(MNU_CElement* e, const MNU_tdst_PointerEvent& event) override {
        if (!Is(e, kProfileList) || event.ul_Buttons != kLeftButton) return false;
        MNU_CList* list = ListOf(e);
        if (list && list->PartAt(event.w_X, event.w_Y) >= 0) ChooseCurrentProfile();
        return true;
    }
    // This and the following input handlers only pass events to g_ProfileRepeat, which notes what
    // is held; the list is moved later, from the page's OnUpdate.
    bool OnKeyDown(MNU_CElement* e, const MNU_tdst_KeyEvent& event) override {
        g_ProfileRepeat.OnKeyDown(e, event, kProfileList);
        return false;
    }
    bool OnKeyUp(MNU_CElement*, const MNU_tdst_KeyEvent&) override {
        g_ProfileRepeat.OnKeyUp();
        return false;
    }
    bool OnPointerDown(MNU_CElement* e, const MNU_tdst_PointerEvent& event) override {
        g_ProfileRepeat.OnPointerDown(e, event, kProfileList);
        return false;
    }
    bool OnPointerUp(MNU_CElement*, const MNU_tdst_PointerEvent& event) override {
        g_ProfileRepeat.OnPointerUp(event);
        return false;
    }
    bool OnPointerMove(MNU_CElement* e, const MNU_tdst_PointerEvent& event) override {
        g_ProfileRepeat.OnPointerMove(e, event, kProfileList);
        return false;
    }
    bool OnPointerEnter(MNU_CElement* e) override {
        g_ProfileRepeat.OnPointerEnter(e, kProfileList);
        return false;
    }
    bool OnPointerLeave(MNU_CElement*) override {
        g_ProfileRepeat.OnPointerLeave();
        return false;
    }
};

class ProfileMenuPageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage* page) override {
        // Stops any hold from before, since the key or button may have been released while a box
        // was open. Passing false keeps the remembered row, so coming back to that row makes no
        // sound.
        g_ProfileRepeat.OnShow(false);
        PCHD_SelectProfile(nullptr);
        Manager().m_bProfileSelected = false;
        g_pProfileList = MNU_CUtil::FindElement(page, kProfileList);
        // Taken into a local and cleared first, so that each early return leaves no question
        // behind.
        const int32_t question = g_iProfileQuestion;
        g_iProfileQuestion = kNoQuestion;
        if (question == kQuitAskedList) {
            if (TakeResult() == PCMenu_MR_Yes) {
                Quit();
                return false;
            }
        } else if (question == kDeleteAsked) {
            if (TakeResult() == PCMenu_MR_Yes) {
                std::u16string wide;
                // Turns the stored bytes back into a wide name. Unsigned char keeps 0xE9 as
                // 0x00E9, without sign extension.
                for (unsigned char c : g_ChosenName) wide += static_cast<char16_t>(c);
                PCHD_RemoveProfile(wide.c_str());
                g_ChosenName.clear();
                // An empty list offers nothing to select, so deleting the last profile leads
                // straight to creating one. The return skips filling a list that is being left.
                if (PCHD_GetProfileCount() == 0) {
                    Manager().ShowPage(PCMenu_P_CreateProfile, true, true);
                    return false;
                }
            }
        } else {
            g_ProfileRepeat.OnShow(true);
        }
        FillProfileList();
        MNU_CUtil::SetDefaultFocus(page);
        return false;
    }
    bool OnHide(MNU_CPage*) override {
        g_pProfileList = nullptr;
        return false;
    }
    bool OnUpdate(MNU_CPage* page, float frame_time) override {
        g_ProfileRepeat.Update(page, frame_time, kProfileList);
        return false;
    }
};


}  // namespace

// ------------------------------------------------ list auto-repeat
void PCMenu_ListAutoRepeat::OnPointerDown(MNU_CElement* e, const MNU_tdst_PointerEvent& event, const char* list_name) {
    // A hold starts only with the left button on the list's header or footer. The header scrolls
    // up, the footer down.
    MNU_CList* list = Is(e, list_name) ? ListOf(e) : nullptr;
    if (!list || event.ul_Buttons != kLeftButton) return;
    const int part = list->PartAt(event.w_X, event.w_Y);
    if (part != MNU_CList::PART_HEADER && part != MNU_CList::PART_FOOTER) return;
    // A pointer hold and a key hold exclude each other, so the latest press sets the direction.
    // Clearing b_Fast and the timer gives each new press the full first delay.
    b_Pointer = true;
    b_Key = false;
    b_Fast = false;
    b_Up = part == MNU_CList::PART_HEADER;
    f_Timer = 0.0f;
    // Update uses this pointer only while a hold is on, so the hold must end before the element
    // goes away.
    p_List = e;
}

void PCMenu_ListAutoRepeat::OnPointerMove(MNU_CElement* e, const MNU_tdst_PointerEvent& event, const char* list_name) {
    if (!b_Pointer || !(event.ul_Buttons & 1)) return;
    MNU_CList* list = Is(e, list_name) ? ListOf(e) : nullptr;
    const int part = list ? list->PartAt(event.w_X, event.w_Y) : MNU_CList::PART_NONE;
    // Sliding off the header or footer ends the hold, and sliding back doesn't resume it: that
    // takes a new press. Moving straight from one to the other keeps the first direction.
    if (part != MNU_CList::PART_HEADER && part != MNU_CList::PART_FOOTER) b_Pointer = false;
}

void PCMenu_ListAutoRepeat::OnPointerUp(const MNU_tdst_PointerEvent& event) {
    if (event.ul_Buttons != kLeftButton) return;
    b_Pointer = false;
    b_Key = false;
}

void PCMenu_ListAutoRepeat::OnKeyDown(MNU_CElement* e, const MNU_tdst_KeyEvent& event, const char* list_name) {
    // b_Synthetic filters out the key events that Update sends to the list. If one came back here
    // it would clear b_Fast, and each repeat would wait 0.4 again instead of 0.15.
    if (b_Synthetic || !Is(e, list_name) || (event.ul_Key != kUp && event.ul_Key != kDown)) return;
    b_Key = true;
    b_Pointer = false;
    b_Fast = false;
    b_Up = event.ul_Key == kUp;
    f_Timer = 0.0f;
    p_List = e;
}

void PCMenu_ListAutoRepeat::OnKeyUp() {
    // The release that Update sends must not count, or the hold would end after its first step.
    if (!b_Synthetic) b_Key = false;
}

void PCMenu_ListAutoRepeat::OnPointerEnter(MNU_CElement* e, const char* list_name) {
    // The list itself is left out because Update plays the sound whenever its row changes.
    if (!Is(e, list_name)) PCMenu_PlaySound(0);
}

void PCMenu_ListAutoRepeat::Update(MNU_CPage* page, float frame_time, const char* list_name) {
    // Moves the list while something is held, then plays a sound if the current row has changed
    // for whatever reason: a hold, a click or a single key press.
    if (b_Pointer || b_Key) {
        f_Timer += frame_time;
        const bool step = b_Fast ? f_Timer >= kNextRepeat : f_Timer >= kFirstRepeat;
        if (step) {
            b_Fast = true;
            // Starts again from zero and drops the overshoot, so there is at most one step per
            // call, even after a very long frame.
            f_Timer = 0.0f;
            if (MNU_CList* list = ListOf(p_List)) {
                const MNU_tdst_KeyEvent key{b_Up ? kUp : kDown, 0};
                // Must surround both calls, since either could lead back into OnKeyDown or OnKeyUp
                // of this object. The list gets a full press and release for each step.
                b_Synthetic = true;
                list->OnKeyDown(p_List, key);
                list->OnKeyUp(p_List, key);
                b_Synthetic = false;
            }
        }
    }
    // The list is looked up by name here, as p_List is set only by a hold and row changes must be
    // heard without one.
    if (MNU_CList* list = ListOf(page ? MNU_CUtil::FindElement(page, list_name) : nullptr)) {
        if (list->m_iCurrent != i_LastCurrent) {
            i_LastCurrent = list->m_iCurrent;
            PCMenu_PlaySound(0);
        }
    }
}

void PCMenu_ListAutoRepeat::OnShow(bool fresh) {
    b_Pointer = false;
    b_Key = false;
    // A fresh list is compared with row 0, so opening on the first row is silent.
    if (fresh) i_LastCurrent = 0;
}

// ------------------------------------------------ helpers
int32_t PCMenu_AddListItem(MNU_CElement* e, const std::u16string& label, int32_t value) {
    // Returns the new row's position, not the value, or -1 if the element has no list. The first
    // row added becomes the current one; callers that want another set m_iCurrent after adding.
    MNU_CList* list = ListOf(e);
    if (!list) return -1;
    MenuListEntry entry;
    entry.m_Label = label;
    entry.m_UserValue = static_cast<uint32_t>(value);
    list->m_Items.push_back(std::move(entry));
    if (list->m_Items.size() == 1) list->m_iCurrent = 0;
    return static_cast<int32_t>(list->m_Items.size()) - 1;
}

std::u16string PCMenu_GetEditText(MNU_CElement* e) {
    // An element without an edit box gives the same empty text as an empty field, so the caller
    // can't tell them apart.
    auto* box = e ? dynamic_cast<MNU_CEditBox*>(e->GetWidget()) : nullptr;
    return box ? box->GetText() : std::u16string();
}

// Refers to the live string, which changes when the list is refilled, a row is chosen or the pages
// are reset. Copy it to keep the name.
const std::string& PCMenu_GetChosenProfileName() { return g_ChosenName; }

// Clears the pending questions, so the next showing counts as a fresh visit, and drops the
// borrowed pointers, so that nothing refers to elements of earlier pages.
void PCMenu_ResetProfilePages() {
    g_bQuitAsked = false;
    g_iCreateQuestion = kNone;
    g_pNameBox = nullptr;
    g_iProfileQuestion = kNoQuestion;
    g_ChosenName.clear();
    g_pProfileList = nullptr;
    g_ProfileRepeat = {};
}

// The handler classes are local to this source file, so other code can create them only through
// these functions.
PCMenuManager::Handler PCMenu_MakeMainMenuElementHandler() { return PCMenu_MakeFocus<MainMenuElementHandler>(); }
PCMenuManager::Handler PCMenu_MakeMainMenuPageHandler() { return PCMenu_MakePage<MainMenuPageHandler>(); }
PCMenuManager::Handler PCMenu_MakeCreateProfileElementHandler() { return PCMenu_MakeFocus<CreateProfileElementHandler>(); }
PCMenuManager::Handler PCMenu_MakeCreateProfilePageHandler() { return PCMenu_MakePage<CreateProfilePageHandler>(); }
PCMenuManager::Handler PCMenu_MakeProfileMenuElementHandler() { return PCMenu_MakeFocus<ProfileMenuElementHandler>(); }
PCMenuManager::Handler PCMenu_MakeProfileMenuPageHandler() { return PCMenu_MakePage<ProfileMenuPageHandler>(); }
