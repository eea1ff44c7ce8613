// Device life, buffers, draws, queries, present and the test seams.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "fixtures/GraphicsFixture.h"

namespace {

using namespace gfx;
using gfxtest::FromArgb;
using gfxtest::Image;
using gfxtest::Near;
using gfxtest::Pixel;

// Checks the graphics device through its public calls, mostly by drawing simple shapes and
// comparing pixels or result codes. Tests on the fixture use its system and device, draw through
// its helpers and read the back buffer with ReadBack, while the DeviceSeams tests create their
// own. Objects obtained from Create and Get calls are reference counted, so the tests release
// them, after unbinding those that were set on the device. Seams are global switches, and a test
// that sets a lasting one puts it back. Refusals are tested next to accepted calls, often at the
// exact limit.
class Device : public gfxtest::DeviceTest {};

TEST_F(Device, CapabilitiesAndAdapter) {
    Caps caps;
    ASSERT_EQ(dev_->GetDeviceCaps(caps), S_OK);
    EXPECT_EQ(ShaderMajor(caps.vertex_shader_version), 1u);
    EXPECT_EQ(ShaderMinor(caps.vertex_shader_version), 1u);
    // The upper half 0xFFFE marks a vertex shader version and 0xFFFF a pixel shader version; the
    // low bytes hold major and minor, here 1.1 for both.
    EXPECT_EQ(caps.vertex_shader_version >> 16, 0xFFFEu);
    EXPECT_EQ(caps.pixel_shader_version, 0xFFFF0101u);
    EXPECT_EQ(caps.max_vertex_shader_const, 256u);
    // Texture and point sizes depend on the machine, so they are only checked against a lower
    // limit.
    EXPECT_GE(caps.max_texture_width, 2048u);
    EXPECT_GE(caps.max_point_size, 1.0f);
    ASSERT_EQ(sys_->GetAdapterCount(), 1u);
    AdapterIdentifier id;
    ASSERT_EQ(sys_->GetAdapterIdentifier(0, id), S_OK);
    EXPECT_FALSE(id.description.empty());
    EXPECT_NE(id.driver_version, 0u);
    // With one adapter the only valid index is 0.
    EXPECT_EQ(sys_->GetAdapterIdentifier(1, id), D3DERR_INVALIDCALL);

    // The capability seam raises the point size limit.
    Caps over;
    over.max_point_size = 4096.0f;
    seams::SetCapsOverride(over);
    ASSERT_EQ(dev_->GetDeviceCaps(caps), S_OK);
    EXPECT_EQ(caps.max_point_size, 4096.0f);
    // Fields left at their defaults in the override do not replace the real ones, so the constant
    // count is still 256.
    EXPECT_EQ(caps.max_vertex_shader_const, 256u);
    // Default caps switch the override off again; otherwise it would stay for the tests that
    // follow.
    seams::SetCapsOverride({});
    ASSERT_EQ(dev_->GetDeviceCaps(caps), S_OK);
    EXPECT_LT(caps.max_point_size, 4096.0f);
}

TEST_F(Device, LostDeviceIsAnsweredOnce) {
    EXPECT_EQ(dev_->TestCooperativeLevel(), S_OK);
    seams::LoseDeviceOnce(dev_);
    // The loss is reported by one call and gone by the next, without a reset in between.
    EXPECT_EQ(dev_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev_->TestCooperativeLevel(), S_OK);
    // A reset keeps resources and takes a new size.
    Texture* t = MakeTexture(2, 2, FMT_A8R8G8B8, std::vector<uint8_t>(16, 0xFF));
    PresentParams p;
    p.width = 32;
    p.height = 16;
    p.format = FMT_R5G6B5;
    ASSERT_EQ(dev_->Reset(p), S_OK);
    Surface* bb = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(&bb), S_OK);
    SurfaceDesc d = bb->GetDesc();
    EXPECT_EQ(d.width, 32u);
    EXPECT_EQ(d.format, static_cast<uint32_t>(FMT_R5G6B5));
    // GetBackBuffer added a reference. It is given back here, so none is held when Reset is called
    // again.
    bb->Release();
    ASSERT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0, 1.0f, 0), S_OK);
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev_->SetTexture(0, t);
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    // Depth 0.5 passes against the 1.0 written by the clear, which had to follow the reset to fill
    // the new buffers.
    DrawRect(0, 0, 32, 16, 0.5f, 0xFFFFFFFFu);
    EXPECT_TRUE(Near(ReadBack().At(5, 5), {255, 255, 255, 255}, 0));
    dev_->SetTexture(0, nullptr);
    t->Release();
    // The same size with this format is refused, so the format alone is the cause.
    p.format = FMT_A4R4G4B4;
    EXPECT_EQ(dev_->Reset(p), D3DERR_INVALIDCALL);
}

TEST(DeviceSeams, FirstAdapterRefusesCreation) {
    seams::SetRefusingFirstAdapter(true);
    System* sys = CreateSystem();
    // The seam matters while the system is created, so it is cleared right away. Doing it before
    // the first check keeps a failure from leaving it set.
    seams::SetRefusingFirstAdapter(false);
    ASSERT_NE(sys, nullptr);
    ASSERT_EQ(sys->GetAdapterCount(), 2u);
    PresentParams p;
    p.width = 8;
    p.height = 8;
    // The full name is needed because the fixture class in this namespace is also called Device.
    gfx::Device* dev = nullptr;
    EXPECT_TRUE(Failed(sys->CreateDevice(0, p, &dev)));
    // A refused creation must leave the pointer null, since callers would otherwise use or release
    // it.
    EXPECT_EQ(dev, nullptr);
    ASSERT_EQ(sys->CreateDevice(1, p, &dev), S_OK);
    ASSERT_NE(dev, nullptr);
    dev->Release();
    sys->Release();
}

TEST(DeviceSeams, HeadlessDeviceOfAnySize) {
    System* sys = CreateSystem();
    // One pixel, a tall narrow size and an odd one: none is a power of two in both directions
    // except the first.
    const uint32_t sizes[][2] = {{1, 1}, {3, 700}, {333, 77}};
    for (auto& s : sizes) {
        PresentParams p;
        p.width = s[0];
        p.height = s[1];
        gfx::Device* dev = nullptr;
        ASSERT_EQ(sys->CreateDevice(0, p, &dev), S_OK) << s[0] << "x" << s[1];
        Surface* bb = nullptr;
        dev->GetBackBuffer(&bb);
        EXPECT_EQ(bb->GetDesc().width, s[0]);
        EXPECT_EQ(bb->GetDesc().height, s[1]);
        bb->Release();
        dev->Release();
    }
    // No size is set here, and a device without a size is refused.
    PresentParams zero;
    gfx::Device* dev = nullptr;
    EXPECT_EQ(sys->CreateDevice(0, zero, &dev), D3DERR_INVALIDCALL);
    sys->Release();
}

TEST_F(Device, PresentThenFrontBufferData) {
    ASSERT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF336699u, 1.0f, 0), S_OK);
    ASSERT_EQ(dev_->Present(), S_OK);
    // White goes to the back buffer only. If the front image followed it, the check below would
    // read white and not 0x336699.
    ASSERT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), S_OK);
    Surface* shot = nullptr;
    // The surface may be larger than the picture. Its rows are then longer too, so the read below
    // steps by the pitch and not by the picture's width.
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(80, 70, FMT_A8R8G8B8, POOL_SCRATCH, &shot), S_OK);
    ASSERT_EQ(dev_->GetFrontBufferData(shot), S_OK);
    LockedRect lr;
    ASSERT_EQ(shot->LockRect(lr, nullptr, LOCK_READONLY), S_OK);
    uint32_t px;
    // Reads the pixel at column 63, row 63, with 4 bytes to a pixel.
    std::memcpy(&px, static_cast<uint8_t*>(lr.bits) + 63 * lr.pitch + 63 * 4, 4);
    // The mask drops the alpha byte and compares colour alone.
    EXPECT_EQ(px & 0xFFFFFF, 0x336699u);
    shot->UnlockRect();
    shot->Release();
    // Too small a surface is refused.
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(16, 16, FMT_A8R8G8B8, POOL_SYSTEMMEM, &shot), S_OK);
    EXPECT_EQ(dev_->GetFrontBufferData(shot), D3DERR_INVALIDCALL);
    shot->Release();
}

// The front image is the presented picture whatever writes the back buffer
// after the present (the copy to it is made when the back buffer is next
// written, or the image read).
TEST_F(Device, TheFrontImageKeepsThePresentedPictureThroughLaterWrites) {
    Surface* rt = nullptr;
    ASSERT_EQ(dev_->CreateRenderTarget(64, 64, FMT_A8R8G8B8, &rt), S_OK);
    Surface* bb = nullptr;
    ASSERT_EQ(dev_->GetBackBuffer(&bb), S_OK);
    // The ways in which the back buffer may or may not be written between the present and the
    // read.
    enum Write { kNothing, kClear, kDraw, kCopy };
    const struct {
        const char* name;
        Write write;
    } writes[] = {{"nothing", kNothing}, {"clear", kClear}, {"draw", kDraw}, {"copy", kCopy}};
    Surface* shot = nullptr;
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(64, 64, FMT_A8R8G8B8, POOL_SYSTEMMEM, &shot), S_OK);
    uint32_t colour = 0xFF102030u;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        // Each pass presents its own colour, 0xFF112131 in the first, so a picture left from an
        // earlier pass would not match.
        colour += 0x00010101u;
        ASSERT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET, colour, 1.0f, 0), S_OK);
        ASSERT_EQ(dev_->Present(), S_OK);
        switch (w.write) {
            case kNothing: break;
            case kClear: dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0); break;
            case kDraw:
                DiffuseOnly();
                DrawRect(0, 0, 64, 64, 0.5f, 0xFF00FF00u);
                break;
            case kCopy:
                // The red clear must go to the separate target, and the back buffer is bound again
                // before the copy. This also leaves the device ready for the next clear and
                // present.
                dev_->SetRenderTarget(0, rt);
                dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
                dev_->SetRenderTarget(0, bb);
                dev_->StretchRect(rt, nullptr, bb, nullptr, TEXF_POINT);
                break;
        }
        ASSERT_EQ(dev_->GetFrontBufferData(shot), S_OK);
        LockedRect lr;
        ASSERT_EQ(shot->LockRect(lr, nullptr, LOCK_READONLY), S_OK);
        uint32_t px;
        // This is column 20, row 40, the same place that is read from the back buffer after the
        // loop.
        std::memcpy(&px, static_cast<uint8_t*>(lr.bits) + 40 * lr.pitch + 20 * 4, 4);
        EXPECT_EQ(px & 0xFFFFFF, colour & 0xFFFFFF);
        shot->UnlockRect();
    }
    // And the writes reached the back buffer.
    EXPECT_TRUE(Near(ReadBack().At(20, 40), {255, 0, 0, 255}, 0));
    shot->Release();
    bb->Release();
    rt->Release();
}

TEST_F(Device, GammaRampIsKept) {
    GammaRamp ramp;
    // The largest entry is 255 * 100 = 25500, which fits in 16 bits.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(i * 100);
    dev_->SetGammaRamp(ramp);
    GammaRamp back;
    dev_->GetGammaRamp(back);
    EXPECT_EQ(back.green[255], 25500);
    EXPECT_EQ(back.blue[3], 300);
}

TEST_F(Device, OcclusionCountsTheVisiblePart) {
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    // Pixel centres lie on whole coordinates, so the edges are moved by half a pixel: -0.5 to 31.5
    // covers columns 0 to 31 exactly.
    DrawRect(-0.5f, -0.5f, 31.5f, 63.5f, 0.25f, 0xFF0000FFu);  // left half in front
    Query* q = nullptr;
    ASSERT_EQ(dev_->CreateQuery(QUERYTYPE_OCCLUSION, &q), S_OK);
    Query* other = nullptr;
    // An unsupported type gets its own result code, not the one for a bad argument.
    EXPECT_EQ(dev_->CreateQuery(8, &other), D3DERR_NOTAVAILABLE);
    uint32_t count = 0;
    EXPECT_EQ(q->GetData(&count, 4, 0), D3DERR_INVALIDCALL);  // never issued
    ASSERT_EQ(q->Issue(ISSUE_BEGIN), S_OK);
    // This covers the whole picture at depth 0.5. The left half lies behind the first rectangle at
    // 0.25, so only the right half passes the depth test.
    DrawRect(-0.5f, -0.5f, 63.5f, 63.5f, 0.5f, 0xFFFF0000u);
    ASSERT_EQ(q->Issue(ISSUE_END), S_OK);
    Result r = S_FALSE;
    // The answer comes when the renderer gets to it: poll, yielding a while.
    for (int i = 0; i < 20000 && r == S_FALSE; ++i) {
        // S_FALSE means not ready yet. Any other result ends the loop, errors included, and the
        // limit of 20000 tries keeps a missing answer from hanging the test.
        r = q->GetData(&count, 4, 0);
        if (r == S_FALSE) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(r, S_OK);
    // 32 columns by 64 rows are left, 2048 pixels.
    EXPECT_EQ(count, 32u * 64u);
    q->Release();
}

TEST_F(Device, IndexedDrawsWithABaseVertexAndTwoStreams) {
    // Stream 0: positions; stream 1: colours. Four quads' worth of vertices,
    // the quad drawn is picked by the base vertex.
    struct Pos {
        float x, y, z, rhw;
    };
    std::vector<Pos> pos;
    std::vector<uint32_t> col;
    for (int q = 0; q < 4; ++q) {
        // The quads stand side by side, 16 pixels wide. Quad 2 runs from 31.5 to 47.5, which is
        // columns 32 to 47.
        float x0 = -0.5f + 16.0f * q, x1 = x0 + 16.0f;
        pos.insert(pos.end(), {{x0, -0.5f, 0.5f, 1}, {x1, -0.5f, 0.5f, 1}, {x1, 63.5f, 0.5f, 1}, {x0, 63.5f, 0.5f, 1}});
        // The red value tells the quads apart: 0x3F, 0x7F, 0xBF and 0xFF for quads 0 to 3.
        uint32_t c = 0xFF000000u | (0x40u * (q + 1) - 1) << 16;
        col.insert(col.end(), {c, c, c, c});
    }
    VertexBuffer* vb0 = nullptr;
    VertexBuffer* vb1 = nullptr;
    IndexBuffer* ib = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(static_cast<uint32_t>(pos.size() * sizeof(Pos)), USAGE_WRITEONLY, 0,
                                       POOL_DEFAULT, &vb0), S_OK);
    ASSERT_EQ(dev_->CreateVertexBuffer(static_cast<uint32_t>(col.size() * 4), USAGE_WRITEONLY, 0, POOL_DEFAULT, &vb1),
              S_OK);
    // Twelve bytes hold six 16-bit indices, just enough for the two triangles of one quad.
    ASSERT_EQ(dev_->CreateIndexBuffer(12, USAGE_WRITEONLY, FMT_INDEX16, POOL_DEFAULT, &ib), S_OK);
    void* p = nullptr;
    // An offset and size of 0 lock the whole buffer.
    ASSERT_EQ(vb0->Lock(0, 0, &p, LOCK_NOSYSLOCK), S_OK);
    std::memcpy(p, pos.data(), pos.size() * sizeof(Pos));
    vb0->Unlock();
    ASSERT_EQ(vb1->Lock(0, 0, &p, 0), S_OK);
    std::memcpy(p, col.data(), col.size() * 4);
    vb1->Unlock();
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), S_OK);
    std::memcpy(p, idx, 12);
    ib->Unlock();
    // The position comes from stream 0 and the colour from stream 1, both at offset 0 of their own
    // stream.
    const VertexElement elements[] = {{0, 0, DECLTYPE_FLOAT4, 0, DECLUSAGE_POSITIONT, 0},
                                      {1, 0, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0}, DECL_END};
    VertexDeclaration* decl = nullptr;
    ASSERT_EQ(dev_->CreateVertexDeclaration(elements, &decl), S_OK);
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev_->SetVertexDeclaration(decl);
    dev_->SetStreamSource(0, vb0, 0, sizeof(Pos));
    dev_->SetStreamSource(1, vb1, 0, 4);
    dev_->SetIndices(ib);
    // The base vertex is added to each index: 8 + 0 to 8 + 3 are the vertices of quad 2, in both
    // streams.
    ASSERT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 8, 0, 4, 0, 2), S_OK);  // quad 2
    Image img = ReadBack();
    EXPECT_EQ(img.At(40, 30).r, 0xBF);
    // Column 10 belongs to quad 0 and column 56 to quad 3. Both stay black, so nothing but quad 2
    // was drawn.
    EXPECT_EQ(img.At(10, 30).r, 0);
    EXPECT_EQ(img.At(56, 30).r, 0);
    // A triangle strip over quad 3's vertices 0, 1, 3, 2.
    const uint16_t strip[4] = {0, 1, 3, 2};
    // Only the first 8 bytes are locked and replaced, four indices for the strip.
    ASSERT_EQ(ib->Lock(0, 8, &p, 0), S_OK);
    std::memcpy(p, strip, 8);
    ib->Unlock();
    ASSERT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLESTRIP, 12, 0, 4, 0, 2), S_OK);
    EXPECT_EQ(ReadBack().At(56, 30).r, 0xFF);
    // Reads past the buffers are refused.
    EXPECT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 13, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    // With a base of -1, index 0 would point before the first vertex.
    EXPECT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, -1, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    // Two triangles from index 2 on need indices 2 to 7, but the buffer holds six.
    EXPECT_EQ(dev_->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 2, 2), D3DERR_INVALIDCALL);
    // The triangle would use vertices 14 to 16, and the last vertex is 15.
    EXPECT_EQ(dev_->DrawPrimitive(PT_TRIANGLELIST, 14, 1), D3DERR_INVALIDCALL);
    // A strip of two triangles needs four vertices. 12 to 15 end exactly at the buffer's end, so
    // this is accepted.
    EXPECT_EQ(dev_->DrawPrimitive(PT_TRIANGLESTRIP, 12, 2), S_OK);
    dev_->SetStreamSource(1, nullptr, 0, 0);
    EXPECT_EQ(dev_->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);  // stream 1 missing
    // Everything is taken off the device before the buffers and the declaration are released.
    dev_->SetStreamSource(0, nullptr, 0, 0);
    dev_->SetIndices(nullptr);
    dev_->SetVertexDeclaration(nullptr);
    decl->Release();
    ib->Release();
    vb1->Release();
    vb0->Release();
}

TEST_F(Device, BufferLocksStayInsideTheBuffer) {
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(dev_->CreateVertexBuffer(100, USAGE_DYNAMIC | USAGE_WRITEONLY, FVF_ELEMENT, POOL_DEFAULT, &vb), S_OK);
    EXPECT_EQ(vb->GetDesc().fvf, FVF_ELEMENT);
    void* p = nullptr;
    // A size of 0 locks from the offset to the end, so offset 100 is still accepted and 101 is
    // not. In the last case offset plus size wraps round to 0x10 in 32 bits, so a check on the
    // plain sum would let it through.
    struct Case {
        uint32_t offset, size;
        Result want;
    } cases[] = {{0, 0, S_OK}, {0, 100, S_OK}, {99, 1, S_OK}, {100, 0, S_OK},
                 {0, 101, D3DERR_INVALIDCALL}, {50, 51, D3DERR_INVALIDCALL}, {101, 0, D3DERR_INVALIDCALL},
                 {0xFFFFFFF0u, 0x20, D3DERR_INVALIDCALL}};
    for (const Case& c : cases) {
        EXPECT_EQ(vb->Lock(c.offset, c.size, &p, LOCK_NOOVERWRITE), c.want) << c.offset << "+" << c.size;
        // Only a lock that succeeded is paired with an unlock.
        if (c.want == S_OK) {
            EXPECT_EQ(vb->Unlock(), S_OK);
        }
    }
    // Nothing is locked any more, so a further unlock is refused.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    vb->Release();
    IndexBuffer* ib = nullptr;
    // Index buffers with 32-bit indices are not supported.
    EXPECT_EQ(dev_->CreateIndexBuffer(64, 0, FMT_INDEX32, POOL_DEFAULT, &ib), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->CreateVertexBuffer(0, 0, 0, POOL_DEFAULT, &vb), D3DERR_INVALIDCALL);
}

// Many small batches through one dynamic buffer: discard at its start,
// no-overwrite after, each batch drawn from its own start vertex.
TEST_F(Device, DynamicBufferBatches) {
    VertexBuffer* vb = nullptr;
    const uint32_t stride = sizeof(gfxtest::ScreenVertex);
    // Room for twelve vertices, two batches of six.
    ASSERT_EQ(dev_->CreateVertexBuffer(stride * 12, USAGE_DYNAMIC | USAGE_WRITEONLY, FVF_SCREEN, POOL_DEFAULT, &vb),
              S_OK);
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev_->SetFVF(FVF_SCREEN);
    dev_->SetStreamSource(0, vb, 0, stride);
    for (int frame = 0; frame < 2; ++frame) {
        for (int b = 0; b < 4; ++b) {
            // Batches 0 to 3 start at vertices 0, 6, 0 and 6.
            uint32_t first = static_cast<uint32_t>(b % 2) * 6;  // the ring wraps after two batches
            void* p = nullptr;
            // Batch 2 discards and writes where batch 0 was, perhaps before batch 0 has been
            // drawn. The discard must give it fresh memory, while batches 1 and 3 promise not to
            // touch vertices in use.
            ASSERT_EQ(vb->Lock(first * stride, 6 * stride, &p, first == 0 ? LOCK_DISCARD : LOCK_NOOVERWRITE), S_OK);
            float x0 = -0.5f + 16.0f * b, x1 = x0 + 16.0f;
            // The first frame is green and the second blue, so a column that still shows the other
            // frame's vertices is noticed.
            uint32_t c = 0xFF000000u | (frame ? 0x0000FFu : 0x00FF00u);
            gfxtest::ScreenVertex v[6] = {{x0, -0.5f, 0.5f, 1, c, 0, 0}, {x1, -0.5f, 0.5f, 1, c, 0, 0},
                                          {x1, 63.5f, 0.5f, 1, c, 0, 0}, {x0, -0.5f, 0.5f, 1, c, 0, 0},
                                          {x1, 63.5f, 0.5f, 1, c, 0, 0}, {x0, 63.5f, 0.5f, 1, c, 0, 0}};
            std::memcpy(p, v, sizeof v);
            ASSERT_EQ(vb->Unlock(), S_OK);
            ASSERT_EQ(dev_->DrawPrimitive(PT_TRIANGLELIST, first, 2), S_OK);
        }
        Image img = ReadBack();
        // Reading once after all four batches is the point: a batch whose vertices were
        // overwritten would be missing from its own column.
        for (int b = 0; b < 4; ++b)
            EXPECT_TRUE(Near(img.At(8 + 16 * b, 30), FromArgb(frame ? 0xFF0000FFu : 0xFF00FF00u), 0))
                << "frame " << frame << " batch " << b;
    }
    dev_->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

TEST_F(Device, PointsWithSizeAndSprites) {
    DiffuseOnly();
    // Render states take 32-bit integers, so the float is passed as its bit pattern.
    dev_->SetRenderState(RS_POINTSIZE, FloatBits(8.0f));
    std::vector<gfxtest::ScreenVertex> v = {{20, 20, 0.5f, 1, 0xFFFFFFFFu, 0, 0}};
    DrawScreen(PT_POINTLIST, v, 1);
    Image img = ReadBack();
    EXPECT_EQ(img.At(20, 20).r, 255);
    // A size of 8 around 20 reaches from 16 to 24, so column 17 is covered and column 25 is not.
    EXPECT_EQ(img.At(17, 17).r, 255);
    EXPECT_EQ(img.At(25, 20).r, 0);
    // Point sprites: the texture coordinates run across the point, from the top.
    Texture* t = MakeTexture(2, 2, FMT_A8R8G8B8,
                             {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF});
    // Bytes are stored as blue, green, red, alpha, so 0, 0, 0xFF, 0xFF in the first row is red and
    // 0xFF, 0, 0, 0xFF in the second is blue.
    dev_->SetTexture(0, t);
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    dev_->SetRenderState(RS_POINTSPRITEENABLE, 1);
    // The point now reaches from 32 to 48 around 40, so rows 35 and 45 fall into its upper and
    // lower halves.
    dev_->SetRenderState(RS_POINTSIZE, FloatBits(16.0f));
    v = {{40, 40, 0.5f, 1, 0xFFFFFFFFu, 0, 0}};
    DrawScreen(PT_POINTLIST, v, 1);
    img = ReadBack();
    EXPECT_TRUE(Near(img.At(40, 35), {255, 0, 0, 255}, 0));  // top row of the texture: red
    EXPECT_TRUE(Near(img.At(40, 45), {0, 0, 255, 255}, 0));  // bottom row: blue
    dev_->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(Device, BadArgumentsAreRefused) {
    EXPECT_EQ(dev_->SetRenderState(9999, 1), D3DERR_INVALIDCALL);
    // Stages 0 to 3 exist, so 4 is the first one refused, here and for SetTexture below.
    EXPECT_EQ(dev_->SetTextureStageState(4, TSS_COLOROP, TOP_DISABLE), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->SetSamplerState(0, 99, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->SetTexture(4, nullptr), D3DERR_INVALIDCALL);
    // The device has two streams, 0 and 1. The declaration further down is refused for the same
    // reason.
    EXPECT_EQ(dev_->SetStreamSource(2, nullptr, 0, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->DrawPrimitive(PT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // no declaration
    EXPECT_EQ(dev_->SetFVF(0x00E), D3DERR_INVALIDCALL);
    float c[4] = {};
    // Register 255 is valid by itself, but two registers from there go past the last of 256.
    EXPECT_EQ(dev_->SetVertexShaderConstantF(255, c, 2), D3DERR_INVALIDCALL);
    // Pixel shader constants end at register 7.
    EXPECT_EQ(dev_->SetPixelShaderConstantF(8, c, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->Clear(0, nullptr, 0x80, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    Texture* t = nullptr;
    EXPECT_EQ(dev_->CreateTexture(0, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), D3DERR_INVALIDCALL);
    // A 4 by 4 texture has three levels, 4, 2 and 1, so a fourth cannot exist.
    EXPECT_EQ(dev_->CreateTexture(4, 4, 4, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), D3DERR_INVALIDCALL);
    // A render target cannot live in the managed pool.
    EXPECT_EQ(dev_->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_MANAGED, &t), D3DERR_INVALIDCALL);
    const VertexElement three_streams[] = {{2, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0}, DECL_END};
    VertexDeclaration* d = nullptr;
    EXPECT_EQ(dev_->CreateVertexDeclaration(three_streams, &d), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->BeginScene(), S_OK);
    // Scenes do not nest. The refused call leaves the open scene as it is, so the EndScene after
    // it succeeds.
    EXPECT_EQ(dev_->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->EndScene(), S_OK);
}

}  // namespace
