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


// ------------------------------------------------ the object filter (collection queries, scripts)
// 1 when the object passes the filter of the kind (0/10 identity flags,
// 1/11 custom bits, 2/12 and 4/14 the first and second word of the script
// parameter block, 3/13 the extended custom flags, 5/15 status flags): kinds
// below 10 want a bit of include, kinds 10-15 all of them; no bit of exclude
// in either; a null object and any other kind fail.
int AI_ObjectFilterMatch(const OBJ_tdst_GameObject* o, int32_t include, int32_t exclude, int32_t kind);

// ------------------------------------------------ ray casts against the world's cobs
// Casts the segment from origin along the unit direction against the cobs of
// the world's objects (the caster skipped); *clear (when given) is 1 unless a
// cob blocks the segment. Returns the object hit first, null when none. The
// stand-in hits Interim_gpst_RayCastHit (tests set it).
extern OBJ_tdst_GameObject* Interim_gpst_RayCastHit;
OBJ_tdst_GameObject* COL_RayCastCobs(WOR_tdst_World* world, OBJ_tdst_GameObject* caster,
                                     const MATH_tdst_Vector* origin, const MATH_tdst_Vector* direction, float length,
                                     int32_t include, int32_t exclude, int32_t kind, int* clear, int record_crossables,
                                     int ignore_mask, int skip_1000, int skip_200000);
