#include "Interim/RendererHooks.h"

#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Source/PCGraphics/PCRender.h"

#define HOOK(name) Interim_Trace(#name)

void Xbox_v_Clear(uint32_t flags, uint32_t color) {
    HOOK(Xbox_v_Clear);
    g_PCRender.ClearTargets(((flags & 1) ? 5u : 0u) | (flags & 2), color, 1.0f, 0);
}
void Xbox_v_DrawRect2D(float, float, float, float, uint32_t, uint32_t) { HOOK(Xbox_v_DrawRect2D); }
void Xbox_v_Flip() {
    HOOK(Xbox_v_Flip);
    if (gfx::Device* device = g_PCRender.GetDevice()) {
        device->EndScene();
        device->Present();
        device->BeginScene();
        g_PCRender.CheckDeviceLost();
    }
}
void Xbox_v_SetWorldMatrix(const MATH_tdst_Matrix*) { HOOK(Xbox_v_SetWorldMatrix); }
void Xbox_v_SetCamera(DisplayCamera* camera) {
    HOOK(Xbox_v_SetCamera);
    if (camera->f_ViewportScaleX == 0.0f) {
        camera->f_ViewportScaleX = 1.0f;
        camera->f_ViewportOffsetX = 0.0f;
    }
    if (camera->f_ViewportScaleY == 0.0f) {
        camera->f_ViewportScaleY = 1.0f;
        camera->f_ViewportOffsetY = 0.0f;
    }
}
void Xbox_l_DrawElement(void*, MATH_tdst_Vector*, void*, uint32_t) { HOOK(Xbox_l_DrawElement); }
uint32_t Xbox_l_Request(uint32_t, uintptr_t) {
    HOOK(Xbox_l_Request);
    return 0;
}
void Xbox_v_SetBlendMode(int32_t, uint32_t, uint32_t) { HOOK(Xbox_v_SetBlendMode); }
void Xbox_l_DrawSprites(void*, MATH_tdst_Vector*, uint32_t) { HOOK(Xbox_l_DrawSprites); }
void Xbox_l_TextureCreate(DisplayRecord*, TextureListEntry*, TextureFileDesc*, int32_t) {
    HOOK(Xbox_l_TextureCreate);
}
void Xbox_l_PaletteSet(DisplayRecord*, PaletteListEntry*, int32_t) { HOOK(Xbox_l_PaletteSet); }
void Xbox_l_TextureSetPalette(DisplayRecord*, int32_t, int32_t, int32_t, int32_t) {
    HOOK(Xbox_l_TextureSetPalette);
}
void Xbox_l_TextureDelete(DisplayRecord*, int32_t) { HOOK(Xbox_l_TextureDelete); }
void Xbox_l_PaletteDelete(DisplayRecord*, int32_t) { HOOK(Xbox_l_PaletteDelete); }
void Xbox_v_SetRenderTarget(int32_t, int32_t) { HOOK(Xbox_v_SetRenderTarget); }

void PCRenderStateMgr_ResetStateBits() { HOOK(PCRenderStateMgr_ResetStateBits); }
void ShadowMgr_RenderReceivers() { HOOK(ShadowMgr_RenderReceivers); }
void PCGlowQueue_RenderMask() { HOOK(PCGlowQueue_RenderMask); }
void PCOverlayBatchMgr_Render() { HOOK(PCOverlayBatchMgr_Render); }
void PCSpecialPassMgr_Render() { HOOK(PCSpecialPassMgr_Render); }
void PCGraphics_DrawFade(DisplayRecord*) { HOOK(PCGraphics_DrawFade); }

void PCStream_Init(gfx::Device*) { HOOK(PCStream_Init); }
void PCStream_Release() { HOOK(PCStream_Release); }
void PCBlendState_SetDevice(gfx::Device*) { HOOK(PCBlendState_SetDevice); }
void PCBlendState_Set(uint32_t) { HOOK(PCBlendState_Set); }
void PCRenderStateMgr_SetDevice(gfx::Device*) { HOOK(PCRenderStateMgr_SetDevice); }
void PCTextureMgr_Init(uint32_t, uint32_t) { HOOK(PCTextureMgr_Init); }
void PCTextureMgr_Close() { HOOK(PCTextureMgr_Close); }
void PCTextureMgr_ReleaseForReset() { HOOK(PCTextureMgr_ReleaseForReset); }
void PCTextureMgr_RestoreAfterReset() { HOOK(PCTextureMgr_RestoreAfterReset); }
void PCBufferMgr_SetDevice(gfx::Device*) { HOOK(PCBufferMgr_SetDevice); }
void PCBufferMgr_Close() { HOOK(PCBufferMgr_Close); }
void PCBufferMgr_OnDeviceLost() { HOOK(PCBufferMgr_OnDeviceLost); }
void PCBufferMgr_OnDeviceReset() { HOOK(PCBufferMgr_OnDeviceReset); }
PCDynVertexBuffer* PCBufferMgr_GetDynVertexBuffer(uint32_t, uint32_t, uint32_t) {
    HOOK(PCBufferMgr_GetDynVertexBuffer);
    return nullptr;
}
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
