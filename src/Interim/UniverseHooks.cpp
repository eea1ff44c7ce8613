#include "Interim/UniverseHooks.h"

#include "Interim/Trace.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

#define HOOK(name) Interim_Trace(#name)

// ------------------------------------------------ recorder
void EventTrackPlayerManager_ShiftStartTime(int64_t) { HOOK(EventTrackPlayerManager_ShiftStartTime); }

// ------------------------------------------------ collision, dynamics, grids
void COL_ZonePass(WOR_tdst_World*) { HOOK(COL_ZonePass); }
void COL_ResolveContacts(WOR_tdst_World*, int) { HOOK(COL_ResolveContacts); }
float INT_SegmentPlane(const MATH_tdst_Vector* start, const MATH_tdst_Vector* dir, const INT_tdst_Plane* plane) {
    const float along = plane->f_Nx * dir->x + plane->f_Ny * dir->y + plane->f_Nz * dir->z;
    if (along == 0.0f) return -1.0f;
    const float from = plane->f_Nx * start->x + plane->f_Ny * start->y + plane->f_Nz * start->z;
    const float t = (plane->f_Distance - from) / along;
    return t >= 0.0f && t <= 1.0f ? t : -1.0f;
}

// ------------------------------------------------ graphics
void TXO_ResetKeyTable() { HOOK(TXO_ResetKeyTable); }

// ------------------------------------------------ sound

// ------------------------------------------------ menus
bool ScriptMenuManager_Exists() { return true; }
void ScriptMenuManager_PurgeOwner(uint32_t) { HOOK(ScriptMenuManager_PurgeOwner); }
