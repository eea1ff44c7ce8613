/*
 * Draws full-screen image effects over the finished frame. RenderPostEffects walks the slots in
 * ascending order, and an enabled effect that the game settings allow reads a copy of the back
 * buffer, works in off-screen targets where it needs them, and draws its result into the back
 * buffer. The manager owns the screen copy and the scratch targets A and B, which several effects
 * share, so the slot order and the moment B is refilled matter. Init must come first; a lost
 * device drops the targets and a reset makes them again, while the enabled bits and the effect
 * objects survive both. The PCPostFX functions at the end forward to the one global manager.
 */
#include "Source/PCGraphics/PCScreenMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClog.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCGraphics/PCStream.h"

PCScreenMgr g_ScreenMgr;

// The offsets of the three taps add up to zero in both directions, so filtering softens the
// picture without shifting it. The weights add up to just under 1, which keeps the brightness.
const PCFilterTap PC_gast_SoftFocusTaps[3] = {{0.33333299f, -1, -1}, {0.33333299f, 1, 0}, {0.33333299f, 0, 1}};
// With no bias the three weights add up to about 1.002. FilterPass adds its bias to every weight,
// so a bias of 0.0658 raises the sum to about 1.2 and brightens the result at each pass.
const PCFilterTap PC_gast_HorizontalTaps[3] = {{0.33398440f, -1, 0}, {0.33398440f, 0, 0}, {0.33398440f, 1, 0}};
const PCFilterTap PC_gast_VerticalTaps[3] = {{0.33398440f, 0, -1}, {0.33398440f, 0, 0}, {0.33398440f, 0, 1}};

namespace {

// Positions are already in screen space (XYZRHW), and four coordinate sets let one quad sample
// four textures or four shifted copies of one texture.
constexpr uint32_t kPostFormat = gfx::FVF_XYZRHW | gfx::FVF_DIFFUSE | gfx::FVF_TEX4;
constexpr uint32_t kPostStride = 52;
constexpr uint32_t kTrailSlot = 1, kRotationSlot = 4, kLensSlot = 17, kGlowSlot = 21, kSoftFocusSlot = 22;

// The field order must match kPostFormat, since the vertices are written straight into the locked
// buffer: 16 bytes of position, 4 of colour and 32 of coordinates make the 52 of kPostStride.
struct PostVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float uv[4][2];
};
static_assert(sizeof(PostVertex) == kPostStride);

// Exchanges bytes 0 and 2 and keeps the other two: 0x11223344 becomes 0x11443322. Applying it
// twice gives the input back.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); }

// The lookup is by format alone; count and stride matter only when no buffer of that format exists
// yet and one has to be requested.
PCDynVertexBuffer* Ring(uint32_t count, uint32_t stride, uint32_t format) {
    PCDynVertexBuffer* b = g_BufferMgr.FindDynVertexBuffer(format);
    return b ? b : g_BufferMgr.GetDynVertexBuffer(count, stride, format);
}

const GameSettingsMgr* Settings() { return PC_GetGameSettings(); }

// Falls back to the global display when the manager was given none. The result can still be null,
// so callers test it.
DisplayRecord* Display(const PCScreenMgr* mgr) { return mgr->GetDisplay() ? mgr->GetDisplay() : CurrentDisplay; }

// With blending off the factors are left as they were, so code that later enables blending
// directly must set them itself.
void SetBlend(gfx::Device* d, bool on, uint32_t src, uint32_t dst) {
    d->SetRenderState(gfx::RS_ALPHABLENDENABLE, on ? 1 : 0);
    if (on) {
        d->SetRenderState(gfx::RS_SRCBLEND, src);
        d->SetRenderState(gfx::RS_DESTBLEND, dst);
    }
}

// Unbinds the stages from the given one up to 3, so that textures left by an earlier effect or
// filter pass are not sampled by the next quad.
void NoTextures(gfx::Device* d, uint32_t from) {
    for (uint32_t s = from; s < 4; ++s) d->SetTexture(s, nullptr);
}

}  // namespace

// ------------------------------------------------------------------ screen manager

PCScreenMgr::~PCScreenMgr() {
    // The device is gone by the time static objects are destroyed; only the
    // effect objects are freed here.
    for (PCPostEffect*& e : mapo_Effects) {
        delete e;
        e = nullptr;
    }
}

// The device must be stored before the effects are built, because the glow effect creates its own
// targets in its constructor through MakeTarget. A second call does nothing until ReleaseTargets
// has cleared the initialised flag.
void PCScreenMgr::Init(gfx::Device* device, DisplayRecord* display) {
    if (muc_Initialised) return;
    mp_Device = device;
    mp_Display = display;
    mul_TargetWidth = mul_TargetHeight = kTargetSize;
    CreateTargets();
    for (PCPostEffect*& e : mapo_Effects) {
        delete e;
        e = nullptr;
    }
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        switch (slot) {
            case kTrailSlot: mapo_Effects[slot] = new PCTrailEffect(this); break;
            case kRotationSlot: mapo_Effects[slot] = new PCRotationBlurEffect(this); break;
            case kLensSlot: mapo_Effects[slot] = new PCLensEffect(this); break;
            case kGlowSlot: mapo_Effects[slot] = new PCColorDiffusionEffect(this); break;
            case kSoftFocusSlot: mapo_Effects[slot] = new PCSoftFocusEffect(this); break;
            // These slots stay null, so code that indexes the effect table has to test the
            // pointer.
            case 3: case 11: case 13: case 14: case 16: case 19: case 20: break;
            default: mapo_Effects[slot] = new PCNullPostEffect(this); break;
        }
    }
    // The glow bit is decided here: EnablePostEffect leaves that slot's bit alone, whether asked
    // to switch it on or off.
    mul_Enabled = (1u << kGlowSlot) | (1u << kSoftFocusSlot);
    muc_Initialised = 1;
}

// Effects give up their own device objects before they are deleted. ReleaseTargets also clears the
// initialised flag, which is what lets Init run again afterwards.
void PCScreenMgr::Close() {
    for (PCPostEffect*& e : mapo_Effects) {
        if (e) e->ReleaseDevice();
        delete e;
        e = nullptr;
    }
    ReleaseTargets();
    mp_Device = nullptr;
    mp_Display = nullptr;
    mul_Enabled = 0;
}

// Render targets live in the default pool, which Direct3D requires to be empty before a device can
// be reset. The effect objects stay, and their parameters with them.
void PCScreenMgr::OnDeviceLost() {
    for (PCPostEffect* e : mapo_Effects)
        if (e) e->ReleaseDevice();
    ReleaseTargets();
}

void PCScreenMgr::OnDeviceReset() {
    if (!mp_Device) return;
    CreateTargets();
    for (PCPostEffect* e : mapo_Effects)
        if (e) e->RestoreDevice();
    // ReleaseTargets cleared this flag; until it is set again RenderPostEffects and DrawQuad
    // return at once.
    muc_Initialised = 1;
}

// The caller ends up owning two references, the texture and its level 0 surface, and must release
// both. If only the surface fails, the texture is still returned and the surface is null.
gfx::Texture* PCScreenMgr::MakeTarget(uint32_t w, uint32_t h, gfx::Surface** surface) {
    *surface = nullptr;
    if (!mp_Device) return nullptr;
    gfx::Texture* t = nullptr;
    // A refused target leaves the effect without it: the frame goes on.
    if (gfx::Failed(mp_Device->CreateTexture(w, h, 1, gfx::USAGE_RENDERTARGET, g_PCRender.GetBackBufferFormat(),
                                             gfx::POOL_DEFAULT, &t)))
        return nullptr;
    if (gfx::Failed(t->GetSurfaceLevel(0, surface))) *surface = nullptr;
    return t;
}

// Creates just the targets that are missing, so it can follow both Init and a reset, and a target
// refused once is tried again at the next reset.
void PCScreenMgr::CreateTargets() {
    if (!mp_ScreenCopy) mp_ScreenCopy = MakeTarget(mul_TargetWidth, mul_TargetHeight, &mp_ScreenCopySurface);
    if (!mp_TargetA) mp_TargetA = MakeTarget(mul_TargetWidth, mul_TargetHeight, &mp_SurfaceA);
    if (!mp_TargetB) mp_TargetB = MakeTarget(mul_TargetWidth, mul_TargetHeight, &mp_SurfaceB);
    // The quad's index and vertex buffers come from the buffer manager at each
    // draw, so that its own reset handling keeps them valid.
}

void PCScreenMgr::ReleaseTargets() {
    // mp_CurrentTarget is a reference to the back buffer kept by CopyBackBuffer. It has to go too,
    // since an outstanding back buffer reference blocks a device reset.
    for (gfx::Surface** s : {&mp_ScreenCopySurface, &mp_SurfaceA, &mp_SurfaceB, &mp_CurrentTarget}) {
        if (*s) (*s)->Release();
        *s = nullptr;
    }
    for (gfx::Texture** t : {&mp_ScreenCopy, &mp_TargetA, &mp_TargetB}) {
        if (*t) (*t)->Release();
        *t = nullptr;
    }
    muc_Initialised = 0;
}

void PCScreenMgr::EnablePostEffect(uint32_t slot, bool on) {
    if (slot >= kSlots) {
        PC_DebugPrintf("invalid bitset<N> position\n");
        return;
    }
    // This must run before the bit is set: IsEnabled still gives the old state, so the trail
    // restarts only on a change from off to on and not when it is enabled repeatedly. The cast
    // relies on Init placing a PCTrailEffect in this slot.
    if (slot == kTrailSlot && on && !IsEnabled(slot) && mapo_Effects[slot])
        static_cast<PCTrailEffect*>(mapo_Effects[slot])->Restart();
    if (slot != kGlowSlot) {
        if (on)
            mul_Enabled |= 1u << slot;
        else
            mul_Enabled &= ~(1u << slot);
    }
    // Parameter 1 makes the rotation blur take the present view axis as its reference; the value
    // is ignored. Otherwise the first blurred frame would measure the turn from an axis saved long
    // before.
    if (slot == kRotationSlot && mapo_Effects[slot]) mapo_Effects[slot]->SetParam(1, 0.0f);
}

float PCScreenMgr::ScreenWidth() const { return static_cast<float>(g_PCRender.GetWidth()); }
float PCScreenMgr::ScreenHeight() const { return static_cast<float>(g_PCRender.GetHeight()); }

// A null surface leaves the previous target bound. The depth surface is unbound because these
// passes do not use depth and its size need not match the target.
void PCScreenMgr::SetTarget(gfx::Surface* surface) {
    if (!surface) return;
    mp_Device->SetRenderTarget(0, surface);
    mp_Device->SetDepthStencilSurface(nullptr);
}

void PCScreenMgr::RenderPostEffects() {
    if (!muc_Initialised || !mp_Device) return;
    // Requests one back buffer copy for the frame. The first effect to call PrepareScreenPass
    // takes it and clears the flag, so later effects read the same picture, without what the
    // earlier ones drew.
    mul_CopyPending = 1;
    const GameSettingsMgr* s = Settings();
    for (uint32_t slot = 0; slot < kSlots; ++slot) {
        if (!IsEnabled(slot) || !mapo_Effects[slot] || !s || !s->IsPostEffectAllowed(slot)) continue;
        mapo_Effects[slot]->Render();
    }
    // Target B keeps the finished frame for the trail of the next one. The copy has to come after
    // the loop: the trail in slot 1 reads B first, then rotation blur and soft focus may overwrite
    // B as scratch space.
    if (IsEnabled(kTrailSlot) && mapo_Effects[kTrailSlot] && s && s->IsPostEffectAllowed(kTrailSlot) &&
        mp_SurfaceB) {
        gfx::Surface* back = nullptr;
        if (gfx::Succeeded(mp_Device->GetBackBuffer(&back))) {
            mp_Device->StretchRect(back, nullptr, mp_SurfaceB, nullptr, gfx::TEXF_POINT);
            back->Release();
        }
    }
    g_PCRender.RestoreBackBuffer();
    g_PCRender.SetViewport(nullptr, false);
    g_PixelShaderMgr.Set(0);
    g_BlendState.Invalidate();
}

// Keeps the back buffer reference as the current target, dropping the one held before, so effects
// can return to it after drawing off screen. This happens even when there is no surface to copy
// into.
void PCScreenMgr::CopyBackBuffer(gfx::Surface* surface) {
    gfx::Surface* back = nullptr;
    if (gfx::Failed(mp_Device->GetBackBuffer(&back))) return;
    if (surface) mp_Device->StretchRect(back, nullptr, surface, nullptr, gfx::TEXF_POINT);
    if (mp_CurrentTarget) mp_CurrentTarget->Release();
    mp_CurrentTarget = back;
}

// Unless forced, this works once per frame, so the states below are not set again for the second
// effect. An effect that changes a state others rely on has to put it back.
void PCScreenMgr::PrepareScreenPass(bool force) {
    if (!mp_Device || (!mul_CopyPending && !force)) return;
    CopyBackBuffer(mp_ScreenCopySurface);
    gfx::Device* d = mp_Device;
    d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
    d->SetRenderState(gfx::RS_ALPHATESTENABLE, 0);
    // Bits 1, 2 and 4 are red, green and blue, so 7 leaves the target's alpha untouched; 15 would
    // write it as well.
    d->SetRenderState(gfx::RS_COLORWRITEENABLE, 7);
    d->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    d->SetRenderState(gfx::RS_FOGENABLE, 0);
    d->SetRenderState(gfx::RS_ZENABLE, 0);
    for (uint32_t s = 0; s < 4; ++s) {
        d->SetTextureStageState(s, gfx::TSS_COLOROP, gfx::TOP_DISABLE);
        d->SetTextureStageState(s, gfx::TSS_ALPHAOP, gfx::TOP_DISABLE);
        // Blur taps and shifted quads read slightly outside 0 to 1. Clamping repeats the edge
        // texel there; wrapping would bring in colour from the opposite side of the picture.
        d->SetSamplerState(s, gfx::SAMP_ADDRESSU, gfx::TADDRESS_CLAMP);
        d->SetSamplerState(s, gfx::SAMP_ADDRESSV, gfx::TADDRESS_CLAMP);
        d->SetSamplerState(s, gfx::SAMP_BORDERCOLOR, 0);
        d->SetSamplerState(s, gfx::SAMP_MAGFILTER, gfx::TEXF_LINEAR);
        d->SetSamplerState(s, gfx::SAMP_MINFILTER, gfx::TEXF_LINEAR);
        d->SetSamplerState(s, gfx::SAMP_MIPFILTER, gfx::TEXF_NONE);
    }
    g_RenderStateMgr.Flush();
    g_BlendState.Invalidate();
    mul_CopyPending = 0;
}

// Corners run top left, top right, bottom right, bottom left, the order the quad index buffer is
// used with. Each of the four rects is left, top, right, bottom for one texture stage. The target,
// textures, pixel shader and blending must be set by the caller beforehand.
void PCScreenMgr::DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, const float rects[4][4]) {
    if (!muc_Initialised || !mp_Device) return;
    PCDynVertexBuffer* ring = Ring(4, kPostStride, kPostFormat);
    auto* v = reinterpret_cast<PostVertex*>(ring->Lock(4));
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const uint32_t c = SwapRedBlue(colour);
    for (int i = 0; i < 4; ++i) {
        // Direct3D 9 puts pixel centres at whole coordinates, so the quad moves by half a pixel to
        // line texels up with pixels: a width of 640 spans -0.5 to 639.5.
        v[i].x = xs[i] - 0.5f;
        v[i].y = ys[i] - 0.5f;
        v[i].z = 0.0f;
        v[i].rhw = 1.0f;
        v[i].colour = c;
        for (int s = 0; s < 4; ++s) {
            const float* r = rects[s];
            v[i].uv[s][0] = (i == 0 || i == 3) ? r[0] : r[2];
            v[i].uv[s][1] = (i < 2) ? r[1] : r[3];
        }
    }
    g_Stream.SetVertexFormat(PCSTREAM_POST, ring, nullptr);
    g_RenderStateMgr.Flush();
    PCIndexBuffer* ib = g_BufferMgr.GetQuadIndexBuffer(1);
    if (ib) {
        ib->Upload();
        mp_Device->SetIndices(ib->mp_Buffer);
        // The batch start serves as the base vertex, so indices 0 to 3 reach the four vertices
        // just written, wherever they lie in the ring.
        mp_Device->DrawIndexedPrimitive(gfx::PT_TRIANGLELIST, static_cast<int32_t>(ring->mul_BatchStart), 0, 4, 0, 2);
    }
    g_BlendState.Invalidate();
}

void PCScreenMgr::DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, float l, float t, float r,
                           float b) {
    const float rects[4][4] = {{l, t, r, b}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    DrawQuad(x0, y0, x1, y1, colour, rects);
}

// Writes a weighted sum of shifted copies of src into dst, four taps to a quad. The first quad
// overwrites and later ones add to it, so six taps take two quads. ue and ve are the part of the
// source in use, and sw and sh its size in texels. On return dst is still the target, blending is
// on with ONE and ONE, and pixel shader 0 is set, so callers must set up their next draw in full.
void PCScreenMgr::FilterPass(gfx::Texture* dst, uint32_t dw, uint32_t dh, gfx::Texture* src, uint32_t sw,
                             uint32_t sh, const PCFilterTap* taps, uint32_t count, float bias, float ue, float ve) {
    if (!mp_Device || !dst || !src) return;
    gfx::Device* d = mp_Device;
    gfx::Surface* target = nullptr;
    if (gfx::Failed(dst->GetSurfaceLevel(0, &target))) return;
    SetTarget(target);
    // The reference from GetSurfaceLevel can be dropped at once, because the texture keeps its own
    // level alive.
    target->Release();
    for (uint32_t s = 0; s < 4; ++s) d->SetTexture(s, src);
    g_PixelShaderMgr.Set(2);
    d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
    d->SetRenderState(gfx::RS_BLENDOP, gfx::BLENDOP_ADD);
    d->SetRenderState(gfx::RS_SRCBLEND, gfx::BLEND_ONE);
    d->SetRenderState(gfx::RS_DESTBLEND, gfx::BLEND_ONE);
    // One source texel in texture coordinates: with ue 0.5 and sw 256 it is 1/512, so a tap with
    // du -1 reads from -1/512 to 0.5 - 1/512.
    const float tu = ue / static_cast<float>(sw), tv = ve / static_cast<float>(sh);
    for (uint32_t first = 0; first < count; first += 4) {
        float constants[4][4] = {};
        float rects[4][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
        for (uint32_t s = 0; s < 4; ++s) {
            const uint32_t i = first + s;
            // Stages past the last tap get no texture and keep a zero weight. Three taps leave
            // stage 3 empty.
            if (i >= count) {
                d->SetTexture(s, nullptr);
                continue;
            }
            d->SetTexture(s, src);
            const float w = std::fabs(bias + taps[i].weight);
            for (float& c : constants[s]) c = w;
            rects[s][0] = taps[i].du * tu;
            rects[s][1] = taps[i].dv * tv;
            rects[s][2] = ue + taps[i].du * tu;
            rects[s][3] = ve + taps[i].dv * tv;
        }
        d->SetPixelShaderConstantF(0, &constants[0][0], 4);
        DrawQuad(0, 0, static_cast<float>(dw), static_cast<float>(dh), 0xFFFFFFFFu, rects);
        // From the second group of four on, quads must add to the sum instead of replacing it.
        d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 1);
    }
    g_PixelShaderMgr.Set(0);
}

// ------------------------------------------------------------------ trail

void PCTrailEffect::SetParam(uint32_t id, float value) {
    if (id != 0) return;
    mf_Opacity = value;
    // Puts the opacity in the alpha byte: 0.5 gives 127, so 0x7F000000. The value should stay
    // within 0 and 1 for the result to fit that byte.
    mul_Colour = static_cast<uint32_t>(static_cast<int32_t>(value * 255.0f)) << 24;
}

float PCTrailEffect::GetParam(uint32_t id) { return id == 0 ? mf_Opacity : 0.0f; }

// Blends the previous finished frame, held in target B, over the present one. That frame already
// contains earlier trails, so they linger over several frames. After a restart one frame is
// skipped, and RenderPostEffects fills B at its end.
void PCTrailEffect::Render() {
    if (mb_Restart) {
        // Target B does not hold a previous frame yet.
        mb_Restart = false;
        return;
    }
    PCScreenMgr& m = *mp_Mgr;
    gfx::Device* d = m.GetDevice();
    m.PrepareScreenPass(false);
    g_PixelShaderMgr.Set(5);
    if (m.GetCurrentTarget()) d->SetRenderTarget(0, m.GetCurrentTarget());
    d->SetTexture(0, m.GetTargetB());
    NoTextures(d, 1);
    SetBlend(d, true, gfx::BLEND_SRCALPHA, gfx::BLEND_INVSRCALPHA);
    d->SetRenderState(gfx::RS_COLORWRITEENABLE, 7);
    m.DrawQuad(0, 0, m.ScreenWidth(), m.ScreenHeight(), mul_Colour, 0, 0, 1, 1);
    d->SetRenderState(gfx::RS_COLORWRITEENABLE, 15);
}

// ------------------------------------------------------------------ rotation blur

uint32_t PCRotationBlurEffect::PassCount(int32_t h) {
    uint32_t k = 0;
    for (uint32_t u = h > 0 ? static_cast<uint32_t>(h) : 0; u; u >>= 1) ++k;
    return std::min(k, 6u);
}

void PCRotationBlurEffect::TakeReferenceAxis() {
    const DisplayRecord* disp = Display(mp_Mgr);
    if (!disp) return;
    const MATH_tdst_Matrix& v = disp->st_Camera.st_ViewMatrix;
    maf_Axis[0] = v.Iz;
    maf_Axis[1] = v.Jz;
    maf_Axis[2] = v.Kz;
}

void PCRotationBlurEffect::SetParam(uint32_t id, float) {
    if (id == 1) TakeReferenceAxis();
}

// Transforms the axis saved after the last blurred frame by the present view matrix and takes its
// x/z and y/z as the screen drift. Pairs of shifted copies are then averaged again and again, with
// the shift halved each time, which smears the picture along that drift.
void PCRotationBlurEffect::Render() {
    PCScreenMgr& m = *mp_Mgr;
    const DisplayRecord* disp = Display(mp_Mgr);
    if (disp && disp->f_FadeValue > 0.0f) return;
    gfx::Device* d = m.GetDevice();
    m.PrepareScreenPass(false);
    MATH_tdst_Vector axis{maf_Axis[0], maf_Axis[1], maf_Axis[2]}, t{0, 0, 1};
    if (disp) MATH_TransformVector(&t, &disp->st_Camera.st_ViewMatrix, &axis);
    // A zero z gives no drift rather than a division by zero.
    const float sx = t.z != 0.0f ? t.x / t.z : 0.0f, sy = t.z != 0.0f ? t.y / t.z : 0.0f;
    const float size = static_cast<float>(PCScreenMgr::kTargetSize);
    const float lx = std::fabs(sx * size * 0.2f) / 2.0f, ly = std::fabs(sy * size * 0.25f) / 2.0f;
    // The cap keeps the float within the range of int32_t; PassCount stops at 6 anyway.
    const uint32_t k = PassCount(static_cast<int32_t>(std::min(std::max(lx, ly), 1.0e6f)));
    // This is the drift length lx or ly as a fraction of the target, with its sign. A drift of 20
    // texels gives five passes with shifts of 20, 10, 5, 2.5 and 1.25 texels.
    float ox = sx * size * 0.2f / (size * 2.0f), oy = sy * size * 0.25f / (size * 2.0f);

    d->SetRenderState(gfx::RS_SRCBLEND, gfx::BLEND_ONE);
    d->SetRenderState(gfx::RS_DESTBLEND, gfx::BLEND_ONE);
    NoTextures(d, 1);
    g_PixelShaderMgr.Set(4);
    for (uint32_t i = 0; i < k; ++i) {
        // Passes alternate so that no target is read while it is written: pass 0 goes from the
        // screen copy to A, pass 1 from A to B, pass 2 from B to A.
        gfx::Texture* src = i == 0 ? m.GetScreenCopy() : ((i - 1) % 2 == 0 ? m.GetTargetA() : m.GetTargetB());
        m.SetTarget(i % 2 == 0 ? m.GetSurfaceA() : m.GetSurfaceB());
        d->SetTexture(0, src);
        d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
        m.DrawQuad(0, 0, size, size, 0x80808080u, -ox, -oy, 1 - ox, 1 - oy);
        d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 1);
        m.DrawQuad(0, 0, size, size, 0x80808080u, ox, oy, 1 + ox, 1 + oy);
        ox /= 2.0f;
        oy /= 2.0f;
    }
    // An odd number of passes ends in A and an even one in B; with none, the unblurred screen copy
    // is drawn.
    gfx::Texture* result = k == 0 ? m.GetScreenCopy() : (k % 2 ? m.GetTargetA() : m.GetTargetB());
    d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
    if (m.GetCurrentTarget()) d->SetRenderTarget(0, m.GetCurrentTarget());
    d->SetTexture(0, result);
    m.DrawQuad(0, 0, m.ScreenWidth(), m.ScreenHeight(), 0xFFFFFFFFu, 0, 0, 1, 1);
    // Stored last, so the next frame measures the turn made since this one.
    TakeReferenceAxis();
}

// ------------------------------------------------------------------ lens

void PCLensEffect::SetParam(uint32_t id, float value) {
    if (id > 10) return;
    maf_Param[id] = value;
    if (id == 8) mb_Flag = value > 0.5f;
    if (id == 9) mul_Opacity = static_cast<uint32_t>(static_cast<int32_t>(value));
    if (id == 10) mb_Wireframe = value > 0.5f;
}

float PCLensEffect::GetParam(uint32_t id) {
    if (id > 10) return 0.0f;
    if (id == 8) return mb_Flag ? 1.0f : 0.0f;
    if (id == 10) return mb_Wireframe ? 1.0f : 0.0f;
    return maf_Param[id];
}

// Needs at least one grid cell, a non-zero exponent and a non-zero low opacity byte; an opacity of
// 256 therefore draws nothing. Render relies on this when it divides by the cell count.
bool PCLensEffect::WouldDraw() const {
    return static_cast<int32_t>(maf_Param[0]) > 0 && maf_Param[5] != 0.0f && (mul_Opacity & 0xFF) != 0;
}

// Draws the screen copy on a grid of N by N cells whose vertices are moved inside a circle while
// their texture coordinates stay regular, and that mismatch bends the picture. p[7] is the share
// of the screen covered: 0.5 with no offset gives a margin of 0.25 on each side.
void PCLensEffect::Render() {
    if (!WouldDraw()) return;
    PCScreenMgr& m = *mp_Mgr;
    gfx::Device* d = m.GetDevice();
    m.PrepareScreenPass(false);
    const float* p = maf_Param;
    const int32_t N = static_cast<int32_t>(p[0]);
    const float n = static_cast<float>(N);
    const float cx = (p[3] + 0.5f) * n, cy = (p[4] + 0.5f) * n, R = p[6] * n;
    const float margin = (1.0f - p[7]) / 2.0f;
    const float ou = margin + p[1], ov = margin + p[2];
    const float W = m.ScreenWidth(), H = m.ScreenHeight();
    const float X0 = W * ou, Y0 = H * ov, SX = W * p[7] / n, SY = H * p[7] / n, t = p[7] / n;

    g_PixelShaderMgr.Set(4);
    if (m.GetCurrentTarget()) d->SetRenderTarget(0, m.GetCurrentTarget());
    d->SetDepthStencilSurface(nullptr);
    d->SetTexture(0, m.GetScreenCopy());
    uint32_t colour = 0;
    if (mb_Wireframe) {
        d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
        d->SetRenderState(gfx::RS_FILLMODE, gfx::FILL_WIREFRAME);
    } else {
        colour = ((mul_Opacity & 0xFF) << 24) | 0xFFFFFFu;
        SetBlend(d, true, gfx::BLEND_SRCALPHA, gfx::BLEND_INVSRCALPHA);
    }
    // Each row of cells is one strip with two vertices per column line: 10 cells need 22 vertices
    // and make 20 triangles.
    const uint32_t V = static_cast<uint32_t>((n + 1.0f) * 2.0f);
    constexpr float kHalfPi = 1.5707963f;
    for (int32_t r = 0; r < N; ++r) {
        PCDynVertexBuffer* ring = Ring(V, sizeof(PCScreenVertex), gfx::FVF_SCREEN);
        auto* v = reinterpret_cast<PCScreenVertex*>(ring->Lock(V));
        uint32_t written = 0;
        for (int32_t c = 0; c <= N && written + 2 <= V; ++c) {
            for (int32_t k = r; k <= r + 1; ++k, ++written) {
                const float dc = static_cast<float>(c) - cx, dk = static_cast<float>(k) - cy;
                const float d2 = dc * dc + dk * dk;
                float gx = static_cast<float>(c), gy = static_cast<float>(k);
                // Vertices on or outside the circle stay put. The strict test also means a zero
                // radius never reaches the division below.
                if (d2 < R * R) {
                    // Maps the distance to an angle from 0 at the centre to a quarter turn at the
                    // rim, where the factor is 1 and the warp meets the still part without a seam.
                    // Halfway out, sin is 0.707, so exponent 2 moves the vertex to half its
                    // distance. The lower clamp keeps pow finite at the centre when the exponent
                    // is negative.
                    const float s = std::clamp(std::sqrt(d2) * kHalfPi / R, 0.0000001f, kHalfPi);
                    const float f = std::pow(std::sin(s), p[5]);
                    gx = cx + f * dc;
                    gy = cy + f * dk;
                }
                PCScreenVertex& out = v[written];
                out.x = X0 + gx * SX;
                out.y = Y0 + gy * SY;
                out.z = 1.0f;
                out.rhw = 1.0f;
                out.colour = colour;
                out.u = ou + static_cast<float>(c) * t;
                out.v = ov + static_cast<float>(k) * t;
            }
        }
        g_Stream.SetVertexFormat(PCSTREAM_SCREEN, ring, nullptr);
        g_RenderStateMgr.Flush();
        ring->Upload();
        d->SetStreamSource(0, ring->mp_Buffer, 0, ring->mul_Stride);
        if (V >= 3) d->DrawPrimitive(gfx::PT_TRIANGLESTRIP, ring->mul_BatchStart, V - 2);
    }
    // Other passes do not set the fill mode, so wireframe must be undone here.
    d->SetRenderState(gfx::RS_FILLMODE, gfx::FILL_SOLID);
    g_BlendState.Invalidate();
}

// ------------------------------------------------------------------ colour diffusion (glow)

PCColorDiffusionEffect::PCColorDiffusionEffect(PCScreenMgr* mgr) : PCPostEffect(mgr) { RestoreDevice(); }

PCColorDiffusionEffect::~PCColorDiffusionEffect() { ReleaseDevice(); }

// Level k is a square of 256 >> k, from 256 down to 8 at level 5. Chain 0 holds the shrinking
// picture and chain 1 is scratch for the blur. Existing levels are skipped, so only missing ones
// are created.
void PCColorDiffusionEffect::RestoreDevice() {
    for (uint32_t chain = 0; chain < 2; ++chain) {
        for (uint32_t k = 0; k < kLevels; ++k) {
            if (mapo_Textures[chain][k]) continue;
            const uint32_t size = 256u >> k;
            mapo_Textures[chain][k] = mp_Mgr->MakeTarget(size, size, &mapo_Surfaces[chain][k]);
        }
    }
}

// Pointers are cleared after release, so the destructor can safely repeat the call that Close has
// already made.
void PCColorDiffusionEffect::ReleaseDevice() {
    for (uint32_t chain = 0; chain < 2; ++chain) {
        for (uint32_t k = 0; k < kLevels; ++k) {
            if (mapo_Surfaces[chain][k]) mapo_Surfaces[chain][k]->Release();
            if (mapo_Textures[chain][k]) mapo_Textures[chain][k]->Release();
            mapo_Surfaces[chain][k] = nullptr;
            mapo_Textures[chain][k] = nullptr;
        }
    }
}

void PCColorDiffusionEffect::SetParam(uint32_t id, float value) {
    switch (id) {
        case 0: mb_WeightByAlpha = value >= 0.5f; break;
        case 4: muc_Byte4 = static_cast<uint8_t>(static_cast<int32_t>(value)); break;
        case 5: muc_Intensity = static_cast<uint8_t>(static_cast<int32_t>(value)); break;
        case 6: mb_Blur = value >= 0.5f; break;
        // The bias goes to FilterPass for both blur directions: 8 gives 8 / 128 / 0.95, about
        // 0.0658 on each tap weight.
        case 8: mf_Bias = value / 128.0f / 0.95f; break;
        default: break;
    }
}

float PCColorDiffusionEffect::GetParam(uint32_t id) {
    switch (id) {
        case 0: return mb_WeightByAlpha ? 1.0f : 0.0f;
        case 4: return muc_Byte4;
        case 5: return muc_Intensity;
        case 6: return mb_Blur ? 1.0f : 0.0f;
        case 7: return mf_Bias * 128.0f * 0.95f;
        default: return 0.0f;
    }
}

// Shrinks the screen copy level by level, optionally blurring each level, then adds all of them to
// the back buffer. Since a level is made from the one before it, a blur carries on into the
// smaller levels and widens the glow.
void PCColorDiffusionEffect::Render() {
    PCScreenMgr& m = *mp_Mgr;
    gfx::Device* d = m.GetDevice();
    if (!mapo_Surfaces[0][0]) return;  // targets refused: nothing to draw with
    m.PrepareScreenPass(false);
    m.SetTarget(mapo_Surfaces[0][0]);
    d->SetTexture(0, m.GetScreenCopy());
    NoTextures(d, 1);
    // Source alpha with ZERO still replaces the target, but scales the colour by its alpha, so
    // areas with low alpha add little glow.
    if (mb_WeightByAlpha)
        SetBlend(d, true, gfx::BLEND_SRCALPHA, gfx::BLEND_ZERO);
    else
        d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
    g_PixelShaderMgr.Set(1);
    m.DrawQuad(0, 0, 256, 256, 0xFF808080u, 0, 0, 1, 1);
    for (uint32_t k = 1; k < kLevels; ++k) {
        const uint32_t size = 256u >> k;
        if (!mapo_Surfaces[0][k]) continue;
        // Blending, textures and shader are set again at every level because FilterPass changes
        // all three.
        d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
        d->SetTexture(0, mapo_Textures[0][k - 1]);
        NoTextures(d, 1);
        m.SetTarget(mapo_Surfaces[0][k]);
        g_PixelShaderMgr.Set(1);
        const float f = static_cast<float>(size);
        m.DrawQuad(0, 0, f, f, 0xFF808080u, 0, 0, 1, 1);
        if (mb_Blur) {
            // Blurs across into chain 1 and then down back into chain 0. Splitting the directions
            // gives a 3 by 3 blur for six samples instead of nine.
            m.FilterPass(mapo_Textures[1][k], size, size, mapo_Textures[0][k], size, size, PC_gast_HorizontalTaps, 3,
                         mf_Bias, 1, 1);
            m.FilterPass(mapo_Textures[0][k], size, size, mapo_Textures[1][k], size, size, PC_gast_VerticalTaps, 3,
                         mf_Bias, 1, 1);
        }
    }
    if (m.GetCurrentTarget()) d->SetRenderTarget(0, m.GetCurrentTarget());
    // Must come after the loop, since FilterPass writes its weights to the same constant
    // registers.
    const float i = static_cast<float>(muc_Intensity) / 255.0f;
    const float c0[4] = {i, i, i, i};
    d->SetPixelShaderConstantF(0, c0, 1);
    g_PixelShaderMgr.Set(9);
    SetBlend(d, true, gfx::BLEND_ONE, gfx::BLEND_ONE);
    const float rects[4][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    for (uint32_t pair = 0; pair < 3; ++pair) {
        // Adds two levels per draw: 5 and 4, then 3 and 2, then 1 and 0.
        const uint32_t hi = 5 - 2 * pair, lo = 4 - 2 * pair;
        d->SetTexture(0, mapo_Textures[0][hi]);
        d->SetTexture(1, mapo_Textures[0][lo]);
        m.DrawQuad(0, 0, m.ScreenWidth(), m.ScreenHeight(), 0xFF808080u, rects);
    }
    d->SetTexture(1, nullptr);
    g_PixelShaderMgr.Set(0);
}

// ------------------------------------------------------------------ soft focus

void PCSoftFocusEffect::Render() {
    PCScreenMgr& m = *mp_Mgr;
    gfx::Device* d = m.GetDevice();
    m.PrepareScreenPass(false);
    m.SetTarget(m.GetSurfaceA());
    d->SetTexture(0, m.GetScreenCopy());
    NoTextures(d, 1);
    d->SetRenderState(gfx::RS_ALPHABLENDENABLE, 0);
    g_PixelShaderMgr.Set(1);
    m.DrawQuad(0, 0, 512, 512, 0x80808080u, 0, 0, 1, 1);
    m.SetTarget(m.GetSurfaceB());
    d->SetTexture(0, m.GetTargetA());
    // One texel row and column past the quarter: the filters and the final
    // stretch read half a texel beyond it, which would otherwise be texels
    // never drawn.
    constexpr float kEdge = 257.0f / 256.0f;
    m.DrawQuad(0, 0, 257, 257, 0x80808080u, 0, 0, kEdge, kEdge);
    // The used part is half of B here and a quarter of A in the next call, so both step by 1/512
    // per tap.
    m.FilterPass(m.GetTargetA(), 128, 128, m.GetTargetB(), 256, 256, PC_gast_SoftFocusTaps, 3, 0.0f, 0.5f, 0.5f);
    m.FilterPass(m.GetTargetB(), 256, 256, m.GetTargetA(), 128, 128, PC_gast_SoftFocusTaps, 3, 0.0f, 0.25f, 0.25f);
    if (m.GetCurrentTarget()) d->SetRenderTarget(0, m.GetCurrentTarget());
    d->SetTexture(0, m.GetTargetB());
    NoTextures(d, 1);
    SetBlend(d, true, gfx::BLEND_SRCALPHA, gfx::BLEND_INVSRCALPHA);
    g_PixelShaderMgr.Set(4);
    // Alpha 0x68 is 104 of 255, about 0.41, so the sharp frame stays dominant. The coordinates
    // stop at 0.5 because the result fills just that corner of B.
    m.DrawQuad(0, 0, m.ScreenWidth(), m.ScreenHeight(), 0x68FFFFFFu, 0, 0, 0.5f, 0.5f);
}

// ------------------------------------------------------------------ entries

void PCScreenMgr_Init(gfx::Device* device, DisplayRecord* display) { g_ScreenMgr.Init(device, display); }
void PCScreenMgr_Close() { g_ScreenMgr.Close(); }
void PCScreenMgr_OnDeviceLost() { g_ScreenMgr.OnDeviceLost(); }
void PCScreenMgr_OnDeviceReset() { g_ScreenMgr.OnDeviceReset(); }
void PCScreenMgr_RenderPostEffects() { g_ScreenMgr.RenderPostEffects(); }

void PCPostFX_Enable(uint32_t slot, bool on) { g_ScreenMgr.EnablePostEffect(slot, on); }

// Enables first, so what switching on resets happens before the new value arrives. The parameter
// is stored even when the effect is being switched off.
void PCPostFX_EnableAndSet(uint32_t slot, bool on, uint32_t id, float value) {
    g_ScreenMgr.EnablePostEffect(slot, on);
    if (PCPostEffect* e = g_ScreenMgr.GetEffect(slot)) e->SetParam(id, value);
}

void PCPostFX_SetParam(uint32_t slot, uint32_t id, float value) {
    if (PCPostEffect* e = g_ScreenMgr.GetEffect(slot)) e->SetParam(id, value);
}

// An empty slot gives 0, which cannot be told from a parameter that is really 0.
float PCPostFX_GetParam(uint32_t slot, uint32_t id) {
    PCPostEffect* e = g_ScreenMgr.GetEffect(slot);
    return e ? e->GetParam(id) : 0.0f;
}

bool PCPostFX_IsEnabled(uint32_t slot) {
    // The range is tested before the bit is looked up, since a slot past the end has no bit; it
    // counts as disabled.
    if (slot >= PCScreenMgr::kSlots) {
        PC_DebugPrintf("invalid bitset<N> position\n");
        return false;
    }
    return g_ScreenMgr.IsEnabled(slot);
}
