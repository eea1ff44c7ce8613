// The device's image services: textures from image files in memory, surfaces
// saved as BMP files and read back, box-filtered levels.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "ImageFileWriter.h"
#include "Platform/Graphics/Image.h"
#include "fixtures/GraphicsFixture.h"
#include "fixtures/TestSupport.h"

namespace {

using namespace gfx;
using gfxtest::Near;

// Builds image files in memory, runs them through the device and checks the sizes, texels and
// error codes that come out. The qartools builders encode a file, CreateTextureFromFileInMemory
// turns it into a texture, and Texel locks a level to fetch single values for comparison. The save
// test goes the other way: a drawn frame is presented, fetched with GetFrontBufferData, written by
// SaveSurfaceToBmp and decoded again by ReadImageFile. One texture pointer is reused for
// successive textures, so the current one is released before the next is made.
class ImageServices : public gfxtest::DeviceTest {
protected:
    // Steps rows by the locked pitch, which may be larger than width * 4, and copies 4 bytes per
    // texel, so it suits 32-bit formats but not block-compressed ones. EXPECT is used because
    // ASSERT needs a function that returns void.
    uint32_t Texel(Texture* t, uint32_t level, uint32_t x, uint32_t y) {
        LockedRect lr;
        EXPECT_EQ(t->LockRect(level, lr, nullptr, LOCK_READONLY), S_OK);
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, 4);
        t->UnlockRect(level);
        return v;
    }
};

TEST_F(ImageServices, TextureFromATgaKeepsItsOwnSize) {
    // 3 x 2, not a power of two; stored bottom row first.
    std::vector<uint32_t> px = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu, 0xFF000000u, 0xFF808080u};
    qartools::TgaOptions opt;
    // The loader has to flip the rows: px[0] must still land at (0, 0) and px[3], the start of the
    // second row, at (0, 1).
    opt.topLeft = false;
    qartools::Bytes file = qartools::BuildTga(3, 2, px, opt);
    Texture* t = nullptr;
    ASSERT_EQ(dev_->CreateTextureFromFileInMemory(file.data(), file.size(), 1, &t), S_OK);
    SurfaceDesc d;
    ASSERT_EQ(t->GetLevelDesc(0, d), S_OK);
    EXPECT_EQ(d.width, 3u);
    EXPECT_EQ(d.height, 2u);
    EXPECT_EQ(d.pool, static_cast<uint32_t>(POOL_MANAGED));
    EXPECT_EQ(Texel(t, 0, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Texel(t, 0, 0, 1), 0x80FFFFFFu);
    // Drawn: the top-left texel is red.
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev_->SetTexture(0, t);
    dev_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    DrawRect(-0.5f, -0.5f, 63.5f, 63.5f, 0.5f, ~0u);
    EXPECT_TRUE(Near(ReadBack().At(5, 5), {255, 0, 0, 255}, 0));
    dev_->SetTexture(0, nullptr);
    t->Release();
    // The full chain of a 4 x 2 image: 4x2, 2x1, 1x1, box filtered.
    std::vector<uint32_t> four = {0xFF000000u, 0xFF202020u, 0xFF404040u, 0xFF606060u,
                                  0xFF000000u, 0xFF202020u, 0xFF404040u, 0xFF606060u};
    file = qartools::BuildBmp(4, 2, 24, false, four);
    ASSERT_EQ(dev_->CreateTextureFromFileInMemory(file.data(), file.size(), 0, &t), S_OK);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    // A 24-bit BMP carries no alpha, so the top byte is masked off. Each texel averages a 2 x 2
    // block: (0x00 + 0x20 + 0x00 + 0x20) / 4 = 0x10, and 0x40 with 0x60 gives 0x50.
    EXPECT_EQ(Texel(t, 1, 0, 0) & 0xFFFFFF, 0x101010u);
    EXPECT_EQ(Texel(t, 1, 1, 0) & 0xFFFFFF, 0x505050u);
    t->Release();
}

TEST_F(ImageServices, DdsLevelsAndDamagedFiles) {
    // DXT1 8x8 with its 4x4 level: blocks of one colour.
    qartools::Bytes l0, l1;
    for (int b = 0; b < 4; ++b) l0.insert(l0.end(), {0x00, 0xF8, 0, 0, 0, 0, 0, 0});
    l1 = {0xE0, 0x07, 0, 0, 0, 0, 0, 0};
    qartools::Bytes file = qartools::BuildDds(FMT_DXT1, 8, 8, {l0, l1});
    Texture* t = nullptr;
    // Asking for 0 levels takes those the file holds: two here, not the four of a full 8, 4, 2, 1
    // chain.
    ASSERT_EQ(dev_->CreateTextureFromFileInMemory(file.data(), file.size(), 0, &t), S_OK);
    EXPECT_EQ(t->GetLevelCount(), 2u);
    SurfaceDesc d;
    t->GetLevelDesc(0, d);
    EXPECT_EQ(d.format, static_cast<uint32_t>(FMT_DXT1));
    t->Release();
    // Cut short, or not an image at all: refused, nothing made.
    qartools::Bytes cut(file.begin(), file.begin() + 100);
    EXPECT_EQ(dev_->CreateTextureFromFileInMemory(cut.data(), cut.size(), 0, &t), D3DERR_INVALIDCALL);
    // t still held the address of the texture released above, so null shows that a failed call
    // clears the output pointer.
    EXPECT_EQ(t, nullptr);
    const uint8_t junk[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(dev_->CreateTextureFromFileInMemory(junk, sizeof junk, 0, &t), D3DERR_INVALIDCALL);
}

TEST_F(ImageServices, FrontBufferSavedAsBmpReadsBack) {
    DiffuseOnly();
    dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    DrawRect(-0.5f, -0.5f, 31.5f, 15.5f, 0.5f, 0xFFC08040u);
    ASSERT_EQ(dev_->Present(), S_OK);
    Surface* shot = nullptr;
    ASSERT_EQ(dev_->CreateOffscreenPlainSurface(64, 64, FMT_A8R8G8B8, POOL_SCRATCH, &shot), S_OK);
    ASSERT_EQ(dev_->GetFrontBufferData(shot), S_OK);
    testsupport::TempDir dir;
    std::string path = dir / "shot.bmp";
    // Right and bottom are exclusive, so the saved image is 40 x 20. The drawn rectangle fills
    // pixels 0-31 by 0-15, which leaves background on two sides of it inside the region.
    Rect region{0, 0, 40, 20};
    ASSERT_EQ(dev_->SaveSurfaceToBmp(path.c_str(), shot, &region), S_OK);
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    gfx::Image img;
    std::string why;
    ASSERT_TRUE(ReadImageFile(bytes, img, why)) << why;
    ASSERT_EQ(img.Width(), 40u);
    ASSERT_EQ(img.Height(), 20u);
    // Texels are stored blue first; alpha is fixed at 255 so that the comparison concerns colour
    // alone.
    auto at = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = img.levels[0].bytes.data() + y * img.levels[0].pitch + x * 4;
        return gfxtest::Pixel{p[2], p[1], p[0], 255};
    };
    EXPECT_TRUE(Near(at(5, 5), {0xC0, 0x80, 0x40, 255}, 0));
    EXPECT_TRUE(Near(at(35, 5), {0x10, 0x20, 0x30, 255}, 0));
    // Catches a flipped image: upside down, row 18 would show row 1, which lies inside the
    // rectangle.
    EXPECT_TRUE(Near(at(5, 18), {0x10, 0x20, 0x30, 255}, 0));
    // One column past the 64-pixel surface is refused, not clipped.
    Rect outside{0, 0, 65, 10};
    EXPECT_EQ(dev_->SaveSurfaceToBmp(path.c_str(), shot, &outside), D3DERR_INVALIDCALL);
    shot->Release();
}

TEST_F(ImageServices, FilterTextureBuildsTheLevels) {
    Texture* t = nullptr;
    ASSERT_EQ(dev_->CreateTexture(4, 4, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), S_OK);
    LockedRect lr;
    ASSERT_EQ(t->LockRect(0, lr, nullptr, 0), S_OK);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            // White fills the top-left and bottom-right quadrants. Level 1 texels therefore
            // average equal values and are exact, while level 2 mixes two white and two black to
            // 127.5, hence the tolerance of 1.
            uint32_t v = (x < 2) == (y < 2) ? 0xFFFFFFFFu : 0xFF000000u;
            std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &v, 4);
        }
    t->UnlockRect(0);
    ASSERT_EQ(dev_->FilterTexture(t), S_OK);
    EXPECT_EQ(Texel(t, 1, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Texel(t, 1, 1, 0), 0xFF000000u);
    uint32_t mid = Texel(t, 2, 0, 0);
    EXPECT_NEAR(static_cast<int>(mid & 0xFF), 128, 1);
    t->Release();
    ASSERT_EQ(dev_->CreateTexture(8, 8, 0, 0, FMT_DXT1, POOL_MANAGED, &t), S_OK);
    EXPECT_EQ(dev_->FilterTexture(t), D3DERR_INVALIDCALL);
    t->Release();
}

}  // namespace
