#pragma once
// The sweep-and-prune broad phase of a world: for each world axis a sorted
// list of interval endpoints and a bit table of the slot pairs whose
// intervals overlap on it. A pair overlapping on all three axes is a
// partnership, recorded in the partner lists of the objects that keep one;
// the collision step tests an object against its partners only.
// Main thread only (world update, collision step, script functions).

#include <cstdint>

#include "Libraries/Sdk/Sources/TABles/TABptr.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

// Slots of the slot table and of the pair tables.
constexpr uint32_t COL_C_SAPMaxSlots = 1024;
// Endpoints accepted: two per object, so 512 objects.
constexpr uint32_t COL_C_SAPMaxEndPoints = 1024;
// Room of an axis list.
constexpr uint32_t COL_C_SAPAxisCapacity = 2048;
// One bit per unordered pair of slots.
constexpr uint32_t COL_C_SAPPairBits = COL_C_SAPMaxSlots * (COL_C_SAPMaxSlots - 1) / 2;
constexpr uint32_t COL_C_SAPPairBytes = COL_C_SAPPairBits / 8;
static_assert(COL_C_SAPPairBytes == 65472);
// Endpoints closer than this keep their order.
constexpr float COL_C_SAPTolerance = 0.001f;
constexpr uint16_t COL_C_NoSlot = 0xFFFF;

enum : uint8_t {
    COL_C_EndPoint_Lower = 0x01,
    COL_C_EndPoint_Upper = 0x02,
    COL_C_EndPoint_Sphere = 0x08,
    COL_C_EndPoint_Box = 0x10,
};

struct COL_tdst_SAPEndPoint {
    OBJ_tdst_GameObject* pst_Object;
    uint16_t uw_Slot;
    uint8_t uc_Flags;
    // Box form: the box component of this axis; sphere form: the volume's centre.
    const float* pv_Source;
    float f_Value;
};

struct COL_tdst_SAPAxis {
    COL_tdst_SAPEndPoint* dst_EndPoints;  // COL_C_SAPAxisCapacity
    uint32_t aul_Pairs[COL_C_SAPPairBytes / 4];
};

struct COL_tdst_SAPRemoval {
    uint16_t uw_Cursor;
    uint16_t uw_NbRemove;
    OBJ_tdst_GameObject* apst_Remove[COL_C_SAPMaxSlots];
    uint16_t uw_NbFound;
    uint16_t auw_Found[COL_C_SAPMaxSlots + 1];
};

struct CollisionBroadPhase {
    uint16_t uw_NbEndPoints;  // per axis list
    COL_tdst_SAPRemoval* pst_Removal;
    COL_tdst_SAPAxis* apst_Axis[3];
    OBJ_tdst_GameObject* apst_Slots[COL_C_SAPMaxSlots];
};

// The pair's bit number in an axis table; the same for (i, j) and (j, i).
uint32_t COL_SAP_PairIndex(uint32_t i, uint32_t j);
int COL_SAP_TestPair(const COL_tdst_SAPAxis* axis, uint32_t i, uint32_t j);
int COL_SAP_WritePair(COL_tdst_SAPAxis* axis, uint32_t i, uint32_t j, int set, uint32_t* word, uint32_t* bit);
int COL_SAP_TestBit(const COL_tdst_SAPAxis* axis, uint32_t word, uint32_t bit);
void COL_SAP_WriteBit(COL_tdst_SAPAxis* axis, uint32_t word, uint32_t bit, int set);

// Adds the object unless it has a slot already or 1024 endpoints are in use.
void COL_SAP_AddObject(OBJ_tdst_GameObject* o, CollisionBroadPhase* bp);
void COL_SAP_AddObjectToWorld(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
void COL_SAP_InsertBox(CollisionBroadPhase* bp, OBJ_tdst_GameObject* o, const float* volume);
void COL_SAP_InsertSphere(CollisionBroadPhase* bp, OBJ_tdst_GameObject* o, const float* volume);
// Removes the object, its endpoints and its pairs; nothing when absent.
void COL_SAP_RemoveObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
// Refreshes the endpoint values and re-sorts (mode 0 all axes, 1 x and y,
// 2 z), making and breaking partnerships on the way.
int COL_SAP_Update(CollisionBroadPhase* bp, int mode);
// Adds every object of the table that entered the broad phase once (status
// 0x80) and has no slot.
void COL_SAP_Rebuild(CollisionBroadPhase* bp, TAB_tdst_PFTable* table);
// Empties the broad phase and asks the world update for a rebuild.
void COL_SAP_Reset(WOR_tdst_World* world);
void COL_SAP_Free(WOR_tdst_World* world);
void COL_SAP_AddPair(OBJ_tdst_GameObject* x, OBJ_tdst_GameObject* y);
void COL_SAP_RemovePair(OBJ_tdst_GameObject* x, OBJ_tdst_GameObject* y);

// The zeroed record of a new world.
CollisionBroadPhase* COL_SAP_Alloc();
