#pragma once
// Interim stand-ins for the renderer: the entries that Xbox_FillDriverTable
// puts into a display's driver table and the renderer calls of the world
// display pass and the render lists. Each records its call (Trace.h) and
// answers what the driver table says its callers rely on; the renderer's
// issues replace this file.

#include <cstdint>
#include <vector>

#include "Platform/Graphics/GfxDevice.h"

struct DisplayRecord;
struct DisplayCamera;
struct MATH_tdst_Matrix;
struct MATH_tdst_Vector;
struct TextureListEntry;
struct TextureFileDesc;
struct PaletteListEntry;
struct GraphicObject;
class PCIndexBufferRef;

// ------------------------------------------------ renderer objects of the mesh drawing
// Each records its name and arguments (pointers and integers as given, floats
// as their bits) in Interim_RendererCalls().
struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct GraphicObject;
struct Interim_tdst_RendererCall {
    const char* name;
    std::vector<uint64_t> args;
};
std::vector<Interim_tdst_RendererCall>& Interim_RendererCalls();
// A buffer holding a copy of the count x size bytes (tests read it back).
struct Interim_tdst_VertexBuffer {
    uint32_t ul_Count, ul_Size, ul_Format;
    std::vector<uint8_t> data;
};
void* PCBufferMgr_CreateVertexBuffer(uint32_t count, uint32_t size, uint32_t format, const void* data);
void PCBufferMgr_ReleaseVertexBuffer(void* buffer);
struct Interim_tdst_IndexBuffer {
    uint32_t ul_Triangles;
    std::vector<uint16_t> indices;
};
void* PCIndexBufferRef_Init(uint32_t triangles, const uint16_t* data);
void PCIndexBufferRef_Release(void* reference);
void PCStream_SetVertexFormat(int32_t format, void* buffer0, void* buffer1);
void PCRenderStateMgr_SetLighting(int on);
void PCRenderStateMgr_SetBoneCount(uint32_t bones);
void PCRenderStateMgr_SetBoneMatrix(uint32_t index, const MATH_tdst_Matrix* matrix);
// A 2 x 3 transform {m00, m01, m10, m11, tu, tv}, or none.
void PCRenderStateMgr_SetTextureMatrix(const float* transform);
void PCRenderStateMgr_SetTexGenFromNormals(const MATH_tdst_Matrix* camera);
void PCRenderStateMgr_SetDepthBias(float bias);
void PCRenderStateMgr_SetSecondStage(int32_t texture, uint32_t flags);
void PCRenderStateMgr_ResetSecondStage();
// The special element pass for a queued object: the renderer's pass takes a
// group of real vertex buffers, which the meshes' buffers above are not yet.
void PCGraphics_DrawSpecialElement(OBJ_tdst_Visual* visual, GraphicObject* graphic_object);

// ------------------------------------------------ device managers
// A playing movie draws its picture again (after a reset).

// ------------------------------------------------ hardware lights
struct LightRecord;
// A hardware light for the mesh being drawn (1 directional, 2 distance
// directional, 3 omni, 4 spot) with its colour and its matrix in the object's
// space; recorded with its arguments (the colour as given).
void PCRenderStateMgr_AddLight(uint32_t type, const LightRecord* light, uint32_t colour, const MATH_tdst_Matrix* matrix);
