#pragma once
// Interim stand-ins for the front end's script messages and pending flags
// that the game settings and the saved games reach. Each is named
// after the operation it stands for; the issue that builds the neighbour
// deletes it here. They record what they were given, so that tests can see
// what the settings passed on.

#include <cstdint>
#include <string>
#include <vector>

// One recorded call: its name and up to two arguments.
struct Interim_SettingsCall {
    std::string name;
    double a = 0;
    double b = 0;
    bool operator==(const Interim_SettingsCall&) const = default;
};
std::vector<Interim_SettingsCall>& Interim_SettingsCalls();
// Clears the record.
void Interim_SettingsReset();

// ------------------------------------------------ menus
void PCMenu_SendInvertLook(int inverted);
void PCMenu_SendInvertNav(int inverted);
void PCMenu_SendFrequency(int value);
void PCMenu_SendTutorials(int on);
void PCMenuManager_ClearSavePending();
void PCMenuManager_ClearLoadPending();
