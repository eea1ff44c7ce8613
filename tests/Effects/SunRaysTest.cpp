#include <cmath>

#include "EffectsFixture.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"

namespace fxtest {
namespace {

// Sun rays in the scene list, seen by the fixture's camera (identity: right
// +x, up +y, looking along +z), screen centre (400, 300): a camera-space
// point (x, y, z) lands on screen at (400 + x, 300 - y).
class SunRays : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        DisplayCamera& c = display->st_Camera;
        c.f_CenterX = 400.0f;
        c.f_CenterY = 300.0f;
        MATH_SetIdentityMatrix(&c.st_ViewMatrix);
        GFX_gf_OcclusionDepth = 0.0f;
    }
    void TearDown() override {
        GFX_gf_OcclusionDepth = 0.0f;
        EffectsTest::TearDown();
    }
    SunRaysEffect* Make(uint32_t mode, MATH_tdst_Vector pos = {0.0f, 0.0f, 10.0f}) {
        id_ = GFX_CreateInPool2(&scene, 18, nullptr);
        EXPECT_NE(id_, -1);
        GFX_SetIntParam(&scene, id_, 18103, static_cast<int32_t>(mode));
        GFX_SetIntParam(&scene, id_, 18102, static_cast<int32_t>(0xFFFFFFFFu));
        GFX_SetRefParam(&scene, id_, 18200, &pos);
        auto* s = static_cast<SunRaysEffect*>(GFX_SelectById(&scene, id_)->p_Data);
        s->st_PrevPos = pos;
        return s;
    }
    std::vector<Draw> Frame() {
        Draws().clear();
        GFX_RenderAll(&scene, 0);
        return Draws();
    }
    static int DepthRequests() {
        int n = 0;
        for (const DriverCall& c : RecordingDriver::Calls()) n += c.slot == 11 && c.args.at(0) == 27;
        return n;
    }
    int32_t id_ = -1;
};

TEST_F(SunRays, CreatedActiveWithTheirDefaultsAndRays) {
    const int32_t id = GFX_CreateInPool2(&scene, 18, nullptr);
    ASSERT_NE(id, -1);
    EXPECT_EQ(GFX_SelectById(&scene, id)->uw_Flags, GFX_Flag_Active);
    EXPECT_EQ(GFX_GetIntParam(&scene, id, 18101), 32);
    EXPECT_EQ(GFX_GetIntParam(&scene, id, 18103), 0x0C);
    EXPECT_FLOAT_EQ(GFX_GetFloatParam(&scene, id, 18000), 0.2f);
    EXPECT_FLOAT_EQ(GFX_GetFloatParam(&scene, id, 18010), 3.0f);
    EXPECT_FLOAT_EQ(GFX_GetFloatParam(&scene, id, 18013), 10.0f);
    const auto* s = static_cast<const SunRaysEffect*>(GFX_SelectById(&scene, id)->p_Data);
    for (float b : s->af_Sector) EXPECT_EQ(b, 0.0f);  // the occlusion test is on
    // Pair i stands at i x 2 pi / 16 give or take the jitter; long rays
    // first, each in its own length and width range.
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        const SunRay& r = s->ast_Ray[i];
        const bool long_ray = i % 2 == 0;
        EXPECT_GE(r.f_Length, long_ray ? 10.0f : 2.0f);
        EXPECT_LE(r.f_Length, long_ray ? 15.0f : 4.0f);
        EXPECT_GE(r.f_Width, long_ray ? 1.0f : 2.0f);
        EXPECT_LE(r.f_Width, long_ray ? 2.0f : 3.0f);
        const float base = static_cast<float>(i / 2) * 6.2831855f / 16.0f;
        float angle = std::atan2(r.f_Sin, r.f_Cos);
        if (angle < base - 1.0f) angle += 6.2831855f;
        EXPECT_NEAR(angle, base, 0.21f);
        const float s8 = (angle < 0 ? angle + 6.2831855f : angle) / 0.7853982f;
        EXPECT_EQ(r.uc_Next, (r.uc_Sector + 1) & 7);
        EXPECT_NEAR(r.f_Frac, s8 - static_cast<float>(r.uc_Sector), 0.02f);
    }
}

TEST_F(SunRays, TheRayCountIsEvenAndAtMost128) {
    struct Case {
        int32_t asked, kept;
    };
    Make(0x4);
    for (const Case& c : {Case{33, 32}, Case{200, 128}, Case{2, 2}, Case{1, 0}}) {
        SCOPED_TRACE(c.asked);
        GFX_SetIntParam(&scene, id_, 18101, c.asked);
        GFX_SetIntParam(&scene, id_, 18100, 0);  // remake
        EXPECT_EQ(GFX_GetIntParam(&scene, id_, 18101), c.kept);
        const std::vector<Draw> d = Frame();
        if (c.kept == 0) {
            EXPECT_TRUE(d.empty());
            continue;
        }
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].elements.at(0).triangles.size(), static_cast<size_t>(c.kept));
    }
    // A count set without remaking the rays never draws beyond the table.
    GFX_SetIntParam(&scene, id_, 18101, 1000);
    const std::vector<Draw> d = Frame();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].elements.at(0).triangles.size(), 128u);
}

// Without the occlusion test every sector aims at full brightness from 0,
// a sixth of the way per frame (0.1 s at 60 frames a second); the ray is a
// triangle from behind the centre to its tip, without lights or ambient,
// in bucket 1.
TEST_F(SunRays, AVisibleRayIsATriangleFromBehindTheCentreToItsTip) {
    SunRaysEffect* s = Make(0x4);
    GFX_SetIntParam(&scene, id_, 18101, 2);
    GFX_SetIntParam(&scene, id_, 18100, 0);
    std::fill(std::begin(s->af_Sector), std::end(s->af_Sector), 0.0f);
    const std::vector<Draw> d = Frame();
    ASSERT_EQ(d.size(), 1u);
    for (float b : s->af_Sector) EXPECT_NEAR(b, 1.0f / 6.0f, 1e-5f);
    const uint32_t sector = MATH_BlendColor(0, 0xFFFFFFFF, s->af_Sector[0]);
    ASSERT_EQ(d[0].points.size(), 6u);
    const SunRay& r = s->ast_Ray[0];
    const uint32_t c = MATH_BlendColor(sector, sector, r.f_Frac);
    const MATH_tdst_Vector centre{0, 0, 10};
    const float dx = r.f_Cos * r.f_Length, dy = r.f_Sin * r.f_Length;
    const float wx = r.f_Sin * r.f_Width, wy = -r.f_Cos * r.f_Width;
    const float expected[3][2] = {{centre.x - dx, centre.y - dy},
                                  {centre.x + 3 * dx - wx, centre.y + 3 * dy - wy},
                                  {centre.x + 3 * dx + wx, centre.y + 3 * dy + wy}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(d[0].points[k].x, expected[k][0], 1e-3f) << k;
        EXPECT_NEAR(d[0].points[k].y, expected[k][1], 1e-3f) << k;
        EXPECT_FLOAT_EQ(d[0].points[k].z, 10.0f);
        EXPECT_EQ(d[0].colors[k], c);
    }
    EXPECT_EQ(d[0].elements[0].triangles, (std::vector<Tri>{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(d[0].elements[0].material, 0);
    EXPECT_EQ(d[0].uvs.at(0), std::make_pair(0.5f, 0.0f));
    EXPECT_EQ(d[0].uvs.at(1), std::make_pair(0.0f, 1.0f));
    EXPECT_EQ(d[0].uvs.at(2), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(d[0].draw_flags & (0x20u | 0x100u | 0x1000000u | 0x800u), 0x800u);
    EXPECT_EQ(RLIST_gpst_ActiveBucket, &RLIST_gast_Buckets[1]);

    // Without mode 0x4 the centre stands 10 from the camera towards the position.
    GFX_SetIntParam(&scene, id_, 18103, 0);
    MATH_tdst_Vector far{0, 0, 50};
    GFX_SetRefParam(&scene, id_, 18200, &far);
    const std::vector<Draw> d2 = Frame();
    ASSERT_EQ(d2.size(), 1u);
    EXPECT_NEAR(d2[0].points[0].z, 10.0f, 1e-4f);
}

// Forced hiding aims every sector at 0: the brightness falls a sixth of the
// remaining way per frame until nothing is drawn.
TEST_F(SunRays, ForcedHidingFadesAtTheAdaptationRate) {
    SunRaysEffect* s = Make(0x4);
    std::fill(std::begin(s->af_Sector), std::end(s->af_Sector), 1.0f);
    GFX_SetIntParam(&scene, id_, 18104, 0x101);  // a byte: 1
    EXPECT_EQ(s->uc_ForceHidden, 1);
    float expected = 1.0f;
    int frames = 0;
    for (; frames < 200; ++frames) {
        const std::vector<Draw> d = Frame();
        expected -= expected / 6.0f;
        EXPECT_NEAR(s->af_Sector[3], expected, 1e-5f) << frames;
        EXPECT_EQ(s->ul_Occlusion & 0x1FF, 511u);
        if (d.empty()) break;
        ASSERT_FALSE(d[0].colors.empty());
        EXPECT_EQ(d[0].colors[0], MATH_BlendColor(0, 0xFFFFFFFF, expected));
    }
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 200);
}

// With the test on and the scene depth left at 0 every sample in front of
// the camera counts as occluded: nine depth requests a frame, nothing drawn.
// Behind the camera nothing is asked and nothing drawn.
TEST_F(SunRays, TheOcclusionTestAsksForNineDepthsAndKeepsTheRaysDarkAtDepthZero) {
    SunRaysEffect* s = Make(0x0C);
    for (int f = 0; f < 3; ++f) {
        RecordingDriver::Clear();
        EXPECT_TRUE(Frame().empty());
        EXPECT_EQ(DepthRequests(), 9);
        EXPECT_EQ(s->ul_Occlusion & 0x1FF, 511u);
    }
    for (float b : s->af_Sector) EXPECT_EQ(b, 0.0f);
    // The previous frame's bits move to the high half.
    EXPECT_EQ(s->ul_Occlusion >> 16, 511u);

    MATH_tdst_Vector behind{0, 0, -10};
    GFX_SetRefParam(&scene, id_, 18200, &behind);
    RecordingDriver::Clear();
    EXPECT_TRUE(Frame().empty());
    EXPECT_EQ(DepthRequests(), 0);
    EXPECT_TRUE(s->ul_Mode & GFX_C_SunRays_Behind);
}

// A centre at the right edge of the screen with samples of radius 10: the
// three samples to the right fall outside (occluded), the others and the
// centre see the scene in front of depth 100. Standing still it adapts by
// time; moving 2 it adapts by sample radius / distance (5); once wholly
// visible it adapts by time again, however it moves.
TEST_F(SunRays, AHalfOccludedMovingCentreAdaptsByTheDistanceMoved) {
    GFX_gf_OcclusionDepth = 100.0f;
    MATH_tdst_Vector at{400, 0, 10};
    SunRaysEffect* s = Make(0x0C, at);
    GFX_SetFloatParam(&scene, id_, 18011, FloatBits(10.0f));
    const float target[8] = {0.0f, 0.25f, 0.75f, 1.0f, 1.0f, 1.0f, 0.75f, 0.25f};
    Frame();
    EXPECT_EQ(s->ul_Occlusion & 0x1FF, 0x83u);
    float expected[8];
    for (int k = 0; k < 8; ++k) {
        expected[k] = target[k] / 6.0f;
        EXPECT_NEAR(s->af_Sector[k], expected[k], 1e-5f) << k;
    }
    at.y = 2.0f;
    GFX_SetRefParam(&scene, id_, 18200, &at);
    Frame();
    for (int k = 0; k < 8; ++k) {
        expected[k] += (target[k] - expected[k]) / 5.0f;
        EXPECT_NEAR(s->af_Sector[k], expected[k], 1e-5f) << k;
    }
    // Wholly visible in the middle of the screen, moving far: by time.
    at = {0, 0, 10};
    GFX_SetRefParam(&scene, id_, 18200, &at);
    Frame();
    EXPECT_EQ(s->ul_Occlusion & 0x1FF, 0u);
    for (int k = 0; k < 8; ++k) {
        expected[k] += (1.0f - expected[k]) / 6.0f;
        EXPECT_NEAR(s->af_Sector[k], expected[k], 1e-5f) << k;
    }
}

// A jitter too small to show in a float puts a ray that turns below 0 at
// exactly 2 pi: sector 0 with a fraction of 8, so it takes the colour of
// sector 1.
TEST_F(SunRays, ARayAtTwoPiTakesTheColourOfSectorOne) {
    SunRaysEffect* s = Make(0x4);
    GFX_SetFloatParam(&scene, id_, 18000, FloatBits(1e-9f));
    GFX_SetIntParam(&scene, id_, 18101, 2);
    uint32_t seed = 1;
    for (;; ++seed) {
        MATH_srand(seed);
        if (MATH_rand() < 16383) break;
    }
    MATH_srand(seed);
    GFX_SetIntParam(&scene, id_, 18100, 0);
    const SunRay& r = s->ast_Ray[0];
    EXPECT_EQ(r.uc_Sector, 0);
    EXPECT_EQ(r.uc_Next, 1);
    EXPECT_GE(r.f_Frac, 1.0f);
    std::fill(std::begin(s->af_Sector), std::end(s->af_Sector), 0.0f);
    s->af_Sector[1] = 1.0f;
    // Sector 1 stays brightest after one step towards full brightness.
    const std::vector<Draw> d = Frame();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].colors.at(0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace fxtest
