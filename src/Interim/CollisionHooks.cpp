#include "Interim/CollisionHooks.h"

#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)

int Interim_gi_SphereOutside = 0;
int Interim_gi_ObjectInFrustum = 1;
void COL_SetupFrustum(DisplayCamera*) { HOOK(COL_SetupFrustum); }
int Interim_gi_BoxOutsideView = 0;
int COL_LocalBoxOutsideView(const MATH_tdst_Vector*, const MATH_tdst_Vector*, const MATH_tdst_Matrix*, const DisplayCamera*) {
    return Interim_gi_BoxOutsideView;
}
int COL_SphereInFrustum(const MATH_tdst_Vector*, float) {
    HOOK(COL_SphereInFrustum);
    return Interim_gi_SphereOutside;
}
int COL_IsObjectInFrustumNoFlag(OBJ_tdst_GameObject* o) {
    HOOK(COL_IsObjectInFrustumNoFlag);
    return o && o->pst_BV ? Interim_gi_ObjectInFrustum : 0;
}
void COL_FindCameraVolumes(void*, DisplayCamera*) { HOOK(COL_FindCameraVolumes); }

COL_tdst_RegisteredVolume COL_gast_Rooms[16];
uint32_t COL_gul_RoomCount = 0;
COL_tdst_RegisteredVolume COL_gast_Portals[64];
uint32_t COL_gul_PortalCount = 0;

namespace {
template <size_t N>
void AddVolume(COL_tdst_RegisteredVolume (&table)[N], uint32_t& count, COL_tdst_RegisteredVolume v) {
    if (count < N) table[count++] = v;
}
template <size_t N>
void RemoveVolume(COL_tdst_RegisteredVolume (&table)[N], uint32_t& count, COL_tdst_RegisteredVolume v) {
    for (uint32_t i = 0; i < count; ++i) {
        const COL_tdst_RegisteredVolume& e = table[i];
        if (e.ul_KeyA == v.ul_KeyA && e.ul_KeyB == v.ul_KeyB && e.pst_Owner == v.pst_Owner) {
            table[i] = table[--count];
            return;
        }
    }
}
}  // namespace

void COL_VolumeRegistry_Add(uint32_t key, OBJ_tdst_GameObject* owner) {
    AddVolume(COL_gast_Rooms, COL_gul_RoomCount, {key, 0, owner});
}
void COL_VolumeRegistry_AddPair(uint32_t key_a, uint32_t key_b, OBJ_tdst_GameObject* owner) {
    AddVolume(COL_gast_Portals, COL_gul_PortalCount, {key_a, key_b, owner});
}
void COL_VolumeRegistry_Remove(uint32_t key, OBJ_tdst_GameObject* owner) {
    RemoveVolume(COL_gast_Rooms, COL_gul_RoomCount, {key, 0, owner});
}
void COL_VolumeRegistry_RemovePair(uint32_t key_a, uint32_t key_b, OBJ_tdst_GameObject* owner) {
    RemoveVolume(COL_gast_Portals, COL_gul_PortalCount, {key_a, key_b, owner});
}

