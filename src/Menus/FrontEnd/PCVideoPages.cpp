// The video page edits a copy of the settings' video block and applies it
// only when the player leaves or resets; a new display mode must then be
// confirmed within the timed box, or the old one comes back. Only the gamma
// follows its slider at once.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>

#include "Menus/Common/MNU_Focusable.h"
#include "Menus/Common/MNU_Page.h"
#include "Menus/Common/MNU_Util.h"
#include "Menus/Common/MNU_Widget.h"
#include "Menus/FrontEnd/PCMenuFactories.h"
#include "Menus/FrontEnd/PCSettingsPages.h"
#include "PCShell/PCgamesettings.h"

namespace {

// Dereferences the global unchecked, so the handlers below need a manager to exist whenever they
// run.
PCMenuManager& Manager() { return *g_pPCMenuManager; }
bool Is(const MNU_CElement* e, const char* name) { return e && std::strcmp(e->GetName(), name) == 0; }

// Clears the result as it reads it, so one answer drives one step of VideoMenuPageHandler::OnShow
// and cannot be taken for the answer to the next box.
uint32_t TakeResult() {
    const uint32_t r = Manager().m_MessageBoxResult;
    Manager().m_MessageBoxResult = PCMenu_MR_None;
    return r;
}

// Widens byte by byte. The cast through unsigned char keeps a byte above 0x7F from being
// sign-extended into an unrelated code unit.
std::u16string Ascii(const char* s) {
    std::u16string out;
    for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
    return out;
}

// The block as the 24 words the page speaks of.
int32_t& W(GameSettingsVideo& b, int i) { return reinterpret_cast<int32_t*>(&b)[i]; }

// Indices for W, so they must follow the field order of GameSettingsVideo. The seven words from
// kPinch (9) to 15 are the individual effects; SetEffects and the advanced page reach them as
// kPinch + i, which is why kColourDiffusion, 11, is the one at i = 2.
enum Word {
    kWidth = 0, kHeight = 1, kDepth = 2, kFullScreen = 3, kGamma = 4, kFiltering = 5, kEffects = 6,
    kShadows = 8, kPinch = 9, kColourDiffusion = 11, kWater = 16, kFog = 17, kVSync = 18, kTextures = 19,
};
// The two views share one set of elements. kNoView matches neither, so the next SwitchView is
// certain to relabel everything.
enum View { kNoView, kBasic, kEffectsView };
// Names the message box the page is waiting for. It is set before the box is raised, and OnShow
// reads it to know which question the result belongs to.
enum Question { kNone, kDefaultsAsked = 2, kDefaultsCheck = 3, kApplyAsked = 5, kApplyCheck = 6, kSaveFailed = 7 };

// The capacity of g_aModes; FillModes stops there and drops further modes.
constexpr uint32_t kMaxModes = 64;

struct Mode {
    uint32_t width, height, depth;
};

// A zeroed block with a few fields at 1 or 2. It also serves as the starting content of the block
// that GetDefaultVideo is given.
GameSettingsVideo StartBlock() {
    GameSettingsVideo b{};
    b.l_LookNormal = 1;
    b.l_NavNormal = 1;
    b.l_Frequency = 2;
    b.l_Tutorials = 1;
    return b;
}

// The working copy: the controls show it and change it, and apart from gamma nothing in it reaches
// the settings until it is applied.
GameSettingsVideo g_Edit = StartBlock();
// The block as it was at the last Reload. Differs compares against it, and it is applied again
// when a new display mode is not confirmed.
GameSettingsVideo g_Saved = StartBlock();
int32_t g_iView = kNoView;
int32_t g_iQuestion = kNone;
Mode g_aModes[kMaxModes];
uint32_t g_uModeCount = 0;
uint32_t g_uSelected = 0;

// Without settings every option counts as unavailable, so the rows that depend on one are
// disabled.
bool Available(uint32_t option) {
    const GameSettingsMgr* s = PC_GetGameSettings();
    return s && s->IsVideoOptionAvailable(option);
}

// Without settings this reports no mode change, so no confirmation is asked for.
bool ApplyWithSettings(GameSettingsVideo& block) {
    GameSettingsMgr* s = PC_GetGameSettings();
    return s && s->ApplyVideo(block);
}

// Null when the element is missing or its widget is not a slider; callers must test for it.
MNU_CSlider* SliderOf(const char* name) {
    MNU_CElement* e = PCMenu_FindTopElement(name);
    return e ? dynamic_cast<MNU_CSlider*>(e->GetWidget()) : nullptr;
}

// With three choices the values run backwards: word 2 checks Choice1, 1 checks Choice2 and 0
// checks Choice3. With two, any non-zero word checks Choice1 and zero checks Choice2, while
// Choice3 is left unchecked.
void Row(int row, int32_t word, bool three, bool enabled) {
    char name[16];
    for (int c = 1; c <= 3; ++c) {
        std::snprintf(name, sizeof name, "Item%d_Choice%d", row, c);
        const bool on = three ? word == 3 - c : (c == 1 ? word != 0 : c == 2 ? word == 0 : false);
        PCMenu_SetElementChecked(name, on);
        PCMenu_EnableElement(name, enabled);
    }
}

// Rewrites the labels of the shared Item elements for the chosen view. It does nothing when that
// view is already up, and it does not set the check marks, so RefreshVideo has to follow.
void SwitchView(int32_t view) {
    if (view == g_iView) return;
    g_iView = view;
    const bool basic = view == kBasic;
    auto label = [](const char* element, const char* key) {
        PCMenu_SetElementText(element, PCMenu_LocalText("P_VideoMenu", key));
        PCMenu_SetButtonLabel(element, PCMenu_LocalText("P_VideoMenu", key));
    };
    auto blank = [](const char* element, bool hide) {
        PCMenu_SetElementText(element, u" ");
        PCMenu_SetButtonLabel(element, u" ");
        if (hide) PCMenu_SetElementVisible(element, false);
    };
    // Makes the element visible again as well as labelling it, because blank may have hidden it
    // for the other view.
    auto choice = [&](const char* element, const char* key) {
        label(element, key);
        PCMenu_SetElementVisible(element, true);
    };
    label("Item1_Label", basic ? "Filtering" : "SpecialFX");
    choice("Item1_Choice1", basic ? "Filtering1" : "SpecialFX1");
    choice("Item1_Choice2", basic ? "Filtering2" : "SpecialFX2");
    choice("Item1_Choice3", basic ? "Filtering3" : "SpecialFX3");
    label("Item2_Label", basic ? "VSync" : "Shadow");
    choice("Item2_Choice1", basic ? "VSync1" : "Shadow1");
    choice("Item2_Choice2", basic ? "VSync2" : "Shadow2");
    // VSync has two choices but shadows have three, so the third element is hidden here and
    // brought back by the other branch.
    if (basic) {
        blank("Item2_Choice3", true);
    } else {
        choice("Item2_Choice3", "Shadow3");
    }
    label("Item3_Label", basic ? "TextureQuality" : "Water");
    choice("Item3_Choice1", basic ? "TextureQuality1" : "Water1");
    choice("Item3_Choice2", basic ? "TextureQuality2" : "Water2");
    blank("Item3_Choice3", true);
    if (basic) {
        blank("Item4_Label", false);
        blank("Item4_Choice1", true);
        blank("Item4_Choice2", true);
    } else {
        label("Item4_Label", "Fog");
        choice("Item4_Choice1", "Fog1");
        choice("Item4_Choice2", "Fog2");
    }
    blank("Item4_Choice3", true);
    PCMenu_SetElementVisible("ShmueButton2", basic);
    PCMenu_SetElementVisible("ShmueButton", !basic);
}

// Builds the mode list afresh on each refresh. A mode that GetDisplayMode refuses is skipped, so
// the index in g_aModes can differ from the settings' own, and each listed mode gets a depth of
// 32.
void FillModes() {
    g_uModeCount = 0;
    const GameSettingsMgr* s = PC_GetGameSettings();
    const uint32_t count = s ? s->GetModeCount(1) : 0;
    for (uint32_t i = 0; i < count && g_uModeCount < kMaxModes; ++i) {
        uint32_t w = 0, h = 0;
        if (s->GetDisplayMode(i, 1, w, h)) g_aModes[g_uModeCount++] = {w, h, 32};
    }
    // The resolution slider's position is an index into this array, so sorting makes it run from
    // the smallest width to the largest, with height deciding between equal widths.
    std::sort(g_aModes, g_aModes + g_uModeCount, [](const Mode& a, const Mode& b) {
        return std::tie(a.width, a.height, a.depth) < std::tie(b.width, b.height, b.depth);
    });
}

// Redraws the whole page from g_Edit. The handlers change g_Edit first and then call this, so the
// controls hold no state of their own that could drift from the block.
void RefreshVideo() {
    const GameSettingsMgr* s = PC_GetGameSettings();
    PCMenu_SetElementVisible("Advanced", false);
    if (g_iView == kBasic) {
        Row(1, W(g_Edit, kFiltering), true, true);
        Row(2, W(g_Edit, kVSync), false, Available(GSM_OPT_IMMEDIATE));
        Row(3, W(g_Edit, kTextures), false, true);
    } else {
        Row(1, W(g_Edit, kEffects), true, true);
        Row(2, W(g_Edit, kShadows), true, true);
        Row(3, W(g_Edit, kWater), false, Available(GSM_OPT_SPECIAL_PASS));
        Row(4, W(g_Edit, kFog), false, Available(GSM_OPT_FOG));
    }
    // The button of the view already shown is disabled, leaving only the one that switches.
    PCMenu_EnableElement("Basic", g_iView == kEffectsView);
    PCMenu_EnableElement("Effects", g_iView == kBasic);

    const int32_t gamma = W(g_Edit, kGamma);
    PCMenu_SetSliderValue("GammaSlider", gamma);
    char text[48];
    // Gamma is held in hundredths: a word of 120 is shown as "1.20".
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(gamma) / 100.0);
    PCMenu_SetElementText("GammaVal", Ascii(text));
    PCMenu_EnableElement("GammaSlider", s && (s->m.ul_Capabilities & GSM_CAP_FULLSCREEN_GAMMA));

    FillModes();
    bool found = false;
    // Stays 0 when no listed mode equals the block in width, height and depth. The slider then
    // rests at its start while the text reads NotSet.
    g_uSelected = 0;
    for (uint32_t i = 0; i < g_uModeCount; ++i) {
        const Mode& m = g_aModes[i];
        if (static_cast<int32_t>(m.width) == W(g_Edit, kWidth) && static_cast<int32_t>(m.height) == W(g_Edit, kHeight) &&
            static_cast<int32_t>(m.depth) == W(g_Edit, kDepth)) {
            g_uSelected = i;
            found = true;
            break;
        }
    }
    if (found) {
        const Mode& m = g_aModes[g_uSelected];
        std::snprintf(text, sizeof text, "%ux%ux%u", m.width, m.height, m.depth);
        PCMenu_SetElementText("ResolutionVal", Ascii(text));
    } else {
        PCMenu_SetElementText("ResolutionVal", PCMenu_LocalText("P_VideoMenu", "NotSet"));
    }
    // A slider needs two ends: with one mode (a window of fixed size) or none
    // there is nothing to choose and the slider stays still.
    if (MNU_CSlider* slider = SliderOf("ResolutionSlider")) {
        if (g_uModeCount >= 2) {
            // Positions are indices, so five modes give a range of 0 to 4.
            slider->SetRange(0, static_cast<int32_t>(g_uModeCount) - 1);
        } else {
            slider->SetRange(0, 1);
        }
    }
    PCMenu_SetSliderValue("ResolutionSlider", static_cast<int32_t>(g_uSelected));
    PCMenu_EnableElement("ResolutionSlider", g_uModeCount >= 2);
}

// Copies the chosen mode into g_Edit only; the display itself changes when the block is applied.
// An index outside the list, or a list with nothing to choose from, leaves the block alone.
void ChooseResolution(int32_t i) {
    if (g_uModeCount < 2 || i < 0 || static_cast<uint32_t>(i) >= g_uModeCount) return;
    g_uSelected = static_cast<uint32_t>(i);
    const Mode& m = g_aModes[g_uSelected];
    W(g_Edit, kWidth) = static_cast<int32_t>(m.width);
    W(g_Edit, kHeight) = static_cast<int32_t>(m.height);
    W(g_Edit, kDepth) = static_cast<int32_t>(m.depth);
    // Picking a resolution also turns full screen on in the block.
    W(g_Edit, kFullScreen) = 1;
    // Colour diffusion is kept off at 16 bits. Otherwise it is set again only under the highest
    // effect preset, where it follows what is available; under the lower presets the word keeps
    // its value.
    if (m.depth == 16) {
        W(g_Edit, kColourDiffusion) = 0;
    } else if (W(g_Edit, kEffects) == 2) {
        W(g_Edit, kColourDiffusion) = Available(GSM_OPT_COLOR_DIFFUSION) ? 1 : 0;
    }
}

// The effect preset sets the individual effects it stands for.
void SetEffects(int32_t level) {
    W(g_Edit, kEffects) = level;
    const int32_t diffusion = Available(GSM_OPT_COLOR_DIFFUSION) ? 1 : 0;
    // pinch, smart blur, colour diffusion, motion smooth, motion blur, lightmaps, halo occlusion
    const int32_t presets[3][7] = {{0, 1, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 0, 1, 0}, {1, 1, diffusion, 1, 1, 1, 1}};
    // The level is the row of the table and must be 0 to 2; the caller passes 3 - choice with the
    // choice already checked to be 1 to 3. Level 1, for example, turns on pinch, smart blur,
    // motion smooth and lightmaps and clears the other three.
    for (int i = 0; i < 7; ++i) W(g_Edit, kPinch + i) = presets[level][i];
}

// Compares words 0 to 19, which takes in everything this page and the advanced page can change. A
// difference in a later word does not raise the question on leaving.
bool Differs() {
    for (int i = 0; i < 20; ++i) {
        if (W(g_Edit, i) != W(g_Saved, i)) return true;
    }
    return false;
}

// Makes both copies equal, so Differs is false right afterwards. Calling it discards edits that
// have not been applied.
void Reload() {
    if (GameSettingsMgr* s = PC_GetGameSettings()) g_Edit = s->GetEditedVideo();
    g_Saved = g_Edit;
}

// On failure this has already set g_iQuestion and raised a box, so the caller must return at once.
// Going on to the common end of OnShow or to Leave would overwrite the question or close the page.
bool Save() {
    if (PCMenu_SaveCurrentProfile()) return true;
    g_iQuestion = kSaveFailed;
    Manager().ShowMessageBox(PCMenu_MB_OK, "ProfileSavingFailed", 1);
    return false;
}

// Forgetting the view makes the next visit start in the effects view.
void Leave() {
    g_iView = kNoView;
    g_iQuestion = kNone;
    Manager().CloseTopPage();
}

// Asks whether the mode just applied should stay. The matching OnShow case accepts only Yes, so a
// box that ends without an answer counts as a refusal.
void AskModeCheck(int32_t question) {
    g_iQuestion = question;
    Manager().ShowMessageBox(PCMenu_MB_TimedYesNo, "VideoApplyValidation", 3);
}

// Turns activated elements, told apart by name, into changes of g_Edit. Leaving with changes and
// restoring defaults only ask a question here; VideoMenuPageHandler acts on the answer. A name it
// does not know returns false.
class VideoMenuElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "ResolutionSlider")) {
            ChooseResolution(PCMenu_GetSliderValue("ResolutionSlider"));
            RefreshVideo();
            return true;
        }
        if (Is(e, "GammaSlider")) {
            const int32_t g = PCMenu_GetSliderValue("GammaSlider");
            // Gamma goes to the settings at once so the player sees it. This is why a No to the
            // question on leaving has to put the old gamma back.
            if (GameSettingsMgr* s = PC_GetGameSettings()) s->SetGamma(g);
            W(g_Edit, kGamma) = g;
            RefreshVideo();
            return true;
        }
        if (Is(e, "Back")) {
            PCMenu_PlaySound(1);
            if (Differs()) {
                g_iQuestion = kApplyAsked;
                Manager().ShowMessageBox(PCMenu_MB_YesNoCancel, "VideoBackConfrim", 4);
            } else {
                // Unlike Leave, this keeps g_iView, so the next OnShow does not switch views.
                g_iQuestion = kNone;
                Manager().CloseTopPage();
            }
            return true;
        }
        if (Is(e, "DefaultSettings")) {
            PCMenu_PlaySound(1);
            g_iQuestion = kDefaultsAsked;
            Manager().ShowMessageBox(PCMenu_MB_YesNo, "VideoDefaultConfirm", 3);
            return true;
        }
        if (Is(e, "Basic") || Is(e, "Effects")) {
            PCMenu_PlaySound(1);
            SwitchView(Is(e, "Basic") ? kBasic : kEffectsView);
            RefreshVideo();
            return true;
        }
        int row = 0, choice = 0;
        const char* name = e ? e->GetName() : "";
        // A null element gives an empty name, for which sscanf does not return 2, so it ends here
        // as unhandled.
        if (std::sscanf(name, "Item%d_Choice%d", &row, &choice) != 2 || row < 1 || row > 4 || choice < 1 || choice > 3) {
            return false;
        }
        char check[16];
        // sscanf also accepts names such as "Item01_Choice2" or one with extra characters at the
        // end. Building the name again from the two numbers and comparing lets only the exact form
        // through. The ranges checked above keep it to 13 characters, which fits the buffer.
        std::snprintf(check, sizeof check, "Item%d_Choice%d", row, choice);
        if (std::strcmp(check, name) != 0) return false;
        PCMenu_PlaySound(1);
        const bool basic = g_iView == kBasic;
        const int32_t three = 3 - choice;            // 2, 1, 0
        const int32_t onoff = choice == 1 ? 1 : 0;  // 1, 0 (choice 3 does nothing)
        switch (row) {
            case 1:
                if (basic) {
                    W(g_Edit, kFiltering) = three;
                } else {
                    SetEffects(three);
                }
                break;
            case 2:
                if (!basic) {
                    W(g_Edit, kShadows) = three;
                } else if (choice < 3) {
                    W(g_Edit, kVSync) = onoff;
                }
                break;
            case 3:
                if (choice < 3) W(g_Edit, basic ? kTextures : kWater) = onoff;
                break;
            case 4:
                // Row 4 is blank in the basic view, so it changes nothing there.
                if (!basic && choice < 3) W(g_Edit, kFog) = onoff;
                break;
        }
        RefreshVideo();
        return true;
    }
};

// Carries the page through its questions. Each OnShow picks up the answer to the box named by
// g_iQuestion and either raises a further box, leaves the page or redraws it.
class VideoMenuPageHandler : public MNU_CPageHandler {
public:
    // Cases that raise another box or close the page return early, because the common end would
    // clear the question they depend on. The others fall through to that end, which clears it and
    // refreshes the controls.
    bool OnShow(MNU_CPage* page) override {
        GameSettingsMgr* s = PC_GetGameSettings();
        if (!s) return false;
        switch (g_iQuestion) {
            case kDefaultsAsked:
                if (TakeResult() == PCMenu_MR_Yes) {
                    GameSettingsVideo defaults = StartBlock();
                    s->GetDefaultVideo(defaults);
                    // The defaults are applied directly while g_Saved still holds the earlier
                    // block, which is what a refused mode check goes back to.
                    if (PCMenu_gpfn_ApplyVideo(defaults)) {
                        AskModeCheck(kDefaultsCheck);
                        return false;
                    }
                    if (!Save()) return false;
                }
                Reload();
                break;
            case kDefaultsCheck:
                // Anything but Yes brings back the earlier block, and the profile is saved again
                // with it.
                if (TakeResult() != PCMenu_MR_Yes) {
                    PCMenu_gpfn_ApplyVideo(g_Saved);
                    g_Edit = g_Saved;
                    if (!Save()) return false;
                }
                Reload();
                break;
            case kApplyAsked: {
                const uint32_t result = TakeResult();
                if (result == PCMenu_MR_Yes) {
                    const bool changed = PCMenu_gpfn_ApplyVideo(g_Edit);
                    // Read back after applying, so the edit copy holds the settings' own block.
                    // g_Saved is deliberately not refreshed: kApplyCheck may still need the old
                    // mode.
                    g_Edit = s->GetEditedVideo();
                    if (changed) {
                        AskModeCheck(kApplyCheck);
                        return false;
                    }
                    if (!Save()) return false;
                    Leave();
                    return false;
                }
                if (result == PCMenu_MR_No) {
                    // Gamma is the only edit already in effect, so it is all that has to be undone
                    // when the changes are dropped.
                    s->SetGamma(W(g_Saved, kGamma));
                    Leave();
                    return false;
                }
                // Cancel keeps g_Edit as it is and stays on the page.
                break;
            }
            case kApplyCheck:
                // A confirmed mode is already in effect, so only a refusal applies anything. Both
                // outcomes are saved before the page closes.
                if (TakeResult() != PCMenu_MR_Yes) PCMenu_gpfn_ApplyVideo(g_Saved);
                if (!Save()) return false;
                Leave();
                return false;
            // No Reload here, so the page comes back with the edit block it had when saving
            // failed.
            case kSaveFailed: break;
            default: Reload(); break;
        }
        g_iQuestion = kNone;
        if (g_iView == kNoView) SwitchView(kEffectsView);
        RefreshVideo();
        MNU_CUtil::SetDefaultFocus(page);
        return false;
    }
};

// ------------------------------------------------ advanced
const struct {
    // The order of the pairs matters: pair i shows and sets word kPinch + i, and i is also the
    // option number passed to Available.
    const char* on;
    const char* off;
} kPairs[] = {{"PinchOn", "PinchOff"},
              {"SmartBlurOn", "SmartBlurOff"},
              {"ColorDiffusionOn", "ColorDiffusionOff"},
              {"MotionSmoothOn", "MotionSmoothOff"},
              {"MotionBlurOn", "MotionBlurOff"},
              {"LightmapsOn", "LightmapsOff"},
              {"HaloOcclusionOn", "HaloOcclusionOff"}};

void RefreshAdvanced() {
    for (int i = 0; i < 7; ++i) {
        const int32_t word = W(g_Edit, kPinch + i);
        PCMenu_SetElementChecked(kPairs[i].on, word != 0);
        PCMenu_SetElementChecked(kPairs[i].off, word == 0);
        bool enabled = Available(static_cast<uint32_t>(i));
        // Colour diffusion needs more than its option being available: at a depth of 16 its pair
        // is disabled.
        if (kPinch + i == kColourDiffusion) enabled = enabled && W(g_Edit, kDepth) != 16;
        PCMenu_EnableElement(kPairs[i].on, enabled);
        PCMenu_EnableElement(kPairs[i].off, enabled);
    }
    PCMenu_SetElementChecked("BitDepth16", W(g_Edit, kDepth) == 16);
    PCMenu_SetElementChecked("BitDepth32", W(g_Edit, kDepth) == 32);
    // The depth boxes show the current depth but are disabled on every refresh.
    PCMenu_EnableElement("BitDepth16", false);
    PCMenu_EnableElement("BitDepth32", false);
}

// Edits the same g_Edit as the video page, so nothing is applied here and Back closes without a
// question. The changes count in Differs when the player leaves the video page.
class VideoAdvancedElementHandler : public MNU_CFocusHandler {
public:
    bool OnActivated(MNU_CElement* e) override {
        if (Is(e, "Back")) {
            Manager().CloseTopPage();
            return true;
        }
        bool known = false;
        for (int i = 0; i < 7 && !known; ++i) {
            if (Is(e, kPairs[i].on) || Is(e, kPairs[i].off)) {
                W(g_Edit, kPinch + i) = Is(e, kPairs[i].on) ? 1 : 0;
                known = true;
            }
        }
        if (Is(e, "BitDepth16")) {
            W(g_Edit, kDepth) = 16;
            // Colour diffusion is cleared along with the switch to 16 bits, in step with
            // RefreshAdvanced, which then disables its pair.
            W(g_Edit, kColourDiffusion) = 0;
            known = true;
        } else if (Is(e, "BitDepth32")) {
            W(g_Edit, kDepth) = 32;
            known = true;
        }
        if (!known) return false;
        RefreshAdvanced();
        return true;
    }
};

// Shows g_Edit as it stands, without a Reload, so edits made on the video page and not yet applied
// appear here.
class VideoAdvancedPageHandler : public MNU_CPageHandler {
public:
    bool OnShow(MNU_CPage* page) override {
        RefreshAdvanced();
        MNU_CUtil::SetDefaultFocus(page);
        return false;
    }
};


}  // namespace

// Called without a null check, so a replacement must be a real function. It must return true only
// when the display mode changed, since that answer raises the timed box.
bool (*PCMenu_gpfn_ApplyVideo)(GameSettingsVideo& block) = &ApplyWithSettings;

int32_t PCMenu_GetVideoView() { return g_iView; }
uint32_t PCMenu_GetVideoModeCount() { return g_uModeCount; }
const GameSettingsVideo& PCMenu_GetVideoEditBlock() { return g_Edit; }

void PCMenu_ResetVideoPages() {
    g_Edit = StartBlock();
    g_Saved = StartBlock();
    g_iView = kNoView;
    g_iQuestion = kNone;
    // The mode array itself is not cleared; with a count of 0 its old entries are not read.
    g_uModeCount = 0;
    g_uSelected = 0;
}

void PCMenu_RegisterVideoPages(PCMenuManager& m) {
    m.RegisterPageHandler(&PCMenu_MakeFocus<VideoMenuElementHandler>, PCMenu_HK_Focus, PCMenu_P_VideoMenu);
    m.RegisterPageHandler(&PCMenu_MakePage<VideoMenuPageHandler>, PCMenu_HK_Page, PCMenu_P_VideoMenu);
    m.RegisterPageHandler(&PCMenu_MakeFocus<VideoAdvancedElementHandler>, PCMenu_HK_Focus, PCMenu_P_VideoAdvanced);
    m.RegisterPageHandler(&PCMenu_MakePage<VideoAdvancedPageHandler>, PCMenu_HK_Page, PCMenu_P_VideoAdvanced);
}
