#pragma once
// The game's one top-level window and its message procedure: activation
// pauses and resumes the game, a close request asks the main loop to quit, key
// releases go to the input manager's text entry. Main thread only.

#include <cstdint>

#include "Platform/Window/Window.h"

// The main window; null before creation and after destruction.
extern plat::WindowHandle PC_gh_MainWnd;

// Registers the class "QarVelt" and creates the window "Tarvo of Ostrel" with
// the client size of the live video settings, borderless in full screen,
// then attaches the display and shows the window. A failed creation leaves
// PC_gh_MainWnd null.
void PC_CreateMainWindow();
// Creates the main display record, fills its driver table, makes the
// driver's data and attaches the window to it (ENG_gpst_MainDisplay).
void PC_AttachDisplay();
// Destroys the window when it exists.
void PC_DestroyMainWindow();
// The watchdog's heartbeat: window timer 77 every 1000 ms on the main window.
void PC_StartWatchdogTimer();
void PC_KillWatchdogTimer();
intptr_t PC_MainWndProc(plat::WindowHandle window, const plat::WindowMessage& message);
