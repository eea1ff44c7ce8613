#pragma once
// The hero on a narrow ledge (line events 0x1000A), sidling along it with
// the stick: kept centred on it, turned at its joints, stopped at its ends
// and sharp corners, stepped off onto the ground or a beam behind, and the
// jumps, the drop to a hang and the fight that start from it.

#include <cstdint>

int32_t Tarvo_trk_LedgeShimmy();
