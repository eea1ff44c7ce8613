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

constexpr uint32_t COL_C_QueryResultSize = 192;

// Line-event lists of cobs.
void COL_FreeList(void* list);
void COL_ResetLineEvents(void* list);
// Extends the current box of a volume by a point taken through the matrix
// (mode 1) or its inverse.
void OBJ_BV_ExtendBox(float* volume, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* p, int mode);

// Places the line events of the object's cobs from the matrix and the centre
// of mass (a rigid body come to rest).
void COL_PlaceLineEvents(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* centre);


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
// 1 when the box of two opposite corners, placed by the matrix, lies wholly
// outside the camera's view; the stand-in answers Interim_gi_BoxOutsideView.
extern int Interim_gi_BoxOutsideView;
struct MATH_tdst_Matrix;
int COL_LocalBoxOutsideView(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, const MATH_tdst_Matrix* object,
                            const DisplayCamera* camera);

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

// ------------------------------------------------ the object filter (collection queries, scripts)
// 1 when the object passes the filter of the kind (0/10 identity flags,
// 1/11 custom bits, 2/12 and 4/14 the first and second word of the script
// parameter block, 3/13 the extended custom flags, 5/15 status flags): kinds
// below 10 want a bit of include, kinds 10-15 all of them; no bit of exclude
// in either; a null object and any other kind fail.
int AI_ObjectFilterMatch(const OBJ_tdst_GameObject* o, int32_t include, int32_t exclude, int32_t kind);
