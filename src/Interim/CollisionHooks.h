#pragma once
// Interim stand-ins for collision, dynamics and grids as the world and object
// code uses them: the broad-phase record a world allocates, the report and
// query records it holds, and the operations it calls. The collision issue
// replaces this file.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;
struct DYN_tdst_Dynamics;

