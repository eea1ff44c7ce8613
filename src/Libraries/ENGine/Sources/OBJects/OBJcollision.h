#pragma once
// The object side of collision data: creating an object's partner list, zone
// set and cob set, copying them for a duplicate, freeing them and putting
// them back at a world reset. The records and their files belong to the
// collision subsystem (COLlision/COLstruct.h, COLload.h); here only who owns
// what, what is shared and counted, and what a copy gets.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

// Creation. An object without extended record gets one (identity 0x2000).
void COL_CreatePartnerList(OBJ_tdst_GameObject* o);
// A new zone set record: everything zero, active mask 0xFFFF, an identity
// previous matrix.
COL_tdst_ZoneSet* COL_AllocZoneSet();
// The object's zone set, made when missing.
void COL_CreateZoneSet(OBJ_tdst_GameObject* o);
// A zone definition without zones, its ZDE table all 0xFF.
COL_tdst_ZoneDefinition* COL_CreateZoneDefinition();
// The object's cob set, made when missing (no cob, enable mask 255).
COL_tdst_CobSet* COL_CreateCobSet(OBJ_tdst_GameObject* o);

// Copies for a duplicated object: a zone set of its own over the same
// definition (one more reference), own zones and their shapes copied; a cob
// set of its own naming the same cobs (one more reference each).
void COL_CopyZoneSet(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* source);
void COL_CopyCobSet(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* source);

// Freeing. Shared records are released: the last reference (or a count that
// was never raised) frees them and forgets their key.
void COL_FreePartnerList(COL_tdst_CollisionData* col);
void COL_FreeZoneSet(COL_tdst_CollisionData* col);
void COL_FreeCobSet(COL_tdst_CollisionData* col);
void COL_FreeObjectCollision(OBJ_tdst_GameObject* o);
// A zone set or cob set record alone (also one a loader gave up on).
void COL_DestroyZoneSet(COL_tdst_ZoneSet* set);
void COL_DestroyCobSet(COL_tdst_CobSet* set);
void COL_ReleaseZoneDefinition(COL_tdst_ZoneDefinition* definition);
void COL_FreeZoneDefinition(COL_tdst_ZoneDefinition* definition);
// Own zones: the shapes, then the array.
void COL_FreeZones(COL_tdst_Zone* zones, uint32_t count);
void COL_ReleaseCob(COL_tdst_Cob* cob);
void COL_FreeCob(COL_tdst_Cob* cob);
// Drops the cob's reference on its game-material list and clears flag bit 0.
void COL_ReleaseGameMaterials(COL_tdst_Cob* cob);
void COL_FreeGameMaterialList(COL_tdst_GameMaterialList* list);
// The shape of a kind 1-3 cob, or the geometry of a kind-5 cob.
void COL_FreeCobData(COL_tdst_Cob* cob);
void COL_FreeCobGeometry(COL_tdst_Cob* cob);
void COL_FreeCells(COL_tdst_CobGeometry* geometry);

// Puts the collision parts back to their loaded state (world reset).
void COL_ResetObjectCollision(OBJ_tdst_GameObject* o);

inline COL_tdst_CollisionData* OBJ_pst_GetCollision(const OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended
               ? o->pst_Extended->pst_Col
               : nullptr;
}
