#pragma once
// The settings pages: the options root, sounds, game options, video (with
// its advanced page) and controls. Each applies a change at once, keeps a
// backup from when it was opened, and on "Back" keeps or reverts.

#include <cstdint>
#include <string>

#include "Menus/FrontEnd/PCMenuManager.h"

struct GameSettingsVideo;

// All settings pages.
void PCMenu_RegisterSettingsPages(PCMenuManager& manager);
void PCMenu_RegisterOptionsPages(PCMenuManager& manager);
void PCMenu_RegisterVideoPages(PCMenuManager& manager);
void PCMenu_RegisterControlsPage(PCMenuManager& manager);

// Saves the current profile whole; false without one or when writing fails.
bool PCMenu_SaveCurrentProfile();
// A slider's 0..100 as a level from 0 to 1: 0 is silent, 100 is whole.
float PCMenu_SliderToLevel(int32_t value);
// A localised text of the local settings, empty when missing.
std::u16string PCMenu_LocalText(const char* section, const char* key);

// Applies a video block; true when the display mode changed and the player
// must confirm it. The settings' own by default; tests put theirs.
extern bool (*PCMenu_gpfn_ApplyVideo)(GameSettingsVideo& block);

// The video page's state (tests).
int32_t PCMenu_GetVideoView();
uint32_t PCMenu_GetVideoModeCount();
const GameSettingsVideo& PCMenu_GetVideoEditBlock();
// The controls page's state (tests).
uint32_t PCMenu_GetControlsFirstRow();
int32_t PCMenu_GetControlsQuestion();

// Page state kept across visits, reset for tests.
void PCMenu_ResetSettingsPages();
void PCMenu_ResetVideoPages();
void PCMenu_ResetControlsPage();
