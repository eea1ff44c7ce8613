#pragma once
// Interim stand-in for the front-end menu manager's page state, until the
// manager exists: no page is shown unless a test shows one.

// True while no menu page is shown.
bool PCMenuManager_IsClosed();
// What the stand-in answers from (tests set it).
extern bool Interim_gb_MenuPageShown;
