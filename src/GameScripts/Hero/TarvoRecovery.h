#pragma once
// Two short behaviour tracks: the end of a move that pulled the hero to an
// anchor (a trap's pull or hold), and the dash that carries him along a
// direction for a moment.

#include <cstdint>

int32_t Tarvo_trk_AnchoredMoveEnd();
int32_t Tarvo_trk_DashAlong();
