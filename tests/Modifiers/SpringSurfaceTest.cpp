// The spring surface: a line of five points along the owner's X axis, 1
// apart, fixed at both ends; its contacts from the collision reports, the
// drawn and collision meshes and the movable line events that follow it,
// and the rewind.
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "Dynamics/DynamicsFixture.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Modifiers/SoundOn.h"
#include "fixtures/RecordingDriver.h"

namespace dyntest {
namespace {

class SpringSurfaces : public DynamicsTest {
protected:
    void SetUp() override {
        DynamicsTest::SetUp();
        RUXA_gb_SoundOn = 0;
        WindList_Free();
        WindList_Create();
        TIM_gf_FrameTime = 1.0f / 30.0f;
    }
    void TearDown() override {
        WindList_Free();
        DynamicsTest::TearDown();
    }
    // The surface on `owner` with points at x = 0 .. n - 1.
    MDF_tdst_SpringSurface* Surface(OBJ_tdst_GameObject* owner, uint32_t n = 5) {
        owner_ = owner;
        m_ = MDF_Create(owner, MDF_C_Type_SpringSurface, nullptr);
        owner->pst_Extended->pst_Modifiers = m_;
        auto* d = static_cast<MDF_tdst_SpringSurface*>(m_->p_Data);
        d->ul_Flags = 0;  // along X
        d->ul_PointCount = n;
        d->f_SegmentLength = 1.0f;
        for (MATH_tdst_Vector** a : {&d->dst_Rest, &d->dst_Positions, &d->dst_Previous, &d->dst_Displacements,
                                     &d->dst_Accelerations})
            *a = OBJ_NewArray<MATH_tdst_Vector>(n);
        for (uint32_t i = 0; i < n; ++i) d->dst_Rest[i] = {static_cast<float>(i), 0, 0};
        MDF_ReinitChain(owner);
        return d;
    }
    static void Weights(uint32_t* count, MDF_tdst_SpringSurfaceWeight** out,
                        std::vector<MDF_tdst_SpringSurfaceWeight> weights) {
        *count = static_cast<uint32_t>(weights.size());
        *out = OBJ_NewArray<MDF_tdst_SpringSurfaceWeight>(weights.size());
        for (size_t i = 0; i < weights.size(); ++i) (*out)[i] = weights[i];
    }
    // A report of a resting contact between the object and the owner.
    void Report(OBJ_tdst_GameObject* o, uint32_t flags = COL_C_Report_Ground) {
        COL_tdst_Report& r = world_->pst_Reports[world_->ul_NbReports++];
        r = {};
        r.pst_A = o;
        r.pst_B = owner_;
        r.ul_Flags = flags;
    }
    void Draw(void* geometry = nullptr) { MDF_SpringSurface_Apply(m_, geometry); }

    OBJ_tdst_GameObject* owner_ = nullptr;
    MDF_tdst_Modifier* m_ = nullptr;
};

TEST_F(SpringSurfaces, LocatesPointsStrictlyInsideTheLineAlongItsAxis) {
    MDF_tdst_SpringSurface* d = Surface(Object(0, {0, 0, 0}));
    const struct {
        uint32_t flags;
        V p;
        uint32_t index;
        float t;
    } cases[] = {
        {0, {0.5f, 7, 7}, 0, 0.5f},
        {0, {2.25f, 0, -3}, 2, 0.25f},
        {0, {3.0f, 0, 0}, 3, 0.0f},
        {0, {0.0f, 0, 0}, 5, 0},  // on the first point: not found
        {0, {4.0f, 0, 0}, 5, 0},  // on the last
        {0, {-1.0f, 0, 0}, 5, 0},
        {0x2, {7, 1.5f, 0}, 1, 0.5f},  // along Y
    };
    for (const auto& c : cases) {
        d->ul_Flags = c.flags;
        for (uint32_t i = 0; i < 5; ++i) {
            const float a = static_cast<float>(i);
            d->dst_Positions[i] = c.flags ? V{0, a, 0} : V{a, 0, 0};
        }
        float t = -1.0f;
        EXPECT_EQ(MDF_SpringSurface_Locate(d, &c.p, &t), c.index) << c.p.x << " " << c.p.y;
        if (c.index < 5) {
            EXPECT_FLOAT_EQ(t, c.t) << c.p.x;
        }
    }
}

TEST_F(SpringSurfaces, ASixthContactOrARepeatedOneIsIgnored) {
    MDF_tdst_SpringSurface* d = Surface(Object(0, {0, 0, 0}));
    std::vector<OBJ_tdst_GameObject*> riders;
    for (int i = 0; i < 6; ++i) riders.push_back(Object(0, {1, 0, 1}));
    MDF_SpringSurface_AddContact(d, riders[0]);
    MDF_SpringSurface_AddContact(d, riders[0]);
    for (int i = 1; i < 6; ++i) MDF_SpringSurface_AddContact(d, riders[i]);
    EXPECT_EQ(d->ul_ContactCount, 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d->apst_Contacts[i], riders[i]);
    EXPECT_EQ(MDF_SpringSurface_FindData(owner_), d);
    EXPECT_EQ(MDF_SpringSurface_FindData(riders[0]), nullptr);
}

TEST_F(SpringSurfaces, TheEndsHoldAndTheInnerPointsSagUnderGravity) {
    const struct {
        uint32_t n;
    } cases[] = {{3}, {5}};
    for (const auto& c : cases) {
        MDF_tdst_SpringSurface* d = Surface(Object(0, {0, 0, 0}), c.n);
        d->f_SegmentLength = 1.05f;  // slack, so the middle can sag
        for (int frame = 0; frame < 30; ++frame) Draw();
        EXPECT_EQ(d->dst_Positions[0].z, 0.0f) << c.n;
        EXPECT_EQ(d->dst_Positions[c.n - 1].z, 0.0f) << c.n;
        EXPECT_EQ(d->dst_Positions[c.n - 1].x, static_cast<float>(c.n - 1)) << c.n;
        EXPECT_LT(d->dst_Positions[c.n / 2].z, -0.05f) << c.n;
        // The displacement leaves out the axis component.
        EXPECT_EQ(d->dst_Displacements[c.n / 2].x, 0.0f) << c.n;
        EXPECT_FLOAT_EQ(d->dst_Displacements[c.n / 2].z, d->dst_Positions[c.n / 2].z) << c.n;
        for (uint32_t i = 0; i < c.n; ++i) ASSERT_TRUE(std::isfinite(d->dst_Positions[i].z));
    }
}

TEST_F(SpringSurfaces, RidersPressTheLineRideItAndSoundOnceWhenTheyArrive) {
    mdftest::SoundOn sound({MDF_C_SpringSurfaceSoundContact});
    ASSERT_TRUE(sound.Started());
    MDF_tdst_SpringSurface* d = Surface(Object(0, {0, 0, 0}));
    d->f_SegmentLength = 1.05f;
    OBJ_tdst_GameObject* rider = Object(0, {2.5f, 0, 0.5f});
    OBJ_tdst_GameObject* on_end = Object(0, {0.0f, 0, 0.5f});    // above the first point
    OBJ_tdst_GameObject* ignored = Object(0, {1.5f, 0, 0.5f});   // its report is superseded
    Report(rider);
    Report(on_end);
    Report(ignored, COL_C_Report_Ground | COL_C_Report_Superseded);
    Draw();
    // Pushed down at points 2 and 3, shared by where it is between them,
    // for the next step.
    float t = 0.0f;
    ASSERT_EQ(MDF_SpringSurface_Locate(d, &Pos(rider), &t), 2u);
    EXPECT_NEAR(t, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(d->dst_Accelerations[2].z, -(1.0f - t) * 60.0f);
    EXPECT_FLOAT_EQ(d->dst_Accelerations[3].z, -t * 60.0f);
    EXPECT_EQ(d->dst_Accelerations[1].z, 0.0f);
    EXPECT_EQ(ruxa::EffectLogCount(), 1u);  // one newcomer on the line
    EXPECT_EQ(d->ul_PreviousCount, 2u);
    EXPECT_EQ(d->ul_ContactCount, 0u);
    const float rider_z = Pos(rider).z;
    for (int frame = 0; frame < 10; ++frame) Draw();
    // The rider went down with the line, along Z only; the others stayed.
    EXPECT_LT(Pos(rider).z, rider_z - 0.01f);
    EXPECT_EQ(Pos(rider).x, 2.5f);
    EXPECT_EQ(Pos(on_end).z, 0.5f);
    EXPECT_EQ(Pos(ignored).z, 0.5f);
    EXPECT_EQ(ruxa::EffectLogCount(), 1u);  // staying in contact plays nothing more
    // Leaving and coming back sounds again.
    world_->ul_NbReports = 0;
    Draw();
    Report(rider);
    Draw();
    EXPECT_EQ(ruxa::EffectLogCount(), 2u);
}

TEST_F(SpringSurfaces, DuringARewindTheLineHoldsStillAndTheFirstDrawAfterReversesIt) {
    MDF_tdst_SpringSurface* d = Surface(Object(0, {0, 0, 0}));
    d->f_SegmentLength = 1.05f;
    for (int frame = 0; frame < 5; ++frame) Draw();
    ASSERT_TRUE(EventTrackPlayerManager::Create());
    EventTrackPlayerManager_gpst->ul_State = 3;
    const V held = d->dst_Positions[2];
    Draw();
    Draw();
    EXPECT_EQ(d->dst_Positions[2].z, held.z);
    EXPECT_EQ(d->dst_Previous[2].z, held.z);  // no velocity left
    EXPECT_NE(d->ul_Flags & 0x4, 0u);
    EventTrackPlayerManager_gpst->ul_State = 0;
    Draw();
    // One step taken, then turned round: back where it was, moving up.
    EXPECT_EQ(d->ul_Flags & 0x4, 0u);
    EXPECT_FLOAT_EQ(d->dst_Positions[2].z, held.z);
    EXPECT_LT(d->dst_Previous[2].z, held.z);
    EventTrackPlayerManager::Destroy();
}

TEST_F(SpringSurfaces, MeshCollisionPointsAndMovableLineEventsFollowTheLine) {
    // The owner's collision mesh: a strip over the line, four points.
    OBJ_tdst_GameObject* owner =
        Triangles({0, 0, 0}, {{0, -1, 0}, {2, -1, 0}, {2, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    MDF_tdst_SpringSurface* d = Surface(owner);
    // More weights than points: the extra ones name nothing and are not used.
    Weights(&d->ul_CollisionWeightCount, &d->dst_CollisionWeights,
            {{0, 0.0f}, {2, 0.0f}, {1, 0.5f}, {0, 0.0f}, {2, 0.0f}, {2, 0.0f}});
    Weights(&d->ul_MeshWeightCount, &d->dst_MeshWeights, {{2, 0.0f}, {1, 0.5f}, {4, 0.0f}});
    COL_tdst_Cob* cob = OBJ_pst_GetCollision(owner)->pst_CobSet->dpst_Cob[0];
    auto* list = OBJ_New<LineEvt_tdst_List>();
    list->dpst_Events = OBJ_NewArray<LineEvt*>(2);
    auto* movable = new (OBJ_p_Alloc(sizeof(LineEvtMovable))) LineEvtMovable;
    movable->st_Start = movable->st_SavedStart = {1.5f, 0, 0};
    movable->st_End = movable->st_SavedEnd = {5, 0, 0};  // past the line
    auto* plain = new (OBJ_p_Alloc(sizeof(LineEvt))) LineEvt;
    plain->st_Start = {2.5f, 0, 0};
    plain->st_End = {3.5f, 0, 0};
    list->dpst_Events[list->ul_Count++] = movable;
    list->dpst_Events[list->ul_Count++] = plain;
    cob->pst_LineEvents = list;
    // Three drawn vertices; the third weight names the last point, which has
    // no successor, and moves nothing.
    testsupport::TestDisplay display;
    CurrentDisplay = display.get();
    CurrentDisplay->ul_DisplayFlags &= ~0x400u;
    MeshRecord* mesh = MESH_Create(3, 0, 0, 0);
    for (int i = 0; i < 3; ++i) mesh->dst_Point[i] = {static_cast<float>(i), 0, 0};
    d->f_SegmentLength = 1.05f;
    for (int frame = 0; frame < 10; ++frame) {
        CurrentDisplay->ul_DisplayFlags &= ~0x400u;
        Draw(mesh);
    }
    const COL_tdst_CobGeometry* g = COL_pst_Geometry(cob);
    ASSERT_NE(g->dst_RestPoint, nullptr);
    const float sag2 = d->dst_Displacements[2].z, sag12 = 0.5f * (d->dst_Displacements[1].z + sag2);
    ASSERT_LT(sag2, -0.01f);
    ExpectNear(g->dst_Point[0], 0, -1, 0);  // weight at the fixed end
    ExpectNear(g->dst_Point[1], 2, -1, sag2);
    ExpectNear(g->dst_Point[2], 2, 1, sag12);
    ExpectNear(g->dst_Point[3], 0, 1, 0);
    ExpectNear(g->dst_RestPoint[1], 2, -1, 0);  // the rest copy stays
    // The movable start sits where the line is now under it.
    float t = 0.0f;
    const V start = {1.5f, 0, 0};
    const uint32_t k = MDF_SpringSurface_Locate(d, &start, &t);
    ASSERT_EQ(k, 1u);
    const float under = d->dst_Displacements[1].z + t * (sag2 - d->dst_Displacements[1].z);
    ExpectNear(*movable->GetPoint(0), 1.5f, 0, under);
    ExpectNear(*movable->GetPoint(1), 5, 0, 0);
    ExpectNear(*plain->GetPoint(0), 2.5f, 0, 0);  // plain events stay put
    const MATH_tdst_Vector* drawn = CurrentDisplay->pst_CurrentPoints;
    ASSERT_NE(drawn, nullptr);
    ExpectNear(drawn[0], 0, 0, sag2);
    ExpectNear(drawn[1], 1, 0, sag12);
    ExpectNear(drawn[2], 2, 0, 0);
    ExpectNear(mesh->dst_Point[1], 1, 0, 0);  // the mesh itself is untouched
    CurrentDisplay = nullptr;
    MESH_Release(&mesh->st_Header);
}

TEST_F(SpringSurfaces, ReinitPutsTheLineAtRestAndMarksTheOwner) {
    MDF_tdst_SpringSurface* d = Surface(Object(0, {0, 0, 0}));
    for (int frame = 0; frame < 5; ++frame) Draw();
    d->ul_ContactCount = 3;
    d->ul_Flags |= 0x4;
    owner_->pst_Extended->uw_CustomFlags = owner_->pst_Extended->uw_CustomFlagsLoaded = 0;
    MDF_ReinitChain(owner_);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(d->dst_Positions[i].z, 0.0f);
        EXPECT_EQ(d->dst_Previous[i].z, 0.0f);
    }
    EXPECT_EQ(d->ul_ContactCount, 0u);
    EXPECT_EQ(d->ul_Flags & 0x4, 0u);
    EXPECT_FLOAT_EQ(d->f_Smoothing, 0.05f);
    EXPECT_FLOAT_EQ(d->f_SmoothedStep, 0.033333335f);
    EXPECT_EQ(owner_->pst_Extended->uw_CustomFlags & 0x4, 0x4);
    EXPECT_EQ(owner_->pst_Extended->uw_CustomFlagsLoaded & 0x4, 0x4);
}

}  // namespace
}  // namespace dyntest
