#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"

#include <cstring>

#include "Interim/CollisionHooks.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// The collision record of an object, made (with the extended record) when
// missing.
COL_tdst_ObjectCollision* NeedCollision(OBJ_tdst_GameObject* o) {
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) {
        if (!o->pst_Extended) OBJ_AllocExtended(o);
        o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ExtendedObject;
    }
    if (!o->pst_Extended->pst_Col) o->pst_Extended->pst_Col = OBJ_New<COL_tdst_ObjectCollision>();
    return o->pst_Extended->pst_Col;
}

uint32_t ZoneDataSize(uint8_t kind) {
    switch (kind) {
    case COL_C_ZoneKind_Box: return COL_C_ZoneDataSize_Box;
    case COL_C_ZoneKind_Sphere: return COL_C_ZoneDataSize_Sphere;
    default: return 0;
    }
}

}  // namespace

void COL_CreateOverlapList(OBJ_tdst_GameObject* o) {
    COL_tdst_ObjectCollision* col = NeedCollision(o);
    if (col->pst_Overlap) return;
    col->pst_Overlap = OBJ_New<COL_tdst_OverlapList>();
    col->pst_Overlap->dpst_Objects = OBJ_NewArray<OBJ_tdst_GameObject*>(COL_C_OverlapCapacity);
}

void COL_CreateCollisionData(OBJ_tdst_GameObject* o) {
    COL_tdst_ObjectCollision* col = NeedCollision(o);
    if (col->pst_Data) return;
    col->pst_Data = OBJ_New<COL_tdst_CollisionData>();
    col->pst_Data->pst_PrevMatrix = OBJ_New<MATH_tdst_Matrix>();
    MATH_SetIdentityMatrix(col->pst_Data->pst_PrevMatrix);
}

COL_tdst_ZoneSet* COL_CreateZoneSet() {
    auto* set = OBJ_New<COL_tdst_ZoneSet>();
    set->pul_Ids = OBJ_NewArray<uint32_t>(4);
    std::memset(set->pul_Ids, 0xFF, 4 * sizeof(uint32_t));
    return set;
}

COL_tdst_CobSet* COL_CreateCobSet(OBJ_tdst_GameObject* o) {
    COL_tdst_ObjectCollision* col = NeedCollision(o);
    if (!col->pst_Cobs) {
        col->pst_Cobs = OBJ_New<COL_tdst_CobSet>();
        col->pst_Cobs->uc_Current = 255;
    }
    return col->pst_Cobs;
}

void COL_CopyCollisionData(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* source) {
    const COL_tdst_ObjectCollision* src_col = OBJ_pst_GetCollision(source);
    const COL_tdst_CollisionData* src = src_col ? src_col->pst_Data : nullptr;
    if (!src) return;
    COL_tdst_ObjectCollision* col = NeedCollision(copy);
    auto* data = OBJ_New<COL_tdst_CollisionData>();
    col->pst_Data = data;
    data->pst_ZoneSet = src->pst_ZoneSet;
    data->uc_NbZones = src->uc_NbZones;
    data->uc_Byte = src->uc_Byte;
    data->uc_NbOwnZones = src->uc_NbOwnZones;
    data->w_Current = src->w_Current;
    data->uw_OwnMask = src->uw_OwnMask;
    data->uc_Byte2 = src->uc_Byte2;
    data->uc_Byte3 = src->uc_Byte3;
    data->pst_PrevMatrix = OBJ_New<MATH_tdst_Matrix>();
    *data->pst_PrevMatrix = src->pst_PrevMatrix ? *src->pst_PrevMatrix : *OBJ_GetGlobalMatrixRef(copy);

    COL_tdst_ZoneSet* set = src->pst_ZoneSet;
    const uint32_t slots = set ? set->uc_NbZones : 0;
    data->dpst_Zones = OBJ_NewArray<COL_tdst_Zone*>(slots);
    if (src->uc_NbOwnZones && src->dst_OwnZones) {
        data->dst_OwnZones = OBJ_Duplicate(src->dst_OwnZones, src->uc_NbOwnZones);
        for (uint32_t i = 0; i < src->uc_NbOwnZones; ++i) {
            COL_tdst_Zone& z = data->dst_OwnZones[i];
            const uint32_t size = ZoneDataSize(z.uc_Kind);
            if (size && z.p_Data) z.p_Data = OBJ_Duplicate(static_cast<uint8_t*>(z.p_Data), size);
        }
    } else {
        data->uc_NbOwnZones = 0;
    }
    // A slot flagged in the mask points at the copy's own zone of the same
    // index; a slot whose source points outside the own zones, or any slot
    // past the mask's 16 bits, takes the zone set's entry.
    for (uint32_t j = 0; j < slots; ++j) {
        COL_tdst_Zone* slot = &set->dst_Zones[j];
        if (j < 16 && (src->uw_OwnMask & (1u << j)) && src->dpst_Zones && data->dst_OwnZones) {
            const COL_tdst_Zone* s = src->dpst_Zones[j];
            if (s >= src->dst_OwnZones && s < src->dst_OwnZones + src->uc_NbOwnZones)
                slot = &data->dst_OwnZones[s - src->dst_OwnZones];
        }
        data->dpst_Zones[j] = slot;
    }
    if (set) ++set->uw_RefCount;
}

void COL_CopyCobSet(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* source) {
    const COL_tdst_ObjectCollision* src_col = OBJ_pst_GetCollision(source);
    const COL_tdst_CobSet* src = src_col ? src_col->pst_Cobs : nullptr;
    if (!src) return;
    COL_tdst_ObjectCollision* col = NeedCollision(copy);
    auto* set = OBJ_New<COL_tdst_CobSet>();
    col->pst_Cobs = set;
    set->uc_NbCobs = src->uc_NbCobs;
    set->uc_Current = src->uc_Current;
    set->uc_Byte2 = src->uc_Byte2;
    set->uc_Byte3 = src->uc_Byte3;
    set->dpst_Cobs = src->dpst_Cobs ? OBJ_Duplicate(src->dpst_Cobs, src->uc_NbCobs) : nullptr;
    if (!set->dpst_Cobs) return;
    for (uint32_t i = 0; i < set->uc_NbCobs; ++i) {
        if (set->dpst_Cobs[i]) ++set->dpst_Cobs[i]->uw_RefCount;
    }
}

void COL_FreeOverlapList(COL_tdst_ObjectCollision* col) {
    if (!col || !col->pst_Overlap) return;
    OBJ_Free(col->pst_Overlap->dpst_Objects);
    OBJ_Free(col->pst_Overlap);
    col->pst_Overlap = nullptr;
}

void COL_FreeZoneSet(COL_tdst_ZoneSet* set) {
    if (!set) return;
    OBJ_ForgetLoadedAddress(set);
    if (set->dst_Zones) {
        for (uint32_t i = 0; i < set->uc_NbZones; ++i) OBJ_Free(set->dst_Zones[i].p_Data);
    }
    OBJ_Free(set->dst_Zones);
    OBJ_Free(set->pul_Ids);
    OBJ_Free(set);
}

void COL_FreeCollisionData(COL_tdst_ObjectCollision* col) {
    if (!col || !col->pst_Data) return;
    COL_tdst_CollisionData* data = col->pst_Data;
    if (COL_tdst_ZoneSet* set = data->pst_ZoneSet) {
        // A count already at 0 belongs to a set that nobody counted: free it.
        if (set->uw_RefCount <= 1) {
            COL_FreeZoneSet(set);
        } else {
            --set->uw_RefCount;
        }
    }
    OBJ_ForgetLoadedAddress(data);
    OBJ_Free(data->pst_PrevMatrix);
    if (data->dst_OwnZones) {
        for (uint32_t i = 0; i < data->uc_NbOwnZones; ++i) OBJ_Free(data->dst_OwnZones[i].p_Data);
    }
    OBJ_Free(data->dst_OwnZones);
    OBJ_Free(data->dpst_Zones);
    OBJ_Free(data);
    col->pst_Data = nullptr;
}

void COL_ReleaseCobGeometry(COL_tdst_Cob* cob) {
    if (COL_tdst_Geometry* g = cob->pst_Geometry) {
        if (--g->l_RefCount <= 0) {
            OBJ_Free(g->p_Buffer1);
            OBJ_Free(g->p_Buffer2);
            OBJ_ForgetLoadedAddress(g);
            OBJ_Free(g);
        }
        cob->pst_Geometry = nullptr;
    }
    cob->uc_Flags &= ~COL_C_CobFlag_Geometry;
}

void COL_FreeCobData(COL_tdst_Cob* cob) {
    OBJ_Free(cob->p_KindData);
    cob->p_KindData = nullptr;
}

void COL_FreeCobFaceData(COL_tdst_Cob* cob) {
    auto* face = static_cast<COL_tdst_FaceData*>(cob->p_KindData);
    if (!face) return;
    if (face->dst_Entries) {
        for (uint32_t i = 0; i < face->ul_NbEntries; ++i) {
            if (face->dst_Entries[i].uw_Count) OBJ_Free(face->dst_Entries[i].p_Buffer);
        }
    }
    OBJ_Free(face->dst_Entries);
    OBJ_Free(face->dst_Points);
    OBJ_Free(face->dst_Normals);
    OBJ_Free(face->dst_SavedPoints);
    // The cell lists are freed whether or not a saved copy of the points
    // exists: nothing else holds them.
    if (COL_tdst_FaceCellList* cells = face->pst_Cells) {
        if (cells->dst_Cells) {
            for (uint32_t c = 0; c < cells->ul_NbCells; ++c) {
                COL_tdst_FaceCell& cell = cells->dst_Cells[c];
                if (cell.dst_Entries) {
                    for (uint32_t e = 0; e < cell.ul_NbEntries; ++e) {
                        if (cell.dst_Entries[e].uw_Count) OBJ_Free(cell.dst_Entries[e].p_Buffer);
                    }
                }
                OBJ_Free(cell.dst_Entries);
            }
        }
        OBJ_Free(cells->dst_Cells);
        OBJ_Free(cells);
    }
    OBJ_Free(face);
    cob->p_KindData = nullptr;
}

void COL_FreeCobSet(COL_tdst_ObjectCollision* col) {
    if (!col || !col->pst_Cobs) return;
    COL_tdst_CobSet* set = col->pst_Cobs;
    if (set->dpst_Cobs) {
        for (uint32_t i = 0; i < set->uc_NbCobs; ++i) {
            COL_tdst_Cob* cob = set->dpst_Cobs[i];
            if (!cob) continue;
            if (cob->uw_RefCount > 1) {
                --cob->uw_RefCount;
                continue;
            }
            if (cob->pst_LineEvents) COL_FreeList(cob->pst_LineEvents);
            COL_ReleaseCobGeometry(cob);
            OBJ_ForgetLoadedAddress(cob);
            if (cob->uc_Kind == COL_C_CobKind_Face)
                COL_FreeCobFaceData(cob);
            else
                COL_FreeCobData(cob);
            OBJ_Free(cob);
        }
    }
    OBJ_Free(set->dpst_Cobs);
    OBJ_Free(set);
    col->pst_Cobs = nullptr;
}

void COL_FreeObjectCollision(OBJ_tdst_GameObject* o) {
    if (!o->pst_Extended || !o->pst_Extended->pst_Col) return;
    COL_tdst_ObjectCollision* col = o->pst_Extended->pst_Col;
    COL_FreeCollisionData(col);
    COL_FreeOverlapList(col);
    COL_FreeCobSet(col);
    OBJ_Free(col);
    o->pst_Extended->pst_Col = nullptr;
}

void COL_ResetObjectCollision(OBJ_tdst_GameObject* o) {
    if (WOR_gpst_CurrentWorld)
        COL_SAP_RemoveObject(o, WOR_gpst_CurrentWorld);
    else
        o->w_SAPIndex = -1;
    COL_tdst_ObjectCollision* col = OBJ_pst_GetCollision(o);
    if (col && (o->ul_StatusFlags & OBJ_C_StatusFlag_Overlap) && col->pst_Overlap)
        col->pst_Overlap->ul_Count = 0;
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Zones) {
        COL_tdst_CollisionData* data = col ? col->pst_Data : nullptr;
        if (!data) {
            o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Zones;
        } else {
            data->w_Current = -1;
            data->uw_Word = 0;
            if (data->pst_PrevMatrix) *data->pst_PrevMatrix = o->pst_Matrices[0];
        }
    }
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) {
        COL_tdst_CobSet* set = col ? col->pst_Cobs : nullptr;
        if (!set) {
            o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_ColMap;
        } else {
            set->uc_Current = 255;
            for (uint32_t i = 0; set->dpst_Cobs && i < set->uc_NbCobs; ++i) {
                COL_tdst_Cob* cob = set->dpst_Cobs[i];
                if (!cob) continue;
                if (cob->uc_Kind == COL_C_CobKind_Face) {
                    auto* face = static_cast<COL_tdst_FaceData*>(cob->p_KindData);
                    if (face && face->dst_SavedPoints && face->dst_Points)
                        std::memcpy(face->dst_Points, face->dst_SavedPoints,
                                    face->ul_NbPoints * sizeof(MATH_tdst_Vector));
                }
                if (cob->pst_LineEvents) COL_ResetLineEvents(cob->pst_LineEvents);
            }
        }
    }
}
