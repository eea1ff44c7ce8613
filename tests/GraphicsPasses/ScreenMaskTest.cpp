// The screen-mask pass on the headless device: a calm water surface over a
// scene of two colours, read back from the mask target and the back buffer.

#include <gtest/gtest.h>

#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwater.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "PassFixture.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"

namespace {

using passtest::Image;
using passtest::Near;
using passtest::Pixel;

class ScreenMask : public passtest::PassTest {
protected:
    void PrepareSettings(GameSettingsMgr::Words& w) override { w.st_Video.al_Option[GSM_OPT_SPECIAL_PASS] = 1; }
    void SetUp() override {
        PassTest::SetUp();
        DSP_InitModules();
        MDF_InitTypeTable();
        // One calm cell over the middle of the screen: x and y from -0.5 to
        // 0.5, drawn with identity matrices.
        water_ = OBJ_GameObject_Create(0x7000);
        water_->ul_StatusFlags |= OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Visible;
        MeshRecord* grid = MESH_Create(4, 0, 1, 0);
        const MATH_tdst_Vector points[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
        for (int i = 0; i < 4; ++i) grid->dst_Point[i] = points[i];
        water_->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&grid->st_Header);
        modifier_ = MDF_Create(water_, MDF_C_Type_WaterRipples, nullptr);
        auto* d = static_cast<MDF_tdst_WaterRipples*>(modifier_->p_Data);
        d->l_Resolution = 300;
        d->l_Drops = 0;
        water_->pst_Extended->pst_Modifiers = modifier_;
        MATH_SetIdentityMatrix(&identity_);
        g_RenderStateMgr.SetProjection(PCMatrix4_Identity());
        g_RenderStateMgr.SetWorldMatrix(PCMatrix4_Identity());
    }
    void TearDown() override {
        water_->pst_Extended->pst_Modifiers = nullptr;
        MDF_Delete(modifier_);
        OBJ_GameObject_Remove(water_, 0);
        DSP_CloseModules();
        PassTest::TearDown();
    }
    Image ReadSurface(gfx::Surface* s) {
        Image img;
        EXPECT_EQ(gfx::seams::ReadPixels(dev_, s, img.bgra, img.width, img.height), gfx::S_OK);
        return img;
    }

    OBJ_tdst_GameObject* water_ = nullptr;
    MDF_tdst_Modifier* modifier_ = nullptr;
    MATH_tdst_Matrix identity_;
};

TEST_F(ScreenMask, TheWaterShowsTheSceneCopyThroughItsMaskAndNothingElseChanges) {
    ASSERT_NE(g_SpecialPassMgr.GetMaskTarget(), nullptr);
    const Pixel red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    Fill(0, 0, 32, 48, 0xFFFF0000u);
    Fill(32, 0, 64, 48, 0xFF0000FFu);
    dev_->Clear(0, nullptr, gfx::CLEAR_ZBUFFER, 0, 1.0f, 0);
    MDF_ApplyChain(water_);  // the first display builds the tiles
    auto* surface = static_cast<MDF_tdst_WaterRipples*>(modifier_->p_Data);
    ASSERT_EQ(surface->l_Built, 1);
    MDF_WaterRipples_BeginFrame();
    g_SpecialPassMgr.ResetList();
    PCSpecialPassMgr_Add(water_, &identity_);
    PCSpecialPassMgr_Render();
    EXPECT_EQ(g_SpecialPassMgr.GetCount(), 0u);
    ASSERT_NE(MDF_WaterRipples_GetTile(surface, 0, 0), nullptr);
    EXPECT_EQ(MDF_WaterRipples_GetTile(surface, 0, 0)->ul_Flags, MDF_C_WaterCalm) << "drawn, not culled";

    // The mask: the scene's colours everywhere, alpha only where the water is.
    const Image mask = ReadSurface(g_SpecialPassMgr.GetMaskTarget());
    EXPECT_TRUE(Near(mask.At(20, 24), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(Near(mask.At(44, 24), {0, 0, 255, 255}, 2));
    EXPECT_TRUE(Near(mask.At(2, 2), {255, 0, 0, 0}, 2));
    EXPECT_TRUE(Near(mask.At(61, 45), {0, 0, 255, 0}, 2));

    // The back buffer: outside the water untouched; inside, the water drew
    // colours of the masked scene copy only (red or blue, no other colour).
    const Image img = ReadBack();
    EXPECT_TRUE(Near(img.At(2, 2), red, 0));
    EXPECT_TRUE(Near(img.At(61, 45), blue, 0));
    int changed = 0;
    for (uint32_t y = 16; y < 32; y += 5) {
        for (uint32_t x = 20; x < 44; x += 5) {
            const Pixel p = img.At(x, y);
            EXPECT_TRUE(p.r > 150 || p.b > 150) << x << "," << y;
            EXPECT_LT(p.g, 60) << x << "," << y;
            changed += !Near(p, x < 32 ? red : blue, 2);
        }
    }
    EXPECT_GT(changed, 0) << "the surfaces were drawn over the scene";
}

}  // namespace
