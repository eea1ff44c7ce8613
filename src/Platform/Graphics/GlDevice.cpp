// The device over OpenGL 3.3 core. Every resource keeps a system-memory copy
// (render targets excepted) and its GL object is made and filled by the
// context holder at the resource's next use, so that other threads only ever
// touch memory. The device mutex guards that memory's lock and dirty state
// and the queue of GL objects to delete.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <GL/glext.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Platform/Graphics/GfxDevice.h"
#include "Platform/Graphics/FrameStats.h"
#include "Platform/Graphics/GlContext.h"
#include "Platform/Graphics/GlFormats.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ShaderPrograms.h"
#include "Platform/Graphics/ShaderTranslator.h"
#include "Platform/Window/MessageBox.h"
#include "Platform/Window/Window.h"

namespace gfx {

// Counting up can use relaxed order, since the caller already holds a reference that keeps the
// object alive. Like Release, it returns the new count.
uint32_t Object::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

// The thread that takes the count from 1 to 0 deletes the object, so objects must come from new.
// The acquire-release order makes the writes of threads that let go earlier visible before the
// destructor runs.
uint32_t Object::Release() {
    uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
}

namespace {

// Constants are registers of four floats: 256 vertex registers make 1024 floats or 4096 bytes in
// vsc_, and 8 pixel registers make 32 floats or 128 bytes in psc_.
constexpr uint32_t kVsConstants = 256;
constexpr uint32_t kPsConstants = 8;
// In bytes. It limits the stride of a stream and also where an element may end: a FLOAT3 at offset
// 1012 ends at 1024 and passes, one at 1016 is refused.
constexpr uint32_t kMaxStride = 1024;
// The part of the half-pixel shift in y left out: 1/256 of a pixel, one step
// of the rasteriser's sub-pixel grid, so that snapping does not undo it.
constexpr float kTieNudge = 1.0f / 128.0f;
constexpr uint32_t kMaxElements = 16;

std::atomic<PresentObserver> g_present_observer{nullptr};

// A bound slot holds a reference: the new object is taken before the old one
// is let go, so binding what is already bound keeps it alive.
template <typename T>
void Rebind(T*& slot, T* next) {
    if (next) next->AddRef();
    if (slot) slot->Release();
    slot = next;
}

// Test seams.
std::atomic<bool> g_refusing_adapter{false};
// This flag and the one above are read when a GlSystem is made and then stay fixed for it; the
// query flag below is read at each CreateQuery.
std::atomic<bool> g_refusing_every_adapter{false};
std::atomic<bool> g_refusing_queries{false};
std::mutex g_caps_lock;
// A field left at zero means no override; GetDeviceCaps merges the others into what it reports.
// Read and written under g_caps_lock.
Caps g_caps_override;

class GlDevice;

// ---------------------------------------------------------------- resources

// Base of the device's resources: holds a device reference while the
// resource is the application's (internal ones do not, to avoid a cycle).
class ResourceLink {
public:
    // owns_ref is kept for the life of the link, so the destructor gives back exactly what the
    // constructor took.
    ResourceLink(GlDevice* device, bool owns_ref);
    ~ResourceLink();
    GlDevice* dev;

private:
    bool owns_;
};

// One mip level in system memory. pitch is the step in bytes from one row of data to the next, and
// in block formats a row of data is a row of 4 by 4 blocks. Render targets have a size here but no
// bytes. gl_dirty covers the whole level, not a part: one changed pixel sends the level again.
struct Level {
    uint32_t width = 0, height = 0, pitch = 0, rows = 0;
    std::vector<uint8_t> data;
    bool locked = false;
    bool gl_dirty = true;
    Rect lock_rect;
    bool lock_readonly = false;
};

// LockRect hands out a pointer into a level and UnlockRect marks the locked part as changed. From
// there the data goes two ways: EnsureTexture sends levels with gl_dirty to GL, and UpdateTexture
// copies the dirty region into another texture. Each way has its own mark and clears only that
// one.
class GlTexture final : public Texture {
public:
    GlTexture(GlDevice* dev, bool owns_ref) : link(dev, owns_ref) {}
    ~GlTexture() override;

    uint32_t GetLevelCount() const override { return static_cast<uint32_t>(levels.size()); }
    Result GetLevelDesc(uint32_t level, SurfaceDesc& out) const override {
        if (level >= levels.size()) return D3DERR_INVALIDCALL;
        out = {format, usage, pool, levels[level].width, levels[level].height};
        return S_OK;
    }
    Result GetSurfaceLevel(uint32_t level, Surface** out) override;
    Result LockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) override;
    Result UnlockRect(uint32_t level) override;
    Result AddDirtyRect(const Rect* rect) override;

    bool RenderTarget() const { return (usage & USAGE_RENDERTARGET) != 0; }
    bool HasMemory() const { return !RenderTarget(); }
    // Outside the default pool every texture with memory can be locked; inside it, only a dynamic
    // one. Render targets have no memory to hand out.
    bool Lockable() const {
        return HasMemory() && (pool != POOL_DEFAULT || (usage & USAGE_DYNAMIC));
    }
    // Textures of the other pools cannot be bound to a stage; one in system memory serves as the
    // source of UpdateTexture instead.
    bool Drawable() const { return pool == POOL_DEFAULT || pool == POOL_MANAGED; }
    void MarkDirty(uint32_t level, const Rect& r);

    // Declared before the other members and so destroyed after them: the device reference goes
    // last, once the destructor's body has used the device's mutex and queue.
    ResourceLink link;
    uint32_t format = 0, usage = 0, pool = 0;
    const FormatInfo* info = nullptr;
    std::vector<Level> levels;
    // Dirty region for UpdateTexture, in level-0 pixels (guarded by the mutex).
    bool dirty_any = false;
    Rect dirty;
    GLuint tex = 0;  // holder only
};

class GlDepth;

// A view of one texture level, made anew by each call that returns a level or the back buffer. It
// keeps its texture alive and has no state of its own, so two surfaces are the same image when tex
// and level match, even if the pointers differ.
class GlSurface final : public Surface {
public:
    GlSurface(GlTexture* t, uint32_t lvl) : tex(t), level(lvl) { tex->AddRef(); }
    ~GlSurface() override { tex->Release(); }
    SurfaceDesc GetDesc() const override {
        SurfaceDesc d;
        tex->GetLevelDesc(level, d);
        return d;
    }
    Result LockRect(LockedRect& out, const Rect* rect, uint32_t flags) override {
        return tex->LockRect(level, out, rect, flags);
    }
    Result UnlockRect() override { return tex->UnlockRect(level); }

    GlTexture* tex;
    uint32_t level;
};

// A depth and stencil surface with no memory copy, so both lock calls fail. Its renderbuffer is
// made by EnsureDepth when the surface is first attached.
class GlDepth final : public Surface {
public:
    GlDepth(GlDevice* dev, bool owns_ref, uint32_t w, uint32_t h) : link(dev, owns_ref), width(w), height(h) {}
    ~GlDepth() override;
    SurfaceDesc GetDesc() const override { return {FMT_D24S8, USAGE_DEPTHSTENCIL, POOL_DEFAULT, width, height}; }
    Result LockRect(LockedRect&, const Rect*, uint32_t) override { return D3DERR_INVALIDCALL; }
    Result UnlockRect() override { return D3DERR_INVALIDCALL; }

    ResourceLink link;
    uint32_t width, height;
    GLuint rbo = 0;  // holder only
};

// Shared by vertex and index buffers. The ranges are in bytes with the end left out, and hi <= lo
// means empty. LockBuffer notes the locked range, UnlockBuffer merges it into the dirty range, and
// UploadBuffer sends that to GL and empties it. data keeps the length it got at creation, so the
// GL buffer never has to grow.
struct BufferMemory {
    std::vector<uint8_t> data;
    uint32_t usage = 0, pool = 0;
    bool locked = false;
    bool lock_readonly = false;
    uint32_t lock_lo = 0, lock_hi = 0;
    uint32_t dirty_lo = 0, dirty_hi = 0;  // bytes the GL buffer lacks
    bool orphan = false;                  // a discard: start a new GL buffer
    GLuint name = 0;                      // holder only
};

class GlVertexBuffer final : public VertexBuffer {
public:
    GlVertexBuffer(GlDevice* dev) : link(dev, true) {}
    ~GlVertexBuffer() override;
    BufferDesc GetDesc() const override {
        return {static_cast<uint32_t>(mem.data.size()), mem.usage, mem.pool, fvf, 0};
    }
    Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override;
    Result Unlock() override;
    ResourceLink link;
    BufferMemory mem;
    // Kept for GetDesc only; draws take the vertex layout from the bound declaration.
    uint32_t fvf = 0;
};

class GlIndexBuffer final : public IndexBuffer {
public:
    GlIndexBuffer(GlDevice* dev) : link(dev, true) {}
    ~GlIndexBuffer() override;
    BufferDesc GetDesc() const override {
        return {static_cast<uint32_t>(mem.data.size()), mem.usage, mem.pool, 0, FMT_INDEX16};
    }
    Result Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override;
    Result Unlock() override;
    ResourceLink link;
    BufferMemory mem;
};

// elements holds the list without its end mark. pretransformed makes Draw choose the built-in
// program for ready screen positions, even while a vertex shader is set.
class GlDecl final : public VertexDeclaration {
public:
    GlDecl(GlDevice* dev, bool owns_ref) : link(dev, owns_ref) {}
    ResourceLink link;
    std::vector<VertexElement> elements;
    bool pretransformed = false;
    // Stands for the declaration in AttribSetup. A pointer would not do: a new declaration can
    // land at the address of a freed one and would then pass for it.
    uint32_t id = 0;
};

// Holds the translated code, not a GL object. The compiled object sits in vertex_objects_ under
// the id, and the destructor queues the id so that Service can drop the object and the programs
// built from it.
class GlVertexShader final : public VertexShader {
public:
    GlVertexShader(GlDevice* dev) : link(dev, true) {}
    ~GlVertexShader() override;
    ResourceLink link;
    TranslatedShader code;
    uint32_t id = 0;
};

// No compiled object is kept for a pixel shader: its GLSL also depends on the FragmentKey of the
// draw, so GetProgram compiles it once for each key.
class GlPixelShader final : public PixelShader {
public:
    GlPixelShader(GlDevice* dev) : link(dev, true) {}
    ~GlPixelShader() override;
    ResourceLink link;
    TranslatedShader code;
    uint32_t id = 0;
};

// An occlusion query that goes from Idle to Building to Issued. Only one query of a device can be
// Building, as GL has a single active GL_SAMPLES_PASSED query. An issued one can be read more than
// once and can be begun again.
class GlQuery final : public Query {
public:
    GlQuery(GlDevice* dev) : link(dev, true) {}
    ~GlQuery() override;
    Result Issue(uint32_t flags) override;
    Result GetData(void* data, uint32_t size, uint32_t flags) override;
    ResourceLink link;
    GLuint name = 0;
    enum class State { Idle, Building, Issued } state = State::Idle;
    uint64_t ended_frame = 0;  // the device's frame at the last ISSUE_END
};

// ---------------------------------------------------------------- programs

struct Program {
    GLuint program = 0;
    bool builtin = false;
    // Location of each (usage, index) input, -1 when the program has none.
    int8_t location[14][16];
    uint16_t colour_locations = 0;  // inputs whose default is white
    // One bit for each input the vertex program has. Draw gives a constant to those that no
    // element of the declaration feeds.
    uint16_t used_locations = 0;
};

struct ProgramKey {
    uint32_t vertex = 0;  // 1: untransformed built-in, 2: pre-transformed, else a shader id
    FragmentKey fragment;
    // Comparing and hashing raw bytes needs a key without padding, which the size assertion below
    // guards. A new field has to leave no gaps and must change the asserted size with it.
    bool operator==(const ProgramKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
static_assert(sizeof(ProgramKey) == 60);

struct ProgramKeyHash {
    // Takes the key as 60 / 4 = 15 words of 32 bits and mixes them in one after the other, so the
    // order of the fields counts.
    size_t operator()(const ProgramKey& k) const {
        const auto* p = reinterpret_cast<const uint32_t*>(&k);
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < sizeof k / 4; ++i) h = (h ^ p[i]) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

// These two share the number space of shader ids. next_id_ starts at 16, so no shader is given 1
// or 2.
constexpr uint32_t kBuiltinUntransformed = 1;
constexpr uint32_t kBuiltinPretransformed = 2;

// A value not listed passes every fragment instead of raising a GL error; SetRenderState does not
// check values, so such a value can get here.
GLenum GlCompare(uint32_t cmp) {
    switch (cmp) {
        case CMP_NEVER: return GL_NEVER;
        case CMP_LESS: return GL_LESS;
        case CMP_EQUAL: return GL_EQUAL;
        case CMP_LESSEQUAL: return GL_LEQUAL;
        case CMP_GREATER: return GL_GREATER;
        case CMP_NOTEQUAL: return GL_NOTEQUAL;
        case CMP_GREATEREQUAL: return GL_GEQUAL;
        default: return GL_ALWAYS;
    }
}

// Serves the source and the destination factor alike. A value not listed gives GL_ONE.
GLenum GlBlend(uint32_t b) {
    switch (b) {
        case BLEND_ZERO: return GL_ZERO;
        case BLEND_ONE: return GL_ONE;
        case BLEND_SRCCOLOR: return GL_SRC_COLOR;
        case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case BLEND_SRCALPHA: return GL_SRC_ALPHA;
        case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case BLEND_DESTALPHA: return GL_DST_ALPHA;
        case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case BLEND_DESTCOLOR: return GL_DST_COLOR;
        case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        default: return GL_ONE;
    }
}

// Plain addition is the answer for a value not listed, and matches the default SetDefaults puts
// in.
GLenum GlBlendOp(uint32_t op) {
    switch (op) {
        case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
        case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
        case BLENDOP_MIN: return GL_MIN;
        case BLENDOP_MAX: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

// A mode not listed repeats the texture, the same as the default wrap mode. GL_CLAMP_TO_BORDER
// uses the border colour that ApplySamplers sets beside it.
GLenum GlAddress(uint32_t a) {
    switch (a) {
        case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// Splits 0xAARRGGBB into red, green, blue and alpha between 0 and 1: 0x80FF0000 gives 1, 0, 0 and
// 128 / 255, about 0.502.
void ColourToFloats(uint32_t argb, float out[4]) {
    out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
    out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// SetRenderState and GetRenderState index rs_ with the state number after this test and no other,
// so a state added to the list must be below kRenderStateCount.
bool KnownRenderState(uint32_t s) {
    switch (s) {
        case RS_ZENABLE: case RS_FILLMODE: case RS_ZWRITEENABLE: case RS_ALPHATESTENABLE:
        case RS_SRCBLEND: case RS_DESTBLEND: case RS_CULLMODE: case RS_ZFUNC: case RS_ALPHAREF:
        case RS_ALPHAFUNC: case RS_DITHERENABLE: case RS_ALPHABLENDENABLE: case RS_FOGENABLE:
        case RS_FOGCOLOR: case RS_FOGTABLEMODE: case RS_FOGSTART: case RS_FOGEND: case RS_FOGDENSITY:
        case RS_TEXTUREFACTOR: case RS_LIGHTING: case RS_POINTSIZE: case RS_POINTSIZE_MIN:
        case RS_POINTSPRITEENABLE: case RS_POINTSIZE_MAX: case RS_COLORWRITEENABLE: case RS_BLENDOP:
        case RS_SLOPESCALEDEPTHBIAS: case RS_DEPTHBIAS:
            return true;
        default:
            return false;
    }
}

// The same gate for tss_: a state added here must be below kStageStateCount.
bool KnownStageState(uint32_t s) {
    switch (s) {
        case TSS_COLOROP: case TSS_COLORARG1: case TSS_COLORARG2: case TSS_ALPHAOP: case TSS_ALPHAARG1:
        case TSS_ALPHAARG2: case TSS_TEXCOORDINDEX: case TSS_TEXTURETRANSFORMFLAGS: case TSS_COLORARG0:
        case TSS_ALPHAARG0:
            return true;
        default:
            return false;
    }
}

// Bytes of one declaration element.
uint32_t ElementSize(uint8_t type) {
    // 0 marks a type the device does not take. CreateVertexDeclaration refuses those, so every
    // element Draw sees has a size above 0.
    switch (type) {
        case DECLTYPE_FLOAT1: return 4;
        case DECLTYPE_FLOAT2: return 8;
        case DECLTYPE_FLOAT3: return 12;
        case DECLTYPE_FLOAT4: return 16;
        case DECLTYPE_D3DCOLOR: return 4;
        case DECLTYPE_UBYTE4: return 4;
        case DECLTYPE_SHORT2: return 4;
        case DECLTYPE_SHORT4: return 8;
        default: return 0;
    }
}

// Vertices read by a number of primitives: two triangles take 6 as a list, but 4 as a strip or
// fan, where each further triangle adds one vertex. An unknown type gives 0, and Draw refuses a
// count of 0.
uint32_t VertexCount(uint32_t type, uint32_t primitives) {
    switch (type) {
        case PT_POINTLIST: return primitives;
        case PT_LINELIST: return primitives * 2;
        case PT_LINESTRIP: return primitives + 1;
        case PT_TRIANGLELIST: return primitives * 3;
        case PT_TRIANGLESTRIP: return primitives + 2;
        case PT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
    }
}

// The default is the fan. Unknown types do not get this far, since VertexCount has given 0 for
// them and Draw has returned.
GLenum GlPrimitive(uint32_t type) {
    switch (type) {
        case PT_POINTLIST: return GL_POINTS;
        case PT_LINELIST: return GL_LINES;
        case PT_LINESTRIP: return GL_LINE_STRIP;
        case PT_TRIANGLELIST: return GL_TRIANGLES;
        case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        default: return GL_TRIANGLE_FAN;
    }
}

// True for a rectangle that is not empty and lies within w by h. left and top are tested against 0
// first, so right and bottom are positive when they are cast to unsigned.
bool RectInside(const Rect& r, uint32_t w, uint32_t h) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<uint32_t>(r.right) <= w && static_cast<uint32_t>(r.bottom) <= h;
}

// ---------------------------------------------------------------- the device

struct AdapterStrings {
    // Written by the Init of each device and by GlSystem's probe, under g_adapter_lock. known
    // tells a driver that returned empty strings from one that has not been asked yet.
    std::string vendor, renderer, version;
    bool s3tc = true;
    bool known = false;
};
std::mutex g_adapter_lock;
AdapterStrings g_adapter;

// Packs up to four numbers into 16 bits each, the first one highest: "Mesa 22.3.6" gives 22 << 48,
// 3 << 32, 6 << 16 and 0 for the last. Without "Mesa " the numbers are read from the start of the
// string. Reading ends where a part has no digit or no dot after it, and each part is cut to 16
// bits so that it cannot spill into the next.
uint64_t ParseDriverVersion(const std::string& version) {
    // "4.5 (Core Profile) Mesa 22.3.6": the driver's own numbers follow its name.
    size_t at = version.find("Mesa ");
    size_t p = at == std::string::npos ? 0 : at + 5;
    uint64_t parts[4] = {};
    for (int k = 0; k < 4 && p < version.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(version[p]))) break;
        uint64_t v = 0;
        while (p < version.size() && std::isdigit(static_cast<unsigned char>(version[p])))
            v = v * 10 + static_cast<uint64_t>(version[p++] - '0');
        parts[k] = v & 0xFFFF;
        if (p < version.size() && version[p] == '.') ++p; else break;
    }
    return (parts[0] << 48) | (parts[1] << 32) | (parts[2] << 16) | parts[3];
}

// Near enough the process's start: static objects are made before main.
const std::chrono::steady_clock::time_point g_process_start = std::chrono::steady_clock::now();

// Frames count from 1, which leaves 0 to mean no frame in capture_frame_ and not ended yet in a
// query.
FrameStats FirstFrame() {
    FrameStats f;
    f.frame = 1;
    return f;
}

// State setters for the most part record a value and raise a dirty flag; Draw brings GL up to date
// from these and then draws. Calls that use GL or change bindings first ask HoldsContext, so one
// thread at a time gets through them. Creating and locking resources does not ask, because it
// works on memory under mu or on new objects. What is bound is kept alive by a reference of the
// slot.
class GlDevice final : public Device {
public:
    GlDevice() = default;
    ~GlDevice() override;

    Result Init(std::unique_ptr<GlContext> ctx, const PresentParams& params);

    // ---- Device
    Result ReleaseContext() override;
    Result AcquireContext() override;
    // holder_ is atomic because any thread may ask. A default thread id in it means that nobody
    // holds the context.
    bool HoldsContext() const override { return holder_.load() == std::this_thread::get_id(); }
    // Asks for a reset once for each LoseDeviceOnce. The exchange reads and lowers the flag in one
    // step, so the next call gives S_OK again whether or not Reset was called.
    Result TestCooperativeLevel() override {
        if (lose_once_.exchange(false)) return D3DERR_DEVICENOTRESET;
        return S_OK;
    }
    Result Reset(const PresentParams& params) override;
    Result GetDeviceCaps(Caps& out) const override;
    // Begin and end only have to pair up; Draw and Clear do not look at in_scene_.
    Result BeginScene() override {
        if (!HoldsContext() || in_scene_) return D3DERR_INVALIDCALL;
        in_scene_ = true;
        return S_OK;
    }
    Result EndScene() override {
        if (!HoldsContext() || !in_scene_) return D3DERR_INVALIDCALL;
        in_scene_ = false;
        return S_OK;
    }
    Result Present() override;
    Result GetFrontBufferData(Surface* dest) override;
    // The ramp is stored even when this thread cannot apply it, so GetGammaRamp returns what was
    // last set.
    void SetGammaRamp(const GammaRamp& ramp) override {
        gamma_ = ramp;
        if (HoldsContext() && ctx_) ctx_->SetGamma(ramp.red, ramp.green, ramp.blue);
    }
    void GetGammaRamp(GammaRamp& out) const override { out = gamma_; }
    Result GetBackBuffer(Surface** out) override;
    Result GetDepthStencilSurface(Surface** out) override;
    Result SetRenderTarget(uint32_t index, Surface* target) override;
    Result GetRenderTarget(uint32_t index, Surface** out) override;
    Result SetDepthStencilSurface(Surface* surface) override;
    Result SetViewport(const Viewport& viewport) override;
    Result GetViewport(Viewport& out) const override {
        out = vp_;
        return S_OK;
    }
    Result Clear(uint32_t rect_count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                 uint32_t stencil) override;
    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result GetRenderState(uint32_t state, uint32_t& value) const override {
        if (!KnownRenderState(state)) return D3DERR_INVALIDCALL;
        value = rs_[state];
        return S_OK;
    }
    Result SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override;
    Result SetTexture(uint32_t stage, Texture* texture) override;
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                         uint32_t pool, Texture** out) override;
    Result CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, Surface** out) override;
    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                      Surface** out) override;
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                              VertexBuffer** out) override;
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                             IndexBuffer** out) override;
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) override;
    Result CreateVertexShader(std::string_view text, VertexShader** out, ShaderError* error) override;
    Result CreatePixelShader(std::string_view text, PixelShader** out, ShaderError* error) override;
    Result CreateQuery(uint32_t type, Query** out) override;
    Result UpdateTexture(Texture* source, Texture* dest) override;
    Result StretchRect(Surface* source, const Rect* source_rect, Surface* dest, const Rect* dest_rect,
                       uint32_t filter) override;
    Result SetVertexDeclaration(VertexDeclaration* declaration) override;
    Result SetFVF(uint32_t fvf) override;
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    Result SetIndices(IndexBuffer* buffer) override;
    Result SetVertexShader(VertexShader* shader) override;
    Result SetPixelShader(PixelShader* shader) override;
    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
    Result DrawPrimitive(uint32_t type, uint32_t start_vertex, uint32_t primitive_count) override {
        return Draw(type, primitive_count, false, static_cast<int32_t>(start_vertex), 0);
    }
    // The two unnamed arguments, the caller's own account of the vertices used, are ignored: Draw
    // finds the range by reading the indices.
    Result DrawIndexedPrimitive(uint32_t type, int32_t base_vertex, uint32_t, uint32_t, uint32_t start_index,
                                uint32_t primitive_count) override {
        return Draw(type, primitive_count, true, base_vertex, start_index);
    }
    Result CreateTextureFromFileInMemory(const void* data, size_t size, uint32_t levels, Texture** out) override;
    Result SaveSurfaceToBmp(const char* path, Surface* surface, const Rect* rect) override;
    Result FilterTexture(Texture* texture) override;

    // ---- for resources and seams
    std::mutex mu;  // resource memory, lock and dirty state, deletion queues
    // Names whose owners were destroyed, on whatever thread that happened. They are added under mu
    // and deleted by the holder in Service.
    std::vector<GLuint> dead_textures, dead_buffers, dead_queries, dead_renderbuffers;
    std::vector<uint32_t> dead_shader_ids;
    std::atomic<bool> lose_once_{false};
    // Render, sampler and stage state calls made (the state-call seam).
    uint64_t state_calls_ = 0;
    // Not a counted reference. A query clears it at ISSUE_END or, if it dies before that, in its
    // destructor.
    GlQuery* active_query = nullptr;
    Result ReadTarget(Surface* target, std::string& pixels, uint32_t& width, uint32_t& height);
    // Ids count up and are not given back, so a program key or attribute set-up made with a dead
    // object's id does not match a newer object.
    uint32_t NextId() { return next_id_.fetch_add(1); }

    // ---- the frame profile
    FrameStats stats_ = FirstFrame();  // the frame in progress
    std::atomic<uint32_t> created_{0};  // textures and buffers made (thread safe)
    void SetTiming(bool on) { timing_ = on; }
    size_t TakeStats(std::vector<FrameStats>& out, bool wait);
    uint64_t capture_frame_ = 0;  // the frame to capture, 0: none
    bool capture_done_ = false;
    // Draw adds to this while the frame asked for is running; FinishFrame then marks it done and
    // sets capture_frame_ back to 0.
    FrameCapture capture_;

private:
    Result MakeBackBuffer(const PresentParams& params);
    void Service();
    void EnsureTexture(GlTexture* t);
    void EnsureDepth(GlDepth* d);
    void UploadBuffer(BufferMemory& m, GLenum target);
    bool BindTargets();
    void ApplyRenderStates();
    void ApplyStateBlock();
    void ApplySamplers();
    Program* GetProgram(const ProgramKey& key);
    GLuint CompileShader(GLenum kind, const std::string& source, std::string* log);
    Result Draw(uint32_t type, uint32_t primitives, bool indexed, int32_t base, uint32_t start_index);
    GlDecl* DeclForFvf(uint32_t fvf);
    void SetDefaults();

    std::unique_ptr<GlContext> ctx_;
    std::atomic<std::thread::id> holder_{};
    std::atomic<uint32_t> next_id_{16};
    PresentParams params_;
    GammaRamp gamma_{};
    bool in_scene_ = false;
    bool clip_control_ = false;
    // The limits read from the driver in Init, without the override for tests.
    Caps caps_;

    // The application's states as set, indexed by state number. States that are floats are stored
    // as their bits and turned back with BitsFloat.
    uint32_t rs_[kRenderStateCount] = {};
    uint32_t ss_[kMaxStages][kSamplerStateCount] = {};
    uint32_t tss_[kMaxStages][kStageStateCount] = {};
    GlTexture* textures_[kMaxStages] = {};
    GlDecl* decl_ = nullptr;
    // Two streams, as caps_.max_streams says. CreateVertexDeclaration and SetStreamSource refuse a
    // higher stream number, so elements can index this array directly.
    struct Stream {
        GlVertexBuffer* buffer = nullptr;
        uint32_t offset = 0, stride = 0;
    } streams_[2];
    GlIndexBuffer* indices_ = nullptr;
    GlVertexShader* vs_ = nullptr;
    GlPixelShader* ps_ = nullptr;
    float vsc_[kVsConstants * 4] = {};
    float psc_[kPsConstants * 4] = {};
    // Starts as the full range so that the first draw fills the uniform buffer, which Init only
    // allocates.
    uint32_t vsc_lo_ = 0, vsc_hi_ = kVsConstants;  // dirty registers
    bool psc_dirty_ = true;
    Viewport vp_;
    // Once MakeBackBuffer has succeeded rt_ is not null again, as SetRenderTarget refuses null.
    // ds_ may be null, and depth testing is then off. Either can be the application's surface or a
    // view of the internal ones below.
    GlSurface* rt_ = nullptr;
    GlDepth* ds_ = nullptr;
    GlTexture* back_ = nullptr;  // internal
    GlDepth* depth_ = nullptr;   // internal
    // Declarations made from FVF codes, one for each code, kept until the device goes.
    std::map<uint32_t, GlDecl*> fvf_decls_;

    // GL objects of the holder.
    GLuint fbo_ = 0, read_fbo_ = 0, draw_fbo_ = 0, front_fbo_ = 0, front_rbo_ = 0;
    // One vertex array object serves all draws, and the three uniform buffers keep their names for
    // good; what changes is their contents.
    GLuint vao_ = 0, ubo_state_ = 0, ubo_vs_ = 0, ubo_ps_ = 0, dummy_tex_ = 0;
    GLuint samplers_[kMaxStages] = {};
    bool front_valid_ = false;
    // Headless, the presented picture is copied to the front image only when
    // the back buffer is next written or the front image read: the copy waits
    // for the frame's rendering, which has then had the time in between.
    bool front_pending_ = false;
    void CopyFront();
    // These flags start raised so that the first draw sends everything. Each is lowered by the
    // function that does the sending.
    bool targets_dirty_ = true;
    bool fbo_bound_ = false;  // fbo_ is GL's read and draw framebuffer
    bool states_dirty_ = true;
    bool block_dirty_ = true;
    bool samplers_dirty_[kMaxStages] = {true, true, true, true};
    // Elements of an unordered_map stay where they are when it grows, so last_program_ and
    // attribs_.program may point into it. Whoever erases an element must first clear pointers to
    // it, as Service does.
    std::unordered_map<ProgramKey, Program, ProgramKeyHash> programs_;
    std::unordered_map<uint32_t, GLuint> vertex_objects_;
    ProgramKey last_key_{};
    Program* last_program_ = nullptr;
    GLuint bound_program_ = 0;
    // Attribute set-up of the last draw, to skip identical ones.
    struct AttribSetup {
        uint32_t decl = 0;
        Program* program = nullptr;
        GLuint buffers[2] = {};
        uint32_t offsets[2] = {}, strides[2] = {};
        bool operator==(const AttribSetup& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
    } attribs_;
    // Attribute arrays now enabled in vao_, one bit for each location, so that Draw switches only
    // those that change.
    uint16_t enabled_locations_ = 0;
    // The fixed GL state as last sent.
    struct GlState {
        bool depth_test = false, depth_mask = false, blend = false;
        GLenum depth_func = 0, front_face = 0, cull = 0, blend_src = 0, blend_dst = 0, blend_op = 0, fill = 0;
        uint32_t colour_mask = 0;
        float slope = 0.0f, bias = 0.0f;
    } gl_;
    // False until the first ApplyRenderStates, which then sends every state whatever gl_ says.
    bool gl_known_ = false;
    GLuint bound_tex_[kMaxStages] = {};  // per unit; unit 0 is also where textures are filled

    // The frame profile: the open pass (and its timer), the frames waiting
    // for their timers, and the finished ones not yet taken.
    PassStats& Pass();
    void ClosePass();
    void FinishFrame();
    void CountFullScreen(uint32_t type, uint32_t count, bool indexed, int32_t base, uint32_t start_index);
    struct PendingFrame {
        FrameStats stats;
        std::vector<GLuint> timers;  // one per pass, 0 when untimed
    };
    bool timing_ = false;
    bool pass_open_ = false;
    // timers_ runs in step with stats_.passes, entry for entry. free_timers_ holds query names
    // whose result has been read and that a later pass can use again.
    std::vector<GLuint> timers_, free_timers_;
    std::deque<PendingFrame> pending_;
    std::vector<FrameStats> finished_;
    std::chrono::steady_clock::time_point last_present_ = std::chrono::steady_clock::now();
    // The frame capture: a program per drawing program that records its
    // vertex outputs, and the textures captured so far (by GL name).
    void CaptureDraw(GLenum mode, uint32_t count, uint32_t primitives, bool indexed, int32_t base,
                     uint32_t start_index, uint32_t vertex);
    std::unordered_map<uint32_t, GLuint> capture_programs_;
    std::unordered_map<GLuint, int32_t> capture_textures_;
    GLuint capture_buffer_ = 0;
};

ResourceLink::ResourceLink(GlDevice* device, bool owns_ref) : dev(device), owns_(owns_ref) {
    if (owns_) dev->AddRef();
}
ResourceLink::~ResourceLink() {
    if (owns_) dev->Release();
}

// The last reference may be dropped on a thread without the context, where GL cannot be called, so
// the name is queued for Service. A texture that was not used yet has no name, and then mu is not
// taken either.
GlTexture::~GlTexture() {
    if (tex) {
        std::lock_guard<std::mutex> g(link.dev->mu);
        link.dev->dead_textures.push_back(tex);
    }
}

GlDepth::~GlDepth() {
    if (rbo) {
        std::lock_guard<std::mutex> g(link.dev->mu);
        link.dev->dead_renderbuffers.push_back(rbo);
    }
}

GlVertexBuffer::~GlVertexBuffer() {
    if (mem.name) {
        std::lock_guard<std::mutex> g(link.dev->mu);
        link.dev->dead_buffers.push_back(mem.name);
    }
}

GlIndexBuffer::~GlIndexBuffer() {
    if (mem.name) {
        std::lock_guard<std::mutex> g(link.dev->mu);
        link.dev->dead_buffers.push_back(mem.name);
    }
}

// The id is queued even if nothing was compiled for it: Service looks up what was built from the
// shader and passes over ids it does not find.
GlVertexShader::~GlVertexShader() {
    std::lock_guard<std::mutex> g(link.dev->mu);
    link.dev->dead_shader_ids.push_back(id);
}

GlPixelShader::~GlPixelShader() {
    std::lock_guard<std::mutex> g(link.dev->mu);
    link.dev->dead_shader_ids.push_back(id);
}

// A query that dies while Building has to clear the device's pointer, or each later ISSUE_BEGIN
// would be refused as if it were still counting.
GlQuery::~GlQuery() {
    std::lock_guard<std::mutex> g(link.dev->mu);
    if (link.dev->active_query == this) link.dev->active_query = nullptr;
    if (name) link.dev->dead_queries.push_back(name);
}

// ---------------------------------------------------------------- texture memory

Result GlTexture::GetSurfaceLevel(uint32_t level, Surface** out) {
    // The surface takes its own reference on the texture, so it stays usable after the caller has
    // released the texture.
    if (!out || level >= levels.size()) return D3DERR_INVALIDCALL;
    *out = new GlSurface(this, level);
    return S_OK;
}

// Gives a pointer into the memory copy, so any thread can lock and no GL is involved. A null rect
// means the whole level, and a level takes one lock at a time. mu is held only for the
// bookkeeping; while the caller writes, the locked flag keeps EnsureTexture and UpdateTexture off
// the level.
Result GlTexture::LockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) {
    if (level >= levels.size() || !Lockable()) return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> g(link.dev->mu);
    Level& l = levels[level];
    if (l.locked) return D3DERR_INVALIDCALL;
    Rect r = rect ? *rect : Rect{0, 0, static_cast<int32_t>(l.width), static_cast<int32_t>(l.height)};
    if (!RectInside(r, l.width, l.height)) return D3DERR_INVALIDCALL;
    uint32_t col = static_cast<uint32_t>(r.left), row = static_cast<uint32_t>(r.top);
    if (info->block) {
        auto edge = [](int32_t v, uint32_t size) { return v % 4 == 0 || static_cast<uint32_t>(v) == size; };
        // Block formats lock whole blocks of 4 by 4. right and bottom may lie off that grid only
        // at the level's own edge, as in a 2 by 2 level, where both are 2.
        if (r.left % 4 || r.top % 4 || !edge(r.right, l.width) || !edge(r.bottom, l.height))
            return D3DERR_INVALIDCALL;
        col /= 4;
        row /= 4;
    }
    l.locked = true;
    l.lock_rect = r;
    l.lock_readonly = (flags & LOCK_READONLY) != 0;
    out.pitch = static_cast<int32_t>(l.pitch);
    // For block formats row and col count blocks by now: a lock at x 8, y 4 starts in block row 1,
    // column 2, which is one pitch plus two blocks into the level.
    out.bits = l.data.data() + static_cast<size_t>(row) * l.pitch + static_cast<size_t>(col) * info->bytes;
    return S_OK;
}

// Needs mu held. The region for UpdateTexture is kept in level-0 pixels, so a rectangle on level 2
// is scaled by 4: 2, 1 to 3, 2 becomes 8, 4 to 12, 8. It is a single box around all changes, so
// two small rectangles in opposite corners cover the whole texture.
void GlTexture::MarkDirty(uint32_t level, const Rect& r) {
    levels[level].gl_dirty = true;
    Rect s{r.left << level, r.top << level, r.right << level, r.bottom << level};
    if (!dirty_any) {
        dirty = s;
        dirty_any = true;
    } else {
        dirty.left = std::min(dirty.left, s.left);
        dirty.top = std::min(dirty.top, s.top);
        dirty.right = std::max(dirty.right, s.right);
        dirty.bottom = std::max(dirty.bottom, s.bottom);
    }
}

Result GlTexture::UnlockRect(uint32_t level) {
    if (level >= levels.size()) return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> g(link.dev->mu);
    Level& l = levels[level];
    if (!l.locked) return D3DERR_INVALIDCALL;
    l.locked = false;
    // A read-only lock leaves both marks alone, so reading costs no upload and no copy.
    if (!l.lock_readonly) MarkDirty(level, l.lock_rect);
    return S_OK;
}

// Adds to the region by hand, in level-0 pixels; null means all of it. The lower levels need no
// call of their own, because UpdateTexture scales the region down for each of them.
Result GlTexture::AddDirtyRect(const Rect* rect) {
    std::lock_guard<std::mutex> g(link.dev->mu);
    Rect r = rect ? *rect
                  : Rect{0, 0, static_cast<int32_t>(levels[0].width), static_cast<int32_t>(levels[0].height)};
    if (!RectInside(r, levels[0].width, levels[0].height)) return D3DERR_INVALIDCALL;
    MarkDirty(0, r);
    return S_OK;
}

// ---------------------------------------------------------------- buffer memory

Result LockBuffer(std::mutex& mu, BufferMemory& m, uint32_t offset, uint32_t size, void** out, uint32_t flags) {
    if (!out) return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> g(mu);
    uint32_t length = static_cast<uint32_t>(m.data.size());
    // offset is checked first, so length - offset cannot wrap. Size 0 means the rest of the
    // buffer: with 100 bytes and offset 40, size 0 locks bytes 40 to 100, and size 61 is refused.
    if (m.locked || offset > length) return D3DERR_INVALIDCALL;
    if (size == 0) size = length - offset;
    if (size > length - offset) return D3DERR_INVALIDCALL;
    m.locked = true;
    m.lock_readonly = (flags & LOCK_READONLY) != 0;
    m.lock_lo = offset;
    m.lock_hi = offset + size;
    // A discard starts a new GL buffer: earlier contents need not survive.
    if ((flags & LOCK_DISCARD) && (m.usage & USAGE_DYNAMIC)) m.orphan = true;
    *out = m.data.data() + offset;
    return S_OK;
}

// Widens the dirty range to take in what was locked. There is one range, so changes at 0 to 16 and
// 64 to 80 are sent as 0 to 80. A read-only or empty lock adds nothing.
Result UnlockBuffer(std::mutex& mu, BufferMemory& m) {
    std::lock_guard<std::mutex> g(mu);
    if (!m.locked) return D3DERR_INVALIDCALL;
    m.locked = false;
    if (!m.lock_readonly && m.lock_hi > m.lock_lo) {
        if (m.dirty_hi <= m.dirty_lo) {
            m.dirty_lo = m.lock_lo;
            m.dirty_hi = m.lock_hi;
        } else {
            m.dirty_lo = std::min(m.dirty_lo, m.lock_lo);
            m.dirty_hi = std::max(m.dirty_hi, m.lock_hi);
        }
    }
    return S_OK;
}

Result GlVertexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
    return LockBuffer(link.dev->mu, mem, offset, size, out, flags);
}
Result GlVertexBuffer::Unlock() { return UnlockBuffer(link.dev->mu, mem); }
Result GlIndexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
    return LockBuffer(link.dev->mu, mem, offset, size, out, flags);
}
Result GlIndexBuffer::Unlock() { return UnlockBuffer(link.dev->mu, mem); }

// ---------------------------------------------------------------- queries

Result GlQuery::Issue(uint32_t flags) {
    GlDevice* d = link.dev;
    if (!d->HoldsContext()) return D3DERR_INVALIDCALL;
    if (flags == ISSUE_BEGIN) {
        // Refuses a second begin, of this query or another, until the running one has ended. The
        // GL name is made only here, because CreateQuery may run on a thread without the context.
        if (d->active_query) return D3DERR_INVALIDCALL;
        if (!name) glGenQueries(1, &name);
        glBeginQuery(GL_SAMPLES_PASSED, name);
        d->active_query = this;
        state = State::Building;
        return S_OK;
    }
    if (flags == ISSUE_END) {
        if (state != State::Building || d->active_query != this) return D3DERR_INVALIDCALL;
        glEndQuery(GL_SAMPLES_PASSED);
        ++d->stats_.queries_issued;
        // GetData compares this with the frame in progress to tell whether it may answer that the
        // result is not ready.
        ended_frame = d->stats_.frame;
        // Submit the work now: a driver may otherwise hold it until the next
        // present, and a caller polling without a flush would never see it.
        glFlush();
        d->active_query = nullptr;
        state = State::Issued;
        return S_OK;
    }
    return D3DERR_INVALIDCALL;
}

// Gives the number of samples as 32 bits; null data just asks whether the answer is there. For a
// query ended in frame 7, a read in frame 7 can return S_FALSE, while one in frame 8 waits for the
// result and returns it. The state stays Issued, so the result can be read again.
Result GlQuery::GetData(void* data, uint32_t size, uint32_t) {
    if (!link.dev->HoldsContext() || state != State::Issued) return D3DERR_INVALIDCALL;
    if (data && size < sizeof(uint32_t)) return D3DERR_INVALIDCALL;
    FrameStats& fs = link.dev->stats_;
    if (ended_frame == fs.frame) ++fs.query_reads_same_frame; else ++fs.query_reads_later;
    // A query ended before the last present is answered, waited for if need
    // be: the wait falls a frame after the work, and the answer never depends
    // on how far the rasteriser has got.
    GLuint available = 1;
    if (ended_frame == fs.frame) glGetQueryObjectuiv(name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) {
        ++fs.query_reads_unready;
        return S_FALSE;
    }
    GLuint count = 0;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT, &count);
    if (data) std::memcpy(data, &count, sizeof count);
    return S_OK;
}

// ---------------------------------------------------------------- device

GlDevice::~GlDevice() {
    // If nobody holds the context, this thread takes it so that the GL objects can be deleted. If
    // another thread holds it, the references are still dropped but the GL calls are left out.
    bool current = HoldsContext();
    if (!current && holder_.load() == std::thread::id() && ctx_ && ctx_->MakeCurrent()) {
        holder_ = std::this_thread::get_id();
        current = true;
    }
    // These releases can destroy the objects, and their destructors put GL names into the queues
    // of this device. Service therefore comes after the last of them.
    for (auto& t : textures_)
        if (t) t->Release();
    if (decl_) decl_->Release();
    for (auto& s : streams_)
        if (s.buffer) s.buffer->Release();
    if (indices_) indices_->Release();
    if (vs_) vs_->Release();
    if (ps_) ps_->Release();
    if (rt_) rt_->Release();
    if (ds_) ds_->Release();
    if (back_) back_->Release();
    if (depth_) depth_->Release();
    for (auto& [fvf, d] : fvf_decls_) d->Release();
    if (current) {
        Service();
        for (auto& [k, p] : programs_) glDeleteProgram(p.program);
        for (auto& [k, s] : vertex_objects_) glDeleteShader(s);
        GLuint fbos[] = {fbo_, read_fbo_, draw_fbo_, front_fbo_};
        glDeleteFramebuffers(4, fbos);
        glDeleteRenderbuffers(1, &front_rbo_);
        glDeleteVertexArrays(1, &vao_);
        GLuint bufs[] = {ubo_state_, ubo_vs_, ubo_ps_};
        glDeleteBuffers(3, bufs);
        glDeleteTextures(1, &dummy_tex_);
        glDeleteSamplers(kMaxStages, samplers_);
        // Ends a timer that is still running before its query is deleted.
        ClosePass();
        // Timer queries sit in three places: the current frame, the frames in pending_ and the
        // free list. They are brought together here and deleted once; 0 stands for a pass that was
        // not timed.
        for (PendingFrame& f : pending_) timers_.insert(timers_.end(), f.timers.begin(), f.timers.end());
        timers_.insert(timers_.end(), free_timers_.begin(), free_timers_.end());
        for (GLuint t : timers_)
            if (t) glDeleteQueries(1, &t);
        for (auto& [k, p] : capture_programs_) glDeleteProgram(p);
        if (capture_buffer_) glDeleteBuffers(1, &capture_buffer_);
        ctx_->Release();
    }
    ctx_.reset();
}

// Expects a context that is current on this thread, which is how both makers leave it, and so
// notes this thread as the holder. If it fails, the caller releases the device; the destructor can
// then meet names that are still 0, which GL's delete calls ignore.
Result GlDevice::Init(std::unique_ptr<GlContext> ctx, const PresentParams& params) {
    ctx_ = std::move(ctx);
    holder_ = std::this_thread::get_id();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Major and minor are joined into one number, so 3.3 gives 33, the least that is accepted.
    if (!version || major * 10 + minor < 33) return E_FAIL;
    // A core profile lists its extensions one at a time by index; the single long string of older
    // GL is not available there.
    bool s3tc = false;
    GLint ext_count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &ext_count);
    for (GLint i = 0; i < ext_count; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (!e) continue;
        if (!std::strcmp(e, "GL_ARB_clip_control")) clip_control_ = true;
        if (!std::strcmp(e, "GL_EXT_texture_compression_s3tc")) s3tc = true;
    }
    // Clip control belongs to core GL from 4.5 on, so a driver of that version has it even if it
    // does not list the extension.
    if (major * 10 + minor >= 45) clip_control_ = true;
    {
        std::lock_guard<std::mutex> g(g_adapter_lock);
        const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        g_adapter.vendor = vendor ? vendor : "";
        g_adapter.renderer = renderer ? renderer : "";
        g_adapter.version = version;
        g_adapter.s3tc = s3tc;
        g_adapter.known = true;
    }
    // Depth then runs from 0 to 1 in clip space, not from -1 to 1, and the upper-left origin turns
    // y over. Two places allow for the difference: ApplyStateBlock tells the programs through
    // pixel[2], and ApplyRenderStates picks the front face by it.
    if (clip_control_) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);

    GLint max_tex = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_tex);
    GLfloat point_range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_POINT_SIZE_RANGE, point_range);
    caps_.max_texture_width = caps_.max_texture_height = static_cast<uint32_t>(max_tex);
    caps_.max_simultaneous_textures = kMaxStages;
    caps_.max_texture_blend_stages = kMaxStages;
    caps_.max_primitive_count = 0xFFFFF;
    caps_.max_vertex_index = 0xFFFFFF;
    caps_.max_streams = 2;
    caps_.max_stream_stride = kMaxStride;
    caps_.vertex_shader_version = 0xFFFE0101u;
    caps_.max_vertex_shader_const = kVsConstants;
    caps_.pixel_shader_version = 0xFFFF0101u;
    caps_.max_point_size = point_range[1];

    // fbo_ carries the current targets, read_fbo_ and draw_fbo_ are the two ends of a copy, and
    // front_fbo_ holds the picture last presented. With framebuffers of their own, copies leave
    // the attachments of fbo_ alone.
    glGenFramebuffers(1, &fbo_);
    glGenFramebuffers(1, &read_fbo_);
    glGenFramebuffers(1, &draw_fbo_);
    glGenFramebuffers(1, &front_fbo_);
    glGenVertexArrays(1, &vao_);
    // Core GL does not draw without a vertex array object. This one stays bound, and Draw changes
    // its attributes in place.
    glBindVertexArray(vao_);
    GLuint bufs[3];
    glGenBuffers(3, bufs);
    ubo_state_ = bufs[0];
    ubo_vs_ = bufs[1];
    ubo_ps_ = bufs[2];
    glBindBuffer(GL_UNIFORM_BUFFER, ubo_state_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(StateBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, ubo_vs_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof vsc_, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, ubo_ps_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof psc_, nullptr, GL_DYNAMIC_DRAW);
    // The binding points belong to the buffer names, so refilling a buffer with glBufferData later
    // does not disturb them. GetProgram ties the blocks of each program to the same three points.
    glBindBufferBase(GL_UNIFORM_BUFFER, kStateBlockBinding, ubo_state_);
    glBindBufferBase(GL_UNIFORM_BUFFER, kVsConstBlockBinding, ubo_vs_);
    glBindBufferBase(GL_UNIFORM_BUFFER, kPsConstBlockBinding, ubo_ps_);
    glGenSamplers(kMaxStages, samplers_);
    // An unbound stage samples opaque black.
    glGenTextures(1, &dummy_tex_);
    glBindTexture(GL_TEXTURE_2D, dummy_tex_);
    const uint8_t black[4] = {0, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, black);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Rows follow each other without padding. With GL's default alignment of 4, a row of three
    // 2-byte texels would be taken as 8 bytes and not 6, and the rows after it would be read from
    // the wrong place.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Point sprite coordinates start at the top row, as texture rows do.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    // An even ramp over the full 16 bits: entry 255 is 255 * 257 = 65535.
    for (int i = 0; i < 256; ++i) {
        gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<uint16_t>(i * 257);
    }
    SetDefaults();
    Result r = MakeBackBuffer(params);
    if (Failed(r)) return r;
    return S_OK;
}

// Writes straight into the arrays without raising dirty flags, which is enough because Init calls
// it while they are all still raised. States not named here keep the 0 they were initialised with.
void GlDevice::SetDefaults() {
    rs_[RS_ZENABLE] = 1;
    rs_[RS_FILLMODE] = FILL_SOLID;
    rs_[RS_ZWRITEENABLE] = 1;
    rs_[RS_SRCBLEND] = BLEND_ONE;
    rs_[RS_DESTBLEND] = BLEND_ZERO;
    rs_[RS_CULLMODE] = CULL_CCW;
    rs_[RS_ZFUNC] = CMP_LESSEQUAL;
    rs_[RS_ALPHAFUNC] = CMP_ALWAYS;
    rs_[RS_FOGEND] = FloatBits(1.0f);
    rs_[RS_FOGDENSITY] = FloatBits(1.0f);
    rs_[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs_[RS_LIGHTING] = 1;
    rs_[RS_POINTSIZE] = FloatBits(1.0f);
    rs_[RS_POINTSIZE_MIN] = FloatBits(1.0f);
    rs_[RS_POINTSIZE_MAX] = FloatBits(64.0f);
    rs_[RS_COLORWRITEENABLE] = 0xF;
    rs_[RS_BLENDOP] = BLENDOP_ADD;
    for (uint32_t i = 0; i < kMaxStages; ++i) {
        // Only stage 0 starts switched on. Draw stops at the first stage whose colour operation is
        // disabled, so the others have no effect until the application sets them.
        tss_[i][TSS_COLOROP] = i == 0 ? TOP_MODULATE : TOP_DISABLE;
        tss_[i][TSS_ALPHAOP] = i == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        tss_[i][TSS_COLORARG1] = tss_[i][TSS_ALPHAARG1] = TA_TEXTURE;
        tss_[i][TSS_COLORARG2] = tss_[i][TSS_ALPHAARG2] = TA_CURRENT;
        tss_[i][TSS_COLORARG0] = tss_[i][TSS_ALPHAARG0] = TA_CURRENT;
        tss_[i][TSS_TEXCOORDINDEX] = i;
        ss_[i][SAMP_ADDRESSU] = ss_[i][SAMP_ADDRESSV] = ss_[i][SAMP_ADDRESSW] = TADDRESS_WRAP;
        ss_[i][SAMP_MAGFILTER] = ss_[i][SAMP_MINFILTER] = TEXF_POINT;
        ss_[i][SAMP_MIPFILTER] = TEXF_NONE;
    }
}

// Serves both Init and Reset. The parameters are checked and both new objects made before the old
// ones are let go, so refused parameters leave the device as it was. A width or height of 0 takes
// the window's drawable size; without a window there is no such size, and 0 is refused.
Result GlDevice::MakeBackBuffer(const PresentParams& in) {
    PresentParams p = in;
    if (p.format != FMT_A8R8G8B8 && p.format != FMT_R5G6B5) return D3DERR_INVALIDCALL;
    if ((p.width == 0 || p.height == 0) && ctx_->Windowed()) {
        int w = 0, h = 0;
        ctx_->DrawableSize(w, h);
        p.width = static_cast<uint32_t>(w);
        p.height = static_cast<uint32_t>(h);
    }
    if (p.width == 0 || p.height == 0 || p.width > caps_.max_texture_width || p.height > caps_.max_texture_height)
        return D3DERR_INVALIDCALL;
    auto* back = new GlTexture(this, false);
    back->format = p.format;
    back->usage = USAGE_RENDERTARGET;
    back->pool = POOL_DEFAULT;
    back->info = FindFormat(p.format);
    back->levels.resize(1);
    back->levels[0].width = p.width;
    back->levels[0].height = p.height;
    auto* depth = new GlDepth(this, false, p.width, p.height);
    // The open pass and a front copy still waiting both belong to the old back buffer, so they end
    // before it is released.
    ClosePass();
    front_pending_ = false;
    if (rt_) rt_->Release();
    if (ds_) ds_->Release();
    if (back_) back_->Release();
    if (depth_) depth_->Release();
    back_ = back;
    depth_ = depth;
    rt_ = new GlSurface(back_, 0);
    // ds_ and depth_ hold a reference each on the same object, hence the AddRef.
    // SetDepthStencilSurface can then drop the one of ds_ while depth_ keeps the surface.
    ds_ = depth_;
    ds_->AddRef();
    params_ = p;
    vp_ = {0, 0, p.width, p.height, 0.0f, 1.0f};
    targets_dirty_ = block_dirty_ = true;
    // Nothing has been presented in the new size yet, so GetFrontBufferData returns zeros until
    // the next Present.
    front_valid_ = false;
    EnsureTexture(back_);
    EnsureDepth(depth_);
    if (!front_rbo_) glGenRenderbuffers(1, &front_rbo_);
    // New storage on the same name replaces the old size, so one renderbuffer does for each later
    // reset.
    glBindRenderbuffer(GL_RENDERBUFFER, front_rbo_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(p.width), static_cast<GLsizei>(p.height));
    glBindFramebuffer(GL_FRAMEBUFFER, front_fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, front_rbo_);
    ctx_->SetSwapInterval(p.interval == PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    if (!BindTargets()) return E_FAIL;
    return S_OK;
}

// Replaces the back buffer and its depth surface, makes them the current targets and resets the
// viewport. Render states, shaders, bound textures and streams keep their values.
Result GlDevice::Reset(const PresentParams& params) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    return MakeBackBuffer(params);
}

// Starts from the driver's limits and lets each non-zero field of the override win. CreateTexture,
// MakeBackBuffer and Draw check against caps_ itself, so an override changes what is reported and
// the point size that ApplyStateBlock clamps to, but not those checks.
Result GlDevice::GetDeviceCaps(Caps& out) const {
    out = caps_;
    std::lock_guard<std::mutex> g(g_caps_lock);
    const Caps& o = g_caps_override;
    auto pick = [](uint32_t& field, uint32_t over) {
        if (over) field = over;
    };
    pick(out.max_texture_width, o.max_texture_width);
    pick(out.max_texture_height, o.max_texture_height);
    pick(out.max_simultaneous_textures, o.max_simultaneous_textures);
    pick(out.max_texture_blend_stages, o.max_texture_blend_stages);
    pick(out.max_primitive_count, o.max_primitive_count);
    pick(out.max_vertex_index, o.max_vertex_index);
    pick(out.max_streams, o.max_streams);
    pick(out.max_stream_stride, o.max_stream_stride);
    pick(out.vertex_shader_version, o.vertex_shader_version);
    pick(out.max_vertex_shader_const, o.max_vertex_shader_const);
    pick(out.pixel_shader_version, o.pixel_shader_version);
    if (o.max_point_size > 0.0f) out.max_point_size = o.max_point_size;
    return S_OK;
}

// The context is released before holder_ is cleared. The other way round, another thread could
// claim it in AcquireContext while it is still current here, and its MakeCurrent would fail. The
// flush hands queued commands to the driver before the next holder starts.
Result GlDevice::ReleaseContext() {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    glFlush();
    ctx_->Release();
    holder_ = std::thread::id();
    return S_OK;
}

// The compare and exchange lets just one thread go from nobody to holder; others get
// D3DERR_INVALIDCALL and can try again. A thread that already holds the context gets S_OK at once.
// If the context cannot be made current, the claim is given back.
Result GlDevice::AcquireContext() {
    std::thread::id none;
    if (HoldsContext()) return S_OK;
    if (!holder_.compare_exchange_strong(none, std::this_thread::get_id())) return D3DERR_INVALIDCALL;
    if (!ctx_->MakeCurrent()) {
        holder_ = std::thread::id();
        return E_FAIL;
    }
    // GL objects keep their bindings per context, but the VAO must be bound
    // again on this thread's view of the context.
    glBindVertexArray(vao_);
    targets_dirty_ = true;
    fbo_bound_ = false;
    // Objects destroyed while nobody held the context have been waiting in the queues, and this is
    // the first chance to delete them.
    Service();
    return S_OK;
}

// Needs the context. The queues are swapped out under mu and worked through after it is released,
// so a thread that destroys a resource waits for the swap and not for GL.
void GlDevice::Service() {
    std::vector<GLuint> tex, buf, qry, rbo;
    std::vector<uint32_t> ids;
    {
        std::lock_guard<std::mutex> g(mu);
        tex.swap(dead_textures);
        buf.swap(dead_buffers);
        qry.swap(dead_queries);
        rbo.swap(dead_renderbuffers);
        ids.swap(dead_shader_ids);
    }
    if (!tex.empty()) glDeleteTextures(static_cast<GLsizei>(tex.size()), tex.data());
    if (!buf.empty()) {
        // A name may come back for another buffer: set the attributes again.
        glDeleteBuffers(static_cast<GLsizei>(buf.size()), buf.data());
        attribs_ = {};
    }
    if (!qry.empty()) glDeleteQueries(static_cast<GLsizei>(qry.size()), qry.data());
    if (!rbo.empty()) glDeleteRenderbuffers(static_cast<GLsizei>(rbo.size()), rbo.data());
    // A dead shader takes along every program built with it, as vertex or as pixel shader.
    // Pointers to such a program are cleared before the erase, which would leave them dangling.
    // Shader ids come from one counter, so an id matches in just one of the two roles.
    for (uint32_t id : ids) {
        for (auto it = programs_.begin(); it != programs_.end();) {
            if (it->first.vertex == id || it->first.fragment.pixel_shader == id) {
                if (last_program_ == &it->second) last_program_ = nullptr;
                if (attribs_.program == &it->second) attribs_ = {};
                glDeleteProgram(it->second.program);
                // GL may give a deleted name to a new program. If the old number stayed here, that
                // program would look as if it were already in use and would not be bound.
                if (bound_program_ == it->second.program) bound_program_ = 0;
                it = programs_.erase(it);
            } else {
                ++it;
            }
        }
        auto v = vertex_objects_.find(id);
        if (v != vertex_objects_.end()) {
            glDeleteShader(v->second);
            vertex_objects_.erase(v);
        }
    }
}

// Brings the GL texture up to date with memory. The first call makes it with storage for all
// levels; later calls send each level marked gl_dirty again as a whole. A locked level is passed
// over and keeps its mark, so it goes up at the first use after its unlock. Render targets have no
// memory and return early once they exist.
void GlDevice::EnsureTexture(GlTexture* t) {
    const FormatInfo& f = *t->info;
    // Textures are made and filled on a unit of their own, so that the
    // bindings of the drawing units stay as the draw left them.
    if (!t->tex) {
        glActiveTexture(GL_TEXTURE0 + kMaxStages);
        glGenTextures(1, &t->tex);
        glBindTexture(GL_TEXTURE_2D, t->tex);
        // GL samples a mipmapped texture only if it has all levels up to this one. A chain that
        // ends before 1 by 1 would count as incomplete under the default limit.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t->levels.size() - 1));
        std::lock_guard<std::mutex> g(mu);
        for (size_t i = 0; i < t->levels.size(); ++i) {
            Level& l = t->levels[i];
            // A null pointer reserves the storage without contents. Render targets get theirs by
            // drawing; a locked level stays marked and is sent later.
            const void* data = t->HasMemory() && !l.locked ? l.data.data() : nullptr;
            if (data) {
                ++stats_.texture_uploads;
                stats_.texture_bytes += l.data.size();
            }
            if (f.block) {
                glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal, static_cast<GLsizei>(l.width),
                                       static_cast<GLsizei>(l.height), 0, static_cast<GLsizei>(l.data.size()),
                                       data);
            } else {
                glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(f.internal),
                             static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), 0,
                             t->RenderTarget() ? GL_RGBA : f.gl_format,
                             t->RenderTarget() ? GL_UNSIGNED_BYTE : f.gl_type, data);
            }
            l.gl_dirty = data == nullptr && t->HasMemory();
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    if (!t->HasMemory()) return;
    std::lock_guard<std::mutex> g(mu);
    bool bound = false;
    for (size_t i = 0; i < t->levels.size(); ++i) {
        Level& l = t->levels[i];
        if (!l.gl_dirty || l.locked) continue;
        ++stats_.texture_uploads;
        stats_.texture_bytes += l.data.size();
        if (!bound) {
            glActiveTexture(GL_TEXTURE0 + kMaxStages);
            glBindTexture(GL_TEXTURE_2D, t->tex);
            bound = true;
        }
        if (f.block) {
            glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, static_cast<GLsizei>(l.width),
                                      static_cast<GLsizei>(l.height), f.internal, static_cast<GLsizei>(l.data.size()),
                                      l.data.data());
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, static_cast<GLsizei>(l.width),
                            static_cast<GLsizei>(l.height), f.gl_format, f.gl_type, l.data.data());
        }
        l.gl_dirty = false;
    }
    if (bound) glBindTexture(GL_TEXTURE_2D, 0);
}

// Size and format of a depth surface do not change after it is made, so its storage is set up
// once.
void GlDevice::EnsureDepth(GlDepth* d) {
    if (d->rbo) return;
    glGenRenderbuffers(1, &d->rbo);
    glBindRenderbuffer(GL_RENDERBUFFER, d->rbo);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(d->width),
                          static_cast<GLsizei>(d->height));
}

// Binds the buffer to target in every case, and the indexed draw relies on that: GL takes the
// indices from whatever is bound to GL_ELEMENT_ARRAY_BUFFER. A buffer new to GL goes up whole;
// after that only the dirty range is sent.
void GlDevice::UploadBuffer(BufferMemory& m, GLenum target) {
    std::lock_guard<std::mutex> g(mu);
    GLsizeiptr length = static_cast<GLsizeiptr>(m.data.size());
    GLenum hint = (m.usage & USAGE_DYNAMIC) ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    auto count = [&](size_t bytes) {
        ++stats_.buffer_uploads;
        stats_.buffer_bytes += bytes;
        if (!(m.usage & USAGE_DYNAMIC)) stats_.static_buffer_bytes += bytes;
    };
    if (!m.name) {
        glGenBuffers(1, &m.name);
        glBindBuffer(target, m.name);
        glBufferData(target, length, m.locked ? nullptr : m.data.data(), hint);
        if (!m.locked) {
            count(m.data.size());
            m.dirty_lo = m.dirty_hi = 0;
        }
        m.orphan = false;
        return;
    }
    glBindBuffer(target, m.name);
    if (m.locked || m.dirty_hi <= m.dirty_lo) return;
    // After a discard the buffer gets new storage of the same length, so GL need not wait for
    // draws that still read the old one. Then only the dirty bytes follow: a discarding lock of
    // bytes 256 to 512 sends 256 bytes at offset 256.
    if (m.orphan) glBufferData(target, length, nullptr, hint);
    m.orphan = false;
    glBufferSubData(target, m.dirty_lo, m.dirty_hi - m.dirty_lo, m.data.data() + m.dirty_lo);
    count(m.dirty_hi - m.dirty_lo);
    m.dirty_lo = m.dirty_hi = 0;
}

// Binds fbo_ and, if the targets have changed, attaches them again and sends the viewport. The GL
// objects of the targets are made on the way if this is their first use, so a caller need not do
// it.
bool GlDevice::BindTargets() {
    // Binding even the same framebuffer again makes the driver finish what it
    // has queued for it.
    if (!targets_dirty_ && fbo_bound_) return true;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    fbo_bound_ = true;
    if (!targets_dirty_) return true;
    EnsureTexture(rt_->tex);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt_->tex->tex,
                           static_cast<GLint>(rt_->level));
    if (ds_) EnsureDepth(ds_);
    // With no depth surface, attaching 0 takes off the one that was there before; it would
    // otherwise go on being used.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, ds_ ? ds_->rbo : 0);
    targets_dirty_ = false;
    states_dirty_ = true;  // depth writes follow the depth surface
    // SetRenderTarget and MakeBackBuffer change vp_ without a glViewport call and leave it to this
    // one.
    glViewport(static_cast<GLint>(vp_.x), static_cast<GLint>(vp_.y), static_cast<GLsizei>(vp_.width),
               static_cast<GLsizei>(vp_.height));
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Ends the frame: deletes dead objects, closes the pass, shows the picture if there is a window,
// and files the frame's statistics. The observer runs last, when the record of the next frame is
// already open, so CurrentFrameStats gives it the new frame number.
Result GlDevice::Present() {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    Service();
    ClosePass();
    GLint w = static_cast<GLint>(params_.width), h = static_cast<GLint>(params_.height);
    // The copies below bind other framebuffers. Lowering the flag makes BindTargets bind fbo_
    // again even when the targets are the same.
    fbo_bound_ = false;
    front_valid_ = true;
    front_pending_ = true;
    if (ctx_->Windowed()) {
        CopyFront();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, back_->tex, 0);
        // The window's framebuffer has its first row at the bottom.
        int dw = 0, dh = 0;
        ctx_->DrawableSize(dw, dh);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The destination's y runs from dh down to 0, which turns the picture over: row 0 of the
        // back buffer lands at the top of the window. The linear filter matters only when the
        // sizes differ, as with 640 by 480 shown at 1280 by 960.
        glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        ctx_->Swap();
    }
    BindTargets();
    FinishFrame();
    if (PresentObserver observer = g_present_observer.load()) observer(this);
    return S_OK;
}

// Has to run before the back buffer is written after a Present, or the front image would show
// parts of the new frame; Draw, Clear and StretchRect call it for that reason. With no copy
// waiting it returns at once. Sizes are equal and rows go straight across, unlike the copy to the
// window. It leaves fbo_ bound for reading and drawing.
void GlDevice::CopyFront() {
    if (!front_pending_) return;
    front_pending_ = false;
    GLint w = static_cast<GLint>(params_.width), h = static_cast<GLint>(params_.height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, back_->tex, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, front_fbo_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

Result GlDevice::GetFrontBufferData(Surface* dest) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    auto* s = dynamic_cast<GlSurface*>(dest);
    if (!s || !s->tex->HasMemory() || s->tex->format != FMT_A8R8G8B8) return D3DERR_INVALIDCALL;
    Level& l = s->tex->levels[s->level];
    // The surface may be larger than the screen but not smaller. The picture goes to its upper
    // left corner.
    if (l.width < params_.width || l.height < params_.height) return D3DERR_INVALIDCALL;
    CopyFront();
    std::lock_guard<std::mutex> g(mu);
    if (l.locked) return D3DERR_INVALIDCALL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, front_fbo_);
    // Tells GL that rows in memory are l.width pixels apart although fewer are read: an 800 pixel
    // row in a 1024 pixel surface still steps 1024 * 4 = 4096 bytes. It goes back to 0 below,
    // since other reads expect packed rows.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(l.width));
    if (front_valid_) {
        ++stats_.read_backs;
        glReadPixels(0, 0, static_cast<GLsizei>(params_.width), static_cast<GLsizei>(params_.height), GL_BGRA,
                     GL_UNSIGNED_BYTE, l.data.data());
    } else {
        std::fill(l.data.begin(), l.data.end(), 0);
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    l.gl_dirty = true;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return S_OK;
}

// Returns 4 bytes for each pixel, blue first, in rows from y = 0 without gaps, so a 16 by 8 target
// fills 512 bytes. It takes render targets only. The read makes GL finish the drawing it has
// queued for the target.
Result GlDevice::ReadTarget(Surface* target, std::string& pixels, uint32_t& width, uint32_t& height) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    auto* s = dynamic_cast<GlSurface*>(target);
    if (!s || !s->tex->RenderTarget()) return D3DERR_INVALIDCALL;
    EnsureTexture(s->tex);
    width = s->tex->levels[s->level].width;
    height = s->tex->levels[s->level].height;
    pixels.assign(static_cast<size_t>(width) * height * 4, '\0');
    // The current target is read where it is drawn; another through a
    // framebuffer of its own.
    bool current = s->tex == rt_->tex && s->level == rt_->level;
    if (current) {
        BindTargets();
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->tex->tex,
                               static_cast<GLint>(s->level));
    }
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_BYTE,
                 pixels.data());
    ++stats_.read_backs;
    if (!current) {
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    }
    return S_OK;
}

// Each call makes a new surface, and the caller has to release it. It is always the internal back
// buffer, whatever target is set.
Result GlDevice::GetBackBuffer(Surface** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = new GlSurface(back_, 0);
    return S_OK;
}

Result GlDevice::GetDepthStencilSurface(Surface** out) {
    if (!out) return D3DERR_INVALIDCALL;
    // Having no depth surface is an ordinary state, so out is set to null and a code of its own is
    // returned.
    if (!ds_) {
        *out = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    ds_->AddRef();
    *out = ds_;
    return S_OK;
}

// There is one target slot and it cannot be emptied. The reference on the new surface is taken
// before the old one is let go, so setting the same surface again does not destroy it. The
// viewport returns to the whole new target. The pass is closed only when the image really changes,
// which keeps a repeated call from splitting the statistics.
Result GlDevice::SetRenderTarget(uint32_t index, Surface* target) {
    if (!HoldsContext() || index != 0) return D3DERR_INVALIDCALL;
    auto* s = dynamic_cast<GlSurface*>(target);
    if (!s || !s->tex->RenderTarget()) return D3DERR_INVALIDCALL;
    ++stats_.target_switches;
    if (s->tex != rt_->tex || s->level != rt_->level) ClosePass();
    s->AddRef();
    rt_->Release();
    rt_ = s;
    const Level& l = s->tex->levels[s->level];
    vp_ = {0, 0, l.width, l.height, 0.0f, 1.0f};
    glDepthRange(0.0, 1.0);
    targets_dirty_ = block_dirty_ = true;
    return BindTargets() ? S_OK : D3DERR_INVALIDCALL;
}

Result GlDevice::GetRenderTarget(uint32_t index, Surface** out) {
    if (index != 0 || !out) return D3DERR_INVALIDCALL;
    rt_->AddRef();
    *out = rt_;
    return S_OK;
}

// Null is allowed and takes the depth surface away. The new one is checked and referenced before
// the old one is released, so a surface of the wrong kind changes nothing. It is attached at the
// next BindTargets.
Result GlDevice::SetDepthStencilSurface(Surface* surface) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    GlDepth* d = nullptr;
    if (surface) {
        d = dynamic_cast<GlDepth*>(surface);
        if (!d) return D3DERR_INVALIDCALL;
        d->AddRef();
    }
    if (ds_) ds_->Release();
    ds_ = d;
    targets_dirty_ = true;
    return S_OK;
}

Result GlDevice::SetViewport(const Viewport& v) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    const Level& l = rt_->tex->levels[rt_->level];
    // The test on depth is one negated whole: every comparison with a NaN is false, so a NaN is
    // refused too. Refusing a width or height of 0 also matters to ApplyStateBlock, which divides
    // by both.
    if (v.width == 0 || v.height == 0 || v.x + v.width > l.width || v.y + v.height > l.height ||
        !(v.min_z >= 0.0f && v.min_z <= 1.0f && v.max_z >= 0.0f && v.max_z <= 1.0f))
        return D3DERR_INVALIDCALL;
    vp_ = v;
    glViewport(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
               static_cast<GLsizei>(v.height));
    glDepthRange(v.min_z, v.max_z);
    // The programs read the viewport from the state block, so it has to be sent again.
    block_dirty_ = true;
    return S_OK;
}

// Clears inside the viewport and, if rectangles are given, inside those. GL's clear obeys the
// write masks, so they are opened first. What was opened is noted in gl_, and states_dirty_ makes
// the next draw set the masks the application wants; without the note, ApplyRenderStates would
// compare against an old value.
Result GlDevice::Clear(uint32_t rect_count, const Rect* rects, uint32_t flags, uint32_t colour, float z,
                       uint32_t stencil) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    if ((flags & ~(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL)) || (rect_count && !rects)) return D3DERR_INVALIDCALL;
    if ((flags & (CLEAR_ZBUFFER | CLEAR_STENCIL)) && !ds_) return D3DERR_INVALIDCALL;
    Service();
    if (rt_->tex == back_) CopyFront();
    if (!BindTargets()) return D3DERR_INVALIDCALL;
    ++stats_.clears;
    ++Pass().clears;
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET) {
        float c[4];
        ColourToFloats(colour, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_ZBUFFER) {
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & CLEAR_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
        glStencilMask(0xFF);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    const Level& target = rt_->tex->levels[rt_->level];
    if (rect_count == 0 && vp_.x == 0 && vp_.y == 0 && vp_.width == target.width && vp_.height == target.height) {
        // The whole target: no scissor, so the driver clears it outright.
        glClear(bits);
        stats_.pixels_cleared += static_cast<uint64_t>(target.width) * target.height;
        if (flags & CLEAR_TARGET) gl_.colour_mask = 0xF;
        if (flags & CLEAR_ZBUFFER) gl_.depth_mask = true;
        states_dirty_ = true;
        return S_OK;
    }
    glEnable(GL_SCISSOR_TEST);
    Rect view{static_cast<int32_t>(vp_.x), static_cast<int32_t>(vp_.y), static_cast<int32_t>(vp_.x + vp_.width),
              static_cast<int32_t>(vp_.y + vp_.height)};
    uint32_t n = rect_count ? rect_count : 1;
    for (uint32_t i = 0; i < n; ++i) {
        // Each rectangle is cut to the viewport: with the viewport from x 100 to 300, one from 50
        // to 200 clears 100 to 200. One that lies outside is skipped, because glScissor takes a
        // negative size for an error.
        Rect r = rect_count ? rects[i] : view;
        r.left = std::max(r.left, view.left);
        r.top = std::max(r.top, view.top);
        r.right = std::min(r.right, view.right);
        r.bottom = std::min(r.bottom, view.bottom);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(bits);
        stats_.pixels_cleared += static_cast<uint64_t>(r.right - r.left) * static_cast<uint64_t>(r.bottom - r.top);
    }
    // The scissor test is on only within this function. Draws and framebuffer copies obey it too
    // and count on it being off.
    glDisable(GL_SCISSOR_TEST);
    if (flags & CLEAR_TARGET) gl_.colour_mask = 0xF;
    if (flags & CLEAR_ZBUFFER) gl_.depth_mask = true;
    states_dirty_ = true;
    return S_OK;
}

// A value already set ends the call before any flag is raised. A new one raises the flag of the
// part that reads it: block_dirty_ for the uniform block, states_dirty_ for fixed GL state. What
// Draw puts into the program key needs no flag, since the key is built again for each draw.
Result GlDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (!HoldsContext() || !KnownRenderState(state)) return D3DERR_INVALIDCALL;
    ++state_calls_;
    ++stats_.state_calls;
    if (rs_[state] == value) return S_OK;
    ++stats_.state_changes;
    rs_[state] = value;
    switch (state) {
        case RS_TEXTUREFACTOR: case RS_FOGCOLOR: case RS_FOGSTART: case RS_FOGEND: case RS_ALPHAREF:
        case RS_POINTSIZE: case RS_POINTSIZE_MIN: case RS_POINTSIZE_MAX:
            block_dirty_ = true;
            break;
        case RS_ALPHATESTENABLE: case RS_ALPHAFUNC: case RS_FOGENABLE: case RS_FOGTABLEMODE:
        case RS_POINTSPRITEENABLE: case RS_LIGHTING: case RS_DITHERENABLE: case RS_FOGDENSITY:
            break;  // part of the program key, or accepted only
        default:
            states_dirty_ = true;
    }
    return S_OK;
}

// States run from 1 to SAMP_MIPFILTER. The values are not checked; ApplySamplers maps those it
// does not know to a fallback. Only the sampler that changed is sent again.
Result GlDevice::SetSamplerState(uint32_t sampler, uint32_t state, uint32_t value) {
    if (!HoldsContext() || sampler >= kMaxStages || state == 0 || state > SAMP_MIPFILTER) return D3DERR_INVALIDCALL;
    ++state_calls_;
    ++stats_.state_calls;
    if (ss_[sampler][state] != value) {
        ++stats_.state_changes;
        ss_[sampler][state] = value;
        samplers_dirty_[sampler] = true;
    }
    return S_OK;
}

// No dirty flag is needed here, because Draw reads tss_ afresh for each program key.
Result GlDevice::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (!HoldsContext() || stage >= kMaxStages || !KnownStageState(state)) return D3DERR_INVALIDCALL;
    ++state_calls_;
    ++stats_.state_calls;
    if (tss_[stage][state] != value) ++stats_.state_changes;
    tss_[stage][state] = value;
    return S_OK;
}

// Only the slot changes. The GL texture is made or brought up to date by the next draw, so a level
// changed after this call still shows in that draw.
Result GlDevice::SetTexture(uint32_t stage, Texture* texture) {
    if (!HoldsContext() || stage >= kMaxStages) return D3DERR_INVALIDCALL;
    auto* t = static_cast<GlTexture*>(texture);
    if (t && !t->Drawable()) return D3DERR_INVALIDCALL;
    Rebind(textures_[stage], t);
    return S_OK;
}

// Makes the memory side only and calls no GL, so it does not need the context; EnsureTexture makes
// the GL texture at first use. levels 0 asks for the full chain, and more levels than the chain
// has are refused.
Result GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                               uint32_t pool, Texture** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    const FormatInfo* f = FindFormat(format);
    if (!f || width == 0 || height == 0 || width > caps_.max_texture_width || height > caps_.max_texture_height ||
        pool > POOL_SCRATCH || (usage & ~(USAGE_RENDERTARGET | USAGE_DYNAMIC | USAGE_WRITEONLY)))
        return D3DERR_INVALIDCALL;
    if (f->block) {
        // The top level has to consist of whole blocks. Smaller levels may still end in a partial
        // one, as LockRect allows for.
        if (width % 4 || height % 4) return D3DERR_INVALIDCALL;
        std::lock_guard<std::mutex> g(g_adapter_lock);
        if (!g_adapter.s3tc) return D3DERR_NOTAVAILABLE;
    }
    uint32_t chain = FullChain(width, height);
    if (levels == 0) levels = chain;
    if (levels > chain) return D3DERR_INVALIDCALL;
    bool rt = (usage & USAGE_RENDERTARGET) != 0;
    if (rt && (pool != POOL_DEFAULT || !f->render_target || levels != 1)) return D3DERR_INVALIDCALL;
    if ((usage & USAGE_DYNAMIC) && pool != POOL_DEFAULT) return D3DERR_INVALIDCALL;
    auto* t = new GlTexture(this, true);
    t->format = format;
    t->usage = usage;
    t->pool = pool;
    t->info = f;
    try {
        t->levels.resize(levels);
        uint32_t w = width, h = height;
        // Each level halves the one before and stops at 1: 256 by 64 goes to 128 by 32 and in the
        // end through 4 by 1 and 2 by 1 to 1 by 1. Render targets get the sizes but no bytes,
        // which is why HasMemory is false for them.
        for (Level& l : t->levels) {
            l.width = w;
            l.height = h;
            l.pitch = LevelPitch(*f, w);
            l.rows = LevelRows(*f, h);
            if (!rt) l.data.assign(static_cast<size_t>(l.pitch) * l.rows, 0);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    } catch (const std::bad_alloc&) {
        // Frees the half-made texture together with its device reference, so the exception turns
        // into an error code and leaves nothing behind.
        t->Release();
        return E_OUTOFMEMORY;
    }
    // A new texture is wholly dirty for its first UpdateTexture.
    t->dirty_any = true;
    t->dirty = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    *out = t;
    created_.fetch_add(1, std::memory_order_relaxed);
    return S_OK;
}

// A render target is a texture of one level behind a surface. The surface holds the texture, so
// the local reference can be dropped, and the two then go together.
Result GlDevice::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, Surface** out) {
    if (!out) return D3DERR_INVALIDCALL;
    Texture* t = nullptr;
    Result r = CreateTexture(width, height, 1, USAGE_RENDERTARGET, format, POOL_DEFAULT, &t);
    if (Failed(r)) return r;
    r = t->GetSurfaceLevel(0, out);
    t->Release();
    return r;
}

// Built the same way as CreateRenderTarget, but with memory and without a GL image. Neither of the
// two pools passes GlTexture::Drawable, so what is made here is for locking, reading back and
// saving. Block formats are refused.
Result GlDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                             Surface** out) {
    if (!out || (pool != POOL_SYSTEMMEM && pool != POOL_SCRATCH)) return D3DERR_INVALIDCALL;
    const FormatInfo* f = FindFormat(format);
    if (!f || f->block) return D3DERR_INVALIDCALL;
    Texture* t = nullptr;
    Result r = CreateTexture(width, height, 1, 0, format, pool, &t);
    if (Failed(r)) return r;
    r = t->GetSurfaceLevel(0, out);
    t->Release();
    return r;
}

// Only the memory copy is made, filled with zeros; UploadBuffer makes the GL buffer at the first
// draw that has this one bound. The length is final, and Draw checks each element it reads against
// it.
Result GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                    VertexBuffer** out) {
    if (!out || length == 0 || pool > POOL_SYSTEMMEM || (usage & ~(USAGE_DYNAMIC | USAGE_WRITEONLY)))
        return D3DERR_INVALIDCALL;
    auto* b = new GlVertexBuffer(this);
    try {
        b->mem.data.assign(length, 0);
    } catch (const std::bad_alloc&) {
        b->Release();
        return E_OUTOFMEMORY;
    }
    b->mem.usage = usage;
    b->mem.pool = pool;
    b->fvf = fvf;
    *out = b;
    created_.fetch_add(1, std::memory_order_relaxed);
    return S_OK;
}

// Only 16-bit indices are taken. Draw counts on it when it reads two bytes an index and passes
// GL_UNSIGNED_SHORT.
Result GlDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                   IndexBuffer** out) {
    if (!out || length == 0 || format != FMT_INDEX16 || pool > POOL_SYSTEMMEM ||
        (usage & ~(USAGE_DYNAMIC | USAGE_WRITEONLY)))
        return D3DERR_INVALIDCALL;
    auto* b = new GlIndexBuffer(this);
    try {
        b->mem.data.assign(length, 0);
    } catch (const std::bad_alloc&) {
        b->Release();
        return E_OUTOFMEMORY;
    }
    b->mem.usage = usage;
    b->mem.pool = pool;
    *out = b;
    created_.fetch_add(1, std::memory_order_relaxed);
    return S_OK;
}

Result GlDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out) {
    if (!elements || !out) return D3DERR_INVALIDCALL;
    // The list ends at the element whose stream is 0xFF. A list with no end among its first 16
    // elements is refused at the 17th. Any element that fails a check drops the whole declaration.
    auto* d = new GlDecl(this, true);
    for (uint32_t i = 0;; ++i) {
        const VertexElement& e = elements[i];
        if (e.stream == 0xFF) break;
        uint32_t size = ElementSize(e.type);
        if (i >= kMaxElements || e.stream > 1 || size == 0 || e.usage > DECLUSAGE_SAMPLE || e.usage_index > 15 ||
            e.offset + size > kMaxStride) {
            d->Release();
            return D3DERR_INVALIDCALL;
        }
        // One POSITIONT element is enough to mark the whole declaration as already in screen
        // coordinates.
        if (e.usage == DECLUSAGE_POSITIONT) d->pretransformed = true;
        d->elements.push_back(e);
    }
    d->id = NextId();
    *out = d;
    return S_OK;
}

// Returns 0 on failure and leaves no object behind; the driver's message goes to log if one is
// given, cut to 2047 characters. On success the shader object belongs to the caller.
GLuint GlDevice::CompileShader(GLenum kind, const std::string& source, std::string* log) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
        if (log) *log = buf;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

Result GlDevice::CreateVertexShader(std::string_view text, VertexShader** out, ShaderError* error) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* s = new GlVertexShader(this);
    s->id = NextId();
    std::string why;
    // code.pixel says which kind of shader the text was. A valid pixel shader given here is
    // refused while why is still empty, and that is when the fixed message is used.
    if (!TranslateShader(text, s->code, why) || s->code.pixel) {
        if (error) error->message = why.empty() ? "line 1: not a vertex shader" : why;
        s->Release();
        return D3DERR_INVALIDCALL;
    }
    // The holder compiles at once, so that a program the driver refuses is
    // a creation failure; other threads leave it to the first draw.
    if (HoldsContext()) {
        GLuint obj = CompileShader(GL_VERTEX_SHADER, VertexProgramSource(s->code), &why);
        if (!obj) {
            if (error) error->message = "GLSL: " + why;
            s->Release();
            return D3DERR_INVALIDCALL;
        }
        // Filed under the shader's id, where GetProgram looks before it compiles. The id queued by
        // the shader's destructor takes it out again.
        vertex_objects_[s->id] = obj;
    }
    *out = s;
    return S_OK;
}

Result GlDevice::CreatePixelShader(std::string_view text, PixelShader** out, ShaderError* error) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* s = new GlPixelShader(this);
    s->id = NextId();
    std::string why;
    if (!TranslateShader(text, s->code, why) || !s->code.pixel) {
        if (error) error->message = why.empty() ? "line 1: not a pixel shader" : why;
        s->Release();
        return D3DERR_INVALIDCALL;
    }
    if (HoldsContext()) {
        // Compiled once with an empty key, just to learn whether the driver accepts the shader.
        // The object is then deleted, as the source that is really used depends on the key of each
        // draw.
        GLuint obj = CompileShader(GL_FRAGMENT_SHADER, FragmentProgramSource(&s->code, FragmentKey{}), &why);
        if (!obj) {
            if (error) error->message = "GLSL: " + why;
            s->Release();
            return D3DERR_INVALIDCALL;
        }
        glDeleteShader(obj);
    }
    *out = s;
    return S_OK;
}

Result GlDevice::CreateQuery(uint32_t type, Query** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (type != QUERYTYPE_OCCLUSION || g_refusing_queries) return D3DERR_NOTAVAILABLE;
    *out = new GlQuery(this);
    return S_OK;
}

// Copies the dirty region of the source from memory to memory, for each level of dest, and marks
// those levels for upload. No GL is called, so it does not need the context. The region is empty
// afterwards: a second call without changes in between copies nothing, even into another texture.
Result GlDevice::UpdateTexture(Texture* source, Texture* dest) {
    auto* src = static_cast<GlTexture*>(source);
    auto* dst = static_cast<GlTexture*>(dest);
    if (!src || !dst || src == dst || src->pool != POOL_SYSTEMMEM || dst->pool != POOL_DEFAULT ||
        dst->RenderTarget() || src->format != dst->format || src->levels[0].width != dst->levels[0].width ||
        src->levels[0].height != dst->levels[0].height || src->levels.size() < dst->levels.size())
        return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> g(mu);
    // All locks are checked before the first byte is copied, so a refused call leaves dest
    // untouched.
    for (size_t i = 0; i < dst->levels.size(); ++i)
        if (src->levels[i].locked || dst->levels[i].locked) return D3DERR_INVALIDCALL;
    if (!src->dirty_any) return S_OK;
    const FormatInfo& f = *src->info;
    for (size_t i = 0; i < dst->levels.size(); ++i) {
        const Level& s = src->levels[i];
        Level& d = dst->levels[i];
        // The dirty region scaled to this level, widened to whole blocks.
        uint32_t left = static_cast<uint32_t>(src->dirty.left) >> i;
        uint32_t top = static_cast<uint32_t>(src->dirty.top) >> i;
        // left and top round down, right and bottom round up, so no changed pixel is lost: columns
        // 5 to 9 of level 0 become 2 to 5 on level 1, and in a block format that is blocks 0 to 2.
        // The minimum keeps the rounded edge inside the level.
        uint32_t right = std::min(s.width, (static_cast<uint32_t>(src->dirty.right) + (1u << i) - 1) >> i);
        uint32_t bottom = std::min(s.height, (static_cast<uint32_t>(src->dirty.bottom) + (1u << i) - 1) >> i);
        if (f.block) {
            left /= 4;
            top /= 4;
            right = (right + 3) / 4;
            bottom = (bottom + 3) / 4;
        }
        if (right <= left || bottom <= top) continue;
        size_t row_bytes = static_cast<size_t>(right - left) * f.bytes;
        for (uint32_t y = top; y < bottom; ++y) {
            // One offset serves both sides. Format and top level size are equal, so each level has
            // the same pitch in source and dest.
            size_t at = static_cast<size_t>(y) * s.pitch + static_cast<size_t>(left) * f.bytes;
            std::memcpy(d.data.data() + at, s.data.data() + at, row_bytes);
        }
        d.gl_dirty = true;
    }
    src->dirty_any = false;
    return S_OK;
}

// Copies between two render targets and scales when the rectangles differ in size. Source and dest
// must be different images; a copy within one level is refused even if the rectangles are apart.
// Null rectangles mean the whole level.
Result GlDevice::StretchRect(Surface* source, const Rect* source_rect, Surface* dest, const Rect* dest_rect,
                             uint32_t filter) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    auto* s = dynamic_cast<GlSurface*>(source);
    auto* d = dynamic_cast<GlSurface*>(dest);
    if (!s || !d || !s->tex->RenderTarget() || !d->tex->RenderTarget() || filter > TEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    const Level& sl = s->tex->levels[s->level];
    const Level& dl = d->tex->levels[d->level];
    Rect sr = source_rect ? *source_rect : Rect{0, 0, static_cast<int32_t>(sl.width), static_cast<int32_t>(sl.height)};
    Rect dr = dest_rect ? *dest_rect : Rect{0, 0, static_cast<int32_t>(dl.width), static_cast<int32_t>(dl.height)};
    if (!RectInside(sr, sl.width, sl.height) || !RectInside(dr, dl.width, dl.height)) return D3DERR_INVALIDCALL;
    if (s->tex == d->tex && s->level == d->level) return D3DERR_INVALIDCALL;
    Service();
    if (d->tex == back_) CopyFront();
    ++stats_.copies;
    ++Pass().copies;
    EnsureTexture(s->tex);
    EnsureTexture(d->tex);
    // The copy uses the two spare framebuffers and then binds fbo_ again, because fbo_bound_ may
    // say that it is bound and BindTargets would trust that.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s->tex->tex,
                           static_cast<GLint>(s->level));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d->tex->tex,
                           static_cast<GLint>(d->level));
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom,
                      GL_COLOR_BUFFER_BIT, filter == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return S_OK;
}

Result GlDevice::SetVertexDeclaration(VertexDeclaration* declaration) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    auto* d = static_cast<GlDecl*>(declaration);
    Rebind(decl_, d);
    return S_OK;
}

// Finds or builds the declaration that matches a set of FVF flags. A position of one of the two
// kinds is required, at most 8 texture coordinate sets are taken, and any other flag gives null.
GlDecl* GlDevice::DeclForFvf(uint32_t fvf) {
    auto it = fvf_decls_.find(fvf);
    if (it != fvf_decls_.end()) return it->second;
    uint32_t position = fvf & 0x00E;
    if (position != FVF_XYZ && position != FVF_XYZRHW) return nullptr;
    if (fvf & ~(0x00Eu | FVF_NORMAL | FVF_PSIZE | FVF_DIFFUSE | FVF_SPECULAR | FVF_TEXCOUNT_MASK)) return nullptr;
    uint32_t tex = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
    if (tex > 8) return nullptr;
    std::vector<VertexElement> e;
    uint16_t off = 0;
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index) {
        // Elements are packed in a fixed order without gaps, off being the next free byte: a
        // pre-transformed position with diffuse colour and one texture set puts the colour at 16
        // and the coordinates at 20, 28 bytes in all.
        e.push_back({0, off, type, 0, usage, index});
        off = static_cast<uint16_t>(off + ElementSize(type));
    };
    if (position == FVF_XYZ) add(DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0);
    else add(DECLTYPE_FLOAT4, DECLUSAGE_POSITIONT, 0);
    if (fvf & FVF_NORMAL) add(DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0);
    if (fvf & FVF_PSIZE) add(DECLTYPE_FLOAT1, DECLUSAGE_PSIZE, 0);
    if (fvf & FVF_DIFFUSE) add(DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0);
    if (fvf & FVF_SPECULAR) add(DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 1);
    for (uint32_t i = 0; i < tex; ++i) add(DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, static_cast<uint8_t>(i));
    e.push_back(DECL_END);
    auto* d = new GlDecl(this, false);
    d->elements.assign(e.begin(), e.end() - 1);
    d->pretransformed = position == FVF_XYZRHW;
    d->id = NextId();
    // The cache keeps the first reference and binding adds its own. The same FVF thus comes back
    // with the same id, and Draw can skip the attribute set-up if nothing else changed.
    fvf_decls_[fvf] = d;
    return d;
}

Result GlDevice::SetFVF(uint32_t fvf) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    GlDecl* d = DeclForFvf(fvf);
    if (!d) return D3DERR_INVALIDCALL;
    return SetVertexDeclaration(d);
}

// Only the offset is checked against the buffer here. Whether the vertices fit is left to Draw,
// which knows how many are read. A null buffer empties the stream.
Result GlDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    if (!HoldsContext() || stream > 1 || stride > kMaxStride) return D3DERR_INVALIDCALL;
    auto* b = static_cast<GlVertexBuffer*>(buffer);
    if (b && offset > b->mem.data.size()) return D3DERR_INVALIDCALL;
    Rebind(streams_[stream].buffer, b);
    streams_[stream].offset = offset;
    streams_[stream].stride = stride;
    return S_OK;
}

Result GlDevice::SetIndices(IndexBuffer* buffer) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    auto* b = static_cast<GlIndexBuffer*>(buffer);
    Rebind(indices_, b);
    return S_OK;
}

// Null goes back to the built-in vertex program. GetProgram takes the source from this slot, so
// Draw builds its key from the same slot.
Result GlDevice::SetVertexShader(VertexShader* shader) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    auto* s = static_cast<GlVertexShader*>(shader);
    Rebind(vs_, s);
    return S_OK;
}

// With null, Draw builds the fragment program from the texture stage states.
Result GlDevice::SetPixelShader(PixelShader* shader) {
    if (!HoldsContext()) return D3DERR_INVALIDCALL;
    auto* s = static_cast<GlPixelShader*>(shader);
    Rebind(ps_, s);
    return S_OK;
}

// start is checked first and count is compared with what is left, so a huge count cannot wrap
// round. A register is 16 bytes. The dirty range grows to cover each call, but Draw uses it only
// to see that something changed and then sends the whole array.
Result GlDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    if (!HoldsContext() || !data || start >= kVsConstants || count > kVsConstants - start) return D3DERR_INVALIDCALL;
    std::memcpy(vsc_ + start * 4, data, count * 16);
    if (vsc_hi_ <= vsc_lo_) {
        vsc_lo_ = start;
        vsc_hi_ = start + count;
    } else {
        vsc_lo_ = std::min(vsc_lo_, start);
        vsc_hi_ = std::max(vsc_hi_, start + count);
    }
    return S_OK;
}

Result GlDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    if (!HoldsContext() || !data || start >= kPsConstants || count > kPsConstants - start) return D3DERR_INVALIDCALL;
    std::memcpy(psc_ + start * 4, data, count * 16);
    psc_dirty_ = true;
    return S_OK;
}

// Works out the full wanted state from the application's values, sends GL what differs from gl_
// and then keeps the result in gl_. Code elsewhere that changes one of these states in GL has to
// note it in gl_ too, as Clear does, or a needed call would be skipped here.
void GlDevice::ApplyRenderStates() {
    // Only what differs from what GL already has: some state changes are
    // dear in the driver even when they change nothing.
    GlState want;
    // Without a depth surface both the test and the writes are off, whatever the render states
    // say. This is why BindTargets raises states_dirty_ when it attaches new targets.
    bool depth = rs_[RS_ZENABLE] != 0 && ds_ != nullptr;
    want.depth_test = depth;
    want.depth_func = GlCompare(rs_[RS_ZFUNC]);
    want.depth_mask = depth && rs_[RS_ZWRITEENABLE];
    // Window y grows with the row number, as screen y does, so a clockwise
    // triangle on screen is counter-clockwise in GL's terms; the upper-left
    // clip origin turns GL's sense of facing over once more.
    want.front_face = clip_control_ ? GL_CW : GL_CCW;
    // CULL_CW drops what GL calls front faces and CULL_CCW drops back faces, given the winding
    // chosen above. 0 stands for no culling and switches GL_CULL_FACE off.
    want.cull = rs_[RS_CULLMODE] == CULL_CW ? GL_FRONT : rs_[RS_CULLMODE] == CULL_CCW ? GL_BACK : 0;
    want.blend = rs_[RS_ALPHABLENDENABLE] != 0;
    want.blend_src = GlBlend(rs_[RS_SRCBLEND]);
    want.blend_dst = GlBlend(rs_[RS_DESTBLEND]);
    want.blend_op = GlBlendOp(rs_[RS_BLENDOP]);
    want.colour_mask = rs_[RS_COLORWRITEENABLE] & 0xF;
    want.fill = rs_[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE : rs_[RS_FILLMODE] == FILL_POINT ? GL_POINT : GL_FILL;
    // Both biases are floats stored as bits. The constant one is multiplied by 2 to the power 24
    // below, so a bias of 0.00001 becomes about 168 depth steps.
    want.slope = BitsFloat(rs_[RS_SLOPESCALEDEPTHBIAS]);
    // The bias is in units of the depth range; GL's unit is one step of the
    // 24-bit depth buffer.
    want.bias = BitsFloat(rs_[RS_DEPTHBIAS]) * 16777216.0f;
    GlState& h = gl_;
    bool all = !gl_known_;
    if (all || want.depth_test != h.depth_test) {
        if (want.depth_test) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    }
    if (all || want.depth_func != h.depth_func) glDepthFunc(want.depth_func);
    if (all || want.depth_mask != h.depth_mask) glDepthMask(want.depth_mask ? GL_TRUE : GL_FALSE);
    if (all || want.front_face != h.front_face) glFrontFace(want.front_face);
    if (all || want.cull != h.cull) {
        if (want.cull) {
            glEnable(GL_CULL_FACE);
            glCullFace(want.cull);
        } else {
            glDisable(GL_CULL_FACE);
        }
    }
    if (all || want.blend != h.blend) {
        if (want.blend) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    }
    if (all || want.blend_src != h.blend_src || want.blend_dst != h.blend_dst)
        glBlendFunc(want.blend_src, want.blend_dst);
    if (all || want.blend_op != h.blend_op) glBlendEquation(want.blend_op);
    if (all || want.colour_mask != h.colour_mask) {
        uint32_t m = want.colour_mask;
        // Bits 1, 2, 4 and 8 of the mask stand for red, green, blue and alpha.
        glColorMask(m & 1 ? GL_TRUE : GL_FALSE, m & 2 ? GL_TRUE : GL_FALSE, m & 4 ? GL_TRUE : GL_FALSE,
                    m & 8 ? GL_TRUE : GL_FALSE);
    }
    if (all || want.fill != h.fill) glPolygonMode(GL_FRONT_AND_BACK, want.fill);
    if (all || want.slope != h.slope || want.bias != h.bias) {
        GLenum kinds[3] = {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT};
        bool on = want.slope != 0.0f || want.bias != 0.0f;
        // GL has a separate switch for each fill mode. All three go on or off together, so the
        // bias also holds for wireframe and points.
        for (GLenum k : kinds) {
            if (on) glEnable(k); else glDisable(k);
        }
        glPolygonOffset(want.slope, want.bias);
    }
    gl_ = want;
    gl_known_ = true;
    states_dirty_ = false;
}

// Fills the uniform block that the programs read, from the viewport and the render states. Every
// state read here must raise block_dirty_ when it changes, as SetRenderState does, or draws would
// go on with old values.
void GlDevice::ApplyStateBlock() {
    StateBlock b{};
    b.viewport[0] = static_cast<float>(vp_.x);
    b.viewport[1] = static_cast<float>(vp_.y);
    b.viewport[2] = static_cast<float>(vp_.width);
    b.viewport[3] = static_cast<float>(vp_.height);
    // Clip space is 2 units across, so 1 / width is half a pixel. For the rows below it is the
    // same less the nudge: with 768 rows, half a pixel is 0.001302 and the value sent is 0.001292.
    b.pixel[0] = 1.0f / static_cast<float>(vp_.width);
    // A little less than half a pixel down: centres that fall exactly on a
    // top edge are then inside and those on a bottom edge outside, as the
    // engine's rasterisation rule has it (GL breaks those ties the other way
    // in y).
    b.pixel[1] = (1.0f - kTieNudge) / static_cast<float>(vp_.height);
    b.pixel[2] = clip_control_ ? 0.0f : 1.0f;
    Caps caps;
    GetDeviceCaps(caps);
    // The upper limit is the smaller of the state and what the device can do. The lower limit is
    // kept between 1 and that, and the upper one is then raised if it fell below, so point[1] <=
    // point[2] holds in every case.
    float max_size = std::min(BitsFloat(rs_[RS_POINTSIZE_MAX]), caps.max_point_size);
    b.point[0] = BitsFloat(rs_[RS_POINTSIZE]);
    b.point[1] = std::max(1.0f, std::min(BitsFloat(rs_[RS_POINTSIZE_MIN]), max_size));
    b.point[2] = std::max(b.point[1], max_size);
    ColourToFloats(rs_[RS_TEXTUREFACTOR], b.tfactor);
    ColourToFloats(rs_[RS_FOGCOLOR], b.fog_colour);
    float start = BitsFloat(rs_[RS_FOGSTART]), end = BitsFloat(rs_[RS_FOGEND]);
    b.fog[0] = start;
    b.fog[1] = end;
    // The factor for linear fog, worked out once here: start 10 and end 50 give 1 / 40 = 0.025.
    // When both are equal it is 0, which avoids a division by zero.
    b.fog[2] = end != start ? 1.0f / (end - start) : 0.0f;
    // Only the low byte counts, and it stays on the scale from 0 to 255.
    b.alpha_ref[0] = static_cast<float>(rs_[RS_ALPHAREF] & 0xFF);
    // A new store each time: rewriting one a queued draw still reads would
    // make the driver wait for that draw.
    glBindBuffer(GL_UNIFORM_BUFFER, ubo_state_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof b, &b, GL_STREAM_DRAW);
    block_dirty_ = false;
}

// Sampler objects hold the filter and address modes for a texture unit, so the settings stay with
// the stage whatever texture is bound to it, as the application's sampler states do.
void GlDevice::ApplySamplers() {
    for (uint32_t i = 0; i < kMaxStages; ++i) {
        if (!samplers_dirty_[i]) continue;
        const uint32_t* s = ss_[i];
        GLuint smp = samplers_[i];
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, static_cast<GLint>(GlAddress(s[SAMP_ADDRESSU])));
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, static_cast<GLint>(GlAddress(s[SAMP_ADDRESSV])));
        float border[4];
        ColourToFloats(s[SAMP_BORDERCOLOR], border);
        glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
        // Any filter value from TEXF_LINEAR up counts as linear.
        bool mag_linear = s[SAMP_MAGFILTER] >= TEXF_LINEAR;
        bool min_linear = s[SAMP_MINFILTER] >= TEXF_LINEAR;
        GLenum min;
        switch (s[SAMP_MIPFILTER]) {
            // With no mip filter GL reads only the base level, however small the texture is drawn.
            // The other two cases combine the filter within a level with the choice of nearest
            // level or a blend of two.
            case TEXF_NONE: min = min_linear ? GL_LINEAR : GL_NEAREST; break;
            case TEXF_POINT: min = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
            default: min = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
        }
        glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
        glBindSampler(i, smp);
        samplers_dirty_[i] = false;
    }
}

// Returns the linked program for a key: first the one used last, then from the table, and only
// then by building it. If compiling or linking fails, the result is null and nothing is stored in
// the table, so the next draw with that key tries again.
Program* GlDevice::GetProgram(const ProgramKey& key) {
    if (last_program_ && key == last_key_) return last_program_;
    auto it = programs_.find(key);
    if (it != programs_.end()) {
        last_key_ = key;
        last_program_ = &it->second;
        return last_program_;
    }
    std::string log;
    GLuint vobj = 0;
    Program p;
    // -1 has all bits set, so filling the bytes sets every entry to "not an input".
    std::memset(p.location, -1, sizeof p.location);
    if (key.vertex == kBuiltinUntransformed || key.vertex == kBuiltinPretransformed) {
        auto v = vertex_objects_.find(key.vertex);
        if (v == vertex_objects_.end()) {
            vobj = CompileShader(GL_VERTEX_SHADER,
                                 BuiltinVertexSource(key.vertex == kBuiltinPretransformed ? BuiltinVertex::Pretransformed
                                                                                          : BuiltinVertex::Untransformed),
                                 &log);
            if (!vobj) return nullptr;
            vertex_objects_[key.vertex] = vobj;
        } else {
            vobj = v->second;
        }
        p.builtin = true;
        // The built-in programs have fixed input locations. Only the first colour is listed with
        // white as its default, so a second colour the vertices do not give reads 0, 0, 0, 1.
        p.location[key.vertex == kBuiltinPretransformed ? DECLUSAGE_POSITIONT : DECLUSAGE_POSITION][0] =
            kBuiltinPosition;
        p.location[DECLUSAGE_COLOR][0] = kBuiltinColour0;
        p.location[DECLUSAGE_COLOR][1] = kBuiltinColour1;
        for (int i = 0; i < 4; ++i) p.location[DECLUSAGE_TEXCOORD][i] = static_cast<int8_t>(kBuiltinTexcoord0 + i);
        p.used_locations = 0x7F;
        p.colour_locations = 1u << kBuiltinColour0;
    } else {
        // The source is taken from the bound shader, so a key for any other shader cannot be built
        // here.
        if (!vs_ || vs_->id != key.vertex) return nullptr;
        auto v = vertex_objects_.find(key.vertex);
        if (v == vertex_objects_.end()) {
            vobj = CompileShader(GL_VERTEX_SHADER, VertexProgramSource(vs_->code), &log);
            if (!vobj) return nullptr;
            vertex_objects_[key.vertex] = vobj;
        } else {
            vobj = v->second;
        }
        // The register number of an input serves as its attribute location. Draw later uses the
        // table to match each element of the declaration, by usage and index, with its location.
        for (const ShaderInput& in : vs_->code.inputs) {
            p.location[in.usage][in.usage_index] = static_cast<int8_t>(in.reg);
            p.used_locations = static_cast<uint16_t>(p.used_locations | (1u << in.reg));
            if (in.usage == DECLUSAGE_COLOR) p.colour_locations = static_cast<uint16_t>(p.colour_locations | (1u << in.reg));
        }
    }
    const TranslatedShader* ps = nullptr;
    if (key.fragment.pixel_shader) {
        if (!ps_ || ps_->id != key.fragment.pixel_shader) return nullptr;
        ps = &ps_->code;
    }
    GLuint fobj = CompileShader(GL_FRAGMENT_SHADER, FragmentProgramSource(ps, key.fragment), &log);
    if (!fobj) {
        std::fprintf(stderr, "graphics: fragment program refused: %s\n", log.c_str());
        return nullptr;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vobj);
    glAttachShader(prog, fobj);
    glLinkProgram(prog);
    // A linked program no longer needs its shader objects. The vertex object is kept for other
    // keys with the same vertex program; the fragment object belongs to this key alone and is
    // deleted.
    glDetachShader(prog, vobj);
    glDetachShader(prog, fobj);
    glDeleteShader(fobj);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048] = {};
        glGetProgramInfoLog(prog, sizeof buf - 1, nullptr, buf);
        std::fprintf(stderr, "graphics: program refused: %s\n", buf);
        glDeleteProgram(prog);
        return nullptr;
    }
    const char* blocks[] = {"QarState", "QarVsConst", "QarPsConst"};
    const GLuint bindings[] = {kStateBlockBinding, kVsConstBlockBinding, kPsConstBlockBinding};
    // The link from block to binding point is part of the program, so it is set once. A block the
    // program does not use has no index, which is not an error.
    for (int i = 0; i < 3; ++i) {
        GLuint index = glGetUniformBlockIndex(prog, blocks[i]);
        if (index != GL_INVALID_INDEX) glUniformBlockBinding(prog, index, bindings[i]);
    }
    // glUniform1i works on the program in use, so the new one is made current, and bound_program_
    // notes it. Sampler i reads unit i from then on; a sampler the shader does not use has no
    // location.
    glUseProgram(prog);
    bound_program_ = prog;
    for (int i = 0; i < 4; ++i) {
        std::string name = "qar_s" + std::to_string(i);
        GLint loc = glGetUniformLocation(prog, name.c_str());
        if (loc >= 0) glUniform1i(loc, i);
    }
    p.program = prog;
    auto [pos, inserted] = programs_.emplace(key, p);
    last_key_ = key;
    last_program_ = &pos->second;
    return last_program_;
}

// Both draw calls end here. The arguments and the memory they read are checked first, and then the
// key picks the program. After that targets, dirty states, constants, textures and vertex streams
// are sent, and the draw itself comes last.
Result GlDevice::Draw(uint32_t type, uint32_t primitives, bool indexed, int32_t base, uint32_t start_index) {
    if (!HoldsContext() || !decl_) return D3DERR_INVALIDCALL;
    uint32_t count = VertexCount(type, primitives);
    if (count == 0 || primitives > caps_.max_primitive_count) return D3DERR_INVALIDCALL;
    Service();

    // The vertices the draw reads, checked against every stream it uses.
    uint32_t first = 0, last = 0;
    if (indexed) {
        if (!indices_) return D3DERR_INVALIDCALL;
        std::lock_guard<std::mutex> g(mu);
        const BufferMemory& m = indices_->mem;
        size_t available = m.data.size() / 2;
        // count is compared with what remains after start_index, so the sum cannot overflow. A
        // locked index buffer is refused, since its contents may be changing and its upload would
        // be skipped.
        if (start_index > available || count > available - start_index || m.locked) return D3DERR_INVALIDCALL;
        const uint8_t* p = m.data.data() + static_cast<size_t>(start_index) * 2;
        uint32_t lo = 0xFFFF, hi = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t v = static_cast<uint32_t>(p[2 * i]) | (static_cast<uint32_t>(p[2 * i + 1]) << 8);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Done in 64 bits so that index and base cannot overflow: indices 3 to 7 with base 100
        // read vertices 103 to 107. A negative base is fine as long as the lowest vertex is not
        // below 0.
        int64_t f = static_cast<int64_t>(lo) + base, l = static_cast<int64_t>(hi) + base;
        if (f < 0 || l > 0xFFFFFFll) return D3DERR_INVALIDCALL;
        first = static_cast<uint32_t>(f);
        last = static_cast<uint32_t>(l);
    } else {
        if (base < 0) return D3DERR_INVALIDCALL;
        first = static_cast<uint32_t>(base);
        last = first + count - 1;
        // Catches a start so high that the sum wrapped round 32 bits.
        if (last < first) return D3DERR_INVALIDCALL;
    }
    for (const VertexElement& e : decl_->elements) {
        const Stream& s = streams_[e.stream];
        if (!s.buffer) return D3DERR_INVALIDCALL;
        // The end of this element in the last vertex. With offset 0, last vertex 107, stride 24
        // and a FLOAT3 at 12 that is 107 * 24 + 12 + 12 = 2592, so the buffer must have at least
        // 2592 bytes. Vertices before it end earlier.
        uint64_t end = static_cast<uint64_t>(s.offset) + static_cast<uint64_t>(last) * s.stride + e.offset +
                       ElementSize(e.type);
        if (end > s.buffer->mem.data.size()) return D3DERR_INVALIDCALL;
    }

    // Zeroed before it is filled, as keys are compared byte by byte: fields that do not apply to a
    // draw must have the same value each time.
    ProgramKey key{};
    // A declaration with screen positions wins over a bound vertex shader, which is then not run.
    key.vertex = decl_->pretransformed ? kBuiltinPretransformed : vs_ ? vs_->id : kBuiltinUntransformed;
    FragmentKey& fk = key.fragment;
    fk.pixel_shader = ps_ ? ps_->id : 0;
    bool stages_on = true;
    for (uint32_t i = 0; i < kMaxStages; ++i) {
        StageKey& st = fk.stages[i];
        const uint32_t* t = tss_[i];
        uint32_t ttff = t[TSS_TEXTURETRANSFORMFLAGS];
        st.coord_index = static_cast<uint8_t>(t[TSS_TEXCOORDINDEX] & 3);
        st.coord_count = static_cast<uint8_t>(ttff & 7);
        st.projected = (ttff & TTFF_PROJECTED) ? 1 : 0;
        if (!ps_) {
            // The first stage that is disabled ends the chain. It and the ones after it are reset
            // to zeros, so settings left over in them do not lead to another program that would do
            // the same.
            if (t[TSS_COLOROP] == TOP_DISABLE) stages_on = false;
            if (stages_on) {
                st.colour_op = static_cast<uint8_t>(t[TSS_COLOROP]);
                st.colour_arg1 = static_cast<uint8_t>(t[TSS_COLORARG1]);
                st.colour_arg2 = static_cast<uint8_t>(t[TSS_COLORARG2]);
                st.colour_arg0 = static_cast<uint8_t>(t[TSS_COLORARG0]);
                st.alpha_op = static_cast<uint8_t>(t[TSS_ALPHAOP]);
                st.alpha_arg1 = static_cast<uint8_t>(t[TSS_ALPHAARG1]);
                st.alpha_arg2 = static_cast<uint8_t>(t[TSS_ALPHAARG2]);
                st.alpha_arg0 = static_cast<uint8_t>(t[TSS_ALPHAARG0]);
            } else {
                st = StageKey{};
            }
        } else {
            // With a pixel shader each stage takes the coordinate set of its own number, whatever
            // TSS_TEXCOORDINDEX says. The count and the projection bit set above still apply, and
            // the stage operations stay 0.
            st.coord_index = static_cast<uint8_t>(i);
        }
    }
    // A test that always passes gets the same key as no test, which saves a program. A function
    // value out of range counts as always.
    if (rs_[RS_ALPHATESTENABLE] && rs_[RS_ALPHAFUNC] != CMP_ALWAYS)
        fk.alpha_func = static_cast<uint8_t>(rs_[RS_ALPHAFUNC] >= CMP_NEVER && rs_[RS_ALPHAFUNC] <= CMP_ALWAYS
                                                 ? rs_[RS_ALPHAFUNC]
                                                 : CMP_ALWAYS);
    // 0 means no fog, 1 fog with no table mode and 2 fog with any table mode; which one is not
    // told apart here.
    if (rs_[RS_FOGENABLE]) fk.fog = rs_[RS_FOGTABLEMODE] == FOG_NONE ? 1 : 2;
    fk.point_sprite = rs_[RS_POINTSPRITEENABLE] && type == PT_POINTLIST ? 1 : 0;

    Program* prog = GetProgram(key);
    if (!prog) return S_OK;  // a program the driver refused draws nothing
    if (rt_->tex == back_) CopyFront();
    if (!BindTargets()) return D3DERR_INVALIDCALL;
    if (states_dirty_) ApplyRenderStates();
    if (block_dirty_) ApplyStateBlock();
    // Any change sends all registers as new storage, so GL need not wait for earlier draws that
    // still read the old values.
    if (vsc_hi_ > vsc_lo_) {
        glBindBuffer(GL_UNIFORM_BUFFER, ubo_vs_);
        glBufferData(GL_UNIFORM_BUFFER, sizeof vsc_, vsc_, GL_STREAM_DRAW);
        vsc_lo_ = vsc_hi_ = 0;
    }
    if (psc_dirty_) {
        glBindBuffer(GL_UNIFORM_BUFFER, ubo_ps_);
        glBufferData(GL_UNIFORM_BUFFER, sizeof psc_, psc_, GL_STREAM_DRAW);
        psc_dirty_ = false;
    }
    ApplySamplers();
    // A texture whose memory changed since the last draw is sent here, on a unit of its own. A
    // stage without a texture gets the black one, so each unit has something to sample.
    for (uint32_t i = 0; i < kMaxStages; ++i) {
        GlTexture* t = textures_[i];
        if (t) EnsureTexture(t);
        GLuint name = t ? t->tex : dummy_tex_;
        if (bound_tex_[i] != name) {
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, name);
            bound_tex_[i] = name;
        }
    }
    if (bound_program_ != prog->program) {
        glUseProgram(prog->program);
        bound_program_ = prog->program;
        ++stats_.program_switches;
    }

    // Vertex streams.
    for (auto& s : streams_)
        if (s.buffer) UploadBuffer(s.buffer->mem, GL_ARRAY_BUFFER);
    // Built after the uploads, because a buffer used for the first time got its GL name just now.
    AttribSetup setup;
    setup.decl = decl_->id;
    setup.program = prog;
    for (int i = 0; i < 2; ++i) {
        setup.buffers[i] = streams_[i].buffer ? streams_[i].buffer->mem.name : 0;
        setup.offsets[i] = streams_[i].offset;
        setup.strides[i] = streams_[i].stride;
    }
    if (!(setup == attribs_)) {
        uint16_t enabled = 0;
        for (const VertexElement& e : decl_->elements) {
            // An element the program has no input for is left out. Usages from 14 up have no row
            // in the table and are treated the same way.
            int loc = e.usage < 14 ? prog->location[e.usage][e.usage_index] : -1;
            if (loc < 0) continue;
            const Stream& s = streams_[e.stream];
            glBindBuffer(GL_ARRAY_BUFFER, s.buffer->mem.name);
            // While a buffer is bound, GL takes this pointer as an offset in bytes into it.
            const void* ptr = reinterpret_cast<const void*>(static_cast<uintptr_t>(s.offset + e.offset));
            GLsizei stride = static_cast<GLsizei>(s.stride);
            GLuint l = static_cast<GLuint>(loc);
            switch (e.type) {
                case DECLTYPE_FLOAT1: case DECLTYPE_FLOAT2: case DECLTYPE_FLOAT3: case DECLTYPE_FLOAT4:
                    // The four float types have consecutive numbers, so FLOAT3 gives 2 + 1 = 3
                    // components.
                    glVertexAttribPointer(l, e.type - DECLTYPE_FLOAT1 + 1, GL_FLOAT, GL_FALSE, stride, ptr);
                    break;
                case DECLTYPE_D3DCOLOR:
                    // The colour lies in memory as blue, green, red, alpha. GL_BGRA puts the
                    // channels in order, and normalising turns 0 to 255 into 0 to 1.
                    glVertexAttribPointer(l, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, ptr);
                    break;
                case DECLTYPE_UBYTE4:
                    glVertexAttribPointer(l, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, ptr);
                    break;
                case DECLTYPE_SHORT2:
                    glVertexAttribPointer(l, 2, GL_SHORT, GL_FALSE, stride, ptr);
                    break;
                default:
                    glVertexAttribPointer(l, 4, GL_SHORT, GL_FALSE, stride, ptr);
                    break;
            }
            enabled = static_cast<uint16_t>(enabled | (1u << loc));
        }
        for (GLuint l = 0; l < 16; ++l) {
            bool on = (enabled >> l) & 1;
            if (on != ((enabled_locations_ >> l) & 1)) {
                if (on) glEnableVertexAttribArray(l); else glDisableVertexAttribArray(l);
            }
            if (!on && ((prog->used_locations >> l) & 1)) {
                // An input the streams do not give reads 0, 0, 0, 1; a
                // colour reads white.
                if ((prog->colour_locations >> l) & 1) glVertexAttrib4f(l, 1.0f, 1.0f, 1.0f, 1.0f);
                else glVertexAttrib4f(l, 0.0f, 0.0f, 0.0f, 1.0f);
            }
        }
        enabled_locations_ = enabled;
        attribs_ = setup;
    }

    ++stats_.draws;
    stats_.primitives += primitives;
    ++Pass().draws;
    // 6 vertices are enough for a quad made of two separate triangles. Larger draws are not
    // examined, which keeps the reading of vertices short.
    if (decl_->pretransformed && count <= 6) CountFullScreen(type, count, indexed, base, start_index);
    GLenum mode = GlPrimitive(type);
    // Comes after the vertex attributes, constants and textures are set, because the capture runs
    // its own draw with them.
    if (capture_frame_ == stats_.frame && rt_->tex == back_ &&
        (type == PT_TRIANGLELIST || type == PT_TRIANGLESTRIP || type == PT_TRIANGLEFAN))
        CaptureDraw(mode, count, primitives, indexed, base, start_index, key.vertex);
    if (indexed) {
        UploadBuffer(indices_->mem, GL_ELEMENT_ARRAY_BUFFER);
        // The pointer is an offset in bytes into the bound index buffer, so start_index 30 is byte
        // 60. GL adds base to each index, in line with the range checked above.
        glDrawElementsBaseVertex(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(static_cast<uintptr_t>(start_index) * 2), base);
    } else {
        glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
    }
    return S_OK;
}

// ---------------------------------------------------------------- frame profile

PassStats& GlDevice::Pass() {
    // A pass begins with the first clear, draw or copy after the last one closed. timers_ gets an
    // entry for every pass, 0 if it is not timed, so that both lists can be read by the same
    // index.
    if (!pass_open_) {
        PassStats p;
        if (rt_->tex == back_) {
            p.target = "back";
        } else {
            const Level& l = rt_->tex->levels[rt_->level];
            p.target = std::to_string(l.width) + "x" + std::to_string(l.height);
        }
        GLuint timer = 0;
        // GL runs one GL_TIME_ELAPSED query at a time, so ClosePass must have ended the previous
        // one before this begins. Names that were read before are used again.
        if (timing_) {
            if (free_timers_.empty()) {
                glGenQueries(1, &timer);
            } else {
                timer = free_timers_.back();
                free_timers_.pop_back();
            }
            glBeginQuery(GL_TIME_ELAPSED, timer);
        }
        stats_.passes.push_back(std::move(p));
        timers_.push_back(timer);
        pass_open_ = true;
    }
    return stats_.passes.back();
}

// Does nothing when no pass is open, so callers need not ask. The last timer is the one that is
// running, if it is not 0.
void GlDevice::ClosePass() {
    if (!pass_open_) return;
    if (timers_.back()) glEndQuery(GL_TIME_ELAPSED);
    pass_open_ = false;
}

// Closes the record of the frame, moves it to pending_ with its timers and opens the next one. A
// record waits in pending_ until its timers can be read, then in finished_ until someone takes it.
void GlDevice::FinishFrame() {
    ClosePass();
    const auto now = std::chrono::steady_clock::now();
    stats_.wall_ms = std::chrono::duration<double, std::milli>(now - last_present_).count();
    last_present_ = now;
    stats_.resources_created = created_.exchange(0, std::memory_order_relaxed);
    stats_.uptime_ms = std::chrono::duration<double, std::milli>(now - g_process_start).count();
    // The frame to capture is complete, and setting capture_frame_ to 0 stops further captures.
    // The map from GL names holds indices into this capture's textures, so it is emptied for the
    // next one.
    if (capture_frame_ && capture_frame_ == stats_.frame) {
        capture_.frame = stats_.frame;
        capture_.width = params_.width;
        capture_.height = params_.height;
        capture_done_ = true;
        capture_frame_ = 0;
        capture_textures_.clear();
    }
    // Read before the record is moved away, as the new record takes its frame number from it.
    const uint64_t next = stats_.frame + 1;
    pending_.push_back({std::move(stats_), std::move(timers_)});
    stats_ = FrameStats{};
    stats_.frame = next;
    timers_.clear();
    // Nobody may be taking the records: keep a few frames, not a run.
    constexpr size_t kKeptFrames = 64;
    std::vector<FrameStats> done;
    // TakeStats also empties finished_ into done, so older records stand before newer ones. Past
    // 64 waiting frames it is called again and waits for the timers, which keeps pending_ from
    // growing without end. The newest 64 records then go back into finished_.
    TakeStats(done, false);
    if (pending_.size() > kKeptFrames) TakeStats(done, true);
    size_t keep = std::min(done.size(), kKeptFrames);
    finished_.insert(finished_.end(), std::make_move_iterator(done.end() - static_cast<ptrdiff_t>(keep)),
                     std::make_move_iterator(done.end()));
    if (finished_.size() > kKeptFrames)
        finished_.erase(finished_.begin(), finished_.end() - static_cast<ptrdiff_t>(kKeptFrames));
}

// Appends the finished records and then the waiting ones, in order of frames, and returns how many
// were added. A thread without the context gets only the finished ones, since reading timers needs
// GL. It stops at the first frame whose timers are not ready, so no frame overtakes an earlier
// one; with wait set it blocks for them instead.
size_t GlDevice::TakeStats(std::vector<FrameStats>& out, bool wait) {
    size_t before = out.size();
    for (FrameStats& f : finished_) out.push_back(std::move(f));
    finished_.clear();
    while (HoldsContext() && !pending_.empty()) {
        // Without wait the newest frame is left alone: once frame 9 has ended, stats_.frame is 10,
        // so frame 9 stays because 9 + 1 >= 10, while frame 8 may be read.
        PendingFrame& f = pending_.front();
        // The frame that has just ended is read at a later present, so that
        // its timers never make this one wait.
        if (!wait && f.stats.frame + 1 >= stats_.frame) break;
        bool ready = true;
        for (GLuint t : f.timers) {
            if (!t || wait) continue;
            GLuint available = 0;
            glGetQueryObjectuiv(t, GL_QUERY_RESULT_AVAILABLE, &available);
            if (!available) {
                ready = false;
                break;
            }
        }
        if (!ready) break;
        for (size_t i = 0; i < f.timers.size(); ++i) {
            GLuint t = f.timers[i];
            if (!t) continue;
            GLuint64 ns = 0;
            glGetQueryObjectui64v(t, GL_QUERY_RESULT, &ns);
            // A timer whose pass gave the driver no work to stamp may answer
            // from the clock's origin: longer than the process has run is no time.
            const double ms = static_cast<double>(ns) / 1e6;
            // Nanoseconds divided by a million are milliseconds. -1 marks a time that cannot be
            // right, and the query name goes back for reuse either way.
            f.stats.passes[i].gpu_ms = ms <= f.stats.uptime_ms ? ms : -1.0;
            free_timers_.push_back(t);
        }
        out.push_back(std::move(f.stats));
        pending_.pop_front();
    }
    return out.size() - before;
}

// Counts the draw if the box around its vertices covers the viewport. Positions come from the
// memory copy and must be pre-transformed, since only then are x and y pixels. With a viewport of
// 640 by 480 at 0, 0, the box has to reach from 0 to 639 across and from 0 to 479 down. It is the
// box that is tested, not the area of the triangles.
void GlDevice::CountFullScreen(uint32_t type, uint32_t count, bool indexed, int32_t base, uint32_t start_index) {
    if (type != PT_TRIANGLELIST && type != PT_TRIANGLESTRIP && type != PT_TRIANGLEFAN) return;
    const VertexElement* pos = nullptr;
    for (const VertexElement& e : decl_->elements)
        if (e.usage == DECLUSAGE_POSITIONT && e.type == DECLTYPE_FLOAT4) pos = &e;
    if (!pos) return;
    const Stream& s = streams_[pos->stream];
    std::lock_guard<std::mutex> g(mu);
    float lo_x = 1e30f, lo_y = 1e30f, hi_x = -1e30f, hi_y = -1e30f;
    for (uint32_t i = 0; i < count; ++i) {
        int64_t v = base + static_cast<int64_t>(i);
        if (indexed) {
            const uint8_t* p = indices_->mem.data.data() + (static_cast<size_t>(start_index) + i) * 2;
            v = base + static_cast<int64_t>(p[0] | (p[1] << 8));
        }
        // The draw has checked every vertex it reads against the stream.
        float xy[2];
        // Copied out because offset and stride are free, so the floats need not be aligned.
        std::memcpy(xy, s.buffer->mem.data.data() + s.offset + static_cast<size_t>(v) * s.stride + pos->offset,
                    sizeof xy);
        lo_x = std::min(lo_x, xy[0]);
        hi_x = std::max(hi_x, xy[0]);
        lo_y = std::min(lo_y, xy[1]);
        hi_y = std::max(hi_y, xy[1]);
    }
    // Pixel centres lie on integer coordinates.
    if (lo_x <= static_cast<float>(vp_.x) && lo_y <= static_cast<float>(vp_.y) &&
        hi_x >= static_cast<float>(vp_.x + vp_.width - 1) && hi_y >= static_cast<float>(vp_.y + vp_.height - 1))
        ++stats_.fullscreen_draws;
}

// Runs the draw once more through a program that has only the vertex shader. Transform feedback
// writes the shader's outputs to a buffer while rasterising is off, so the picture is not touched.
// The program is made once for each vertex program and kept. Reading the buffer back makes GL
// wait, which is paid only in the frame being captured.
void GlDevice::CaptureDraw(GLenum mode, uint32_t count, uint32_t primitives, bool indexed, int32_t base,
                           uint32_t start_index, uint32_t vertex) {
    auto v = vertex_objects_.find(vertex);
    if (v == vertex_objects_.end()) return;
    GLuint& tf = capture_programs_[vertex];
    if (!tf) {
        tf = glCreateProgram();
        glAttachShader(tf, v->second);
        const char* outputs[] = {"gl_Position", "qar_D0", "qar_T0"};
        // The outputs to record are fixed when the program is linked, so they are named before
        // that.
        glTransformFeedbackVaryings(tf, 3, outputs, GL_INTERLEAVED_ATTRIBS);
        glLinkProgram(tf);
        glDetachShader(tf, v->second);
        GLint ok = 0;
        glGetProgramiv(tf, GL_LINK_STATUS, &ok);
        if (!ok) {
            glDeleteProgram(tf);
            tf = 0;
            capture_programs_.erase(vertex);
            return;
        }
        const char* blocks[] = {"QarState", "QarVsConst", "QarPsConst"};
        const GLuint bindings[] = {kStateBlockBinding, kVsConstBlockBinding, kPsConstBlockBinding};
        for (int i = 0; i < 3; ++i) {
            GLuint index = glGetUniformBlockIndex(tf, blocks[i]);
            if (index != GL_INVALID_INDEX) glUniformBlockBinding(tf, index, bindings[i]);
        }
    }
    CapturedDraw d;
    // GL records strips and fans as separate triangles, so each primitive gives 3 corners, at 12
    // floats a corner: two triangles take 72 floats or 288 bytes.
    const size_t floats = static_cast<size_t>(primitives) * 3 * 12;
    if (!capture_buffer_) glGenBuffers(1, &capture_buffer_);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, capture_buffer_);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(floats * sizeof(float)), nullptr,
                 GL_STREAM_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, capture_buffer_);
    glUseProgram(tf);
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginTransformFeedback(GL_TRIANGLES);
    if (indexed) {
        glDrawElementsBaseVertex(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(static_cast<uintptr_t>(start_index) * 2), base);
    } else {
        glDrawArrays(mode, base, static_cast<GLsizei>(count));
    }
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    d.corners.resize(floats);
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, static_cast<GLsizeiptr>(floats * sizeof(float)),
                       d.corners.data());
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    // Puts back the program Draw had bound, so that bound_program_ is true again for the draw that
    // follows.
    glUseProgram(bound_program_);
    // Each texture of stage 0 is read back once in a capture; later draws with the same GL name
    // get the same index. A draw without a texture keeps the default in CapturedDraw.
    if (GlTexture* t = textures_[0]) {
        auto [it, added] = capture_textures_.emplace(t->tex, static_cast<int32_t>(capture_.textures.size()));
        if (added) {
            CapturedTexture c;
            c.width = t->levels[0].width;
            c.height = t->levels[0].height;
            c.rgba.resize(static_cast<size_t>(c.width) * c.height * 4);
            glActiveTexture(GL_TEXTURE0 + kMaxStages);
            glBindTexture(GL_TEXTURE_2D, t->tex);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, c.rgba.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            capture_.textures.push_back(std::move(c));
        }
        d.texture = it->second;
    }
    // Taken from gl_, the state just sent for this draw, so the values are GL enums and not the
    // application's numbers.
    d.blend = gl_.blend;
    d.blend_src = gl_.blend_src;
    d.blend_dst = gl_.blend_dst;
    d.blend_op = gl_.blend_op;
    d.depth_test = gl_.depth_test;
    d.depth_write = gl_.depth_mask;
    d.depth_func = gl_.depth_func;
    capture_.draws.push_back(std::move(d));
}

// ---------------------------------------------------------------- image services

Result GlDevice::CreateTextureFromFileInMemory(const void* data, size_t size, uint32_t levels, Texture** out) {
    if (!out || !data) return D3DERR_INVALIDCALL;
    *out = nullptr;
    Image img;
    std::string why;
    if (!ReadImageFile({static_cast<const uint8_t*>(data), size}, img, why)) return D3DERR_INVALIDCALL;
    uint32_t chain = FullChain(img.Width(), img.Height());
    // 0 and 0xFFFFFFFF ask for the full chain, and any other number is capped at it. A block
    // format may end up with fewer levels, since those of the file are all there are.
    uint32_t count = levels == 0 || levels == 0xFFFFFFFFu ? chain : std::min(levels, chain);
    if (IsBlockFormat(img.format)) {
        // Compressed levels cannot be filtered here: the file's own levels only.
        count = std::min<uint32_t>(count, static_cast<uint32_t>(img.levels.size()));
        if (img.Width() % 4 || img.Height() % 4) return D3DERR_INVALIDCALL;
    } else if (img.levels.size() < count) {
        // If the file has too few levels, all but the top one are dropped and the chain is built
        // again from that.
        img.levels.resize(1);
        if (!BuildMipChain(img, count)) return D3DERR_INVALIDCALL;
    }
    Texture* t = nullptr;
    Result r = CreateTexture(img.Width(), img.Height(), count, 0, img.format, POOL_MANAGED, &t);
    if (Failed(r)) return r;
    auto* gt = static_cast<GlTexture*>(t);
    {
        std::lock_guard<std::mutex> g(mu);
        for (uint32_t i = 0; i < count; ++i) {
            Level& l = gt->levels[i];
            const ImageLevel& src = img.levels[i];
            if (src.width != l.width || src.height != l.height) {
                // The texture is released while mu is held. Its destructor takes mu only when
                // there is a GL name, and this texture has none yet, so it does not lock a second
                // time.
                t->Release();
                return D3DERR_INVALIDCALL;
            }
            // File and level may have different pitches, so each row is copied on its own with the
            // shorter of the two. If the file's data ends early, the rows after it keep the zeros
            // from CreateTexture.
            size_t row_bytes = std::min<size_t>(l.pitch, src.pitch);
            for (uint32_t y = 0; y < l.rows; ++y) {
                if (static_cast<size_t>(y) * src.pitch + row_bytes > src.bytes.size()) break;
                std::memcpy(l.data.data() + static_cast<size_t>(y) * l.pitch,
                            src.bytes.data() + static_cast<size_t>(y) * src.pitch, row_bytes);
            }
            l.gl_dirty = true;
        }
    }
    *out = t;
    return S_OK;
}

// Encodes the picture under mu and writes the file after letting go of it, so a slow disk does not
// hold up threads that lock resources. Render targets and block formats are refused; a null rect
// saves the whole level.
Result GlDevice::SaveSurfaceToBmp(const char* path, Surface* surface, const Rect* rect) {
    auto* s = dynamic_cast<GlSurface*>(surface);
    if (!path || !s || !s->tex->HasMemory() || s->tex->info->block) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bmp;
    {
        std::lock_guard<std::mutex> g(mu);
        const Level& l = s->tex->levels[s->level];
        if (l.locked) return D3DERR_INVALIDCALL;
        Rect r = rect ? *rect : Rect{0, 0, static_cast<int32_t>(l.width), static_cast<int32_t>(l.height)};
        if (!RectInside(r, l.width, l.height)) return D3DERR_INVALIDCALL;
        const uint8_t* first = l.data.data() + static_cast<size_t>(r.top) * l.pitch +
                               static_cast<size_t>(r.left) * s->tex->info->bytes;
        if (!EncodeBmp(first, l.pitch, s->tex->format, static_cast<uint32_t>(r.right - r.left),
                       static_cast<uint32_t>(r.bottom - r.top), bmp))
            return D3DERR_INVALIDCALL;
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return E_FAIL;
    f.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    return f ? S_OK : E_FAIL;
}

// Makes each level from the one above it, from the top down, so every step reads a level that is
// already filtered. This happens in memory, and MarkDirty sees to the upload at the next use. All
// levels must be unlocked, which is checked before the first one is changed.
Result GlDevice::FilterTexture(Texture* texture) {
    auto* t = static_cast<GlTexture*>(texture);
    if (!t || !t->HasMemory() || t->info->block) return D3DERR_INVALIDCALL;
    std::lock_guard<std::mutex> g(mu);
    for (const Level& l : t->levels)
        if (l.locked) return D3DERR_INVALIDCALL;
    for (size_t i = 1; i < t->levels.size(); ++i) {
        const Level& src = t->levels[i - 1];
        Level& dst = t->levels[i];
        if (!BoxFilterLevel(t->format, src.data.data(), src.pitch, src.width, src.height, dst.data.data(), dst.pitch))
            return D3DERR_INVALIDCALL;
        t->MarkDirty(static_cast<uint32_t>(i), {0, 0, static_cast<int32_t>(dst.width), static_cast<int32_t>(dst.height)});
    }
    return S_OK;
}

// ---------------------------------------------------------------- system

class GlSystem final : public System {
public:
    // The test flags are copied here, so changing them affects only systems made afterwards.
    GlSystem() : refusing_(g_refusing_adapter.load()), refusing_all_(g_refusing_every_adapter.load()) {}
    // With the flag set there is an extra adapter 0 that refuses devices, and the real one is
    // number 1.
    uint32_t GetAdapterCount() const override { return refusing_ ? 2 : 1; }
    Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& out) const override {
        if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
        out = {};
        if (refusing_ && adapter == 0) {
            out.description = "adapter that refuses devices";
            out.driver = "none";
            return S_OK;
        }
        AdapterStrings a = Probe();
        if (!a.known) return D3DERR_NOTAVAILABLE;
        out.driver = a.vendor;
        out.description = a.renderer;
        out.driver_version = ParseDriverVersion(a.version);
        return S_OK;
    }
    Result CheckDeviceFormat(uint32_t adapter, uint32_t, uint32_t usage, uint32_t type,
                             uint32_t format) const override {
        if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
        const FormatInfo* f = FindFormat(format);
        // Depth and stencil use is settled before the result of FindFormat counts: FMT_D24S8 is
        // the one format accepted for it.
        if (usage & USAGE_DEPTHSTENCIL) return format == FMT_D24S8 ? S_OK : D3DERR_NOTAVAILABLE;
        if (!f) return D3DERR_NOTAVAILABLE;
        if (f->block && !Probe().s3tc) return D3DERR_NOTAVAILABLE;
        if (type != RTYPE_TEXTURE && type != RTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
        if (type == RTYPE_SURFACE && f->block) return D3DERR_NOTAVAILABLE;
        if ((usage & USAGE_RENDERTARGET) && !f->render_target) return D3DERR_NOTAVAILABLE;
        return S_OK;
    }
    Result CreateDevice(uint32_t adapter, const PresentParams& params, Device** out) override {
        if (!out || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
        *out = nullptr;
        if (refusing_all_ || (refusing_ && adapter == 0)) return D3DERR_NOTAVAILABLE;
        std::string why;
        std::unique_ptr<GlContext> ctx;
        // A window context needs both a window and a platform with a display. In every other case
        // the device is headless, and a window given along with it is not used.
        if (params.window && !plat::IsHeadless()) {
            ctx = CreateWindowContext(plat::NativeWindow(static_cast<plat::WindowHandle>(params.window)), why);
        } else {
            ctx = CreateHeadlessContext(why);
        }
        if (!ctx) {
            std::fprintf(stderr, "graphics: no OpenGL context: %s\n", why.c_str());
            return E_FAIL;
        }
        // Init takes over the context even when it fails, so releasing the device frees both.
        auto* d = new GlDevice;
        Result r = d->Init(std::move(ctx), params);
        if (Failed(r)) {
            d->Release();
            return r;
        }
        *out = d;
        return S_OK;
    }

private:
    // The strings of the GL driver, from the first device or from a context
    // made on a thread of its own for the purpose.
    static AdapterStrings Probe() {
        {
            std::lock_guard<std::mutex> g(g_adapter_lock);
            if (g_adapter.known) return g_adapter;
        }
        // A context made current on the calling thread would push aside the one it may already
        // have; a thread of its own leaves that alone. g_adapter_lock is not held across the join,
        // because the new thread takes it, and each would wait for the other.
        std::thread t([] {
            std::string why;
            auto ctx = CreateHeadlessContext(why);
            // Without a context known stays false, so the next call tries again.
            if (!ctx) return;
            std::lock_guard<std::mutex> g(g_adapter_lock);
            const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
            const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
            g_adapter.vendor = vendor ? vendor : "";
            g_adapter.renderer = renderer ? renderer : "";
            g_adapter.version = version ? version : "";
            g_adapter.s3tc = false;
            GLint n = 0;
            glGetIntegerv(GL_NUM_EXTENSIONS, &n);
            for (GLint i = 0; i < n; ++i) {
                const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
                if (e && !std::strcmp(e, "GL_EXT_texture_compression_s3tc")) g_adapter.s3tc = true;
            }
            g_adapter.known = true;
            ctx->Release();
        });
        t.join();
        std::lock_guard<std::mutex> g(g_adapter_lock);
        return g_adapter;
    }
    bool refusing_;
    bool refusing_all_;
};

}  // namespace

System* CreateSystem() { return new GlSystem; }

void SetPresentObserver(PresentObserver observer) { g_present_observer.store(observer); }

// Here and in the functions below, dynamic_cast gives null for a null or foreign device, and the
// call then does nothing or returns an empty answer.
void SetFrameTiming(Device* device, bool on) {
    if (auto* d = dynamic_cast<GlDevice*>(device)) d->SetTiming(on);
}

size_t TakeFrameStats(Device* device, std::vector<FrameStats>& out, bool wait) {
    auto* d = dynamic_cast<GlDevice*>(device);
    return d ? d->TakeStats(out, wait) : 0;
}

// A frame already past is refused. The current one is allowed, but draws made in it before this
// call are not part of the capture. An earlier capture that was not taken is dropped.
bool CaptureFrame(Device* device, uint64_t frame) {
    auto* d = dynamic_cast<GlDevice*>(device);
    if (!d || frame < d->stats_.frame) return false;
    d->capture_frame_ = frame;
    d->capture_done_ = false;
    d->capture_ = FrameCapture{};
    return true;
}

// Gives a capture out once, and only after the frame asked for has been presented. Until then it
// returns false and leaves out as it was.
bool TakeFrameCapture(Device* device, FrameCapture& out) {
    auto* d = dynamic_cast<GlDevice*>(device);
    if (!d || !d->capture_done_) return false;
    out = std::move(d->capture_);
    d->capture_ = FrameCapture{};
    d->capture_done_ = false;
    return true;
}

FrameStats CurrentFrameStats(Device* device) {
    auto* d = dynamic_cast<GlDevice*>(device);
    return d ? d->stats_ : FrameStats{};
}

namespace seams {

void LoseDeviceOnce(Device* device) {
    if (auto* d = dynamic_cast<GlDevice*>(device)) d->lose_once_ = true;
}

uint64_t StateCallCount(Device* device) {
    auto* d = dynamic_cast<GlDevice*>(device);
    return d ? d->state_calls_ : 0;
}

void SetRefusingFirstAdapter(bool on) { g_refusing_adapter = on; }
void SetRefusingEveryAdapter(bool on) { g_refusing_every_adapter = on; }
void SetRefusingQueries(bool on) { g_refusing_queries = on; }

// Replaces the whole override, so a field left at 0 goes back to the driver's value.
void SetCapsOverride(const Caps& caps) {
    std::lock_guard<std::mutex> g(g_caps_lock);
    g_caps_override = caps;
}

Result ReadPixels(Device* device, Surface* target, std::string& pixels, uint32_t& width, uint32_t& height) {
    auto* d = dynamic_cast<GlDevice*>(device);
    if (!d) return D3DERR_INVALIDCALL;
    return d->ReadTarget(target, pixels, width, height);
}

}  // namespace seams

}  // namespace gfx
