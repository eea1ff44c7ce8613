// The special element pass on the headless device: a prebuilt element drawn
// over its two vertex buffers, its texture read with border addressing.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "PassFixture.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"

namespace {

using passtest::Near;

class SpecialElement : public passtest::PassTest {
protected:
    void PrepareSettings(GameSettingsMgr::Words& w) override { w.st_Video.al_Option[GSM_OPT_LIGHTMAPS] = 1; }
    void SetUp() override {
        PassTest::SetUp();
        // A 2 x 2 white opaque texture in entry 5.
        std::vector<uint8_t> white(16, 0xFF);
        TextureFileDesc d{};
        d.uw_Width = d.uw_Height = 2;
        d.uc_Depth = d.uc_TargetDepth = 32;
        d.uc_Format = TEX_C_Fmt32;
        d.puc_Pixels = white.data();
        d.ul_PixelBytes = 16;
        Xbox_l_TextureCreate(nullptr, nullptr, &d, 5);
        // A quad over the whole screen whose texture coordinates run from
        // -0.5 to 1.5: its middle half samples the texture, the rest the border.
        const float xy[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        const float uv[4][2] = {{-0.5f, -0.5f}, {1.5f, -0.5f}, {-0.5f, 1.5f}, {1.5f, 1.5f}};
        positions_ = g_BufferMgr.CreateVertexBuffer(4, 20, 0);
        extras_ = g_BufferMgr.CreateVertexBuffer(4, 12, 0);
        for (int i = 0; i < 4; ++i) {
            const float p[5] = {xy[i][0], xy[i][1], 0.5f, uv[i][0], uv[i][1]};
            std::memcpy(positions_->mp_Data.get() + 20 * i, p, 20);
            const uint32_t colour = 0xFFFFFFFFu;
            std::memcpy(extras_->mp_Data.get() + 12 * i, &colour, 4);
            std::memcpy(extras_->mp_Data.get() + 12 * i + 4, uv[i], 8);
        }
        positions_->Init(true);
        extras_->Init(true);
        const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
        ib_.Init(2, indices);
        element_ = {2, 0, nullptr, nullptr, &ib_};
        g_RenderStateMgr.SetProjection(PCMatrix4_Identity());
        g_RenderStateMgr.SetWorldMatrix(PCMatrix4_Identity());
    }
    void TearDown() override {
        ib_.Release();
        positions_->Release();
        extras_->Release();
        PassTest::TearDown();
    }
    void Draw() {
        PCSpecialElementGroup group{positions_, extras_, 1, &element_};
        g_BlendState.Set(0, 0, 5);
        PCGraphics_DrawSpecialElement(&group, nullptr);
    }

    PCVertexBuffer* positions_ = nullptr;
    PCVertexBuffer* extras_ = nullptr;
    PCIndexBufferRef ib_;
    PCElement element_{};
};

TEST_F(SpecialElement, TexelsOutsideTheTextureReadTheBlackBorder) {
    Fill(0, 0, 64, 48, 0xFF808080u);
    Draw();
    const passtest::Image img = ReadBack();
    EXPECT_TRUE(Near(img.At(32, 24), {255, 255, 255, 255}, 2)) << "inside the texture";
    EXPECT_TRUE(Near(img.At(20, 16), {255, 255, 255, 255}, 2));
    for (auto [x, y] : {std::pair{2u, 2u}, {61u, 2u}, {2u, 45u}, {61u, 45u}, {32u, 2u}, {2u, 24u}})
        EXPECT_TRUE(Near(img.At(x, y), {0, 0, 0, 255}, 2)) << x << "," << y << " reads the border";
    // Drawn again at once, the element gives the same picture: the pass left
    // no state behind that changes its next draw.
    Fill(0, 0, 64, 48, 0xFF808080u);
    Draw();
    EXPECT_TRUE(Near(At(32, 24), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(Near(At(2, 2), {0, 0, 0, 255}, 2));
}

TEST_F(SpecialElement, NothingIsDrawnWithoutTheLightMapOption) {
    Words().st_Video.al_Option[GSM_OPT_LIGHTMAPS] = 0;
    Fill(0, 0, 64, 48, 0xFF808080u);
    Draw();
    EXPECT_TRUE(Near(At(32, 24), {0x80, 0x80, 0x80, 255}, 0));
    EXPECT_TRUE(Near(At(2, 2), {0x80, 0x80, 0x80, 255}, 0));
}

}  // namespace
