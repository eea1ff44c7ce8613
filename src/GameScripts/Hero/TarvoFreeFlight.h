#pragma once
// The hero's developer tracks: free flight (entry 369), reached only
// through the debug reset of the stick-and-powers track, in which the
// sticks fly him through the world until button 10 lands him; and the
// debug rays (entry 371), which draw nothing in this build. Main thread
// only.

#include <cstdint>

int32_t Tarvo_trk_FreeFlight();
int32_t Tarvo_trk_DebugRays();
