#pragma once
// Ray casts and sphere searches over the objects of a world: which object a
// ray meets first (by bounding volume, by visible mesh, or by collision
// objects), where, along which normal and on which game material; and which
// objects' cobs touch a sphere. Every cast rejects objects first by a cheap
// bounding-volume test against the best distance so far, and keeps the
// nearest hit in the world's ray result. With the blocked output a cast only
// asks whether the way is free: the first hit ends it. Main thread only.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

int COL_RaySpherePreTest(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, const OBJ_tdst_GameObject* o,
                         float* dist, float max_dist);
int COL_RayBoxPreTest(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, const OBJ_tdst_GameObject* o,
                      float* dist, float max_dist);
int COL_RayBoxPreTestB(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, const MATH_tdst_Vector* box,
                       float* dist, float max_dist);
int COL_RayCylinderPreTest(const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, const OBJ_tdst_GameObject* o,
                           float max_dist);
int COL_SphereBVPreTest(const MATH_tdst_Vector* centre, float radius, const OBJ_tdst_GameObject* o);

OBJ_tdst_GameObject* COL_RayFirstHit(TAB_tdst_PFTable* table, const MATH_tdst_Vector* origin,
                                     const MATH_tdst_Vector* dir, float length, int32_t include, int32_t exclude,
                                     int32_t type, int skip_crossable);
OBJ_tdst_GameObject* COL_RayCastVisuals(WOR_tdst_World* world, OBJ_tdst_GameObject* caster,
                                        const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, float length,
                                        int32_t include, int32_t exclude, int32_t type, int* blocked,
                                        int skip_crossable);
OBJ_tdst_GameObject* COL_RayCastCobs(WOR_tdst_World* world, OBJ_tdst_GameObject* caster,
                                     const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, float length,
                                     int32_t include, int32_t exclude, int32_t type, int* blocked,
                                     int record_crossables, int ignore_mask, int skip_1000, int skip_200000);
OBJ_tdst_GameObject* COL_RayCastObjectList(WOR_tdst_World* world, OBJ_tdst_GameObject* owner,
                                           const MATH_tdst_Vector* origin, const MATH_tdst_Vector* dir, float length,
                                           int32_t include, int32_t exclude, int32_t type, uint32_t default_mask,
                                           OBJ_tdst_GameObject* skip, int* blocked, int record_crossables,
                                           int ignore_mask, int skip_1000, int skip_200000);
// Flags: 0x1 skip crossable objects, 0x2 the skipped object's ignore mask,
// 0x4 skip faces of material flag 0x1000, 0x8 of 0x200000. Answers the
// number of touches (it may exceed the capacity; no more are written).
uint32_t COL_SphereVsObjectCobs(WOR_tdst_World* world, OBJ_tdst_GameObject* skip, const MATH_tdst_Vector* centre,
                                float radius, int32_t include, int32_t exclude, int32_t type, uint32_t flags,
                                OBJ_tdst_GameObject** out, uint32_t capacity);
