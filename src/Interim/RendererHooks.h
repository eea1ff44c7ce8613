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

// ------------------------------------------------ renderer calls
void ShadowMgr_RenderReceivers();
void PCGlowQueue_RenderMask();
void PCOverlayBatchMgr_Render();
void PCSpecialPassMgr_Render();
// The letterbox bars of the display's fade value.
void PCGraphics_DrawFade(DisplayRecord* display);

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
void ShadowMgr_AddReceiver(OBJ_tdst_GameObject* object);
void ShadowMgr_RenderShadowMap(OBJ_tdst_GameObject* object, GraphicObject* mesh);
// What PCSpecialPassMgr_Contains answers (tests set it).
extern bool Interim_gb_SpecialPassContains;
bool PCSpecialPassMgr_Contains(OBJ_tdst_GameObject* object);
void PCSpecialPassMgr_Add(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* camera);
void PCGraphics_DrawSpecialElement(OBJ_tdst_Visual* visual, GraphicObject* graphic_object);

// Queues an element for the glow mask: built vertices (a heap block of
// element vertices that the queue owns and frees with delete[]) or a cached
// index buffer, with the triangle count.
void PCGlowQueue_Add(uint8_t* vertices, PCIndexBufferRef* indices, int32_t triangles);
struct Interim_GlowEntry {
    std::vector<uint8_t> vertices;
    PCIndexBufferRef* indices;
    int32_t triangles;
};
std::vector<Interim_GlowEntry>& Interim_GlowQueue();

// ------------------------------------------------ device managers
// What the device's init, close and reset call of the passes beside it.
void PCScreenMgr_Init(gfx::Device* device, DisplayRecord* display);
void PCScreenMgr_Close();
void PCScreenMgr_OnDeviceLost();
void PCScreenMgr_OnDeviceReset();
void PCSpecialPassMgr_SetDevice(gfx::Device* device);
void PCOverlayBatchMgr_SetDevice(gfx::Device* device);
void PCOverlayBatchMgr_Close();
void PCGlowQueue_SetDevice(gfx::Device* device);
void ShadowMgr_SetDevice(gfx::Device* device);
// A playing movie draws its picture again (after a reset).
void VIDEO_RequestDraw();
