#pragma once
// The hero's per-frame upkeep, run on track 3 after his behaviour track:
// the last-frame values the other tracks compare with, the small per-frame
// procedures, the action-button latch, the wading effects, the wind and
// pushes, and the end of a fall that never lands.

#include <cstdint>

// Track function; returns 1000 (the node word set to -1 after the fall
// that opened the interface menu).
int32_t Tarvo_trk_Upkeep();
// The same track by the name the fight code gives it.
inline int32_t Tarvo_trk_HurtAndAttack() { return Tarvo_trk_Upkeep(); }
