/*
 * Tests shadow records and a water surface built from tiles of height samples, together with the
 * objects that stir it. The shadow tests create modifiers on bare objects, call the submission or
 * the texture marking and read what it left behind. The water tests make a flat grid owner, whose
 * first Apply cuts the tiles, then add impacts and step frames, reading heights, velocities and
 * flags directly from the tiles. Impacts wait in a tile until an Apply in a new frame uses them
 * up. Time comes from globals, which the tests set before stepping.
 */
#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwater.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "ModifiersFixture.h"
#include "fixtures/RecordingDriver.h"
#include "PCShell/PCtimer.h"
#include "Source/ShadowMgr/ShadowMgr.h"

namespace mdftest {
namespace {

// ------------------------------------------------------------------ shadows

class ShadowModifier : public ModifiersTest {
protected:
    void TearDown() override {
        for (MDF_tdst_Modifier* m : made_) MDF_Delete(m);
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        ModifiersTest::TearDown();
    }
    OBJ_tdst_GameObject* Caster(uint32_t status) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2000);
        objects_.push_back(o);
        o->ul_StatusFlags = status;
        return o;
    }
    MDF_tdst_Modifier* Shadow(OBJ_tdst_GameObject* o, uint32_t flags) {
        MDF_tdst_Modifier* m = MDF_Create(o, MDF_C_Type_Shadow, nullptr);
        made_.push_back(m);
        static_cast<MDF_tdst_Shadow*>(m->p_Data)->ul_Flags = flags;
        return m;
    }
    std::vector<MDF_tdst_Modifier*> made_;
    std::vector<OBJ_tdst_GameObject*> objects_;
};

// Marking needs three things at once: Active set, Looked clear and bit 0x40000 in the record.
// 0x45184 is 0x5184 plus that bit, which is why the second row is marked and the last is not.
TEST_F(ShadowModifier, TheSubmissionMarksActiveOwnersThatAskForUpdates) {
    struct Case {
        uint32_t status, flags;
        uint8_t marked;
    } cases[] = {
        {OBJ_C_StatusFlag_Active, 0x40000, 1},
        {OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Visible, 0x45184, 1},
        {0, 0x40000, 0},                                                  // suspended
        {OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Looked, 0x40000, 0},  // flag 0x4
        {OBJ_C_StatusFlag_Active, 0x5184, 0},                             // no updates asked
    };
    std::vector<OBJ_tdst_GameObject*> owners;
    for (const Case& c : cases) {
        owners.push_back(Caster(c.status));
        Shadow(owners.back(), c.flags);
    }
    MDF_Shadow_SubmitAll();
    for (size_t i = 0; i < owners.size(); ++i) {
        const ShadowState* s = g_ShadowMgr.FindState(owners[i]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->uc_Clear, cases[i].marked) << i;
    }
}

TEST_F(ShadowModifier, TexturesAreMarkedAndTheColourWordDrawsTheMap) {
    MDF_tdst_Modifier* a = Shadow(Caster(OBJ_C_StatusFlag_Active), 0);
    MDF_tdst_Modifier* b = Shadow(Caster(OBJ_C_StatusFlag_Active), 0);
    static_cast<MDF_tdst_Shadow*>(a->p_Data)->l_Texture = 3;
    uint8_t table[8] = {};
    MDF_Shadow_MarkTextures(table);
    EXPECT_EQ(table[3], 1);
    EXPECT_EQ(std::count(table, table + 8, 1), 1) << "a record without a texture marks nothing";
    // The made-up index is taken back before the modifier is deleted at teardown.
    static_cast<MDF_tdst_Shadow*>(a->p_Data)->l_Texture = -1;
    static_cast<MDF_tdst_Shadow*>(b->p_Data)->ul_Param4 = 0xFF808080u;
    EXPECT_EQ(MDF_Shadow_GetColour(b->p_Data), 0xFF808080u);
    EXPECT_EQ(MDF_Shadow_GetColour(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(ModifierTypeTable[MDF_C_Type_Shadow].pfn_Apply, MDF_ApplyNone);
}

// ------------------------------------------------------------------ water

// An owner whose mesh is a grid of `across` x `down` cells of `size` units,
// its points row by row.
class Water : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        saved_delta_ = TIM_gull_FrameDelta;
        // In microseconds: 0.033334 s, the longest step the water takes, so a frame here is a full
        // step.
        TIM_gull_FrameDelta = 33334;
    }
    void TearDown() override {
        if (water) MDF_Delete(water);
        if (shown) OBJ_GameObject_Remove(shown, 0);
        TIM_gull_FrameDelta = saved_delta_;
        ModifiersTest::TearDown();
    }
    // The resolution and drop count must be changed before the first Apply, because that call cuts
    // the tiles. No drops means that only a test's own impacts disturb the surface. With shared_x
    // all points lie at x = 0.
    void Make(int across, int down, float size, int32_t resolution = 300, bool shared_x = false) {
        shown = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        shown->ul_StatusFlags |= OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Visible;
        const int n = (across + 1) * (down + 1);
        mesh = MESH_Create(n, 0, 1, 0);
        for (int r = 0; r <= down; ++r)
            for (int c = 0; c <= across; ++c)
                mesh->dst_Point[r * (across + 1) + c] = {shared_x ? 0.0f : c * size, r * size, 0.0f};
        shown->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&mesh->st_Header);
        water = MDF_Create(shown, MDF_C_Type_WaterRipples, nullptr);
        Data()->l_Resolution = resolution;
        Data()->l_Drops = 0;
        water->pst_Type->pfn_Apply(water, &mesh->st_Header);
    }
    MDF_tdst_WaterRipples* Data() { return static_cast<MDF_tdst_WaterRipples*>(water->p_Data); }
    MDF_tdst_WaterTile* Tile(int c, int r) { return MDF_WaterRipples_GetTile(Data(), c, r); }
    // BeginFrame opens a new frame for the water; an Apply without it counts as a repeat of the
    // same frame and does not step the surface again.
    void Frame() {
        MDF_WaterRipples_BeginFrame();
        water->pst_Type->pfn_Apply(water, &mesh->st_Header);
    }
    // The bytes are widened to int before they are multiplied, so 46 x 46 = 2116 does not wrap.
    // The sum covers the border samples too.
    static float SumOfHeights(MDF_tdst_WaterTile* t) {
        float s = 0;
        for (int i = 0; i < t->uc_Nx * t->uc_Ny; ++i) s += t->pf_Height[i];
        return s;
    }

    OBJ_tdst_GameObject* shown = nullptr;
    MeshRecord* mesh = nullptr;
    MDF_tdst_Modifier* water = nullptr;
    uint64_t saved_delta_ = 0;
};

TEST_F(Water, AGridIsCutIntoCalmTilesWhoseSamplesFollowTheCellSize) {
    Make(3, 2, 100.0f);
    ASSERT_EQ(Data()->l_Built, 1);
    EXPECT_EQ(Data()->l_TilesAcross, 3);
    EXPECT_EQ(Data()->l_TilesDown, 2);
    EXPECT_EQ(MDF_WaterRipples_FindSurface(shown), Data());
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            MDF_tdst_WaterTile* t = Tile(c, r);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->uc_Nx, 46);  // the low byte of 302
            EXPECT_EQ(t->uc_Ny, 46);
            EXPECT_EQ(t->ul_Flags, MDF_C_WaterCalm);
            EXPECT_EQ(t->x0, c * 100.0f);
            EXPECT_EQ(t->y1, (r + 1) * 100.0f);
            // The outer ring of samples has no mesh point: 46 - 2 = 44 a side, and 44 rows are
            // joined by 43 strips.
            EXPECT_EQ(t->pst_Mesh->l_NbPoints, 44 * 44);
            EXPECT_EQ(t->pst_Mesh->dst_Element[0].pst_Strip->l_NbStrips, 43);
        }
    }
    // 4096 samples at most: a cell of 100 at resolution 700 is cut down.
    MDF_Delete(water);
    water = nullptr;
    // Make overwrites both pointers, so the first surface and its owner must be gone before it
    // runs again.
    OBJ_GameObject_Remove(shown, 0);
    Make(1, 1, 100.0f, 700);
    // The product is bounded by 64 x 64, while at least 4 rows leave 2 inside the outer ring.
    EXPECT_LE(Tile(0, 0)->uc_Nx * Tile(0, 0)->uc_Ny, 4096);
    EXPECT_GE(Tile(0, 0)->uc_Ny, 4);
}

TEST_F(Water, AMeshWhoseFirstTwoPointsShareTheirXBuildsNoTile) {
    // Points 0 and 1 both lie at x = 0, which leaves no cell width to cut by. The result is zero
    // tiles, and asking for tile (0, 0) gives null.
    Make(2, 2, 10.0f, 300, true);
    EXPECT_EQ(Data()->l_TilesAcross, 0);
    EXPECT_EQ(Tile(0, 0), nullptr);
}

TEST_F(Water, AFrameOfATenthOfASecondStepsAThirtiethAndOnlyOnce) {
    Make(1, 1, 10.0f);
    // 0.1 s is about three times the longest step, so the step is cut to 0.033334 s.
    TIM_gull_FrameDelta = 100000;
    Frame();
    EXPECT_FLOAT_EQ(MDF_gf_WaterStep, 0.033334f);
    EXPECT_EQ(Data()->l_Updated, 1);
    TIM_gull_FrameDelta = 10000;
    water->pst_Type->pfn_Apply(water, &mesh->st_Header);  // the same frame: no second update
    EXPECT_FLOAT_EQ(MDF_gf_WaterStep, 0.033334f);
}

TEST_F(Water, ImpactsLandInTheirTileTwentyAtMostAndWakeIt) {
    Make(2, 1, 10.0f);
    std::vector<MATH_tdst_Vector> points;
    std::vector<float> strengths;
    for (int i = 0; i < 21; ++i) {
        // x runs from 1.0 to 9.0 in steps of 0.4, so all 21 points lie in the first tile (0 to 10)
        // and none coincides with another and merges.
        points.push_back({1.0f + 0.4f * static_cast<float>(i), 5.0f, 0.0f});
        strengths.push_back(0.5f);
    }
    points.push_back({15.0f, 5.0f, 0.0f});  // the second tile
    strengths.push_back(2.0f);
    points.push_back({15.0f, 5.0f, 3.0f});  // above the surface
    strengths.push_back(0.5f);
    MDF_WaterRipples_AddImpacts(nullptr, points.data(), strengths.data(), static_cast<uint32_t>(points.size()));
    EXPECT_EQ(Tile(0, 0)->uc_ImpactCount, 20);
    // The caller's strength array is written back: an accepted impact has 1000 added, 0.5 becoming
    // 1000.5, and a refused one is left as it was.
    EXPECT_FLOAT_EQ(strengths[19], 1000.5f);
    EXPECT_FLOAT_EQ(strengths[20], 0.5f) << "the 21st is dropped";
    EXPECT_FLOAT_EQ(Tile(0, 0)->aaf_Impacts[0][2], 0.5f * 0.8f);
    EXPECT_EQ(Tile(1, 0)->uc_ImpactCount, 1);
    EXPECT_FLOAT_EQ(Tile(1, 0)->aaf_Impacts[0][2], 0.8f) << "clamped to 1, times the impact factor";
    EXPECT_FLOAT_EQ(strengths[22], 0.5f);
    // Calm is cleared as soon as an impact is stored, before a frame runs.
    EXPECT_EQ(Tile(0, 0)->ul_Flags, 0u);
    // The same point again adds to the pending impact.
    MATH_tdst_Vector again = points[21];
    float s = -0.3f;
    MDF_WaterRipples_AddImpacts(nullptr, &again, &s, 1);
    EXPECT_EQ(Tile(1, 0)->uc_ImpactCount, 1);
    // The new strength is scaled first, -0.3 x 0.8 = -0.24, then added to the stored 0.8, and the
    // sum 0.56 is scaled once more to 0.448.
    EXPECT_FLOAT_EQ(Tile(1, 0)->aaf_Impacts[0][2], (0.8f - 0.24f) * 0.8f);

    Frame();
    EXPECT_EQ(Tile(0, 0)->uc_ImpactCount, 0);
    EXPECT_EQ(Tile(0, 0)->ul_Flags & MDF_C_WaterCalm, 0u);
    EXPECT_GT(Tile(0, 0)->f_ForcePeak, 0.0f);
}

TEST_F(Water, AnImpactOutsideTheTileInTheOwnersSpaceIsClampedIntoIt) {
    Make(1, 1, 10.0f);
    MDF_tdst_WaterTile* t = Tile(0, 0);
    // The entry is x, y and strength, written straight into the tile because AddImpacts places
    // points by their position and this one lies outside the 10 x 10 surface.
    t->aaf_Impacts[0][0] = -50.0f;
    t->aaf_Impacts[0][1] = 500.0f;
    t->aaf_Impacts[0][2] = 1.0f;
    t->uc_ImpactCount = 1;
    Frame();
    const int nx = t->uc_Nx;
    // Column 1 is the first interior column, and row ny - 3 lies just inside the last interior
    // row, ny - 2: the corner nearest to (-50, 500).
    EXPECT_GT(t->pf_Velocity[(t->uc_Ny - 3) * nx + 1], 0.0f) << "pushed at the nearest interior samples";
}

TEST_F(Water, RewindingPushesTheSurfaceTheOtherWay) {
    float sums[2] = {};
    // Pass 0 runs forward and pass 1 in a rewind, with the same surface, impact and step, so only
    // the direction of time differs.
    for (int rewinding = 0; rewinding < 2; ++rewinding) {
        if (water) MDF_Delete(water);
        if (shown) OBJ_GameObject_Remove(shown, 0);
        water = nullptr;
        shown = nullptr;
        using Mgr = EventTrackPlayerManager;
        Mgr::Destroy();
        if (rewinding) {
            Mgr::Create();
            OBJ_tdst_GameObject* tracked =
                OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_BaseObject);
            tracked->pst_Extended->uw_RecorderFlags = 0x100;
            Mgr::AddObject(tracked);
            Mgr::StartRecording();
            // Thirty updates of 20000 microseconds record 0.6 s, giving the rewind something to
            // run back through.
            for (int i = 0; i < 30; ++i) {
                TIM_gull_CurrentTime += 20000;
                TIM_gull_FrameDelta = 20000;
                Mgr::Update();
            }
            Mgr::StartRewind();
            ASSERT_TRUE(Mgr::IsRewinding());
            // Recording left the delta at 20000; the step has to equal that of the first pass for
            // the sums to compare.
            TIM_gull_FrameDelta = 33334;
            Make(1, 1, 10.0f);
            MATH_tdst_Vector p{5, 5, 0};
            float s = 0.5f;
            MDF_WaterRipples_AddImpacts(nullptr, &p, &s, 1);
            Frame();
            sums[1] = SumOfHeights(Tile(0, 0));
            MDF_Delete(water);
            water = nullptr;
            Mgr::Destroy();
            OBJ_GameObject_Remove(tracked, 0);
        } else {
            Make(1, 1, 10.0f);
            MATH_tdst_Vector p{5, 5, 0};
            float s = 0.5f;
            MDF_WaterRipples_AddImpacts(nullptr, &p, &s, 1);
            Frame();
            sums[0] = SumOfHeights(Tile(0, 0));
        }
    }
    EXPECT_GT(sums[0], 0.0f) << "a positive impact lifts the surface";
    EXPECT_FLOAT_EQ(sums[1], -sums[0]);
}

TEST_F(Water, CulledTilesRestAndCalmTilesStayAtZero) {
    Make(2, 1, 10.0f);
    Frame();
    EXPECT_EQ(SumOfHeights(Tile(0, 0)), 0.0f);
    EXPECT_NE(Tile(0, 0)->ul_Flags & MDF_C_WaterCalm, 0u) << "nothing wakes a calm tile without drops";
    MATH_tdst_Vector p{5, 5, 0};
    float s = 1.0f;
    // Wakes the tile, so that the Calm flag found after the culled frame was set by the culling.
    MDF_WaterRipples_AddImpacts(nullptr, &p, &s, 1);
    // Tiles are culled against the view of the display in use.
    testsupport::TestDisplay display;
    // The global points at a local display and must be cleared before that goes out of scope.
    CurrentDisplay = display.get();
    // The camera's view puts the water 100 behind it.
    MATH_tdst_Matrix& view = display->st_Camera.st_ViewMatrix;
    MATH_SetIdentityMatrix(&view);
    view.T = {0, 0, -100};
    view.ul_Type |= MATH_Ci_TypeTranslation;
    Frame();
    CurrentDisplay = nullptr;
    EXPECT_NE(Tile(0, 0)->ul_Flags & MDF_C_WaterCulled, 0u);
    EXPECT_NE(Tile(0, 0)->ul_Flags & MDF_C_WaterCalm, 0u) << "a culled tile is put to rest";
    EXPECT_EQ(SumOfHeights(Tile(0, 0)), 0.0f);
}

TEST_F(Water, WavesCrossIntoTheNeighbourTile) {
    Make(2, 1, 10.0f);
    // 0.1 short of the shared edge at x = 10, so the wave reaches the second tile within the ten
    // frames, a third of a second.
    MATH_tdst_Vector p{9.9f, 5, 0};
    float s = 1.0f;
    MDF_WaterRipples_AddImpacts(nullptr, &p, &s, 1);
    for (int i = 0; i < 10; ++i) Frame();
    MDF_tdst_WaterTile* right = Tile(1, 0);
    EXPECT_EQ(right->ul_Flags & MDF_C_WaterCalm, 0u) << "woken by its neighbour";
    EXPECT_NE(SumOfHeights(right), 0.0f);
    // Shared samples agree: the left tile's column nx - 2 is the right tile's column 1.
    MDF_tdst_WaterTile* left = Tile(0, 0);
    const int j = left->uc_Ny / 2;
    EXPECT_FLOAT_EQ(left->pf_Height[j * left->uc_Nx + left->uc_Nx - 2], right->pf_Height[j * right->uc_Nx + 1]);
}

TEST_F(Water, ADisturberStartsAtItsFirstDisplayThenHandsItsMotionOver) {
    Make(1, 1, 10.0f);
    OBJ_tdst_GameObject* crate = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    // Inside the tile and 1 below the surface, since points above it are refused.
    crate->pst_Matrices[0].T = {5, 5, -1};
    MDF_tdst_Modifier* m = MDF_Create(crate, MDF_C_Type_WaterDisturber, nullptr);
    EXPECT_EQ(m->ul_Flags, MDF_C_DisplayPass);
    auto* d = static_cast<MDF_tdst_WaterDisturber*>(m->p_Data);
    // Apply before any Unapply finds the disturber not started and hands nothing over; the Unapply
    // that follows sets up its one point.
    m->pst_Type->pfn_Apply(m, nullptr);
    m->pst_Type->pfn_Unapply(m, nullptr);
    EXPECT_EQ(Tile(0, 0)->uc_ImpactCount, 0) << "the first display hands nothing over";
    ASSERT_EQ(d->ul_Started, 1u);
    ASSERT_EQ(d->ul_PointCount, 1u);
    m->pst_Type->pfn_Apply(m, nullptr);  // from the origin: a motion of length sqrt(51)
    EXPECT_EQ(Tile(0, 0)->uc_ImpactCount, 1);
    // sqrt(5 x 5 + 5 x 5 + 1 x 1) is about 7.14; the added 1000 shows that the water took the
    // impact.
    EXPECT_FLOAT_EQ(d->pf_Strengths[0], std::sqrt(51.0f) + 1000.0f);
    m->pst_Type->pfn_Apply(m, nullptr);  // at rest: strength 0 at the same point
    EXPECT_FLOAT_EQ(d->pf_Strengths[0], 1000.0f);
    EXPECT_EQ(Tile(0, 0)->uc_ImpactCount, 1);

    // A random striker with period 0 strikes every frame that takes time.
    d->ul_RandomMode = 1;
    d->f_Period = 0.0f;
    const float saved = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 0.0f;
    d->pf_Strengths[0] = 7.0f;
    m->pst_Type->pfn_Apply(m, nullptr);
    EXPECT_EQ(d->pf_Strengths[0], 7.0f);
    TIM_gf_FrameTime = 0.02f;
    m->pst_Type->pfn_Apply(m, nullptr);
    // A random strength between -1 and 1, plus the 1000 of an accepted impact.
    EXPECT_GE(d->pf_Strengths[0], 999.0f);
    EXPECT_LE(d->pf_Strengths[0], 1001.0f);
    TIM_gf_FrameTime = saved;
    MDF_Delete(m);
    OBJ_GameObject_Remove(crate, 0);
}

}  // namespace
}  // namespace mdftest

namespace mdftest {
namespace {

// A body with a rotation record stirs the water from its reference point
// lowered along its most vertical axis by a reach taken from its inertia
// (sqrt(inverse mass x (the other two terms - that axis's term) x 1.5) / 2).
TEST_F(Water, ABodyWithARotationRecordStirsFromItsLoweredReferencePoint) {
    Make(1, 1, 10.0f);
    // Upright: sqrt(1 x (2 + 2 - 1) x 1.5) / 2 = 1.0607, so z goes from -1 to -2.0607. On its
    // side, along I: sqrt((2 + 1 - 2) x 1.5) / 2 = 0.6124. In the tie that reach is spread over
    // both parts of J, 0.6124 x 0.7071 = 0.4330 in x and in z. Bad inertia gives 1 + 1 - 10 = -8,
    // which has no real root.
    const struct Case {
        const char* what;
        MATH_tdst_Vector i, j, k, inertia, centre, expected;
    } cases[] = {
        {"upright: K down by 1.06", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 2, 1}, {0, 0, 0}, {5, 5, -2.0606602f}},
        {"off-centre reference", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 2, 1}, {0.5f, 0, 0}, {5.5f, 5, -2.0606602f}},
        // I points down: its coordinate grows, which lowers the point.
        {"on its side: I by 0.61", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {2, 2, 1}, {0, 0, 0}, {5, 5, -1.6123724f}},
        // J as vertical as I: J wins, and is lowered by 0.61 along itself.
        {"I and J tie: J", {0.70710678f, 0, 0.70710678f}, {-0.70710678f, 0, 0.70710678f}, {0, -1, 0}, {1, 1, 1},
         {0, 0, 0}, {5.4330127f, 5, -1.4330127f}},
        // Terms that break the triangle rule give no reach rather than NaN.
        {"bad inertia", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 10}, {0, 0, 0}, {5, 5, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* body = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Dyna);
        MATH_tdst_Matrix& M = body->pst_Matrices[0];
        MATH_SetIdentityMatrix(&M);
        MATH_SetRowI(&M, &c.i);
        MATH_SetRowJ(&M, &c.j);
        MATH_SetRowK(&M, &c.k);
        M.T = {5, 5, -1};
        M.ul_Type = MATH_Ci_TypeRotation | MATH_Ci_TypeTranslation;
        DYN_tdst_Dynamics* dyna = body->pst_Base->pst_Dyna;
        ASSERT_NE(dyna, nullptr);
        // Raising the Rigid flag through DYN_ChangeFlags is what provides pst_Rigid; without it
        // the inertia has nowhere to go.
        DYN_ChangeFlags(dyna, dyna->ul_DynFlags | DYN_C_Flag_Rigid, dyna->ul_DynFlags);
        ASSERT_NE(dyna->pst_Rigid, nullptr);
        dyna->f_InvMass = 1.0f;
        dyna->pst_Rigid->st_Inertia.Ix = c.inertia.x;
        dyna->pst_Rigid->st_Inertia.Jy = c.inertia.y;
        dyna->pst_Rigid->st_Inertia.Kz = c.inertia.z;
        dyna->pst_Rigid->st_CentreOfMass = c.centre;
        MDF_tdst_Modifier* m = MDF_Create(body, MDF_C_Type_WaterDisturber, nullptr);
        auto* d = static_cast<MDF_tdst_WaterDisturber*>(m->p_Data);
        // Unapply alone starts the disturber, so the next Apply already hands over a point.
        m->pst_Type->pfn_Unapply(m, nullptr);
        ASSERT_EQ(d->ul_PointCount, 1u);
        m->pst_Type->pfn_Apply(m, nullptr);
        EXPECT_NEAR(d->dst_Points[0].x, c.expected.x, 1e-5f);
        EXPECT_NEAR(d->dst_Points[0].y, c.expected.y, 1e-5f);
        EXPECT_NEAR(d->dst_Points[0].z, c.expected.z, 1e-5f);
        // Sinking by 0.5 counts five times over; rising does not.
        M.T.z -= 0.5f;
        m->pst_Type->pfn_Apply(m, nullptr);
        // Motion of 0.5, plus 5 x 0.5 for sinking, plus the 1000 mark gives 1003. The wider
        // tolerance is needed because floats near 1000 are about 0.00006 apart.
        EXPECT_NEAR(d->pf_Strengths[0], 0.5f + 2.5f + 1000.0f, 1e-3f);
        M.T.z += 0.5f;
        m->pst_Type->pfn_Apply(m, nullptr);
        EXPECT_NEAR(d->pf_Strengths[0], 0.5f + 1000.0f, 1e-3f);
        MDF_Delete(m);
        OBJ_GameObject_Remove(body, 0);
    }
}

}  // namespace
}  // namespace mdftest
