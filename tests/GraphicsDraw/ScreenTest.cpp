// Clears, screen rectangles, the menus' rotated quad, and the fog request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "DrawFixture.h"
#include "ImageFileWriter.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"

namespace {

using namespace gfx;
using drawtest::FromArgb;
using drawtest::Near;
using drawtest::Pixel;

// The sizes are set before the base set-up runs, and the pixel numbers in this fixture's tests
// hold for 800 x 600: half the width is 400 pixels and a quarter of the height is 150.
class Screen : public drawtest::DrawTest {
protected:
    void SetUp() override {
        width_ = 800;
        height_ = 600;
        DrawTest::SetUp();
    }
};

// Flag 1 clears the colour. The second clear asks for blue, 0xFF in the third byte, so a clear
// that touched the colour would turn pixel (5, 5) from red to blue.
TEST_F(Screen, EngineColourRedInTheLowByteClearsToRed) {
    Xbox_v_Clear(1, 0x000000FF);
    gfxtest::Image image = ReadBack();
    EXPECT_TRUE(Near(image.At(400, 300), {255, 0, 0, 0}));
    // Flags 2 clear depth and stencil only: the colour stays.
    Xbox_v_Clear(2, 0x00FF0000);
    EXPECT_TRUE(Near(ReadBack().At(5, 5), {255, 0, 0, 0}));
}

TEST_F(Screen, RectangleCoversExactlyItsPixels) {
    Xbox_v_Clear(3, 0xFF000000);
    // The position is in pixels but the size is a share of the screen: 0.5 x 800 = 400 columns
    // from 10, and 0.25 x 600 = 150 rows from 20. This green reads the same with red and blue
    // swapped, so the test says nothing about byte order.
    Xbox_v_DrawRect2D(10.0f, 20.0f, 0.5f, 0.25f, 0xFF00FF00, 0);
    const gfxtest::Image image = ReadBack();
    Keep("rect2d", image);
    const Pixel green{0, 255, 0, 255}, black{0, 0, 0, 255};
    // Pixels 10-409 by 20-169.
    for (int y : {20, 100, 169}) {
        // Tolerance 0 on both sides of each edge: a rectangle shifted or grown by one pixel, or
        // blended at its border, fails here.
        EXPECT_TRUE(Near(image.At(10, y), green, 0)) << "10, " << y;
        EXPECT_TRUE(Near(image.At(409, y), green, 0)) << "409, " << y;
        EXPECT_TRUE(Near(image.At(9, y), black, 0)) << "9, " << y;
        EXPECT_TRUE(Near(image.At(410, y), black, 0)) << "410, " << y;
    }
    for (int x : {10, 200, 409}) {
        EXPECT_TRUE(Near(image.At(x, 20), green, 0)) << x << ", 20";
        EXPECT_TRUE(Near(image.At(x, 169), green, 0)) << x << ", 169";
        EXPECT_TRUE(Near(image.At(x, 19), black, 0)) << x << ", 19";
        EXPECT_TRUE(Near(image.At(x, 170), black, 0)) << x << ", 170";
    }
}

TEST_F(Screen, RectangleBlendsByItsModeNumber) {
    // Red is in the low byte, so the clear leaves red 0x60, green 0x40, blue 0x20. Adding 0x10 to
    // each gives 0x70, 0x50, 0x30.
    Xbox_v_Clear(3, 0x00204060);
    Xbox_v_DrawRect2D(0.0f, 0.0f, 1.0f, 1.0f, 0x00101010, 4);  // additive
    Pixel got = ReadBack().At(400, 300);
    // Alpha is left out of the comparison, as the test is about the three colour channels.
    got.a = 0;
    EXPECT_TRUE(Near(got, {0x70, 0x50, 0x30, 0}, 2));
}

TEST_F(Screen, MenuQuadTurnsAboutItsCentreWithHalvedColoursAtFullIntensity) {
    // A white named texture of the texture manager.
    g_TextureMgr.Init(dev_, 500, 150);
    // All 16 texels are the same opaque white, so texture coordinates and filtering cannot change
    // a pixel and the vertex colours alone decide what is read back.
    const qartools::Bytes file = qartools::BuildTga(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu), {});
    PCNamedTexture* white =
        g_TextureMgr.CreateTextureFromMemory("Menu\\White.tga", file.data(), static_cast<uint32_t>(file.size()), 1);
    ASSERT_NE(white, nullptr);
    ASSERT_NE(white->p_Texture, nullptr);
    Xbox_v_Clear(3, 0xFF000000);
    // 40 x 20 about (30, 30), turned a quarter: 20 wide, 40 high.
    const float quarter = std::numbers::pi_v<float> / 2.0f;
    // Unturned, the quad would span x 10 to 50 and y 20 to 40; turned, it spans x 20 to 40 and y
    // 10 to 50. The probes at (30, 12) and (30, 48) lie only in the second shape, those at (14,
    // 30) and (46, 30) only in the first.
    PCGraphics_DrawQuads2D(10, 20, 50, 40, 0, 0, 1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, quarter, 0,
                           white);
    gfxtest::Image image = ReadBack();
    Keep("menu_quad", image);
    EXPECT_TRUE(Near(image.At(30, 30), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(Near(image.At(30, 12), {255, 255, 255, 255}, 2));  // inside only when turned
    EXPECT_TRUE(Near(image.At(30, 48), {255, 255, 255, 255}, 2));
    EXPECT_TRUE(Near(image.At(14, 30), {0, 0, 0, 255}, 2));  // inside only when not turned
    EXPECT_TRUE(Near(image.At(46, 30), {0, 0, 0, 255}, 2));

    // Engine colours (red in the low byte): vertices 0 and 1 red land on the
    // left after the turn, 2 and 3 blue on the right.
    Xbox_v_Clear(3, 0xFF000000);
    PCGraphics_DrawQuads2D(10, 20, 50, 40, 0, 0, 1, 1, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000, quarter, 0,
                           white);
    image = ReadBack();
    // The colour runs from red at x = 20 to blue at x = 40. Both probes sit about 1.5 pixels
    // inside an edge, where the other colour has a share of some 7 percent, about 19 of 255, hence
    // the limits 200 and 50. A turn the other way would swap the two colours.
    const Pixel bottom_left = image.At(21, 48), top_right = image.At(38, 11);
    EXPECT_GT(bottom_left.r, 200);
    EXPECT_LT(bottom_left.b, 50);
    EXPECT_GT(top_right.b, 200);
    EXPECT_LT(top_right.r, 50);
    // The texture is taken off stage 0 before it is released, so the device no longer refers to
    // it, and the manager is closed last.
    dev_->SetTexture(0, nullptr);
    g_TextureMgr.ReleaseTexture(white);
    g_TextureMgr.Close();
}

// At a width of 640, a quad from -0.5 to 639.5 spans the whole row, so a half-pixel error shows as
// a missing column at one end.
class MenuScreen : public drawtest::DrawTest {
protected:
    void SetUp() override {
        width_ = 640;
        height_ = 480;
        DrawTest::SetUp();
    }
};

TEST_F(MenuScreen, QuadFromMinusHalfCoversWholePixels) {
    // The menus place quads on pixel centres minus a half, as the devices
    // they were written for: -0.5 to 639.5 is every pixel of the row.
    g_TextureMgr.Init(dev_, 500, 150);
    const qartools::Bytes file = qartools::BuildTga(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu), {});
    PCNamedTexture* white =
        g_TextureMgr.CreateTextureFromMemory("Menu\\White.tga", file.data(), static_cast<uint32_t>(file.size()), 1);
    ASSERT_NE(white, nullptr);
    Xbox_v_Clear(3, 0xFF000000);
    // In y the quad runs from 99.5 to 199.5, which must fill rows 100 to 199 and leave rows 99 and
    // 200 black.
    PCGraphics_DrawQuads2D(-0.5f, 99.5f, 639.5f, 199.5f, 0, 0, 1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                           0.0f, 0, white);
    const gfxtest::Image image = ReadBack();
    Keep("menu_full_row", image);
    const Pixel white_px{255, 255, 255, 255}, black{0, 0, 0, 255};
    for (int x : {0, 1, 320, 638, 639}) {
        EXPECT_TRUE(Near(image.At(x, 100), white_px, 2)) << x << ", 100";
        EXPECT_TRUE(Near(image.At(x, 199), white_px, 2)) << x << ", 199";
        EXPECT_TRUE(Near(image.At(x, 99), black, 2)) << x << ", 99";
        EXPECT_TRUE(Near(image.At(x, 200), black, 2)) << x << ", 200";
    }
    dev_->SetTexture(0, nullptr);
    g_TextureMgr.ReleaseTexture(white);
    g_TextureMgr.Close();
}

// Fog needs the record's flag, the capability bit 0x8000 and the option together. The first case
// has all three and each later one lacks a different one; as fog is on after the first, the second
// also shows that a refused request turns it off.
TEST_F(Screen, FogRequestNeedsTheRecordFlagAndTheSettings) {
    DSP_tdst_FogRecord fog{};
    fog.f_Start = 10.0f;
    fog.f_End = 90.0f;
    fog.f_Density = 0.5f;
    fog.ul_Color = 0x00112233;
    struct Case {
        uint8_t flags;
        uint32_t caps;
        int option;
        bool on;
    } cases[] = {
        {1, 0x8000, 1, true},
        {0, 0x8000, 1, false},
        {1, 0x0000, 1, false},
        {1, 0x8000, 0, false},
    };
    for (const Case& c : cases) {
        fog.uc_Flags = c.flags;
        settings->m.ul_Capabilities = c.caps;
        settings->m.st_Video.al_Option[GSM_OPT_FOG] = c.option;
        // Zeroed before each request, so that a colour still 0 afterwards shows that a refused
        // request leaves the device's fog colour alone.
        dev_->SetRenderState(RS_FOGCOLOR, 0);
        EXPECT_EQ(Xbox_l_Request(1, reinterpret_cast<uintptr_t>(&fog)), 0u);
        EXPECT_EQ(g_BlendState.IsFogOn(), c.on);
        EXPECT_EQ(g_RenderStateMgr.IsFogOn(), c.on);
        uint32_t colour = 7;
        dev_->GetRenderState(RS_FOGCOLOR, colour);
        // The record's colour has red in the low byte and the device's has blue there, so
        // 0x00112233 arrives as 0x00332211.
        EXPECT_EQ(colour, c.on ? 0x00332211u : 0u);
        if (c.on) {
            // The register's last value is 1 / (end - start), here 1 / (90 - 10).
            EXPECT_FLOAT_EQ(g_RenderStateMgr.GetRegister(RSM_REG_FOG)[3], 1.0f / 80.0f);
        }
    }
}

// Ids 11 and 27 print a warning with the id as eight hex digits, while 31, 32 and 35 answer zero
// silently. The text is compared whole, line breaks included.
TEST_F(Screen, UnsupportedRequestsWarnAndAnswerZero) {
    struct Case {
        uint32_t id;
        const char* warning;
    } cases[] = {
        {11, "\nWARNING: Xbox_l_Request(): Unsupported request id (0x0000000b)\n"},
        {27, "\nWARNING: Xbox_l_Request(): Unsupported request id (0x0000001b)\n"},
        {31, ""},
        {32, ""},
        {35, ""},
    };
    setenv("QAR_DEBUG_LOG", "-", 1);
    for (const Case& c : cases) {
        // Each case has a capture of its own, so a warning cannot be counted for the next id.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Xbox_l_Request(c.id, 0), 0u) << c.id;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning) << c.id;
    }
    unsetenv("QAR_DEBUG_LOG");
}

}  // namespace
