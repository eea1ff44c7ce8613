#pragma once
// The hero holding a pole (line event 0x20) or a rope (0x40): glued to it
// every frame, climbing, sliding, moving round it, jumping off, letting go,
// drawing the sword and starting a rope swing.

#include <cstdint>

int32_t Tarvo_trk_HangColumnRope();
