#include <gtest/gtest.h>

#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "PassFixture.h"
#include "fixtures/TestSupport.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/ShadowMgr/ShadowMgr.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"
#include "SampleGame.h"

namespace {

using passtest::Near;

TEST(ShadowLight, NearFarAndSizeFollowTheCastersSphere) {
    struct Case {
        float r, near_plane, far_plane, size;
    } cases[] = {
        {2.0f, 8.0f, 12.0f, 20.0f * std::asin(0.2f)},
        {1.0f, 9.0f, 11.0f, 10.0f * std::asin(0.1f)},  // not doubled at or below 1.75
        {10.0f, 0.1f, 20.1f, 20.0f * std::asin(1.0f)},
        {12.0f, 0.1f, 24.1f, 20.0f * std::asin(1.0f)},  // past the light: a right angle, never NaN
    };
    for (const Case& c : cases) {
        PCMatrix4 view, projection;
        float zn = 0, zf = 0, size = 0;
        ShadowMgr::LightMatrices({1, 2, 3}, c.r, &view, &projection, &zn, &zf, &size);
        EXPECT_NEAR(zn, c.near_plane, 1e-5f) << c.r;
        EXPECT_NEAR(zf, c.far_plane, 1e-4f) << c.r;
        EXPECT_NEAR(size, c.size, 1e-5f) << c.r;
        EXPECT_NEAR(projection.m[0][0], 2.0f / c.size, 1e-5f) << c.r;
        // The caster's own position lies on the light's axis, 10 away.
        const float p[4] = {1, 2, 3, 1};
        float v[3] = {};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) v[j] += p[i] * view.m[i][j];
        EXPECT_NEAR(v[0], 0.0f, 1e-5f);
        EXPECT_NEAR(v[1], 0.0f, 1e-5f);
        EXPECT_NEAR(v[2], -10.0f, 1e-5f);
    }
}

// A caster and a receiver made by hand: a matrix, a sphere volume and, for
// the receiver, a visual naming its geometry.
struct Thing {
    OBJ_tdst_GameObject o{};
    MATH_tdst_Matrix m{};
    float bv[OBJ_C_BV_LargeWords] = {};
    OBJ_tdst_Base base{};
    OBJ_tdst_Visual visual{};
    explicit Thing(float radius = 1.0f, GraphicObject* geometry = nullptr, GraphicObject* material = nullptr) {
        MATH_SetIdentityMatrix(&m);
        const MATH_tdst_Vector zero{0, 0, 0};
        OBJ_BV_InitSphere(bv, &zero, radius, nullptr);
        o.pst_Matrices = &m;
        o.pst_BV = bv;
        if (geometry) {
            visual.pst_GO = geometry;
            visual.pst_Material = material;
            base.pst_Visual = &visual;
            o.pst_Base = &base;
            o.ul_IdentityFlags |= OBJ_C_IdentityFlag_Visual;
        }
    }
};

// A square of side 2h at height z: a mesh of one element of two triangles,
// and a material whose flag byte is `material_flags`.
struct Square {
    MeshRecord* mesh = MESH_Create(4, 0, 1, 0);
    SingleMaterial* material = reinterpret_cast<SingleMaterial*>(MTL_CreateSingle());
    Square(float h, float z, uint8_t material_flags) {
        mesh->dst_Point[0] = {-h, h, z};
        mesh->dst_Point[1] = {h, h, z};
        mesh->dst_Point[2] = {h, -h, z};
        mesh->dst_Point[3] = {-h, -h, z};
        MeshElement& e = mesh->dst_Element[0];
        e.l_NbTriangles = 2;
        MESH_InitElements(&e);
        e.dst_Triangle[0] = {{0, 1, 2}, {0, 1, 2}, 0};
        e.dst_Triangle[1] = {{0, 2, 3}, {0, 2, 3}, 0};
        material->ul_RenderFlags = material_flags;
    }
    ~Square() {
        GOBJ_CallRelease(&mesh->st_Header);
        GOBJ_CallRelease(&material->st_Header);
    }
    GraphicObject* geometry() { return &mesh->st_Header; }
};

class Shadows : public passtest::PassTest {
protected:
    void SetUp() override {
        PassTest::SetUp();
        GOBJ_InitTypeTable();
        MESH_InitModule();
        MTL_InitModule();
    }
    void PrepareSettings(GameSettingsMgr::Words& w) override {
        w.ul_Capabilities2 = 1 | 2;  // shadows, scaled to the whole map
        w.st_Video.al_Quality[3] = quality_;
    }
    void TearDown() override {
        for (int32_t i = 0; i < ShadowMgr::MaxShadowStates; ++i)
            if (g_ShadowMgr.GetState(i).p_Data) g_ShadowMgr.DestroyShadow(g_ShadowMgr.GetState(i).pst_Caster);
        PassTest::TearDown();
    }
    int32_t quality_ = 1;
    MDF_tdst_Shadow data_{};  // the shadow modifier's data: its colour word draws the map
};

TEST_F(Shadows, ACasterDarkensTheReceiverUnderItAndNowhereElse) {
    ASSERT_EQ(g_TextureMgr.GetShadowSize(), 128u);
    Square caster_square(0.5f, 0.0f, 0);
    Square plane_square(4.0f, -1.0f, 0x80);
    GraphicObject* caster_mesh = caster_square.geometry();
    Thing caster(2.0f, caster_mesh), plane(8.0f, plane_square.geometry(), &plane_square.material->st_Header);
    data_.ul_Param4 = 0xFF808080u;

    ShadowMgr_CreateShadow(&caster.o, &data_);
    ShadowMgr_MarkShadowDirty(&caster.o);
    ShadowMgr_RenderShadowMap(&caster.o, caster_mesh);
    const ShadowState* s = g_ShadowMgr.FindState(&caster.o);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->l_Texture, 0);
    EXPECT_EQ(s->uc_Drawn, 1);
    EXPECT_EQ(s->uc_Clear, 0);

    // The receiver is drawn with a matrix that puts its plane over the screen.
    MATH_tdst_Matrix top;
    MATH_SetIdentityMatrix(&top);
    top.Ix = top.Jy = top.Kz = 0.25f;
    top.T = {0, 0, 0.5f};
    top.ul_Type = MATH_Ci_TypeRotation | MATH_Ci_TypeTranslation;
    display()->st_MatrixStack.pst_Top = &top;
    g_RenderStateMgr.SetProjection(PCMatrix4_Identity());
    ShadowMgr_AddReceiver(&plane.o);
    EXPECT_EQ(g_ShadowMgr.GetReceiverCount(), 1);

    dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    ShadowMgr_RenderReceivers();
    const passtest::Image img = ReadBack();
    EXPECT_LT(img.At(32, 24).r, 200) << "under the caster";
    EXPECT_LT(img.At(32, 24).g, 200);
    for (auto [x, y] : {std::pair{4u, 4u}, std::pair{60u, 44u}, std::pair{20u, 24u}, std::pair{32u, 12u}})
        EXPECT_TRUE(Near(img.At(x, y), {255, 255, 255, 255}, 1)) << x << ", " << y;
    // The map is given back and the list emptied.
    EXPECT_EQ(g_ShadowMgr.GetTexturesInUse(), 0);
    EXPECT_EQ(g_ShadowMgr.GetReceiverCount(), 0);
    EXPECT_EQ(s->l_Texture, -1);
    EXPECT_EQ(s->uc_Drawn, 0);

    // Its volume's centre moved away so that it misses the caster's sphere
    // (radii 8 and 2, 20 apart), the receiver is left out; 9 apart it is drawn.
    for (float apart : {20.0f, 9.0f}) {
        const MATH_tdst_Vector centre{apart, 0.0f, 0.0f};
        OBJ_BV_InitSphere(plane.bv, &centre, 8.0f, nullptr);
        ShadowMgr_MarkShadowDirty(&caster.o);
        ShadowMgr_RenderShadowMap(&caster.o, caster_mesh);
        ShadowMgr_AddReceiver(&plane.o);
        dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
        ShadowMgr_RenderReceivers();
        EXPECT_EQ(At(32, 24).r < 200, apart < 10.0f) << apart;
    }
    // Only elements whose material flag byte has bit 7 set and bit 6 clear.
    for (uint32_t flags : {0x40u, 0xC0u, 0x00u, 0x80u}) {
        plane_square.material->ul_RenderFlags = flags;
        ShadowMgr_MarkShadowDirty(&caster.o);
        ShadowMgr_RenderShadowMap(&caster.o, caster_mesh);
        ShadowMgr_AddReceiver(&plane.o);
        dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
        ShadowMgr_RenderReceivers();
        EXPECT_EQ(At(32, 24).r < 200, flags == 0x80u) << flags;
    }
}

// The mesh draw casts the shadow of the object it draws, or of the object
// whose lights it shares (a bone draws into its owner's shadow), when that
// object has a shadow state; a mesh of an object without one draws no map.
TEST_F(Shadows, TheMeshDrawCastsTheShadowOfAnObjectWithAShadowState) {
    ASSERT_EQ(g_TextureMgr.GetShadowSize(), 128u);
    const auto shadow_centre = [&] {
        passtest::Image img;
        gfx::Surface* s = nullptr;
        EXPECT_EQ(g_TextureMgr.GetShadow(0)->mp_Texture->GetSurfaceLevel(0, &s), gfx::S_OK);
        EXPECT_EQ(gfx::seams::ReadPixels(dev_, s, img.bgra, img.width, img.height), gfx::S_OK);
        s->Release();
        return img.At(64, 64);
    };
    Square square(0.5f, 0.0f, 0);
    Thing caster(1.0f, square.geometry(), &square.material->st_Header);
    Thing plain(1.0f, square.geometry(), &square.material->st_Header);
    Thing owner(1.0f, nullptr);
    data_.ul_Param4 = 0xFF808080u;
    ShadowMgr_CreateShadow(&caster.o, &data_);
    ShadowMgr_CreateShadow(&owner.o, &data_);
    display()->ul_CurrentDrawFlags |= 0x8;  // drawn
    display()->ul_DisplayFlags |= 0x8;      // at once, not deferred

    struct Case {
        const char* what;
        OBJ_tdst_GameObject* drawn;
        OBJ_tdst_GameObject* lighting;
        OBJ_tdst_GameObject* casting;  // whose state is drawn, none
    } cases[] = {
        {"without a state", &plain.o, nullptr, nullptr},
        {"with a state", &caster.o, nullptr, &caster.o},
        {"sharing the lights of an object with a state", &plain.o, &owner.o, &owner.o},
        {"sharing the lights of an object without one", &caster.o, &plain.o, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShadowMgr_MarkShadowDirty(&caster.o);
        ShadowMgr_MarkShadowDirty(&owner.o);
        display()->pst_LightingObject = c.lighting;
        MESH_Render(c.drawn);
        display()->pst_LightingObject = nullptr;
        for (OBJ_tdst_GameObject* o : {&caster.o, &owner.o}) {
            const ShadowState* s = g_ShadowMgr.FindState(o);
            EXPECT_EQ(s->uc_Drawn, o == c.casting ? 1 : 0);
            EXPECT_EQ(s->l_Texture, o == c.casting ? 0 : -1);
        }
        EXPECT_EQ(g_ShadowMgr.GetTexturesInUse(), c.casting ? 1 : 0);
        // The square drawn from above fills the map's centre with the colour.
        if (c.casting) {
            // (a 16-bit map: a few steps off)
            EXPECT_TRUE(Near(shadow_centre(), {0x80, 0x80, 0x80, 0xFF}, 6));
        }
        ShadowMgr_RenderReceivers();
        EXPECT_EQ(g_ShadowMgr.GetTexturesInUse(), 0);
    }
}

// A shadow texture as render target: drawn inside its one-texel border,
// cleared on request, and the back buffer with its viewport given back by -1.
TEST_F(Shadows, AShadowTextureIsDrawnIntoInsideItsBorderUntilTheBackBufferReturns) {
    ASSERT_EQ(g_TextureMgr.GetShadowSize(), 128u);
    const auto shadow = [&](uint32_t index) {
        passtest::Image img;
        gfx::Surface* s = nullptr;
        EXPECT_EQ(g_TextureMgr.GetShadow(index)->mp_Texture->GetSurfaceLevel(0, &s), gfx::S_OK);
        EXPECT_EQ(gfx::seams::ReadPixels(dev_, s, img.bgra, img.width, img.height), gfx::S_OK);
        s->Release();
        return img;
    };
    dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    Xbox_v_SetRenderTarget(3, 1);
    gfx::Viewport vp;
    ASSERT_EQ(dev_->GetViewport(vp), gfx::S_OK);
    EXPECT_EQ(vp.x, 1u);
    EXPECT_EQ(vp.y, 1u);
    EXPECT_EQ(vp.width, 126u);
    EXPECT_EQ(vp.height, 126u);
    dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    // Shadow 5 drawn white, then taken again with the clear flag.
    Xbox_v_SetRenderTarget(5, 0);
    dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    Xbox_v_SetRenderTarget(5, 1);
    Xbox_v_SetRenderTarget(-1, 0);
    ASSERT_EQ(dev_->GetViewport(vp), gfx::S_OK);
    EXPECT_EQ(vp.x, 0u);
    EXPECT_EQ(vp.width, width_);
    EXPECT_TRUE(Near(At(width_ / 2, height_ / 2), {0, 255, 0, 255})) << "the back buffer kept its colour";

    const passtest::Image three = shadow(3);
    ASSERT_EQ(three.width, 128u);
    EXPECT_TRUE(Near(three.At(64, 64), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(three.At(1, 1), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(three.At(0, 64), {0, 0, 0, 255})) << "the border stays as cleared";
    EXPECT_TRUE(Near(three.At(127, 127), {0, 0, 0, 255})) << "the border stays as cleared";
    EXPECT_TRUE(Near(shadow(5).At(64, 64), {0, 0, 0, 255})) << "the clear flag";
    EXPECT_TRUE(Near(shadow(4).At(64, 64), {0, 0, 0, 255})) << "an untouched shadow";
}

TEST_F(Shadows, DestroyingAShadowFreesItsTextureAtOnce) {
    Thing a(1.0f, nullptr), b(1.0f, nullptr);
    ShadowMgr_CreateShadow(&a.o, &data_);
    ShadowMgr_CreateShadow(&b.o, &data_);
    ShadowMgr_RenderShadowMap(&a.o, nullptr);
    ShadowMgr_RenderShadowMap(&b.o, nullptr);
    EXPECT_TRUE(g_ShadowMgr.IsTextureInUse(0));
    EXPECT_TRUE(g_ShadowMgr.IsTextureInUse(1));
    ShadowMgr_DestroyShadow(&a.o);
    EXPECT_FALSE(g_ShadowMgr.IsTextureInUse(0));
    EXPECT_EQ(g_ShadowMgr.FindState(&a.o), nullptr);
    // The freed state is the first taken again.
    ShadowMgr_CreateShadow(&a.o, &data_);
    EXPECT_EQ(g_ShadowMgr.FindState(&a.o)->l_Index, 0);
}

TEST_F(Shadows, SixteenShadowsAFrameAndTheSeventeenthStopsTheProgram) {
    static Thing casters[17];
    for (Thing& t : casters) ShadowMgr_CreateShadow(&t.o, &data_);
    for (int i = 0; i < 16; ++i) ShadowMgr_RenderShadowMap(&casters[i].o, nullptr);
    EXPECT_EQ(g_ShadowMgr.GetTexturesInUse(), 16);
    EXPECT_EXIT(ShadowMgr_RenderShadowMap(&casters[16].o, nullptr), ::testing::ExitedWithCode(255), "");
    ShadowMgr_RenderReceivers();
    EXPECT_EQ(g_ShadowMgr.GetTexturesInUse(), 0);
    for (int i = 0; i < 16; ++i) ShadowMgr_RenderShadowMap(&casters[i].o, nullptr);
    EXPECT_EQ(g_ShadowMgr.GetTexturesInUse(), 16);
    ShadowMgr_RenderReceivers();
}

TEST_F(Shadows, TheThirtyThirdStateStopsTheProgram) {
    static Thing casters[33];
    for (int i = 0; i < 32; ++i) ShadowMgr_CreateShadow(&casters[i].o, &data_);
    EXPECT_EXIT(ShadowMgr_CreateShadow(&casters[32].o, &data_), ::testing::ExitedWithCode(255), "");
}

TEST_F(Shadows, FiveHundredTwelveReceiversAFrame) {
    Thing r(1.0f, nullptr);
    MATH_tdst_Matrix top;
    MATH_SetIdentityMatrix(&top);
    display()->st_MatrixStack.pst_Top = &top;
    for (int i = 0; i < 600; ++i) ShadowMgr_AddReceiver(&r.o);
    EXPECT_EQ(g_ShadowMgr.GetReceiverCount(), ShadowMgr::MaxReceivers);
    ShadowMgr_RenderReceivers();
    EXPECT_EQ(g_ShadowMgr.GetReceiverCount(), 0);
}

class ShadowsOff : public Shadows {
protected:
    ShadowsOff() { quality_ = 0; }
};

TEST_F(ShadowsOff, StatesComeAndGoButNothingIsDrawnOrRecorded) {
    Thing caster(1.0f, nullptr), receiver(1.0f, nullptr);
    MATH_tdst_Matrix top;
    MATH_SetIdentityMatrix(&top);
    display()->st_MatrixStack.pst_Top = &top;
    ShadowMgr_CreateShadow(&caster.o, &data_);
    ASSERT_NE(g_ShadowMgr.FindState(&caster.o), nullptr);
    const uint64_t before = gfx::seams::StateCallCount(dev_);
    ShadowMgr_RenderShadowMap(&caster.o, nullptr);
    ShadowMgr_AddReceiver(&receiver.o);
    EXPECT_EQ(g_ShadowMgr.FindState(&caster.o)->uc_Drawn, 0);
    EXPECT_EQ(g_ShadowMgr.FindState(&caster.o)->l_Texture, -1);
    EXPECT_EQ(g_ShadowMgr.GetReceiverCount(), 0);
    EXPECT_EQ(gfx::seams::StateCallCount(dev_), before);
    ShadowMgr_DestroyShadow(&caster.o);
    EXPECT_EQ(g_ShadowMgr.FindState(&caster.o), nullptr);
}

// The sample's cart over a white quay, seen from straight above: under its
// footprint (from its bounding box) the quay takes the shadow colour the
// manifest gives the cart, around it the quay stays white.
TEST_F(Shadows, TheSampleCartsShadowDarkensTheQuayUnderItByItsColour) {
    const std::vector<samplegame::Section> manifest =
        samplegame::LoadManifest(testsupport::SourceDir() + "/data/sample/Tarvo.txt");
    uint32_t colour = 0;
    float box[6] = {};
    for (const samplegame::Section& s : manifest) {
        if (s.kind != "object" || samplegame::Unquote(s.Get("name"), s) != "Cart") continue;
        const std::vector<std::string> b = samplegame::Words(s.Get("box").value);
        for (size_t i = 0; i < 6 && i < b.size(); ++i) box[i] = std::stof(b[i]);
        for (const samplegame::Field* f : s.All("modifier")) {
            const std::vector<std::string> w = samplegame::Words(f->value);
            if (w.at(0) != "Shadow") continue;
            for (const std::string& p : w)
                if (p.rfind("colour=", 0) == 0) colour = static_cast<uint32_t>(std::stoul(p.substr(7), nullptr, 0));
        }
    }
    ASSERT_NE(colour, 0u) << "the cart casts a shadow";
    ASSERT_GT(box[3] - box[0], 0.0f);
    // The caster: the cart's footprint at its base.
    Square caster_square(1.0f, 0.0f, 0);
    const MATH_tdst_Vector corner[4] = {
        {box[0], box[4], 0}, {box[3], box[4], 0}, {box[3], box[1], 0}, {box[0], box[1], 0}};
    for (int i = 0; i < 4; ++i) caster_square.mesh->dst_Point[i] = corner[i];
    Square plane_square(4.0f, -1.0f, 0x80);
    Thing caster(2.0f, caster_square.geometry()), plane(8.0f, plane_square.geometry(), &plane_square.material->st_Header);
    data_.ul_Param4 = colour;
    ShadowMgr_CreateShadow(&caster.o, &data_);
    ShadowMgr_MarkShadowDirty(&caster.o);
    ShadowMgr_RenderShadowMap(&caster.o, caster_square.geometry());
    MATH_tdst_Matrix top;
    MATH_SetIdentityMatrix(&top);
    top.Ix = top.Jy = top.Kz = 0.25f;
    top.T = {0, 0, 0.5f};
    top.ul_Type = MATH_Ci_TypeRotation | MATH_Ci_TypeTranslation;
    display()->st_MatrixStack.pst_Top = &top;
    g_RenderStateMgr.SetProjection(PCMatrix4_Identity());
    ShadowMgr_AddReceiver(&plane.o);
    dev_->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    ShadowMgr_RenderReceivers();
    const passtest::Image img = ReadBack();
    // One unit is a quarter of the half-width: 8 pixels across, 6 down.
    auto px = [](float x, float y) {
        return std::pair{static_cast<uint32_t>(32.0f + x * 8.0f), static_cast<uint32_t>(24.0f - y * 6.0f)};
    };
    // A grey shadow, even under the whole footprint, clearly darker than the
    // quay and never darker than the colour the cart was drawn with.
    const int shade = static_cast<int>(colour & 0xFF);
    const passtest::Pixel centre = img.At(px(0, 0).first, px(0, 0).second);
    EXPECT_LT(centre.r, 215);
    EXPECT_GE(centre.r, shade - 8);
    for (auto [x, y] : {px(0, 0), px(box[0] * 0.6f, 0), px(box[3] * 0.6f, box[4] * 0.5f)}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const passtest::Pixel p = img.At(x, y);
        EXPECT_NEAR(p.r, centre.r, 3);
        EXPECT_NEAR(p.g, centre.r, 3);
        EXPECT_NEAR(p.b, centre.r, 3);
    }
    for (auto [x, y] : {px(box[3] + 1.0f, 0), px(box[0] - 1.0f, 0), px(0, box[4] + 1.0f), px(0, box[1] - 1.0f)})
        EXPECT_TRUE(Near(img.At(x, y), {255, 255, 255, 255}, 1)) << x << ", " << y;
}

}  // namespace
