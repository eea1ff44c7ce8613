#pragma once
// The world update: the engine update callback of the frame step. It runs
// the universe's global script instance, serves a pending restart or the
// events that follow a world-list load, then updates every active world of
// the world table, each through the fixed order of the simulation passes.
// Main thread; the loader thread does not run during the update.

#include <cstdint>

struct WOR_tdst_World;

// 1 while the event tracks of a world play.
extern uint32_t ENG_gb_EventTracksRunning;
// 1 while the global instance or a world's script pass runs.
extern uint32_t ENG_gb_ScriptsRunning;

void ENG_UpdateWorlds();
// One world's frame.
void WOR_UpdateWorld(WOR_tdst_World* world);
// Script events 5, then 4, to every scripted object of every world after a
// load or a restart; nothing unless one of those is pending.
void WOR_RunPostLoadEvents();
