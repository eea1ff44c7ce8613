#pragma once
// The hero walking a beam (line events 0x400 and 0x80000): along it with the
// stick, keeping his balance, turning round, stepping off its end onto the
// ground or a ledge, jumping, drawing the sword and falling to a hang under
// it when he loses his balance.

#include <cstdint>

int32_t Tarvo_trk_BeamWalk();
