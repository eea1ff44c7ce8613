#include <gtest/gtest.h>

#include "Interim/PassHooks.h"
#include "PassFixture.h"
#include "Source/PCGraphics/PCOverlayBatchMgr.h"

namespace {

class Halos : public passtest::PassTest {
protected:
    void SetUp() override {
        PassTest::SetUp();
        if (HasFatalFailure()) return;
        g_RenderStateMgr.SetWorldMatrix(PCMatrix4_Identity());
        g_RenderStateMgr.SetProjection(PCMatrix4_Identity());
        MATH_SetIdentityMatrix(&display()->st_Camera.st_Matrix);
        display()->ul_CurrentDrawFlags = 0x1000800;  // depth test, no culling
        g_BlendState.Set(0, 0, -1);
    }
    Interim_Halo Make(MATH_tdst_Vector* centre) {
        return Interim_Halo{centre, {0.5f, 0.5f}, 0.0f, 0.0f, 0xFFFFFFFFu, -1.0f, 0};
    }
    // One frame: the depth buffer cleared to `depth`, the halo registered and the pass run.
    void Frame(Interim_Halo& h, float depth) {
        dev_->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000u, depth, 0);
        PCOverlayBatchMgr_GetBatch(&h);
        PCOverlayBatchMgr_Render();
    }
    float Ratio(Interim_Halo& h) {
        const PCHaloOcclusion* r = g_OverlayBatchMgr.Find(&h);
        return r ? r->mf_Ratio : -1.0f;
    }
};

TEST_F(Halos, RegisteringTwiceInAFrameKeepsOneRecord) {
    MATH_tdst_Vector c{0, 0, 0.5f};
    Interim_Halo h = Make(&c);
    PCHaloOcclusion* first = g_OverlayBatchMgr.GetBatch(&h);
    EXPECT_EQ(g_OverlayBatchMgr.GetBatch(&h), first);
    EXPECT_EQ(g_OverlayBatchMgr.GetCurrentCount(), 1u);
    PCOverlayBatchMgr_Render();
    // Registered again the next frame, the record carries on.
    EXPECT_EQ(g_OverlayBatchMgr.GetBatch(&h), first);
    PCOverlayBatchMgr_Render();
    // A frame with a pass but without the halo drops it.
    Interim_Halo other = Make(&c);
    g_OverlayBatchMgr.GetBatch(&other);
    PCOverlayBatchMgr_Render();
    g_OverlayBatchMgr.GetBatch(&other);
    PCOverlayBatchMgr_Render();
    EXPECT_EQ(g_OverlayBatchMgr.Find(&h), nullptr);
}

TEST_F(Halos, AVisibleHaloReachesRatioOneWhenItsCountsArrive) {
    MATH_tdst_Vector c{0, 0, 0.5f};
    Interim_Halo h = Make(&c);
    Frame(h, 1.0f);
    EXPECT_EQ(h.f_LastRatio, Ratio(h));  // drawn with the record's ratio
    for (int i = 0; i < 6; ++i) Frame(h, 1.0f);
    EXPECT_NEAR(Ratio(h), 1.0f, 0.01f);
    EXPECT_NEAR(h.f_LastRatio, 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(h.f_CurrentSize, 0.25f);  // half the second size after issuing
    const PCHaloOcclusion* r = g_OverlayBatchMgr.Find(&h);
    ASSERT_NE(r, nullptr);
    EXPECT_LE(r->mul_Pending, 3u);
}

TEST_F(Halos, AHaloOffScreenGetsNothing) {
    MATH_tdst_Vector c{5.0f, 5.0f, 0.5f};
    Interim_Halo h = Make(&c);
    for (int i = 0; i < 6; ++i) Frame(h, 1.0f);
    EXPECT_EQ(Ratio(h), 0.0f);
    EXPECT_GT(h.l_Draws, 6);  // drawn every frame all the same (with ratio 0)
    EXPECT_EQ(h.f_LastRatio, 0.0f);
}

TEST_F(Halos, ADeviceResetStartsEveryHaloAgain) {
    MATH_tdst_Vector c{0, 0, 0.5f};
    Interim_Halo h = Make(&c);
    for (int i = 0; i < 6; ++i) Frame(h, 1.0f);
    ASSERT_NEAR(Ratio(h), 1.0f, 0.01f);
    gfx::seams::LoseDeviceOnce(dev_);
    ASSERT_TRUE(PCRender_CheckDeviceLost());
    EXPECT_EQ(g_OverlayBatchMgr.Find(&h), nullptr);
    PCOverlayBatchMgr_GetBatch(&h);
    EXPECT_EQ(Ratio(h), 0.0f);
}

}  // namespace
