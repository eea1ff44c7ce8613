#pragma once
// Interim stand-ins for the sound layer as the object code uses it; the sound
// issue replaces this file.

#include <cstdint>
#include <vector>

struct OBJ_tdst_GameObject;
struct OBJ_tdst_SoundParams;

// The engine's sound layer and its managers.
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

// The sound event with an editor id comes from the project's lookups.
#include "Extern/Ruxa/engine/common/src/sndldbin.h"

// The 3D layer: instances, SynchroSound, object types and roll-off.
#include "Extern/Ruxa/engine/common/src/sndobjtp.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"

#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
