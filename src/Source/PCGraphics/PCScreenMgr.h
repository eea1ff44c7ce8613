#pragma once
// The post pass of the renderer: the render targets that the screen effects
// share (a 512 x 512 copy of the back buffer and two work targets), a screen
// quad with four texture stages, a multi-tap filter, and 25 effect slots with
// a 25-bit set of enabled slots. After the world is drawn the enabled and
// allowed effects run in slot order over the back buffer. Main thread (the
// holder of the device's context).

#include <cstdint>

#include "Platform/Graphics/GfxDevice.h"

struct DisplayRecord;
class PCScreenMgr;

class PCPostEffect {
public:
    explicit PCPostEffect(PCScreenMgr* mgr) : mp_Mgr(mgr) {}
    virtual ~PCPostEffect() = default;
    PCPostEffect(const PCPostEffect&) = delete;
    PCPostEffect& operator=(const PCPostEffect&) = delete;

    virtual void SetParam(uint32_t, float) {}
    virtual float GetParam(uint32_t) { return 0.0f; }
    virtual void Render() = 0;
    virtual void RestoreDevice() = 0;
    virtual void ReleaseDevice() = 0;

protected:
    PCScreenMgr* mp_Mgr;
};

class PCNullPostEffect : public PCPostEffect {
public:
    using PCPostEffect::PCPostEffect;
    void Render() override {}
    void RestoreDevice() override {}
    void ReleaseDevice() override {}
};

// Blends the previous frame (kept in target B) over this one.
class PCTrailEffect : public PCPostEffect {
public:
    using PCPostEffect::PCPostEffect;
    void SetParam(uint32_t id, float value) override;
    float GetParam(uint32_t id) override;
    void Render() override;
    void RestoreDevice() override {}
    void ReleaseDevice() override {}
    void Restart() { mb_Restart = true; }

private:
    float mf_Opacity = 0.0f;
    uint32_t mul_Colour = 0;  // black, alpha = opacity x 255
    bool mb_Restart = false;
};

// Blurs the frame along the camera's turn since the last frame.
class PCRotationBlurEffect : public PCPostEffect {
public:
    using PCPostEffect::PCPostEffect;
    void SetParam(uint32_t id, float value) override;
    void Render() override;
    void RestoreDevice() override {}
    void ReleaseDevice() override {}
    // The passes of a blur of h target pixels: its significant bits, at most 6.
    static uint32_t PassCount(int32_t h);

private:
    void TakeReferenceAxis();
    float maf_Axis[3] = {0.0f, 0.0f, 1.0f};
};

// Magnifies the screen around a centre through a displaced grid.
class PCLensEffect : public PCPostEffect {
public:
    using PCPostEffect::PCPostEffect;
    void SetParam(uint32_t id, float value) override;
    float GetParam(uint32_t id) override;
    void Render() override;
    void RestoreDevice() override {}
    void ReleaseDevice() override {}
    // True when a render would draw (grid, curve and opacity all non-zero).
    bool WouldDraw() const;

private:
    float maf_Param[11] = {20.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f};
    uint32_t mul_Opacity = 0;  // low 8 bits: the alpha
    bool mb_Flag = false, mb_Wireframe = false;
};

// The glow: the frame weighted by its alpha (the glow mask), shrunk level by
// level, blurred, and added back.
class PCColorDiffusionEffect : public PCPostEffect {
public:
    static constexpr uint32_t kLevels = 6;
    explicit PCColorDiffusionEffect(PCScreenMgr* mgr);
    ~PCColorDiffusionEffect() override;
    void SetParam(uint32_t id, float value) override;
    float GetParam(uint32_t id) override;
    void Render() override;
    void RestoreDevice() override;
    void ReleaseDevice() override;

    gfx::Texture* GetChain(uint32_t chain, uint32_t level) const { return mapo_Textures[chain][level]; }

private:
    bool mb_WeightByAlpha = true;
    uint8_t muc_Byte4 = 6;
    uint8_t muc_Intensity = 128;
    bool mb_Blur = true;
    float mf_Bias = 0.03125f;
    gfx::Texture* mapo_Textures[2][kLevels] = {};
    gfx::Surface* mapo_Surfaces[2][kLevels] = {};
};

// A soft copy of the frame blended over it.
class PCSoftFocusEffect : public PCPostEffect {
public:
    using PCPostEffect::PCPostEffect;
    void Render() override;
    void RestoreDevice() override {}
    void ReleaseDevice() override {}
};

// One filter tap: weight and offsets in source texels.
struct PCFilterTap {
    float weight, du, dv;
};

class PCScreenMgr {
public:
    static constexpr uint32_t kSlots = 25;
    static constexpr uint32_t kTargetSize = 512;

    PCScreenMgr() = default;
    ~PCScreenMgr();
    PCScreenMgr(const PCScreenMgr&) = delete;
    PCScreenMgr& operator=(const PCScreenMgr&) = delete;

    // Creates the targets and the slots, once; slots 21 and 22 start on.
    void Init(gfx::Device* device, DisplayRecord* display);
    // Destroys the effects and releases the targets.
    void Close();
    void OnDeviceLost();
    void OnDeviceReset();
    void CreateTargets();
    void ReleaseTargets();

    // Slot 21 is never switched here (only its option word turns the glow
    // off); slot 1 switched on restarts the trail; slot 4 takes a new
    // reference axis either way. Slots of 25 or more are ignored.
    void EnablePostEffect(uint32_t slot, bool on);
    bool IsEnabled(uint32_t slot) const { return slot < kSlots && ((mul_Enabled >> slot) & 1); }
    PCPostEffect* GetEffect(uint32_t slot) const { return slot < kSlots ? mapo_Effects[slot] : nullptr; }

    // The post pass of a frame.
    void RenderPostEffects();
    // One screen rectangle; colour with red in the low byte, and a texture
    // rectangle (left, top, right, bottom) for each of the four stages.
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, const float rects[4][4]);
    // DrawQuad with stage 0's rectangle and (0, 0, 1, 1) on stages 1-3.
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, float l, float t, float r, float b);
    void FilterPass(gfx::Texture* dst, uint32_t dw, uint32_t dh, gfx::Texture* src, uint32_t sw, uint32_t sh,
                    const PCFilterTap* taps, uint32_t count, float bias, float ue, float ve);
    // The frame's copy (once a frame unless forced) and the screen-pass states.
    void PrepareScreenPass(bool force);
    void CopyBackBuffer(gfx::Surface* surface);

    bool IsInitialised() const { return muc_Initialised != 0; }
    gfx::Device* GetDevice() const { return mp_Device; }
    DisplayRecord* GetDisplay() const { return mp_Display; }
    gfx::Surface* GetCurrentTarget() const { return mp_CurrentTarget; }
    gfx::Texture* GetScreenCopy() const { return mp_ScreenCopy; }
    gfx::Surface* GetScreenCopySurface() const { return mp_ScreenCopySurface; }
    gfx::Texture* GetTargetA() const { return mp_TargetA; }
    gfx::Texture* GetTargetB() const { return mp_TargetB; }
    gfx::Surface* GetSurfaceA() const { return mp_SurfaceA; }
    gfx::Surface* GetSurfaceB() const { return mp_SurfaceB; }
    uint32_t GetEnabledSet() const { return mul_Enabled; }
    // Render target 0 and no depth surface.
    void SetTarget(gfx::Surface* surface);
    // The back buffer's size.
    float ScreenWidth() const;
    float ScreenHeight() const;

    // A render-target texture of the renderer's target format (null when
    // refused) and its level-0 surface.
    gfx::Texture* MakeTarget(uint32_t w, uint32_t h, gfx::Surface** surface);

private:
    uint8_t muc_Initialised = 0;
    uint32_t mul_CopyPending = 0;
    gfx::Device* mp_Device = nullptr;
    DisplayRecord* mp_Display = nullptr;
    PCPostEffect* mapo_Effects[kSlots] = {};
    uint32_t mul_Enabled = 0;
    gfx::Surface* mp_CurrentTarget = nullptr;
    gfx::Texture* mp_ScreenCopy = nullptr;
    gfx::Surface* mp_ScreenCopySurface = nullptr;
    gfx::Texture* mp_TargetA = nullptr;
    gfx::Texture* mp_TargetB = nullptr;
    gfx::Surface* mp_SurfaceA = nullptr;
    gfx::Surface* mp_SurfaceB = nullptr;
    uint32_t mul_TargetWidth = kTargetSize, mul_TargetHeight = kTargetSize;
};

extern PCScreenMgr g_ScreenMgr;

extern const PCFilterTap PC_gast_SoftFocusTaps[3];
extern const PCFilterTap PC_gast_HorizontalTaps[3];
extern const PCFilterTap PC_gast_VerticalTaps[3];

// ---- the renderer's calls
void PCScreenMgr_Init(gfx::Device* device, DisplayRecord* display);
void PCScreenMgr_Close();
void PCScreenMgr_OnDeviceLost();
void PCScreenMgr_OnDeviceReset();
void PCScreenMgr_RenderPostEffects();

// ---- the effects' callers (graphic effects and script functions)
void PCPostFX_Enable(uint32_t slot, bool on);
void PCPostFX_EnableAndSet(uint32_t slot, bool on, uint32_t id, float value);
void PCPostFX_SetParam(uint32_t slot, uint32_t id, float value);
float PCPostFX_GetParam(uint32_t slot, uint32_t id);
bool PCPostFX_IsEnabled(uint32_t slot);
