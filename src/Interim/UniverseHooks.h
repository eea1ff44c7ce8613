#pragma once
// Interim stand-ins for the neighbours that the universe, the world update,
// the loader thread, sectors, resets, texts and the skeleton glue call:
// script interpreter, animation and modifiers, collision and dynamics,
// graphics, sound and settings. Each records its call (Trace.h) and does the
// least its callers rely on; the neighbour's issue replaces it.

#include <cstdint>

#include "Libraries/Sdk/Sources/TABles/TABptr.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;
struct DisplayRecord;
struct AI_Instance;
struct CollisionBroadPhase;
struct EVE_TrackList;
struct GraphicObject;
struct GRP_tdst_Group;

// ------------------------------------------------ collision, dynamics, grids

// ------------------------------------------------ sound
// The sound layer, its managers and the bank sets.
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"

// ------------------------------------------------ menus
bool ScriptMenuManager_Exists();
void ScriptMenuManager_PurgeOwner(uint32_t owner);
