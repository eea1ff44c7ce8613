/*
 * Runs three screen effects and checks them through read-back pixels, counters and pointers: the
 * black bars made from the display's fade value, the special pass with its mask target and object
 * list, and the glow queue that writes alpha. Each test first puts a known colour, list or setting
 * in place, then calls the pass directly, so a difference in the result comes from that call. The
 * managers are globals, so the list tests reset the list before they count on its contents.
 */
#include <gtest/gtest.h>

#include "PassFixture.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCGlowQueue.h"
#include "Source/PCGraphics/PCScreenMgr.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"

namespace {

using passtest::Near;
using passtest::Pixel;

// A 600-pixel-high back buffer for the letterbox.
class Letterbox : public passtest::PassTest {
protected:
    // The constructor sets the size because googletest runs it before SetUp, so both values are in
    // place before any set-up code.
    Letterbox() {
        width_ = 16;
        height_ = 600;
    }
};

TEST_F(Letterbox, TheFadeValueGivesTwoBlackBars) {
    struct Case {
        float fade;
        // Height of one bar in rows, the fade value times the 600 rows: 0.1 gives 60, 0.25 gives
        // 150 and 0 gives no bar.
        uint32_t bar;
    } cases[] = {{0.1f, 60}, {0.0f, 0}, {0.25f, 150}};
    for (const Case& c : cases) {
        dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF204060u, 1.0f, 0);
        display()->f_FadeValue = c.fade;
        PCGraphics_DrawFade(display());
        const passtest::Image img = ReadBack();
        for (uint32_t x : {0u, 15u}) {
            // For a bar of 60 this checks rows 0, 59, 540 and 599, both ends of both bars. A bar
            // of 0 must skip it, as the unsigned c.bar - 1 would wrap.
            if (c.bar) {
                EXPECT_TRUE(Near(img.At(x, 0), {0, 0, 0, 255}, 0)) << c.fade;
                EXPECT_TRUE(Near(img.At(x, c.bar - 1), {0, 0, 0, 255}, 0)) << c.fade;
                EXPECT_TRUE(Near(img.At(x, 600 - c.bar), {0, 0, 0, 255}, 0)) << c.fade;
                EXPECT_TRUE(Near(img.At(x, 599), {0, 0, 0, 255}, 0)) << c.fade;
            }
            // Rows 60 and 539 lie just inside a 60-row bar, so these checks and those above fix
            // each edge to the exact row.
            EXPECT_TRUE(Near(img.At(x, c.bar), {0x20, 0x40, 0x60, 255}, 0)) << c.fade;
            EXPECT_TRUE(Near(img.At(x, 599 - c.bar), {0x20, 0x40, 0x60, 255}, 0)) << c.fade;
            EXPECT_TRUE(Near(img.At(x, 300), {0x20, 0x40, 0x60, 255}, 0)) << c.fade;
        }
    }
}

class SpecialPass : public passtest::PassTest {
protected:
    void PrepareSettings(GameSettingsMgr::Words& w) override { w.st_Video.al_Option[GSM_OPT_SPECIAL_PASS] = 1; }
};

TEST_F(SpecialPass, TheMaskTargetFollowsVideoOptionSeven) {
    ASSERT_NE(g_SpecialPassMgr.GetMaskTarget(), nullptr);
    const gfx::SurfaceDesc desc = g_SpecialPassMgr.GetMaskTarget()->GetDesc();
    EXPECT_EQ(desc.width, 64u);
    EXPECT_EQ(desc.height, 48u);
    // The option is changed in a copy, so the live settings still hold the old value when
    // ApplyVideo gets the new one.
    GameSettingsVideo v = Words().st_Video;
    v.al_Option[GSM_OPT_SPECIAL_PASS] = 0;
    PC_GetGameSettings()->ApplyVideo(v);
    EXPECT_EQ(g_SpecialPassMgr.GetMaskTarget(), nullptr);
    v.al_Option[GSM_OPT_SPECIAL_PASS] = 1;
    PC_GetGameSettings()->ApplyVideo(v);
    EXPECT_NE(g_SpecialPassMgr.GetMaskTarget(), nullptr);
    // Without shader support there is no target.
    g_SpecialPassMgr.ReleaseTarget();
    // The option is still 1 here, so the missing capability alone keeps Init from making a target.
    Words().ul_Capabilities &= ~GSM_CAP_SHADERS_1;
    g_SpecialPassMgr.Init();
    EXPECT_EQ(g_SpecialPassMgr.GetMaskTarget(), nullptr);
}

TEST_F(SpecialPass, AFrameWithoutObjectsLeavesEveryState) {
    const uint64_t before = gfx::seams::StateCallCount(dev_);
    g_SpecialPassMgr.ResetList();
    PCSpecialPassMgr_Render();
    EXPECT_EQ(gfx::seams::StateCallCount(dev_), before);
}

TEST_F(SpecialPass, TheListKeepsTenObjectsAndKnowsThem) {
    OBJ_tdst_GameObject objects[12] = {};
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    g_SpecialPassMgr.ResetList();
    // Twelve objects are offered. Finding number 9 but not number 10 shows that the late ones are
    // dropped and do not replace earlier ones.
    for (OBJ_tdst_GameObject& o : objects) PCSpecialPassMgr_Add(&o, &m);
    EXPECT_EQ(g_SpecialPassMgr.GetCount(), 10u);
    EXPECT_TRUE(PCSpecialPassMgr_Contains(&objects[9]));
    EXPECT_FALSE(PCSpecialPassMgr_Contains(&objects[10]));
    g_SpecialPassMgr.ResetList();
    EXPECT_FALSE(PCSpecialPassMgr_Contains(&objects[0]));
}

class GlowMask : public passtest::PassTest {
protected:
    void PrepareSettings(GameSettingsMgr::Words& w) override {
        w.st_Video.al_Option[GSM_OPT_COLOR_DIFFUSION] = 1;
        w.ul_Capabilities |= GSM_CAP_COLOR_DIFFUSION;
    }
};

TEST_F(GlowMask, FramesWithoutElementsStillClearTheAlpha) {
    for (int frame = 0; frame < 2; ++frame) {
        // The clear writes alpha 255, so the 0 read below can come only from the mask pass, which
        // must leave the colour exact.
        dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF336699u, 1.0f, 0);
        PCGlowQueue_RenderMask();
        EXPECT_TRUE(Near(At(5, 5), {0x33, 0x66, 0x99, 0}, 0)) << frame;
        EXPECT_TRUE(Near(At(60, 40), {0x33, 0x66, 0x99, 0}, 0)) << frame;
    }
}

TEST_F(GlowMask, AQueuedElementReplaysIntoTheAlphaOnly) {
    // A quad over the left half, drawn in screen space by an identity camera.
    MATH_tdst_Vector points[4] = {{-1, 1, 0.5f}, {0, 1, 0.5f}, {0, -1, 0.5f}, {-1, -1, 0.5f}};
    PCElementTriangle triangles[2] = {{{0, 1, 2}, {0, 1, 2}, 0}, {{0, 2, 3}, {0, 2, 3}, 0}};
    PCElement e{2, 0, triangles, nullptr, nullptr};
    g_RenderStateMgr.SetWorldMatrix(PCMatrix4_Identity());
    g_RenderStateMgr.SetProjection(PCMatrix4_Identity());
    display()->pst_WorkBuffer->pul_VertexColors = nullptr;
    display()->pst_WorkBuffer->ul_ConstantColor = 0xC0FFFFFFu;  // alpha 0xC0
    // The glow mode has to be set before the draw, since the queue is expected to pick the element
    // up during it.
    g_BlendState.Set(BLS_GLOW, 0, -1);
    dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0x00102030u, 1.0f, 0);
    Xbox_l_DrawElement(&e, points, nullptr, 4);
    ASSERT_EQ(g_GlowQueue.GetCount(), 1u);
    // The frame is drawn over again before the mask is made.
    dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    PCGlowQueue_RenderMask();
    EXPECT_EQ(g_GlowQueue.GetCount(), 0u);
    // The quad spans x from -1 to 0, the left 32 of 64 pixels, so pixel 8 takes its alpha 0xC0 and
    // pixel 56 gets 0. The element's white must not reach the colour.
    EXPECT_TRUE(Near(At(8, 24), {0x10, 0x20, 0x30, 0xC0}, 2));
    EXPECT_TRUE(Near(At(56, 24), {0x10, 0x20, 0x30, 0}, 0));
    // Replaying queues nothing, and the blend stage is the element's again.
    EXPECT_EQ(g_BlendState.GetMode(), BLS_GLOW);
}

}  // namespace
