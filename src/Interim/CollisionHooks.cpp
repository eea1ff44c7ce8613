/*
 * Gives the collision calls simple bodies: some only trace, the view tests answer from settable
 * globals, and the line-event calls pass on to the LineEvt functions. The box growth, the room and
 * portal tables and the object filter do real work. The tables are filled from index 0 without
 * gaps, and their counts tell how many entries are valid.
 */
#include "Interim/CollisionHooks.h"

#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)

// The list comes untyped and must really be a LineEvt_tdst_List, as the cast checks nothing.
void COL_FreeList(void* list) {
    HOOK(COL_FreeList);
    LineEvt_FreeList(static_cast<LineEvt_tdst_List*>(list));
}
void COL_ResetLineEvents(void* list) {
    HOOK(COL_ResetLineEvents);
    LineEvt_ResetList(static_cast<LineEvt_tdst_List*>(list));
}

// The volume holds the three minima and then the three maxima. Mode 1 transforms the point by the
// matrix, any other mode by its inverse. A box from 0 to 1 on x that meets x = 3 becomes 0 to 3.
void OBJ_BV_ExtendBox(float* volume, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* p, int mode) {
    MATH_tdst_Vector q;
    if (mode == 1)
        MATH_TransformVector(&q, m, p);
    else
        MATH_InvTransformVector(&q, m, p);
    const float c[3] = {q.x, q.y, q.z};
    for (int i = 0; i < 3; ++i) {
        if (c[i] < volume[i]) volume[i] = c[i];
        // Not an else: in a box reset to inverted limits, the first point must set both sides.
        if (c[i] > volume[3 + i]) volume[3 + i] = c[i];
    }
}

void COL_PlaceLineEvents(OBJ_tdst_GameObject*, const MATH_tdst_Matrix*, const MATH_tdst_Vector*) {
    HOOK(COL_PlaceLineEvents);
}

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
    // An object without a bounding volume, or a null one, answers 0 whatever the global says.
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
    // A full table drops the new entry silently, and an entry added twice is held twice.
    if (count < N) table[count++] = v;
}
template <size_t N>
void RemoveVolume(COL_tdst_RegisteredVolume (&table)[N], uint32_t& count, COL_tdst_RegisteredVolume v) {
    for (uint32_t i = 0; i < count; ++i) {
        const COL_tdst_RegisteredVolume& e = table[i];
        if (e.ul_KeyA == v.ul_KeyA && e.ul_KeyB == v.ul_KeyB && e.pst_Owner == v.pst_Owner) {
            // The last entry fills the hole, so order is not kept: removing A from A, B, C leaves
            // C, B. Only the first match goes, so a double entry needs two removals.
            table[i] = table[--count];
            return;
        }
    }
}
}  // namespace

void COL_VolumeRegistry_Add(uint32_t key, OBJ_tdst_GameObject* owner) {
    // Rooms have one key, so the second is 0 here and in the removal, which compares both.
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

int AI_ObjectFilterMatch(const OBJ_tdst_GameObject* o, int32_t include, int32_t exclude, int32_t kind) {
    if (!o) return 0;
    // The units digit picks the field; kinds 0 to 5 ask for any of the include bits, 10 to 15 for
    // all of them.
    const bool all = kind >= 10 && kind <= 15;
    if (kind < 0 || kind > 15 || (kind > 5 && kind < 10)) return 0;
    const int field = kind % 10;
    // The whole chain is tested before the design words are read; kinds that need them fail
    // without it.
    const bool design = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) &&
                        (o->ul_IdentityFlags & OBJ_C_IdentityFlag_DesignStruct) && o->pst_Extended &&
                        o->pst_Extended->pst_Design;
    uint32_t v = 0;
    switch (field) {
        case 0: v = o->ul_IdentityFlags; break;
        case 1: v = o->uc_CustomBits; break;
        case 2:
        case 4:
            if (!design) return 0;
            v = o->pst_Extended->pst_Design->aul_Head[field == 2 ? 0 : 1];
            break;
        case 3:
            if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return 0;
            v = o->pst_Extended->uw_CustomFlags;
            break;
        default: v = o->ul_StatusFlags; break;
    }
    const uint32_t in = static_cast<uint32_t>(include), out = static_cast<uint32_t>(exclude);
    // An include of -1 accepts a field with no bits set, which the any-bit test below would
    // refuse; fields 0 and 5 have no such exception.
    if (v == 0 && include == -1 && field >= 1 && field <= 4) return 1;
    if (v & out) return 0;
    // With v = 6 and include = 3, kind 1 matches on the shared bit 2, while kind 11 fails because
    // bit 1 is missing.
    return all ? (v & in) == in : (v & in) != 0;
}
