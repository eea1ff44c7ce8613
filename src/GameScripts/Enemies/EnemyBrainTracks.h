#pragma once
// The enemy brain's start-up (run once on track 1, it then leaves
// trk_Messages there) and its message track, which empties the enemy's box
// every frame before the behaviour and action tracks run.

#include <cstdint>

int32_t EnemyBrain_trk_Init();
int32_t EnemyBrain_trk_Messages();
