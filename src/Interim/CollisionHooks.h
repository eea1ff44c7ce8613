#pragma once
// Interim stand-ins for collision, dynamics and grids as the world and object
// code uses them: the broad-phase record a world allocates, the report and
// query records it holds, and the operations it calls. The collision issue
// replaces this file.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;
struct DYN_tdst_Dynamics;

// Sweep-and-prune record of a full world: at most 1024 objects and three
// axes, each with its pair block. Allocated zeroed by the world code.
constexpr uint32_t COL_C_SAPMaxObjects = 1024;
constexpr uint32_t COL_C_SAPPairBlockSize = 4096;
struct COL_tdst_SAPAxis {
    void* p_Pairs;
};
struct CollisionBroadPhase {
    uint32_t ul_NbObjects;
    OBJ_tdst_GameObject** dpst_Objects;  // COL_C_SAPMaxObjects slots
    COL_tdst_SAPAxis* apst_Axes[3];
};

// A collision report of the frame; the world holds 1000 of them.
constexpr uint32_t COL_C_NbReports = 1000;
struct COL_tdst_Report {
    OBJ_tdst_GameObject* pst_A;
    OBJ_tdst_GameObject* pst_B;
    uint32_t ul_Flags;  // 0x40: ground contact
    uint8_t auc_Rest[44];
};
constexpr uint32_t COL_C_ReportFlag_Ground = 0x40;
constexpr uint32_t COL_C_QueryResultSize = 192;

void COL_SAP_Free(CollisionBroadPhase* bp);
void COL_SAP_AddObject(OBJ_tdst_GameObject* o, CollisionBroadPhase* bp);
void COL_SAP_RemoveObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
int COL_SAP_Update(CollisionBroadPhase* bp, int axes);
// Enters a new object into the world's broad phase.
void COL_SAP_AddObjectToWorld(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
// One object's dynamics step and collision step, run at once by a script.
void DYN_UpdateObject(OBJ_tdst_GameObject* o);
void COL_ObjectCollisionStep(OBJ_tdst_GameObject* o);
void COL_RemoveObjectReports(OBJ_tdst_GameObject* o, WOR_tdst_World* world);
// Line-event lists of cobs.
void COL_FreeList(void* list);
void COL_ResetLineEvents(void* list);
// Extends the current box of a volume by a point taken through the matrix
// (mode 1) or its inverse.
void OBJ_BV_ExtendBox(float* volume, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* p, int mode);

// Creates or frees the dynamics record's optional records by flag and stores
// the flags.
void DYN_ChangeFlags(DYN_tdst_Dynamics* dyna, uint32_t new_flags, uint32_t old_flags);


// ------------------------------------------------ view volume (the world display pass)
struct DisplayCamera;
// Answers tests set: COL_SphereInFrustum's (1: outside), and whether an
// object is inside the view volume (COL_IsObjectInFrustumNoFlag).
extern int Interim_gi_SphereOutside;
extern int Interim_gi_ObjectInFrustum;
void COL_SetupFrustum(DisplayCamera* camera);
int COL_SphereInFrustum(const MATH_tdst_Vector* centre, float radius);
int COL_IsObjectInFrustumNoFlag(OBJ_tdst_GameObject* o);
void COL_FindCameraVolumes(void* volumes, DisplayCamera* camera);

// ------------------------------------------------ the volume registry (rooms and portals)
// A room (world key, owner) or a portal (two keys, owner); at most 16 rooms
// and 64 portals, registrations beyond are refused. A removal takes out the
// entry with those keys that names that owner.
struct COL_tdst_RegisteredVolume {
    uint32_t ul_KeyA, ul_KeyB;
    OBJ_tdst_GameObject* pst_Owner;
};
extern COL_tdst_RegisteredVolume COL_gast_Rooms[16];
extern uint32_t COL_gul_RoomCount;
extern COL_tdst_RegisteredVolume COL_gast_Portals[64];
extern uint32_t COL_gul_PortalCount;
void COL_VolumeRegistry_Add(uint32_t key, OBJ_tdst_GameObject* owner);
void COL_VolumeRegistry_AddPair(uint32_t key_a, uint32_t key_b, OBJ_tdst_GameObject* owner);
void COL_VolumeRegistry_Remove(uint32_t key, OBJ_tdst_GameObject* owner);
void COL_VolumeRegistry_RemovePair(uint32_t key_a, uint32_t key_b, OBJ_tdst_GameObject* owner);

// Dynamics speeds as the animation pass uses them: the velocity (momentum
// times the record's factor), and setting it from an animation's per-second
// displacement.
void DYN_GetSpeed(DYN_tdst_Dynamics* dyna, MATH_tdst_Vector* out);
void DYN_SetSpeedKeepVertical(DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* velocity);

// ------------------------------------------------ the object filter (collection queries, scripts)
// 1 when the object passes the filter of the kind (0/10 identity flags,
// 1/11 custom bits, 2/12 and 4/14 the first and second word of the script
// parameter block, 3/13 the extended custom flags, 5/15 status flags): kinds
// below 10 want a bit of include, kinds 10-15 all of them; no bit of exclude
// in either; a null object and any other kind fail.
int AI_ObjectFilterMatch(const OBJ_tdst_GameObject* o, int32_t include, int32_t exclude, int32_t kind);
