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

// ------------------------------------------------ driver entries
// What Xbox_l_Init answers (tests set a failure).
extern int32_t Interim_gl_RendererInitStatus;
int32_t Xbox_l_Init(void* window, DisplayRecord* display);
int32_t Xbox_l_Close(DisplayRecord* display);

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
// The texture manager's binds: a texture number (-1 none, bit 31 a shadow
// texture) or a named texture record, to a sampler stage.
void PCTextureMgr_BindTexture(uint32_t stage, int32_t number);
void PCTextureMgr_BindTextureObject(uint32_t stage, void* record);
// The shadow textures' size (0: none) and the shadow target's selection.
uint32_t PCTextureMgr_GetShadowTextureSize();
void PCTextureMgr_SetShadowTarget(uint32_t index);
// The device's lost test after a flip (true when it reset the device); the
// saved viewport (set, and remembered when asked; none sets the saved one);
// the back buffer and depth surface as targets again.
bool PCRender_CheckDeviceLost();
void PCRender_SetViewport(const gfx::Viewport* viewport, bool remember);
void PCRender_RestoreBackBuffer();
// The back buffer's size.
uint32_t PCGraphics_GetScreenWidth();
uint32_t PCGraphics_GetScreenHeight();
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
