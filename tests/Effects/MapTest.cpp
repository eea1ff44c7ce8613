#include "EffectsFixture.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

namespace fxtest {
namespace {

class Map : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        saved_world_ = WOR_gpst_CurrentWorld;
        WOR_gpst_CurrentWorld = nullptr;
        EXPECT_EQ(GFX_CreateWithId(&screen, 16, 3, nullptr), 3);
        GFX_SetFlag(&screen, 3, 0, 1);
        map_ = static_cast<MapDisplayEffect*>(GFX_SelectById(&screen, 3)->p_Data);
    }
    void TearDown() override {
        GFX_RemoveAll(&screen, 0);
        if (palette_) {
            OBJ_Free(palette_->pul_Colors);
            palette_->pul_Colors = nullptr;
        }
        WOR_gpst_CurrentWorld = saved_world_;
        EffectsTest::TearDown();
    }
    // A material whose second layer shows a palettised map (colour i = i) and
    // whose two further layers are icons (textures 100 and 101 as numbers).
    SingleMaterial* MapMaterial() {
        SingleMaterial* s = Single({{0, 0}, {0, 0}, {0, 0}, {0, 0}});
        const int16_t tex = TEX_AddTexture(0x0A000001, 0, 0);
        const int16_t pal = TEX_AddPalette(0x0A000002, 0);
        TextureListEntry* t = TEX_GetTexture(tex);
        t->uw_Flags |= TEX_C_Paletted;
        t->w_Palette = pal;
        palette_ = TEX_GetPalette(pal);
        palette_->pul_Colors = OBJ_NewArray<uint32_t>(256);
        for (uint32_t i = 0; i < 256; ++i) palette_->pul_Colors[i] = i;
        palette_->uw_Flags = TEX_C_PalRead;
        s->pst_FirstLayer->pst_Next->w_Texture = tex;
        s->pst_FirstLayer->pst_Next->pst_Next->w_Texture = 100;
        s->pst_FirstLayer->pst_Next->pst_Next->pst_Next->w_Texture = 101;
        return s;
    }
    // A fixed map that opens at once, drawn with the material by the owner.
    void FixedOpen(SingleMaterial* s) {
        OBJ_tdst_GameObject* owner = Owner(&s->st_Header);
        GFX_SelectById(&screen, 3)->pst_Owner = owner;
        GFX_SetTextureFromObject(&screen, 3, &s->st_Header);
        GFX_SetMapMarker(&screen, 3, Owner(nullptr), 0, 1);
        GFX_SetFloatParam(&screen, 3, 16002, FloatBits(0.0f));
        GFX_SetIntParam(&screen, 3, 16102, 0);
    }
    WOR_tdst_World* saved_world_ = nullptr;
    MapDisplayEffect* map_ = nullptr;
    PaletteListEntry* palette_ = nullptr;
};

TEST_F(Map, ClosingHalfWayThroughAnOpening) {
    EXPECT_EQ(map_->ul_MapFlags, GFX_C_Map_Hidden | GFX_C_Map_PairAC);
    GFX_SetIntParam(&screen, 3, 16100, 1);
    EXPECT_EQ(map_->ul_MapFlags, GFX_C_Map_Opening | GFX_C_Map_PairAC);
    EXPECT_FLOAT_EQ(map_->f_OpenLeft, 0.2f);
    map_->f_OpenLeft = 0.05f;  // three quarters open
    GFX_SetIntParam(&screen, 3, 16100, 0);
    EXPECT_EQ(map_->ul_MapFlags, GFX_C_Map_Closing | GFX_C_Map_PairAC);
    EXPECT_FLOAT_EQ(map_->f_OpenLeft, 0.15f);
    GFX_SetIntParam(&screen, 3, 16100, 1);
    EXPECT_EQ(map_->ul_MapFlags, GFX_C_Map_Opening | GFX_C_Map_PairAC);
    EXPECT_FLOAT_EQ(map_->f_OpenLeft, 0.05f);
    // The palette pair: a change asks for the palette to be written again.
    map_->ul_WrittenMask = 5;
    GFX_SetIntParam(&screen, 3, 16101, 0);  // already A/C
    EXPECT_EQ(map_->ul_WrittenMask, 5u);
    GFX_SetIntParam(&screen, 3, 16101, 1);
    EXPECT_EQ(map_->ul_WrittenMask, 0xFFFFFFFFu);
    EXPECT_FALSE(map_->ul_MapFlags & GFX_C_Map_PairAC);
}

TEST_F(Map, Markers) {
    std::vector<OBJ_tdst_GameObject*> m;
    for (int i = 0; i < 17; ++i) m.push_back(Owner(nullptr));
    GFX_SetMapMarker(&screen, 3, m[0], 0, 0x11);
    for (int i = 1; i < 17; ++i) GFX_SetMapMarker(&screen, 3, m[static_cast<size_t>(i)], 1, i);
    EXPECT_EQ(map_->l_MarkerCount, 16);
    EXPECT_EQ(map_->apst_Markers[15], m[15]);  // the seventeenth was ignored
    GFX_SetMapMarker(&screen, 3, m[16], -1, 0);  // not a marker: nothing
    EXPECT_EQ(map_->l_MarkerCount, 16);
    GFX_SetMapMarker(&screen, 3, nullptr, 7, 0);  // unknown mode: nothing
    EXPECT_EQ(map_->l_MarkerCount, 16);
    // Five markers; removing the one in slot 3 moves slot 4 into it.
    map_->l_MarkerCount = 5;
    GFX_SetMapMarker(&screen, 3, m[3], -1, 0);
    EXPECT_EQ(map_->l_MarkerCount, 4);
    EXPECT_EQ(map_->apst_Markers[3], m[4]);
    EXPECT_EQ(map_->al_MarkerValues[3], 4);
    EXPECT_EQ(map_->al_MarkerValues[0], 0x11);
}

TEST_F(Map, RegionMaskWritesSetCIntoItsGroups) {
    SingleMaterial* s = MapMaterial();
    FixedOpen(s);
    GFX_SetIntParam(&screen, 3, 16103, 0b101);
    RecordingDriver::Clear();
    GFX_RenderAll(&screen, 1);
    const uint32_t* c = palette_->pul_Colors;
    for (uint32_t group = 0; group < 32; ++group) {
        SCOPED_TRACE(group);
        // Group 0 stays; set C is colours 16-23, set A colours 0-7 (pair A/C).
        const uint32_t first = group == 0 ? 0 : (group == 1 || group == 3) ? 16 : 0;
        for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(c[8 * group + k], first + k);
    }
    EXPECT_EQ(map_->ul_WrittenMask, 0b101u);
    bool uploaded = false;
    for (const DriverCall& call : RecordingDriver::Calls()) {
        if (call.slot == 11 && call.args[0] == 22) {
            uploaded = true;
            EXPECT_EQ(call.args[1], static_cast<uint64_t>(palette_->w_Index));
        }
    }
    EXPECT_TRUE(uploaded);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].material, &s->st_Header);
    // The first icon layer shows marker 0's icon (value 1: the second saved texture).
    EXPECT_EQ(s->pst_FirstLayer->pst_Next->pst_Next->w_Texture, 101);
    EXPECT_TRUE(s->pst_FirstLayer->pst_Next->pst_Next->pst_Next->ul_Flags & MTL_C_Layer_Disabled);

    // The free puts back the saved colours and icon textures.
    GFX_Unlink(&screen, 3);
    for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(c[i], i);
    EXPECT_EQ(s->pst_FirstLayer->pst_Next->pst_Next->w_Texture, 100);
    EXPECT_EQ(s->pst_FirstLayer->pst_Next->pst_Next->pst_Next->w_Texture, 101);
}

TEST_F(Map, APulseRegionOutsideTheGroupsCountsAsNone) {
    SingleMaterial* s = MapMaterial();
    FixedOpen(s);
    GFX_SetIntParam(&screen, 3, 16103, 0);
    GFX_SetIntParam(&screen, 3, 16105, 100);
    GFX_RenderAll(&screen, 1);
    EXPECT_EQ(map_->c_PulseRegion, -1);
    for (uint32_t i = 24; i < 256; ++i) ASSERT_EQ(palette_->pul_Colors[i], i % 8) << i;
}

TEST_F(Map, FixedTurnMinusOneMapsAsThree) {
    SingleMaterial* s = MapMaterial();
    FixedOpen(s);
    const MATH_tdst_Vector a{0.25f, 0.5f, 2.0f}, b{0.75f, 1.0f, 0.0f};
    GFX_SetRefParam(&screen, 3, 16205, &a);
    GFX_SetRefParam(&screen, 3, 16206, &b);
    GFX_SetRefParam(&screen, 3, 16200, &a);  // its z is the depth
    std::vector<std::vector<MATH_tdst_Vector>> drawn;
    for (int turn : {3, -1}) {
        Draws().clear();
        GFX_SetIntParam(&screen, 3, 16104, turn);
        GFX_RenderAll(&screen, 1);
        ASSERT_EQ(Draws().size(), 1u);
        drawn.push_back(Draws()[0].points);
    }
    // r = 3: point 3 is (l, c), point 0 (h, c), point 1 (h, d), point 2 (l, d).
    const std::vector<MATH_tdst_Vector>& p = drawn[1];
    EXPECT_EQ(p[3].x, 200.0f);
    EXPECT_EQ(p[3].y, 300.0f);
    EXPECT_EQ(p[0].x, 600.0f);
    EXPECT_EQ(p[1].y, 600.0f);
    EXPECT_EQ(p[2].x, 200.0f);
    EXPECT_EQ(p[0].z, 2.0f);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(drawn[0][i].x, p[i].x);
        EXPECT_EQ(drawn[0][i].y, p[i].y);
    }
}

TEST_F(Map, AZeroHeadingDrawsNothing) {
    SingleMaterial* s = MapMaterial();
    FixedOpen(s);
    GFX_SetIntParam(&screen, 3, 16102, 1);  // back to the turning map (hidden)
    GFX_SetIntParam(&screen, 3, 16100, 1);
    // The display camera looks straight down its z axis: no heading on the ground.
    GFX_RenderAll(&screen, 1);
    EXPECT_TRUE(Draws().empty());
    // Turned to look along x, the map draws.
    MATH_tdst_Matrix& m = display->st_Camera.st_Matrix;
    MATH_SetIdentityMatrix(&m);
    const MATH_tdst_Vector k{1, 0, 0}, i{0, 0, 1};
    MATH_SetRowK(&m, &k);
    MATH_SetRowI(&m, &i);
    GFX_RenderAll(&screen, 1);
    EXPECT_EQ(Draws().size(), 1u);
}

}  // namespace
}  // namespace fxtest
