#pragma once
// The wall attack: the flight to the wall, the moment on it, and the ways
// off it (a vault over the best actor into the walling attack, a jump-off
// attack, or a drop).

#include <cstdint>

int32_t Tarvo_trk_WallAttack();

// The weight of blend channel 1 of the vault at a target `distance` away
// horizontally: 0 up to 1.77, 1 from 5.17, linear between.
float Tarvo_WallAttackVaultBlend(float distance);
