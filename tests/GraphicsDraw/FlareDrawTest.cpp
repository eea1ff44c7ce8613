// A flare without a material drawn by the effects' scene pass on the
// headless device: its square shows the flare's colour, with the lights and
// the ambient colour off as every effect draws.
#include <gtest/gtest.h>

#include <bit>

#include "DrawFixture.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "PCShell/PCtimer.h"

namespace {

using drawtest::Pixel;

constexpr int kSize = 32;

class FlareDraw : public drawtest::DrawTest {
protected:
    void SetUp() override {
        width_ = height_ = kSize;
        DrawTest::SetUp();
        if (HasFatalFailure()) return;
        DSP_InitModules();
        DisplayRecord* d = display();
        DSP_MatrixStack_Init(&d->st_MatrixStack, nullptr);  // world = clip space
        d->ul_DisplayFlags = 0;
        RLIST_Reset();
        // The flare builds its square half a unit in front of this camera;
        // the device sees that plane at depth 0.5.
        MATH_SetIdentityMatrix(&d->st_Camera.st_Matrix);
        d->st_Camera.st_Matrix.T = {0.0f, 0.0f, -0.5f};
        TIM_gf_FrameTime = 1.0f / 60.0f;
    }
    void TearDown() override {
        GFX_RemoveAll(&scene_, 0);
        GFX_CloseModule();
        RLIST_Reset();
        DSP_CloseModules();
        TIM_gf_FrameTime = 0.0f;
        DrawTest::TearDown();
    }
    EffectRecord* scene_ = nullptr;
};

TEST_F(FlareDraw, AFlareWithoutAMaterialShowsItsColour) {
    struct Case {
        uint32_t color;  // engine colour, red in the low byte
        int r, g, b;
    };
    for (const Case& c : {Case{0xFF20C0FFu, 0xFF, 0xC0, 0x20}, Case{0xFFFF0040u, 0x40, 0x00, 0xFF}}) {
        SCOPED_TRACE(c.color);
        ASSERT_EQ(dev_->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), gfx::S_OK);
        const int32_t id = GFX_CreateInPool2(&scene_, 4, nullptr);
        ASSERT_NE(id, -1);
        const MATH_tdst_Vector at{0.0f, 0.0f, 9.5f};
        GFX_SetRefParam(&scene_, id, 4200, &at);
        GFX_SetIntParam(&scene_, id, 4100, 0x0002);  // no occlusion test, no world size
        GFX_SetIntParam(&scene_, id, 4102, static_cast<int32_t>(c.color));
        GFX_SetFloatParam(&scene_, id, 4000, std::bit_cast<uint32_t>(2.5f));  // half side 0.5
        GFX_SetFlag(&scene_, id, 0, 1);
        // An object's usual draw flags, lights and ambient on: the flare
        // turns both off for its square.
        display()->ul_CurrentDrawFlags = 0x0D2255BF;
        GFX_RenderAll(&scene_, 0);
        const gfxtest::Image image = ReadBack();
        Keep("flare", image);
        Pixel centre = image.At(kSize / 2, kSize / 2);
        centre.a = 0;
        EXPECT_TRUE(drawtest::Near(centre, {c.r, c.g, c.b, 0}, 3));
        // Outside the square: the cleared black.
        Pixel corner = image.At(1, 1);
        corner.a = 0;
        EXPECT_TRUE(drawtest::Near(corner, {0, 0, 0, 0}, 2));
        GFX_RemoveAll(&scene_, 0);
    }
}

}  // namespace
