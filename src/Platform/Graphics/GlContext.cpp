/*
 * Makes and wraps OpenGL 3.3 core contexts. The headless path takes the one EGL display that
 * Display sets up on first use, picks a configuration and returns an EglContext already current on
 * the calling thread; the window path sets SDL's attributes and then makes an SdlContext on the
 * caller's window. Both return null and fill the reason on failure. From then on callers see only
 * the GlContext interface, whose window calls do nothing in the EGL class.
 */
#include "Platform/Graphics/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace gfx {
namespace {

// Finds a whole name in a space-separated list. strstr alone would also match part of a longer
// name, so a hit must start the list or follow a space, and end at a space or the terminator:
// EGL_foo in "EGL_foo_bar EGL_foo" is found at the second word. A null list has no extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// One EGL display for the process: displays are shared by every context made
// on them and never terminated, since terminating would end all of them.
struct EglDisplayState {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool surfaceless = false;
    std::string why;
};

// Sets the display up on the first call and returns the same state on each later one, also when
// that first try failed; call_once lets several threads arrive together. The default display is
// tried only when the surfaceless platform cannot be had or initialised.
EglDisplayState& Display() {
    static EglDisplayState state;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        auto get_platform_display =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLint major = 0, minor = 0;
        if (get_platform_display && HasExtension(client, "EGL_MESA_platform_surfaceless")) {
            EGLDisplay d = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
                state.display = d;
                state.surfaceless = true;
                return;
            }
        }
        EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
            state.display = d;
            return;
        }
        state.why = "no EGL display";
    });
    return state;
}

class EglContext final : public GlContext {
public:
    EglContext(EGLDisplay display, EGLContext context, EGLSurface surface)
        : display_(display), context_(context), surface_(surface) {}
    // Unbinds the context first if it is current on this thread, since EGL puts off destroying a
    // context that is still current.
    ~EglContext() override {
        if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
        eglDestroyContext(display_, context_);
        eglReleaseThread();
    }
    bool MakeCurrent() override { return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE; }
    void Release() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    void Swap() override {}
    void SetSwapInterval(int) override {}
    bool Windowed() const override { return false; }
    void DrawableSize(int& width, int& height) const override { width = height = 0; }
    void SetGamma(const uint16_t*, const uint16_t*, const uint16_t*) override {}

private:
    EGLDisplay display_;
    EGLContext context_;
    EGLSurface surface_;
};

// Borrows the window and owns only the GL context: the destructor deletes the context and leaves
// the window to its owner.
class SdlContext final : public GlContext {
public:
    SdlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~SdlContext() override {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
    void Release() override { SDL_GL_MakeCurrent(window_, nullptr); }
    void Swap() override { SDL_GL_SwapWindow(window_); }
    void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }
    bool Windowed() const override { return true; }
    void DrawableSize(int& width, int& height) const override { SDL_GL_GetDrawableSize(window_, &width, &height); }
    void SetGamma(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override {
        SDL_SetWindowGammaRamp(window_, red, green, blue);
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

std::unique_ptr<GlContext> CreateHeadlessContext(std::string& why) {
    EglDisplayState& st = Display();
    if (st.display == EGL_NO_DISPLAY) {
        why = st.why;
        return nullptr;
    }
    // EGL keeps the bound API per thread, so it is set on each call and before the context is
    // created.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        why = "EGL has no desktop OpenGL";
        return nullptr;
    }
    const char* ext = eglQueryString(st.display, EGL_EXTENSIONS);
    // Drawing without a surface needs both the surfaceless display and the context extension. If
    // either is absent, the configuration must support pbuffers, and a 16 by 16 one is made below
    // just to have something to bind.
    bool surfaceless_ok = st.surfaceless && HasExtension(ext, "EGL_KHR_surfaceless_context");
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE, surfaceless_ok ? 0 : EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(st.display, config_attribs, &config, 1, &count) || count < 1) {
        why = "no EGL configuration for OpenGL";
        return nullptr;
    }
    const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
    EGLContext context = eglCreateContext(st.display, config, EGL_NO_CONTEXT, context_attribs);
    if (context == EGL_NO_CONTEXT) {
        why = "no OpenGL 3.3 core context";
        return nullptr;
    }
    EGLSurface surface = EGL_NO_SURFACE;
    if (!surfaceless_ok) {
        const EGLint pbuffer_attribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        surface = eglCreatePbufferSurface(st.display, config, pbuffer_attribs);
        if (surface == EGL_NO_SURFACE) {
            eglDestroyContext(st.display, context);
            why = "no EGL pbuffer";
            return nullptr;
        }
    }
    // From here the EglContext owns context and surface, so a failure to make it current frees
    // both on return.
    auto ctx = std::make_unique<EglContext>(st.display, context, surface);
    if (!ctx->MakeCurrent()) {
        why = "the context cannot be made current";
        return nullptr;
    }
    return ctx;
}

std::unique_ptr<GlContext> CreateWindowContext(void* sdl_window, std::string& why) {
    auto* window = static_cast<SDL_Window*>(sdl_window);
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        why = "the window cannot take OpenGL";
        return nullptr;
    }
    // SDL reads these attributes when it creates the context, so they have to come first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        why = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlContext>(window, context);
}

void* GetGlProc(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

}  // namespace gfx
