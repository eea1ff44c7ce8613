#pragma once
// The handler objects of the message-box pages.

#include <string>

#include "Menus/FrontEnd/PCMenuManager.h"

PCMenuManager::Handler PCMenu_MakeMessageBoxPageHandler();
PCMenuManager::Handler PCMenu_MakeTimedMessageBoxPageHandler();
PCMenuManager::Handler PCMenu_MakeInfoMessageBoxPageHandler();
PCMenuManager::Handler PCMenu_MakeMessageBoxElementHandler();

// A count line from a data file's format: "%d", "%02d" and "%u" take the one
// value (once), "%%" gives "%", anything else is copied as it stands; at most
// 255 characters.
std::string PCMenu_FormatCount(const std::string& format, int32_t value);
