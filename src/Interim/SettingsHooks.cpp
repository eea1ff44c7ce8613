#include "Interim/SettingsHooks.h"

#include "Interim/Hooks.h"
#include "PCShell/PCformats.h"

int32_t Interim_gl_RendererMode = 0;

std::vector<Interim_SettingsCall>& Interim_SettingsCalls() {
    static std::vector<Interim_SettingsCall> calls;
    return calls;
}

void Interim_SettingsReset() {
    Interim_SettingsCalls().clear();
    Interim_gl_RendererMode = 0;
}

static void Record(const char* name, double a = 0, double b = 0) {
    Interim_SettingsCalls().push_back({name, a, b});
}

int32_t SND_fn_lGetRendererMode() { return Interim_gl_RendererMode; }
int32_t SND_fn_lSetRendererMode(int32_t mode) {
    Record("SND_fn_lSetRendererMode", mode);
    return 1;
}
void SND_fn_vSet3DAlgorithm(int32_t algorithm) { Record("SND_fn_vSet3DAlgorithm", algorithm); }
void SND_fn_vSetSoundOption(int32_t flag) { Record("SND_fn_vSetSoundOption", flag); }

void PCMenu_SendInvertLook(int inverted) { Record("PCMenu_SendInvertLook", inverted); }
void PCMenu_SendInvertNav(int inverted) { Record("PCMenu_SendInvertNav", inverted); }
void PCMenu_SendFrequency(int value) { Record("PCMenu_SendFrequency", value); }
void PCMenu_SendTutorials(int on) { Record("PCMenu_SendTutorials", on); }
void PCMenuManager_ClearSavePending() { Record("PCMenuManager_ClearSavePending"); }
void PCMenuManager_ClearLoadPending() { Record("PCMenuManager_ClearLoadPending"); }
