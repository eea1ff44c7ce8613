#pragma once
// Reshaping a live game object to a new set of identity flags: implied flags
// are added, what the new flags add is allocated, what changes form is
// converted, what they drop is freed and leaves the world tables, and flags
// that only loading can back are refused.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

// old_flags 0xFFFFFFFF means the object's own. Returns the result of the
// bounding-volume update when the volume was resized, else 0 (also for a
// null object).
int OBJ_ChangeIdentityFlags(OBJ_tdst_GameObject* o, uint32_t new_flags, uint32_t old_flags);
