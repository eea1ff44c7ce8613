#pragma once
// The saved-game pages: the load page of the main menu, the save page and
// the save confirmation of the in-game menu. Both lists show each save's
// save point, play time and completion, newest first, with a picture of the
// current entry's save point.

#include <cstdint>
#include <string>

#include "Menus/FrontEnd/PCMenuManager.h"

void PCMenu_RegisterSaveLoadPages(PCMenuManager& manager);

// The save-point table's index for a save point a save header holds, -1 for
// a number the table does not hold.
int32_t PCMenu_SavePointTableIndex(uint32_t save_point);
// The play time line: `format` (a data file's text) with the hours and the
// minutes; only %d, %02d, %u and %% are honoured, at most two values.
std::string PCMenu_FormatPlayTime(const std::string& format, uint32_t seconds);
// Page state kept across visits, reset for tests.
void PCMenu_ResetSaveLoadPages();
