/*
 * Manages the ownership of an object's collision data, from creation through duplication and reset
 * to freeing. Everything hangs from one collision record in the extended record, which the
 * creating and copying functions make on demand. Zone definitions, cobs and game-material lists
 * are shared and counted: copying a set raises the counts, and the Release functions lower them or
 * free the record. The Free functions for those shared records ignore the count, so a holder has
 * to go through Release. Partner lists, own zones and slots belong to one object and are freed
 * with it.
 */
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"

#include <cstring>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// The collision record of an object, made (with the extended record) when
// missing.
COL_tdst_CollisionData* NeedCollision(OBJ_tdst_GameObject* o) {
    // The identity flag and the pointer must agree, since OBJ_pst_GetCollision needs both; an
    // extended record that exists without the flag is kept and only flagged.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) {
        if (!o->pst_Extended) OBJ_AllocExtended(o);
        o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ExtendedObject;
    }
    if (!o->pst_Extended->pst_Col) o->pst_Extended->pst_Col = OBJ_New<COL_tdst_CollisionData>();
    return o->pst_Extended->pst_Col;
}

// Copies of zones with their own shape data, whatever the shape.
COL_tdst_Zone* CopyZones(const COL_tdst_Zone* zones, uint32_t count) {
    // The duplicated array still holds the source's shape pointers. Each is replaced by a copy or
    // by null, so that freeing both arrays cannot free one shape twice; a shape kind of size 0
    // gets null.
    COL_tdst_Zone* copy = OBJ_Duplicate(zones, count);
    for (uint32_t i = 0; copy && i < count; ++i) {
        const uint32_t size = COL_ShapeSize(copy[i].uc_Shape);
        copy[i].p_Shape = size && copy[i].p_Shape
                              ? OBJ_Duplicate(static_cast<const uint8_t*>(zones[i].p_Shape), size)
                              : nullptr;
    }
    return copy;
}

}  // namespace

void COL_CreatePartnerList(OBJ_tdst_GameObject* o) {
    COL_tdst_CollisionData* col = NeedCollision(o);
    if (col->pst_Partners) return;
    col->pst_Partners = OBJ_New<COL_tdst_PartnerList>();
    // The array has its full capacity from the start, so emptying the list later only needs its
    // count set to zero.
    col->pst_Partners->dpst_Object = OBJ_NewArray<OBJ_tdst_GameObject*>(COL_C_PartnerCapacity);
}

COL_tdst_ZoneSet* COL_AllocZoneSet() {
    auto* set = OBJ_New<COL_tdst_ZoneSet>();
    set->uw_ActiveMask = 0xFFFF;
    set->pst_PreviousMatrix = OBJ_New<MATH_tdst_Matrix>();
    MATH_SetIdentityMatrix(set->pst_PreviousMatrix);
    return set;
}

void COL_CreateZoneSet(OBJ_tdst_GameObject* o) {
    COL_tdst_CollisionData* col = NeedCollision(o);
    if (!col->pst_ZoneSet) col->pst_ZoneSet = COL_AllocZoneSet();
}

COL_tdst_ZoneDefinition* COL_CreateZoneDefinition() {
    auto* def = OBJ_New<COL_tdst_ZoneDefinition>();
    def->puc_ZdeToZone = OBJ_NewArray<uint8_t>(COL_C_NbZde);
    // The table is filled with 0xFF because 0 is itself a valid zone index.
    std::memset(def->puc_ZdeToZone, 0xFF, COL_C_NbZde);
    return def;
}

COL_tdst_CobSet* COL_CreateCobSet(OBJ_tdst_GameObject* o) {
    COL_tdst_CollisionData* col = NeedCollision(o);
    if (!col->pst_CobSet) {
        col->pst_CobSet = OBJ_New<COL_tdst_CobSet>();
        col->pst_CobSet->uc_EnableMask = 255;
    }
    return col->pst_CobSet;
}

void COL_CopyZoneSet(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* source) {
    const COL_tdst_CollisionData* src_col = OBJ_pst_GetCollision(source);
    const COL_tdst_ZoneSet* src = src_col ? src_col->pst_ZoneSet : nullptr;
    if (!src) return;
    COL_tdst_CollisionData* col = NeedCollision(copy);
    auto* set = OBJ_New<COL_tdst_ZoneSet>();
    *set = *src;
    col->pst_ZoneSet = set;
    // The record copy brought the source's pointers along. The matrix, own zones and slots are
    // each replaced by the copy's own, and only the definition stays shared. Without a previous
    // matrix in the source, the copy starts from its own current matrix.
    set->pst_PreviousMatrix = OBJ_New<MATH_tdst_Matrix>();
    *set->pst_PreviousMatrix = src->pst_PreviousMatrix ? *src->pst_PreviousMatrix : *OBJ_GetGlobalMatrixRef(copy);
    set->dst_OwnZone = src->uc_NbOwn && src->dst_OwnZone ? CopyZones(src->dst_OwnZone, src->uc_NbOwn) : nullptr;
    // A count must not outlive its array, or later loops would walk a null pointer.
    if (!set->dst_OwnZone) set->uc_NbOwn = 0;
    set->dpst_Slot = OBJ_Duplicate(src->dpst_Slot, src->uc_NbZones);
    if (!set->dpst_Slot) set->uc_NbZones = 0;
    // A slot that names one of the source's own zones names the copy's zone
    // of the same index; the others (definition zones, or indexes while the
    // set is not resolved yet) stay as they are.
    for (uint32_t j = 0; j < set->uc_NbZones && src->dst_OwnZone && set->dst_OwnZone; ++j) {
        const COL_tdst_Zone* s = src->dpst_Slot[j].pst_Zone;
        // With three own zones in the source, a slot naming the third gives offset 2 and is
        // pointed at dst_OwnZone[2] of the copy; the address just past the third fails the upper
        // test.
        if (s >= src->dst_OwnZone && s < src->dst_OwnZone + src->uc_NbOwn)
            set->dpst_Slot[j].pst_Zone = &set->dst_OwnZone[s - src->dst_OwnZone];
    }
    // Balanced by COL_DestroyZoneSet, which releases the definition once for each set.
    if (set->pst_Definition) ++set->pst_Definition->uw_NbRefs;
}

void COL_CopyCobSet(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* source) {
    const COL_tdst_CollisionData* src_col = OBJ_pst_GetCollision(source);
    const COL_tdst_CobSet* src = src_col ? src_col->pst_CobSet : nullptr;
    if (!src) return;
    COL_tdst_CollisionData* col = NeedCollision(copy);
    auto* set = OBJ_New<COL_tdst_CobSet>();
    col->pst_CobSet = set;
    *set = *src;
    // Only the array of pointers is duplicated; the cobs behind it are shared, which is why each
    // non-null entry gains a reference below.
    set->dpst_Cob = src->dpst_Cob ? OBJ_Duplicate(src->dpst_Cob, src->uc_NbCobs) : nullptr;
    if (!set->dpst_Cob) {
        set->uc_NbCobs = 0;
        return;
    }
    for (uint32_t i = 0; i < set->uc_NbCobs; ++i) {
        if (set->dpst_Cob[i]) ++set->dpst_Cob[i]->uw_NbRefs;
    }
}

void COL_FreePartnerList(COL_tdst_CollisionData* col) {
    if (!col || !col->pst_Partners) return;
    OBJ_Free(col->pst_Partners->dpst_Object);
    OBJ_Free(col->pst_Partners);
    col->pst_Partners = nullptr;
}

void COL_FreeZones(COL_tdst_Zone* zones, uint32_t count) {
    // The count must match the array, as each entry's shape is freed through it; null zones skip
    // the loop.
    for (uint32_t i = 0; zones && i < count; ++i) OBJ_Free(zones[i].p_Shape);
    OBJ_Free(zones);
}

void COL_FreeZoneDefinition(COL_tdst_ZoneDefinition* def) {
    if (!def) return;
    OBJ_ForgetLoadedAddress(def);
    COL_FreeZones(def->dst_Zone, def->uc_NbZones);
    OBJ_Free(def->puc_ZdeToZone);
    OBJ_Free(def);
}

void COL_ReleaseZoneDefinition(COL_tdst_ZoneDefinition* def) {
    if (!def) return;
    // A count of 0 or 1 frees the definition. From 2, the first release leaves 1 and the second
    // frees it, so every additional holder must have raised the count.
    if (def->uw_NbRefs <= 1)
        COL_FreeZoneDefinition(def);
    else
        --def->uw_NbRefs;
}

void COL_DestroyZoneSet(COL_tdst_ZoneSet* set) {
    if (!set) return;
    // The definition may serve other sets, so it is released and not freed. The caller must drop
    // its own pointer to the set, as COL_FreeZoneSet does.
    COL_ReleaseZoneDefinition(set->pst_Definition);
    OBJ_ForgetLoadedAddress(set);
    OBJ_Free(set->pst_PreviousMatrix);
    COL_FreeZones(set->dst_OwnZone, set->uc_NbOwn);
    OBJ_Free(set->dpst_Slot);
    OBJ_Free(set);
}

void COL_FreeZoneSet(COL_tdst_CollisionData* col) {
    if (!col || !col->pst_ZoneSet) return;
    COL_DestroyZoneSet(col->pst_ZoneSet);
    col->pst_ZoneSet = nullptr;
}

void COL_FreeGameMaterialList(COL_tdst_GameMaterialList* list) {
    if (!list) return;
    OBJ_ForgetLoadedAddress(list);
    OBJ_Free(list->pul_Id);
    OBJ_Free(list->dst_Material);
    OBJ_Free(list);
}

void COL_ReleaseGameMaterials(COL_tdst_Cob* cob) {
    if (COL_tdst_GameMaterialList* list = cob->pst_GameMaterials) {
        if (list->ul_NbRefs <= 1)
            COL_FreeGameMaterialList(list);
        else
            --list->ul_NbRefs;
        // Cleared whether the list was freed or only released, so that a second call cannot drop
        // the same reference again.
        cob->pst_GameMaterials = nullptr;
    }
    cob->uc_Flags &= static_cast<uint8_t>(~COL_C_CobFlag_GameMaterials);
}

void COL_FreeCobData(COL_tdst_Cob* cob) {
    if (auto* shape = static_cast<COL_tdst_CobShape*>(cob->p_Data)) {
        OBJ_Free(shape->p_Shape);
        OBJ_Free(shape);
    }
    cob->p_Data = nullptr;
}

void COL_FreeCells(COL_tdst_CobGeometry* g) {
    COL_tdst_CellSet* cells = g ? g->pst_Cells : nullptr;
    if (!cells) return;
    // Freed from the inside out: the triangle indexes of each list, the lists of each cell, then
    // the cells, because each level holds the only pointers to the next.
    for (int32_t c = 0; cells->dst_Cell && c < cells->l_NbCells; ++c) {
        COL_tdst_Cell& cell = cells->dst_Cell[c];
        for (int32_t l = 0; cell.dst_List && l < cell.l_NbLists; ++l) OBJ_Free(cell.dst_List[l].puw_Triangle);
        OBJ_Free(cell.dst_List);
    }
    OBJ_Free(cells->dst_Cell);
    OBJ_Free(cells);
    g->pst_Cells = nullptr;
}

void COL_FreeCobGeometry(COL_tdst_Cob* cob) {
    auto* g = static_cast<COL_tdst_CobGeometry*>(cob->p_Data);
    if (!g) return;
    // The triangle arrays are reached through the elements, so they go before the element array.
    for (uint32_t e = 0; g->dst_Element && e < g->l_NbElements; ++e) OBJ_Free(g->dst_Element[e].dst_Triangle);
    OBJ_Free(g->dst_Element);
    OBJ_Free(g->dst_Point);
    OBJ_Free(g->dst_FaceNormal);
    OBJ_Free(g->dst_RestPoint);
    // The cells go whether or not the points were copied: nothing else
    // holds them.
    COL_FreeCells(g);
    OBJ_Free(g);
    cob->p_Data = nullptr;
}

void COL_FreeCob(COL_tdst_Cob* cob) {
    if (!cob) return;
    OBJ_ForgetLoadedAddress(cob);
    if (cob->pst_LineEvents) {
        // The list record itself is the cob's to free.
        COL_FreeList(static_cast<LineEvt_tdst_List*>(cob->pst_LineEvents));
        OBJ_Free(cob->pst_LineEvents);
    }
    cob->pst_LineEvents = nullptr;
    COL_ReleaseGameMaterials(cob);
    // The kind decides what p_Data points to: geometry for triangles, a shape record otherwise.
    // The wrong branch would read one record as the other.
    if (cob->uc_Kind == COL_C_Cob_Triangles)
        COL_FreeCobGeometry(cob);
    else
        COL_FreeCobData(cob);
    OBJ_Free(cob);
}

void COL_ReleaseCob(COL_tdst_Cob* cob) {
    if (!cob) return;
    if (cob->uw_NbRefs <= 1)
        COL_FreeCob(cob);
    else
        --cob->uw_NbRefs;
}

void COL_DestroyCobSet(COL_tdst_CobSet* set) {
    if (!set) return;
    // Null entries are ignored by COL_ReleaseCob, and cobs that other sets still name survive with
    // one reference less.
    for (uint32_t i = 0; set->dpst_Cob && i < set->uc_NbCobs; ++i) COL_ReleaseCob(set->dpst_Cob[i]);
    OBJ_ForgetLoadedAddress(set);
    OBJ_Free(set->dpst_Cob);
    OBJ_Free(set);
}

void COL_FreeCobSet(COL_tdst_CollisionData* col) {
    if (!col || !col->pst_CobSet) return;
    COL_DestroyCobSet(col->pst_CobSet);
    col->pst_CobSet = nullptr;
}

void COL_FreeObjectCollision(OBJ_tdst_GameObject* o) {
    // Tests the pointers and not the identity flag, so a collision record is freed even if the
    // flag is clear. The extended record itself stays.
    if (!o->pst_Extended || !o->pst_Extended->pst_Col) return;
    COL_tdst_CollisionData* col = o->pst_Extended->pst_Col;
    COL_FreeZoneSet(col);
    COL_FreePartnerList(col);
    COL_FreeCobSet(col);
    OBJ_Free(col);
    o->pst_Extended->pst_Col = nullptr;
}

void COL_ResetObjectCollision(OBJ_tdst_GameObject* o) {
    // Without a current world there is nothing to remove the object from, so only its index is
    // marked.
    if (WOR_gpst_CurrentWorld)
        COL_SAP_RemoveObject(o, WOR_gpst_CurrentWorld);
    else
        o->w_SAPIndex = -1;
    COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    if (col && (o->ul_StatusFlags & OBJ_C_StatusFlag_Overlap) && col->pst_Partners)
        col->pst_Partners->ul_NbObjects = 0;
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Zones) {
        COL_tdst_ZoneSet* set = col ? col->pst_ZoneSet : nullptr;
        if (!set) {
            // A flag without its set is dropped, so that the object no longer claims zones it does
            // not have; the collision map flag is treated alike below.
            o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Zones;
        } else {
            set->uw_ActiveMask = 0xFFFF;
            set->uw_IgnoreMask = 0;
            // Takes the current matrix as it stands now; if that matrix changed later in the
            // reset, the two would differ.
            if (set->pst_PreviousMatrix) *set->pst_PreviousMatrix = o->pst_Matrices[0];
        }
    }
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) {
        COL_tdst_CobSet* set = col ? col->pst_CobSet : nullptr;
        if (!set) {
            o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_ColMap;
        } else {
            set->uc_EnableMask = 255;
            for (uint32_t i = 0; set->dpst_Cob && i < set->uc_NbCobs; ++i) {
                COL_tdst_Cob* cob = set->dpst_Cob[i];
                if (!cob || cob->uc_Kind != COL_C_Cob_Triangles) continue;
                COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
                // Geometry without rest points keeps its points as they are. Cobs are shared, so
                // restoring one restores it for every set that names it.
                if (g && g->dst_RestPoint && g->dst_Point)
                    std::memcpy(g->dst_Point, g->dst_RestPoint, g->l_NbPoints * sizeof(MATH_tdst_Vector));
                if (cob->pst_LineEvents) COL_ResetLineEvents(static_cast<LineEvt_tdst_List*>(cob->pst_LineEvents));
            }
        }
    }
}
