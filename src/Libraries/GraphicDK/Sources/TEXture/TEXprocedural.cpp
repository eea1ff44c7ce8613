/*
 * Draws textures on the CPU (water ripples, a diffusion effect, video) and steps through animated
 * ones by switching which texture they link to. A procedural texture gets its state from
 * TEX_ProcKindCreate, becomes a record in TEX_ProcAdd, gets pixels in TEX_ProcCreateResources, and
 * is then redrawn by TEX_ProcUpdateAll until TEX_ProcFreeForDisplay drops the whole list. The kind
 * table must be filled before states are created or records updated. Animated textures sit in a
 * separate table and own no pixels: TEX_AnimatedUpdateAll turns frame time into ticks and writes
 * the current frame's index into the list entry.
 */
#include "Libraries/GraphicDK/Sources/TEXture/TEXprocedural.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXvideo.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"

ProceduralKind ProceduralKindTable[TEX_C_ProcKinds];
// One step counter and one pair of wanderers shared by all ripple textures, so each ripple record
// that steps moves them on for the others too.
TEX_tdst_RippleGlobals TEX_gst_Ripple;

namespace {

// The procedural list: grown one record at a time, emptied on detach.
ProceduralTexture* g_procedural = nullptr;
// Adding a record may move the array, so a pointer from TEX_ProcFind or TEX_ProcGet holds only
// until the next TEX_ProcAdd or the detach.
uint32_t g_procedural_count = 0;

// The animated table: grown by 16 records; free records are reused.
constexpr uint32_t kAnimatedGrowth = 16;
AnimatedTexture* g_animated = nullptr;
// Counts the records ever taken, free ones included; it does not fall on release. A record is free
// when its w_Index is -1.
uint32_t g_animated_count = 0;
uint32_t g_animated_capacity = 0;
// Time not yet turned into whole ticks, in seconds.
float g_animation_clock = 0.0f;

constexpr float kTick = 0.016666668f;
// Bound on a ripple height. It keeps the cast to int16_t exact and leaves room for the drops added
// before the next update.
constexpr int32_t kRippleLimit = 8192;

// The zero fill is relied on: ripple fields start flat, and the diffusion's ul_Mode, which its
// create function does not set, starts at 0.
void* AllocZeroed(uint64_t bytes) {
    void* p = zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(bytes));
    std::memset(p, 0, static_cast<size_t>(bytes));
    return p;
}

// Takes both the display's upload setting and the record's own flag. When true, the pixels are
// written straight into the driver's memory and no upload request follows.
bool DriverOwnsPixels(const DisplayRecord* display, const ProceduralTexture& t) {
    return (display->aul_UploadSettings[0] & DSP_C_Upload_AltPath) && (t.uw_Flags & TEX_C_ProcDriverPixels);
}

// The list entry holds the size it was uploaded at.
void SizeFromEntry(ProceduralTexture& t) {
    // A true-colour entry keeps its width and height in the palette and linked fields. Without an
    // entry the record's size stays as it was.
    if (const TextureListEntry* e = TEX_GetTexture(t.w_Index)) {
        t.uw_Width = static_cast<uint16_t>(e->w_Palette);
        t.uw_Height = static_cast<uint16_t>(e->w_Linked);
    }
}

// Nothing is masked, so each channel must already be within 0 to 255 or it spills into the one
// above.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A float position as the unsigned coordinate the drops use; the wanderers
// move by a few units a step, so the range of an int is never left in a
// game, but a position is clamped rather than converted out of range.
uint32_t Coordinate(float v) {
    // The limit is the largest float below 2^31. The step through int32_t gives negative positions
    // a defined wrap: -1 becomes 4294967295, which modulo 64 is column 63.
    v = std::clamp(v, -2147483520.0f, 2147483520.0f);
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// Raises a block two cells wide on rows y + 1 and y + 2 in both fields. There is no bounds check:
// callers must ensure x + 1 < width and y + 2 < height.
void AddDrop(TEX_tdst_RippleState* s, uint32_t x, uint32_t y, int16_t amplitude) {
    const uint32_t w = s->uw_Width;
    for (uint32_t dy = 1; dy <= 2; ++dy) {
        for (uint32_t dx = 0; dx <= 1; ++dx) {
            const uint32_t i = (y + dy) * w + x + dx;
            s->pw_Current[i] = static_cast<int16_t>(s->pw_Current[i] + amplitude);
            s->pw_Previous[i] = static_cast<int16_t>(s->pw_Previous[i] + amplitude);
        }
    }
}

// Empties the record before releasing the frames, so a lookup made meanwhile no longer finds it.
// Each frame with an index gives back one reference, then the frame array itself is freed.
void ReleaseAnimated(AnimatedTexture& a) {
    TEX_tdst_AnimFrame* frames = a.dst_Frames;
    const uint8_t count = a.uc_FrameCount;
    a.w_Index = -1;
    a.dst_Frames = nullptr;
    a.uc_FrameCount = 0;
    for (uint8_t i = 0; frames && i < count; ++i) {
        if (frames[i].w_Index != -1) TEX_Release(frames[i].w_Index);
    }
    if (frames) FreeToOwner(frames);
}

}  // namespace

// ------------------------------------------------------------------ kinds

void TEX_ProcInitKinds() {
    // Kind 0 has no functions: its record still gets a pixel buffer, but nothing redraws it or
    // reports a change.
    ProceduralKindTable[0] = {0, nullptr, nullptr, nullptr, nullptr};
    ProceduralKindTable[1] = {1, TEX_RippleCreate, TEX_ProcFreeBuffers, TEX_RippleStep, TEX_RippleUpdate};
    ProceduralKindTable[2] = {2, TEX_DiffusionCreate, TEX_ProcFreeBuffers, nullptr, TEX_DiffusionUpdate};
    // Video has its own destroy function, as TEX_ProcFreeBuffers fits only states that begin with
    // two buffers.
    ProceduralKindTable[3] = {3, TEX_VideoCreate, TEX_VideoDestroy, nullptr, TEX_VideoUpdate};
}

uint32_t TEX_ProcKindCreate(uint16_t kind, const uint8_t* data, uint32_t length, uint16_t width,
                            uint16_t height) {
    // 0 means no state was made. Otherwise the result is the state's address in engine form, which
    // TEX_ProcAdd converts back.
    if (kind >= TEX_C_ProcKinds || !ProceduralKindTable[kind].pfn_Create) return 0;
    return plat::ToEngineAddress(ProceduralKindTable[kind].pfn_Create(data, length, width, height));
}

// ------------------------------------------------------------------ records

void TEX_ProcAdd(int16_t index, uint16_t kind, uint16_t flags, uint32_t state) {
    const uint32_t bytes = (g_procedural_count + 1) * sizeof(ProceduralTexture);
    g_procedural = static_cast<ProceduralTexture*>(
        zun::Allocator::ReallocOrThrow(GetMainGameAllocator(), g_procedural, bytes));
    ProceduralTexture& t = g_procedural[g_procedural_count++];
    // The grown memory is not cleared, so the record is reset before its fields are set.
    t = ProceduralTexture{};
    t.w_Index = index;
    t.uw_Flags = flags;
    // A kind the table lacks behaves as kind 0.
    t.pst_Kind = &ProceduralKindTable[kind < TEX_C_ProcKinds ? kind : 0];
    // The record now owns the state; the kind's destroy function frees it on detach.
    t.p_State = plat::FromEngineAddress(state);
    SizeFromEntry(t);
}

void TEX_ProcCreateResources(DisplayRecord* display) {
    for (uint32_t i = 0; i < g_procedural_count; ++i) {
        ProceduralTexture& t = g_procedural[i];
        // Read again because the entry may not have had its size yet when the record was added.
        SizeFromEntry(t);
        if (display && DriverOwnsPixels(display, t) && display->st_Driver.pfn_Request) {
            const TextureListEntry* e = TEX_GetTexture(t.w_Index);
            const uint32_t key = e ? e->ul_Key : BIG_C_InvalidKey;
            t.pul_Pixels = static_cast<uint32_t*>(
                plat::FromEngineAddress(display->st_Driver.pfn_Request(TEX_C_RequestProcPixels, key)));
        }
        // Also reached when the driver was asked but returned nothing. At four bytes a pixel, a
        // 256 by 128 texture takes 131072 bytes.
        if (!t.pul_Pixels) {
            t.pul_Pixels = static_cast<uint32_t*>(AllocZeroed(uint64_t{t.uw_Width} * t.uw_Height * 4));
            // The buffer is the record's own, whatever the file asked for (the
            // driver had none to lend, or was not asked): the flag says so, so
            // that the pixels are sent on every change and freed with the
            // record.
            t.uw_Flags &= static_cast<uint16_t>(~TEX_C_ProcDriverPixels);
        }
    }
}

void TEX_ProcUpdateAll(DisplayRecord* display) {
    CurrentDisplay = display;
    for (uint32_t i = 0; i < g_procedural_count; ++i) {
        ProceduralTexture& t = g_procedural[i];
        // Step comes before update, so drops added now already spread in this pass.
        if (t.pst_Kind->pfn_Step) t.pst_Kind->pfn_Step(&t);
        const int32_t changed = t.pst_Kind->pfn_Update ? t.pst_Kind->pfn_Update(&t) : 0;
        if (!changed || !display || DriverOwnsPixels(display, t)) continue;
        // Lives on the stack and is passed by address, so the driver must be done with it when the
        // request returns.
        TEX_tdst_ProcUpload upload{t.pul_Pixels, t.w_Index};
        display->st_Driver.pfn_Request(TEX_C_RequestProcUpload, reinterpret_cast<uintptr_t>(&upload));
    }
}

void TEX_ProcFreeForDisplay(DisplayRecord*) {
    for (uint32_t i = 0; i < g_procedural_count; ++i) {
        ProceduralTexture& t = g_procedural[i];
        // Kinds free their state here; the pixels are handled separately below because they may be
        // on loan.
        if (t.pst_Kind->pfn_Destroy) t.pst_Kind->pfn_Destroy(&t);
        // Freed by its owner, which the flag names (the resources step keeps
        // it so): what the driver lent stays the driver's, whichever display
        // detaches, or none (engine close).
        const bool lent = (t.uw_Flags & TEX_C_ProcDriverPixels) != 0;
        if (t.pul_Pixels && !lent) FreeToOwner(t.pul_Pixels);
        t.pul_Pixels = nullptr;
    }
    if (g_procedural) FreeToOwner(g_procedural);
    g_procedural = nullptr;
    g_procedural_count = 0;
}

ProceduralTexture* TEX_ProcFind(int16_t index) {
    for (uint32_t i = 0; i < g_procedural_count; ++i) {
        if (g_procedural[i].w_Index == index) return &g_procedural[i];
    }
    return nullptr;
}

uint32_t TEX_ProcCount() { return g_procedural_count; }

// Takes a position in the procedural list, not a texture index; past the end it gives null.
ProceduralTexture* TEX_ProcGet(uint32_t position) {
    return position < g_procedural_count ? &g_procedural[position] : nullptr;
}

void TEX_ProcFreeBuffers(ProceduralTexture* texture) {
    // The state pointer is nulled at the end, so a second call does nothing.
    if (!texture || !texture->p_State) return;
    // Both states begin with their two buffers.
    auto** buffers = static_cast<void**>(texture->p_State);
    if (buffers[0]) FreeToOwner(buffers[0]);
    if (buffers[1]) FreeToOwner(buffers[1]);
    FreeToOwner(texture->p_State);
    texture->p_State = nullptr;
}
// These guard the cast in TEX_ProcFreeBuffers: moving either buffer from the front of its state
// would make it free the wrong pointers.
static_assert(offsetof(TEX_tdst_RippleState, pw_Current) == 0 && offsetof(TEX_tdst_RippleState, pw_Previous) == 8);
static_assert(offsetof(TEX_tdst_DiffusionState, puc_Source) == 0 &&
              offsetof(TEX_tdst_DiffusionState, puc_Target) == 8);

// ------------------------------------------------------------------ ripple

uint32_t TEX_RippleColor(uint32_t n) {
    // The 256 entries cover two full sine periods. Entry 128 (no slope) has alpha 0, so flat water
    // is invisible; entry 160 is opaque grey 128, while entry 96, on the other side, is opaque
    // black.
    const float a = static_cast<float>(n) * 4.0f * 3.14159265f / 256.0f;
    const float s = std::sin(a);
    const uint32_t alpha = static_cast<uint32_t>(255.0f * std::fabs(s));
    uint32_t c = 0;
    if (n > 128) c = static_cast<uint32_t>(128.0f * s * s * s * s);
    return Argb(alpha, c, c, c);
}

void* TEX_RippleCreate(const uint8_t*, uint32_t, uint16_t width, uint16_t height) {
    auto* s = static_cast<TEX_tdst_RippleState*>(AllocZeroed(sizeof(TEX_tdst_RippleState)));
    const uint64_t bytes = uint64_t{width} * height * sizeof(int16_t);
    s->pw_Current = static_cast<int16_t*>(AllocZeroed(bytes));
    s->pw_Previous = static_cast<int16_t*>(AllocZeroed(bytes));
    s->uw_Width = width;
    s->uw_Height = height;
    for (uint32_t n = 0; n < 256; ++n) s->aul_Colors[n] = TEX_RippleColor(n);
    return s;
}

void TEX_RippleStep(ProceduralTexture* texture) {
    auto* s = static_cast<TEX_tdst_RippleState*>(texture->p_State);
    TEX_tdst_RippleGlobals& g = TEX_gst_Ripple;
    g.ul_Step += 1;
    const int c = MATH_rand() % 100;
    if (!s) return;
    const uint32_t w = s->uw_Width, h = s->uw_Height;
    // Swings between -200 and 200 with a period of about 31 steps, so drops push the surface up
    // for a while, then down.
    const auto amplitude = static_cast<int16_t>(200.0f * std::sin(0.2f * static_cast<float>(g.ul_Step)));
    // A drop covers two columns and rows y + 1 and y + 2.
    if (w < 2 || h < 3) return;
    // Random drops need a side above 8; smaller fields take the wanderers only.
    const bool random_drops = w > 8 && h > 8;
    for (int i = 0; i < 2 && random_drops; ++i) {
        // Gives columns 4 to w - 5, clear of the border that the update zeroes. The side above 8
        // also keeps the modulo from being zero.
        const uint32_t x = static_cast<uint32_t>(MATH_rand()) % (w - 8) + 4;
        const uint32_t y = static_cast<uint32_t>(MATH_rand()) % (h - 8) + 4;
        AddDrop(s, x, y, amplitude);
    }
    for (int k = 1; k >= 0; --k) {
        // A remainder of 0 turns the heading by 0.25 radians, 99 by -0.245. Both wanderers then
        // move by the same c * 0.02 units, 1.98 for a c of 99.
        g.af_Heading[k] += static_cast<float>(50 - MATH_rand() % 100) / 200.0f;
        g.af_X[k] += static_cast<float>(c) * std::sin(g.af_Heading[k]) * 0.02f;
        g.af_Y[k] += static_cast<float>(c) * std::cos(g.af_Heading[k]) * 0.02f;
        // The shared positions run on unbounded and are folded into this texture's size here, so
        // textures of different sizes can use them.
        uint32_t x = Coordinate(g.af_X[k]) % w;
        uint32_t y = Coordinate(g.af_Y[k]) % h;
        if (random_drops) {
            x = std::min(x, w - 8);
            y = std::min(y, h - 8);
        } else {
            // The tightest bounds AddDrop allows: x + 1 reaches the last column and y + 2 the last
            // row.
            x = std::min(x, w - 2);
            y = std::min(y, h - 3);
        }
        AddDrop(s, x, y, amplitude);
    }
}

int32_t TEX_RippleUpdate(ProceduralTexture* texture) {
    auto* s = static_cast<TEX_tdst_RippleState*>(texture->p_State);
    if (!s) return 0;
    const uint32_t w = s->uw_Width, h = s->uw_Height;
    const uint32_t n = w * h;
    int16_t* cur = s->pw_Current;
    int16_t* prev = s->pw_Previous;
    if (n == 0) return 1;
    // Top and bottom rows are held at zero in both fields, so waves meet a fixed edge and the
    // inner loop can read neighbours without checks.
    std::memset(cur, 0, w * sizeof(int16_t));
    std::memset(prev, 0, w * sizeof(int16_t));
    std::memset(cur + (h - 1) * w, 0, w * sizeof(int16_t));
    std::memset(prev + (h - 1) * w, 0, w * sizeof(int16_t));
    for (uint32_t y = 1; y + 1 < h; ++y) {
        for (uint32_t x = 1; x + 1 < w; ++x) {
            const uint32_t i = y * w + x;
            // Wave step: half the sum of the four neighbours in the newer field, minus this cell's
            // value in the older one, which is overwritten. With all five at 100 the result is 200
            // - 100 = 100, so a level stays level. The next line damps it: 256 becomes 255.
            int32_t e = ((prev[i - 1] + prev[i + 1] + prev[i - w] + prev[i + w]) >> 1) - cur[i];
            e -= e >> 8;
            cur[i] = static_cast<int16_t>(std::clamp(e, -kRippleLimit, kRippleLimit));
        }
        const uint32_t last = y * w + w - 1;
        cur[last] = prev[last] = 0;
        // last + 1 is the first cell of the next row, cleared before that row is computed; y + 1 <
        // h keeps it inside the buffer.
        cur[last + 1] = prev[last + 1] = 0;
    }
    for (uint32_t i = 0; i < n; ++i) {
        // A further loss of 1/64: 640 becomes 630. The shift rounds down, so -1 goes to 0 while
        // positive heights below 64 stay.
        cur[i] = static_cast<int16_t>(cur[i] - (cur[i] >> 6));
        prev[i] = static_cast<int16_t>(prev[i] - (prev[i] >> 6));
    }
    // The field just computed becomes pw_Previous, whose neighbours the next call reads; the older
    // one becomes pw_Current, to be overwritten.
    s->pw_Current = prev;
    s->pw_Previous = cur;
    // The field whose neighbours were read gives the slopes.
    const int16_t* field = prev;
    if (!texture->pul_Pixels) return 1;
    // The pixel buffer has the uploaded size, which may be smaller.
    const uint32_t pixels = std::min<uint32_t>(n, uint32_t{texture->uw_Width} * texture->uw_Height);
    for (uint32_t i = 0; i < pixels; ++i) {
        const int32_t next = i + 1 < n ? field[i + 1] : 0;
        // The slope to the next cell picks the colour. A drop of 2048 gives 32 and so entry 160.
        // The cast to eight bits wraps steeper slopes, which keeps the table index within 0 to
        // 255.
        const auto step = static_cast<int8_t>(static_cast<uint8_t>((field[i] - next) >> 6));
        texture->pul_Pixels[i] = s->aul_Colors[128 + step];
    }
    return 1;
}

// ------------------------------------------------------------------ diffusion

uint32_t TEX_DiffusionColor(uint32_t n) {
    // The ramp goes from transparent black to yellow at 64, to white near 128, stays white up to
    // 191, then fades back to transparent: entry 96 has blue 128, entry 192 has 252 in all
    // channels, entry 255 has 0.
    if (n < 64) return Argb(4 * n, 4 * n, 4 * n, 0);
    if (n < 128) return Argb(255, 255, 255, 4 * (n - 64));
    if (n < 192) return 0xFFFFFFFFu;
    const uint32_t v = 4 * (255 - n);
    return Argb(v, v, v, v);
}

void* TEX_DiffusionCreate(const uint8_t*, uint32_t, uint16_t width, uint16_t height) {
    auto* s = static_cast<TEX_tdst_DiffusionState*>(AllocZeroed(sizeof(TEX_tdst_DiffusionState)));
    const uint64_t bytes = uint64_t{width} * height;
    s->puc_Source = static_cast<uint8_t*>(AllocZeroed(bytes));
    s->puc_Target = static_cast<uint8_t*>(AllocZeroed(bytes));
    s->uw_Width = width;
    s->uw_Height = height;
    for (uint32_t n = 0; n < 256; ++n) s->aul_Colors[n] = TEX_DiffusionColor(n);
    return s;
}

int32_t TEX_DiffusionUpdate(ProceduralTexture* texture) {
    auto* s = static_cast<TEX_tdst_DiffusionState*>(texture->p_State);
    if (!s) return 0;
    const uint32_t w = s->uw_Width, h = s->uw_Height;
    const uint32_t n = w * h;
    const uint8_t* image = s->puc_Source;
    if (s->ul_Mode == 0) {
        uint8_t* src = s->puc_Source;
        uint8_t* dst = s->puc_Target;
        for (uint32_t y = 1; y + 3 < h; ++y) {
            for (uint32_t x = 1; x + 1 < w; ++x) {
                const uint32_t i = y * w + x;
                // Average of four neighbours less a sixteenth, so 160 becomes 150. It is stored
                // two rows further down in the other buffer, which makes the image drift as it
                // blurs.
                const uint32_t v = (src[i - w] + src[i + w] + src[i - 1] + src[i + 1]) >> 2;
                dst[i + 2 * w] = static_cast<uint8_t>(v - (v >> 4));
            }
        }
        s->puc_Source = dst;
        s->puc_Target = src;
        // Draws the field as it was before this pass; the new one is shown on the next call.
        image = src;
    } else if (s->ul_Mode == 1 && w > 0 && h >= 3) {
        uint8_t* t = s->puc_Source;
        // Works in place from the end backwards: the cells read all lie at lower indices and still
        // hold their old values. The w > 0 test matters, since with w = 0 the unsigned counter
        // would never drop below the limit.
        for (uint32_t i = n - 1; i >= 2 * w; --i) {
            t[i] = static_cast<uint8_t>((t[i - w - 1] + t[i - w] + t[i - w + 1] + t[i - 2 * w]) >> 2);
        }
    }
    if (!texture->pul_Pixels) return 1;
    const uint32_t pixels = std::min<uint32_t>(n, uint32_t{texture->uw_Width} * texture->uw_Height);
    for (uint32_t i = 0; i < pixels; ++i) texture->pul_Pixels[i] = s->aul_Colors[image[i]];
    return 1;
}

// ------------------------------------------------------------------ animated textures

AnimatedTexture* TEX_AnimatedAdd(int16_t index, uint8_t count, uint16_t flags, TEX_tdst_AnimFrame* frames) {
    AnimatedTexture* a = nullptr;
    for (uint32_t i = 0; i < g_animated_count && !a; ++i) {
        // Reusing a free record keeps the table from growing; otherwise growth may move it and
        // invalidate earlier record pointers.
        if (g_animated[i].w_Index == -1) a = &g_animated[i];
    }
    if (!a) {
        if (g_animated_count == g_animated_capacity) {
            g_animated_capacity += kAnimatedGrowth;
            g_animated = static_cast<AnimatedTexture*>(zun::Allocator::ReallocOrThrow(
                GetMainGameAllocator(), g_animated, g_animated_capacity * sizeof(AnimatedTexture)));
        }
        a = &g_animated[g_animated_count++];
    }
    *a = AnimatedTexture{};
    a->w_Index = index;
    a->uw_Flags = flags;
    a->uc_FrameCount = frames ? count : 0;
    // The record takes over the frame array and the reference behind each frame; ReleaseAnimated
    // gives both back.
    a->dst_Frames = frames;
    TextureListEntry* e = TEX_GetTexture(index);
    if (frames && count) {
        a->uc_Current = 0;
        a->w_TimeLeft = frames[0].w_Duration;
        if (e) e->w_Linked = frames[0].w_Index;
    } else {
        // 255 stands for no current frame, and the entry is linked to nothing.
        a->uc_Current = 255;
        a->w_TimeLeft = 0;
        if (e) e->w_Linked = -1;
    }
    return a;
}

AnimatedTexture* TEX_AnimatedFind(int16_t index) {
    // Free records carry -1, so searching for it would return one of them.
    if (index == -1) return nullptr;
    for (uint32_t i = 0; i < g_animated_count; ++i) {
        if (g_animated[i].w_Index == index) return &g_animated[i];
    }
    return nullptr;
}

void TEX_AnimatedRelease(int16_t index) {
    if (AnimatedTexture* a = TEX_AnimatedFind(index)) ReleaseAnimated(*a);
}

void TEX_AnimatedUpdateAll() {
    g_animation_clock += TIM_gf_FrameTime;
    const auto ticks = static_cast<int32_t>(g_animation_clock * 60.0f);
    // Keeps the part of a tick left over: 0.04 s gives 2 ticks and leaves about 0.0067 s, so the
    // speed does not depend on the frame rate.
    g_animation_clock -= static_cast<float>(ticks) * kTick;
    for (uint32_t i = 0; i < g_animated_count; ++i) {
        AnimatedTexture& a = g_animated[i];
        if (a.w_Index == -1 || !a.dst_Frames || a.uc_FrameCount == 0) continue;
        const int32_t left = a.w_TimeLeft - ticks;
        // Zero still counts as time left: a duration of 5 survives 5 ticks and ends on the sixth.
        if (left >= 0) {
            a.w_TimeLeft = static_cast<int16_t>(left);
            continue;
        }
        // Moves on by one frame per call at most, however many ticks passed, and the overshoot is
        // not taken from the new frame's time.
        a.uc_Current = static_cast<uint8_t>((a.uc_Current + 1) % a.uc_FrameCount);
        const TEX_tdst_AnimFrame& f = a.dst_Frames[a.uc_Current];
        a.w_TimeLeft = f.w_Duration;
        if (TextureListEntry* e = TEX_GetTexture(a.w_Index)) e->w_Linked = f.w_Index;
    }
}

// Drops only the leftover part of a tick; the records keep their current frame and time left.
void TEX_AnimatedResetClock() { g_animation_clock = 0.0f; }
