/*
 * Turns a format number into device state: a vertex declaration, one or two bound vertex buffers,
 * and the matching input bits in g_RenderStateMgr. Init builds the declarations and must run
 * before a format can reach the device; SetVertexFormat applies one, and Restore applies the
 * recorded one again. Live instances form a linked list, through which a vanishing buffer is
 * struck from every record.
 */
#include "Source/PCGraphics/PCStream.h"

#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCD3DError.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"

PCStream g_Stream;

namespace {

using gfx::VertexElement;
constexpr uint8_t F1 = gfx::DECLTYPE_FLOAT1, F2 = gfx::DECLTYPE_FLOAT2, F3 = gfx::DECLTYPE_FLOAT3,
                  F4 = gfx::DECLTYPE_FLOAT4, C = gfx::DECLTYPE_D3DCOLOR, S4 = gfx::DECLTYPE_SHORT4;
constexpr uint8_t POS = gfx::DECLUSAGE_POSITION, POST = gfx::DECLUSAGE_POSITIONT, NRM = gfx::DECLUSAGE_NORMAL,
                  COL = gfx::DECLUSAGE_COLOR, TEX = gfx::DECLUSAGE_TEXCOORD, BW = gfx::DECLUSAGE_BLENDWEIGHT,
                  BI = gfx::DECLUSAGE_BLENDINDICES, PS = gfx::DECLUSAGE_PSIZE;

// Each row gives stream, byte offset, type, method, usage and usage index. Offsets follow the
// sizes before them: the three-float position takes 12 bytes, so the coordinates start at 12; in
// stream 1 the 4-byte colour puts the second pair at 4.
constexpr VertexElement kUV2[] = {{0, 0, F3, 0, POS, 0}, {0, 12, F2, 0, TEX, 0}, {1, 0, C, 0, COL, 0},
                                  {1, 4, F2, 0, TEX, 1}, gfx::DECL_END};
constexpr VertexElement kLit[] = {{0, 0, F3, 0, POS, 0}, {0, 12, F3, 0, NRM, 0}, {0, 24, F2, 0, TEX, 0},
                                  gfx::DECL_END};
// The four 16-bit indices take 8 bytes, from 24 to 32, and the three weights 12 more, which puts
// the coordinates at 44.
constexpr VertexElement kSkinned[] = {{0, 0, F3, 0, POS, 0},  {0, 12, F3, 0, NRM, 0}, {0, 24, S4, 0, BI, 0},
                                      {0, 32, F3, 0, BW, 0},  {0, 44, F2, 0, TEX, 0}, gfx::DECL_END};
constexpr VertexElement kLitColour[] = {{0, 0, F3, 0, POS, 0}, {0, 12, F3, 0, NRM, 0}, {0, 24, F2, 0, TEX, 0},
                                        {1, 0, C, 0, COL, 0}, gfx::DECL_END};
constexpr VertexElement kElement[] = {{0, 0, F3, 0, POS, 0}, {0, 12, F3, 0, NRM, 0}, {0, 24, C, 0, COL, 0},
                                      {0, 28, F2, 0, TEX, 0}, gfx::DECL_END};
constexpr VertexElement kSprite[] = {{0, 0, F3, 0, POS, 0}, {0, 12, C, 0, COL, 0}, {0, 16, F2, 0, TEX, 0},
                                     gfx::DECL_END};
constexpr VertexElement kScreenFlat[] = {{0, 0, F4, 0, POST, 0}, {0, 16, C, 0, COL, 0}, gfx::DECL_END};
constexpr VertexElement kScreen[] = {{0, 0, F4, 0, POST, 0}, {0, 16, C, 0, COL, 0}, {0, 20, F2, 0, TEX, 0},
                                     gfx::DECL_END};
// Four coordinate pairs, one for each texture stage of a screen quad; a vertex is 20 + 4 x 8 = 52
// bytes.
constexpr VertexElement kPost[] = {{0, 0, F4, 0, POST, 0}, {0, 16, C, 0, COL, 0}, {0, 20, F2, 0, TEX, 0},
                                   {0, 28, F2, 0, TEX, 1},  {0, 36, F2, 0, TEX, 2}, {0, 44, F2, 0, TEX, 3},
                                   gfx::DECL_END};
constexpr VertexElement kPoint[] = {{0, 0, F3, 0, POS, 0}, {0, 12, F1, 0, PS, 0}, {0, 16, C, 0, COL, 0},
                                    gfx::DECL_END};

struct FormatInfo {
    const VertexElement* elements;
    uint32_t texcoords;
};
// Indexed by format number, so the order is fixed. The count beside each layout must equal its
// TEXCOORD rows, since it is passed on to the render state manager.
constexpr FormatInfo kFormats[PCSTREAM_FORMATS] = {
    {kUV2, 2},     {kUV2, 2},        {kLit, 1},        {kSkinned, 1}, {kLitColour, 1}, {kLitColour, 1},
    {kElement, 1}, {kSprite, 1},     {kScreenFlat, 0}, {kScreen, 1},  {kPost, 4},      {kPoint, 0},
};

// The live stream states. A plain pointer, constant-initialised, so that
// states made or destroyed during static construction or at exit find it.
PCStream* g_streams = nullptr;

}  // namespace

PCStream::PCStream() {
    mp_Next = g_streams;
    if (g_streams) g_streams->mp_Prev = this;
    g_streams = this;
}

// Release calls the device if one is still set, so a Release must come before the device itself
// goes; it clears mp_Device, and this one then touches nothing.
PCStream::~PCStream() {
    Release();
    (mp_Prev ? mp_Prev->mp_Next : g_streams) = mp_Next;
    if (mp_Next) mp_Next->mp_Prev = mp_Prev;
}

// The pointer is only compared, never followed. The format stays recorded, but for formats 0 to 5
// a Restore without buffer 0 stops at the null checks and binds nothing.
void PCStream::ForgetBuffer(const PCVertexBufferBase* buffer) {
    if (!buffer) return;
    for (PCStream* s = g_streams; s; s = s->mp_Next) {
        if (s->mp_Buffer0 == buffer) s->mp_Buffer0 = nullptr;
        if (s->mp_Buffer1 == buffer) s->mp_Buffer1 = nullptr;
    }
}

void PCStream::Init(gfx::Device* device) {
    Release();
    mp_Device = device;
    if (!device) return;
    for (uint32_t f = 0; f < PCSTREAM_FORMATS; ++f) {
        const gfx::Result r = device->CreateVertexDeclaration(kFormats[f].elements, &mpa_Declarations[f]);
        if (gfx::Failed(r)) {
            // One refused format does not stop the others from being made.
            mpa_Declarations[f] = nullptr;
            PCGraphics_ReportD3DError("PCStream::Init", "IDirect3DDevice9::CreateVertexDeclaration", r);
        }
    }
}

void PCStream::Release() {
    // Unbound first, so that the device keeps no hold on declarations or buffers when the
    // references below are dropped.
    if (mp_Device) {
        mp_Device->SetVertexDeclaration(nullptr);
        mp_Device->SetStreamSource(0, nullptr, 0, 0);
        mp_Device->SetStreamSource(1, nullptr, 0, 0);
    }
    for (gfx::VertexDeclaration*& d : mpa_Declarations) {
        if (d) d->Release();
        d = nullptr;
    }
    mp_Device = nullptr;
    mul_Format = PCSTREAM_NONE;
    // The buffers may not outlive the reset or the close this release
    // precedes: a later Restore must not bind them again.
    mp_Buffer0 = nullptr;
    mp_Buffer1 = nullptr;
}

void PCStream::BindStream(uint32_t stream, PCVertexBufferBase* b) {
    if (!mp_Device) return;
    if (!b) {
        mp_Device->SetStreamSource(stream, nullptr, 0, 0);
        return;
    }
    // Upload comes before mp_Buffer is read, so the stream gets the buffer as it stands after the
    // upload.
    b->Upload();
    mp_Device->SetStreamSource(stream, b->mp_Buffer, 0, b->mul_Stride);
}

// Formats 0, 1, 4 and 5 need both buffers, 2 and 3 only the first. A refused call returns before
// any change, so the previous format stays in force. From 6 up a null buffer is accepted and
// leaves stream 0 unbound.
void PCStream::SetVertexFormat(uint32_t f, PCVertexBufferBase* b0, PCVertexBufferBase* b1) {
    if (f >= PCSTREAM_FORMATS) return;
    const bool two = f == 0 || f == 1 || f == 4 || f == 5;
    if (two && (!b0 || !b1)) return;
    if ((f == 2 || f == 3) && !b0) return;
    PCRenderStateMgr& rs = g_RenderStateMgr;
    if (f <= 5) {
        BindStream(0, b0);
        BindStream(1, two ? b1 : nullptr);
        // In the two-stream layouts the colour is in stream 1, so having two streams also means
        // having a colour input.
        rs.SetStateBit(RSM_COLOUR_INPUT, two);
        rs.SetStateBit(RSM_NORMAL_INPUT, f >= 2);
        // The skinned format keeps the bone count already set; the others clear it.
        if (f != 3) rs.SetBoneCount(0);
        mp_Buffer0 = b0;
        mp_Buffer1 = b1;
    } else {
        BindStream(0, b0);
        BindStream(1, nullptr);
        rs.SetStateBit(RSM_COLOUR_INPUT, true);
        rs.SetStateBit(RSM_NORMAL_INPUT, f == PCSTREAM_ELEMENT);
        rs.SetBoneCount(0);
    }
    if (mp_Device) mp_Device->SetVertexDeclaration(mpa_Declarations[f]);
    // The screen formats carry finished screen positions. The point format is numbered after them
    // but holds an ordinary position, so it is named separately.
    rs.SetStateBit(RSM_TRANSFORMED, f < PCSTREAM_SCREEN_FLAT || f == PCSTREAM_POINT);
    rs.SetTexCoordCount(kFormats[f].texcoords);
    mul_Format = f;
}

void PCStream::Restore() {
    if (mul_Format < PCSTREAM_FORMATS) SetVertexFormat(mul_Format, mp_Buffer0, mp_Buffer1);
}

// Copies the record only; the device changes when Restore is called.
void PCStream::CopyState(const PCStream& other) {
    mul_Format = other.mul_Format;
    mp_Buffer0 = other.mp_Buffer0;
    mp_Buffer1 = other.mp_Buffer1;
}

// The recorded format and buffers are left alone, so Restore can bring them back.
void PCStream::ResetStreams() {
    if (!mp_Device) return;
    mp_Device->SetStreamSource(0, nullptr, 0, 0);
    mp_Device->SetStreamSource(1, nullptr, 0, 0);
    mp_Device->SetVertexDeclaration(mpa_Declarations[PCSTREAM_SPRITE]);
}
