// Point dynamics: the step's time clamps, the noise wind, springs, planes and
// friction, and the points pushed out of the collision objects of the
// owner's partners. The points drive the positions of the objects of the
// owner's group.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Dynamics/DynamicsFixture.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

namespace dyntest {
namespace {

constexpr uint32_t kPinned = 0x1;

class PointDynamics : public DynamicsTest {
protected:
    void SetUp() override {
        DynamicsTest::SetUp();
        RUXA_gb_SoundOn = 0;
        WindList_Free();
        WindList_Create();
        owner_ = Object(0, {0, 0, 0}, {-200, -200, -200}, {200, 200, 200});
    }
    void TearDown() override {
        for (GRP_tdst_Group* g : groups_) GRP_Free(g);
        WindList_Free();
        DynamicsTest::TearDown();
    }
    // A PointDynamics on the owner, one point per position given (flags
    // alongside), each driving an object of the owner's group.
    MDF_tdst_PointDynamics* Points(const std::vector<V>& at, const std::vector<uint32_t>& flags = {}) {
        GRP_tdst_Group* g = GRP_CreateGroup();
        groups_.push_back(g);
        if (m_) MDF_Delete(m_);
        m_ = MDF_Create(owner_, MDF_C_Type_PointDynamics, nullptr);
        m_->pst_Group = g;
        owner_->pst_Extended->pst_Modifiers = m_;
        auto* d = static_cast<MDF_tdst_PointDynamics*>(m_->p_Data);
        d->ul_PointCount = static_cast<uint32_t>(at.size());
        d->dst_Points = OBJ_NewArray<MDF_tdst_PointDynamicsPoint>(at.size());
        for (size_t i = 0; i < at.size(); ++i) {
            OBJ_tdst_GameObject* o = Object(0, at[i]);
            driven_.push_back(o);
            GRP_AddObject(g, o);
            d->dst_Points[i].ul_Index = static_cast<uint32_t>(i);
            d->dst_Points[i].ul_Flags = i < flags.size() ? flags[i] : 0;
        }
        d->st_Gravity = {};
        MDF_ReinitChain(owner_);
        return d;
    }
    void Springs(MDF_tdst_PointDynamics* d, std::vector<MDF_tdst_PointDynamicsSpring> springs) {
        d->ul_SpringCount = static_cast<uint32_t>(springs.size());
        d->dst_Springs = OBJ_NewArray<MDF_tdst_PointDynamicsSpring>(springs.size());
        for (size_t i = 0; i < springs.size(); ++i) d->dst_Springs[i] = springs[i];
    }
    void Planes(MDF_tdst_PointDynamics* d, std::vector<MDF_tdst_PointDynamicsPlane> planes) {
        d->ul_PlaneCount = static_cast<uint32_t>(planes.size());
        d->dst_Planes = OBJ_NewArray<MDF_tdst_PointDynamicsPlane>(planes.size());
        for (size_t i = 0; i < planes.size(); ++i) d->dst_Planes[i] = planes[i];
    }
    V& At(size_t i) { return Pos(driven_[i]); }
    void Step() { MDF_ApplyChainFlagged(owner_, MDF_C_DisplayPass); }
    // A partner of the owner that points collide with.
    void Collidable(OBJ_tdst_GameObject* o, bool flagged = true) {
        Live(o);
        if (flagged) o->pst_Extended->uw_CustomFlags |= 0x8000;
        COL_CreatePartnerList(owner_);
        COL_tdst_PartnerList* list = OBJ_pst_GetCollision(owner_)->pst_Partners;
        list->dpst_Object[list->ul_NbObjects++] = o;
    }
    static void Live(OBJ_tdst_GameObject* o) { o->ul_StatusFlags |= OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Live; }

    OBJ_tdst_GameObject* owner_ = nullptr;
    MDF_tdst_Modifier* m_ = nullptr;
    std::vector<OBJ_tdst_GameObject*> driven_;
    std::vector<GRP_tdst_Group*> groups_;
};

TEST(PerlinNoise2D, ZeroAtWholePointsSmoothAndWithinOne) {
    MATH_InitModule();
    for (const V& p : {V{0, 0, 0}, V{3, -2, 0}, V{-5, 7, 0}, V{255, 256, 0}})
        EXPECT_EQ(MDF_PerlinNoise2D(p.x, p.y), 0.0f) << p.x << " " << p.y;
    float largest = 0.0f;
    for (float x = -3.0f; x < 3.0f; x += 0.13f) {
        for (float y = -3.0f; y < 3.0f; y += 0.17f) {
            const float n = MDF_PerlinNoise2D(x, y);
            ASSERT_LE(std::fabs(n), 1.0f) << x << " " << y;
            EXPECT_NEAR(MDF_PerlinNoise2D(x + 0.001f, y), n, 0.01f);
            EXPECT_NEAR(MDF_PerlinNoise2D(x, y + 0.001f), n, 0.01f);
            largest = std::fmax(largest, std::fabs(n));
        }
    }
    EXPECT_GT(largest, 0.1f);  // not flat
}

TEST_F(PointDynamics, TheStepIsTheClampedFrameTimeSmoothed) {
    MDF_tdst_PointDynamics* d = Points({{0, 0, 5}});
    d->st_Gravity = {0, 0, -6};
    const struct {
        float frame, smoothing, before, step;
    } cases[] = {
        {0.001f, 1.0f, 0.02f, 0.005f},
        {0.1f, 1.0f, 0.02f, 0.0333333015f},
        {0.02f, 1.0f, 0.03f, 0.02f},
        {0.02f, 0.5f, 0.03f, 0.025f},
    };
    for (const auto& c : cases) {
        TIM_gf_FrameTime = c.frame;
        d->f_Smoothing = c.smoothing;
        d->f_SmoothedStep = c.before;
        d->ul_Flags |= MDF_C_PointDynamicsLinked;  // from rest
        At(0) = {0, 0, 5};
        Step();
        EXPECT_FLOAT_EQ(d->f_SmoothedStep, c.step) << c.frame;
        // From rest the point falls by gravity times the step squared.
        EXPECT_FLOAT_EQ(At(0).z, 5.0f - 6.0f * c.step * c.step) << c.frame;
    }
}

TEST_F(PointDynamics, WithoutAWindTheNoiseRunsOnlyBetweenDifferentLevels) {
    MDF_tdst_PointDynamics* d = Points({{0, 0, 5}, {1, 0, 5}}, {0, kPinned});
    d->dst_Points[0].f_NoiseU = 0.3f;
    d->dst_Points[0].f_NoiseV = 0.7f;
    const float h = 0.02f;
    // Equal levels: no force, the offsets stay.
    d->st_WindLow = d->st_WindHigh = {1, 2, 3};
    MDF_PointDynamics_Wind(d, h);
    EXPECT_EQ(d->dst_Points[0].st_Wind.x, 0.0f);
    EXPECT_EQ(d->f_NoiseOffsetU, 0.0f);
    // Different levels: low + (high - low) n for free points only, then the
    // offsets run at their speeds and wrap past 512.
    d->st_WindHigh = {1, 4, 3};
    d->f_NoiseOffsetU = 511.99f;
    d->f_NoiseOffsetV = 10.0f;
    const float n = (MDF_PerlinNoise2D(511.99f + 0.8f * 0.3f, 0.8f * 0.7f + 10.0f) + 1.0f) / 2.0f;
    MDF_PointDynamics_Wind(d, h);
    EXPECT_FLOAT_EQ(d->dst_Points[0].st_Wind.x, 1.0f);
    EXPECT_FLOAT_EQ(d->dst_Points[0].st_Wind.y, 2.0f + 2.0f * n);
    EXPECT_EQ(d->dst_Points[1].st_Wind.y, 0.0f);  // pinned
    EXPECT_NEAR(d->f_NoiseOffsetU, 511.99f + h * 1.2f - 512.0f, 1e-4f);
    EXPECT_FLOAT_EQ(d->f_NoiseOffsetV, 10.0f + h * 1.2f);
    // Gathered once into the acceleration and cleared.
    MDF_PointDynamics_GatherForces(d);
    EXPECT_FLOAT_EQ(d->dst_Points[0].st_Acceleration.y, 2.0f + 2.0f * n);
    EXPECT_EQ(d->dst_Points[0].st_Wind.y, 0.0f);
}

TEST_F(PointDynamics, SpringsMoveTheFreeEndsAndTheSecondOfTwoPinned) {
    const struct {
        uint32_t a_flags, b_flags;
        float a_x, b_x;
    } cases[] = {
        {0, 0, 0.5f, 3.5f},               // 4 apart, rest 3: half each
        {kPinned, 0, 0.0f, 3.0f},         // the free end takes it all
        {0, kPinned, 1.0f, 4.0f},
        {kPinned, kPinned, 0.0f, 3.0f},   // both pinned: the second still moves
    };
    for (const auto& c : cases) {
        driven_.clear();
        MDF_tdst_PointDynamics* d = Points({{0, 0, 0}, {4, 0, 0}}, {c.a_flags, c.b_flags});
        Springs(d, {{0, 1, 3.0f}});
        d->ul_Passes = 1;
        MDF_PointDynamics_SolveSprings(d);
        EXPECT_FLOAT_EQ(At(0).x, c.a_x) << c.a_flags << c.b_flags;
        EXPECT_FLOAT_EQ(At(1).x, c.b_x) << c.a_flags << c.b_flags;
    }
}

TEST_F(PointDynamics, PlanesHoldPointsAboveThemWithFriction) {
    MDF_tdst_PointDynamics* d = Points({{0, 0, -0.5f}, {2, 0, 0}, {4, 0, -0.2f}});
    Planes(d, {{{0, 0, 1}, 0.0f}});
    d->f_SlidingFriction = 0.9f;
    d->f_RestingFriction = 0.25f;
    // Sliding along the plane, on it exactly, sinking straight down.
    d->dst_Points[0].st_Previous = {-1, 0, 0};
    d->dst_Points[1].st_Previous = {2, 0, 1};
    d->dst_Points[2].st_Previous = {4, 0, 0};
    MDF_PointDynamics_CollidePlanes(d);
    EXPECT_FLOAT_EQ(At(0).z, 0.0f);
    EXPECT_FLOAT_EQ(d->dst_Points[0].st_Previous.x, -0.9f);  // velocity 1 along x kept at 0.9
    EXPECT_FLOAT_EQ(At(1).z, 0.0f);                           // on the plane: untouched
    EXPECT_FLOAT_EQ(d->dst_Points[1].st_Previous.z, 1.0f);
    EXPECT_FLOAT_EQ(At(2).z, 0.0f);
    EXPECT_FLOAT_EQ(d->dst_Points[2].st_Previous.z, 0.0f);  // no sliding: resting friction of a null velocity
}

TEST_F(PointDynamics, APointWhoseObjectIsMissingIsLeftOut) {
    MDF_tdst_PointDynamics* d = Points({{0, 0, 5}, {1, 0, 5}});
    d->dst_Points[1].pst_Source = nullptr;  // names nothing
    Springs(d, {{0, 1, 0.5f}});
    d->st_Gravity = {0, 0, -10};
    TIM_gf_FrameTime = 0.02f;
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_LT(At(0).z, 5.0f);
    EXPECT_EQ(At(1).z, 5.0f);
    EXPECT_TRUE(std::isfinite(At(0).x));
}

TEST_F(PointDynamics, PointsLeaveTheCollisionObjectsOfFlaggedPartners) {
    enum Shape { kBox, kSphere, kCylinder, kFaces };
    const struct {
        Shape shape;
        V point;
        V expected;
        bool flagged;
    } cases[] = {
        {kBox, {3.8f, 0.1f, 0}, {4, 0.1f, 0}, true},           // the nearest face, +x
        {kBox, {2.5f, 0.1f, 0.3f}, {2, 0.1f, 0.3f}, true},     // -x
        {kBox, {3.1f, 0.1f, -0.7f}, {3.1f, 0.1f, -1}, true},   // -z
        {kSphere, {3.5f, 0, 0}, {4, 0, 0}, true},              // onto the surface
        {kCylinder, {3.9f, 0, 0}, {4, 0, 0}, true},            // out through the side
        {kCylinder, {3.1f, 0, 0.95f}, {3.1f, 0, 1}, true},     // up through the top
        {kCylinder, {3.1f, 0, -0.95f}, {3.1f, 0, -1}, true},   // down through the bottom
        {kFaces, {3, 0.5f, -0.1f}, {3, 0.5f, 0}, true},        // just under the floor
        {kFaces, {3, 0.5f, -0.3f}, {3, 0.5f, -0.3f}, true},    // too deep to be pushed
        {kSphere, {3.5f, 0, 0}, {3.5f, 0, 0}, false},          // a partner without flag 0x8000
    };
    float y = 0.0f;
    for (const auto& c : cases) {
        y += 10.0f;
        driven_.clear();
        const V at = {3, y, 0};
        OBJ_tdst_GameObject* other = nullptr;
        switch (c.shape) {
            case kBox: other = ShapeCob(at, COL_C_Cob_Box, {0, 0, 0}, 1.0f); break;
            case kSphere: other = ShapeCob(at, COL_C_Cob_Sphere, {0, 0, 0}, 1.0f); break;
            case kCylinder: other = ShapeCob(at, COL_C_Cob_Cylinder, {0, 0, 0}, 1.0f, 1.0f); break;
            case kFaces: other = Floor(at, 2.0f); break;
        }
        Collidable(other, c.flagged);
        MDF_tdst_PointDynamics* d = Points({{c.point.x, c.point.y + y, c.point.z}});
        d->dst_Points[0].st_Previous = At(0);
        MATH_InvertMatrix(&d->st_OwnerInverse, &owner_->pst_Matrices[0]);  // as the step does first
        const int contact = MDF_PointDynamics_CollideObject(d, other);
        EXPECT_EQ(contact, c.expected.x != c.point.x || c.expected.z != c.point.z) << c.shape << " " << c.point.x;
        ExpectNear(At(0), c.expected.x, c.expected.y + y, c.expected.z);
        OBJ_pst_GetCollision(owner_)->pst_Partners->ul_NbObjects = 0;
    }
}

TEST_F(PointDynamics, TheStepReportsThePartnerThatPushedAndSkipsTheOwner) {
    OBJ_tdst_GameObject* ball = ShapeCob({0, 0, 0}, COL_C_Cob_Sphere, {0, 0, 0}, 2.0f);
    Collidable(ball);
    // The owner among its own partners, and a free (tagged) entry, are skipped.
    COL_tdst_PartnerList* list = OBJ_pst_GetCollision(owner_)->pst_Partners;
    list->dpst_Object[list->ul_NbObjects++] = owner_;
    list->dpst_Object[list->ul_NbObjects++] =
        reinterpret_cast<OBJ_tdst_GameObject*>(reinterpret_cast<uintptr_t>(ball) | 1);
    MDF_tdst_PointDynamics* d = Points({{0, 0, 1}});
    d->st_Gravity = {0, 0, -10};
    TIM_gf_FrameTime = 0.02f;
    Step();
    EXPECT_EQ(MDF_PointDynamics_GetCollidedObject(owner_), ball);
    EXPECT_NEAR(At(0).z, 2.0f, 1e-5f);
    // Flag 0x4: no objects; the point falls into the ball.
    d->ul_Flags |= 0x4;
    At(0) = {0, 0, 1};
    d->dst_Points[0].st_Previous = At(0);
    Step();
    EXPECT_EQ(MDF_PointDynamics_GetCollidedObject(owner_), nullptr);
    EXPECT_LT(At(0).z, 1.0f);
}

}  // namespace
}  // namespace dyntest
