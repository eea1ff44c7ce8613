#pragma once
// The hero's dying track (track 2 in behaviour state 21, entry 364): the
// fall, the landing and the lying, a rewind out of death while power
// charges and recorded time last, and the final death that opens the
// interface menu. Main thread only.

#include <cstdint>

int32_t Tarvo_trk_Dying();
