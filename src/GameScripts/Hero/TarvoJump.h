#pragma once
// The hero's jump take-off (track 2 while the jump action's transition
// plays, entry 374): the jump-turn, then the air behaviour, and the count
// of quick jumps that the companion is told about. Main thread only.

#include <cstdint>

int32_t Tarvo_trk_JumpTakeOff();
