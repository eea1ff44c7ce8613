#include <algorithm>
#include <cmath>

#include "EffectsFixture.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXlists.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"

namespace fxtest {
namespace {

class PuffList : public EffectsTest {
protected:
    PuffListEffect* Make(int32_t capacity) {
        id_ = GFX_CreateInPool2(&scene, 6, nullptr);
        EXPECT_NE(id_, -1);
        GFX_SetFlag(&scene, id_, 0, 1);
        GFX_SetIntParam(&scene, id_, 6100, capacity);
        return static_cast<PuffListEffect*>(GFX_SelectById(&scene, id_)->p_Data);
    }
    void Add(MATH_tdst_Vector pos, MATH_tdst_Vector velocity) {
        GFX_SetRefParam(&scene, id_, 6200, &pos);
        GFX_SetRefParam(&scene, id_, 6201, &velocity);
        GFX_SetIntParam(&scene, id_, 6103, 1);
    }
    int32_t id_ = -1;
};

TEST_F(PuffList, PuffsMoveInWholeSixtiethsOfASecond) {
    PuffListEffect* p = Make(4);
    p->f_Keep = 1.0f;
    Add({0, 0, 0}, {60, 0, 0});  // one unit a step
    p->f_Life = 100.0f;
    TIM_gf_FrameTime = 0.01f;
    int moves = 0;
    float x = 0.0f;
    for (int frame = 0; frame < 50; ++frame) {
        GFX_RenderAll(&scene, 0);
        const float now = p->dst_Puff[0].st_Pos.x;
        // Never more than one step a frame at this rate, and none on the first.
        EXPECT_TRUE(now == x || now == x + 1.0f) << frame;
        if (frame == 0) {
            EXPECT_EQ(now, 0.0f);
        }
        moves += now != x;
        x = now;
    }
    // At 100 frames a second three frames out of five move (the float frame
    // time, a hair below 0.01, may leave the last step for the next frame);
    // the ageing uses the stepped time as well.
    EXPECT_GE(moves, 29);
    EXPECT_LE(moves, 30);
    EXPECT_NEAR(x, static_cast<float>(moves), 1e-3f);
    EXPECT_NEAR(p->dst_Puff[0].f_Age, static_cast<float>(moves) / 60.0f, 1e-4f);
}

TEST_F(PuffList, CapacityBoundsTheList) {
    PuffListEffect* none = Make(0);
    Add({0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(none->l_Count, 0);
    PuffListEffect* p = Make(2);
    for (int i = 0; i < 3; ++i) Add({static_cast<float>(i), 0, 0}, {0, 0, 0});
    EXPECT_EQ(p->l_Count, 2);
    EXPECT_EQ(p->dst_Puff[1].st_Pos.x, 1.0f);
    // Shrinking or freeing the array never leaves puffs outside it.
    GFX_SetIntParam(&scene, id_, 6100, 1);
    EXPECT_EQ(p->l_Capacity, 1);
    EXPECT_EQ(p->l_Count, 1);
    GFX_SetIntParam(&scene, id_, 6100, 0);
    EXPECT_EQ(p->l_Count, 0);
    EXPECT_EQ(p->dst_Puff, nullptr);
    GFX_RenderAll(&scene, 0);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(PuffList, PuffsGrowChangeColourAndGo) {
    PuffListEffect* p = Make(3);
    p->f_Life = 1.0f;
    p->ul_ColorStart = 0xFFFFFFFF;
    p->ul_ColorEnd = 0x00000000;
    Add({0, 0, 5}, {0, 0, 0});
    Add({1, 0, 5}, {0, 0, 0});
    p->dst_Puff[1].f_Age = 0.95f;  // goes on this frame
    TIM_gf_FrameTime = 0.5f;
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(p->l_Count, 1);
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    // Age 0.5: side 0.5 + 1.5 x 0.5 = 1.25, half the colour.
    const float h = 0.625f;
    const std::vector<std::pair<float, float>> corners = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};
    ASSERT_EQ(d.points.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(d.points[k].x, corners[k].first, 1e-5f) << k;
        EXPECT_NEAR(d.points[k].y, corners[k].second, 1e-5f) << k;
    }
    EXPECT_EQ(d.colors, std::vector<uint32_t>(4, MATH_BlendColor(0xFFFFFFFF, 0, 0.5f)));
    EXPECT_EQ(d.elements.at(0).triangles, (std::vector<Tri>{{0, 1, 2}, {2, 3, 0}}));
    EXPECT_EQ(d.elements.at(0).material, 0);
    EXPECT_EQ(d.draw_flags & (0x20u | 0x100u | 0x800u), 0x800u);
}

class SparkList : public EffectsTest {
protected:
    SparkListEffect* Make(int32_t capacity) {
        id_ = GFX_CreateInPool2(&scene, 10, nullptr);
        EXPECT_NE(id_, -1);
        GFX_SetFlag(&scene, id_, 0, 1);
        GFX_SetIntParam(&scene, id_, 10100, capacity);
        return static_cast<SparkListEffect*>(GFX_SelectById(&scene, id_)->p_Data);
    }
    void Add(MATH_tdst_Vector pos, MATH_tdst_Vector velocity, float life = 1.0f) {
        GFX_SetIntParam(&scene, id_, 10102, 1);
        GFX_SetRefParam(&scene, id_, 10200, &pos);
        GFX_SetRefParam(&scene, id_, 10201, &velocity);
        GFX_SetFloatParam(&scene, id_, 10000, FloatBits(life));
        GFX_SetFloatParam(&scene, id_, 10001, FloatBits(1.0f));
        GFX_SetFloatParam(&scene, id_, 10002, FloatBits(1.0f));
        GFX_SetFloatParam(&scene, id_, 10003, FloatBits(0.5f));
        GFX_SetIntParam(&scene, id_, 10103, static_cast<int32_t>(0xFFFF0000u));
    }
    int32_t id_ = -1;
};

TEST_F(SparkList, EntriesAreAddedIntoAnArrayThatGrowsWithTheCapacity) {
    SparkListEffect* s = Make(2);
    // Nothing to address before the first entry.
    const MATH_tdst_Vector v{1, 1, 1};
    GFX_SetRefParam(&scene, id_, 10200, &v);
    EXPECT_EQ(s->dst_Streak, nullptr);
    Add({1, 0, 0}, {1, 0, 0});
    Add({2, 0, 0}, {1, 0, 0});
    EXPECT_EQ(s->l_Count, 2);
    // A full list restarts its last entry.
    s->dst_Streak[1].f_Age = 0.5f;
    GFX_SetIntParam(&scene, id_, 10102, 1);
    EXPECT_EQ(s->l_Count, 2);
    EXPECT_EQ(s->dst_Streak[1].f_Age, 0.0f);
    EXPECT_EQ(s->dst_Streak[1].st_Pos.x, 2.0f);
    // A capacity raised later grows the array; the new entry starts zeroed.
    GFX_SetIntParam(&scene, id_, 10100, 4);
    GFX_SetIntParam(&scene, id_, 10102, 1);
    EXPECT_EQ(s->l_Count, 3);
    EXPECT_EQ(s->l_Allocated, 4);
    EXPECT_EQ(s->dst_Streak[2].ul_Color, 0u);
    EXPECT_EQ(s->dst_Streak[2].f_Life, 0.0f);
    EXPECT_EQ(s->dst_Streak[0].st_Pos.x, 1.0f);  // kept
    // A list of capacity 0 takes nothing.
    SparkListEffect* none = Make(0);
    GFX_SetIntParam(&scene, id_, 10102, 1);
    EXPECT_EQ(none->l_Count, 0);
    EXPECT_EQ(none->dst_Streak, nullptr);
}

TEST_F(SparkList, EachEntryIsATriangleStretchedBehindItsVelocity) {
    SparkListEffect* s = Make(3);
    Add({0, 0, 3}, {2, 0, 5}, 1.0f);
    Add({5, 5, 0}, {0, 0, 0}, 0.01f);  // no velocity, and ends this frame
    TIM_gf_FrameTime = 0.25f;
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    ASSERT_EQ(d.points.size(), 6u);
    // Moved by (0.5, 0) (the height stays); length 1 backwards along (2, 0, 5)/|v|.
    const float n = std::sqrt(29.0f);
    const MATH_tdst_Vector w{-2.0f / n, 0.0f, -5.0f / n};
    const MATH_tdst_Vector front{0.5f - w.x / 2, 0.0f, 3.0f - w.z / 2};
    const MATH_tdst_Vector back{front.x + w.x, 0.0f, front.z + w.z};
    // side = 0.5 x (w x up) = 0.5 x (0, -w.x, 0)
    const float side_y = -0.5f * w.x;
    EXPECT_NEAR(d.points[0].x, front.x, 1e-5f);
    EXPECT_NEAR(d.points[0].y, side_y, 1e-5f);
    EXPECT_NEAR(d.points[0].z, front.z, 1e-5f);
    EXPECT_NEAR(d.points[1].x, back.x, 1e-5f);
    EXPECT_NEAR(d.points[1].y, side_y, 1e-5f);
    EXPECT_NEAR(d.points[2].x, back.x, 1e-5f);
    EXPECT_NEAR(d.points[2].y, 0.0f, 1e-5f);
    EXPECT_EQ(d.colors[0], MATH_BlendColor(0xFFFF0000u, 0, 0.0f));
    // The zero-velocity entry draws a point, not NaNs, and is gone after the frame.
    for (int k = 3; k < 6; ++k) EXPECT_EQ(d.points[k].x, 5.0f);
    EXPECT_EQ(d.elements.at(0).triangles, (std::vector<Tri>{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(s->l_Count, 1);
    EXPECT_EQ(s->dst_Streak[0].f_Age, 0.25f);
}

class Wake : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        owner_ = Owner(nullptr);
        owner_->uc_LOD = 1;
        owner_->pst_Matrices[0].T = {1, 2, 3};
    }
    WakeEffect* Make(int32_t capacity, float interval) {
        id_ = GFX_CreateInPool2(&scene, 20, owner_);
        EXPECT_NE(id_, -1);
        GFX_SetIntParam(&scene, id_, 20100, capacity);
        GFX_SetFloatParam(&scene, id_, 20002, FloatBits(interval));
        return static_cast<WakeEffect*>(GFX_SelectById(&scene, id_)->p_Data);
    }
    OBJ_tdst_GameObject* owner_ = nullptr;
    int32_t id_ = -1;
};

TEST_F(Wake, CreatedFromItsOwner) {
    EXPECT_EQ(GFX_CreateInPool2(&scene, 20, nullptr), -1);
    WakeEffect* w = Make(4, 0.2f);
    EXPECT_EQ(GFX_SelectById(&scene, id_)->uw_Flags, 0x000D);
    EXPECT_EQ(w->st_Pos.y, 2.0f);
    EXPECT_EQ(w->st_Axis1.y, -1.0f);  // the second row negated
    EXPECT_EQ(w->st_Axis2.z, 1.0f);
    EXPECT_EQ(GFX_GetRefParam(&scene, id_, 20201), &w->st_Axis1);
    EXPECT_EQ(GFX_GetFloatParam(&scene, id_, 20000), 5.0f);
}

TEST_F(Wake, SquaresAreSpawnedAtTheInterval) {
    struct Case {
        float interval;
        int32_t capacity;
        std::vector<int32_t> counts;  // after each frame of 0.13 s
    };
    // Interval 0 leaves one square and becomes -1; a full array holds what it has.
    for (const Case& c : {Case{0.2f, 8, {0, 1, 1, 2, 3}}, Case{0.0f, 8, {1, 1, 1, 1, 1}}, Case{0.1f, 2, {1, 2, 2, 2, 2}},
                          Case{-1.0f, 8, {0, 0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.interval);
        WakeEffect* w = Make(c.capacity, c.interval);
        TIM_gf_FrameTime = 0.13f;
        for (size_t f = 0; f < c.counts.size(); ++f) {
            GFX_RenderAll(&scene, 0);
            EXPECT_EQ(w->l_Count, c.counts[f]) << f;
        }
        if (c.interval == 0.0f) {
            EXPECT_EQ(w->f_Interval, -1.0f);
        }
        EXPECT_NE(GFX_FindById(&scene, id_), nullptr);
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(Wake, AStoppedWakeEndsWithItsLastSquare) {
    WakeEffect* w = Make(4, 0.0f);
    w->f_Life = 0.35f;
    TIM_gf_FrameTime = 0.1f;
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(w->l_Count, 1);
    GFX_SetIntParam(&scene, id_, 20100, -1);
    EXPECT_EQ(w->l_Capacity, 4);  // -1 stops, it does not free
    GFX_RenderAll(&scene, 0);
    GFX_RenderAll(&scene, 0);
    EXPECT_NE(GFX_FindById(&scene, id_), nullptr);
    GFX_RenderAll(&scene, 0);  // 0.35 - 0.4 < 0: gone, the wake ends
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(GFX_FindById(&scene, id_), nullptr);
    // Shrinking the array clamps the live squares.
    WakeEffect* v = Make(4, 0.01f);
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(v->l_Count, 4);
    GFX_SetIntParam(&scene, id_, 20100, 2);
    EXPECT_EQ(v->l_Count, 2);
    GFX_SetIntParam(&scene, id_, 20100, 0);
    EXPECT_EQ(v->l_Count, 0);
    EXPECT_EQ(v->dst_Square, nullptr);
}

TEST_F(Wake, SquaresGrowDriftAndBlendTheirColours) {
    WakeEffect* w = Make(2, 0.0f);
    w->f_Life = 2.0f;
    w->f_Grow = 1.0f;
    w->f_Drift = 1.0f;
    w->ul_ColorBirth = 0xFFFFFFFF;
    w->ul_ColorEnd = 0x00000000;
    TIM_gf_FrameTime = 1.0f;
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    // Spawned at (1, 2, 3), aged 1 s: drifted 1 along -y; side 1 along z
    // (the third row), crossed with -y gives x.
    const WakeSquare& q = w->dst_Square[0];
    EXPECT_NEAR(q.st_Pos.y, 1.0f, 1e-6f);
    ASSERT_EQ(d.points.size(), 4u);
    // V = (0, 0, 1); N = (0, -1, 0) x V = (-1, 0, 0).
    const std::vector<std::pair<float, float>> xz = {{0.5f, 2.5f}, {0.5f, 3.5f}, {1.5f, 3.5f}, {1.5f, 2.5f}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(d.points[k].x, xz[k].first, 1e-5f) << k;
        EXPECT_NEAR(d.points[k].y, 1.0f, 1e-5f) << k;
        EXPECT_NEAR(d.points[k].z, xz[k].second, 1e-5f) << k;
    }
    EXPECT_EQ(d.colors, std::vector<uint32_t>(4, MATH_BlendColor(0, 0xFFFFFFFF, q.f_Left * MATH_fFastInv(2.0f))));
    EXPECT_EQ(d.elements.at(0).triangles, (std::vector<Tri>{{0, 1, 2}, {2, 3, 0}}));
    // A culled owner: aged, not drawn.
    owner_->uc_LOD = 0;
    Draws().clear();
    TIM_gf_FrameTime = 0.5f;
    GFX_RenderAll(&scene, 0);
    EXPECT_TRUE(Draws().empty());
    EXPECT_NEAR(w->dst_Square[0].f_Left, 0.5f, 1e-6f);
}

}  // namespace
}  // namespace fxtest
