#pragma once
// Questions to the frame's collision reports about one object: whether it
// touched something of a class, what, where, along which normal, on which
// game material. Plain scans of the world's report array; nothing changes it.
//
// A report involves an object that is its A or its B; the other object is B
// for A, else A. A mask or index argument with bit 31 set names report
// (value & 0xFFFF) directly (no report when that is not below the count);
// index-returning queries answer in that form. The all-of rule selects a
// report that carries every bit of (mask & 0x3FF9C7FF) and none of
// (~mask & 0x80063800); the any-of rule needs one of the former bits (when
// the mask names any). Material queries take 0xFFFF for the material of the
// world's last ray-cast hit. Main thread only.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLreport.h"

enum : uint32_t {
    COL_C_Query_Plain = 0x3FF9C7FF,
    COL_C_Query_Special = 0x80063800,
    COL_C_Query_SentBack = 0x10000,
    COL_C_Query_RayHit = 0xFFFF,
};

// The selection rules, for tests and for the callers that build their own scans.
bool COL_b_AllOf(uint32_t flags, uint32_t mask);
bool COL_b_AnyOf(uint32_t flags, uint32_t mask);
// The report named by an index argument (bit 31 set), or null.
COL_tdst_Report* COL_pst_NamedReport(WOR_tdst_World* world, uint32_t index);

// With mask bit 0x10000: the object's sent-back state bit (2) or 0.
uint32_t COL_ObjectHasReport(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask);
// Zero when none; reversed when the object is the report's B.
void COL_GetReportNormal(OBJ_tdst_GameObject* o, WOR_tdst_World* world, MATH_tdst_Vector* out, uint32_t mask);
// 1 with the point, 0 when none (first selected report whose point is not zero).
int COL_GetReportPoint(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask, MATH_tdst_Vector* out);
OBJ_tdst_GameObject* COL_GetReportOtherObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask);
int COL_GetReportNormalAlong(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask,
                             const MATH_tdst_Vector* direction, float limit, MATH_tdst_Vector* out);
int COL_SumReportNormals(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask, MATH_tdst_Vector* out);
int COL_AverageReportPoints(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask, MATH_tdst_Vector* out);
// Writes at most capacity normals.
uint32_t COL_CopyDistinctNormals(OBJ_tdst_GameObject* o, WOR_tdst_World* world, MATH_tdst_Vector* out,
                                 uint32_t capacity, uint32_t mask);
uint32_t COL_CountDistinctNormals(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask);
uint32_t COL_ListReportPoints(WOR_tdst_World* world, OBJ_tdst_GameObject* o, MATH_tdst_Vector* out, uint32_t count,
                              uint32_t mask);
uint32_t COL_ListCollidingObjects(WOR_tdst_World* world, OBJ_tdst_GameObject* o, uint32_t mask,
                                  OBJ_tdst_GameObject** out, uint32_t count);
// Objects with cobs: the A of each report against it carrying the mask and
// facing the direction (any when zero); at most capacity.
uint32_t COL_ListZoneReports(OBJ_tdst_GameObject* o, WOR_tdst_World* world, OBJ_tdst_GameObject** out,
                             uint32_t capacity, const MATH_tdst_Vector* direction, uint32_t mask);
OBJ_tdst_GameObject* COL_FindNearestReportObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world,
                                                 const MATH_tdst_Vector* direction, float limit, int32_t* out_index);
OBJ_tdst_GameObject* COL_FindReportAgainstDirection(OBJ_tdst_GameObject* o, WOR_tdst_World* world,
                                                    const MATH_tdst_Vector* direction, float limit,
                                                    int32_t* out_index);
OBJ_tdst_GameObject* COL_FindCollidingObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask1,
                                             uint32_t mask2);
int32_t COL_FindReportByMaterialFlags(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask,
                                      uint32_t material_mask);
int32_t COL_FindReportByMaterialId(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask, uint32_t id);
void COL_GetReportPointByMaterial(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t material_mask,
                                  MATH_tdst_Vector* out, int32_t* out_index);
uint32_t COL_GetReportMaterialFlags(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask);
float COL_GetReportMaterialFloatA(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask);
float COL_GetReportMaterialFloatB(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask);
uint32_t COL_GetContactMaterial(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask);
int32_t COL_GetReportMaterialId(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask);
uint32_t COL_GetReportMaterialExtra(OBJ_tdst_GameObject* o, WOR_tdst_World* world, uint32_t mask);
// Unit length; a vector of three zeros stays as it is.
void VEC_Normalize(MATH_tdst_Vector* v);
