#include "Interim/RendererHooks.h"

#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "PCShell/PCgamesettings.h"
#include "Source/PCGraphics/PCStream.h"

#define HOOK(name) Interim_Trace(#name)

int32_t Interim_gl_RendererInitStatus = 0;

int32_t Xbox_l_Init(void*, DisplayRecord* display) {
    HOOK(Xbox_l_Init);
    CurrentDisplay = display;
    return Interim_gl_RendererInitStatus;
}
int32_t Xbox_l_Close(DisplayRecord*) {
    HOOK(Xbox_l_Close);
    return 0;
}

void ShadowMgr_RenderReceivers() { HOOK(ShadowMgr_RenderReceivers); }
void PCGlowQueue_RenderMask() { HOOK(PCGlowQueue_RenderMask); }
void PCOverlayBatchMgr_Render() { HOOK(PCOverlayBatchMgr_Render); }
void PCSpecialPassMgr_Render() { HOOK(PCSpecialPassMgr_Render); }
void PCGraphics_DrawFade(DisplayRecord*) { HOOK(PCGraphics_DrawFade); }
void PCTextureMgr_BindTexture(uint32_t, int32_t) { HOOK(PCTextureMgr_BindTexture); }
void PCTextureMgr_BindTextureObject(uint32_t, void*) { HOOK(PCTextureMgr_BindTextureObject); }
uint32_t PCTextureMgr_GetShadowTextureSize() {
    HOOK(PCTextureMgr_GetShadowTextureSize);
    return 0;
}
void PCTextureMgr_SetShadowTarget(uint32_t) { HOOK(PCTextureMgr_SetShadowTarget); }
bool PCRender_CheckDeviceLost() {
    HOOK(PCRender_CheckDeviceLost);
    return false;
}
void PCRender_SetViewport(const gfx::Viewport* viewport, bool remember) {
    HOOK(PCRender_SetViewport);
    static gfx::Viewport saved;
    if (viewport && remember) saved = *viewport;
    if (gfx::Device* dev = g_Stream.GetDevice()) dev->SetViewport(viewport ? *viewport : saved);
}
void PCRender_RestoreBackBuffer() { HOOK(PCRender_RestoreBackBuffer); }
uint32_t PCGraphics_GetScreenWidth() {
    GameSettingsMgr* s = PC_GetGameSettings();
    return s ? static_cast<uint32_t>(s->m.st_Video.l_Width) : 0;
}
uint32_t PCGraphics_GetScreenHeight() {
    GameSettingsMgr* s = PC_GetGameSettings();
    return s ? static_cast<uint32_t>(s->m.st_Video.l_Height) : 0;
}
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
