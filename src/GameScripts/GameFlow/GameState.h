#pragma once
// The tracks of the game-state object (key 0xCC00008E, the universe's
// global instance): the map change and world reload it carries out, and
// the clearing of the rewind manager's start-up flag. Main thread only.

#include <cstdint>

constexpr uint32_t GameState_C_Key_trk_Main = 0xCC000089u;
constexpr uint32_t GameState_C_Key_trk_ClearFlag = 0x3200E5F6u;

// The map loaded first (at once, without loading screen) and the main-menu
// map (its loading throws away the pending factory records first).
constexpr int32_t GameState_C_FirstMap = 0x0B015CEA;
constexpr int32_t GameState_C_MenuMap = 0x0E00016C;

// Every frame: a pending map change waits three frames with the loading
// screen and the movie request, then changes the world and asks a reload;
// the very first map is loaded at once.
int32_t GameState_trk_Main();
// Every frame: the rewind manager's start-up flag back to 0.
int32_t GameState_trk_ClearFlag();
