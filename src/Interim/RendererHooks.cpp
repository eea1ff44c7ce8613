#include "Interim/RendererHooks.h"

#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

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
void Xbox_v_Clear(uint32_t, uint32_t) { HOOK(Xbox_v_Clear); }
void Xbox_v_DrawRect2D(float, float, float, float, uint32_t, uint32_t) { HOOK(Xbox_v_DrawRect2D); }
void Xbox_v_Flip() { HOOK(Xbox_v_Flip); }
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
void Xbox_v_SetRenderTarget(int32_t, int32_t) { HOOK(Xbox_v_SetRenderTarget); }

void PCRenderStateMgr_ResetStateBits() { HOOK(PCRenderStateMgr_ResetStateBits); }
void ShadowMgr_RenderReceivers() { HOOK(ShadowMgr_RenderReceivers); }
void PCGlowQueue_RenderMask() { HOOK(PCGlowQueue_RenderMask); }
void PCOverlayBatchMgr_Render() { HOOK(PCOverlayBatchMgr_Render); }
void PCSpecialPassMgr_Render() { HOOK(PCSpecialPassMgr_Render); }
void PCGraphics_DrawFade(DisplayRecord*) { HOOK(PCGraphics_DrawFade); }
