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
// The normals of the graphic object being drawn (a mesh's point normals),
// none for objects without; tests say what it answers.
MATH_tdst_Vector* MESH_GetPointNormals(GraphicObject* object);
extern MATH_tdst_Vector* Interim_gpst_PointNormals;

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
