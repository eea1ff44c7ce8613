#pragma once
// The engagement track (track 2 while the enemy is free to fight): it
// follows or plans its path, looks for an attack target in its sight cone,
// asks the director for a layout place, approaches, and replaces the
// running action by the next one the chooser gives. Track-function form.

#include <cstdint>

int32_t EnemyBrain_trk_Engage();
