/*
 * Renders two kinds of screen effect, the type 14 frame and the type 7 cell grid, and checks the
 * points, triangles and colours they draw against pixel values worked out for a 640 x 480 camera.
 * A frame first turns its rectangle into pixel edges, then moves them from or towards the
 * viewport's edges while it opens or closes, and may add corner brackets in a second draw. Effects
 * are made under fixed ids, so each one has to leave the screen list before the next is made with
 * the same id.
 */
#include <array>
#include <cmath>

#include "EffectsFixture.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"

namespace fxtest {
namespace {

class Frames : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // The expected coordinates below are computed from this size and change with it.
        display->st_Camera.f_Width = 640.0f;
        display->st_Camera.f_Height = 480.0f;
    }
    // Needs id 5 to be free. The meaning of l, t, r and b depends on the mode: edges, or a width
    // and height in l and t, in pixels or as fractions.
    int32_t MakeFrame(uint32_t mode, float l, float t, float r = 0, float b = 0) {
        const int32_t id = GFX_CreateWithId(&screen, 14, 5, nullptr);
        EXPECT_EQ(id, 5);
        EXPECT_EQ(GFX_FindById(&screen, 5)->uw_Flags, GFX_Flag_AutoRemove);
        GFX_SetFlag(&screen, id, 0, 1);
        GFX_SetIntParam(&screen, id, 14100, static_cast<int32_t>(mode));
        // 14101 is the colour of the bands around the rectangle, 14102 that of the brackets.
        GFX_SetIntParam(&screen, id, 14101, static_cast<int32_t>(0xFF000000u));
        GFX_SetIntParam(&screen, id, 14102, static_cast<int32_t>(0xFFFFFF00u));
        const float v[4] = {l, t, r, b};
        for (int k = 0; k < 4; ++k) GFX_SetFloatParam(&screen, id, 14000 + k, FloatBits(v[k]));
        return id;
    }
    // Looks the effect up on each call, so it may only be used while effect 5 is still in the
    // list.
    ScreenFrameEffect* Frame() { return static_cast<ScreenFrameEffect*>(GFX_FindById(&screen, 5)->p_Data); }
    // The inner rectangle drawn (points 4 and 6).
    static std::array<float, 4> Inner(const Draw& d) {
        return {d.points[4].x, d.points[4].y, d.points[6].x, d.points[6].y};
    }
};

TEST_F(Frames, TheRectangleResolvesOnceFromItsMode) {
    struct Case {
        uint32_t mode;
        float l, t, r, b;
        std::array<float, 4> inner;
    };
    // Bit 0x1 centres a size: (640 - 100) / 2 = 270 and (480 - 50) / 2 = 215. Bit 0x2 scales by
    // the viewport: 0.25 x 640 = 160. With both, 0.5 x 640 = 320 wide is centred from 160 to 480.
    const Case cases[] = {
        {0x01, 100, 50, 0, 0, {270, 215, 370, 265}},         // width and height, centred
        {0x02, 0.25f, 0.5f, 0.75f, 1.0f, {160, 240, 480, 480}},  // fractions
        {0x03, 0.5f, 0.5f, 0, 0, {160, 120, 480, 360}},      // fractions of a centred size
        {0x00, 10, 20, 30, 40, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Draws().clear();
        MakeFrame(c.mode, c.l, c.t, c.r, c.b);
        GFX_RenderAll(&screen, 1);
        GFX_RenderAll(&screen, 1);  // a second frame does not resolve again
        ASSERT_EQ(Draws().size(), 2u);
        for (const Draw& d : Draws()) {
            EXPECT_EQ(Inner(d), c.inner);
            ASSERT_EQ(d.points.size(), 12u);
            EXPECT_EQ(d.points[0].x, 0.0f);
            EXPECT_EQ(d.points[2].x, 640.0f);
            EXPECT_EQ(d.points[2].y, 480.0f);
            // Points 8 to 11 lie where the inner rectangle's sides, extended, meet the top and
            // bottom of the viewport. The left and right bands take the full height and the other
            // two fill the gap between them, so no band overlaps another.
            EXPECT_EQ(d.points[8].x, c.inner[0]);
            EXPECT_EQ(d.points[8].y, 0.0f);
            EXPECT_FLOAT_EQ(d.points[0].z, 0.1f);
            EXPECT_EQ(d.colors, (std::vector<uint32_t>(12, 0xFF000000u)));
            EXPECT_EQ(d.elements[0].triangles,
                      (std::vector<Tri>{{0, 8, 11}, {11, 3, 0}, {8, 9, 5}, {5, 4, 8}, {9, 1, 2}, {2, 10, 9},
                                        {7, 6, 10}, {10, 11, 7}}));
        }
        // Resolving clears both bits. If they stayed set, the next frame would take the pixel
        // edges for sizes or fractions again.
        EXPECT_EQ(Frame()->ul_Mode & 0x3u, 0u);
        GFX_RemoveAll(&screen, 0);
    }
}

TEST_F(Frames, OpeningWaitsSlidesInAndClosingEnds) {
    MakeFrame(0x100, 100, 100, 300, 200);
    // 14004 is the delay before opening and 14005 the time the opening takes.
    GFX_SetFloatParam(&screen, 5, 14004, FloatBits(0.5f));
    GFX_SetFloatParam(&screen, 5, 14005, FloatBits(1.0f));
    TIM_gf_FrameTime = 0.25f;
    GFX_RenderAll(&screen, 1);  // 0.25 of a 0.5 delay: nothing, not even the full frame
    GFX_RenderAll(&screen, 1);  // 0.5: k = 0, the viewport itself
    GFX_RenderAll(&screen, 1);  // 0.75: k = 0.25
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Inner(Draws()[0]), (std::array<float, 4>{0, 0, 640, 480}));
    // Each edge goes a quarter of the way from the viewport to the target: right 640 - 0.25 x 340
    // = 555, bottom 480 - 0.25 x 280 = 410.
    EXPECT_EQ(Inner(Draws()[1]), (std::array<float, 4>{25, 25, 555, 410}));
    for (int i = 0; i < 3; ++i) GFX_RenderAll(&screen, 1);  // 1.0, 1.25, 1.5: done
    EXPECT_EQ(Inner(Draws().back()), (std::array<float, 4>{100, 100, 300, 200}));
    EXPECT_EQ(Frame()->ul_Mode & 0x100u, 0u);
    // The timer is back at 0, so the closing below counts from its own start.
    EXPECT_EQ(Frame()->f_Timer, 0.0f);

    // Closing over 1 s: k falls from 0.75; then the effect ends and goes.
    GFX_SetIntParam(&screen, 5, 14100, 0x200);
    GFX_SetFloatParam(&screen, 5, 14006, FloatBits(1.0f));
    Draws().clear();
    for (int i = 0; i < 4; ++i) GFX_RenderAll(&screen, 1);
    // k is 0.75, 0.5, 0.25 and 0 over the four frames, and the last one draws nothing.
    ASSERT_EQ(Draws().size(), 3u);
    // At k = 0.75 the right edge is 640 - 0.75 x 340 = 385 and the bottom 480 - 0.75 x 280 = 270.
    EXPECT_EQ(Inner(Draws()[0]), (std::array<float, 4>{75, 75, 385, 270}));
    // The frame that ends the closing only marks the effect as finished; the next render takes it
    // off the list.
    EXPECT_TRUE(GFX_FindById(&screen, 5)->uw_Flags & GFX_Flag_Finished);
    GFX_RenderAll(&screen, 1);
    EXPECT_EQ(screen, nullptr);

    // A closing time of 0 ends on the first closing frame.
    MakeFrame(0x200, 10, 10, 20, 20);
    Draws().clear();
    GFX_RenderAll(&screen, 1);
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(GFX_FindById(&screen, 5)->uw_Flags & GFX_Flag_Finished);
}

TEST_F(Frames, BracketsSitInTheCornersOfTheRectangle) {
    MakeFrame(0x10, 100, 100, 300, 200);
    const float b[5] = {10, 5, 40, 30, 4};  // insets x, y; arms x, y; thickness
    for (int k = 0; k < 5; ++k) GFX_SetFloatParam(&screen, 5, 14007 + k, FloatBits(b[k]));
    GFX_RenderAll(&screen, 1);
    ASSERT_EQ(Draws().size(), 2u);
    // The bands are drawn first and the brackets second.
    const Draw& d = Draws()[1];
    ASSERT_EQ(d.points.size(), 24u);
    EXPECT_EQ(d.colors, (std::vector<uint32_t>(24, 0xFFFFFF00u)));
    using P = std::pair<float, float>;
    auto xy = [&](int i) { return P{d.points[i].x, d.points[i].y}; };
    // Top-left, top-right, bottom-right, bottom-left.
    const P want[4][6] = {{{110, 105}, {150, 105}, {150, 109}, {114, 109}, {114, 135}, {110, 135}},
                          {{290, 105}, {250, 105}, {250, 109}, {286, 109}, {286, 135}, {290, 135}},
                          {{290, 195}, {250, 195}, {250, 191}, {286, 191}, {286, 165}, {290, 165}},
                          {{110, 195}, {150, 195}, {150, 191}, {114, 191}, {114, 165}, {110, 165}}};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 6; ++i) EXPECT_EQ(xy(6 * k + i), want[k][i]) << k << " " << i;
    }
    ASSERT_EQ(d.elements[0].triangles.size(), 16u);
    // Each bracket has six points and four triangles, so triangle 4 opens the second bracket with
    // its indices shifted by 6.
    EXPECT_EQ(d.elements[0].triangles[4], (Tri{6, 7, 9}));
    EXPECT_EQ(d.elements[0].triangles[7], (Tri{9, 10, 11}));
    // The brackets use the band quads' UVs.
    const MeshTriangle& t1 = GFX_gpst_TempMesh->dst_Element[0].dst_Triangle[1];
    // The temp mesh still holds the brackets because they were drawn last.
    EXPECT_EQ(t1.auw_UV[0], 2);
    EXPECT_EQ(t1.auw_UV[1], 3);
    EXPECT_EQ(t1.auw_UV[2], 0);
}

TEST_F(Frames, CellGridsClampTheirCountsAndColourEachCell) {
    struct Case {
        int32_t rows, columns;
        size_t quads;
    };
    // 0 or negative bytes draw nothing; 9 rows are clamped to the 8 the arrays hold.
    for (const Case& c : {Case{2, 3, 6}, Case{0, 3, 0}, Case{3, -1, 0}, Case{-2, -3, 0}, Case{9, 2, 16},
                          Case{200, 1, 0}}) {
        SCOPED_TRACE(c.rows);
        Draws().clear();
        const int32_t id = GFX_CreateWithId(&screen, 7, 3, nullptr);
        ASSERT_EQ(id, 3);
        GFX_SetFlag(&screen, id, 0, 1);
        GFX_SetIntParam(&screen, id, 7101, c.rows);
        GFX_SetIntParam(&screen, id, 7102, c.columns);
        GFX_SetIntParam(&screen, id, 7104, 0x11111111);
        // Colour n of a cell is read from parameter 7103 + n: 1 is 7104 and 7 is 7110.
        GFX_SetIntParam(&screen, id, 7110, 0x77777777);
        const MATH_tdst_Vector origin = {0.25f, 0.5f, 2.0f};
        GFX_SetRefParam(&screen, id, 7200, &origin);
        // The first component is the index, and -1 sets every row. Column 0 is left at its default
        // width of 0.1.
        const MATH_tdst_Vector rows_all = {-1, 0.125f, 0}, col1 = {1, 0.25f, 0};
        GFX_SetRefParam(&screen, id, 7201, &rows_all);
        GFX_SetRefParam(&screen, id, 7202, &col1);
        // A cell is given as row, column and colour number. Row 8 is past the last row, 7, and a
        // NaN row fits no cell; both must be ignored.
        const MATH_tdst_Vector cell = {1, 2, 15}, outside = {8, 0, 1}, nan = {std::nanf(""), 0, 1};
        GFX_SetRefParam(&screen, id, 7203, &cell);  // 15 AND 7
        GFX_SetRefParam(&screen, id, 7203, &outside);
        GFX_SetRefParam(&screen, id, 7203, &nan);
        const MATH_tdst_Vector first = {0, 0, 1};
        GFX_SetRefParam(&screen, id, 7203, &first);
        GFX_RenderAll(&screen, 1);
        // A grid with nothing to draw stays alive, so its counts can still be raised later.
        EXPECT_FALSE(GFX_FindById(&screen, id)->uw_Flags & GFX_Flag_Finished);
        if (!c.quads) {
            EXPECT_TRUE(Draws().empty());
            GFX_RemoveAll(&screen, 0);
            continue;
        }
        ASSERT_EQ(Draws().size(), 1u);
        const Draw& d = Draws()[0];
        ASSERT_EQ(d.points.size(), 4 * c.quads);
        ASSERT_EQ(d.elements[0].triangles.size(), 2 * c.quads);
        const int32_t cols = c.columns;
        // Cells are stored row by row with four points each: row 1, column 1 of three columns
        // starts at point (3 + 1) x 4 = 16.
        auto quad = [&](int r, int k) { return (r * cols + k) * 4; };
        // Rows of 0.125 x 480 from y 240; column 0 of 0.1 x 640 from x 160, column 1 of 0.25.
        EXPECT_EQ(d.points[quad(0, 0)].x, 160.0f);
        EXPECT_EQ(d.points[quad(0, 0)].y, 240.0f);
        EXPECT_EQ(d.points[quad(0, 0)].z, 2.0f);
        EXPECT_FLOAT_EQ(d.points[quad(0, 0) + 2].x, 224.0f);
        EXPECT_EQ(d.points[quad(0, 0) + 2].y, 300.0f);
        // 160 + 64 + 160 = 384: the left edge plus the widths of columns 0 and 1.
        EXPECT_FLOAT_EQ(d.points[quad(1, 1) + 2].x, 384.0f);
        EXPECT_EQ(d.points[quad(1, 1) + 2].y, 360.0f);
        EXPECT_EQ(d.colors[quad(0, 0)], 0x11111111u);
        EXPECT_EQ(d.colors[quad(0, 0) + 3], 0x11111111u);
        // A cell that was given no colour is drawn white.
        EXPECT_EQ(d.colors[quad(0, 1)], 0xFFFFFFFFu);
        EXPECT_EQ(d.colors[quad(1, 1)], 0xFFFFFFFFu);
        // Only the 2 x 3 grid has the column that cell (1, 2) lies in.
        if (cols > 2) {
            EXPECT_EQ(d.colors[quad(1, 2) + 3], 0x77777777u);
        }
        EXPECT_EQ(d.elements[0].triangles[2], (Tri{4, 5, 6}));
        EXPECT_EQ(d.elements[0].triangles[3], (Tri{6, 7, 4}));
        GFX_RemoveAll(&screen, 0);
    }
}

}  // namespace
}  // namespace fxtest
