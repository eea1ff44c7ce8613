/*
 * Runs flare effects of pool types 4 and 5 through whole scene passes and checks the squares they
 * draw, how they fade and when they ask the driver for depth. A test makes a flare, sets its
 * fields directly, writes the scene depth and frame time globals, then renders and reads the
 * recorded draws and the effect's own state. Intensity, last position and the hidden bits carry
 * over between frames, so the order of frames within a test matters. Tests that loop over flare
 * settings empty the scene after each case, so a pass draws one flare at a time.
 */
#include <cmath>

#include "EffectsFixture.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"

namespace fxtest {
namespace {

// Flares in the scene list seen by the fixture's camera (at the origin,
// looking along +z, right +x, up +y), screen centre (400, 300); the scene
// depth is what each test writes into GFX_gf_OcclusionDepth.
class Flares : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        DisplayCamera& c = display->st_Camera;
        c.f_CenterX = 400.0f;
        c.f_CenterY = 300.0f;
        MATH_SetIdentityMatrix(&c.st_ViewMatrix);
        // With depth 0 a flare that tests occlusion counts as hidden, so a test that wants it
        // visible must write a depth at least as large as the flare's z.
        GFX_gf_OcclusionDepth = 0.0f;
    }
    void TearDown() override {
        // The depth is a global that outlives the fixture; resetting it keeps one test's value out
        // of the next.
        GFX_gf_OcclusionDepth = 0.0f;
        EffectsTest::TearDown();
    }
    FlareEffect* Make(int type, uint32_t mode, MATH_tdst_Vector pos = {0.0f, 0.0f, 10.0f}) {
        id_ = GFX_CreateInPool2(&scene, type, nullptr);
        EXPECT_NE(id_, -1);
        // A type 4 flare is created with uw_Flags 0, so flag 0 is raised here by hand.
        GFX_SetFlag(&scene, id_, 0, 1);
        auto* f = static_cast<FlareEffect*>(GFX_SelectById(&scene, id_)->p_Data);
        f->ul_Mode = mode;
        f->st_Pos = pos;
        // The jump test compares st_Pos with st_LastPos. Starting them equal keeps the first frame
        // from counting as a jump.
        f->st_LastPos = pos;
        return f;
    }
    // One scene pass; the draws it made.
    std::vector<Draw> Frame() {
        // Clearing first limits the result to this pass. The draws are returned by value, so a
        // caller's copy survives the next Frame().
        Draws().clear();
        GFX_RenderAll(&scene, 0);
        return Draws();
    }
    static int DepthRequests() {
        int n = 0;
        // Counts over the calls recorded since the last RecordingDriver::Clear(). Frame() does not
        // clear them, so the requests of several frames add up.
        for (const DriverCall& c : RecordingDriver::Calls()) n += c.slot == 11 && c.args.at(0) == 27;
        return n;
    }
    // Half the side of a drawn square (its first and third corners are opposite).
    static float HalfSide(const Draw& d) { return (d.points[2].x - d.points[0].x) / 2.0f; }
    // Id of the effect made last; -1 is also what a failed creation returns.
    int32_t id_ = -1;
};

TEST_F(Flares, CreatedHiddenWithTheirDefaultsAndParameters) {
    // Created directly and not through the pool, so these two are in no scene list and the test
    // frees them itself below.
    FlareEffect* glow = static_cast<FlareEffect*>(GFX_CreateFlare(0));
    FlareEffect* rings = static_cast<FlareEffect*>(GFX_CreateFlare(1));
    EXPECT_EQ(glow->ul_Mode, 0x0100000Eu);
    EXPECT_EQ(rings->ul_Mode, 0x0300000Eu);
    for (FlareEffect* f : {glow, rings}) {
        EXPECT_EQ(f->f_Size, 0.5f);
        EXPECT_EQ(f->f_FadeTime, 3.0f);
        EXPECT_EQ(f->f_Intensity, 0.0f);
    }
    EXPECT_EQ(glow->ul_Color, 0xFFFFFFFFu);
    EXPECT_EQ(glow->ul_FadeColor, 0u);
    EXPECT_EQ(rings->af_Spare[0], -0.15f);
    EXPECT_EQ(rings->af_RingSize[2], 0.3f);
    EXPECT_EQ(rings->al_RingMaterial[5], 4);
    EXPECT_EQ(rings->aul_RingColor[8], 0xFF003333u);
    OBJ_Free(glow);
    OBJ_Free(rings);

    const int32_t g = GFX_CreateInPool2(&scene, 4, nullptr);
    const int32_t r = GFX_CreateInPool2(&scene, 5, nullptr);
    ASSERT_NE(g, -1);
    ASSERT_NE(r, -1);
    EXPECT_EQ(GFX_SelectById(&scene, g)->uw_Flags, 0);
    // Scripts set the mode's low 16 bits: clearing the occlusion bit keeps the hidden state.
    GFX_SetIntParam(&scene, g, 4100, 0x0006);
    // Only the low half was replaced: 0x0100000E with 0x0006 written gives 0x01000006.
    EXPECT_EQ(static_cast<FlareEffect*>(GFX_SelectById(&scene, g)->p_Data)->ul_Mode, 0x01000006u);
    GFX_SetIntParam(&scene, g, 4102, 0x11223344);
    GFX_SetIntParam(&scene, g, 4104, 7);  // beyond type 4's run
    EXPECT_EQ(GFX_GetIntParam(&scene, g, 4102), 0x11223344);
    // A parameter outside the type's run is dropped on write and reads back as 0.
    EXPECT_EQ(GFX_GetIntParam(&scene, g, 4104), 0);
    GFX_SetFloatParam(&scene, g, 4003, FloatBits(9.0f));
    EXPECT_EQ(GFX_GetFloatParam(&scene, g, 4003), 0.0f);
    // Type 5 shares the runs of type 4, longer: 4102 is its first ring's material.
    GFX_SetIntParam(&scene, r, 4102, 6);
    // Materials and colours are two runs of nine: 4102 is material 0, and 4119, 17 further on, is
    // colour 8.
    GFX_SetIntParam(&scene, r, 4119, 0x12345678);
    GFX_SetFloatParam(&scene, r, 4020, FloatBits(0.5f));
    const auto* fr = static_cast<FlareEffect*>(GFX_SelectById(&scene, r)->p_Data);
    EXPECT_EQ(fr->al_RingMaterial[0], 6);
    EXPECT_EQ(fr->aul_RingColor[8], 0x12345678u);
    EXPECT_EQ(fr->af_RingSize[8], 0.5f);
    const MATH_tdst_Vector at{1, 2, 3};
    GFX_SetRefParam(&scene, r, 4201, &at);
    EXPECT_EQ(fr->st_Offset.z, 3.0f);
}

// Frames against the scene depth: visible frames show at full intensity at
// once; hidden frames fade by the frame time over the fade time.
TEST_F(Flares, HiddenFlaresFadeAndVisibleOnesShowAtOnce) {
    struct Step {
        float depth;
        bool drawn;
        float intensity;
    };
    struct Case {
        float fade_time;
        // Each step starts from the intensity the previous one left, so the steps cannot be
        // reordered or run alone.
        std::vector<Step> steps;
    };
    // With a fade time of 2, each hidden frame costs 0.5 / 2 = 0.25. The first hidden frame is
    // still drawn at 1.0, and the value runs on below 0 without being clamped. A fade time of 0
    // hides the flare on the first hidden frame.
    TIM_gf_FrameTime = 0.5f;
    const uint32_t mode = 0x0100000Eu | GFX_C_FlareMode_NoJumpTest;
    for (const Case& c : {Case{2.0f,
                               {{20, true, 1.0f},
                                {5, true, 1.0f},
                                {5, true, 0.75f},
                                {5, true, 0.5f},
                                {5, true, 0.25f},
                                {5, false, 0.0f},
                                {5, false, -0.25f},
                                {20, true, 1.0f}}},
                          Case{0.0f, {{20, true, 1.0f}, {5, false, 0.0f}, {5, false, 0.0f}, {20, true, 1.0f}}}}) {
        SCOPED_TRACE(c.fade_time);
        FlareEffect* f = Make(4, mode);
        f->f_FadeTime = c.fade_time;
        f->ul_Color = 0xFF20A0FF;
        f->ul_FadeColor = 0x00000000;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            GFX_gf_OcclusionDepth = c.steps[i].depth;
            const std::vector<Draw> draws = Frame();
            ASSERT_EQ(draws.size(), c.steps[i].drawn ? 1u : 0u);
            EXPECT_FLOAT_EQ(f->f_Intensity, c.steps[i].intensity);
            if (!c.steps[i].drawn) continue;
            // Full intensity must give the exact colour. Below it the colour is blended from the
            // fade colour 0 by the intensity, so at 0.75 it is three quarters of the way to the
            // full colour.
            const uint32_t expected = f->f_Intensity == 1.0f ? 0xFF20A0FFu : MATH_BlendColor(0, 0xFF20A0FFu, f->f_Intensity);
            EXPECT_EQ(draws[0].colors, std::vector<uint32_t>(4, expected));
        }
        // Frees the flare that f points to; the next case makes its own.
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(Flares, TheSquareLiesOneUnitAlongTheSightAndKeepsItsScreenSize) {
    struct Case {
        uint32_t mode;
        float distance;
        float half_side;
    };
    // Size 0.5: half side 0.1, divided by the distance in world units.
    for (const Case& c : {Case{0x0100000Cu & ~0x8u, 10.0f, 0.01f}, Case{0x01000004u, 20.0f, 0.005f},
                          Case{0x01000000u, 10.0f, 0.1f}, Case{0x01000000u, 20.0f, 0.1f}}) {
        SCOPED_TRACE(c.distance);
        FlareEffect* f = Make(4, c.mode, {2.0f, 1.0f, c.distance});
        f->l_Material = 3;
        const std::vector<Draw> draws = Frame();
        ASSERT_EQ(draws.size(), 1u);
        const Draw& d = draws[0];
        EXPECT_NEAR(HalfSide(d), c.half_side, 1e-6f);
        const float h = c.half_side;
        // The sight line from the origin meets the plane z = 1 at the position divided by its
        // distance: (2, 1, 10) gives (0.2, 0.1).
        const float cx = 2.0f / c.distance, cy = 1.0f / c.distance;
        const std::vector<MATH_tdst_Vector> corners = {{cx - h, cy - h, 1}, {cx + h, cy - h, 1}, {cx + h, cy + h, 1},
                                                       {cx - h, cy + h, 1}};
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(d.points[k].x, corners[k].x, 1e-6f);
            EXPECT_NEAR(d.points[k].y, corners[k].y, 1e-6f);
            EXPECT_NEAR(d.points[k].z, 1.0f, 1e-6f);
        }
        EXPECT_EQ(d.elements.at(0).triangles, (std::vector<Tri>{{0, 1, 2}, {2, 3, 0}}));
        EXPECT_EQ(d.elements.at(0).material, 3);
        EXPECT_EQ(d.uvs, (std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
        // The mask picks four flags: 0x800 must be set and the other three clear, while the rest
        // may have either value.
        EXPECT_EQ(d.draw_flags & (0x20u | 0x100u | 0x1000000u | 0x800u), 0x800u);
        EXPECT_EQ(RLIST_gpst_ActiveBucket, &RLIST_gast_Buckets[1]);
        EXPECT_EQ(f->f_Intensity, 1.0f);
        EXPECT_EQ(f->ul_Mode & GFX_C_FlareMode_Hidden, 0u);
        GFX_RemoveAll(&scene, 0);
    }
    // Behind the camera nothing is drawn (the sight line never reaches the plane).
    Make(4, 0x01000000u, {0.0f, 0.0f, -10.0f});
    EXPECT_TRUE(Frame().empty());
}

// A move since the last frame whose squared length exceeds 0.2 counts as a jump.
TEST_F(Flares, AJumpHidesTheFlareForOneFrame) {
    GFX_gf_OcclusionDepth = 100.0f;
    FlareEffect* f = Make(4, 0x0100000Eu);
    struct Step {
        float dz;  // move before the frame
        bool drawn;
    };
    // 0.4 squared is 0.16, within 0.2; 0.5 squared is 0.25, a jump.
    for (const Step& s : {Step{0.0f, true}, Step{0.4f, true}, Step{0.5f, false}, Step{0.0f, true}}) {
        // The moves add up, so z goes 10, 10.4, 10.9, 10.9.
        f->st_Pos.z += s.dz;
        const std::vector<Draw> draws = Frame();
        EXPECT_EQ(draws.size(), s.drawn ? 1u : 0u) << s.dz;
        if (s.drawn) {
            EXPECT_EQ(f->f_Intensity, 1.0f);
        } else {
            // A jump cuts the intensity at once; the first hidden frame of an ordinary fade would
            // still be drawn.
            EXPECT_LE(f->f_Intensity, 0.0f);
        }
        // The last position is stored on the hidden frame too. Otherwise the final step, which
        // does not move, would count as a jump again.
        EXPECT_EQ(f->st_LastPos.z, f->st_Pos.z);
    }
}

// The sample patterns: every sample inside the viewport asks the driver for
// the depth at its point; a flare behind the scene depth 0 never shows.
TEST_F(Flares, EverySampleAsksForTheDepthAndCountsByTheComparison) {
    struct Case {
        uint32_t pattern;
        int requests;
        float visible;
    };
    for (const Case& c : {Case{0x000, 1, 1.0f}, Case{0x100, 4, 1.0f}, Case{0x200, 9, 0.9999f}, Case{0x300, 9, 0.9999f}}) {
        SCOPED_TRACE(c.pattern);
        FlareEffect* f = Make(4, 0x0100000Au | GFX_C_FlareMode_NoJumpTest | c.pattern);
        // The flare projects to the screen centre, and the small radius keeps its samples inside
        // the viewport.
        f->f_SampleRadius = 2.0f;
        // Depth 0 has to come first: the flare has never been visible, so nothing is left to fade
        // and no frame draws. Depth 10 equals the flare's own z, which shows that an equal depth
        // counts as visible.
        for (float depth : {0.0f, 10.0f}) {
            GFX_gf_OcclusionDepth = depth;
            RecordingDriver::Clear();
            for (int frame = 0; frame < 3; ++frame) {
                const std::vector<Draw> draws = Frame();
                EXPECT_EQ(draws.size(), depth == 0.0f ? 0u : 1u);
            }
            // Three frames with one request per sample: a nine-sample pattern gives 27.
            EXPECT_EQ(DepthRequests(), 3 * c.requests);
            EXPECT_NEAR(f->f_Visible, depth == 0.0f ? 0.0f : c.visible, 1e-5f);
        }
        GFX_RemoveAll(&scene, 0);
    }
    // Samples outside the viewport ask nothing: a point left of the screen.
    FlareEffect* f = Make(4, 0x0100000Au | GFX_C_FlareMode_NoJumpTest, {-500.0f, 0.0f, 10.0f});
    // The depth lies well behind the flare, so only the missing samples can hide it.
    GFX_gf_OcclusionDepth = 100.0f;
    RecordingDriver::Clear();
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(DepthRequests(), 0);
    EXPECT_TRUE(f->ul_Mode & GFX_C_FlareMode_Hidden);
}

TEST_F(Flares, ThePostPassResultReplacesTheTestWhileItRuns) {
    FlareEffect* f = Make(4, 0x0100000Au | GFX_C_FlareMode_NoJumpTest);
    // With no fade, a hidden result shows up in the very next frame.
    f->f_FadeTime = 0.0f;
    // This display flag makes the render take the hidden state from the post pass and skip its own
    // depth test.
    display->ul_GlobalFlags |= 0x20000000u;
    GFX_gf_OcclusionDepth = 100.0f;  // the render would find the flare visible
    // Set by hand, as a post pass that found the flare hidden would leave it.
    f->ul_Mode |= GFX_C_FlareMode_PostHidden;
    RecordingDriver::Clear();
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(DepthRequests(), 0);
    GFX_PostPass(&scene);
    EXPECT_EQ(f->ul_Mode & GFX_C_FlareMode_PostHidden, 0u);
    EXPECT_EQ(Frame().size(), 1u);
    GFX_gf_OcclusionDepth = 0.0f;
    GFX_PostPass(&scene);
    EXPECT_TRUE(f->ul_Mode & GFX_C_FlareMode_PostHidden);
    EXPECT_TRUE(Frame().empty());
    // Without the occlusion test the post pass leaves the bit alone.
    f->ul_Mode &= ~(GFX_C_FlareMode_Occlusion | GFX_C_FlareMode_PostHidden);
    GFX_PostPass(&scene);
    // The depth is still 0, so a post pass that ignored the missing occlusion bit would have set
    // PostHidden again.
    EXPECT_EQ(f->ul_Mode & GFX_C_FlareMode_PostHidden, 0u);
}

TEST_F(Flares, ARemovalWaitsUntilTheFlareHasFaded) {
    TIM_gf_FrameTime = 0.5f;
    FlareEffect* f = Make(4, 0x0100000Au | GFX_C_FlareMode_NoJumpTest | GFX_C_FlareMode_DeferredRemoval);
    // Each hidden frame takes off 0.5 / 1 = 0.5, so the fade below runs 1.0, 0.5, 0.
    f->f_FadeTime = 1.0f;
    GFX_gf_OcclusionDepth = 100.0f;
    EXPECT_EQ(Frame().size(), 1u);
    // Returns 1 although the flare stays in the list; a later scene pass removes it once it has
    // faded.
    EXPECT_EQ(GFX_Destroy(&scene, GFX_FindById(&scene, id_)), 1);
    EXPECT_EQ(Frame().size(), 1u);  // still visible: drawn on
    GFX_gf_OcclusionDepth = 0.0f;
    EXPECT_EQ(Frame().size(), 1u);  // hidden: 1.0
    EXPECT_EQ(Frame().size(), 1u);  // 0.5
    EXPECT_NE(GFX_FindById(&scene, id_), nullptr);
    EXPECT_TRUE(Frame().empty());  // 0: faded, removed
    EXPECT_EQ(GFX_FindById(&scene, id_), nullptr);
    // The flare was the only effect, so removing it leaves the list head null.
    EXPECT_EQ(scene, nullptr);
}

TEST_F(Flares, RingsDrawNineSquaresAndACulledOwnerHidesTheFlare) {
    OBJ_tdst_GameObject* owner = Owner(nullptr);
    // An LOD of 0 means the owner is culled, so it must be nonzero for the flare to show.
    owner->uc_LOD = 1;
    id_ = GFX_CreateInPool2(&scene, 5, owner);
    ASSERT_NE(id_, -1);
    GFX_SetFlag(&scene, id_, 0, 1);
    GFX_SetFlag(&scene, id_, 8, 1);  // relative to the owner
    auto* f = static_cast<FlareEffect*>(GFX_SelectById(&scene, id_)->p_Data);
    f->ul_Mode = 0x03000003u;  // size and colour by intensity, constant screen size
    // The flare's own position is never set; it follows the owner's translation because flag 8 is
    // on.
    owner->pst_Matrices[0].T = {0.0f, 0.0f, 10.0f};
    std::vector<Draw> draws = Frame();
    ASSERT_EQ(draws.size(), 9u);
    static constexpr int32_t kMaterials[9] = {3, 2, 1, 3, 0, 4, 4, 4, 4};
    for (size_t k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(draws[k].elements.at(0).material, kMaterials[k]);
        // The default size 0.5 gives a half side of 0.1, which each ring scales by its own size:
        // ring 2 with 0.3 gets 0.03.
        EXPECT_NEAR(HalfSide(draws[k]), 0.1f * f->af_RingSize[k], 1e-6f);
        EXPECT_EQ(draws[k].colors.at(0), f->aul_RingColor[k]);
        EXPECT_NEAR(draws[k].points[0].x, -0.1f * f->af_RingSize[k], 1e-6f);  // centred on the owner's line
    }
    owner->uc_LOD = 0;
    EXPECT_TRUE(Frame().empty());
    EXPECT_TRUE(f->ul_Mode & GFX_C_FlareMode_Hidden);
    // Culling drops the intensity straight to 0 and does not start a fade.
    EXPECT_EQ(f->f_Intensity, 0.0f);
}

}  // namespace
}  // namespace fxtest
