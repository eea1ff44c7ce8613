#pragma once
// Interim stand-ins for the neighbours of the renderer's passes that are not
// built yet: the water modifier's surface and drawing (the screen-mask pass),
// the halo modifier's sizes, depth offset and drawing (the halo pass), the
// shadow modifier's colour, the mesh's elements and material flags that the
// shadow receivers pass reads, the queued special elements' groups, and the
// collision test of two bounding volumes. Tests say what they answer; the
// water and halo stand-ins draw through the display's driver slots, so the
// passes are seen on real pixels. The issues that build those neighbours
// replace this file.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct GraphicObject;
struct MATH_tdst_Vector;
struct PCElement;
class PCVertexBufferBase;

// ------------------------------------------------ water modifier
// A water surface as the stand-in keeps it: a flat element over its points
// (object space), its texture, texture-generation matrix and colour, and the
// per-frame mark that the screen-mask pass clears.
struct Interim_WaterSurface {
    PCElement* pst_Element;
    MATH_tdst_Vector* dst_Points;
    float (*daf_UVs)[2];
    int32_t l_Texture;
    const void* pst_TexGenMatrix;  // a MATH_tdst_Matrix
    uint32_t ul_Colour;            // engine colour
    uint32_t ul_Mark;
};
// The surface of an object (tests register them); none for other objects.
Interim_WaterSurface* MDF_Water_GetSurface(OBJ_tdst_GameObject* o);
void Interim_SetWaterSurface(OBJ_tdst_GameObject* o, Interim_WaterSurface* surface);
// Draws the surface's element through the display's element slot.
void MDF_Water_DrawSurface(OBJ_tdst_GameObject* o, Interim_WaterSurface* surface);

// ------------------------------------------------ halo modifier
// A halo as the stand-in keeps it: a camera-facing square of side `size`
// around its centre (world space), drawn in the colour with its alpha scaled
// by the visibility ratio.
struct Interim_Halo {
    MATH_tdst_Vector* pst_Centre;
    float af_Size[2];      // the first and second sizes
    float f_DepthOffset;
    float f_CurrentSize;
    uint32_t ul_Colour;    // engine colour
    float f_LastRatio;     // what the last draw was given
    int32_t l_Draws;
};
float MDF_Halo_GetSize(void* halo, int which);
float MDF_Halo_GetDepthOffset(void* halo);
void MDF_Halo_SetCurrentSize(void* halo, float size);
void MDF_Halo_Draw(void* halo, float ratio);

// ------------------------------------------------ shadow modifier
// The colour word of the shadow modifier's data (engine colour): what tests
// set for any data, -1 without data.
extern uint32_t Interim_gul_ShadowColour;
uint32_t MDF_Shadow_GetColour(void* shadow_data);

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

// ------------------------------------------------ collision
// Whether two bounding volumes touch; tests set the answer (true by default).
extern bool Interim_gb_VolumesIntersect;
bool COL_IntersectBV(const float* a, const MATH_tdst_Vector* pa, const float* b, const MATH_tdst_Vector* pb);

// Forgets every registered surface, halo and mesh.
void Interim_ClearPassHooks();
