// A screen fade drawn by the effects' screen pass through the renderer's
// rectangle, on the headless device.
#include <gtest/gtest.h>

#include "DrawFixture.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "Source/PCGraphics/PCDraw.h"
#include "fixtures/Effects.h"

namespace {

using drawtest::Near;
using drawtest::Pixel;

class EffectScreen : public drawtest::DrawTest {
protected:
    void SetUp() override {
        width_ = 160;
        height_ = 120;
        DrawTest::SetUp();
    }
};

TEST_F(EffectScreen, AScreenFadeCoversTheScreenInItsColour) {
    struct Case {
        float time;
        int grey;  // over white
    };
    // Held: black; half way in: half of white shows.
    for (const Case& c : {Case{0.75f, 0}, Case{0.25f, 128}}) {
        SCOPED_TRACE(c.time);
        Xbox_v_Clear(3, 0xFFFFFFFF);
        EffectRecord* list = nullptr;
        EffectRecord* e = testsupport::PushEffect(&list, 25, 1023, sizeof(ScreenFadeEffect));
        auto* f = static_cast<ScreenFadeEffect*>(e->p_Data);
        f->f_FadeIn = f->f_Hold = f->f_FadeOut = 0.5f;
        f->f_Time = c.time;
        GFX_RenderAll(&list, 1);
        const gfxtest::Image image = ReadBack();
        Keep(c.grey ? "fade_half" : "fade_held", image);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{159, 119}, std::pair{80, 60}}) {
            const Pixel p = image.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            EXPECT_TRUE(Near({p.r, p.g, p.b, 0}, {c.grey, c.grey, c.grey, 0}, 3)) << x << ", " << y;
        }
        GFX_RemoveAll(&list, 0);
    }
}

}  // namespace
