/*
 * Collects the blend settings of a draw in members and sends them to the device in groups marked
 * by dirty bits. Set compares a new mode word with the stored one and marks the groups that
 * differ; Apply binds the texture, sends the marked groups and clears the marks. Depth test and
 * culling follow the draw flags given to Apply instead. A second material layer goes through Set
 * too, then adds its texture, pixel shader and generated coordinates. Texture generation and
 * SetFogEnabled act at once, without waiting for Apply.
 */
#include "Source/PCGraphics/PCBlendState.h"

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "PCShell/PCgamesettings.h"
#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"

PCBlendState g_BlendState;

namespace {

constexpr uint32_t kFogCapability = 0x8000;        // word 60: PixelFog
constexpr uint32_t kDepthBiasCapability = 0x200000;  // word 60: ZBias
constexpr uint32_t kZEnableFix = 0x4;                // word 61

// The factor is kept with red in the low byte, while the device wants blue there: 0x80112233
// becomes 0x80332211, alpha and green staying in place.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); }

}  // namespace

void PCBlendState::SetDevice(gfx::Device* device) {
    mp_Device = device;
    Invalidate();
}

// All ones marks every group and stands for draw flags no draw is expected to pass, so the next
// apply resends depth test and culling too. Stage operations start at 1, so 0 matches none of
// them.
void PCBlendState::Invalidate() {
    mul_Dirty = 0xFFFFFFFFu;
    mul_LastDrawFlags = 0xFFFFFFFFu;
    mul_ColourOp = mul_AlphaOp = 0;
}

// Does not test the device; callers do that first.
void PCBlendState::SetRS(uint32_t state, uint32_t value) { mp_Device->SetRenderState(state, value); }

void PCBlendState::Set(uint32_t m, uint32_t a, int32_t t) {
    // The XOR leaves exactly the bits that changed. The masks below pick the bits each group
    // depends on, so a new mode bit must be added to the mask of every group that reads it.
    const uint32_t d = m ^ mul_Mode;
    if (d & 0x7) mul_Dirty |= BLS_DIRTY_SAMPLING;
    if (d & 0x68) mul_Dirty |= BLS_DIRTY_WRITE_MASK;
    if ((d & 0x90) || a != mul_AlphaRef) {
        mul_Dirty |= BLS_DIRTY_ALPHA_TEST;
        mul_AlphaRef = a;
    }
    if (d & BLS_NO_DEPTH_WRITE) mul_Dirty |= BLS_DIRTY_DEPTH_WRITE;
    // 0xF1080 covers the mode number, BLS_DEST_ALPHA and BLS_INVERTED, the inputs of ApplyBlend.
    if (d & 0xF1080) mul_Dirty |= BLS_DIRTY_BLEND;
    // 0xE400 covers the three colour source bits and BLS_OPAQUE_FACTOR.
    if (d & 0xE400) {
        mul_Dirty |= BLS_DIRTY_FACTOR;
        mul_OrMask = (m & BLS_OPAQUE_FACTOR) ? 0xFF000000u : 0;
    }
    // Worked out on every call, because the display's constant colour can change while the mode
    // word stays the same. The OR comes before the XOR: constant 0x40102030 with the opaque mask
    // and an XOR mask of 0 gives 0xFF102030.
    uint32_t factor = mul_OrMask;
    if (CurrentDisplay && CurrentDisplay->pst_WorkBuffer) {
        const DSP_tdst_WorkBuffer* wb = CurrentDisplay->pst_WorkBuffer;
        factor = (wb->ul_ConstantColor | mul_OrMask) ^ wb->ul_ColorXorMask;
    }
    if (factor != mul_TextureFactor) {
        mul_Dirty |= BLS_DIRTY_FACTOR;
        mul_TextureFactor = factor;
    }
    const uint32_t number = (m >> BLS_MODE_SHIFT) & 0xF;
    // Modes 0 to 3 and 7 allow fog; the others suppress it in Apply whatever the draw flags ask.
    if (number != ((mul_Mode >> BLS_MODE_SHIFT) & 0xF)) {
        ml_FogAllowed = (number <= 3 || number == 7) ? 1 : 0;
        mul_Dirty |= BLS_DIRTY_FOG;
    }
    const uint32_t texgen = (m >> BLS_TEXGEN_SHIFT) & 0xF;
    // Only a change into value 2 hands over the matrix-stack top, as it is at that moment.
    if (texgen != ((mul_Mode >> BLS_TEXGEN_SHIFT) & 0xF)) {
        if (texgen == 2) {
            g_RenderStateMgr.SetStateBit(RSM_TEXGEN_0, true);
            if (CurrentDisplay) g_RenderStateMgr.SetTexGenMatrix(CurrentDisplay->st_MatrixStack.pst_Top);
        } else {
            g_RenderStateMgr.SetStateBit(RSM_TEXGEN_0, false);
        }
    }
    ml_Texture = t;
    // A named texture lasts until the next Set, so SetTextureObject has to be called after Set,
    // not before.
    mp_TextureObject = nullptr;
    // Stored last, since the comparisons above need the previous word.
    mul_Mode = m;
}

void PCBlendState::SetTextureObject(const PCNamedTexture* record) {
    mp_TextureObject = record;
    mul_Dirty |= BLS_DIRTY_SAMPLING;
}

// Skips operations the stage already has. Without a device the remembered values stay untouched,
// so nothing counts as sent that was not.
void PCBlendState::SetStageOps(uint32_t colour_op, uint32_t alpha_op) {
    if (!mp_Device) return;
    if (colour_op != mul_ColourOp) {
        mp_Device->SetTextureStageState(0, gfx::TSS_COLOROP, colour_op);
        mul_ColourOp = colour_op;
    }
    if (alpha_op != mul_AlphaOp) {
        mp_Device->SetTextureStageState(0, gfx::TSS_ALPHAOP, alpha_op);
        mul_AlphaOp = alpha_op;
    }
}

// The device computes source x src + destination x dst. Word 0x10080 is mode 1 inverted, so a
// source alpha of 0.25 gives 0.75 of the source plus 0.25 of the destination.
void PCBlendState::ApplyBlend() {
    const uint32_t m = mul_Mode;
    const bool inverted = (m & BLS_INVERTED) != 0;
    const bool dest_alpha = (m & BLS_DEST_ALPHA) != 0;
    uint32_t on = 1, src = 0, dst = 0;
    switch ((m >> BLS_MODE_SHIFT) & 0xF) {
        case 0:
            on = 0, src = gfx::BLEND_ONE, dst = gfx::BLEND_ZERO;
            break;
        case 1:
            on = dest_alpha ? 0 : 1;
            src = inverted ? gfx::BLEND_INVSRCALPHA : gfx::BLEND_SRCALPHA;
            dst = inverted ? gfx::BLEND_SRCALPHA : gfx::BLEND_INVSRCALPHA;
            break;
        case 2:
            src = gfx::BLEND_ONE;
            dst = dest_alpha ? gfx::BLEND_DESTALPHA : gfx::BLEND_SRCALPHA;
            break;
        case 3:
            src = gfx::BLEND_ZERO;
            if (dest_alpha)
                dst = inverted ? gfx::BLEND_INVDESTALPHA : gfx::BLEND_DESTALPHA;
            else
                dst = inverted ? gfx::BLEND_INVSRCALPHA : gfx::BLEND_SRCALPHA;
            break;
        case 4:
            src = gfx::BLEND_ONE, dst = gfx::BLEND_ONE;
            break;
        case 5:
        case 15:
            src = gfx::BLEND_ZERO, dst = gfx::BLEND_INVSRCCOLOR;
            break;
        case 6:
            src = dest_alpha ? gfx::BLEND_DESTALPHA : gfx::BLEND_SRCALPHA;
            dst = gfx::BLEND_ONE;
            break;
        case 7:
            src = gfx::BLEND_ZERO;
            dst = inverted ? gfx::BLEND_INVSRCCOLOR : gfx::BLEND_SRCCOLOR;
            break;
        default:
            // Modes 8 to 14 keep whatever blending was in place.
            return;
    }
    SetRS(gfx::RS_ALPHABLENDENABLE, on);
    SetRS(gfx::RS_SRCBLEND, src);
    SetRS(gfx::RS_DESTBLEND, dst);
}

void PCBlendState::Apply(uint32_t f) {
    // 1. The texture of stage 0 (a texture number of -1 draws the diffuse
    // colour alone).
    if (mp_TextureObject) {
        g_TextureMgr.BindTextureObject(0, mp_TextureObject);
        // MODULATE2X doubles the product, so a second argument of 0.5 leaves the first unchanged;
        // alpha is not doubled.
        SetStageOps(gfx::TOP_MODULATE2X, gfx::TOP_MODULATE);
    } else {
        g_TextureMgr.BindTexture(0, ml_Texture);
        if (ml_Texture == -1)
            SetStageOps(gfx::TOP_SELECTARG2, gfx::TOP_SELECTARG2);
        else
            SetStageOps(gfx::TOP_MODULATE2X, gfx::TOP_MODULATE);
    }
    // Leaving here keeps the dirty bits, so the changes are sent by the first apply that gets past
    // this test.
    if (!ml_Enabled || !mp_Device) return;
    GameSettingsMgr* settings = PC_GetGameSettings();
    const uint32_t m = mul_Mode;
    const uint32_t d = mul_Dirty;

    if (d & BLS_DIRTY_SAMPLING) {
        mp_Device->SetSamplerState(0, gfx::SAMP_ADDRESSU, (m & BLS_WRAP_U) ? gfx::TADDRESS_WRAP : gfx::TADDRESS_CLAMP);
        mp_Device->SetSamplerState(0, gfx::SAMP_ADDRESSV, (m & BLS_WRAP_V) ? gfx::TADDRESS_WRAP : gfx::TADDRESS_CLAMP);
        // Without BLS_FILTER, texels are picked by point and mip levels blended. With it the
        // quality setting decides: 0 is point throughout, 1 filters within a level, 2 also between
        // levels. Missing settings count as 0.
        uint32_t mag = gfx::TEXF_POINT, mip = gfx::TEXF_LINEAR;
        if (m & BLS_FILTER) {
            const int32_t filtering = settings ? settings->m.st_Video.al_Quality[0] : 0;
            mag = filtering >= 1 ? gfx::TEXF_LINEAR : gfx::TEXF_POINT;
            mip = filtering >= 2 ? gfx::TEXF_LINEAR : gfx::TEXF_POINT;
        }
        mp_Device->SetSamplerState(0, gfx::SAMP_MAGFILTER, mag);
        mp_Device->SetSamplerState(0, gfx::SAMP_MINFILTER, mag);
        mp_Device->SetSamplerState(0, gfx::SAMP_MIPFILTER, mip);
    }
    // 7 is red, green and blue, 8 is alpha; BLS_NO_COLOUR with BLS_GLOW therefore writes alpha
    // alone.
    if (d & BLS_DIRTY_WRITE_MASK)
        SetRS(gfx::RS_COLORWRITEENABLE,
              ((m & BLS_NO_COLOUR) ? 0u : 7u) + ((m & (BLS_GLOW | BLS_WRITE_ALPHA)) ? 8u : 0u));
    if (d & BLS_DIRTY_ALPHA_TEST) {
        if (m & BLS_ALPHA_TEST) {
            // BLS_INVERTED turns the test round: pixels below the reference pass instead of those
            // above. A pixel equal to the reference fails either way.
            SetRS(gfx::RS_ALPHAFUNC, (m & BLS_INVERTED) ? gfx::CMP_LESS : gfx::CMP_GREATER);
            SetRS(gfx::RS_ALPHAREF, mul_AlphaRef);
            SetRS(gfx::RS_ALPHATESTENABLE, 1);
        } else {
            SetRS(gfx::RS_ALPHATESTENABLE, 0);
        }
    }
    if (d & BLS_DIRTY_DEPTH_WRITE) SetRS(gfx::RS_ZWRITEENABLE, (m & BLS_NO_DEPTH_WRITE) ? 0 : 1);
    if (d & BLS_DIRTY_BLEND) ApplyBlend();
    uint32_t dirty = d;
    if (f != mul_LastDrawFlags) {
        uint32_t z = 0;
        if (f & BLS_DRAW_DEPTH_TEST) z = (settings && (settings->m.ul_Capabilities2 & kZEnableFix)) ? 255 : 1;
        SetRS(gfx::RS_ZENABLE, z);
        // Fog also depends on a draw flag, so new flags force it to be decided again even when no
        // Set or SetFogEnabled marked it.
        dirty |= BLS_DIRTY_FOG;
        SetRS(gfx::RS_CULLMODE, (f & BLS_DRAW_NO_CULL) ? gfx::CULL_NONE : (f & BLS_DRAW_CCW) ? gfx::CULL_CCW : gfx::CULL_CW);
        mul_LastDrawFlags = f;
    }
    if (dirty & BLS_DIRTY_FOG) {
        // Every condition must hold. A changed fog option takes effect only when fog is next
        // marked dirty or the draw flags change.
        const bool fog = (f & BLS_DRAW_FOG) && settings && (settings->m.ul_Capabilities & kFogCapability) &&
                         settings->m.st_Video.al_Option[GSM_OPT_FOG] && ml_FogOn && ml_FogAllowed;
        SetRS(gfx::RS_FOGENABLE, fog ? 1 : 0);
    }
    if (d & BLS_DIRTY_FACTOR) {
        // Word 0x4400 gives source 2 and the opaque bit, so both colour and alpha take the factor
        // as second argument.
        const uint32_t source = (m >> BLS_COLOUR_SOURCE_SHIFT) & 7;
        mp_Device->SetTextureStageState(0, gfx::TSS_ALPHAARG2, (m & BLS_OPAQUE_FACTOR) ? gfx::TA_TFACTOR : gfx::TA_DIFFUSE);
        mp_Device->SetTextureStageState(0, gfx::TSS_COLORARG2,
                                        (source == 2 || source == 4) ? gfx::TA_TFACTOR : gfx::TA_DIFFUSE);
        SetRS(gfx::RS_TEXTUREFACTOR, SwapRedBlue(mul_TextureFactor));
    }
    if (d & BLS_DIRTY_DEPTH_BIAS) {
        // Render states are 32-bit words, so floats travel as their bit patterns: 1.0 is sent as
        // 0x3F800000.
        SetRS(gfx::RS_SLOPESCALEDEPTHBIAS, gfx::FloatBits(mf_SlopeScaledDepthBias));
        SetRS(gfx::RS_DEPTHBIAS, gfx::FloatBits(mf_DepthBias));
    }
    mul_Dirty = 0;
}

void PCBlendState::SetFogEnabled(bool on) {
    ml_FogOn = on ? 1 : 0;
    mul_Dirty |= BLS_DIRTY_FOG;
    // Sent at once from the switch alone; the dirty bit makes the next apply decide again with all
    // its conditions.
    if (mp_Device) SetRS(gfx::RS_FOGENABLE, ml_FogOn);
}

// Without the capability the recorded values do not change either, so nothing is marked for
// sending.
void PCBlendState::SetDepthBias(float slope_scaled, float bias) {
    GameSettingsMgr* settings = PC_GetGameSettings();
    if (!settings || !(settings->m.ul_Capabilities & kDepthBiasCapability)) return;
    if (slope_scaled == mf_SlopeScaledDepthBias && bias == mf_DepthBias) return;
    mf_SlopeScaledDepthBias = slope_scaled;
    mf_DepthBias = bias;
    mul_Dirty |= BLS_DIRTY_DEPTH_BIAS;
}

void PCBlendState::SetLayerTexture(int32_t texture, uint32_t mode, uint32_t alpha_ref) {
    // Pixel-shader slot of the second material layer.
    constexpr uint32_t kLayerShader = 6;
    g_TextureMgr.BindTexture(1, texture);
    Set(mode & ~BLS_WRITE_ALPHA, alpha_ref, texture);
    g_PixelShaderMgr.Set(kLayerShader);
    if (mp_Device) {
        // Read after Set, which has just recomputed the factor. Red is the low byte: 0x800000FF
        // gives the constant 1, 0, 0 and about 0.5.
        const uint32_t f = mul_TextureFactor;
        const float c[4] = {static_cast<float>(f & 0xFF) / 255.0f, static_cast<float>((f >> 8) & 0xFF) / 255.0f,
                            static_cast<float>((f >> 16) & 0xFF) / 255.0f, static_cast<float>(f >> 24) / 255.0f};
        mp_Device->SetPixelShaderConstantF(0, c, 1);
    }
    // Has to follow Set, which may have switched generation on for stage 0.
    g_RenderStateMgr.SetStateBit(RSM_TEXGEN_0, false);
    g_RenderStateMgr.SetStateBit(RSM_TEXGEN_1, true);
    if (CurrentDisplay) g_RenderStateMgr.SetTexGenMatrix(CurrentDisplay->st_MatrixStack.pst_Top);
}

// The layer's mode word stays recorded until the next Set replaces it.
void PCBlendState::ClearLayerTexture() {
    g_RenderStateMgr.SetStateBit(RSM_TEXGEN_1, false);
    g_TextureMgr.BindTexture(1, -1);
    g_PixelShaderMgr.Set(0);
}

void PCBlendState::CopyFrom(const PCBlendState& other) {
    mul_Mode = other.mul_Mode;
    mul_AlphaRef = other.mul_AlphaRef;
    ml_Texture = other.ml_Texture;
}

void Xbox_v_SetBlendMode(int32_t texture, uint32_t blend, uint32_t alpha) {
    // An alpha of 0x80FFFFFF gives reference 128; the lower 24 bits are dropped.
    g_BlendState.Set(blend, alpha >> 24, texture);
}
