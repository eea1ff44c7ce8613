#pragma once
// The hero climbing a climbable wall edge (kind 0x1000) with the hold
// button held, through the climb chain: his hands kept on the edge, the
// push-off, the jump off, letting go and the way back to the hang.

#include <cstdint>

int32_t Tarvo_trk_WallClimb();
