#pragma once
// Two of the hero's fighting behaviours on his behaviour track: the walling
// attack (the vault over an enemy off a wall or a leap: take-off, the arc
// over the enemy and the way down into an air attack), and the finishing
// strike (the blade driven in and held while the pad rumbles; a target
// that gets away breaks the hold, a hold to the end earns a power unit).

#include <cstdint>

int32_t Tarvo_trk_VaultOverEnemy();
inline int32_t Tarvo_trk_WallingAttack() { return Tarvo_trk_VaultOverEnemy(); }
int32_t Tarvo_trk_FinishingStrike();
