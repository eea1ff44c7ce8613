#pragma once
// Spatial tests between game objects for the scripts and the collection
// queries: bounding volume against bounding volume, a position or a point
// inside a volume, a zone (named by its ZDE number) against a point, a
// volume, another zone or a swept segment; and the collections that gather
// the objects of the current world that pass such a test and the object
// filter. Stateless; main thread.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"

struct WOR_tdst_World;

// Grows the box (minimum then maximum corner) to hold the vector turned by
// the matrix, without its scale when the switch is set; no translation.
void OBJ_BV_ExtendBox(float* box, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* v, int without_scale);

int COL_IntersectBV(const OBJ_tdst_GameObject* a, const OBJ_tdst_GameObject* b);
int COL_TestObjectsBV(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, int oriented_a, int oriented_b, int broad_phase);
int COL_IsPositionInBV(const OBJ_tdst_GameObject* a, const OBJ_tdst_GameObject* b, int reverse);
int COL_IsPointInObjectBV(const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point);

void COL_GetZoneWorldSphere(const COL_tdst_Zone* zone, const OBJ_tdst_GameObject* owner, MATH_tdst_Vector* centre,
                            float* radius);
int COL_TestZone238(OBJ_tdst_GameObject* a, uint32_t zde, OBJ_tdst_GameObject* b, int reverse);
int COL_TestZone250(OBJ_tdst_GameObject* a, uint32_t zde, OBJ_tdst_GameObject* b, int reverse);
int COL_ObjectBVsOverlap(OBJ_tdst_GameObject* a, uint32_t zde, OBJ_tdst_GameObject* b, int reverse);
int COL_ZonesTouch(OBJ_tdst_GameObject* a, uint32_t zde_a, uint32_t zde_b, OBJ_tdst_GameObject* b);
int COL_TestObjectZones(OBJ_tdst_GameObject* a, const MATH_tdst_Vector* start, const MATH_tdst_Vector* end,
                        OBJ_tdst_GameObject* b, uint32_t zde_b);

// 1 when the object passes the filter of the type (0/10 identity flags, 1/11
// custom bits, 2/12 and 4/14 the first and second word of the script
// parameter block, 3/13 the extended custom flags, 5/15 status flags):
// types below 10 want a bit of include, types 10-15 all of them; no bit of
// exclude in either; a null object and any other type fail.
int AI_ObjectFilterMatch(const OBJ_tdst_GameObject* o, int32_t include, int32_t exclude, int32_t type);
// Writes at most capacity objects; answers the number written.
uint32_t COL_CollectObjects(OBJ_tdst_GameObject* x, int32_t type, int32_t include, int32_t exclude, uint32_t zde,
                            WOR_tdst_World* world, OBJ_tdst_GameObject** out, uint8_t kind, uint32_t capacity);
OBJ_tdst_GameObject* COL_FindObjectNear(WOR_tdst_World* world, const MATH_tdst_Vector* point, float radius,
                                        int32_t type, int32_t include, int32_t exclude);
uint32_t COL_CollectListedObjects(WOR_tdst_World* world, int32_t type, int32_t include, int32_t exclude,
                                  OBJ_tdst_GameObject** out, uint32_t capacity);
uint32_t COL_CollectObjectsByZones(WOR_tdst_World* world, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* start,
                                   const MATH_tdst_Vector* end, uint32_t zde, int32_t type, int32_t include,
                                   int32_t exclude, OBJ_tdst_GameObject** out, uint32_t count);
