#pragma once
// Interim stand-ins for the neighbours of the renderer's passes that are not
// built yet: the mesh's elements and material flags that the shadow receivers
// pass reads, the queued special elements' groups, and the collision test of
// two bounding volumes. Tests say what they answer. The issues that build
// those neighbours replace this file.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct GraphicObject;
struct MATH_tdst_Vector;
struct PCElement;
class PCVertexBufferBase;

// ------------------------------------------------ meshes
// The elements of a mesh and its material flag byte per element (type slot
// 10), and its vertex buffer for the receivers pass.
struct Interim_MeshParts {
    int32_t l_NbElements;
    PCElement* dst_Elements;
    uint8_t* puc_MaterialFlags;
    MATH_tdst_Vector* dst_Points;
    float (*daf_UVs)[2];
};
Interim_MeshParts* MESH_GetParts(GraphicObject* mesh);
void Interim_SetMeshParts(GraphicObject* mesh, Interim_MeshParts* parts);
// A queued special element group: its second vertex buffer and its elements.
struct Interim_SpecialGroup {
    PCVertexBufferBase* pst_Buffer0;  // the geometry's vertex buffer
    PCVertexBufferBase* pst_Buffer1;  // the group's second buffer
    int32_t l_NbElements;
    PCElement* dst_Elements;
};

// ------------------------------------------------ collision
// Whether two bounding volumes touch; tests set the answer (true by default).
extern bool Interim_gb_VolumesIntersect;
bool COL_IntersectBV(const float* a, const MATH_tdst_Vector* pa, const float* b, const MATH_tdst_Vector* pb);

// Forgets every registered surface, halo and mesh.
void Interim_ClearPassHooks();
