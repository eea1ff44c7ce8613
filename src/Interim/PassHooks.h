#pragma once
// Interim stand-ins for the neighbours of the renderer's passes that are not
// built yet: the mesh's elements and material flags that the shadow receivers
// pass reads. Tests say what they answer. The issue that builds meshes' parts
// replaces this file.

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

// Forgets every registered surface, halo and mesh.
void Interim_ClearPassHooks();
