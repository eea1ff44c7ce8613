#pragma once
// The graphics device: the operations the renderer draws with, over OpenGL 3.3
// core (an SDL2 context on a window, EGL without a display). Every object is
// reference counted: a create call hands out one reference, AddRef takes
// another, Release drops one and destroys the object at zero.
//
// Threads. The GL context is current on one thread at a time, the holder
// (the thread that created the device, until it hands the context over with
// ReleaseContext and another thread takes it with AcquireContext). Entry
// points marked "thread safe" may be called from any thread: they work on the
// resource's system-memory copy only and queue its GL work, which the holder
// performs before the resource is next used. Every other entry point belongs
// to the holder; called from another thread it returns D3DERR_INVALIDCALL and
// does nothing.
//
// Orientation. Row 0 of every texture, surface, read-back and image is the
// top row; pixel centres lie on integer coordinates; front faces are
// clockwise on screen; depth runs from 0 (near) to 1 (far).
//
// Bad arguments (a level that does not exist, a lock or a draw past the end
// of a resource, an unknown state) return D3DERR_INVALIDCALL and never touch
// memory outside the resource.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Graphics/GfxTypes.h"

namespace gfx {

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float min_z = 0.0f, max_z = 1.0f;
};

struct LockedRect {
    int32_t pitch = 0;  // bytes from one row (of blocks, for DXT) to the next
    void* bits = nullptr;
};

struct SurfaceDesc {
    uint32_t format = FMT_UNKNOWN;
    uint32_t usage = 0;
    uint32_t pool = POOL_DEFAULT;
    uint32_t width = 0, height = 0;
};

struct BufferDesc {
    uint32_t length = 0;  // bytes
    uint32_t usage = 0;
    uint32_t pool = POOL_DEFAULT;
    uint32_t fvf = 0;     // vertex buffers: the format word given at creation
    uint32_t format = 0;  // index buffers: FMT_INDEX16
};

// 256 entries per channel, 0..65535.
struct GammaRamp {
    uint16_t red[256], green[256], blue[256];
};

struct PresentParams {
    uint32_t width = 0, height = 0;
    uint32_t format = FMT_A8R8G8B8;  // FMT_A8R8G8B8 or FMT_R5G6B5
    uint32_t interval = PRESENT_INTERVAL_DEFAULT;
    bool windowed = true;
    // The window (a plat::WindowHandle made GL-capable by the window layer);
    // null makes a headless device whose front image stays in memory.
    void* window = nullptr;
};

struct Caps {
    uint32_t max_texture_width = 0, max_texture_height = 0;
    uint32_t max_simultaneous_textures = 0;
    uint32_t max_texture_blend_stages = 0;
    uint32_t max_primitive_count = 0;
    uint32_t max_vertex_index = 0;
    uint32_t max_streams = 0;
    uint32_t max_stream_stride = 0;
    uint32_t vertex_shader_version = 0;  // 0xFFFE0101: vertex shaders 1.1
    uint32_t max_vertex_shader_const = 0;
    uint32_t pixel_shader_version = 0;   // 0xFFFF0101: pixel shaders 1.1
    float max_point_size = 0.0f;
};

constexpr uint32_t ShaderMajor(uint32_t version) { return (version >> 8) & 0xFF; }
constexpr uint32_t ShaderMinor(uint32_t version) { return version & 0xFF; }

struct AdapterIdentifier {
    std::string driver;       // the GL vendor string
    std::string description;  // the GL renderer string
    uint64_t driver_version = 0;  // four 16-bit parts, high part first
    uint32_t vendor_id = 0;   // PCI ids where the system gives them, else 0
    uint32_t device_id = 0;
};

// ---------------------------------------------------------------- objects
class Object {
public:
    // Thread safe.
    uint32_t AddRef();
    // Thread safe. Returns the references left; the object is gone at 0.
    uint32_t Release();

protected:
    Object() = default;
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

private:
    std::atomic<uint32_t> refs_{1};
};

// A two-dimensional image: a level of a texture, the back buffer, a
// depth-stencil surface or an offscreen plain surface.
class Surface : public Object {
public:
    virtual SurfaceDesc GetDesc() const = 0;
    // Surfaces of the system-memory and scratch pools, of the managed pool
    // and levels of lockable textures. The rectangle (null: all) must lie
    // inside the surface; DXT rectangles on block boundaries. Thread safe.
    virtual Result LockRect(LockedRect& out, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect() = 0;
};

class Texture : public Object {
public:
    virtual uint32_t GetLevelCount() const = 0;
    // Thread safe.
    virtual Result GetLevelDesc(uint32_t level, SurfaceDesc& out) const = 0;
    // A new reference to the surface of a level. Thread safe.
    virtual Result GetSurfaceLevel(uint32_t level, Surface** out) = 0;
    // Locks a level (see Surface::LockRect); an unlock marks the locked
    // rectangle dirty, for UpdateTexture and for the drawn copy. Thread safe.
    virtual Result LockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
    // Marks a rectangle of level 0 (null: everything) to be copied by the next
    // UpdateTexture. Thread safe.
    virtual Result AddDirtyRect(const Rect* rect) = 0;
};

class VertexBuffer : public Object {
public:
    virtual BufferDesc GetDesc() const = 0;
    // Locks `size` bytes from `offset` (size 0: to the end). LOCK_DISCARD on
    // a dynamic buffer starts a new buffer; LOCK_NOOVERWRITE promises not to
    // touch data a queued draw uses. Thread safe.
    virtual Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
};

class IndexBuffer : public Object {
public:
    virtual BufferDesc GetDesc() const = 0;
    // As VertexBuffer::Lock. Thread safe.
    virtual Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) = 0;
    virtual Result Unlock() = 0;
};

class VertexDeclaration : public Object {};
class VertexShader : public Object {};
class PixelShader : public Object {};

class Query : public Object {
public:
    // ISSUE_BEGIN or ISSUE_END. Holder only.
    virtual Result Issue(uint32_t flags) = 0;
    // S_OK with the count of samples that passed (a uint32_t) written to
    // `data`. A query ended in the frame in progress answers S_FALSE while
    // its answer is not ready (never waits, whatever the flags); one ended
    // before the last Present always answers, waiting for the GPU if need be.
    // Holder only.
    virtual Result GetData(void* data, uint32_t size, uint32_t flags) = 0;
};

// Why a shader text was refused: "line N: reason".
struct ShaderError {
    std::string message;
};

// ---------------------------------------------------------------- device
class Device : public Object {
public:
    // ---- context ownership
    // Releases the context from the calling thread (the holder). Another
    // thread may then take it. Thread safe.
    virtual Result ReleaseContext() = 0;
    // Makes the context current on the calling thread, which becomes the
    // holder; fails while another thread holds it. Performs queued GL work.
    // Thread safe.
    virtual Result AcquireContext() = 0;
    // True when the calling thread holds the context. Thread safe.
    virtual bool HoldsContext() const = 0;

    // ---- device state
    // S_OK, or D3DERR_DEVICENOTRESET once after the lost-device seam is set.
    virtual Result TestCooperativeLevel() = 0;
    // Recreates the back buffer with new parameters; resources survive.
    virtual Result Reset(const PresentParams& params) = 0;
    virtual Result GetDeviceCaps(Caps& out) const = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // Shows the back buffer (copied to the window, or kept as the front image
    // when headless) and swaps.
    virtual Result Present() = 0;
    // Copies the last presented image into an A8R8G8B8 system-memory or
    // scratch surface at least as large as the back buffer (at its top left).
    virtual Result GetFrontBufferData(Surface* dest) = 0;
    // The ramp goes to the window; headless it is only kept. Holder only.
    virtual void SetGammaRamp(const GammaRamp& ramp) = 0;
    virtual void GetGammaRamp(GammaRamp& out) const = 0;

    // ---- targets and viewport
    // A new reference to the back buffer (format of the parameters).
    virtual Result GetBackBuffer(Surface** out) = 0;
    // A new reference to the automatic D24S8 depth-stencil surface.
    virtual Result GetDepthStencilSurface(Surface** out) = 0;
    // Render target 0 (the only one): a render-target surface or the back
    // buffer. Resets the viewport to the whole target.
    virtual Result SetRenderTarget(uint32_t index, Surface* target) = 0;
    virtual Result GetRenderTarget(uint32_t index, Surface** out) = 0;
    // Null: no depth-stencil surface.
    virtual Result SetDepthStencilSurface(Surface* surface) = 0;
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Result GetViewport(Viewport& out) const = 0;
    // Clears the current viewport (or the given rectangles inside it):
    // CLEAR_TARGET with `colour` (A8R8G8B8), CLEAR_ZBUFFER with z, CLEAR_STENCIL.
    virtual Result Clear(uint32_t rect_count, const Rect* rects, uint32_t flags, uint32_t colour,
                         float z, uint32_t stencil) = 0;

    // ---- states (numbers of GfxTypes.h; unknown states are INVALIDCALL)
    virtual Result SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual Result GetRenderState(uint32_t state, uint32_t& value) const = 0;
    virtual Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) = 0;
    virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;

    // ---- resources (thread safe: GL objects are made by the holder at first use)
    // Formats 21 to 26 and DXT1/3/5 (DXT sizes multiples of 4); levels 0
    // means the full chain. USAGE_RENDERTARGET: default pool, one level,
    // formats 21 to 23.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 uint32_t format, uint32_t pool, Texture** out) = 0;
    // A render-target surface (formats 21 to 23).
    virtual Result CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format,
                                      Surface** out) = 0;
    // A plain surface of the system-memory or scratch pool, for read-backs.
    virtual Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                              uint32_t pool, Surface** out) = 0;
    virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                      VertexBuffer** out) = 0;
    // FMT_INDEX16 only.
    virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format,
                                     uint32_t pool, IndexBuffer** out) = 0;
    // Elements of at most two streams, ended by DECL_END.
    virtual Result CreateVertexDeclaration(const VertexElement* elements,
                                           VertexDeclaration** out) = 0;
    // Translates a vs_1_1 or ps.1.1 assembly text. On a text it cannot take,
    // D3DERR_INVALIDCALL with the reason and line in `error` (may be null).
    virtual Result CreateVertexShader(std::string_view text, VertexShader** out,
                                      ShaderError* error) = 0;
    virtual Result CreatePixelShader(std::string_view text, PixelShader** out,
                                     ShaderError* error) = 0;
    // QUERYTYPE_OCCLUSION only (D3DERR_NOTAVAILABLE for others).
    virtual Result CreateQuery(uint32_t type, Query** out) = 0;
    // Copies the dirty rectangles of every level of a system-memory texture
    // into a default-pool texture of the same format, size and level count
    // (or fewer levels: the first ones). Thread safe.
    virtual Result UpdateTexture(Texture* source, Texture* dest) = 0;
    // Copies a rectangle (null: all) of a render target, the back buffer or
    // a render-target texture level into another, scaled, with TEXF_POINT or
    // TEXF_LINEAR. Holder only.
    virtual Result StretchRect(Surface* source, const Rect* source_rect, Surface* dest,
                               const Rect* dest_rect, uint32_t filter) = 0;

    // ---- streams and shaders
    virtual Result SetVertexDeclaration(VertexDeclaration* declaration) = 0;
    // Selects the declaration that a fixed-function format word describes.
    virtual Result SetFVF(uint32_t fvf) = 0;
    virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                   uint32_t stride) = 0;
    virtual Result SetIndices(IndexBuffer* buffer) = 0;
    // Null: no shader (pre-transformed vertices never run one).
    virtual Result SetVertexShader(VertexShader* shader) = 0;
    // Null: the texture stages, emulated.
    virtual Result SetPixelShader(PixelShader* shader) = 0;
    // Registers 0-255 (vertex) and 0-7 (pixel), four floats each.
    virtual Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
    virtual Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;

    // ---- drawing
    virtual Result DrawPrimitive(uint32_t type, uint32_t start_vertex, uint32_t primitive_count) = 0;
    // 16-bit indices; every index is offset by `base_vertex`.
    virtual Result DrawIndexedPrimitive(uint32_t type, int32_t base_vertex, uint32_t min_index,
                                        uint32_t vertex_count, uint32_t start_index,
                                        uint32_t primitive_count) = 0;

    // ---- image services
    // A managed texture from a TGA, DDS or BMP image in memory: its own size
    // (never rounded up), `levels` levels (0: the full chain, filtered).
    virtual Result CreateTextureFromFileInMemory(const void* data, size_t size, uint32_t levels,
                                                 Texture** out) = 0;
    // Writes a rectangle (null: all) of a lockable surface as a 24-bit BMP.
    virtual Result SaveSurfaceToBmp(const char* path, Surface* surface, const Rect* rect) = 0;
    // Refills levels 1 on of a lockable texture from level 0 with a box
    // filter. Thread safe.
    virtual Result FilterTexture(Texture* texture) = 0;
};

// ---------------------------------------------------------------- system
// The entry to the layer: adapters and device creation.
class System : public Object {
public:
    virtual uint32_t GetAdapterCount() const = 0;
    virtual Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& out) const = 0;
    // S_OK when the layer creates `format` for the resource type and usage
    // (never FMT_P8), else D3DERR_NOTAVAILABLE.
    virtual Result CheckDeviceFormat(uint32_t adapter, uint32_t adapter_format, uint32_t usage,
                                     uint32_t resource_type, uint32_t format) const = 0;
    // Makes the context (SDL window) or a headless one (no window) and the
    // device; the calling thread becomes the holder. E_FAIL when no GL
    // context can be had.
    virtual Result CreateDevice(uint32_t adapter, const PresentParams& params, Device** out) = 0;
};

// Null when the layer cannot start at all (never when only GL is missing:
// that is a CreateDevice failure).
System* CreateSystem();

// Called on the presenting thread after every successful Present of every
// device (null: nobody). Thread safe to set.
using PresentObserver = void (*)(Device* device);
void SetPresentObserver(PresentObserver observer);

// ---------------------------------------------------------------- test seams
// For tests only.
namespace seams {
// The next TestCooperativeLevel of the device answers D3DERR_DEVICENOTRESET once.
void LoseDeviceOnce(Device* device);
// How many render, sampler and texture-stage state calls the device took
// (accepted ones, changed or not): callers that cache states count with it.
uint64_t StateCallCount(Device* device);
// Systems created from now on list an extra first adapter that refuses
// devices (true), or not (false).
void SetRefusingFirstAdapter(bool on);
// Systems created from now on refuse devices on every adapter (true), as
// when no GL context can be made, or not (false).
void SetRefusingEveryAdapter(bool on);
// Every device refuses to create queries from now on (true), as one without
// occlusion queries does, or not (false).
void SetRefusingQueries(bool on);
// Capability overrides applied to every device's caps from now on (a field
// of 0 keeps the GL value); call with {} to clear.
void SetCapsOverride(const Caps& caps);
// Reads back a render target (or the back buffer) as A8R8G8B8 rows, row 0 at
// the top, pitch width * 4.
Result ReadPixels(Device* device, Surface* target, std::string& pixels, uint32_t& width,
                  uint32_t& height);
}  // namespace seams

}  // namespace gfx
