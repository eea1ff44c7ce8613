// The options root and the sound and game option pages. A page's questions
// go through message boxes; the page reads the answer when it is shown again.
#include <cstdio>
#include <cstring>
#include <memory>

#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/FrontEnd/PCMenuFactories.h"
#include "Menus/FrontEnd/PCSettingsPages.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PCprofiles.h"

namespace {

// Opens the settings pages from the options root and lets the player edit sound and game options.
// Element handlers change the shared GameSettingsMgr at once, then redraw the controls from it.
// Leaving with changes, or asking for defaults, stores a question in a file-level variable and
// opens a box; the page handler's OnShow uses that variable to tell a fresh visit from a return,
// acts on the answer and clears the question. The functions at the end save the current profile,
// convert slider values, fetch texts, and register or reset the pages.
PCMenuManager& Manager() { return *g_pPCMenuManager; }
// A null element matches no name, so handlers can pass on what they were given without a check.
// The comparison is exact, including case.
bool Is(const MNU_CElement* e, const char* name) { return e && std::strcmp(e->GetName(), name) == 0; }

// Reads the answer and clears it in one step, so an answer already acted on can't be taken again
// for a later question.
uint32_t TakeResult() {
    const uint32_t r = Manager().m_MessageBoxResult;
    Manager().m_MessageBoxResult = PCMenu_MR_None;
    return r;
}

// Widens byte by byte up to the terminating zero; s must not be null. Going through unsigned char
// keeps a byte such as 0xE9 at 0x00E9, where a signed char would give 0xFFE9.
std::u16string Ascii(const char* s) {
    std::u16string out;
    for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

// Which box a page is waiting on. OnShow has no branch for kSaveFailed: after that box the page
// only redraws and stays open, without the steps of a fresh visit.
enum Question { kNone, kDefaultsAsked, kApplyAsked, kSaveFailed };

// The question is passed by reference so that both pages can use this. The caller must return from
// OnShow straight afterwards: running on would set the question back to kNone while the box is
// still open.
void SaveFailed(int32_t& question) {
    question = kSaveFailed;
    Manager().ShowMessageBox(PCMenu_MB_OK, "ProfileSavingFailed", 1);
}

// ------------------------------------------------ options root
class OptionsElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "Video")) {
            Manager().ShowPage(PCMenu_P_VideoMenu, false, true);
        } else if (Is(e, "Sounds")) {
            Manager().ShowPage(PCMenu_P_SoundsMenu, false, true);
        } else if (Is(e, "Controls")) {
            Manager().ShowPage(PCMenu_P_ControlsMenu, false, true);
        } else if (Is(e, "Game")) {
            Manager().ShowPage(PCMenu_P_GameOptions, false, true);
        } else if (Is(e, "Back")) {
            Manager().CloseTopPage();
        } else {
            return false;
        }
        return true;
    }
};

// ------------------------------------------------ sounds
int32_t g_iSoundsQuestion = kNone;

// The position in both arrays is also the volume number given to GetVolume and SetVolume, so the
// two arrays must keep the same order.
const char* const kVolumeSliders[3] = {"MusicSlider", "VoicesSlider", "EffectsSlider"};
const char* const kVolumeTexts[3] = {"MusicVal", "VoicesVal", "EffectsVal"};

// Redraws the whole page from the settings, not from the control that was touched, so each radio
// group stays consistent with the stored value.
void RefreshSounds() {
    GameSettingsMgr* s = PC_GetGameSettings();
    if (!s) return;
    for (uint32_t i = 0; i < 3; ++i) {
        // The cast cuts off the fraction: a volume of 0.295 gives 29.5 and shows as 29.
        // PCMenu_SliderToLevel adds half a step so that this cut lands on the slider's own value
        // again.
        const int32_t n = static_cast<int32_t>(s->GetVolume(i) * 100.0f);
        PCMenu_SetSliderValue(kVolumeSliders[i], n);
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", n);
        PCMenu_SetElementText(kVolumeTexts[i], Ascii(text));
    }
    const GameSettingsAudio& a = s->m.st_Audio;
    // Each button is compared with its own value, so at most one of the three is checked; a value
    // outside 0 to 2 leaves them all unchecked.
    PCMenu_SetElementChecked("VirtualizationNone", a.l_Virtualization == 0);
    PCMenu_SetElementChecked("VirtualizationLight", a.l_Virtualization == 1);
    PCMenu_SetElementChecked("VirtualizationFull", a.l_Virtualization == 2);
    PCMenu_SetElementChecked("3DAudioOn", a.l_3DAudio != 0);
    PCMenu_SetElementChecked("3DAudioOff", a.l_3DAudio == 0);
    PCMenu_SetElementChecked("EAXOn", a.l_EAX != 0);
    PCMenu_SetElementChecked("EAXOff", a.l_EAX == 0);
    // Without EAX both buttons are disabled, but they still show the stored choice.
    const bool eax = s->IsEAXAvailable();
    PCMenu_EnableElement("EAXOn", eax);
    PCMenu_EnableElement("EAXOff", eax);
}

class SoundsMenuElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        GameSettingsMgr* s = PC_GetGameSettings();
        if (!s || !e) return false;
        // Sliders are tried first and play no sound here. The redraw after SetVolume brings the
        // percentage text in line with the slider.
        for (uint32_t i = 0; i < 3; ++i) {
            if (Is(e, kVolumeSliders[i])) {
                s->SetVolume(i, PCMenu_SliderToLevel(PCMenu_GetSliderValue(kVolumeSliders[i])));
                RefreshSounds();
                return true;
            }
        }
        if (Is(e, "Back")) {
            PCMenu_PlaySound(1);
            // The page closes directly only when nothing has changed. Otherwise it stays on the
            // stack under the box, and OnShow closes it or keeps it according to the answer.
            if (s->AudioChanged()) {
                g_iSoundsQuestion = kApplyAsked;
                Manager().ShowMessageBox(PCMenu_MB_YesNoCancel, "SoundApplyConfirm", 4);
            } else {
                g_iSoundsQuestion = kNone;
                Manager().CloseTopPage();
            }
            return true;
        }
        if (Is(e, "DefaultSettings")) {
            PCMenu_PlaySound(1);
            g_iSoundsQuestion = kDefaultsAsked;
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "SoundDefaultConfirm", 3);
            return true;
        }
        static const struct {
            const char* name;
            int kind;  // 0 3D audio, 1 EAX, 2 virtualization
            int32_t value;
        } choices[] = {{"3DAudioOn", 0, 1},          {"3DAudioOff", 0, 0},           {"EAXOn", 1, 1},
                       {"EAXOff", 1, 0},             {"VirtualizationNone", 2, 0}, {"VirtualizationLight", 2, 1},
                       {"VirtualizationFull", 2, 2}};
        // The kind picks the setter and the value is its argument: "EAXOff" is kind 1 with value
        // 0, so it ends in SetEAX(0). A new radio button needs a row here and a line in
        // RefreshSounds.
        for (const auto& c : choices) {
            if (!Is(e, c.name)) continue;
            PCMenu_PlaySound(1);
            if (c.kind == 0) s->Set3DAudio(c.value);
            if (c.kind == 1) s->SetEAX(c.value);
            if (c.kind == 2) s->SetVirtualization(c.value);
            RefreshSounds();
            return true;
        }
        return false;
    }
};

class SoundsMenuPageHandler : public MNU_CPageHandler {
public:
    // Runs on a fresh visit and after each box. Paths that close the page or open another box
    // return early; the rest fall through to clear the question and redraw.
    bool OnShow(MNU_CPage*) override {
        GameSettingsMgr* s = PC_GetGameSettings();
        if (!s) return false;
        if (g_iSoundsQuestion == kDefaultsAsked) {
            // With any other answer the settings stay as they were and the page is only redrawn.
            if (TakeResult() == PCMenu_MR_Yes) {
                s->SetAudioDefaults();
                s->ApplyAudio();
                if (!PCMenu_SaveCurrentProfile()) {
                    SaveFailed(g_iSoundsQuestion);
                    return false;
                }
            }
        } else if (g_iSoundsQuestion == kApplyAsked) {
            const uint32_t result = TakeResult();
            // Yes keeps the edited values and writes them to the profile. The page closes only if
            // that save succeeds, so a failure leaves the player here with the edits.
            if (result == PCMenu_MR_Yes) {
                if (!PCMenu_SaveCurrentProfile()) {
                    SaveFailed(g_iSoundsQuestion);
                    return false;
                }
                // Cleared before the page closes, so that the next visit counts as a fresh one and
                // takes a new backup.
                g_iSoundsQuestion = kNone;
                Manager().CloseTopPage();
                return false;
            }
            // No ends the visit without saving. Cancel matches neither test, so it falls through
            // and the page stays open with the edits still in place.
            if (result == PCMenu_MR_No) {
                s->ApplyAudio();
                g_iSoundsQuestion = kNone;
                Manager().CloseTopPage();
                return false;
            }
        } else if (g_iSoundsQuestion == kNone) {
            // Taken on a fresh visit only. Doing it on the return from a box as well would replace
            // the backup with values the player has already edited.
            s->BackupAudio();
        }
        g_iSoundsQuestion = kNone;
        RefreshSounds();
        return false;
    }
};

// ------------------------------------------------ game options
int32_t g_iGameQuestion = kNone;

void RefreshGameOptions() {
    GameSettingsMgr* s = PC_GetGameSettings();
    if (!s) return;
    // The settings' own frequency is read back and drives both slider and text. A frequency of 3
    // looks up the key "IF_3" in P_GameOptions; if there is no such key the text is empty.
    const int32_t f = s->GetFrequency();
    PCMenu_SetSliderValue("FrequencySlider", f);
    char key[16];
    std::snprintf(key, sizeof key, "IF_%d", f);
    PCMenu_SetElementText("FrequencyVal", PCMenu_LocalText("P_GameOptions", key));
    PCMenu_SetElementChecked("TutorialsOn", s->GetTutorials() != 0);
    PCMenu_SetElementChecked("TutorialsOff", s->GetTutorials() == 0);
}

class GameOptionsElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        // The settings are fetched once for all branches, so without them even "Back" does nothing
        // and the result is false.
        GameSettingsMgr* s = PC_GetGameSettings();
        if (!s) return false;
        if (Is(e, "Back")) {
            PCMenu_PlaySound(1);
            if (s->GameOptionsChanged()) {
                g_iGameQuestion = kApplyAsked;
                Manager().ShowMessageBox(PCMenu_MB_YesNoCancel, "GameOptionsBackConfrim", 4);
            } else {
                g_iGameQuestion = kNone;
                Manager().CloseTopPage();
            }
        } else if (Is(e, "DefaultSettings")) {
            PCMenu_PlaySound(1);
            g_iGameQuestion = kDefaultsAsked;
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "GameOptionsDefaultConfirm", 3);
        } else if (Is(e, "FrequencySlider")) {
            s->SetFrequency(PCMenu_GetSliderValue("FrequencySlider"));
            RefreshGameOptions();
        } else if (Is(e, "TutorialsOn") || Is(e, "TutorialsOff")) {
            PCMenu_PlaySound(1);
            // The name alone decides the value: "TutorialsOn" stores 1, and the only other name
            // that gets here stores 0.
            s->SetTutorials(Is(e, "TutorialsOn") ? 1 : 0);
            RefreshGameOptions();
        } else {
            return false;
        }
        return true;
    }
};

class GameOptionsPageHandler : public MNU_CPageHandler {
public:
    // Follows the same question and answer steps as the sounds page, but also puts the focus back
    // on the default element whenever the page stays open.
    bool OnShow(MNU_CPage* page) override {
        GameSettingsMgr* s = PC_GetGameSettings();
        if (!s) return false;
        if (g_iGameQuestion == kDefaultsAsked) {
            if (TakeResult() == PCMenu_MR_Yes) {
                s->SetGameDefaults();
                // The No answer below makes this same call. Here it comes after SetGameDefaults
                // and before the save, and that order must be kept.
                s->RestoreGameOptions();
                if (!PCMenu_SaveCurrentProfile()) {
                    SaveFailed(g_iGameQuestion);
                    return false;
                }
            }
        } else if (g_iGameQuestion == kApplyAsked) {
            const uint32_t result = TakeResult();
            if (result == PCMenu_MR_Yes) {
                if (!PCMenu_SaveCurrentProfile()) {
                    SaveFailed(g_iGameQuestion);
                    return false;
                }
                g_iGameQuestion = kNone;
                Manager().CloseTopPage();
                return false;
            }
            // Cancel is neither Yes nor No: it skips both closing branches and goes on to the
            // redraw below.
            if (result == PCMenu_MR_No) {
                s->RestoreGameOptions();
                g_iGameQuestion = kNone;
                Manager().CloseTopPage();
                return false;
            }
        } else if (g_iGameQuestion == kNone) {
            s->CommitVideo();
        }
        // Switches this game has no use for stay out of sight.
        for (const char* text : {"SetupMenu", "Cheats", "Interface", "WorkInProgress"}) PCMenu_SetElementText(text, u" ");
        for (const char* radio : {"SetupMenuOn", "SetupMenuOff", "CheatsOn", "CheatsOff", "InterfaceOn", "InterfaceOff",
                                  "WorkInProgressOn", "WorkInProgressOff"}) {
            PCMenu_SetElementVisible(radio, false);
        }
        g_iGameQuestion = kNone;
        MNU_CUtil::SetDefaultFocus(page);
        RefreshGameOptions();
        return false;
    }
};


// Forgets pending questions, so that the next showing of either page is not mistaken for a return
// from a box.
void ResetOptionsPages() {
    g_iSoundsQuestion = kNone;
    g_iGameQuestion = kNone;
}

}  // namespace

// With no current profile this returns false without trying to save, and the pages then report it
// as a failed save.
bool PCMenu_SaveCurrentProfile() {
    const PCHD_ProfileEntry* e = PCHD_GetCurrentProfile();
    return e && PCHD_SaveProfileAll(e->awc_Name);
}

// Turns a slider value into a level from 0 to 1, aiming at the middle of the step. 29 becomes
// 0.295, which RefreshSounds cuts back to 29; 100 becomes 1.005 and is held at 1. Zero and below
// give exactly 0, so the lowest position is silent and not 0.005.
float PCMenu_SliderToLevel(int32_t value) {
    if (value <= 0) return 0.0f;
    const float v = (static_cast<float>(value) + 0.5f) / 100.0f;
    return v > 1.0f ? 1.0f : v;
}

// Missing settings or a missing text give an empty string. The null test is needed because a
// string can't be built from a null pointer.
std::u16string PCMenu_LocalText(const char* section, const char* key) {
    const PCLocalSettings* local = PC_GetLocalSettings();
    const char16_t* s = local ? local->GetWideString(section, key) : nullptr;
    return s ? std::u16string(s) : std::u16string();
}

// Focus handlers receive the element events and page handlers the OnShow calls. The options root
// asks no questions, so it registers only a focus handler.
void PCMenu_RegisterOptionsPages(PCMenuManager& m) {
    m.RegisterPageHandler(&PCMenu_MakeFocus<OptionsElementHandler>, PCMenu_HK_Focus, PCMenu_P_Options);
    m.RegisterPageHandler(&PCMenu_MakeFocus<SoundsMenuElementHandler>, PCMenu_HK_Focus, PCMenu_P_SoundsMenu);
    m.RegisterPageHandler(&PCMenu_MakePage<SoundsMenuPageHandler>, PCMenu_HK_Page, PCMenu_P_SoundsMenu);
    m.RegisterPageHandler(&PCMenu_MakeFocus<GameOptionsElementHandler>, PCMenu_HK_Focus, PCMenu_P_GameOptions);
    m.RegisterPageHandler(&PCMenu_MakePage<GameOptionsPageHandler>, PCMenu_HK_Page, PCMenu_P_GameOptions);
}

void PCMenu_RegisterSettingsPages(PCMenuManager& m) {
    PCMenu_RegisterOptionsPages(m);
    PCMenu_RegisterVideoPages(m);
    PCMenu_RegisterControlsPage(m);
}

// Covers the same three groups as PCMenu_RegisterSettingsPages; a group added there with state of
// its own should be reset here too.
void PCMenu_ResetSettingsPages() {
    ResetOptionsPages();
    PCMenu_ResetVideoPages();
    PCMenu_ResetControlsPage();
}
