#pragma once
// Collision data of a game object: its partner list, its zones (a zone set of
// its own over a zone definition shared by key) and its cobs (a cob set of
// its own naming cobs shared by key, each with an optional game-material
// list shared by key). Shape data is in the owner's local frame. All records
// come from the main game allocator.
//
// Cobs, zone definitions and game-material lists count the users they have
// been resolved for (0 after load); releasing the last one frees the record
// and forgets its key, so that a later reference loads it again.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t COL_C_PartnerCapacity = 100;
// At most this many cobs in a set.
constexpr uint32_t COL_C_MaxCobs = 8;
// ZDE numbers 0-15 name zones for the scripts.
constexpr uint32_t COL_C_NbZde = 16;

struct COL_tdst_PartnerList {
    OBJ_tdst_GameObject** dpst_Object;  // COL_C_PartnerCapacity slots at creation
    uint32_t ul_NbObjects;
};

// Shapes of zones and cobs; boxes are stored maximum corner first.
enum : uint8_t {
    COL_C_Shape_Box = 1,
    COL_C_Shape_Sphere = 2,
    COL_C_Shape_Cylinder = 3,
};
constexpr uint32_t COL_C_ShapeSize_Box = 24;
constexpr uint32_t COL_C_ShapeSize_Sphere = 16;
constexpr uint32_t COL_C_ShapeSize_Cylinder = 20;
// The byte size of a shape's data, 0 for a shape without data.
inline uint32_t COL_ShapeSize(uint8_t shape) {
    switch (shape) {
    case COL_C_Shape_Box: return COL_C_ShapeSize_Box;
    case COL_C_Shape_Sphere: return COL_C_ShapeSize_Sphere;
    case COL_C_Shape_Cylinder: return COL_C_ShapeSize_Cylinder;
    default: return 0;
    }
}

struct COL_tdst_Box {
    MATH_tdst_Vector st_Max;
    MATH_tdst_Vector st_Min;
};
struct COL_tdst_Sphere {
    MATH_tdst_Vector st_Centre;
    float f_Radius;
};
struct COL_tdst_Cylinder {
    MATH_tdst_Vector st_Centre;
    float f_Radius;
    float f_Height;
};

// Zone flags.
enum : uint8_t {
    COL_C_Zone_Collides = 0x01,
    COL_C_Zone_Tested = 0x04,
    COL_C_Zone_KeepSize = 0x08,
    COL_C_Zone_MeetsFlagged = 0x10,
    COL_C_Zone_IgnoresFlaggedCobs = 0x80,
};

struct COL_tdst_Zone {
    uint8_t uc_Flags;
    uint8_t uc_Shape;
    uint8_t uc_Byte2;
    uint8_t uc_Byte3;
    void* p_Shape;  // COL_tdst_Box, COL_tdst_Sphere or COL_tdst_Cylinder; null for another shape
};

struct COL_tdst_ZoneDefinition {
    uint8_t uc_NbZones;
    uint8_t uc_Flags;
    uint16_t uw_NbRefs;
    COL_tdst_Zone* dst_Zone;
    uint8_t* puc_ZdeToZone;  // COL_C_NbZde entries; 0xFF: none
    uint32_t ul_Zero;
};

// A zone-set slot: the zone index while loaded, the zone once resolved.
union COL_tdst_ZoneSlot {
    uintptr_t ul_Index;
    COL_tdst_Zone* pst_Zone;
};

struct COL_tdst_ZoneSet {
    COL_tdst_ZoneDefinition* pst_Definition;
    uint8_t uc_NbZones;
    uint8_t uc_NbShared;
    uint8_t uc_NbOwn;
    uint8_t uc_Priority;
    COL_tdst_ZoneSlot* dpst_Slot;  // uc_NbZones slots
    COL_tdst_Zone* dst_OwnZone;    // uc_NbOwn zones
    uint16_t uw_ActiveMask;
    uint16_t uw_OwnMask;
    uint16_t uw_IgnoreMask;
    uint16_t uw_State;
    uint8_t uc_ScriptByteA;
    uint8_t uc_ScriptByteB;
    uint8_t auc_Zero[2];
    uint32_t ul_WallNudge;
    MATH_tdst_Matrix* pst_PreviousMatrix;
};

struct COL_tdst_GameMaterial {
    uint32_t ul_Flags;
    float f_ValueA;
    float f_ValueB;
    uint8_t uc_ContactType;
    uint8_t uc_Extra;
    uint16_t uw_Id;
};

struct COL_tdst_GameMaterialList {
    uint32_t ul_NbMaterials;
    uint32_t* pul_Id;  // ascending
    COL_tdst_GameMaterial* dst_Material;
    uint32_t ul_NbRefs;
};

// Cob kinds and flags.
enum : uint8_t {
    COL_C_Cob_Box = 1,
    COL_C_Cob_Sphere = 2,
    COL_C_Cob_Cylinder = 3,
    COL_C_Cob_Triangles = 5,
};
enum : uint8_t {
    COL_C_CobFlag_GameMaterials = 0x01,
    COL_C_CobFlag_Cells = 0x08,
    COL_C_CobFlag_IgnoredByFlaggedZones = 0x10,
};

struct COL_tdst_CobShape {
    void* p_Shape;
    uint32_t ul_MaterialId;
};

struct COL_tdst_CobTriangle {
    uint16_t auw_Point[3];
    // Across p0-p1, p2-p0 and p1-p2: a cob-wide triangle index, 0xFFFF none.
    uint16_t auw_Neighbour[3];
};
constexpr uint16_t COL_C_NoNeighbour = 0xFFFF;

struct COL_tdst_CobElement {
    uint16_t uw_NbTriangles;
    uint16_t uw_Reserved;
    uint32_t ul_MaterialId;
    COL_tdst_CobTriangle* dst_Triangle;  // null without triangles
};

struct COL_tdst_CellList {
    uint16_t uw_Element;
    uint16_t uw_NbTriangles;
    uint16_t* puw_Triangle;  // indices within the element; null for none
};

struct COL_tdst_Cell {
    MATH_tdst_Vector st_Min;
    MATH_tdst_Vector st_Max;
    int32_t l_NbLists;
    COL_tdst_CellList* dst_List;
};

struct COL_tdst_CellSet {
    int32_t l_NbCells;
    int32_t l_Capacity;
    COL_tdst_Cell* dst_Cell;
};

struct COL_tdst_CobGeometry {
    uint32_t l_NbPoints;
    uint32_t l_NbFaces;
    uint32_t l_NbElements;
    MATH_tdst_Vector* dst_Point;
    MATH_tdst_Vector* dst_FaceNormal;  // one per triangle, element after element
    COL_tdst_CobElement* dst_Element;
    COL_tdst_CellSet* pst_Cells;
    MATH_tdst_Vector* dst_RestPoint;  // null until COL_CobAllocPoints
};

struct COL_tdst_Cob {
    uint8_t uc_Kind;
    uint8_t uc_Flags;
    uint16_t uw_NbRefs;
    COL_tdst_GameMaterialList* pst_GameMaterials;
    void* p_Data;  // COL_tdst_CobShape (kinds 1-3) or COL_tdst_CobGeometry (kind 5)
    void* pst_LineEvents;  // LineEvt_tdst_List
};

struct COL_tdst_CobSet {
    uint8_t uc_NbCobs;
    uint8_t uc_EnableMask;  // 255 at creation and reset
    uint8_t uc_Byte2;
    uint8_t uc_Byte3;
    COL_tdst_Cob** dpst_Cob;
};

// The first word of an object's extended record.
struct COL_tdst_CollisionData {
    COL_tdst_PartnerList* pst_Partners;  // identity 0x20
    COL_tdst_ZoneSet* pst_ZoneSet;       // identity 0x200 / 0x400
    COL_tdst_CobSet* pst_CobSet;         // identity 0x100
};

inline COL_tdst_CobGeometry* COL_pst_Geometry(const COL_tdst_Cob* cob) {
    return cob && cob->uc_Kind == COL_C_Cob_Triangles ? static_cast<COL_tdst_CobGeometry*>(cob->p_Data) : nullptr;
}
