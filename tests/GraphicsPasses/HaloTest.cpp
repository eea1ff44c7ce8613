#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "PassFixture.h"
#include "Source/PCGraphics/PCOverlayBatchMgr.h"

namespace {

using passtest::Near;

// Glow halo modifiers on an owner made by hand at the origin, drawn with a
// one-layer material of colour (R 0x80, G 0x60, B 0x40) at depth 0.5.
class Halos : public passtest::PassTest {
protected:
    void SetUp() override {
        PassTest::SetUp();
        if (HasFatalFailure()) return;
        MDF_InitTypeTable();
        g_RenderStateMgr.SetWorldMatrix(PCMatrix4_Identity());
        g_RenderStateMgr.SetProjection(PCMatrix4_Identity());
        MATH_SetIdentityMatrix(&display()->st_Camera.st_Matrix);
        DSP_MatrixStack_Init(&display()->st_MatrixStack, nullptr);
        display()->ul_CurrentDrawFlags = 0x1000800;  // depth test, no culling
        g_BlendState.Set(0, 0, -1);
        MATH_SetIdentityMatrix(&matrix_);
        owner_.pst_Matrices = &matrix_;
        material_ = reinterpret_cast<SingleMaterial*>(MTL_CreateSingle());
        material_->ul_Color = kColour;
        material_->pst_FirstLayer = OBJ_New<MaterialLayer>();
        material_->pst_FirstLayer->w_Texture = -1;
        // The layer takes its colour from the material.
        material_->pst_FirstLayer->ul_Flags = 2u << MTL_C_Layer_ColorSourceShift;
    }
    void TearDown() override {
        for (MDF_tdst_Modifier* m : made_) MDF_Delete(m);
        GOBJ_CallRelease(&material_->st_Header);
        PassTest::TearDown();
    }
    void Overlay(bool on) {
        Words().st_Video.al_Option[GSM_OPT_HALO_OCCLUSION] = on ? 1 : 0;
        if (on)
            Words().ul_Capabilities |= 0x800000u;
        else
            Words().ul_Capabilities &= ~0x800000u;
    }
    MDF_tdst_Modifier* Make(MATH_tdst_Vector offset, float size = 0.5f) {
        MDF_tdst_Modifier* m = MDF_Create(&owner_, MDF_C_Type_GlowHalo, nullptr);
        made_.push_back(m);
        auto* d = static_cast<MDF_tdst_GlowHalo*>(m->p_Data);
        d->st_Offset = offset;
        d->f_Size = size;
        d->f_Push = 0.0f;
        d->pst_Material = &material_->st_Header;
        return m;
    }
    // One frame: the depth buffer cleared to `depth`, the halo registered through its apply and the pass run.
    void Frame(MDF_tdst_Modifier* h, float depth) {
        dev_->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000u, depth, 0);
        h->pst_Type->pfn_Apply(h, nullptr);
        PCOverlayBatchMgr_Render();
    }
    float Ratio(MDF_tdst_Modifier* h) {
        const PCHaloOcclusion* r = g_OverlayBatchMgr.Find(h);
        return r ? r->mf_Ratio : -1.0f;
    }
    // Counts are read without waiting, so on a busy machine they take more
    // frames to arrive: frames until the halo is seen whole, for at most 5 s.
    void FramesUntilSeen(MDF_tdst_Modifier* h) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int i = 0; i < 6 || (Ratio(h) < 0.99f && std::chrono::steady_clock::now() < end); ++i) {
            Frame(h, 1.0f);
            if (i >= 6) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    static constexpr uint32_t kColour = 0xFF406080u;
    OBJ_tdst_GameObject owner_{};
    MATH_tdst_Matrix matrix_{};
    SingleMaterial* material_ = nullptr;
    std::vector<MDF_tdst_Modifier*> made_;
};

TEST_F(Halos, TheApplyRegistersOnlyWhenTheOverlayPathIsOnAndTheHaloEnabled) {
    MDF_tdst_Modifier* h = Make({0, 0, 0.5f});
    Overlay(false);
    h->pst_Type->pfn_Apply(h, nullptr);
    EXPECT_EQ(g_OverlayBatchMgr.GetCurrentCount(), 0u);
    Overlay(true);
    static_cast<MDF_tdst_GlowHalo*>(h->p_Data)->l_Enabled = 0;
    h->pst_Type->pfn_Apply(h, nullptr);
    EXPECT_EQ(g_OverlayBatchMgr.GetCurrentCount(), 0u);
    static_cast<MDF_tdst_GlowHalo*>(h->p_Data)->l_Enabled = 1;
    h->pst_Type->pfn_Apply(h, nullptr);
    EXPECT_EQ(g_OverlayBatchMgr.GetCurrentCount(), 1u);
    PCOverlayBatchMgr_Render();
}

TEST_F(Halos, RegisteringTwiceInAFrameKeepsOneRecord) {
    MDF_tdst_Modifier* h = Make({0, 0, 0.5f});
    PCHaloOcclusion* first = g_OverlayBatchMgr.GetBatch(h);
    EXPECT_EQ(g_OverlayBatchMgr.GetBatch(h), first);
    EXPECT_EQ(g_OverlayBatchMgr.GetCurrentCount(), 1u);
    PCOverlayBatchMgr_Render();
    // Registered again the next frame, the record carries on.
    EXPECT_EQ(g_OverlayBatchMgr.GetBatch(h), first);
    PCOverlayBatchMgr_Render();
    // A frame with a pass but without the halo drops it.
    MDF_tdst_Modifier* other = Make({0, 0, 0.5f});
    g_OverlayBatchMgr.GetBatch(other);
    PCOverlayBatchMgr_Render();
    g_OverlayBatchMgr.GetBatch(other);
    PCOverlayBatchMgr_Render();
    EXPECT_EQ(g_OverlayBatchMgr.Find(h), nullptr);
}

TEST_F(Halos, AVisibleHaloReachesRatioOneAndShowsItsColourAtOneAndAHalfTimesItsIntensity) {
    Overlay(true);
    MDF_tdst_Modifier* h = Make({0, 0, 0.5f});
    auto* d = static_cast<MDF_tdst_GlowHalo*>(h->p_Data);
    d->f_MinIntensity = d->f_MaxIntensity = 100.0f;
    FramesUntilSeen(h);
    EXPECT_NEAR(Ratio(h), 1.0f, 0.01f);
    Frame(h, 1.0f);
    // Half the size after issuing; the last draw used the measured ratio:
    // intensities of 100 count as 150 out of 255.
    EXPECT_FLOAT_EQ(MDF_GlowHalo_GetCurrentSize(h), 0.25f);
    passtest::Image img = ReadBack();
    EXPECT_TRUE(Near(img.At(32, 24), {75, 56, 37, 255}, 3)) << img.At(32, 24).r;
    EXPECT_TRUE(Near(img.At(2, 2), {0, 0, 0, 255}, 3)) << "outside the halo";
    EXPECT_EQ(material_->ul_Color, kColour) << "the colour is given back";
    const PCHaloOcclusion* r = g_OverlayBatchMgr.Find(h);
    ASSERT_NE(r, nullptr);
    EXPECT_LE(r->mul_Pending, 3u);
    // At 255 the intensity is capped at 1: the colour itself.
    d->f_MinIntensity = d->f_MaxIntensity = 255.0f;
    Frame(h, 1.0f);
    img = ReadBack();
    EXPECT_TRUE(Near(img.At(32, 24), {0x80, 0x60, 0x40, 255}, 3)) << img.At(32, 24).r;
}

TEST_F(Halos, AHaloOffScreenGetsNothing) {
    Overlay(true);
    MDF_tdst_Modifier* h = Make({5.0f, 5.0f, 0.5f});
    for (int i = 0; i < 6; ++i) Frame(h, 1.0f);
    EXPECT_EQ(Ratio(h), 0.0f);
}

// A depth buffer nearer than the halo everywhere stands for geometry in
// front of it: the total query counts the halo, the visible one nothing.
// The halo's layer leaves the depth buffer alone, as halo materials do: one
// that wrote depth would cover the geometry with its own first draw.
TEST_F(Halos, AHaloBehindGeometryGetsRatioZero) {
    Overlay(true);
    material_->pst_FirstLayer->ul_Flags |= BLS_NO_DEPTH_WRITE;
    MDF_tdst_Modifier* h = Make({0, 0, 0.5f});
    FramesUntilSeen(h);
    ASSERT_NEAR(Ratio(h), 1.0f, 0.01f);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int i = 0; i < 6 || (Ratio(h) > 0.01f && std::chrono::steady_clock::now() < end); ++i) {
        Frame(h, 0.25f);
        if (i >= 6) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Ratio(h), 0.0f);
    // The ratio 0 draw leaves the colour buffer black.
    passtest::Image img = ReadBack();
    EXPECT_TRUE(Near(img.At(32, 24), {0, 0, 0, 255}, 3)) << img.At(32, 24).r;
}

// Without queries the halo never gets a count: it is drawn with ratio 0.
TEST_F(Halos, AHaloWhoseQueriesCannotBeMadeStaysHidden) {
    Overlay(true);
    gfx::seams::SetRefusingQueries(true);
    MDF_tdst_Modifier* h = Make({0, 0, 0.5f});
    auto* d = static_cast<MDF_tdst_GlowHalo*>(h->p_Data);
    d->f_MinIntensity = d->f_MaxIntensity = 255.0f;
    for (int i = 0; i < 6; ++i) Frame(h, 1.0f);
    gfx::seams::SetRefusingQueries(false);
    EXPECT_EQ(Ratio(h), 0.0f);
    const PCHaloOcclusion* r = g_OverlayBatchMgr.Find(h);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mapo_Total[0], nullptr);
    EXPECT_LE(r->mul_Pending, 3u);
    passtest::Image img = ReadBack();
    EXPECT_TRUE(Near(img.At(32, 24), {0, 0, 0, 255}, 3)) << img.At(32, 24).r;
}

TEST_F(Halos, ADeviceResetStartsEveryHaloAgain) {
    Overlay(true);
    MDF_tdst_Modifier* h = Make({0, 0, 0.5f});
    FramesUntilSeen(h);
    ASSERT_NEAR(Ratio(h), 1.0f, 0.01f);
    gfx::seams::LoseDeviceOnce(dev_);
    ASSERT_TRUE(PCRender_CheckDeviceLost());
    EXPECT_EQ(g_OverlayBatchMgr.Find(h), nullptr);
    PCOverlayBatchMgr_GetBatch(h);
    EXPECT_EQ(Ratio(h), 0.0f);
}

// Without the overlay path the unapply draws the halo after its owner: the
// colour unchanged at minimum = maximum = 255, half the size, and with a
// minimum of 0 and a maximum of 128 never brighter than half.
TEST_F(Halos, TheUnapplyDrawsTheMaterialColourAtTheIntensity) {
    Overlay(false);
    MDF_tdst_Modifier* h = Make({0, 0, 0.5f}, 1.0f);
    dev_->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    h->pst_Type->pfn_Unapply(h, nullptr);
    EXPECT_FLOAT_EQ(MDF_GlowHalo_GetCurrentSize(h), 0.5f);
    passtest::Image img = ReadBack();
    EXPECT_TRUE(Near(img.At(32, 24), {0x80, 0x60, 0x40, 255}, 3)) << img.At(32, 24).r;
    EXPECT_EQ(material_->ul_Color, kColour);
    EXPECT_EQ(display()->st_MatrixStack.uw_Depth, 0u) << "the owner's matrix is dropped again";

    auto* d = static_cast<MDF_tdst_GlowHalo*>(h->p_Data);
    d->f_MinIntensity = 0.0f;
    d->f_MaxIntensity = 128.0f;
    for (int i = 0; i < 4; ++i) {
        dev_->Clear(0, nullptr, gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        h->pst_Type->pfn_Unapply(h, nullptr);
        img = ReadBack();
        EXPECT_LE(img.At(32, 24).r, 0x41);
        EXPECT_LE(img.At(32, 24).g, 0x31);
    }
}

TEST(HaloVectors, NormalizeSafeKeepsZeroAndScalesTheRest) {
    struct Case {
        MATH_tdst_Vector in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{-0.0f, 0.0f, -0.0f}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        MATH_tdst_Vector out{9, 9, 9};
        VEC_NormalizeSafe(&out, &c.in);
        EXPECT_FLOAT_EQ(out.x, c.out.x);
        EXPECT_FLOAT_EQ(out.y, c.out.y);
        EXPECT_FLOAT_EQ(out.z, c.out.z);
    }
}

}  // namespace
