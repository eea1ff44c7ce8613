/*
 * Collects water objects and their matrices during a frame and draws them in one go, so that each
 * surface can sample the scene behind it. Render first writes the surfaces' alpha into an
 * off-screen target, fills that target's colour from the screen copy, copies the result into a
 * texture of g_ScreenMgr, and then draws the same surfaces on the back buffer with that texture on
 * stages 1 to 3. SetDevice has to come before Render, and g_ScreenMgr must be initialised, or the
 * list is dropped undrawn. Two further passes, for element groups and for the bars, share only the
 * global state managers.
 */
#include "Source/PCGraphics/PCSpecialPassMgr.h"

#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwater.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "PCShell/PCgamesettings.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCGraphics/PCScreenMgr.h"
#include "Source/PCGraphics/PCStream.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"

PCSpecialPassMgr g_SpecialPassMgr;

namespace {

constexpr uint32_t kShaderSupport = GSM_CAP_SHADERS_0 | GSM_CAP_SHADERS_1;
constexpr uint32_t kProjectedPair = gfx::TTFF_PROJECTED | gfx::TTFF_COUNT2;

// Null while there are no game settings, so callers test the result before reading options or
// capabilities.
const GameSettingsMgr::Words* Words() {
    const GameSettingsMgr* s = PC_GetGameSettings();
    return s ? &s->m : nullptr;
}

}  // namespace

// An existing target is kept, so a repeated call makes no second one. After a change of size or
// device, ReleaseTarget has to run first, or the old surface stays in use. Where an option, a
// capability or the creation fails, mp_MaskTarget stays null, and Render takes that as its sign to
// draw nothing.
void PCSpecialPassMgr::Init() {
    mul_Count = 0;
    const GameSettingsMgr::Words* w = Words();
    if (!mp_Device || mp_MaskTarget || !w) return;
    // Both shader bits are required: the masked value is compared with the whole constant, so one
    // bit alone is not enough.
    if (!w->st_Video.al_Option[GSM_OPT_SPECIAL_PASS] || (w->ul_Capabilities & kShaderSupport) != kShaderSupport) return;
    if (gfx::Failed(mp_Device->CreateRenderTarget(g_PCRender.GetWidth(), g_PCRender.GetHeight(),
                                                  g_PCRender.GetBackBufferFormat(), &mp_MaskTarget)))
        mp_MaskTarget = nullptr;
}

void PCSpecialPassMgr::SetDevice(gfx::Device* device) {
    mul_Count = 0;
    mp_Device = device;
    Init();
}

// Only the mask surface is released. The pass texture belongs to g_ScreenMgr, so its pointer is
// just dropped.
void PCSpecialPassMgr::ReleaseTarget() {
    if (mp_MaskTarget) mp_MaskTarget->Release();
    mp_MaskTarget = nullptr;
    mp_PassTexture = nullptr;
}

bool PCSpecialPassMgr::Contains(const OBJ_tdst_GameObject* o) const {
    for (uint32_t i = 0; i < mul_Count; ++i)
        if (mapst_Objects[i] == o) return true;
    return false;
}

// The matrix is copied, so the caller may change its own afterwards, but the object is held by
// pointer and must live until Render. Duplicates are not looked for: an object added twice takes
// two entries and is drawn twice unless the caller asks Contains first.
void PCSpecialPassMgr::Add(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* matrix) {
    if (mul_Count >= kMaxObjects || !o || !matrix) return;
    mapst_Objects[mul_Count] = o;
    mast_Matrices[mul_Count] = *matrix;
    ++mul_Count;
}

void PCSpecialPassMgr::Render() {
    if (!mul_Count) return;
    gfx::Device* d = mp_Device;
    DisplayRecord* disp = CurrentDisplay;
    // The list is emptied here too; otherwise this frame's objects would still be listed in the
    // next one and would fill the ten places.
    if (!d || !mp_MaskTarget || !g_ScreenMgr.IsInitialised()) {
        mul_Count = 0;
        return;
    }
    for (uint32_t i = 0; i < mul_Count; ++i) {
        // Each modifier chain runs with its own object's listed matrix in the display record,
        // whatever matrix was current before.
        if (disp) disp->pst_SavedCurrentMatrix = &mast_Matrices[i];
        MDF_ApplyChain(mapst_Objects[i]);
    }

    // The mask: the water surfaces' alpha over the scene's colour.
    g_ScreenMgr.PrepareScreenPass(true);
    d->SetRenderTarget(0, mp_MaskTarget);
    // Colour and alpha start at zero, so pixels that no surface covers keep alpha 0. Only the
    // colour target is cleared, not depth.
    d->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
    // Bit 8 is alpha alone: the surfaces leave their alpha here and no colour.
    d->SetRenderState(gfx::RS_COLORWRITEENABLE, 8);
    d->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    d->SetRenderState(gfx::RS_FOGENABLE, 0);
    g_BlendState.SetFogEnabled(false);
    g_PixelShaderMgr.Set(8);
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    d->SetPixelShaderConstantF(7, ones, 1);
    g_BlendState.SetEnabled(false);
    for (uint32_t i = 0; i < mul_Count; ++i) {
        MDF_tdst_WaterRipples* s = MDF_WaterRipples_FindSurface(mapst_Objects[i]);
        // An object without a ripple surface is passed over in both loops, though its modifier
        // chain has already run.
        if (!s) continue;
        Xbox_v_SetWorldMatrix(&mast_Matrices[i]);
        MDF_WaterRipples_Render(mapst_Objects[i]);
        // Drawn again below, through the masked scene.
        s->l_Rendered = 0;
    }
    g_BlendState.SetEnabled(true);
    g_PixelShaderMgr.Set(0);
    d->SetTexture(0, g_ScreenMgr.GetScreenCopy());
    d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
    // 7 is red, green and blue without alpha, so the full-screen quad below brings in the scene's
    // colour and leaves the alpha just drawn intact.
    d->SetRenderState(gfx::RS_COLORWRITEENABLE, 7);
    d->SetRenderState(gfx::RS_ZENABLE, 0);
    d->SetSamplerState(0, gfx::SAMP_ADDRESSU, gfx::TADDRESS_CLAMP);
    d->SetSamplerState(0, gfx::SAMP_ADDRESSV, gfx::TADDRESS_CLAMP);
    // Stage 0 hands the texture's colour through unchanged and stage 1 ends the chain, so the quad
    // is a plain copy.
    d->SetTextureStageState(0, gfx::TSS_COLOROP, gfx::TOP_SELECTARG1);
    d->SetTextureStageState(0, gfx::TSS_COLORARG1, gfx::TA_TEXTURE);
    d->SetTextureStageState(1, gfx::TSS_COLOROP, gfx::TOP_DISABLE);
    d->SetTextureStageState(1, gfx::TSS_ALPHAOP, gfx::TOP_DISABLE);
    g_ScreenMgr.DrawQuad(0, 0, g_ScreenMgr.ScreenWidth(), g_ScreenMgr.ScreenHeight(), 0xFFFFFFFFu, 0, 0, 1, 1);
    g_PCRender.RestoreBackBuffer();
    // Changing the render target resets the viewport to the whole target, so it has to be set
    // again after the switch back.
    g_PCRender.SetViewport(nullptr, false);
    g_BlendState.Invalidate();
    // The mask was made as a plain surface, which cannot be sampled, so it is copied into target
    // A, which is a texture. The null rectangles take the whole of both, scaling where the sizes
    // differ.
    if (gfx::Surface* post = g_ScreenMgr.GetSurfaceA()) {
        d->StretchRect(mp_MaskTarget, nullptr, post, nullptr, gfx::TEXF_POINT);
        mp_PassTexture = g_ScreenMgr.GetTargetA();
    }

    // The surfaces, sampling the masked scene through their projected coordinates.
    d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
    d->SetRenderState(gfx::RS_ALPHATESTENABLE, 0);
    d->SetRenderState(gfx::RS_COLORWRITEENABLE, 7);
    d->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    d->SetRenderState(gfx::RS_FOGENABLE, 0);
    d->SetRenderState(gfx::RS_ZENABLE, 1);
    d->SetRenderState(gfx::RS_SRCBLEND, gfx::BLEND_ONE);
    d->SetRenderState(gfx::RS_DESTBLEND, gfx::BLEND_ZERO);
    d->SetTextureStageState(0, gfx::TSS_TEXTURETRANSFORMFLAGS, gfx::TTFF_DISABLE);
    // Stages 1 to 3 read the same texture, each through its own projected coordinates. Clamping
    // keeps a coordinate pushed past the edge from wrapping round to the opposite side of the
    // screen.
    for (uint32_t s = 1; s < 4; ++s) {
        d->SetTextureStageState(s, gfx::TSS_TEXTURETRANSFORMFLAGS, kProjectedPair);
        d->SetSamplerState(s, gfx::SAMP_ADDRESSU, gfx::TADDRESS_CLAMP);
        d->SetSamplerState(s, gfx::SAMP_ADDRESSV, gfx::TADDRESS_CLAMP);
        d->SetSamplerState(s, gfx::SAMP_MAGFILTER, gfx::TEXF_POINT);
        d->SetSamplerState(s, gfx::SAMP_MINFILTER, gfx::TEXF_POINT);
        d->SetSamplerState(s, gfx::SAMP_MIPFILTER, gfx::TEXF_NONE);
        d->SetTexture(s, mp_PassTexture);
    }
    // Has to be switched off again after the loop, or later ordinary draws would still run as mask
    // draws.
    g_RenderStateMgr.SetScreenMaskPass(true);
    g_PixelShaderMgr.Set(7);
    g_BlendState.SetEnabled(false);
    for (uint32_t i = 0; i < mul_Count; ++i) {
        MDF_tdst_WaterRipples* s = MDF_WaterRipples_FindSurface(mapst_Objects[i]);
        if (!s) continue;
        Xbox_v_SetWorldMatrix(&mast_Matrices[i]);
        g_BlendState.Set(g_BlendState.GetMode(), g_BlendState.GetAlphaRef(), MDF_WaterRipples_GetTexture(s));
        g_RenderStateMgr.SetTexGenWithColour(MDF_WaterRipples_GetColour(s), &s->st_Surface);
        MDF_WaterRipples_Render(mapst_Objects[i]);
    }
    g_BlendState.SetEnabled(true);
    g_RenderStateMgr.SetScreenMaskPass(false);
    // Target A is also a work target of the screen effects; left bound, it could be texture and
    // render target at once. The projection flags would likewise affect the coordinates of later
    // draws.
    for (uint32_t s = 1; s < 4; ++s) {
        d->SetTextureStageState(s, gfx::TSS_TEXTURETRANSFORMFLAGS, gfx::TTFF_DISABLE);
        d->SetTexture(s, nullptr);
    }
    g_BlendState.Invalidate();
    g_RenderStateMgr.ResetStateBits();
    g_PixelShaderMgr.Set(0);
    mul_Count = 0;
}

// ------------------------------------------------------------------ entries

void PCSpecialPassMgr_Init() { g_SpecialPassMgr.Init(); }
void PCSpecialPassMgr_SetDevice(gfx::Device* device) { g_SpecialPassMgr.SetDevice(device); }
void PCSpecialPassMgr_ReleaseTarget() { g_SpecialPassMgr.ReleaseTarget(); }
void PCSpecialPassMgr_Render() { g_SpecialPassMgr.Render(); }
bool PCSpecialPassMgr_Contains(OBJ_tdst_GameObject* o) { return g_SpecialPassMgr.Contains(o); }
void PCSpecialPassMgr_Add(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* matrix) { g_SpecialPassMgr.Add(o, matrix); }

// Draws nothing unless the lightmap option and the stream capability are both present.
void PCGraphics_DrawSpecialElement(const PCSpecialElementGroup* g, GraphicObject*) {
    const GameSettingsMgr::Words* w = Words();
    gfx::Device* d = g_Stream.GetDevice();
    if (!d || !g || !w || !w->st_Video.al_Option[GSM_OPT_LIGHTMAPS] || !(w->ul_Capabilities & GSM_CAP_STREAMS)) return;
    g_Stream.SetVertexFormat(PCSTREAM_UV2_B, g->pst_Buffer0, g->pst_Buffer1);
    g_RenderStateMgr.SetStateBit(RSM_SWAPPED_UVS, true);
    g_RenderStateMgr.Flush();
    g_BlendState.Apply(CurrentDisplay ? CurrentDisplay->ul_CurrentDrawFlags : 0);
    // These follow Apply so that they are the values in force for the draws. The colour is texture
    // alpha times vertex alpha, spread over all three channels: 0.5 and 0.5 give a grey of 0.25.
    d->SetTextureStageState(0, gfx::TSS_COLOROP, gfx::TOP_MODULATE);
    d->SetTextureStageState(0, gfx::TSS_COLORARG1, gfx::TA_TEXTURE | gfx::TA_ALPHAREPLICATE);
    d->SetTextureStageState(0, gfx::TSS_COLORARG2, gfx::TA_DIFFUSE | gfx::TA_ALPHAREPLICATE);
    // Outside the 0 to 1 range the sampler returns the zero border, so the product is black there
    // instead of a repeated or smeared edge.
    d->SetSamplerState(0, gfx::SAMP_ADDRESSU, gfx::TADDRESS_BORDER);
    d->SetSamplerState(0, gfx::SAMP_ADDRESSV, gfx::TADDRESS_BORDER);
    d->SetSamplerState(0, gfx::SAMP_BORDERCOLOR, 0);
    for (int32_t i = 0; i < g->l_NbElements; ++i) {
        PCIndexBufferRef* ib = g->dst_Elements[i].pst_IndexBuffer;
        if (ib) ib->Draw(d);
    }
    d->SetTextureStageState(0, gfx::TSS_COLOROP, gfx::TOP_MODULATE2X);
    d->SetTextureStageState(0, gfx::TSS_COLORARG1, gfx::TA_TEXTURE);
    g_RenderStateMgr.SetStateBit(RSM_SWAPPED_UVS, false);
    g_Stream.ResetStreams();
    g_BlendState.Invalidate();
}

void PCGraphics_DrawFade(DisplayRecord* display) {
    // The effects run first and in every case, so the bars are drawn over their result and are not
    // blurred or tinted by them.
    g_ScreenMgr.RenderPostEffects();
    gfx::Device* d = g_ScreenMgr.GetDevice();
    // Written as a negated comparison so that a NaN fade value also ends here.
    if (!d || !display || !(display->f_FadeValue > 0.0f)) {
        g_BlendState.Invalidate();
        return;
    }
    const float W = g_ScreenMgr.ScreenWidth(), H = g_ScreenMgr.ScreenHeight();
    // The height of each bar, not of both: a fade value of 0.125 on a 480 line screen gives 60
    // lines at the top and 60 at the bottom, and 0.5 covers the screen.
    const float b = display->f_FadeValue * H;
    d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
    d->SetRenderState(gfx::RS_ALPHATESTENABLE, 0);
    d->SetRenderState(gfx::RS_COLORWRITEENABLE, 15);
    d->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    d->SetRenderState(gfx::RS_ZENABLE, 0);
    for (uint32_t s = 0; s < 4; ++s) d->SetTexture(s, nullptr);
    g_PixelShaderMgr.Set(0);
    g_ScreenMgr.DrawQuad(0, 0, W, b, 0xFF000000u, 0, 0, 1, 1);
    g_ScreenMgr.DrawQuad(0, H - b, W, H, 0xFF000000u, 0, 0, 1, 1);
    g_BlendState.Invalidate();
}
