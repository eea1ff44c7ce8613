#pragma once
// GL 3.3 core contexts: EGL without a display (the surfaceless platform, or
// a small pbuffer where that is missing), SDL2 on a GL-capable window. A
// context is current on at most one thread; Release on that thread, then
// MakeCurrent on another, hands it over.

#include <memory>
#include <string>

namespace gfx {

class GlContext {
public:
    virtual ~GlContext() = default;
    // Makes the context current on the calling thread.
    virtual bool MakeCurrent() = 0;
    // Leaves no context current on the calling thread.
    virtual void Release() = 0;
    // Shows the window's default framebuffer (nothing when headless).
    virtual void Swap() = 0;
    virtual void SetSwapInterval(int interval) = 0;
    virtual bool Windowed() const = 0;
    // Client size of the window (0 when headless).
    virtual void DrawableSize(int& width, int& height) const = 0;
    // Gamma ramp of the window: 256 entries per channel.
    virtual void SetGamma(const uint16_t* red, const uint16_t* green, const uint16_t* blue) = 0;
};

// Null with the reason when no context can be had (no EGL, no driver).
std::unique_ptr<GlContext> CreateHeadlessContext(std::string& why);
// `sdl_window` is an SDL_Window made with SDL_WINDOW_OPENGL.
std::unique_ptr<GlContext> CreateWindowContext(void* sdl_window, std::string& why);

// Looks up a GL entry point of the current context.
void* GetGlProc(const char* name);

}  // namespace gfx
