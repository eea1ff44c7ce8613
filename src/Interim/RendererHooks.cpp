#include "Interim/RendererHooks.h"

#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

#define HOOK(name) Interim_Trace(#name)

void ShadowMgr_RenderReceivers() { HOOK(ShadowMgr_RenderReceivers); }
void PCGlowQueue_RenderMask() { HOOK(PCGlowQueue_RenderMask); }
void PCOverlayBatchMgr_Render() { HOOK(PCOverlayBatchMgr_Render); }
void PCSpecialPassMgr_Render() { HOOK(PCSpecialPassMgr_Render); }
void PCGraphics_DrawFade(DisplayRecord*) { HOOK(PCGraphics_DrawFade); }
std::vector<Interim_GlowEntry>& Interim_GlowQueue() {
    static std::vector<Interim_GlowEntry> queue;
    return queue;
}
void PCGlowQueue_Add(uint8_t* vertices, PCIndexBufferRef* indices, int32_t triangles) {
    HOOK(PCGlowQueue_Add);
    Interim_GlowEntry e{{}, indices, triangles};
    if (vertices && triangles > 0) e.vertices.assign(vertices, vertices + static_cast<size_t>(triangles) * 108);
    delete[] vertices;
    Interim_GlowQueue().push_back(std::move(e));
}
MATH_tdst_Vector* Interim_gpst_PointNormals = nullptr;
MATH_tdst_Vector* MESH_GetPointNormals(GraphicObject*) { return Interim_gpst_PointNormals; }
void PCScreenMgr_Init(gfx::Device*, DisplayRecord*) { HOOK(PCScreenMgr_Init); }
void PCScreenMgr_Close() { HOOK(PCScreenMgr_Close); }
void PCScreenMgr_OnDeviceLost() { HOOK(PCScreenMgr_OnDeviceLost); }
void PCScreenMgr_OnDeviceReset() { HOOK(PCScreenMgr_OnDeviceReset); }
void PCSpecialPassMgr_SetDevice(gfx::Device*) { HOOK(PCSpecialPassMgr_SetDevice); }
void PCOverlayBatchMgr_SetDevice(gfx::Device*) { HOOK(PCOverlayBatchMgr_SetDevice); }
void PCOverlayBatchMgr_Close() { HOOK(PCOverlayBatchMgr_Close); }
void PCGlowQueue_SetDevice(gfx::Device*) { HOOK(PCGlowQueue_SetDevice); }
void ShadowMgr_SetDevice(gfx::Device*) { HOOK(ShadowMgr_SetDevice); }
void VIDEO_RequestDraw() { HOOK(VIDEO_RequestDraw); }
