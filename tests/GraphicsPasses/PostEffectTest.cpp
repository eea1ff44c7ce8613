#include <gtest/gtest.h>

#include <cmath>

#include "PassFixture.h"
#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/PCScreenMgr.h"

namespace {

using passtest::Near;
using passtest::Pixel;

constexpr uint32_t kTrail = 1, kRotation = 4, kLens = 17, kGlow = 21, kSoftFocus = 22;

class PostEffects : public passtest::PassTest {};

TEST_F(PostEffects, EnablingFollowsTheSlotRules) {
    // The glow stays on whatever the scripts say; other slots follow.
    PCPostFX_Enable(kGlow, false);
    EXPECT_TRUE(PCPostFX_IsEnabled(kGlow));
    PCPostFX_Enable(kSoftFocus, false);
    EXPECT_FALSE(PCPostFX_IsEnabled(kSoftFocus));
    PCPostFX_EnableAndSet(kTrail, true, 0, 0.25f);
    EXPECT_TRUE(PCPostFX_IsEnabled(kTrail));
    EXPECT_FLOAT_EQ(PCPostFX_GetParam(kTrail, 0), 0.25f);
    // Slot 3 is empty: parameters go nowhere and read 0; enabling still sets its bit.
    PCPostFX_SetParam(3, 0, 5.0f);
    EXPECT_EQ(PCPostFX_GetParam(3, 0), 0.0f);
    // Slots past the set: no error escapes, nothing changes, the answer is 0.
    const uint32_t before = g_ScreenMgr.GetEnabledSet();
    for (uint32_t slot : {25u, 31u, 1000u}) {
        PCPostFX_Enable(slot, true);
        PCPostFX_EnableAndSet(slot, true, 0, 1.0f);
        PCPostFX_SetParam(slot, 0, 1.0f);
        EXPECT_FALSE(PCPostFX_IsEnabled(slot));
        EXPECT_EQ(PCPostFX_GetParam(slot, 0), 0.0f);
    }
    EXPECT_EQ(g_ScreenMgr.GetEnabledSet(), before);
}

TEST_F(PostEffects, ParametersOfTheGlowAndTheLens) {
    // The tap bias is set through id 8 and read through id 7.
    PCPostFX_SetParam(kGlow, 8, 4.0f);
    EXPECT_NEAR(PCPostFX_GetParam(kGlow, 7), 4.0f, 1e-5f);
    PCPostFX_SetParam(kGlow, 7, 9.0f);
    EXPECT_NEAR(PCPostFX_GetParam(kGlow, 7), 4.0f, 1e-5f);
    EXPECT_EQ(PCPostFX_GetParam(kGlow, 5), 128.0f);
    PCPostFX_SetParam(kGlow, 5, 300.0f);  // a byte
    EXPECT_EQ(PCPostFX_GetParam(kGlow, 5), 44.0f);
    // The lens's opacity is truncated to a byte.
    auto* lens = static_cast<PCLensEffect*>(g_ScreenMgr.GetEffect(kLens));
    ASSERT_NE(lens, nullptr);
    PCPostFX_SetParam(kLens, 9, 0.5f);
    EXPECT_FALSE(lens->WouldDraw());
    PCPostFX_SetParam(kLens, 9, 256.0f);
    EXPECT_FALSE(lens->WouldDraw());
    PCPostFX_SetParam(kLens, 9, 255.0f);
    EXPECT_TRUE(lens->WouldDraw());
    PCPostFX_SetParam(kLens, 5, 0.0f);
    EXPECT_FALSE(lens->WouldDraw());
}

TEST_F(PostEffects, RotationBlurPassesFollowTheBlurLength) {
    struct Case {
        int32_t h;
        uint32_t passes;
    } cases[] = {{0, 0}, {1, 1}, {20, 5}, {31, 5}, {32, 6}, {1000, 6}, {-3, 0}};
    for (const Case& c : cases) EXPECT_EQ(PCRotationBlurEffect::PassCount(c.h), c.passes) << c.h;
}

// A picture of two halves: red on the left, blue on the right.
class PostPictures : public PostEffects {
protected:
    void Halves() {
        Fill(0, 0, 32, 48, 0xFFFF0000u);
        Fill(32, 0, 64, 48, 0xFF0000FFu);
    }
    void Only(uint32_t slot, int option) {
        for (int32_t& o : Words().st_Video.al_Option) o = 0;
        Words().st_Video.al_Option[option] = 1;
        for (uint32_t s = 0; s < PCScreenMgr::kSlots; ++s) PCPostFX_Enable(s, s == slot);
    }
};

TEST_F(PostPictures, TheLensWithoutOpacityDrawsNothingAndWithOpacityMovesThePicture) {
    Only(kLens, GSM_OPT_PINCH);
    PCPostFX_SetParam(kLens, 5, 0.5f);
    PCPostFX_SetParam(kLens, 6, 0.5f);
    PCPostFX_SetParam(kLens, 9, 0.5f);
    Halves();
    const passtest::Image before = ReadBack();
    g_ScreenMgr.RenderPostEffects();
    EXPECT_EQ(ReadBack().bgra, before.bgra);
    // Fully opaque, the magnified middle pushes the boundary outwards.
    PCPostFX_SetParam(kLens, 9, 255.0f);
    g_ScreenMgr.RenderPostEffects();
    EXPECT_NE(ReadBack().bgra, before.bgra);
}

TEST_F(PostPictures, TheTrailDrawsNothingFirstThenBlendsThePreviousFrame) {
    Only(kTrail, GSM_OPT_MOTION_BLUR);
    PCPostFX_EnableAndSet(kTrail, true, 0, 0.5f);
    Fill(0, 0, 64, 48, 0xFFFF0000u);
    g_ScreenMgr.RenderPostEffects();
    EXPECT_TRUE(Near(At(10, 10), {255, 0, 0, 255}, 0));
    // The second frame is blue, half covered by the red of the first.
    Fill(0, 0, 64, 48, 0xFF0000FFu);
    g_ScreenMgr.RenderPostEffects();
    Pixel p = At(10, 10);
    p.a = 0;
    EXPECT_TRUE(Near(p, {127, 0, 128, 0}, 3));
}

TEST_F(PostPictures, TheRotationBlurAtRestGivesTheFrameBack) {
    Only(kRotation, GSM_OPT_MOTION_SMOOTH);
    MATH_SetIdentityMatrix(&display()->st_Camera.st_ViewMatrix);
    PCPostFX_Enable(kRotation, true);  // takes the camera's axis as reference
    Halves();
    g_ScreenMgr.RenderPostEffects();
    // Away from the boundary, where filtering the copy back mixes the halves.
    for (uint32_t x : {2u, 20u}) EXPECT_TRUE(Near(At(x, 24), {255, 0, 0, 255}, 2)) << x;
    for (uint32_t x : {44u, 61u}) EXPECT_TRUE(Near(At(x, 24), {0, 0, 255, 255}, 2)) << x;
}

TEST_F(PostPictures, AUniformPictureStaysUniformThroughGlowAndSoftFocus) {
    for (int32_t& o : Words().st_Video.al_Option) o = 0;
    Words().st_Video.al_Option[GSM_OPT_SMART_BLUR] = 1;
    Words().st_Video.al_Option[GSM_OPT_COLOR_DIFFUSION] = 1;
    Words().ul_Capabilities |= GSM_CAP_COLOR_DIFFUSION;
    ASSERT_TRUE(PCPostFX_IsEnabled(kGlow));
    ASSERT_TRUE(PCPostFX_IsEnabled(kSoftFocus));
    // No glow mask: the alpha channel is 0.
    dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0x00604030u, 1.0f, 0);
    g_ScreenMgr.RenderPostEffects();
    const passtest::Image img = ReadBack();
    for (uint32_t y : {0u, 23u, 47u})
        for (uint32_t x : {0u, 31u, 63u}) {
            Pixel p = img.At(x, y);
            p.a = 0;
            EXPECT_TRUE(Near(p, {0x60, 0x40, 0x30, 0}, 2)) << x << ", " << y;
        }
}

TEST_F(PostPictures, TheGlowAddsWhereTheMaskIs) {
    Only(kGlow, GSM_OPT_COLOR_DIFFUSION);
    Words().ul_Capabilities |= GSM_CAP_COLOR_DIFFUSION;
    PCPostFX_SetParam(kGlow, 5, 255.0f);
    // A grey picture whose right half carries the glow mask.
    Fill(0, 0, 64, 48, 0x00404040u);
    Fill(32, 0, 64, 48, 0xFF404040u);
    g_ScreenMgr.RenderPostEffects();
    const Pixel left = At(4, 24), right = At(60, 24);
    EXPECT_LE(left.r, 0x40 + 24);
    EXPECT_GT(right.r, 0x40 + 24);
}

TEST_F(PostPictures, AfterThePassTheBackBufferAndViewportAreBack) {
    for (int32_t& o : Words().st_Video.al_Option) o = 1;
    Words().ul_Capabilities |= GSM_CAP_COLOR_DIFFUSION;
    for (uint32_t s = 0; s < PCScreenMgr::kSlots; ++s) PCPostFX_Enable(s, true);
    PCPostFX_SetParam(kLens, 9, 255.0f);
    const gfx::Viewport saved{2, 3, 40, 30, 0.0f, 1.0f};
    g_PCRender.SetViewport(&saved, true);
    g_ScreenMgr.RenderPostEffects();
    // What is drawn now lands in the back buffer, inside the saved viewport.
    EXPECT_EQ(dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), gfx::S_OK);
    EXPECT_TRUE(Near(At(10, 10), {0, 255, 0, 255}, 0));
    EXPECT_FALSE(Near(At(0, 0), {0, 255, 0, 255}, 0));
    gfx::Viewport vp;
    dev_->GetViewport(vp);
    EXPECT_EQ(vp.x, 2u);
    EXPECT_EQ(vp.y, 3u);
    EXPECT_EQ(vp.width, 40u);
    EXPECT_EQ(vp.height, 30u);
}

}  // namespace
