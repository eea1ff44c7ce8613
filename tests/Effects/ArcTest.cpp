#include "EffectsFixture.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"

namespace fxtest {
namespace {

class Arcs : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        DisplayCamera& c = display->st_Camera;
        MATH_SetIdentityMatrix(&c.st_Matrix);
        MATH_SetIdentityMatrix(&c.st_ViewMatrix);
        std::memset(c.ast_Planes, 0, sizeof c.ast_Planes);
    }
    void TearDown() override {
        ENG_gb_InMainLoop = 0;
        EffectsTest::TearDown();
    }
    // An active arc from (-5, 0, 5) to (5, 0, 5), in front of the camera.
    ArcEffect* Make(int32_t points) {
        id = GFX_CreateInPool2(&scene, 2, nullptr);
        EXPECT_GE(id, 0);
        GFX_SetFlag(&scene, id, 0, 1);
        const MATH_tdst_Vector a = {-5, 0, 5}, b = {5, 0, 5};
        GFX_SetRefParam(&scene, id, 2200, &a);
        GFX_SetRefParam(&scene, id, 2201, &b);
        GFX_SetIntParam(&scene, id, 2100, points);
        return static_cast<ArcEffect*>(GFX_FindById(&scene, id)->p_Data);
    }
    int32_t id = -1;
};

TEST_F(Arcs, PointCountsRoundToLevelsAndResize) {
    struct Case {
        int32_t wanted, points, mesh_points, triangles;
    };
    for (const Case& c : {Case{15, 15, 34, 32}, Case{10, 7, 18, 16}, Case{11, 15, 34, 32}, Case{1, 1, 6, 4},
                          Case{2, 3, 10, 8}}) {
        SCOPED_TRACE(c.wanted);
        Draws().clear();
        ArcEffect* a = Make(c.wanted);
        EXPECT_EQ(a->dst_Point, nullptr);  // made by the first render
        GFX_RenderAll(&scene, 0);
        EXPECT_EQ(a->l_Points, c.points);
        EXPECT_EQ(a->l_Allocated, c.points);
        ASSERT_EQ(Draws().size(), 1u);
        const Draw& d = Draws()[0];
        EXPECT_EQ(d.points.size(), static_cast<size_t>(c.mesh_points));
        EXPECT_EQ(d.elements[0].triangles.size(), static_cast<size_t>(c.triangles));
        // A straight line without the main loop: section s at t = s / (n + 1).
        for (int32_t s = 0; s <= c.points + 1; ++s) {
            EXPECT_NEAR(d.points[2 * s].x, -5.0f + 10.0f * static_cast<float>(s) / static_cast<float>(c.points + 1), 1e-4f);
        }
        // The end cross-sections are transparent.
        EXPECT_EQ(d.colors.front(), 0u);
        EXPECT_EQ(d.colors.back(), 0u);
        EXPECT_EQ(d.colors[2], 0xFFFFFFFFu);
        EXPECT_EQ(d.elements[0].triangles[0], (Tri{0, 1, 3}));
        EXPECT_EQ(d.elements[0].triangles[1], (Tri{3, 2, 0}));
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(Arcs, GrowingShrinkingAndFreeingTheirPoints) {
    ArcEffect* a = Make(7);
    GFX_RenderAll(&scene, 0);
    // Growing keeps each old point at its place in the finer chain.
    a->dst_Point[0].f_Radius = 1.0f;
    a->dst_Point[3].f_Radius = 2.0f;
    a->dst_Point[6].f_Radius = 3.0f;
    GFX_SetIntParam(&scene, id, 2100, 15);
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(a->l_Allocated, 15);
    EXPECT_EQ(a->dst_Point[1].f_Radius, 1.0f);
    EXPECT_EQ(a->dst_Point[7].f_Radius, 2.0f);
    EXPECT_EQ(a->dst_Point[13].f_Radius, 3.0f);
    EXPECT_EQ(a->dst_Point[0].f_Radius, 0.0f);
    EXPECT_EQ(a->dst_Point[0].f_T, 0.0f);  // new points start zeroed
    // Shrinking picks every other one back.
    GFX_SetIntParam(&scene, id, 2100, 7);
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(a->l_Allocated, 7);
    EXPECT_EQ(a->dst_Point[0].f_Radius, 1.0f);
    EXPECT_EQ(a->dst_Point[3].f_Radius, 2.0f);
    EXPECT_EQ(a->dst_Point[6].f_Radius, 3.0f);
    // 0 (and a negative count) frees the points: nothing is drawn.
    for (int32_t n : {0, -4}) {
        GFX_SetIntParam(&scene, id, 2100, 7);
        GFX_RenderAll(&scene, 0);
        Draws().clear();
        GFX_SetIntParam(&scene, id, 2100, n);
        GFX_RenderAll(&scene, 0);
        EXPECT_EQ(a->dst_Point, nullptr);
        EXPECT_EQ(a->l_Allocated, 0);
        EXPECT_EQ(a->l_Points, 0);
        EXPECT_TRUE(Draws().empty());
        EXPECT_FALSE(GFX_FindById(&scene, id)->uw_Flags & GFX_Flag_Finished);
    }
    // A count the mesh's indices cannot hold is capped.
    GFX_SetIntParam(&scene, id, 2100, 1 << 30);
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(a->l_Allocated, GFX_C_ArcMaxPoints);
}

TEST_F(Arcs, GrowsFromTheStartAndShrinksTowardsTheEnd) {
    struct Frame {
        int32_t triangles;
        Tri first;
        float moved_x;  // x of the section the frame moved
        int32_t moved;
    };
    struct Case {
        float grow, fade_start, end_time;
        std::vector<Frame> frames;
    };
    // Three points at t 0.25, 0.5, 0.75 of a 10-unit arc; frames of 0.1 s
    // (growing) and 0.25 s (shrinking); a drawn arc ages twice per frame.
    const Case cases[] = {
        // Age 0.2: u 0.2 ends in segment 0, section 1 drawn at t 0.2; age 0.4:
        // section 2 at t 0.4.
        {1.0f, 3.4e38f, 3.4e38f, {{2, {0, 1, 3}, -3.0f, 1}, {4, {0, 1, 3}, -1.0f, 2}}},
        // Age 1.0: u 0.5, segment 0 dropped, section 1 moved onto section 2;
        // age 1.5: u 1, only the last segment, section 3 onto the end.
        {0.0f, 0.5f, 1.5f, {{8, {0, 1, 3}, -5.0f, 0}, {6, {2, 3, 5}, 0.0f, 1}, {2, {6, 7, 9}, 5.0f, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grow);
        Make(3);
        GFX_SetFloatParam(&scene, id, 2003, FloatBits(c.grow));
        GFX_SetFloatParam(&scene, id, 2004, FloatBits(c.fade_start));
        GFX_SetFloatParam(&scene, id, 2005, FloatBits(c.end_time));
        TIM_gf_FrameTime = c.grow > 0.0f ? 0.1f : 0.25f;
        Draws().clear();
        for (size_t i = 0; i < c.frames.size(); ++i) GFX_RenderAll(&scene, 0);
        ASSERT_EQ(Draws().size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE(i);
            const Draw& d = Draws()[i];
            const Frame& f = c.frames[i];
            ASSERT_EQ(d.elements[0].triangles.size(), static_cast<size_t>(f.triangles));
            EXPECT_EQ(d.elements[0].triangles[0], f.first);
            EXPECT_NEAR(d.points[2 * f.moved].x, f.moved_x, 1e-4f);
            EXPECT_NEAR(d.points[2 * f.moved + 1].x, f.moved_x, 1e-4f);
        }
        if (c.grow == 0.0f) {
            // Past its end time the arc reports its end.
            GFX_RenderAll(&scene, 0);
            EXPECT_TRUE(GFX_FindById(&scene, id)->uw_Flags & GFX_Flag_Finished);
            EXPECT_EQ(Draws().size(), c.frames.size());
        }
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(Arcs, ACulledArcAgesOnce) {
    struct Case {
        MATH_tdst_Vector a, b;
        bool drawn;
    };
    // The left plane's normal is +x: points with negative x are outside it.
    display->st_Camera.ast_Planes[2] = {1, 0, 0};
    const Case cases[] = {
        {{-5, 0, 5}, {5, 0, 5}, true},
        {{-5, 0, -1}, {5, 0, 0.005f}, false},  // both behind the camera
        {{-5, 0, 5}, {-1, 0, 5}, false},       // both outside the left plane
        {{-5, 0, 5}, {1, 0, -5}, true},        // one in front, one inside
    };
    TIM_gf_FrameTime = 0.125f;
    for (const Case& c : cases) {
        Draws().clear();
        ArcEffect* a = Make(3);
        GFX_SetRefParam(&scene, id, 2200, &c.a);
        GFX_SetRefParam(&scene, id, 2201, &c.b);
        GFX_RenderAll(&scene, 0);
        EXPECT_EQ(Draws().size(), c.drawn ? 1u : 0u);
        EXPECT_EQ(a->f_Age, c.drawn ? 0.25f : 0.125f);
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(Arcs, JitterDisplacesAroundTheLineAndBlendsTheCoarseLevels) {
    ENG_gb_InMainLoop = 1;
    MATH_srand(1);
    ArcEffect* a = Make(3);
    GFX_SetFloatParam(&scene, id, 2001, FloatBits(2.0f));
    GFX_RenderAll(&scene, 0);
    // The middle point (spacing 2) moved half way to its target, within half
    // the amplitude; the finest ones took theirs, within their neighbours'
    // mean plus half the amplitude.
    EXPECT_EQ(a->dst_Point[1].f_T, 0.5f);
    EXPECT_EQ(a->dst_Point[0].f_T, 0.25f);
    EXPECT_EQ(a->dst_Point[2].f_T, 0.75f);
    EXPECT_GT(a->dst_Point[1].f_Radius, 0.0f);
    EXPECT_LE(a->dst_Point[1].f_Radius, 1.0f);
    EXPECT_LE(std::fabs(a->dst_Point[1].f_Angle), 3.1415927f);
    for (int i : {0, 2}) {
        EXPECT_LE(a->dst_Point[i].f_Radius, a->dst_Point[1].f_Radius / 2.0f + 1.0f);
        EXPECT_LE(std::fabs(a->dst_Point[i].f_Angle), 3.1415927f + std::fabs(a->dst_Point[1].f_Angle) / 2.0f);
    }
    // With the reference along the arc only the displacement along the
    // reference is left: every section stays on the line (the side is y).
    Draws().clear();
    const MATH_tdst_Vector along = {1, 0, 0};
    GFX_SetRefParam(&scene, id, 2202, &along);
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(Draws().size(), 1u);
    for (const MATH_tdst_Vector& p : Draws()[0].points) {
        EXPECT_NEAR(p.z, 5.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(p.y), 0.1f, 1e-5f);
    }
}

}  // namespace
}  // namespace fxtest
