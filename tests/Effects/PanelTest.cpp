/*
 * Checks the screen panel effect (kind 23) by drawing it on an 800 x 600 display and comparing the
 * recorded points, colours, elements and darkening rectangles. Make puts a panel of known place
 * and size into the screen list, and the pair of material and mode given to it selects the shape.
 * Where a test needs a level or an opacity, it writes it straight into the effect's data before
 * GFX_RenderAll.
 */
#include "EffectsFixture.h"

namespace fxtest {
namespace {

class Panel : public EffectsTest {
protected:
    // A panel at (0.1, 0.2) of size (0.25, 1/6): on 800 x 600, x 80, y 120, w 200, h 100.
    ScreenPanelEffect* Make(OBJ_tdst_GameObject* owner, int32_t material, int32_t mode) {
        // The id is fixed at 2, so a test that makes another panel first clears the list. The
        // returned pointer is the data of that list entry and goes with it.
        EXPECT_EQ(GFX_CreateWithId(&screen, 23, 2, owner), 2);
        GFX_SetFlag(&screen, 2, 0, 1);
        GFX_SetFloatParam(&screen, 2, 23000, FloatBits(0.1f));
        GFX_SetFloatParam(&screen, 2, 23001, FloatBits(0.2f));
        GFX_SetFloatParam(&screen, 2, 23002, FloatBits(0.25f));
        GFX_SetFloatParam(&screen, 2, 23003, FloatBits(1.0f / 6.0f));
        GFX_SetIntParam(&screen, 2, 23100, material);
        GFX_SetIntParam(&screen, 2, 23101, mode);
        return static_cast<ScreenPanelEffect*>(GFX_SelectById(&screen, 2)->p_Data);
    }
};

TEST_F(Panel, GaugeFillLineAndSoftTop) {
    GraphicObject* multi = Multi(2);
    ScreenPanelEffect* p = Make(Owner(multi), 0, 1);
    // Half of the height 100 puts the fill line at 170. Points 4 and 5 on that line have alpha 0
    // and points 6 and 7, ten pixels below, full alpha, which gives the soft top.
    p->f_Level = 0.5f;
    GFX_RenderAll(&screen, 1);
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    ASSERT_EQ(d.points.size(), 8u);
    EXPECT_EQ(d.material, multi);
    EXPECT_NEAR(d.points[2].y, 120.0f, 1e-3f);
    EXPECT_NEAR(d.points[0].y, 220.0f, 1e-3f);
    EXPECT_NEAR(d.points[4].y, 170.0f, 1e-3f);  // fill line at y + 50
    EXPECT_NEAR(d.points[5].y, 170.0f, 1e-3f);
    EXPECT_NEAR(d.points[6].y, 180.0f, 1e-3f);  // opaque from y + 60
    EXPECT_NEAR(d.points[7].x, 280.0f, 1e-3f);
    EXPECT_EQ(d.points[0].z, 1.0f);
    EXPECT_EQ(d.colors[4] >> 24, 0u);
    EXPECT_EQ(d.colors[5] >> 24, 0u);
    for (int i : {0, 1, 2, 3, 6, 7}) EXPECT_EQ(d.colors[i], 0xFF808080u);
    ASSERT_EQ(d.elements.size(), 2u);
    EXPECT_EQ(d.elements[0].material, 0);
    EXPECT_EQ(d.elements[0].triangles, (std::vector<Tri>{{0, 1, 2}, {1, 2, 3}}));
    EXPECT_EQ(d.elements[1].material, 1);
    EXPECT_EQ(d.elements[1].triangles, (std::vector<Tri>{{0, 1, 6}, {1, 6, 7}, {6, 7, 4}, {7, 4, 5}}));
    EXPECT_FLOAT_EQ(d.uvs[6].first, 0.4f);
    // Drawn with the colour block as the visual's colours, then let go.
    EXPECT_NE(d.visual_words, nullptr);
    EXPECT_EQ(GFX_gpst_TempObject->pst_Base->pst_Visual->pul_Words, nullptr);
    EXPECT_EQ(d.state & 0xC, 0xCu);
    EXPECT_EQ(d.draw_flags & (0x20 | 0x100 | 0x4000 | 0x1000000 | 0x800), 0x800u);
}

TEST_F(Panel, ShapesByTheirCodes) {
    struct Case {
        int32_t material, mode;
        size_t points;
        int32_t element0;
    };
    // A negative mode selects the shape and the material is drawn as given. With material -1 the
    // mode itself serves as the material, so {-1, 2} draws with 2, while {-1, -1} names neither
    // and draws nothing.
    for (const Case& c : {Case{3, -1, 4, 3}, Case{3, -2, 12, 3}, Case{3, -4, 16, 3}, Case{3, -5, 16, 3},
                          Case{3, -7, 8, 3}, Case{-1, 2, 4, 2}, Case{-1, -1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.material << " " << c.mode);
        Draws().clear();
        Make(Owner(Multi(4)), c.material, c.mode);
        GFX_RenderAll(&screen, 1);
        if (c.points == 0) {
            EXPECT_TRUE(Draws().empty());
        } else {
            ASSERT_EQ(Draws().size(), 1u);
            EXPECT_EQ(Draws()[0].points.size(), c.points);
            EXPECT_EQ(Draws()[0].elements[0].material, c.element0);
        }
        GFX_RemoveAll(&screen, 0);
    }
    // The loop does not clear Rects(), so this covers every case: none of these modes darkens the
    // screen, as -3 does.
    EXPECT_TRUE(Rects().empty());
}

TEST_F(Panel, LevelQuadAndFrame) {
    ScreenPanelEffect* p = Make(Owner(Multi(2)), -1, 1);
    p->f_Level = 0.25f;
    GFX_RenderAll(&screen, 1);
    ASSERT_EQ(Draws().size(), 1u);
    // The width follows the level, 200 * 0.25 = 50. The texture ends at 0.25 too, so the picture
    // is cut off rather than squeezed.
    EXPECT_NEAR(Draws()[0].points[2].x, 80.0f + 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Draws()[0].uvs[3].first, 0.25f);
    GFX_RemoveAll(&screen, 0);

    // A frame centred on the panel position: margins 0.015 and 0.03 of the screen.
    Draws().clear();
    Make(Owner(Multi(1)), 0, -5);
    GFX_RenderAll(&screen, 1);
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    // Half the size is taken off the position, 80 - 100 = -20, and the result may lie off the
    // screen. The margins are 0.015 * 800 = 12 and 0.03 * 600 = 18. The 16 points form a 4 x 4
    // grid whose nine cells give 18 triangles.
    EXPECT_NEAR(d.points[0].x, 80.0f - 100.0f, 1e-3f);
    EXPECT_NEAR(d.points[1].x, 80.0f - 100.0f + 12.0f, 1e-3f);
    EXPECT_NEAR(d.points[4].y, 120.0f - 50.0f + 18.0f, 1e-3f);
    EXPECT_NEAR(d.points[15].y, 170.0f, 1e-3f);
    ASSERT_EQ(d.elements[0].triangles.size(), 18u);
    EXPECT_EQ(d.elements[0].triangles[0], (Tri{0, 1, 4}));
    EXPECT_EQ(d.elements[0].triangles[17], (Tri{11, 14, 15}));
}

TEST_F(Panel, OpacityFadesLayersForTheDraw) {
    // Layer 0: colour source 2 with constant alpha (faded); layer 1: no constant alpha (left).
    SingleMaterial* s = Single({{(2u << 13) | 0x400u, 0xF8FFu}, {2u << 13, 0xF800u}});
    ScreenPanelEffect* p = Make(Owner(&s->st_Header), 0, -1);
    p->f_Alpha = 0.5f;
    std::vector<uint32_t> seen;
    g_on_draw = [&] {
        for (MaterialLayer* l = s->pst_FirstLayer; l; l = l->pst_Next) seen.push_back(l->uw_Alpha >> 11);
    };
    GFX_RenderAll(&screen, 1);
    // 31 * 0.5 is 15.5, kept as 15. The alpha of the vertex colours is halved as well, from 255 to
    // 127 (0x7F).
    EXPECT_EQ(seen, (std::vector<uint32_t>{15, 31}));
    EXPECT_EQ(s->pst_FirstLayer->uw_Alpha, 0xF8FFu);  // restored, low bits kept
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].colors[0], 0x7F808080u);
}

TEST_F(Panel, DarkenedFrame) {
    Make(Owner(Multi(1)), 0, -3);
    GFX_RenderAll(&screen, 1);
    ASSERT_EQ(Rects().size(), 1u);
    EXPECT_EQ(Rects()[0].args, (std::vector<uint64_t>{Bits(0), Bits(0), Bits(1), Bits(1), 0x7F000000u, 1}));
    ASSERT_EQ(Draws().size(), 1u);
    // Centred on the screen: 200 x 100 around (400, 300).
    EXPECT_NEAR(Draws()[0].points[0].x, 300.0f, 1e-3f);
    EXPECT_NEAR(Draws()[0].points[0].y, 250.0f, 1e-3f);
    EXPECT_NEAR(Draws()[0].points[1].x, 300.0f + 40.0f, 1e-3f);
}

TEST_F(Panel, AnOwnerWithoutMaterialDrawsNothing) {
    // Mode -3 would also darken the screen, so it shows that a missing material stops the
    // rectangle too.
    Make(Owner(nullptr), 0, -3);
    GFX_RenderAll(&screen, 1);
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(Rects().empty());
    GFX_RemoveAll(&screen, 0);
    Make(nullptr, 0, -1);
    GFX_RenderAll(&screen, 1);
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
}  // namespace fxtest
