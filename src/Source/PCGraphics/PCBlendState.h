#pragma once
// The blend stage: the engine's blend mode word, alpha reference, texture
// and draw flags, turned into render, sampler and stage-0 states when a draw
// applies it. Only the states whose driving bits changed are sent. Main
// thread.

#include <cstdint>

#include "Platform/Graphics/GfxDevice.h"

struct PCNamedTexture;

// Blend mode word bits.
enum : uint32_t {
    BLS_WRAP_U = 0x1,
    BLS_WRAP_V = 0x2,
    BLS_FILTER = 0x4,
    BLS_GLOW = 0x8,  // writes alpha; the element also goes to the glow mask
    BLS_ALPHA_TEST = 0x10,
    BLS_WRITE_ALPHA = 0x20,
    BLS_NO_COLOUR = 0x40,
    BLS_INVERTED = 0x80,
    BLS_NO_DEPTH_WRITE = 0x200,
    BLS_OPAQUE_FACTOR = 0x400,
    BLS_DEST_ALPHA = 0x1000,
    BLS_COLOUR_SOURCE_SHIFT = 13,
    BLS_MODE_SHIFT = 16,
    BLS_TEXGEN_SHIFT = 20,
};

// Draw flags the stage reads.
enum : uint32_t {
    BLS_DRAW_NO_CULL = 0x800,
    BLS_DRAW_CCW = 0x2000,
    BLS_DRAW_FOG = 0x4000,
    BLS_DRAW_DEPTH_TEST = 0x1000000,
};

// Dirty bits.
enum : uint32_t {
    BLS_DIRTY_SAMPLING = 0x1,
    BLS_DIRTY_WRITE_MASK = 0x2,
    BLS_DIRTY_ALPHA_TEST = 0x4,
    BLS_DIRTY_DEPTH_WRITE = 0x10,
    BLS_DIRTY_BLEND = 0x20,
    BLS_DIRTY_FOG = 0x200,
    BLS_DIRTY_FACTOR = 0x400,
    BLS_DIRTY_DEPTH_BIAS = 0x800,
};

class PCBlendState {
public:
    PCBlendState() = default;
    PCBlendState(const PCBlendState&) = delete;
    PCBlendState& operator=(const PCBlendState&) = delete;

    // The device (not owned); everything is sent again at the next apply.
    void SetDevice(gfx::Device* device);
    gfx::Device* GetDevice() const { return mp_Device; }

    // Records the mode word, the alpha reference (0-255) and the texture
    // number (-1 none); a later apply sends what they changed.
    void Set(uint32_t mode, uint32_t alpha_ref, int32_t texture);
    // A named texture of the texture manager, drawn instead of the number.
    void SetTextureObject(const PCNamedTexture* record);
    // Binds the texture and sends the changed states for a draw.
    void Apply(uint32_t draw_flags);
    // Everything is sent again at the next apply (each flip, and every pass
    // that sets device states itself).
    void Invalidate();
    void SetFogEnabled(bool on);
    void SetDepthBias(float slope_scaled, float bias);
    // A material layer drawn as the second texture stage over the first: its
    // texture on stage 1, its mode (without alpha writes) and alpha
    // reference, the layer pixel shader with the texture factor as its
    // constant 0, coordinates generated from the matrix-stack top.
    void SetLayerTexture(int32_t texture, uint32_t mode, uint32_t alpha_ref);
    // Back to one stage and no pixel shader.
    void ClearLayerTexture();
    void CopyFrom(const PCBlendState& other);
    // A disabled stage binds textures but sends no state.
    void SetEnabled(bool on) { ml_Enabled = on ? 1 : 0; }

    uint32_t GetMode() const { return mul_Mode; }
    uint32_t GetAlphaRef() const { return mul_AlphaRef; }
    int32_t GetTexture() const { return ml_Texture; }
    uint32_t GetColourOrMask() const { return mul_OrMask; }
    uint32_t GetTextureFactor() const { return mul_TextureFactor; }
    bool IsFogOn() const { return ml_FogOn != 0; }

private:
    void SetRS(uint32_t state, uint32_t value);
    void SetStageOps(uint32_t colour_op, uint32_t alpha_op);
    void ApplyBlend();

    uint32_t mul_LastDrawFlags = 0xFFFFFFFFu;
    uint32_t mul_TextureFactor = 0;
    uint32_t mul_AlphaRef = 0;
    int32_t ml_Texture = -1;
    const PCNamedTexture* mp_TextureObject = nullptr;
    uint32_t mul_Mode = 0;
    uint32_t mul_OrMask = 0;
    gfx::Device* mp_Device = nullptr;
    uint32_t mul_Dirty = 0xFFFFFFFFu;
    int32_t ml_Enabled = 1;
    int32_t ml_FogOn = 0;
    int32_t ml_FogAllowed = 1;
    float mf_SlopeScaledDepthBias = 0.0f;
    float mf_DepthBias = 0.0f;
    // Stage 0's colour and alpha operations as last sent (0: unknown).
    uint32_t mul_ColourOp = 0, mul_AlphaOp = 0;
};

// The renderer's instance.
extern PCBlendState g_BlendState;

// Driver slot 12: texture number, mode word, alpha reference in the top byte.
void Xbox_v_SetBlendMode(int32_t texture, uint32_t blend, uint32_t alpha);
