// Vertex and index buffers: rings that grow and wrap, the shared quad
// buffer, buffers released during a frame, and device buffers rebuilt from
// their copies after a reset.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DrawFixture.h"

namespace {

using namespace gfx;
using drawtest::FromArgb;
using drawtest::Near;
using drawtest::Pixel;

class Buffers : public drawtest::DrawTest {
protected:
    // What the device buffer holds now.
    template <typename Buffer>
    std::vector<uint8_t> DeviceBytes(Buffer* b) {
        std::vector<uint8_t> out;
        if (!b) return out;
        void* p = nullptr;
        if (Failed(b->Lock(0, 0, &p, LOCK_READONLY))) return out;
        const uint32_t length = b->GetDesc().length;
        out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + length);
        b->Unlock();
        return out;
    }
    static std::vector<uint8_t> Copy(const uint8_t* p, size_t n) { return {p, p + n}; }
};

TEST_F(Buffers, RingGrowsToExactlyTheLockedCountAndStartsAtVertexZero) {
    PCBufferMgr mgr;
    mgr.SetDevice(dev_);
    PCDynVertexBuffer* ring = mgr.GetDynVertexBuffer(4, 8, 0x102);
    ring->Lock(3);
    ring->Upload();
    ASSERT_EQ(ring->mul_Cursor, 3u);

    uint8_t* p = ring->Lock(10);
    EXPECT_EQ(ring->mul_Capacity, 10u);
    EXPECT_EQ(ring->mul_BatchStart, 0u);  // so its upload discards
    EXPECT_EQ(p, ring->mp_Data.get());
    ASSERT_NE(ring->mp_Buffer, nullptr);
    EXPECT_EQ(ring->mp_Buffer->GetDesc().length, 80u);
    for (int i = 0; i < 80; ++i) p[i] = static_cast<uint8_t>(i);
    ring->Upload();
    EXPECT_EQ(DeviceBytes(ring->mp_Buffer), Copy(ring->mp_Data.get(), 80));
    EXPECT_EQ(ring->mul_Cursor, 10u);
    mgr.Close();
}

TEST_F(Buffers, SecondLockThatDoesNotFitWrapsToVertexZero) {
    PCBufferMgr mgr;
    mgr.SetDevice(dev_);
    PCDynVertexBuffer* ring = mgr.GetDynVertexBuffer(4, 4, 0x002);
    std::memset(ring->Lock(3), 0x11, 12);
    ring->Upload();
    uint8_t* second = ring->Lock(3);
    EXPECT_EQ(ring->mul_BatchStart, 0u);
    EXPECT_EQ(second, ring->mp_Data.get());
    std::memset(second, 0x22, 12);
    ring->Upload();
    const std::vector<uint8_t> device = DeviceBytes(ring->mp_Buffer);
    ASSERT_EQ(device.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(device.begin(), device.begin() + 12), std::vector<uint8_t>(12, 0x22));
    // A lock that fits appends without wrapping.
    ring->Lock(1);
    EXPECT_EQ(ring->mul_BatchStart, 3u);
    mgr.Close();
}

TEST_F(Buffers, LockNeverUploadedIsReusedAndFlipRestartsTheRing) {
    PCBufferMgr mgr;
    mgr.SetDevice(dev_);
    PCDynVertexBuffer* ring = mgr.GetDynVertexBuffer(16, 4, 0x002);
    ring->Lock(2);
    ring->Upload();
    ring->Lock(5);
    EXPECT_EQ(ring->mul_BatchStart, 2u);
    ring->Lock(5);  // the previous batch was never sent
    EXPECT_EQ(ring->mul_BatchStart, 2u);
    ring->Upload();
    mgr.OnFlip();
    EXPECT_EQ(ring->mul_Cursor, 0u);
    ring->Lock(1);
    EXPECT_EQ(ring->mul_BatchStart, 0u);
    mgr.Close();
}

TEST_F(Buffers, RingsAreSharedByFormatWord) {
    PCBufferMgr mgr;
    mgr.SetDevice(dev_);
    PCDynVertexBuffer* a = mgr.GetDynVertexBuffer(8, 36, 0x152);
    PCDynVertexBuffer* b = mgr.GetDynVertexBuffer(100, 24, 0x152);
    PCDynVertexBuffer* c = mgr.GetDynVertexBuffer(8, 24, 0x142);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->mul_Capacity, 8u);
    EXPECT_EQ(a->mul_RefCount, 2u);
    EXPECT_NE(a, c);
    EXPECT_EQ(mgr.GetDynVertexBufferCount(), 2u);
    a->Release();
    b->Release();
    EXPECT_EQ(mgr.GetDynVertexBufferCount(), 1u);
    EXPECT_EQ(mgr.GetReleasedDynVertexBufferCount(), 1u);
    // Released rings wait for a device loss, not for the flip.
    mgr.OnFlip();
    EXPECT_EQ(mgr.GetReleasedDynVertexBufferCount(), 1u);
    mgr.OnDeviceLost();
    EXPECT_EQ(mgr.GetReleasedDynVertexBufferCount(), 0u);
    mgr.Close();
}

TEST_F(Buffers, QuadBufferOfOneThenTwoThenOneQuads) {
    PCBufferMgr mgr;
    mgr.SetDevice(dev_);
    const std::vector<uint16_t> two = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    PCIndexBuffer* one = mgr.GetQuadIndexBuffer(1);
    ASSERT_EQ(one->mul_Capacity, 6u);
    EXPECT_EQ(std::vector<uint16_t>(one->Indices(), one->Indices() + 6), std::vector<uint16_t>(two.begin(), two.begin() + 6));
    one->Upload();
    EXPECT_EQ(one->muc_Dirty, 0);

    PCIndexBuffer* grown = mgr.GetQuadIndexBuffer(2);
    EXPECT_EQ(grown, one);
    ASSERT_EQ(grown->mul_Capacity, 12u);
    EXPECT_EQ(std::vector<uint16_t>(grown->Indices(), grown->Indices() + 12), two);
    EXPECT_EQ(grown->muc_Dirty, 1);
    grown->Upload();
    const std::vector<uint8_t> device = DeviceBytes(grown->mp_Buffer);
    EXPECT_EQ(device, Copy(reinterpret_cast<const uint8_t*>(two.data()), 24));

    PCIndexBuffer* again = mgr.GetQuadIndexBuffer(1);
    EXPECT_EQ(again, one);
    EXPECT_EQ(again->mul_Capacity, 12u);
    EXPECT_EQ(again->muc_Dirty, 0);
    mgr.Close();
}

TEST_F(Buffers, BufferReleasedInAFrameLastsUntilTheFlip) {
    PCBufferMgr mgr;
    mgr.SetDevice(dev_);
    PCVertexBuffer* vb = mgr.CreateVertexBuffer(3, 12, 0x002);
    PCIndexBuffer* ib = mgr.CreateIndexBuffer(3);
    vb->Release();
    ib->Release();
    EXPECT_EQ(mgr.GetVertexBufferCount(), 0u);
    EXPECT_EQ(mgr.GetReleasedVertexBufferCount(), 1u);
    EXPECT_EQ(mgr.GetReleasedIndexBufferCount(), 1u);
    // Still whole for this frame's draws.
    ASSERT_NE(vb->mp_Buffer, nullptr);
    vb->Upload();
    EXPECT_EQ(DeviceBytes(vb->mp_Buffer), Copy(vb->mp_Data.get(), 36));
    mgr.OnFlip();
    EXPECT_EQ(mgr.GetReleasedVertexBufferCount(), 0u);
    EXPECT_EQ(mgr.GetReleasedIndexBufferCount(), 0u);
    mgr.Close();
}

// The stream remembers the buffers of its last mesh format, and Restore
// selects them again. A buffer destroyed after its release (at the flip that
// follows a world unload, or at the device loss of a reset) is forgotten by
// every stream state that remembers it, the renderer's and saved copies
// alike; releasing the stream before a reset forgets its buffers too. A
// Restore then binds none of them.
TEST_F(Buffers, StreamStatesForgetBuffersThatAreReleasedAndDestroyed) {
    enum class Step { Flip, DeviceLost, StreamRelease };
    const struct {
        const char* name;
        Step step;
    } cases[] = {
        {"destroyed at the flip", Step::Flip},
        {"destroyed at a device loss", Step::DeviceLost},
        {"the stream released for a reset", Step::StreamRelease},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_Stream.Init(dev_);
        PCVertexBuffer* positions = g_BufferMgr.CreateVertexBuffer(4, 32, 0x112);
        PCVertexBuffer* colours = g_BufferMgr.CreateVertexBuffer(4, 4, 0x040);
        g_Stream.SetVertexFormat(PCSTREAM_LIT_COLOUR, positions, colours);
        ASSERT_EQ(g_Stream.GetBuffer0(), positions);
        ASSERT_EQ(g_Stream.GetBuffer1(), colours);
        // A sprite draw after it remembers its format only: the mesh
        // buffers stay remembered.
        PCDynVertexBuffer* ring = g_BufferMgr.GetDynVertexBuffer(4, sizeof(PCSpriteVertex), 0x142);
        ring->Lock(4);
        g_Stream.SetVertexFormat(PCSTREAM_SPRITE, ring, nullptr);
        ASSERT_EQ(g_Stream.GetBuffer0(), positions);
        // A saved state, as the glow pass keeps one while it draws.
        PCStream saved;
        saved.CopyState(g_Stream);

        positions->Release();
        colours->Release();
        switch (c.step) {
        case Step::Flip:
            g_BufferMgr.OnFlip();
            break;
        case Step::DeviceLost:
            g_BufferMgr.OnDeviceLost();
            g_BufferMgr.OnDeviceReset();
            break;
        case Step::StreamRelease:
            g_Stream.Release();
            g_Stream.Init(dev_);
            g_BufferMgr.OnFlip();
            break;
        }
        EXPECT_EQ(g_BufferMgr.GetReleasedVertexBufferCount(), 0u);
        for (const PCStream* s : {&g_Stream, &saved}) {
            EXPECT_EQ(s->GetBuffer0(), nullptr);
            EXPECT_EQ(s->GetBuffer1(), nullptr);
        }
        // Selecting the remembered state again reads no freed buffer (the
        // sanitizer build checks that) and draws from none.
        g_Stream.Restore();
        g_Stream.CopyState(saved);
        g_Stream.Restore();
        EXPECT_EQ(g_Stream.GetBuffer0(), nullptr);
        ring->Release();
    }
}

TEST_F(Buffers, BuffersMadeBeforeTheDeviceGetItsPartWhenItComes) {
    PCBufferMgr mgr;
    // Meshes loaded before the device: copies only, and no failure reported.
    PCVertexBuffer* vb = mgr.CreateVertexBuffer(3, 12, 0x002);
    PCIndexBuffer* ib = mgr.CreateIndexBuffer(3);
    PCVertexBuffer* gone = mgr.CreateVertexBuffer(1, 4, 0x002);
    EXPECT_EQ(vb->mp_Buffer, nullptr);
    EXPECT_EQ(ib->mp_Buffer, nullptr);
    for (int i = 0; i < 36; ++i) vb->mp_Data[i] = static_cast<uint8_t>(i);
    // Released without a device: no frame draws it, it goes at once.
    gone->Release();
    EXPECT_EQ(mgr.GetVertexBufferCount(), 1u);
    EXPECT_EQ(mgr.GetReleasedVertexBufferCount(), 0u);
    mgr.SetDevice(dev_);
    ASSERT_NE(vb->mp_Buffer, nullptr);
    ASSERT_NE(ib->mp_Buffer, nullptr);
    EXPECT_EQ(DeviceBytes(vb->mp_Buffer), Copy(vb->mp_Data.get(), 36));
    mgr.Close();
}

TEST_F(Buffers, ResetRebuildsStaticBuffersFromTheirCopies) {
    PCBufferMgr mgr;
    mgr.SetDevice(dev_);
    PCVertexBuffer* vb = mgr.CreateVertexBuffer(4, 4, 0x002);
    PCIndexBuffer* ib = mgr.CreateIndexBuffer(6);
    PCDynVertexBuffer* ring = mgr.GetDynVertexBuffer(4, 4, 0x142);
    for (int i = 0; i < 16; ++i) vb->mp_Data[i] = static_cast<uint8_t>(0xA0 + i);
    for (int i = 0; i < 6; ++i) ib->Indices()[i] = static_cast<uint16_t>(5 - i);
    vb->Upload();
    ib->Upload();
    mgr.GetQuadIndexBuffer(1);

    mgr.OnDeviceLost();
    EXPECT_EQ(vb->mp_Buffer, nullptr);
    EXPECT_EQ(ib->mp_Buffer, nullptr);
    EXPECT_EQ(ring->mp_Buffer, nullptr);
    EXPECT_EQ(vb->mp_Data[3], 0xA3);  // the copies stay
    mgr.OnDeviceReset();
    EXPECT_EQ(DeviceBytes(vb->mp_Buffer), Copy(vb->mp_Data.get(), 16));
    EXPECT_EQ(DeviceBytes(ib->mp_Buffer), Copy(ib->mp_Data.get(), 12));
    EXPECT_EQ(vb->muc_Dirty, 0);
    ASSERT_NE(ring->mp_Buffer, nullptr);
    EXPECT_EQ(ring->muc_Dirty, 1);  // rewritten by the next frame, not sent
    // The quad buffer was forgotten: a new one is made on request.
    PCIndexBuffer* quads = mgr.GetQuadIndexBuffer(1);
    EXPECT_EQ(quads->mul_Capacity, 6u);
    EXPECT_EQ(quads->Indices()[5], 3u);
    mgr.Close();
}

}  // namespace
