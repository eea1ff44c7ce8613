#pragma once
// The hero running against a wall: up it to a ledge he catches, or along it,
// with the jumps off it, the falls and the landing at its end.

#include <cstdint>

int32_t Tarvo_trk_WallRun();
