/*
 * Appends each menu message and pending-flag clear to one shared list in call order, for tests to
 * read and empty.
 */
#include "Interim/SettingsHooks.h"

#include "Interim/Hooks.h"
#include "PCShell/PCformats.h"

std::vector<Interim_SettingsCall>& Interim_SettingsCalls() {
    static std::vector<Interim_SettingsCall> calls;
    return calls;
}

void Interim_SettingsReset() {
    Interim_SettingsCalls().clear();
}

static void Record(const char* name, double a = 0, double b = 0) {
    // Arguments a call does not have are stored as 0, and a double holds every 32-bit integer
    // exactly, so records can be compared with ==.
    Interim_SettingsCalls().push_back({name, a, b});
}

void PCMenu_SendInvertLook(int inverted) { Record("PCMenu_SendInvertLook", inverted); }
void PCMenu_SendInvertNav(int inverted) { Record("PCMenu_SendInvertNav", inverted); }
void PCMenu_SendFrequency(int value) { Record("PCMenu_SendFrequency", value); }
void PCMenu_SendTutorials(int on) { Record("PCMenu_SendTutorials", on); }
void PCMenuManager_ClearSavePending() { Record("PCMenuManager_ClearSavePending"); }
void PCMenuManager_ClearLoadPending() { Record("PCMenuManager_ClearLoadPending"); }
