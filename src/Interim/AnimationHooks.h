#pragma once
// Interim stand-ins for the display's modifier passes, as the world and
// display code uses them.

#include <cstdint>

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ modifier noise
// The two-dimensional gradient noise is the modifiers' own.
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

// ------------------------------------------------------------------ modifier chains around drawing
// The fur-shell (surface sprites) modifier takes its owner object from a script: traced only.
struct MDF_tdst_Modifier;
void MDF_FurShells_SetParam(MDF_tdst_Modifier* m, OBJ_tdst_GameObject* other);
