#pragma once
// The wall attack: the flight to the wall, the moment on it, and the ways
// off it (a vault over the best actor into the walling attack, a jump-off
// attack, or a drop).

#include <cstdint>

int32_t Tarvo_trk_WallAttack();
