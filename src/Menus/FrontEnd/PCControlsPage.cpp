// The controls page: six of the eighteen rebindable actions at a time, two
// keyboard-and-mouse columns or the gamepad column. A rebind waits for the
// input manager's capture; a control bound elsewhere is only taken when the
// player confirms.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/FrontEnd/PCMenuFactories.h"
#include "Menus/FrontEnd/PCSettingsPages.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCinput.h"
#include "PCShell/PClocalsettings.h"

namespace {

PCMenuManager& Manager() { return *g_pPCMenuManager; }
InputManagerPC& Input() { return PC_gst_InputManager; }
bool Is(const MNU_CElement* e, const char* name) { return e && std::strcmp(e->GetName(), name) == 0; }

// Reading the answer also resets it, so one answer is acted on once.
uint32_t TakeResult() {
    const uint32_t r = Manager().m_MessageBoxResult;
    Manager().m_MessageBoxResult = PCMenu_MR_None;
    return r;
}

std::u16string Ascii(const char* s) {
    std::u16string out;
    // The step through unsigned char stops sign extension: byte 0xE9 becomes U+00E9, not U+FFE9.
    for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

// The index is the row in the scrolled list, the value the action number that the bindings and the
// "Action_%u" text keys use. The first row therefore shows action 39.
constexpr uint8_t kRows[] = {39, 37, 40, 38, 45, 0, 7, 2, 3, 1, 6, 5, 4, 10, 43, 44, 41, 42};
constexpr uint8_t kLines = 6;
// 18 rows less 6 visible lines: the last window covers rows 12 to 17, which keeps every kRows
// lookup in range.
constexpr uint8_t kLastFirstRow = sizeof kRows - kLines;  // 12
constexpr uint8_t kKeyboard = 0;
// Seconds an arrow must be held before the first repeated step; each further step takes
// kNextRepeat.
constexpr float kFirstRepeat = 0.4f;
constexpr float kNextRepeat = 0.15f;
constexpr float kBlinkHalf = 0.5f;

// What the page is waiting for. It outlives the message box shown over the page, and OnShow reads
// it on return to know which question the answer belongs to. kNone there means that the page was
// freshly opened.
enum Question { kNone, kDefaultsAsked, kWaiting, kBackAsked, kReplaceAsked, kSaveFailed };
// Results of the capture that OnUpdate tells apart. Any other value ends the wait and leaves the
// binding alone.
enum Capture : uint32_t { kNothingYet = 0, kClear = 2, kPressed = 3 };

bool g_bKeyboardView = true;
// Index into kRows of the top visible line, from 0 to kLastFirstRow.
uint8_t g_uFirstRow = 0;
int32_t g_iQuestion = kNone;
// The action and slot being rebound. StartRebind sets them, and Apply uses them frames later, when
// the capture or the player's answer has come in.
uint8_t g_uAction = 0;
// Slots 0 and 1 are the two columns of the keyboard view, slot 2 is the gamepad column.
uint8_t g_uSlot = 0;
// The captured control, held while the player is asked whether to take it from another action.
uint8_t g_uPendingDevice = 0;
uint8_t g_uPendingControl = 0;
char g_szBlink[16] = {};
float g_fBlink = 0.0f;
bool g_bScroll = false;
bool g_bScrollFast = false;
bool g_bScrollUp = false;
float g_fScroll = 0.0f;
// The message arguments live as long as the box that shows them.
std::string g_Args[3];

std::string ActionName(uint8_t action) {
    char key[16];
    std::snprintf(key, sizeof key, "Action_%u", static_cast<unsigned>(action));
    const PCLocalSettings* local = PC_GetLocalSettings();
    const char* s = local ? local->GetString("Actions", key) : nullptr;
    return s ? s : "";
}

std::u16string BindingName(uint8_t action, uint8_t slot) {
    uint8_t device = INO_C_None, control = INO_C_None;
    // An empty slot and a control without a name both show as a single space.
    if (!Input().GetBinding(action, slot, device, control) || device == INO_C_None || control == INO_C_None) {
        return u" ";
    }
    const PCLocalSettings* local = PC_GetLocalSettings();
    const char16_t* s = local ? local->GetKeyNameWide(device, control, true) : nullptr;
    return s && *s ? std::u16string(s) : std::u16string(u" ");
}

void KeyBoxName(char (&name)[16], unsigned line, unsigned column) {
    std::snprintf(name, sizeof name, "Key_%u_%u", line, column);
}

// The key box's line and column, false for any other element.
bool KeyBox(const MNU_CElement* e, unsigned& line, unsigned& column) {
    if (!e) return false;
    for (unsigned n = 1; n <= kLines; ++n) {
        for (unsigned c = 1; c <= 2; ++c) {
            char name[16];
            KeyBoxName(name, n, c);
            if (Is(e, name)) {
                line = n;
                column = c;
                return true;
            }
        }
    }
    return false;
}

// One key box carries the check mark (none when `keep` names no box).
void CheckOnly(const MNU_CElement* keep) {
    for (unsigned n = 1; n <= kLines; ++n) {
        for (unsigned c = 1; c <= 2; ++c) {
            char name[16];
            KeyBoxName(name, n, c);
            PCMenu_SetElementChecked(name, Is(keep, name));
        }
    }
}

void Refresh() {
    for (unsigned n = 1; n <= kLines; ++n) {
        const uint8_t action = kRows[g_uFirstRow + n - 1];
        char name[16];
        // Two names with the same prefix: `name` is the page element, numbered by line from 1 to
        // 6, while `key` is the settings text, numbered by action.
        std::snprintf(name, sizeof name, "Action_%u", n);
        char key[16];
        std::snprintf(key, sizeof key, "Action_%u", static_cast<unsigned>(action));
        PCMenu_SetElementText(name, PCMenu_LocalText("Actions", key));
        KeyBoxName(name, n, 1);
        // The gamepad view borrows the first column for slot 2 and hides the second, whose label
        // then needs no update.
        PCMenu_SetButtonLabel(name, BindingName(action, g_bKeyboardView ? 0 : 2));
        KeyBoxName(name, n, 2);
        if (g_bKeyboardView) PCMenu_SetButtonLabel(name, BindingName(action, 1));
        PCMenu_SetElementVisible(name, g_bKeyboardView);
    }
    PCMenu_EnableElement("ActionUp", g_uFirstRow != 0);
    PCMenu_EnableElement("ActionDown", g_uFirstRow < kLastFirstRow);
    PCMenu_SetElementText("Title", PCMenu_LocalText("P_ControlsMenu", g_bKeyboardView ? "TitleKeyboard" : "TitleGamepad"));
    PCMenu_EnableElement("Keyboard", !g_bKeyboardView);
    PCMenu_EnableElement("Gamepad", g_bKeyboardView);
    PCMenu_SetElementVisible("BlackRectangle3", g_bKeyboardView);
    // The cast drops the fraction: a sensitivity of 0.456 shows as 45%.
    const int32_t n = static_cast<int32_t>(Input().GetSensitivity() * 100.0f);
    PCMenu_SetSliderValue("MouseSlider", n);
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", n);
    PCMenu_SetElementText("MouseVal", Ascii(text));
    const GameSettingsMgr* s = PC_GetGameSettings();
    const bool look = s && s->GetInvertOption(0);
    const bool nav = s && s->GetInvertOption(1);
    // A non-zero option ticks the Normal box and zero the Inverted one, matching what OnActivated
    // stores. Without settings the Inverted boxes are ticked.
    PCMenu_SetElementChecked("FLNormal", look);
    PCMenu_SetElementChecked("FLInverted", !look);
    PCMenu_SetElementChecked("NavNormal", nav);
    PCMenu_SetElementChecked("NavInverted", !nav);
}

void Scroll(bool up) {
    // At either end nothing happens, not even the sound, which keeps g_uFirstRow between 0 and 12.
    if (up ? g_uFirstRow == 0 : g_uFirstRow >= kLastFirstRow) return;
    PCMenu_PlaySound(0);
    g_uFirstRow = static_cast<uint8_t>(up ? g_uFirstRow - 1 : g_uFirstRow + 1);
    Refresh();
}

void StartRebind(unsigned line, unsigned column) {
    PCMenu_PlaySound(1);
    g_uAction = kRows[g_uFirstRow + line - 1];
    g_uSlot = static_cast<uint8_t>(g_bKeyboardView ? column - 1 : 2);
    g_iQuestion = kWaiting;
    g_fBlink = 0.0f;
    // OnUpdate blinks the box by this name until the capture ends.
    KeyBoxName(g_szBlink, line, column);
    Input().BeginCapture();
    Manager().HidePointer();
}

// A control the input manager does not report is no control at all.
bool Known(uint8_t device, uint8_t control) {
    // Joysticks are numbered from 2, so with one joystick device 2 passes and device 3 does not.
    // Devices 0 and 1 pass whatever the joystick count.
    return control != INO_C_None && device != INO_C_None && device < 2 + Input().GetJoystickCount();
}

void Apply(uint8_t device, uint8_t control) {
    // This action takes keyboard keys only; a control of another device is dropped and the old
    // binding stays.
    if (g_uAction == INO_C_SlowMoveAction && device != kKeyboard) return;
    Input().SetBinding(g_uSlot, g_uAction, device, control);
    uint8_t partner = 0, opposite = 0;
    // When the action has a partner and the control an opposite, the partner gets the opposite
    // control in the same slot, so one capture sets both.
    if (Input().GetPairedAction(g_uAction, partner) && Input().GetOppositeControl(device, control, opposite)) {
        Input().SetBinding(g_uSlot, partner, device, opposite);
    }
}

// Parks the captured control and asks. OnShow applies it on Yes once the box has closed; another
// answer drops it.
void AskReplace(uint8_t device, uint8_t control, uint8_t other) {
    g_uPendingDevice = device;
    g_uPendingControl = control;
    g_iQuestion = kReplaceAsked;
    const PCLocalSettings* local = PC_GetLocalSettings();
    const char* key = local ? local->GetKeyName(device, control, true) : nullptr;
    g_Args[0] = key ? key : "";
    g_Args[1] = ActionName(other);
    g_Args[2] = ActionName(g_uAction);
    for (int i = 0; i < 3; ++i) Manager().SetMessageArg(i, g_Args[i].c_str());
    Manager().ShowMessageBox(PCMenu_MB_YesNo, "BindReplaceConfirm", 3);
}

// On failure the question becomes kSaveFailed, so the caller must return at once: resetting it to
// kNone would make OnShow treat the closing of the error box as a fresh opening and take a new
// backup.
bool SaveOrSay() {
    if (PCMenu_SaveCurrentProfile()) return true;
    g_iQuestion = kSaveFailed;
    Manager().ShowMessageBox(PCMenu_MB_OK, "ProfileSavingFailed", 1);
    return false;
}

// Turns input on the page's elements into changes of the state above, which the page handler
// shares. Elements are told apart by name.
class ControlsMenuElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        GameSettingsMgr* s = PC_GetGameSettings();
        unsigned line = 0, column = 0;
        if (Is(e, "Back")) {
            PCMenu_PlaySound(1);
            // The player is asked only when options or bindings have changed; otherwise the page
            // closes straight away.
            if ((s && s->GameOptionsChanged()) || Input().BindingsChanged()) {
                g_iQuestion = kBackAsked;
                Manager().ShowMessageBox(PCMenu_MB_YesNoCancel, "ControlsBackConfrim", 4);
            } else {
                g_iQuestion = kNone;
                Manager().CloseTopPage();
            }
        } else if (Is(e, "DefaultSettings")) {
            PCMenu_PlaySound(1);
            g_iQuestion = kDefaultsAsked;
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "GameSettingsDefaultConfirm", 3);
        } else if (Is(e, "Keyboard") || Is(e, "Gamepad")) {
            PCMenu_PlaySound(1);
            g_bKeyboardView = Is(e, "Keyboard");
            Refresh();
        } else if (Is(e, "ActionUp") || Is(e, "ActionDown")) {
            Scroll(Is(e, "ActionUp"));
        } else if (Is(e, "FLNormal") || Is(e, "FLInverted") || Is(e, "NavNormal") || Is(e, "NavInverted")) {
            PCMenu_PlaySound(1);
            // Option 0 belongs to the FL pair and option 1 to the Nav pair; the Normal box of
            // either stores 1, the Inverted box 0.
            const uint32_t option = Is(e, "FLNormal") || Is(e, "FLInverted") ? 0 : 1;
            if (s) s->SetInvertOption(option, Is(e, "FLNormal") || Is(e, "NavNormal") ? 1 : 0);
            Refresh();
        } else if (Is(e, "MouseSlider")) {
            Input().SetSensitivity(PCMenu_SliderToLevel(PCMenu_GetSliderValue("MouseSlider")));
            Refresh();
        } else if (KeyBox(e, line, column)) {
            // Activating a key box only moves the check mark. The rebind itself starts in OnKeyUp
            // or OnDoubleClick. During a wait the mark stays on the box being rebound.
            if (g_iQuestion != kWaiting) CheckOnly(e);
            return false;
        } else {
            return false;
        }
        return true;
    }
    bool OnKeyUp(MNU_CElement* e, const MNU_tdst_KeyEvent& event) override {
        unsigned line = 0, column = 0;
        // Acting on the release means the press that chose the box is over before the capture
        // begins.
        if (event.ul_Key != 13 || !KeyBox(e, line, column)) return false;
        StartRebind(line, column);
        return true;
    }
    bool OnDoubleClick(MNU_CElement* e, const MNU_tdst_PointerEvent& event) override {
        unsigned line = 0, column = 0;
        if (event.ul_Buttons != 1 || !KeyBox(e, line, column)) return false;
        StartRebind(line, column);
        return true;
    }
    bool OnPointerDown(MNU_CElement* e, const MNU_tdst_PointerEvent&) override {
        if (Is(e, "ActionUp") || Is(e, "ActionDown")) {
            // Pressing only arms the repeat. OnUpdate makes the first repeated step after
            // kFirstRepeat, while an activation of the arrow scrolls one row through OnActivated.
            g_bScroll = true;
            g_bScrollFast = false;
            g_bScrollUp = Is(e, "ActionUp");
            g_fScroll = 0.0f;
        }
        unsigned line = 0, column = 0;
        // A press outside the key boxes passes null, which clears every check mark.
        if (g_iQuestion != kWaiting) CheckOnly(KeyBox(e, line, column) ? e : nullptr);
        return false;
    }
    bool OnPointerUp(MNU_CElement*, const MNU_tdst_PointerEvent& event) override {
        if (event.ul_Buttons == 1) g_bScroll = false;
        return false;
    }
    bool OnPointerLeave(MNU_CElement*) override {
        // Without this a button released outside the arrow could leave the list scrolling.
        g_bScroll = false;
        return false;
    }
};

class ControlsMenuPageHandler : public MNU_CPageHandler {
public:
    // Runs when the page opens and again when a message box over it closes; g_iQuestion tells the
    // two apart. Branches that close the page or put up another box return early, the others share
    // the reset and redraw at the end.
    bool OnShow(MNU_CPage* page) override {
        GameSettingsMgr* s = PC_GetGameSettings();
        g_bScroll = false;
        const int32_t question = g_iQuestion;
        if (question == kDefaultsAsked) {
            if (TakeResult() == PCMenu_MR_Yes) {
                if (s) s->SetGameDefaults();
                Input().SetDefaultBindings();
                if (s) s->RestoreGameOptions();
                // Backed up again, so that answering No on leaving later returns to the default
                // bindings rather than the earlier ones.
                Input().BackupBindings();
                if (!SaveOrSay()) return false;
            }
        } else if (question == kBackAsked) {
            const uint32_t result = TakeResult();
            if (result == PCMenu_MR_Yes) {
                if (!SaveOrSay()) return false;
                // Reset before closing, so that the next opening counts as a fresh one.
                g_iQuestion = kNone;
                Manager().CloseTopPage();
                return false;
            }
            // No puts back the state from before the edits. Cancel matches neither branch and
            // falls through: the page stays open with the edits kept.
            if (result == PCMenu_MR_No) {
                if (s) s->RestoreGameOptions();
                Input().RestoreBindings();
                g_iQuestion = kNone;
                Manager().CloseTopPage();
                return false;
            }
        } else if (question == kReplaceAsked) {
            if (TakeResult() == PCMenu_MR_Yes) Apply(g_uPendingDevice, g_uPendingControl);
        } else if (question == kNone) {
            if (s) s->CommitVideo();
            // Taken on a fresh opening, not after an ordinary message box, since that would turn
            // unsaved edits into the state that No restores.
            Input().BackupBindings();
            MNU_CUtil::SetDefaultFocus(page);
            char first[16];
            KeyBoxName(first, 1, 1);
            CheckOnly(PCMenu_FindTopElement(first));
        }
        g_iQuestion = kNone;
        Refresh();
        return false;
    }
    bool OnUpdate(MNU_CPage*, float t) override {
        if (g_bScroll) {
            g_fScroll += t;
            // At most one row per frame: the timer restarts from zero and any excess is dropped.
            if (g_fScroll >= (g_bScrollFast ? kNextRepeat : kFirstRepeat)) {
                Scroll(g_bScrollUp);
                g_bScrollFast = true;
                g_fScroll = 0.0f;
            }
        }
        if (g_iQuestion != kWaiting) return false;
        uint8_t device = 0, control = 0;
        const uint32_t result = Input().GetCapturedControl(device, control);
        if (result == kNothingYet) {
            // g_fBlink runs from 0 up to 1, so the underscore shows for the first half of each
            // second and a blank for the second.
            PCMenu_SetButtonLabel(g_szBlink, g_fBlink < kBlinkHalf ? u"_" : u" ");
            g_fBlink += t;
            while (g_fBlink >= 1.0f) g_fBlink -= 1.0f;
            return false;
        }
        // The wait ends before the result is handled, because AskReplace sets its own question,
        // which a later reset would wipe.
        g_iQuestion = kNone;
        Manager().SetCursor(0);
        if (result == kClear) {
            Input().ClearBinding(g_uSlot, g_uAction);
        } else if (result == kPressed && Known(device, control)) {
            uint8_t other = 0, slot = 0;
            // A control already bound to this same action is no conflict and goes straight to
            // Apply.
            if (Input().FindBinding(device, control, &other, &slot) && other != g_uAction) {
                AskReplace(device, control, other);
                // The redraw is left to OnShow, which runs when the box closes.
                return true;
            }
            Apply(device, control);
        }
        // Also needed when nothing was bound, as it writes the binding's name back over the
        // blinking label.
        Refresh();
        return false;
    }
};


}  // namespace

uint32_t PCMenu_GetControlsFirstRow() { return g_uFirstRow; }
int32_t PCMenu_GetControlsQuestion() { return g_iQuestion; }

// Puts the page's shared state back to its start values. g_Args is left out, since AskReplace
// refills it before each use.
void PCMenu_ResetControlsPage() {
    g_bKeyboardView = true;
    g_uFirstRow = 0;
    g_iQuestion = kNone;
    g_uAction = g_uSlot = 0;
    g_uPendingDevice = g_uPendingControl = 0;
    g_szBlink[0] = '\0';
    g_fBlink = 0.0f;
    g_bScroll = g_bScrollFast = g_bScrollUp = false;
    g_fScroll = 0.0f;
}

// Both handlers go to the same page: one serves its elements, the other showing and updating.
void PCMenu_RegisterControlsPage(PCMenuManager& m) {
    m.RegisterPageHandler(&PCMenu_MakeFocus<ControlsMenuElementHandler>, PCMenu_HK_Focus, PCMenu_P_ControlsMenu);
    m.RegisterPageHandler(&PCMenu_MakePage<ControlsMenuPageHandler>, PCMenu_HK_Page, PCMenu_P_ControlsMenu);
}
