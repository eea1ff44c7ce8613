#pragma once
// The pages the scripts call up during play: the pause menu (a waiting page
// that pauses the game after a second, then the in-game menu), game over,
// and the level select of the main-menu package.

#include <cstdint>

#include "Menus/FrontEnd/PCMenuManager.h"

void PCMenu_RegisterInGamePages(PCMenuManager& manager);
// The first level the level select shows (0..111).
uint32_t PCMenu_GetFirstLevel();
// The in-game quit countdown in seconds, -1 when not running.
float PCMenu_GetQuitTimer();
// Page state kept across visits, reset for tests.
void PCMenu_ResetInGamePages();
