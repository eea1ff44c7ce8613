#pragma once
// Internal to the platform layer: the window pump hands SDL's input events and
// changes of foreground to the input devices here.

#include <SDL.h>

#include "Platform/Window/Window.h"

namespace plat::input::detail {

// Buffers a keyboard or mouse event for the acquired devices.
void OnSdlEvent(const SDL_Event& event);
// The program left (active false) or regained the foreground for `window`:
// devices acquired on it are lost when it leaves.
void OnForegroundChanged(WindowHandle window, bool active);
// The window is going away: devices bound to it forget it.
void OnWindowDestroyed(WindowHandle window);
// Virtual-key code of a key event, 0 when the key has none.
uint32_t VirtualKeyOf(const SDL_Keysym& key);
// Starts SDL's controllers once for the life of the process; false when they
// cannot be had.
bool StartJoysticks();
// Pushes the events of the input script's current frame, once per frame;
// the window pump calls it before it takes SDL's events.
void FeedScript();

}  // namespace plat::input::detail
