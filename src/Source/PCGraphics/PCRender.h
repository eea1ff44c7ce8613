#pragma once
// The renderer's device: chosen, created and described at start-up, reset
// after a mode change or a lost device, and destroyed at close; with it the
// gamma ramp, the kept back buffer and depth surface, the saved viewport and
// the screenshots. One global object. Main thread (a screenshot asked on
// another thread is taken by the context holder after its next present).
//
// Without a device (creation failed) every operation does nothing and the
// game runs on.

#include <cstdint>

#include "Platform/Graphics/GfxDevice.h"

struct DisplayRecord;
class PCDynVertexBuffer;

class PCRender {
public:
    PCRender();
    PCRender(const PCRender&) = delete;
    PCRender& operator=(const PCRender&) = delete;

    // 0, or E_FAIL (0x80004005) when no device could be had.
    int32_t Create(void* window, DisplayRecord* display);
    void Destroy();
    // Resets with the current presentation parameters and rebuilds every
    // manager's device resources.
    void ResetDevice();
    // After every flip: true when the device was lost, and has been reset.
    bool CheckDeviceLost();
    // Applies a changed video mode of the settings; 0 when nothing changed.
    int32_t ApplyWindowStyle();
    void SetGammaRamp(float gamma);
    // Writes the last presented picture as the next free ScreenshotNNNN.BMP
    // of the current folder.
    void SaveBackBufferToFile();
    void RestoreBackBuffer();
    // With a viewport: remembered when `remember` is set, then set. Without:
    // the remembered one is set.
    void SetViewport(const gfx::Viewport* viewport, bool remember);
    // Flag bits: 0 colour, 1 depth and stencil, 2 alpha; 0 and 2 together
    // clear the target, either alone fills only its channels.
    void ClearTargets(uint32_t flags, uint32_t colour, float z, uint32_t stencil);

    gfx::Device* GetDevice() const { return mp_Device; }
    uint32_t GetBackBufferFormat() const { return m_Params.format; }
    uint32_t GetWidth() const { return m_Params.width; }
    uint32_t GetHeight() const { return m_Params.height; }
    uint32_t GetBehaviourFlags() const { return mul_BehaviourFlags; }
    uint32_t GetAdapter() const { return mul_Adapter; }
    float GetGamma() const { return mf_Gamma; }
    const gfx::PresentParams& GetPresentParams() const { return m_Params; }

private:
    void LogDeviceInformation();
    bool CheckCapabilities();
    void SetDefaultStates();
    void KeepTargets();
    void ReleaseTargets();

    gfx::Caps m_Caps;
    gfx::System* mp_System = nullptr;
    gfx::Device* mp_Device = nullptr;
    gfx::Surface* mp_BackBuffer = nullptr;
    gfx::Surface* mp_DepthSurface = nullptr;
    void* mh_Window = nullptr;
    int32_t ml_FullScreen = 0;
    gfx::PresentParams m_Params;
    gfx::Viewport m_Viewport;
    float mf_Gamma = 0.0f;
    int32_t ml_BitDepth = 0;
    PCDynVertexBuffer* mp_VertexBuffer = nullptr;
    uint32_t mul_BehaviourFlags = 0;
    uint32_t mul_Adapter = 0;
    gfx::VertexBuffer* mp_FillQuad = nullptr;  // the four corners of ClearTargets' fills
};

extern PCRender g_PCRender;

// ---- driver slots 2 and 3
int32_t Xbox_l_Init(void* window, DisplayRecord* display);
int32_t Xbox_l_Close(DisplayRecord* display);

// ---- entries of the other renderer parts and of the settings
bool PCRender_HasDevice();
uint32_t PCRender_GetBackBufferFormat();
void PCRender_SetGammaRamp(float gamma);
int PCRender_ApplyWindowStyle();
bool PCRender_CheckDeviceLost();
void PCRender_SetViewport(const gfx::Viewport* viewport, bool remember);
void PCRender_RestoreBackBuffer();
void PCGraphics_TakeScreenshot();
uint32_t PCGraphics_GetScreenWidth();
uint32_t PCGraphics_GetScreenHeight();
