#include <cmath>

#include "EffectsFixture.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXsparkjet.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"

namespace fxtest {
namespace {

class SparkJet : public EffectsTest {
protected:
    SparkJetEffect* Make(int32_t max, OBJ_tdst_GameObject* owner = nullptr) {
        id_ = GFX_CreateInPool2(&scene, 9, owner);
        EXPECT_NE(id_, -1);
        GFX_SetFlag(&scene, id_, 0, 1);
        GFX_SetIntParam(&scene, id_, 9100, max);
        return static_cast<SparkJetEffect*>(GFX_SelectById(&scene, id_)->p_Data);
    }
    // One spark in slot 0 with the given motion, the mesh ready for it.
    static Spark& Place(SparkJetEffect* j, MATH_tdst_Vector velocity, float life = 10.0f) {
        GFX_ResizeSparkJet(j);
        j->l_Live = 1;
        j->dst_Spark[0] = {0, {0, 0, 0}, velocity, life, 0.0f};
        GFX_InitTempMesh(4, 4, 2, 1);
        return j->dst_Spark[0];
    }
    static float Len(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    int32_t id_ = -1;
};

TEST_F(SparkJet, DefaultsAndParameters) {
    SparkJetEffect* j = Make(0);
    EXPECT_EQ(GFX_SelectById(&scene, id_)->uw_Flags, GFX_Flag_AutoRemove | GFX_Flag_Active);
    EXPECT_EQ(j->st_Dir.z, 1.0f);
    EXPECT_EQ(j->st_Accel.z, -2.0f);
    EXPECT_EQ(j->f_Keep, 0.9f);
    EXPECT_EQ(j->ul_Color, 0xFFFFFFFFu);
    GFX_SetFloatParam(&scene, id_, 9010, FloatBits(0.75f));
    EXPECT_EQ(GFX_GetFloatParam(&scene, id_, 9010), 0.75f);
    GFX_SetIntParam(&scene, id_, 9102, 0x13);
    EXPECT_EQ(GFX_GetIntParam(&scene, id_, 9102), 0x13);
    const MATH_tdst_Vector at{1, 2, 3};
    GFX_SetRefParam(&scene, id_, 9200, &at);
    EXPECT_EQ(j->st_Pos.z, 3.0f);
    // No array before a maximum; a render with none goes on.
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(j->dst_Spark, nullptr);
    EXPECT_NE(scene, nullptr);
}

// Cone 0 sends every spark along the (unnormalised) direction; a direction
// along the up axis builds the cone frame from the second axis, so a wide
// cone keeps every spark at its full speed.
TEST_F(SparkJet, EmissionAlongTheDirectionAndAroundIt) {
    struct Case {
        MATH_tdst_Vector dir;
        float cone;
    };
    for (const Case& c : {Case{{1, 2, 2}, 0.0f}, Case{{0, 0, 1}, 0.0f}, Case{{0, 0, 1}, 1.5f}, Case{{0, 0, -1}, 1.0f},
                          Case{{1, 0, 0}, 1.0f}}) {
        SCOPED_TRACE(c.cone);
        SparkJetEffect* j = Make(8);
        j->st_Dir = c.dir;
        j->f_Cone = c.cone;
        j->f_SpeedMin = j->f_SpeedMax = 3.0f;
        j->f_EmitInterval = 0.0f;
        GFX_ResizeSparkJet(j);
        TIM_gf_FrameTime = 0.01f;
        GFX_EmitSparks(j);
        ASSERT_EQ(j->l_Live, 8);
        const float dir_len = Len(c.dir);
        for (int32_t k = 0; k < 8; ++k) {
            const MATH_tdst_Vector& v = j->dst_Spark[k].st_Velocity;
            if (c.cone == 0.0f) {
                EXPECT_NEAR(v.x, 3.0f * c.dir.x, 1e-5f);
                EXPECT_NEAR(v.y, 3.0f * c.dir.y, 1e-5f);
                EXPECT_NEAR(v.z, 3.0f * c.dir.z, 1e-5f);
            } else {
                EXPECT_NEAR(Len(v), 3.0f * dir_len, 0.02f) << k;
            }
            EXPECT_GE(j->dst_Spark[k].f_Life, 1.0f);
            EXPECT_LE(j->dst_Spark[k].f_Life, 2.0f);
        }
        GFX_RemoveAll(&scene, 0);
    }
}

// Whole steps of 1/60 s while at least 1/30 s is left, then one partial step:
// the streak runs over the partial step.
TEST_F(SparkJet, FramesAreCutIntoSixtiethsAndOnePartialStep) {
    struct Case {
        float frame;
        float head, tail, speed;
    };
    // Keep 0.5, no acceleration, speed 1: 0.06 s = 1/60 + 1/60 + 0.02667.
    const float partial = 0.06f - 2.0f / 60.0f;
    for (const Case& c : {Case{0.06f, 1.5f / 60.0f, 1.5f / 60.0f + 0.25f * partial, 0.0625f},
                          Case{0.03f, 0.0f, 0.03f, 0.25f}}) {
        SCOPED_TRACE(c.frame);
        SparkJetEffect* j = Make(1);
        j->f_Keep = 0.5f;
        j->st_Accel = {0, 0, 0};
        j->ul_Mode = 3;  // no tail change
        Place(j, {1, 0, 0});
        TIM_gf_FrameTime = c.frame;
        GFX_MoveSparks(j);
        const MeshRecord* m = GFX_gpst_TempMesh;
        EXPECT_NEAR(m->dst_Point[0].x, c.head, 1e-6f);
        EXPECT_NEAR(m->dst_Point[2].x, c.tail, 1e-6f);
        EXPECT_NEAR(m->dst_Point[1].x, c.tail - c.head, 2e-4f);  // the width: the streak's length
        EXPECT_NEAR(j->dst_Spark[0].st_Velocity.x, c.speed, 1e-6f);
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(SparkJet, TailModesStretchTheStreak) {
    struct Case {
        uint32_t mode;
        float head, tail;
    };
    // Head 0, tail 0.03 (D = -0.03), factor 2; the width is sqrt(2) x 0.03.
    for (const Case& c : {Case{0, 0.0f, 0.06f}, Case{1, -0.015f, 0.045f}, Case{2, -0.03f, 0.03f}}) {
        SCOPED_TRACE(c.mode);
        SparkJetEffect* j = Make(1);
        j->f_Keep = 1.0f;
        j->st_Accel = {0, 0, 0};
        j->f_TailFactor = 2.0f;
        j->ul_Mode = c.mode;
        Place(j, {1, 0, 0});
        TIM_gf_FrameTime = 0.03f;
        GFX_MoveSparks(j);
        const MeshRecord* m = GFX_gpst_TempMesh;
        EXPECT_NEAR(m->dst_Point[0].x, c.head, 1e-6f);
        EXPECT_NEAR(m->dst_Point[2].x, c.tail, 1e-6f);
        EXPECT_NEAR(m->dst_Point[1].x, std::sqrt(2.0f) * 0.03f, 5e-4f);
        GFX_RemoveAll(&scene, 0);
    }
    // A streak wider than the limit is held to it.
    SparkJetEffect* j = Make(1);
    j->f_MaxWidth = 0.01f;
    j->ul_Mode = 3;
    Place(j, {1, 0, 0});
    GFX_MoveSparks(j);
    EXPECT_EQ(GFX_gpst_TempMesh->dst_Point[1].x, 0.01f);
}

TEST_F(SparkJet, SparksVanishOrFadeAtTheEndOfTheirLife) {
    struct Case {
        uint32_t mode;
        float fade;
        int32_t live;
    };
    // Without fade mode, or with fade times of 0, the spark goes at once.
    for (const Case& c : {Case{0, 0.0f, 0}, Case{0x10, 0.0f, 0}, Case{0x10, 0.5f, 1}}) {
        SCOPED_TRACE(c.mode);
        SparkJetEffect* j = Make(2);
        j->ul_Mode = c.mode | 3;
        j->f_FadeMin = j->f_FadeMax = c.fade;
        j->ul_Color = 0xFF80FF40;
        Place(j, {1, 0, 0}, 0.01f);
        TIM_gf_FrameTime = 0.27f;
        GFX_MoveSparks(j);
        EXPECT_EQ(j->l_Live, c.live);
        if (c.live) {
            const Spark& s = j->dst_Spark[0];
            EXPECT_EQ(s.ul_Flags & 1, 1u);
            EXPECT_NEAR(s.f_Life, 0.24f, 1e-5f);  // -0.26 + 0.5
            const uint32_t color = std::bit_cast<uint32_t>(GFX_gpst_TempMesh->dst_Point[1].y);
            EXPECT_EQ(color, MATH_ScaleColor(0xFF80FF40, s.f_InvFade * s.f_Life));
            EXPECT_NE(color, 0xFF80FF40u);
            // A fading spark goes at the end of its second life.
            TIM_gf_FrameTime = 0.5f;
            GFX_MoveSparks(j);
            EXPECT_EQ(j->l_Live, 0);
        }
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(SparkJet, OneShotStopsAndAStoppedJetEndsWithItsLastSpark) {
    SparkJetEffect* j = Make(3);
    j->ul_Mode = GFX_C_SparkJet_OneShot;
    j->f_EmitInterval = 0.0f;
    j->f_LifeMin = j->f_LifeMax = 0.05f;
    TIM_gf_FrameTime = 0.02f;
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(j->l_Live, 3);
    EXPECT_TRUE(j->ul_Mode & GFX_C_SparkJet_Stopped);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].points.size(), 12u);
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(j->l_Live, 3);
    GFX_RenderAll(&scene, 0);  // life 0.05 - 0.06 < 0: all go, the jet ends
    EXPECT_EQ(j->l_Live, 0);
    EXPECT_TRUE(GFX_SelectById(&scene, id_)->uw_Flags & GFX_Flag_Finished);
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(scene, nullptr);
}

TEST_F(SparkJet, AFullArrayKeepsTheTimerDueAndALowerMaximumDropsSparks) {
    SparkJetEffect* j = Make(4);
    j->f_EmitInterval = 0.01f;
    j->f_LifeMin = j->f_LifeMax = 100.0f;
    TIM_gf_FrameTime = 0.1f;
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(j->l_Live, 4);
    EXPECT_LT(j->f_EmitTimer, 0.0f);  // the next spark is due as soon as a slot frees
    GFX_SetIntParam(&scene, id_, 9100, 2);
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(j->l_Allocated, 2);
    EXPECT_EQ(j->l_Live, 2);
    GFX_SetIntParam(&scene, id_, 9100, 0);
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(j->dst_Spark, nullptr);
    EXPECT_EQ(j->l_Live, 0);
}

TEST_F(SparkJet, StreaksFaceTheCamera) {
    OBJ_tdst_GameObject* owner = Owner(nullptr);
    owner->uc_LOD = 1;
    SparkJetEffect* j = Make(1, owner);
    j->ul_Mode = GFX_C_SparkJet_Stopped | 3;
    j->f_Keep = 1.0f;
    j->st_Accel = {0, 0, 0};
    j->ul_Color = 0xFF00FF00;
    Spark& s = Place(j, {1, 0, 0});
    s.st_Pos = {0, 0, 10};
    TIM_gf_FrameTime = 0.02f;
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    // Head (0, 0, 10), tail (0.02, 0, 10), eye at the origin: the side is
    // along y, half the width (0.02) each way.
    const std::vector<std::pair<float, float>> corners = {{0.0f, -0.01f}, {0.02f, -0.01f}, {0.02f, 0.01f}, {0.0f, 0.01f}};
    ASSERT_EQ(d.points.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(d.points[k].x, corners[k].first, 1e-5f) << k;
        EXPECT_NEAR(std::fabs(d.points[k].y), 0.01f, 1e-5f) << k;
        EXPECT_NEAR(d.points[k].z, 10.0f, 1e-5f) << k;
    }
    EXPECT_EQ(d.points[0].y, d.points[1].y);
    EXPECT_EQ(d.points[0].y, -d.points[3].y);
    EXPECT_EQ(d.colors, std::vector<uint32_t>(4, 0xFF00FF00u));
    EXPECT_EQ(d.elements.at(0).triangles, (std::vector<Tri>{{0, 1, 2}, {2, 3, 0}}));
    // A culled owner: moved, not drawn.
    owner->uc_LOD = 0;
    Draws().clear();
    GFX_RenderAll(&scene, 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_NEAR(j->dst_Spark[0].st_Pos.x, 0.04f, 1e-6f);
}

}  // namespace
}  // namespace fxtest
