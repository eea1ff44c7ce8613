#pragma once
// The narrow phase: where the colliding sphere zones of a moving object A
// touch the cobs (boxes, spheres, vertical cylinders, triangle geometry) of
// an object B. All the work happens in B's frame; each contact goes to
// COL_BuildContact and, when kept, COL_AddReport. Entered once per pair after
// COL_SetCurrentPair. Main thread only, through the shared context.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLreport.h"

// Every colliding, active sphere zone of A against every enabled cob of B.
int COL_CollideZonesWithCobs(COL_tdst_Context* ctx);
void COL_PrepareZoneSphere(COL_tdst_Context* ctx);
int COL_CollideZoneWithCob(COL_tdst_Context* ctx);
void COL_CollideZoneWithFace(COL_tdst_Context* ctx, COL_tdst_CobTriangle* triangle, MATH_tdst_Vector* normal,
                             int32_t element, int32_t index, const MATH_tdst_Vector* box_min,
                             const MATH_tdst_Vector* box_max, int swept);
int COL_SphereFaceContact(COL_tdst_Context* ctx, const COL_tdst_CobTriangle* triangle, const MATH_tdst_Vector* normal,
                          int32_t index, int32_t element, int swept);
int COL_SphereCobContact(COL_tdst_Context* ctx);
int COL_BoxCobContact(COL_tdst_Context* ctx);
int COL_CylinderCobContact(COL_tdst_Context* ctx);
// The zone ignores faces of this material (null allowed).
int COL_IsFaceIgnored(const COL_tdst_GameMaterial* material, const COL_tdst_Context* ctx);
