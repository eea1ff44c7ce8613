// The narrow phase: which zones and cobs meet, the flag words of shape cobs,
// culling, static against swept spheres, the player's small zones, and
// material and zone flags.

#include "DynamicsFixture.h"
#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace dyntest {
namespace {

// Sets a mover with one spherical zone against an object that carries cobs, runs the narrow phase
// on that pair, and reads the reports it leaves in the world. The step from the zone's previous
// matrix to its present place counts as its movement, which decides culling and, with active
// dynamics, the sweep. Tests therefore write pst_PreviousMatrix after making the mover and before
// calling Narrow. Reports are kept in the world between calls, so the looping tests call
// ResetReports for each case; a leftover report would look like a hit.
class NarrowPhase : public DynamicsTest {
protected:
    void SetUp() override {
        DynamicsTest::SetUp();
        ResetReports();
    }
    uint32_t Count() const { return world_->ul_NbReports; }
};

TEST_F(NarrowPhase, OnlyActiveCollidingZonesTakePart) {
    struct Case {
        const char* name;
        uint8_t zone_flags;
        bool mapped;
        uint16_t active;
        bool reported;
    } cases[] = {
        {"active and colliding", COL_C_Zone_Collides, true, 0xFFFF, true},
        {"no ZDE number names it", COL_C_Zone_Collides, false, 0xFFFF, false},
        {"its ZDE bit is clear", COL_C_Zone_Collides, true, 0xFFFE, false},
        {"it does not collide", 0, true, 0xFFFF, false},
    };
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetReports();
        // The zone reaches 0.2 below the floor's plane in each case (height 0.3, radius 0.5), so a
        // missing report can only come from the flags and masks.
        OBJ_tdst_GameObject* a = Mover({0, 0, 0.3f}, {{{0, 0, 0}, 0.5f, c.zone_flags}}, false);
        // 0xFF in the table means that ZDE number 0 names no zone.
        if (!c.mapped) Zones(a)->pst_Definition->puc_ZdeToZone[0] = 0xFF;
        // Bit n of the mask stands for ZDE number n; 0xFFFE clears bit 0 alone, the one this zone
        // hangs on.
        Zones(a)->uw_ActiveMask = c.active;
        Narrow(a, floor);
        EXPECT_EQ(Count() > 0, c.reported);
    }
}

TEST_F(NarrowPhase, ShapeCobsGiveTheirFlagWords) {
    struct Case {
        uint8_t kind;
        V zone_at;
        uint32_t flags;
    } cases[] = {
        {COL_C_Cob_Sphere, {0, 0, 1.3f}, 0x120},
        {COL_C_Cob_Box, {0, 0, 1.3f}, 0x220},
        {COL_C_Cob_Cylinder, {1.3f, 0, 0}, 0x420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ResetReports();
        OBJ_tdst_GameObject* b = ShapeCob({0, 0, 0}, c.kind, {0, 0, 0}, 1.0f, 1.0f);
        OBJ_tdst_GameObject* a = Mover(c.zone_at, {{{0, 0, 0}, 0.5f}}, false);
        Narrow(a, b);
        ASSERT_EQ(Count(), 1u);
        const COL_tdst_Report& r = world_->pst_Reports[0];
        // The mask keeps the three shape bits (0x100 sphere, 0x200 box, 0x400 cylinder) along with
        // 0x20 and 0x10. The test thus also demands that the bits of the other two shapes and 0x10
        // are clear.
        EXPECT_EQ(r.ul_Flags & 0x730, c.flags);
        // A shape cob has no triangles or elements, and -1 says so; code that indexes with these
        // fields has to check for it.
        EXPECT_EQ(r.l_Triangle, -1);
        EXPECT_EQ(r.l_Element, -1);
        EXPECT_GT(MATH_fNormVector(&r.st_Push), 0.1f);
    }
}

TEST_F(NarrowPhase, MovingAwayFromAFaceIsCulledUnlessTheCobSaysNot) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 2.0f);
    for (bool no_culling : {false, true}) {
        SCOPED_TRACE(no_culling);
        ResetReports();
        OBJ_tdst_GameObject* a = Mover({0, 0, 0.3f}, {{{0, 0, 0}, 0.5f}});
        // From 0.25 to 0.3 the zone moves along the face's normal, yet it still overlaps the
        // floor, so only culling can drop the contact.
        Zones(a)->pst_PreviousMatrix->T = {0, 0, 0.25f};  // rising
        // Bit 0x04 of the cob's flags turns the culling off for that cob.
        OBJ_pst_GetCollision(floor)->pst_CobSet->dpst_Cob[0]->uc_Flags = no_culling ? 0x04 : 0;
        Narrow(a, floor);
        EXPECT_EQ(Count() > 0, no_culling);
    }
}

TEST_F(NarrowPhase, AWallOfAnUprightObjectIsCulledOnlyWhenLeftHorizontally) {
    // A wall at x = 0 facing +x.
    OBJ_tdst_GameObject* wall =
        Triangles({0, 0, 0}, {{0, -2, -2}, {0, 2, -2}, {0, 2, 2}, {0, -2, 2}}, {{0, 1, 2}, {0, 2, 3}});
    // The cases below depend on which way the wall faces, so the winding of its triangles is
    // checked first.
    ASSERT_GT(COL_pst_Geometry(OBJ_pst_GetCollision(wall)->pst_CobSet->dpst_Cob[0])->dst_FaceNormal[0].x, 0.9f);
    struct Case {
        V before;
        bool reported;
    } cases[] = {
        {{0.3f, 0, -0.1f}, true},   // rising along the wall, not leaving it
        {{0.25f, 0, 0.3f}, false},  // leaving it horizontally
        {{0.35f, 0, 0.3f}, true},   // coming at it
    };
    for (const Case& c : cases) {
        ResetReports();
        OBJ_tdst_GameObject* a = Mover({0.3f, 0, 0}, {{{0, 0, 0}, 0.5f}});
        // The mover ends at x = 0.3, within its radius of the wall, in each case. The movement in
        // x decides: 0 and -0.05 are reported, +0.05 is culled. The last two cases fall by the
        // same 0.3, so the vertical part makes no difference.
        Zones(a)->pst_PreviousMatrix->T = c.before;
        Narrow(a, wall);
        EXPECT_EQ(Count() > 0, c.reported) << c.before.x << " " << c.before.z;
    }
}

TEST_F(NarrowPhase, OnlyActiveDynamicsSweepTheirZone) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 2.0f);
    for (bool dynamics : {false, true}) {
        SCOPED_TRACE(dynamics);
        ResetReports();
        // Fell from 2 to -1 through the floor in one frame.
        OBJ_tdst_GameObject* a = Mover({0, 0, -1}, {{{0, 0, 0}, 0.5f}}, dynamics);
        Zones(a)->pst_PreviousMatrix->T = {0, 0, 2};
        Narrow(a, floor);
        if (!dynamics) {
            EXPECT_EQ(Count(), 0u);
            continue;
        }
        // Must stop the test when there is no report, because the next line reads the first one.
        ASSERT_GE(Count(), 1u);
        const COL_tdst_Report& r = world_->pst_Reports[0];
        EXPECT_EQ(r.ul_Flags & COL_C_Report_Swept, COL_C_Report_Swept);
        EXPECT_EQ(r.ul_Flags & COL_C_Report_Ground, COL_C_Report_Ground);
        // The centre lies 1 below the plane, so the push has to be at least about that long to
        // bring it back.
        EXPECT_GT(r.st_Push.z, 0.99f);  // back above the floor's plane
    }
}

TEST_F(NarrowPhase, ThePlayersSmallZonesSlideOffFlatEdges) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 1.0f);
    struct Case {
        const char* name;
        bool player;
        float radius;
        V before;
        bool reported;
    } cases[] = {
        {"another object", false, 0.3f, {1.2f, 0, 0.1f}, true},
        {"the player, small zone", true, 0.3f, {1.2f, 0, 0.1f}, false},
        {"the player, large zone", true, 0.45f, {1.2f, 0, 0.1f}, true},
        {"came from behind the face", false, 0.3f, {1.2f, 0, -0.1f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetReports();
        // The floor ends at x = 1, so its nearest point is the edge, sqrt(0.2 x 0.2 + 0.1 x 0.1) =
        // 0.224 away. Both radii, 0.3 and 0.45, reach it, so distance alone rules out no case.
        OBJ_tdst_GameObject* a = Mover({1.2f, 0, 0.1f}, {{{0, 0, 0}, c.radius}}, false);
        Zones(a)->pst_PreviousMatrix->T = c.before;
        // This global tells the narrow phase who the player is; with null, the same mover counts
        // as any other object.
        AI_gpst_MainActors[0] = c.player ? a : nullptr;
        Narrow(a, floor);
        EXPECT_EQ(Count() > 0, c.reported);
        if (Count()) {
            // The contact has to be marked as one with an edge, since the centre lies outside the
            // face.
            EXPECT_NE(world_->pst_Reports[0].ul_Flags & COL_C_Report_Edges, 0u);
        }
    }
    // The global outlives the test and would otherwise keep pointing at its last mover.
    AI_gpst_MainActors[0] = nullptr;
}

TEST_F(NarrowPhase, ATriangleInTwoEnteredCellsIsTestedTwice) {
    // 128 triangles over 16 x 16: split into cells; a large triangle crosses
    // cell borders.
    OBJ_tdst_GameObject* floor = GridFloor({0, 0, 0}, 8.0f, 8, true);
    const COL_tdst_CobGeometry* g = COL_pst_Geometry(OBJ_pst_GetCollision(floor)->pst_CobSet->dpst_Cob[0]);
    ASSERT_NE(g->pst_Cells, nullptr);
    ASSERT_GT(g->pst_Cells->l_NbCells, 1);
    // Find a triangle listed in two cells and a point of it near both.
    V at{};
    // 0xFFFF stands for not found; the loops below run until it is replaced.
    uint16_t triangle = 0xFFFF;
    uint32_t listing = 0;
    for (int32_t c = 0; c < g->pst_Cells->l_NbCells && triangle == 0xFFFF; ++c) {
        const COL_tdst_Cell& cell = g->pst_Cells->dst_Cell[c];
        for (int32_t d = c + 1; d < g->pst_Cells->l_NbCells && triangle == 0xFFFF; ++d) {
            const COL_tdst_Cell& other = g->pst_Cells->dst_Cell[d];
            // Cells side by side along x.
            if (cell.st_Min.y != other.st_Min.y) continue;
            float border;
            // Neighbours are recognised by exactly equal border values. Either cell of the pair
            // may be the left one, hence the two tests.
            if (cell.st_Max.x == other.st_Min.x)
                border = cell.st_Max.x;
            else if (other.st_Max.x == cell.st_Min.x)
                border = cell.st_Min.x;
            else
                continue;
            const V point = {border, (cell.st_Min.y + cell.st_Max.y) / 2 + 0.3f, 0.3f};
            for (uint32_t t = 0; t < g->l_NbFaces && triangle == 0xFFFF; ++t) {
                const COL_tdst_CobTriangle& tri = g->dst_Element[0].dst_Triangle[t];
                V flat = point;
                // The floor lies in the plane z = 0, so the point is dropped onto it for the
                // inside test.
                flat.z = 0;
                uint8_t edge;
                if (!INT_PointInTriangle(&flat, &g->dst_Point[tri.auw_Point[0]], &g->dst_Point[tri.auw_Point[1]],
                                         &g->dst_Point[tri.auw_Point[2]], &g->dst_FaceNormal[t], &edge))
                    continue;
                triangle = static_cast<uint16_t>(t);
                at = point;
            }
        }
    }
    ASSERT_NE(triangle, 0xFFFF);
    at.z = 0.05f;
    for (int32_t c = 0; c < g->pst_Cells->l_NbCells; ++c) {
        const COL_tdst_Cell& cell = g->pst_Cells->dst_Cell[c];
        // Counts over the cells that the zone's sphere enters, with the same centre and radius as
        // the mover below. Listings in cells it does not enter must not raise the expected number.
        if (!INT_SphereAABBoxOverlap(&at, 0.1f, &cell.st_Min, &cell.st_Max)) continue;
        for (int32_t l = 0; l < cell.l_NbLists; ++l)
            for (uint32_t k = 0; k < cell.dst_List[l].uw_NbTriangles; ++k)
                listing += cell.dst_List[l].puw_Triangle[k] == triangle;
    }
    // Without a second listing the final comparison would hold even if duplicates were removed.
    ASSERT_GE(listing, 2u);
    // A small zone on that triangle touches it alone.
    OBJ_tdst_GameObject* a = Mover(at, {{{0, 0, 0}, 0.1f}}, false);
    Narrow(a, floor);
    uint32_t of_triangle = 0;
    for (uint32_t i = 0; i < Count(); ++i) of_triangle += world_->pst_Reports[i].l_Triangle == triangle;
    // The triangle is reported once per listing in an entered cell. Code that reads the reports
    // must expect the same triangle more than once.
    EXPECT_EQ(of_triangle, listing);
}

TEST_F(NarrowPhase, MaterialAndZoneFlagsChooseWhatMeets) {
    struct Case {
        const char* name;
        uint32_t material_flags;
        uint8_t cob_flags;
        uint8_t zone_flags;
        bool reported;
    } cases[] = {
        {"plain", 0, 0, COL_C_Zone_Collides, true},
        {"a zone-only face", 0x200000, 0, COL_C_Zone_Collides, false},
        {"a zone-only face and a zone that meets it", 0x200000, 0, COL_C_Zone_Collides | COL_C_Zone_MeetsFlagged, true},
        {"a flagged cob and a zone ignoring them", 0, COL_C_CobFlag_IgnoredByFlaggedZones,
         COL_C_Zone_Collides | COL_C_Zone_IgnoresFlaggedCobs, false},
        {"a flagged cob and a plain zone", 0, COL_C_CobFlag_IgnoredByFlaggedZones, COL_C_Zone_Collides, true},
    };
    // Each case runs on a floor with cells and on one without, so the flags must have the same
    // effect either way; the ASSERT below confirms which kind was built.
    for (bool cells : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (cells ? " (cells)" : ""));
            ResetReports();
            OBJ_tdst_GameObject* floor = GridFloor({0, 0, 0}, 4.0f, 8, cells);
            ASSERT_EQ(COL_pst_Geometry(OBJ_pst_GetCollision(floor)->pst_CobSet->dpst_Cob[0])->pst_Cells != nullptr, cells);
            COL_tdst_Cob* cob = OBJ_pst_GetCollision(floor)->pst_CobSet->dpst_Cob[0];
            GiveMaterials(cob, {{1, c.material_flags}});
            // The flag is added with OR so that the bits the cob already has stay set.
            cob->uc_Flags |= c.cob_flags;
            // The zone dips 0.1 below the floor and moves nowhere near an outer edge, so the flags
            // alone decide the outcome.
            OBJ_tdst_GameObject* a = Mover({0.25f, 0.75f, 0.1f}, {{{0, 0, 0}, 0.2f, c.zone_flags}}, false);
            Narrow(a, floor);
            EXPECT_EQ(Count() > 0, c.reported);
            if (Count()) {
                ASSERT_NE(world_->pst_Reports[0].pst_Material, nullptr);
                // A report carries the material of the face that was hit, so its flags can be read
                // from there.
                EXPECT_EQ(world_->pst_Reports[0].pst_Material->ul_Flags, c.material_flags);
            }
        }
    }
}

}  // namespace
}  // namespace dyntest
