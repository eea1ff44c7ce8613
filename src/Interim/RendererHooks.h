#pragma once
// Interim stand-ins for the renderer: the entries that Xbox_FillDriverTable
// puts into a display's driver table and the renderer calls of the world
// display pass and the render lists. Each records its call (Trace.h) and
// answers what the driver table says its callers rely on; the renderer's
// issues replace this file.

#include <cstdint>

struct DisplayRecord;
struct DisplayCamera;
struct MATH_tdst_Matrix;
struct MATH_tdst_Vector;
struct TextureListEntry;
struct TextureFileDesc;
struct PaletteListEntry;

// ------------------------------------------------ driver entries
// Clear and flip go through the device's own operations until the drawing
// entries replace them.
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

// ------------------------------------------------ device managers
// What the device's init, close and reset call of the managers beside it.
namespace gfx {
class Device;
}
class PCDynVertexBuffer;
void PCStream_Init(gfx::Device* device);
void PCStream_Release();
void PCBlendState_SetDevice(gfx::Device* device);
void PCBlendState_Set(uint32_t mode);
void PCRenderStateMgr_SetDevice(gfx::Device* device);
void PCTextureMgr_Init(uint32_t textures, uint32_t palettes);
void PCTextureMgr_Close();
void PCTextureMgr_ReleaseForReset();
void PCTextureMgr_RestoreAfterReset();
void PCBufferMgr_SetDevice(gfx::Device* device);
void PCBufferMgr_Close();
void PCBufferMgr_OnDeviceLost();
void PCBufferMgr_OnDeviceReset();
// The manager's dynamic buffer of a format word (none here).
PCDynVertexBuffer* PCBufferMgr_GetDynVertexBuffer(uint32_t count, uint32_t stride, uint32_t format);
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
