#pragma once
// The hero's swing on a bar (entry 386): the chain of swing actions 348 to
// 357 that button 3 pumps, the jump off at the right moment of the swing,
// and the return to the plain hang. Main thread only.

#include <cstdint>

int32_t Tarvo_trk_BarSwing();
