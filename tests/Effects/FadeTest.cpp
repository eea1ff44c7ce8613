/*
 * Runs three full-screen effects through their phases: type 25 fades one colour in and out, type
 * 11 blends between two colours and back, and type 15 closes and opens eight turning squares. A
 * test creates the effect in the screen list, sets its durations and renders frame by frame until
 * the list is empty. The two fades are read back from the recorded rectangles, the squares from
 * the mesh snapshots in Draws(). The effects differ in whether a frame is drawn at time 0 and at
 * exactly the total time, and the expected frame counts depend on that.
 */
#include <cmath>

#include "EffectsFixture.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"

namespace fxtest {
namespace {

class Fades : public EffectsTest {
protected:
    // Renders the screen list once per frame time until `frames` passed or the list is empty.
    int RunUntilGone(int frames) {
        int n = 0;
        // The frame limit keeps an effect that fails to end from hanging the test.
        while (screen && n < frames) {
            GFX_RenderAll(&screen, 1);
            ++n;
        }
        return n;
    }
    // Argument 4 is the packed colour, with alpha in its top byte.
    static uint32_t Alpha(const DriverCall& c) { return static_cast<uint32_t>(c.args[4]) >> 24; }
};

TEST_F(Fades, ScreenFadeRisesHoldsAndFalls) {
    // This type runs without flag 0 being set, unlike types 11 and 15 below.
    ASSERT_EQ(GFX_CreateWithId(&screen, 25, 1023, nullptr), 1023);
    GFX_SetIntParam(&screen, 1023, 25100, 0x00102030);
    GFX_SetFloatParam(&screen, 1023, 25000, FloatBits(0.5f));
    GFX_SetFloatParam(&screen, 1023, 25001, FloatBits(0.25f));
    GFX_SetFloatParam(&screen, 1023, 25002, FloatBits(0.5f));
    // An eighth of a second adds up without rounding, so the time lands exactly on the phase
    // limits.
    TIM_gf_FrameTime = 0.125f;
    RunUntilGone(100);
    const std::vector<DriverCall> r = Rects();
    // t = 0, 0.125 ... 1.125 drawn; 1.25 ends it.
    ASSERT_EQ(r.size(), 10u);
    // Alpha is cut down, not rounded: 0.125 / 0.5 * 255 = 63.75 gives 63, and 127.5 gives 127. The
    // leading 0 shows that a frame is drawn before time first advances.
    const uint32_t want[] = {0, 63, 127, 191, 255, 255, 255, 191, 127, 63};
    for (size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Alpha(r[i]), want[i]);
        EXPECT_EQ(r[i].args[4] & 0xFFFFFF, 0x102030u);
        EXPECT_EQ(r[i].args[5], 1u);  // blend mode 1
        EXPECT_EQ(r[i].args[0], Bits(0.0f));
        EXPECT_EQ(r[i].args[2], Bits(1.0f));
        EXPECT_EQ(r[i].args[3], Bits(1.0f));
    }
    EXPECT_EQ(screen, nullptr);
}

TEST_F(Fades, ScreenFadeEdges) {
    struct Case {
        float in, hold, out, time;
        std::vector<uint32_t> alphas;
    };
    // Three zero durations: one opaque frame. t equal to the total: ended.
    for (const Case& c : {Case{0, 0, 0, 0, {255}}, Case{0.5f, 0.25f, 0.25f, 1.0f, {}},
                          Case{0.5f, 0.25f, 0.25f, 0.75f, {255}}}) {
        ASSERT_EQ(GFX_CreateWithId(&screen, 25, 1, nullptr), 1);
        auto* f = static_cast<ScreenFadeEffect*>(GFX_SelectById(&screen, 1)->p_Data);
        f->f_FadeIn = c.in;
        f->f_Hold = c.hold;
        f->f_FadeOut = c.out;
        // Setting the time directly starts the fade mid-way: at 0.75 the fall is just beginning,
        // so that frame is still opaque, and the next time, 1.05, is past the total of 1.0.
        f->f_Time = c.time;
        TIM_gf_FrameTime = 0.3f;
        // Drops the rectangles of the case before, so the alphas collected below belong to this
        // one.
        RecordingDriver::Clear();
        // Three passes leave room for a drawn frame, the end and the removal. f must not be used
        // after them.
        for (int i = 0; i < 3; ++i) GFX_RenderAll(&screen, 1);
        std::vector<uint32_t> got;
        for (const DriverCall& r : Rects()) got.push_back(Alpha(r));
        EXPECT_EQ(got, c.alphas);
        EXPECT_EQ(screen, nullptr);
        GFX_RemoveAll(&screen, 0);
    }
}

TEST_F(Fades, ColourFadeBlendsThroughItsPhases) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 11, 1, nullptr), 1);
    GFX_SetFlag(&screen, 1, 0, 1);
    GFX_SetIntParam(&screen, 1, 11100, static_cast<int32_t>(0xFF000000u));
    GFX_SetIntParam(&screen, 1, 11101, static_cast<int32_t>(0xFFFFFFFFu));
    // In order: hold A, A to B, hold B, B to A, hold A, 1.75 seconds in total. Unlike the type 25
    // fade, this one still draws when its time equals the total.
    const float phases[5] = {0.25f, 0.5f, 0.25f, 0.5f, 0.25f};
    for (int k = 0; k < 5; ++k) GFX_SetFloatParam(&screen, 1, 11000 + k, FloatBits(phases[k]));
    // Not set by this test, so it reads the value a new fade starts with.
    EXPECT_EQ(GFX_GetFloatParam(&screen, 1, 11005), 0.055f);
    TIM_gf_FrameTime = 0.25f;
    RunUntilGone(100);
    std::vector<uint32_t> got;
    for (const DriverCall& r : Rects()) {
        EXPECT_EQ(r.args[5], 0u);
        got.push_back(static_cast<uint32_t>(r.args[4]));
    }
    // t: 0, .25 (hold A, a phase equal to t is kept), .5 (A to B at half), .75
    // (B reached), 1.0 (hold B), 1.25 (B to A at half), 1.5, 1.75 (hold A); 2.0 ends.
    const uint32_t half = MATH_BlendColor(0xFF000000u, 0xFFFFFFFFu, 0.5f);
    EXPECT_EQ(got, (std::vector<uint32_t>{0xFF000000u, 0xFF000000u, half, 0xFFFFFFFFu, 0xFFFFFFFFu, half,
                                          0xFF000000u, 0xFF000000u}));
}

// With a total of 0 the first frame, at time 0, still counts as holding colour A. The next frame
// is past the total and ends the fade.
TEST_F(Fades, ColourFadeWithZeroDurationsDrawsColourAOnce) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 11, 1, nullptr), 1);
    GFX_SetFlag(&screen, 1, 0, 1);
    GFX_SetIntParam(&screen, 1, 11100, 0x11223344);
    GFX_SetIntParam(&screen, 1, 11101, 0x55667788);
    RunUntilGone(10);
    ASSERT_EQ(Rects().size(), 1u);
    EXPECT_EQ(Rects()[0].args[4], 0x11223344u);
    EXPECT_EQ(screen, nullptr);
}

// Both types start without the active flag. They stay in the list, but rendering neither advances
// their time nor draws them.
TEST_F(Fades, InactiveFadesDoNotAge) {
    for (int type : {11, 15}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(GFX_CreateWithId(&screen, type, 1, nullptr), 1);
        EffectRecord* e = GFX_SelectById(&screen, 1);
        EXPECT_FALSE(e->uw_Flags & GFX_Flag_Active);
        for (int i = 0; i < 5; ++i) GFX_RenderAll(&screen, 1);
        const float t = type == 11 ? static_cast<ColourFadeEffect*>(e->p_Data)->f_Time
                                   : static_cast<ShutterWipeEffect*>(e->p_Data)->f_Time;
        EXPECT_EQ(t, 0.0f);
        EXPECT_TRUE(Draws().empty());
        EXPECT_TRUE(Rects().empty());
        GFX_RemoveAll(&screen, 0);
    }
}

TEST_F(Fades, ShutterWipeTurnsEightSquaresAroundTheCentre) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 15, 1, nullptr), 1);
    GFX_SetFlag(&screen, 1, 0, 1);
    GFX_SetIntParam(&screen, 1, 15100, static_cast<int32_t>(0xFF0000FFu));
    // The first phase is zero, so closing starts at once. The total is 1.25, and the frame at
    // exactly that time is still drawn.
    const float phases[4] = {0.0f, 0.5f, 0.25f, 0.5f};
    for (int k = 0; k < 4; ++k) GFX_SetFloatParam(&screen, 1, 15000 + k, FloatBits(phases[k]));
    TIM_gf_FrameTime = 0.25f;
    RunUntilGone(100);
    // Time advances first: t = .25 (half closed), .5 (closed), .75 (closed),
    // 1.0 (half open), 1.25 (open); 1.5 ends. t = 0 is never drawn.
    ASSERT_EQ(Draws().size(), 5u);
    EXPECT_EQ(screen, nullptr);
    const float cx = 400.0f, cy = 300.0f, r = 500.0f;  // half the diagonal of 800 x 600
    for (size_t i = 0; i < Draws().size(); ++i) {
        SCOPED_TRACE(i);
        const Draw& d = Draws()[i];
        // Eight squares of four points, each split into two triangles.
        ASSERT_EQ(d.points.size(), 32u);
        ASSERT_EQ(d.elements.size(), 1u);
        ASSERT_EQ(d.elements[0].triangles.size(), 16u);
        EXPECT_EQ(d.elements[0].material, 0);
        EXPECT_EQ(d.elements[0].triangles[2], (Tri{4, 5, 6}));
        EXPECT_EQ(d.elements[0].triangles[3], (Tri{6, 7, 4}));
        for (uint32_t c : d.colors) EXPECT_EQ(c, 0xFF0000FFu);
        EXPECT_TRUE(d.draw_flags & 0x800);
        EXPECT_FALSE(d.draw_flags & 0x120);
        // Square 0 is anchored on the circle's right and turns by c x 90 degrees.
        const float c = i == 0 || i == 3 ? 0.5f : i == 4 ? 0.0f : 1.0f;
        const float b = -c * 1.5707964f;
        EXPECT_NEAR(d.points[0].x, cx + r, 2.0f);
        EXPECT_NEAR(d.points[0].y, cy, 2.0f);
        // Closed, the angle is -90 degrees and the corner lies straight above the anchor at (900,
        // -200). Open, it points away from the centre, to (1400, 300).
        EXPECT_NEAR(d.points[1].x, cx + r + r * std::cos(b), 2.0f);
        EXPECT_NEAR(d.points[1].y, cy + r * std::sin(b), 2.0f);
        EXPECT_NEAR(d.points[0].z, 0.055f, 1e-6f);
    }
    // Closed: square 2 (anchored at the bottom) has a corner on the centre.
    const Draw& closed = Draws()[1];
    // Point 11 is the last corner of square 2, as 2 * 4 + 3 = 11.
    EXPECT_NEAR(closed.points[11].x, cx, 2.0f);
    EXPECT_NEAR(closed.points[11].y, cy, 2.0f);
}

}  // namespace
}  // namespace fxtest
