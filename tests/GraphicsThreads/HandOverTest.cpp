// The device from two threads: resources made and filled by a second thread
// while the first holds the context, and the context handed over and back.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "fixtures/GraphicsFixture.h"

namespace {

using namespace gfx;
using gfxtest::Near;

// The tests drive one device from two threads and check which calls each may make: creating and
// filling resources succeeds without the context, while clearing and drawing return
// D3DERR_INVALIDCALL. Second threads mostly write their results into locals captured by reference,
// and the main thread joins them before it reads those, so the join is what orders the accesses.
class Threads : public gfxtest::DeviceTest {};

TEST_F(Threads, TextureAndBufferFilledByAnotherThreadAreDrawnByTheHolder) {
    Texture* sys = nullptr;
    Texture* drawn = nullptr;
    VertexBuffer* vb = nullptr;
    // Checked after the join, since an ASSERT inside the lambda would leave only the lambda and
    // not the test.
    Result results[8] = {};
    std::thread loader([&] {
        // Only memory work here: the holder is busy on the other thread.
        results[0] = dev_->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys);
        results[1] = dev_->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_DEFAULT, &drawn);
        LockedRect lr;
        results[2] = sys->LockRect(0, lr, nullptr, 0);
        // Rows are stepped by the pitch, which may exceed 16 bytes: texel (1, 2) starts at 2 *
        // pitch + 4.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, "\x20\x40\x80\xFF", 4);
        results[3] = sys->UnlockRect(0);
        // The copy goes from system memory to the default pool and needs the source unlocked
        // first.
        results[4] = dev_->UpdateTexture(sys, drawn);
        const uint32_t stride = sizeof(gfxtest::ScreenVertex);
        results[5] = dev_->CreateVertexBuffer(6 * stride, USAGE_WRITEONLY, FVF_SCREEN, POOL_DEFAULT, &vb);
        void* p = nullptr;
        // Offset 0 and size 0 lock the whole buffer.
        results[6] = vb->Lock(0, 0, &p, 0);
        // Two triangles cover pixels 0 to 63 both ways; the half-pixel shift puts the corners on
        // pixel edges under Direct3D 9 rules.
        gfxtest::ScreenVertex v[6] = {{-0.5f, -0.5f, 0.5f, 1, ~0u, 0, 0}, {63.5f, -0.5f, 0.5f, 1, ~0u, 1, 0},
                                      {63.5f, 63.5f, 0.5f, 1, ~0u, 1, 1}, {-0.5f, -0.5f, 0.5f, 1, ~0u, 0, 0},
                                      {63.5f, 63.5f, 0.5f, 1, ~0u, 1, 1}, {-0.5f, 63.5f, 0.5f, 1, ~0u, 0, 1}};
        std::memcpy(p, v, sizeof v);
        results[7] = vb->Unlock();
        // Drawing belongs to the holder.
        EXPECT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
        EXPECT_EQ(dev_->DrawPrimitive(PT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL);
    });
    // The holder keeps drawing meanwhile.
    DiffuseOnly();
    for (int i = 0; i < 20; ++i) DrawRect(0, 0, 8, 8, 0.5f, 0xFF00FF00u);
    loader.join();
    for (Result r : results) ASSERT_EQ(r, S_OK);
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev_->SetTexture(0, drawn);
    // Stage 0 takes colour and alpha from the texture alone, replacing the diffuse set-up used for
    // the rectangles.
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    dev_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    dev_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    dev_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    dev_->SetFVF(FVF_SCREEN);
    dev_->SetStreamSource(0, vb, 0, sizeof(gfxtest::ScreenVertex));
    ASSERT_EQ(dev_->DrawPrimitive(PT_TRIANGLELIST, 0, 2), S_OK);
    // Memory order is blue, green, red, alpha, so bytes 20 40 80 FF read back as red 0x80, green
    // 0x40, blue 0x20.
    EXPECT_TRUE(Near(ReadBack().At(40, 40), {0x80, 0x40, 0x20, 0xFF}, 0));
    dev_->SetStreamSource(0, nullptr, 0, 0);
    dev_->SetTexture(0, nullptr);
    vb->Release();
    drawn->Release();
    sys->Release();
}

TEST_F(Threads, ContextHandedOverAndBack) {
    ASSERT_TRUE(dev_->HoldsContext());
    ASSERT_EQ(dev_->ReleaseContext(), S_OK);
    EXPECT_FALSE(dev_->HoldsContext());
    EXPECT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // Each starts at a value its check rejects, so a call that never ran cannot pass.
    Result taken = E_FAIL, cleared = E_FAIL, released = E_FAIL, second = S_OK;
    std::thread player([&] {
        taken = dev_->AcquireContext();
        cleared = dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
        DiffuseOnly();
        DrawRect(0, 0, 16, 16, 0.5f, 0xFFFF0000u);
        dev_->Present();
        // Without this release the main thread's AcquireContext below would be refused, as the
        // last check shows.
        released = dev_->ReleaseContext();
    });
    player.join();
    EXPECT_EQ(taken, S_OK);
    EXPECT_EQ(cleared, S_OK);
    EXPECT_EQ(released, S_OK);
    ASSERT_EQ(dev_->AcquireContext(), S_OK);
    gfxtest::Image img = ReadBack();
    // (8, 8) lies inside the red 16 by 16 rectangle; (40, 40) lies outside and keeps the blue
    // clear.
    EXPECT_TRUE(Near(img.At(8, 8), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(Near(img.At(40, 40), {0, 0, 255, 255}, 0));
    // While one thread holds it, another cannot take it.
    std::thread other([&] { second = dev_->AcquireContext(); });
    other.join();
    EXPECT_EQ(second, D3DERR_INVALIDCALL);
}

TEST_F(Threads, ResourcesReleasedOnAnotherThreadAreDeletedByTheHolder) {
    Texture* t = MakeTexture(2, 2, FMT_A8R8G8B8, std::vector<uint8_t>(16, 0xFF));
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev_->SetTexture(0, t);
    DrawRect(0, 0, 8, 8, 0.5f, ~0u);  // makes its GL texture
    dev_->SetTexture(0, nullptr);
    // This thread never acquires the context, so it cannot delete the GL texture itself.
    std::thread releaser([&] { t->Release(); });
    releaser.join();
    // The holder goes on drawing; the GL texture went with the next call.
    DiffuseOnly();
    DrawRect(0, 0, 8, 8, 0.5f, 0xFF00FF00u);
    EXPECT_EQ(ReadBack().At(4, 4).g, 255);
}

}  // namespace
