#pragma once
// Bounding volumes. A volume is 12 floats, 18 with identity 0x80000:
//   0-5   current volume: box min (0-2), max (3-5); sphere centre (0-2),
//         radius (3), marker (5); cylinder centre, radius, half height (4),
//         marker (5)
//   6-11  reference box: min, max
//   12-17 third box (large volumes): min, max in the object's own axes, scaled
// Word 5 read as an integer is -1 for a sphere and -2 for a cylinder (both NaN
// patterns no box corner holds); anything else is a box. A box is axis
// aligned and relative to the object's position; a sphere's or cylinder's
// centre is in the object's own space, placed by its matrix without scale.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

enum : int {
    OBJ_C_BV_AABBox = 0,
    OBJ_C_BV_Sphere = 1,
    OBJ_C_BV_Cylinder = 2,
    OBJ_C_BV_KeepKind = 3,
};
constexpr uint32_t OBJ_C_BV_Words = 12;
constexpr uint32_t OBJ_C_BV_LargeWords = 18;

// A zeroed volume of the size the identity flags ask for.
float* OBJ_BV_Alloc(uint32_t identity);
uint32_t OBJ_BV_WordCount(const OBJ_tdst_GameObject* o);

int OBJ_BV_GetType(const float* volume);
void OBJ_BV_SetMarker(float* volume, int kind);

// Recomputes (mode 0) or only fills a null volume (mode 1), or converts it to
// another kind; returns 1 when a volume was computed or converted.
int OBJ_UpdateBoundingVolume(OBJ_tdst_GameObject* o, int mode, int kind);
// Converts the current volume to another kind; kind 3 does nothing. An
// impossible conversion is a fatal error. Returns 1 when converted.
int OBJBoundingvolume_ConvertBV(float* volume, int kind);
// Grows the object's box to contain the other object's box.
void OBJ_MergeBVs(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);
int OBJ_BV_IsNull(const OBJ_tdst_GameObject* o);
void OBJ_GetBVCenter(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
// Copies as many words as both volumes hold.
void OBJ_BV_Copy(const OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* destination);

// Builders on one volume.
void OBJ_BV_InitSphere(float* volume, const MATH_tdst_Vector* centre, float radius, const MATH_tdst_Vector* scale);
void OBJ_BV_GrowSphere(float* volume, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale);
void OBJ_BV_InitBoxFromPoint(float* volume, const MATH_tdst_Matrix* m, const MATH_tdst_Vector* point);
void OBJ_BV_InitLargeBox(float* volume, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale);
void OBJ_BV_ExtendLargeBox(float* volume, const MATH_tdst_Vector* point, const MATH_tdst_Vector* scale);

// Volume sources on one object.
void OBJ_BV_FromMesh(OBJ_tdst_GameObject* o, int kind);
void OBJ_BV_FromLODFirst(OBJ_tdst_GameObject* o, int kind);
void OBJ_BV_FromCobs(OBJ_tdst_GameObject* o, int kind);
void OBJ_BV_FromBones(OBJ_tdst_GameObject* o);
void OBJ_BV_FromLight(OBJ_tdst_GameObject* o);
void OBJ_BV_SetHalfUnit(OBJ_tdst_GameObject* o, int kind);
void OBJ_BV_SetUnit(OBJ_tdst_GameObject* o, int kind);
void OBJ_BV_BoxFromLargeBox(OBJ_tdst_GameObject* o);
void OBJ_BV_SphereFromLargeBox(OBJ_tdst_GameObject* o);
