#pragma once
// The collision record of a game object and the parts of it whose memory the
// object code keeps: overlap list, collision data with its zone set, cob set
// and the shared cobs. Detection and response belong to the collision
// subsystem; here only who owns what, what is shared and counted, and what a
// copy gets. Zone sets, cobs and their geometry are shared between an object
// and its copies and counted.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

constexpr uint32_t COL_C_OverlapCapacity = 100;

struct COL_tdst_OverlapList {
    OBJ_tdst_GameObject** dpst_Objects;  // COL_C_OverlapCapacity entries
    uint32_t ul_Count;
};

// A zone: 8 bytes in files and zone sets.
struct COL_tdst_Zone {
    uint8_t uc_Byte0;
    uint8_t uc_Kind;  // 1: two vectors; 2: a vector and a float
    uint8_t uc_Byte2;
    uint8_t uc_Byte3;
    void* p_Data;
};

enum : uint8_t {
    COL_C_ZoneKind_Box = 1,
    COL_C_ZoneKind_Sphere = 2,
};
constexpr uint32_t COL_C_ZoneDataSize_Box = 24;
constexpr uint32_t COL_C_ZoneDataSize_Sphere = 16;

struct COL_tdst_ZoneSet {
    uint8_t uc_NbZones;
    uint8_t uc_Pad;
    uint16_t uw_RefCount;
    COL_tdst_Zone* dst_Zones;
    uint32_t* pul_Ids;  // four words, -1 at creation
    uint32_t ul_Spare;
};

struct COL_tdst_CollisionData {
    COL_tdst_ZoneSet* pst_ZoneSet;  // shared
    uint8_t uc_NbZones;
    uint8_t uc_Byte;
    uint8_t uc_NbOwnZones;
    uint8_t uc_Pad;
    COL_tdst_Zone** dpst_Zones;     // one slot per zone of the zone set
    COL_tdst_Zone* dst_OwnZones;
    int16_t w_Current;              // -1 after a reset
    uint16_t uw_OwnMask;            // bit j: slot j points into the own zones
    uint16_t uw_Word;               // 0 after a reset
    uint8_t uc_Byte2;
    uint8_t uc_Byte3;
    uint32_t ul_Word;
    MATH_tdst_Matrix* pst_PrevMatrix;
};

struct COL_tdst_Geometry {
    int32_t l_RefCount;
    void* p_Buffer1;
    void* p_Buffer2;
};

struct COL_tdst_FaceEntry {
    uint16_t uw_Count;  // non-zero: the entry owns its buffer
    uint16_t uw_Pad;
    void* p_Buffer;
};

struct COL_tdst_FaceCell {
    uint32_t ul_NbEntries;
    COL_tdst_FaceEntry* dst_Entries;
};

struct COL_tdst_FaceCellList {
    uint32_t ul_NbCells;
    COL_tdst_FaceCell* dst_Cells;
};

// The data of a face cob (kind 5).
struct COL_tdst_FaceData {
    uint32_t ul_NbEntries;
    COL_tdst_FaceEntry* dst_Entries;
    uint32_t ul_NbPoints;
    MATH_tdst_Vector* dst_Points;
    MATH_tdst_Vector* dst_Normals;
    MATH_tdst_Vector* dst_SavedPoints;  // the points as loaded; put back by a reset
    COL_tdst_FaceCellList* pst_Cells;
};

enum : uint8_t {
    COL_C_CobKind_Face = 5,
    COL_C_CobFlag_Geometry = 0x1,
};

struct COL_tdst_Cob {
    uint8_t uc_Kind;
    uint8_t uc_Flags;
    uint16_t uw_RefCount;
    COL_tdst_Geometry* pst_Geometry;
    void* p_KindData;  // COL_tdst_FaceData for kind 5
    void* pst_LineEvents;
};

struct COL_tdst_CobSet {
    uint8_t uc_NbCobs;
    uint8_t uc_Current;  // 255 at creation and after a reset
    uint8_t uc_Byte2;
    uint8_t uc_Byte3;
    COL_tdst_Cob** dpst_Cobs;
};

struct COL_tdst_ObjectCollision {
    COL_tdst_OverlapList* pst_Overlap;
    COL_tdst_CollisionData* pst_Data;  // identity 0x200/0x400
    COL_tdst_CobSet* pst_Cobs;         // identity 0x100
};

// Creation. An object without extended record gets one (identity 0x2000).
void COL_CreateOverlapList(OBJ_tdst_GameObject* o);
void COL_CreateCollisionData(OBJ_tdst_GameObject* o);
COL_tdst_ZoneSet* COL_CreateZoneSet();
COL_tdst_CobSet* COL_CreateCobSet(OBJ_tdst_GameObject* o);

// Copies for a duplicated object: zone set and cobs shared, counted once more.
void COL_CopyCollisionData(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* source);
void COL_CopyCobSet(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* source);

// Freeing. Shared parts are freed when their count reaches 0.
void COL_FreeOverlapList(COL_tdst_ObjectCollision* col);
void COL_FreeCollisionData(COL_tdst_ObjectCollision* col);
void COL_FreeCobSet(COL_tdst_ObjectCollision* col);
void COL_FreeObjectCollision(OBJ_tdst_GameObject* o);
void COL_ReleaseCobGeometry(COL_tdst_Cob* cob);
void COL_FreeCobData(COL_tdst_Cob* cob);
void COL_FreeCobFaceData(COL_tdst_Cob* cob);
void COL_FreeZoneSet(COL_tdst_ZoneSet* set);

// Puts the collision parts back to their loaded state (world reset).
void COL_ResetObjectCollision(OBJ_tdst_GameObject* o);

inline COL_tdst_ObjectCollision* OBJ_pst_GetCollision(const OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended
               ? o->pst_Extended->pst_Col
               : nullptr;
}
