#pragma once
// Interim stand-ins for the renderer: the entries that Xbox_FillDriverTable
// puts into a display's driver table and the renderer calls of the world
// display pass and the render lists. Each records its call (Trace.h) and
// answers what the driver table says its callers rely on; the renderer's
// issues replace this file.

#include <cstdint>
#include <vector>

struct DisplayRecord;
struct DisplayCamera;
struct MATH_tdst_Matrix;
struct MATH_tdst_Vector;
struct TextureListEntry;
struct TextureFileDesc;
struct PaletteListEntry;

// ------------------------------------------------ driver entries
// What Xbox_l_Init answers (tests set a failure).
extern int32_t Interim_gl_RendererInitStatus;
int32_t Xbox_l_Init(void* window, DisplayRecord* display);
int32_t Xbox_l_Close(DisplayRecord* display);
void Xbox_v_Clear(uint32_t flags, uint32_t color);
void Xbox_v_DrawRect2D(float x, float y, float width, float height, uint32_t color, uint32_t blend);
void Xbox_v_Flip();
void Xbox_v_SetWorldMatrix(const MATH_tdst_Matrix* matrix);
// Like the renderer's camera slot: a viewport scale of 0 becomes 1 (and its
// offset 0), so that the screen fit gives the whole picture.
void Xbox_v_SetCamera(DisplayCamera* camera);
void Xbox_l_DrawElement(void* element, MATH_tdst_Vector* points, void* uvs, uint32_t count);
uint32_t Xbox_l_Request(uint32_t request, uintptr_t parameter);
void Xbox_v_SetBlendMode(int32_t texture, uint32_t blend, uint32_t alpha);
void Xbox_l_DrawSprites(void* sprites, MATH_tdst_Vector* points, uint32_t count);
void Xbox_l_TextureCreate(DisplayRecord* display, TextureListEntry* entry, TextureFileDesc* desc, int32_t index);
void Xbox_l_PaletteSet(DisplayRecord* display, PaletteListEntry* palette, int32_t index);
void Xbox_l_TextureSetPalette(DisplayRecord* display, int32_t texture, int32_t linked, int32_t palette,
                              int32_t source);
void Xbox_l_TextureDelete(DisplayRecord* display, int32_t texture);
void Xbox_l_PaletteDelete(DisplayRecord* display, int32_t palette);
void Xbox_v_SetRenderTarget(int32_t texture, int32_t clear);

// ------------------------------------------------ renderer calls
void PCRenderStateMgr_ResetStateBits();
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
