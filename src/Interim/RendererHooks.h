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
void Xbox_v_SetRenderTarget(int32_t texture, int32_t clear);

// ------------------------------------------------ renderer calls
void PCRenderStateMgr_ResetStateBits();
void ShadowMgr_RenderReceivers();
void PCGlowQueue_RenderMask();
void PCOverlayBatchMgr_Render();
void PCSpecialPassMgr_Render();
// The letterbox bars of the display's fade value.
void PCGraphics_DrawFade(DisplayRecord* display);
