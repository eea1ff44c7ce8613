#pragma once
// The renderer's vertex formats: one vertex declaration for each of the 12
// formats, and the format in use with its buffers. Selecting a format binds
// its streams (uploading a buffer whose copy changed) and sets the input
// bits of the render-state cache. Main thread.

#include <cstdint>

#include "Platform/Graphics/GfxDevice.h"

class PCVertexBufferBase;

enum : uint32_t {
    PCSTREAM_UV2 = 0,         // position + uv0 | colour + uv1 (two buffers)
    PCSTREAM_UV2_B = 1,
    PCSTREAM_LIT = 2,         // position, normal, uv0
    PCSTREAM_SKINNED = 3,     // position, normal, indices, weights, uv0
    PCSTREAM_LIT_COLOUR = 4,  // position, normal, uv0 | colour (two buffers)
    PCSTREAM_LIT_COLOUR_B = 5,
    PCSTREAM_ELEMENT = 6,     // 36 bytes: position, normal, colour, uv0
    PCSTREAM_SPRITE = 7,      // 24 bytes: position, colour, uv0
    PCSTREAM_SCREEN_FLAT = 8,  // 20 bytes: pre-transformed position, colour
    PCSTREAM_SCREEN = 9,      // 28 bytes: pre-transformed position, colour, uv0
    PCSTREAM_POST = 10,       // 52 bytes: pre-transformed position, colour, uv0-uv3
    PCSTREAM_POINT = 11,      // 20 bytes: position, point size, colour
    PCSTREAM_FORMATS = 12,
    PCSTREAM_NONE = 12,
};

// The element vertex (format 6).
struct PCElementVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;  // A R G B from the high byte
    float u, v;
};
static_assert(sizeof(PCElementVertex) == 36);

// The sprite vertex (format 7).
struct PCSpriteVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(PCSpriteVertex) == 24);

// The textured screen vertex (format 9).
struct PCScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(PCScreenVertex) == 28);

// The point-sprite vertex (format 11).
struct PCPointVertex {
    float x, y, z;
    float size;
    uint32_t colour;
};
static_assert(sizeof(PCPointVertex) == 20);

class PCStream {
public:
    PCStream();
    ~PCStream();
    PCStream(const PCStream&) = delete;
    PCStream& operator=(const PCStream&) = delete;

    // Makes the 12 declarations on the device (not owned); a refused one is
    // reported and leaves its format without a declaration.
    void Init(gfx::Device* device);
    // Releases the declarations (before a reset and at close) and forgets the
    // remembered format and buffers.
    void Release();
    gfx::Device* GetDevice() const { return mp_Device; }

    // Selects a format: formats 0, 1, 4, 5 need both buffers, 2 and 3 the
    // first; 6 to 11 take the first (or none: the draw binds its ring).
    // Formats above 11, and missing buffers, change nothing.
    void SetVertexFormat(uint32_t format, PCVertexBufferBase* b0, PCVertexBufferBase* b1);
    // Selects the remembered format and buffers again.
    void Restore();
    void CopyState(const PCStream& other);
    // Streams 0 and 1 unbound, the sprite declaration set.
    void ResetStreams();
    // Binds a buffer as a stream, uploading its copy when it changed.
    void BindStream(uint32_t stream, PCVertexBufferBase* buffer);

    uint32_t GetFormat() const { return mul_Format; }
    bool HasDeclaration(uint32_t format) const { return format < PCSTREAM_FORMATS && mpa_Declarations[format]; }
    // The remembered buffers that Restore selects again.
    PCVertexBufferBase* GetBuffer0() const { return mp_Buffer0; }
    PCVertexBufferBase* GetBuffer1() const { return mp_Buffer1; }

    // A vertex buffer is being destroyed: every stream state that remembers
    // it forgets it, so that no Restore binds freed memory.
    static void ForgetBuffer(const PCVertexBufferBase* buffer);

private:
    gfx::Device* mp_Device = nullptr;
    gfx::VertexDeclaration* mpa_Declarations[PCSTREAM_FORMATS] = {};
    uint32_t mul_Format = PCSTREAM_NONE;
    PCVertexBufferBase* mp_Buffer0 = nullptr;
    PCVertexBufferBase* mp_Buffer1 = nullptr;
    // Every live stream state (the renderer's, the glow queue's copies,
    // saved states), linked so that a buffer's destruction reaches them all.
    PCStream* mp_Prev = nullptr;
    PCStream* mp_Next = nullptr;
};

// The renderer's instance; the drawing entries draw on its device.
extern PCStream g_Stream;
