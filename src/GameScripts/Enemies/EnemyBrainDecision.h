#pragma once
// The enemy's two decision loops (track 2): the combat loop near its target
// and the approach loop along its path. Track-function form.

#include <cstdint>

int32_t EnemyBrain_trk_Combat();
int32_t EnemyBrain_trk_Approach();
