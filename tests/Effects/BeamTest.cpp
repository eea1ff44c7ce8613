#include "EffectsFixture.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"

namespace fxtest {
namespace {

void ExpectNear(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class Bands : public EffectsTest {
protected:
    // Places the camera at `eye` without turning it (the view matrix its inverse).
    void CameraAt(MATH_tdst_Vector eye) {
        DisplayCamera& c = display->st_Camera;
        MATH_SetIdentityMatrix(&c.st_Matrix);
        MATH_SetIdentityMatrix(&c.st_ViewMatrix);
        c.st_Matrix.T = eye;
        c.st_ViewMatrix.T = {-eye.x, -eye.y, -eye.z};
    }
    int32_t Beam(MATH_tdst_Vector a, MATH_tdst_Vector b, float taper, MATH_tdst_Vector side = {0, 0, 1}) {
        const int32_t id = GFX_CreateInPool3(&late, 1, nullptr);
        EXPECT_GE(id, 0);
        GFX_SetFlag(&late, id, 0, 1);
        GFX_SetRefParam(&late, id, 1200, &a);
        GFX_SetRefParam(&late, id, 1201, &b);
        GFX_SetRefParam(&late, id, 1202, &side);
        GFX_SetFloatParam(&late, id, 1001, FloatBits(taper));
        GFX_SetIntParam(&late, id, 1100, static_cast<int32_t>(0x80FF4020u));
        return id;
    }
};

TEST_F(Bands, ABeamFacesTheCameraOrFallsBackOnItsSideVector) {
    struct Case {
        MATH_tdst_Vector eye, a, b, fallback, side;
    };
    const float k = 0.1f / std::sqrt(60000.0f);
    const Case cases[] = {
        // The camera on the line: the side vector as given, not normalised.
        {{0, 0, 0}, {-10, 0, 0}, {10, 0, 0}, {0, 0, 1}, {0, 0, 0.1f}},
        {{0, 0, 0}, {-10, 0, 0}, {10, 0, 0}, {0, 0, 2}, {0, 0, 0.2f}},
        // Closest point (-2, 4, 0): side (-100, 200, 100) normalised, x 0.1.
        {{0, 0, 10}, {-10, 0, 0}, {10, 10, 0}, {0, 0, 1}, {-100 * k, 200 * k, 100 * k}},
    };
    for (const Case& c : cases) {
        CameraAt(c.eye);
        Draws().clear();
        const int32_t id = Beam(c.a, c.b, 0.0f, c.fallback);
        uint32_t* words_during = nullptr;
        g_on_draw = [&] { words_during = GFX_gpst_TempObject->pst_Base->pst_Visual->pul_Words; };
        GFX_RenderAll(&late, 2);
        ASSERT_EQ(Draws().size(), 1u);
        const Draw& d = Draws()[0];
        ASSERT_EQ(d.points.size(), 4u);
        const MATH_tdst_Vector& s = c.side;
        ExpectNear(d.points[0], {c.a.x + s.x, c.a.y + s.y, c.a.z + s.z});
        ExpectNear(d.points[1], {c.a.x - s.x, c.a.y - s.y, c.a.z - s.z});
        ExpectNear(d.points[2], {c.b.x - s.x, c.b.y - s.y, c.b.z - s.z});
        ExpectNear(d.points[3], {c.b.x + s.x, c.b.y + s.y, c.b.z + s.z});
        // The plain beam keeps full alpha to its ends.
        EXPECT_EQ(d.colors, (std::vector<uint32_t>(4, 0x80FF4020u)));
        EXPECT_EQ(d.uvs, (std::vector<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
        EXPECT_EQ(d.elements[0].triangles, (std::vector<Tri>{{0, 1, 2}, {2, 3, 0}}));
        // Drawn with the mesh's colours as the object's own, which go again after.
        EXPECT_EQ(words_during, GFX_gpst_TempMesh->dul_PointColors);
        EXPECT_EQ(GFX_gpst_TempObject->pst_Base->pst_Visual->pul_Words, nullptr);
        EXPECT_FALSE(d.draw_flags & 0x120);
        EXPECT_TRUE(d.draw_flags & 0x800);
        EXPECT_EQ(GFX_FindById(&late, id)->uw_Flags & GFX_Flag_Finished, 0);
        GFX_RemoveAll(&late, 0);
        g_on_draw = nullptr;
    }
}

TEST_F(Bands, TaperedBeamEndsFadeAndAShortBeamHasNoMiddle) {
    struct Case {
        float length, taper, a, b;  // a, b: the middle's and the ends' u
        float ax, bx;               // where the tapers meet the middle
    };
    // Length 10 with taper 2: a middle of 6. Length 3 with taper 2: no middle,
    // both tapers meet at the centre.
    for (const Case& c : {Case{10, 2, 0.6f, 0.2f, 2, 8}, Case{3, 2, 0.0f, 0.15f, 1.5f, 1.5f}}) {
        SCOPED_TRACE(c.length);
        CameraAt({c.length / 2, 0, 10});
        Draws().clear();
        Beam({0, 0, 0}, {c.length, 0, 0}, c.taper);
        GFX_RenderAll(&late, 2);
        ASSERT_EQ(Draws().size(), 1u);
        const Draw& d = Draws()[0];
        ASSERT_EQ(d.points.size(), 8u);
        const float w = 0.1f;  // side (0, 1, 0) x the half width
        ExpectNear(d.points[0], {c.ax, w, 0});
        ExpectNear(d.points[1], {c.ax, -w, 0});
        ExpectNear(d.points[2], {c.bx, -w, 0});
        ExpectNear(d.points[3], {c.bx, w, 0});
        ExpectNear(d.points[4], {0, w, 0});
        ExpectNear(d.points[7], {c.length, w, 0});
        for (int k = 0; k < 8; ++k) EXPECT_EQ(d.colors[k], k < 4 ? 0x80FF4020u : 0x00FF4020u) << k;
        const std::vector<std::pair<float, float>> uvs = {{0, 0}, {0, 1}, {c.a, 1}, {c.a, 0}, {c.b, 0}, {-c.b, 1},
                                                          {c.a + c.b, 1}, {c.a + c.b, 0}};
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(d.uvs[k].first, uvs[k].first, 1e-6f) << k;
            EXPECT_EQ(d.uvs[k].second, uvs[k].second) << k;
        }
        EXPECT_EQ(d.elements[0].triangles,
                  (std::vector<Tri>{{0, 1, 2}, {2, 3, 0}, {4, 5, 1}, {1, 0, 4}, {3, 2, 6}, {6, 7, 3}}));
        GFX_RemoveAll(&late, 0);
    }
    // A tapered beam of zero length draws nothing.
    Draws().clear();
    Beam({1, 1, 1}, {1, 1, 1}, 0.5f);
    GFX_RenderAll(&late, 2);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(Bands, TheShaftStretchesWithTheViewFactor) {
    CameraAt({0, 0, 0});
    OBJ_tdst_GameObject* owner = Owner(nullptr);
    owner->uc_LOD = 255;
    owner->pst_Matrices[0].T = {0, 10, 0};
    struct Case {
        MATH_tdst_Vector axis;
        float max_factor;
        MATH_tdst_Vector p[4];
    };
    // Width 1, length 5, seen along +y from the origin. Across the view:
    // G = 1 is clamped to 0.8 (C at 4 along x) unless the limit is higher.
    // Against the view: G = 0, and the quad collapses onto the base point.
    const Case cases[] = {
        {{1, 0, 0}, 0.8f, {{4, 10, 1}, {0, 9, 0}, {4, 10, -1}, {4.8f, 11, 0}}},
        {{1, 0, 0}, 5.0f, {{5, 10, 1}, {0, 9, 0}, {5, 10, -1}, {6, 11, 0}}},
        {{0, -1, 0}, 0.8f, {{0, 10, 0}, {0, 10, 0}, {0, 10, 0}, {0, 10, 0}}},
    };
    for (const Case& c : cases) {
        Draws().clear();
        const int32_t id = GFX_CreateInPool2(&scene, 21, owner);
        ASSERT_GE(id, 0);
        EffectRecord* e = GFX_FindById(&scene, id);
        EXPECT_EQ(e->uw_Flags, 0x000D);
        auto* s = static_cast<ShaftEffect*>(e->p_Data);
        ExpectNear(s->st_Pos, {0, 10, 0});
        ExpectNear(s->st_Axis, {0, -1, 0});  // the owner's second row, negated
        EXPECT_EQ(s->f_MaxFactor, 0.8f);
        GFX_SetRefParam(&scene, id, 21201, &c.axis);
        GFX_SetFloatParam(&scene, id, 21001, FloatBits(c.max_factor));
        GFX_SetFloatParam(&scene, id, 21002, FloatBits(5.0f));
        GFX_SetIntParam(&scene, id, 21101, 0x11223344);
        GFX_RenderAll(&scene, 0);
        ASSERT_EQ(Draws().size(), 1u);
        const Draw& d = Draws()[0];
        for (int k = 0; k < 4; ++k) ExpectNear(d.points[k], c.p[k]);
        EXPECT_EQ(d.colors, (std::vector<uint32_t>(4, 0x11223344u)));
        EXPECT_EQ(d.uvs, (std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
        EXPECT_EQ(d.elements[0].triangles, (std::vector<Tri>{{0, 1, 2}, {2, 3, 0}}));
        GFX_RemoveAll(&scene, 0);
    }
    // Level of detail 0: not drawn; no owner: not created.
    owner->uc_LOD = 0;
    Draws().clear();
    ASSERT_GE(GFX_CreateInPool2(&scene, 21, owner), 0);
    GFX_RenderAll(&scene, 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(GFX_CreateInPool2(&scene, 21, nullptr), -1);
}

TEST_F(Bands, AStreakTrailsTheCameraMotionAndEndsBehindIt) {
    CameraAt({0, 0, 0});
    const int32_t id = GFX_CreateInPool2(&scene, 8, nullptr);
    ASSERT_GE(id, 0);
    GFX_SetFlag(&scene, id, 0, 1);
    GFX_SetFloatParam(&scene, id, 8002, FloatBits(5.0f));
    auto* s = static_cast<StreakEffect*>(GFX_FindById(&scene, id)->p_Data);
    // Vector 8200 lands in its own field, not over the colour or the previous position.
    const MATH_tdst_Vector v = {1, 2, 3};
    GFX_SetRefParam(&scene, id, 8200, &v);
    EXPECT_EQ(s->ul_Color, 0xFFFFFFFFu);
    EXPECT_EQ(std::bit_cast<uint32_t>(s->st_PrevCam.x), GFX_C_StreakNoPrevious);
    EXPECT_EQ(GFX_GetRefParam(&scene, id, 8200), &s->st_Param);
    ExpectNear(s->st_Param, v);

    TIM_gf_FrameTime = 0.4f;
    GFX_RenderAll(&scene, 0);  // the first frame only remembers
    EXPECT_TRUE(Draws().empty());
    ExpectNear(s->st_PrevCam, {0, 0, 5});
    CameraAt({1, 0, 0});
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    ExpectNear(d.points[0], {0, 0.5f, 5});
    ExpectNear(d.points[1], {1, 0.5f, 5});
    ExpectNear(d.points[2], {1, -0.5f, 5});
    ExpectNear(d.points[3], {0, -0.5f, 5});
    ExpectNear(s->st_PrevCam, {-1, 0, 5});
    // 1.0 s of life: the third frame of 0.4 s ends it and the pass after removes it.
    GFX_RenderAll(&scene, 0);
    EXPECT_TRUE(GFX_FindById(&scene, id)->uw_Flags & GFX_Flag_Finished);
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(scene, nullptr);

    // A point behind the camera ends the streak on its second frame.
    CameraAt({0, 0, 0});
    Draws().clear();
    const int32_t behind = GFX_CreateInPool2(&scene, 8, nullptr);
    GFX_SetFlag(&scene, behind, 0, 1);
    GFX_SetFloatParam(&scene, behind, 8002, FloatBits(-5.0f));
    TIM_gf_FrameTime = 0.1f;
    GFX_RenderAll(&scene, 0);
    EXPECT_FALSE(GFX_FindById(&scene, behind)->uw_Flags & GFX_Flag_Finished);
    GFX_RenderAll(&scene, 0);
    EXPECT_TRUE(GFX_FindById(&scene, behind)->uw_Flags & GFX_Flag_Finished);
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
}  // namespace fxtest
