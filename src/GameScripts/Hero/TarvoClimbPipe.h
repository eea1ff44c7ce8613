#pragma once
// The hero on a column carried by an object (the object's position is the
// column's top, its Z axis the column's up): climbing up and down it, jumping
// and letting go of it, moving round it and stepping off at its foot; and
// the sword drawn there (button 2 held): attacks from the column until it is
// put away again (buttons 1 or 0), which hands back to the climb.

#include <cstdint>

int32_t Tarvo_trk_ClimbPipe();
int32_t Tarvo_trk_PipeArmed();
