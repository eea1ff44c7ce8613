// The zone pass (probe zones that snap to what they meet) and the zone accessors.

#include <bit>

#include "Dynamics/DynamicsFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLzone.h"

namespace dyntest {
namespace {

class ZonePass : public DynamicsTest {
protected:
    // A prober at a position with one sphere zone (or a box zone), probing
    // along the direction over the length, whose partners are the objects given.
    OBJ_tdst_GameObject* Prober(V at, V dir, float length, std::vector<OBJ_tdst_GameObject*> partners,
                                uint8_t shape = COL_C_Shape_Sphere) {
        ZoneSpec z{{0, 0, 0}, 0.5f};
        z.shape = shape;
        OBJ_tdst_GameObject* o = Mover(at, {z});
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
        Dyn(o)->ul_DynFlags |= DYN_C_Flag_Probe;
        Dyn(o)->st_ProbeDir = dir;
        Dyn(o)->f_ProbeLength = length;
        COL_tdst_PartnerList* list = OBJ_pst_GetCollision(o)->pst_Partners;
        for (OBJ_tdst_GameObject* p : partners) {
            p->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
            list->dpst_Object[list->ul_NbObjects++] = p;
        }
        return o;
    }
    // A wall in the plane x = at.x facing -x.
    OBJ_tdst_GameObject* WallFacingBack(V at, float s) {
        return Triangles(at, {{0, -s, -s}, {0, s, s}, {0, s, -s}, {0, -s, s}}, {{0, 1, 2}, {0, 3, 1}});
    }
    static float Fraction(const COL_tdst_Report& r) { return std::bit_cast<float>(r.ul_Value); }
};

TEST_F(ZonePass, AProbeSnapsToTheFirstContactOfItsExpectedClass) {
    struct Case {
        const char* name;
        V at, dir;
        float length;
        V expected;
        uint32_t cls;
    } cases[] = {
        // Down: the sphere comes to rest on the floor (ground expected).
        {"down onto the floor", {0, 0, 1}, {0, 0, -1}, 2, {0, 0, 0.5f}, COL_C_Report_Ground},
        // Horizontal: c = 0 lies within the slope limit, walls expected.
        {"sideways into the wall", {0, 0, 1}, {1, 0, 0}, 3, {1.5f, 0, 1}, COL_C_Report_Wall},
    };
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
    OBJ_tdst_GameObject* wall = WallFacingBack({2, 0, 1}, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetReports();
        OBJ_tdst_GameObject* a = Prober(c.at, c.dir, c.length, {floor, wall});
        COL_ZonePass(world_);
        ExpectNear(Pos(a), c.expected.x, c.expected.y, c.expected.z, 1e-4f);
        ASSERT_EQ(world_->ul_NbReports, 1u);
        EXPECT_EQ(COL_gst_Context.ul_NbReports, 1u);
        const COL_tdst_Report& r = world_->pst_Reports[0];
        EXPECT_EQ(r.pst_A, a);
        EXPECT_EQ(r.pst_B, c.cls == COL_C_Report_Ground ? floor : wall);
        EXPECT_EQ(r.ul_Flags & (COL_C_Report_Ground | COL_C_Report_Wall | COL_C_Report_Ceiling), c.cls);
        EXPECT_EQ(r.ul_Flags & (COL_C_Report_ZonePass | COL_C_Report_Swept | COL_C_Report_Face),
                  COL_C_Report_ZonePass | COL_C_Report_Swept | COL_C_Report_Face);
        EXPECT_GT(Fraction(r), 0.0f);
        EXPECT_EQ(Zones(a)->uw_State, 0);
        Pos(a) = {50, 50, 50};  // out of the next case's way
        Dyn(a)->ul_DynFlags &= ~DYN_C_Flag_Probe;
    }
}

TEST_F(ZonePass, AnEdgeStopsASphereThatMissesTheFace) {
    // The floor ends at x = 1; a sphere coming down at x = 1.3 catches its edge.
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 1);
    OBJ_tdst_GameObject* a = Prober({1.3f, 0, 1}, {0, 0, -1}, 2, {floor});
    COL_ZonePass(world_);
    ASSERT_EQ(world_->ul_NbReports, 1u);
    EXPECT_EQ(world_->pst_Reports[0].ul_Flags & COL_C_Report_Edges, COL_C_Report_Edges);
    // Centre 0.5 from the edge: 0.4 above it.
    EXPECT_NEAR(Pos(a).z, 0.4f, 1e-3f);
}

TEST_F(ZonePass, ObjectsThatDoNotTakePartAreLeftAlone) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
    // A box zone alone: no report, no move.
    OBJ_tdst_GameObject* boxed = Prober({0, 0, 1}, {0, 0, -1}, 2, {floor}, COL_C_Shape_Box);
    Zones(boxed)->uw_State = 0x1234;
    COL_ZonePass(world_);
    EXPECT_EQ(world_->ul_NbReports, 0u);
    ExpectNear(Pos(boxed), 0, 0, 1);
    EXPECT_EQ(Zones(boxed)->uw_State, 0);  // it had partners: the state was cleared

    // An empty partner list: skipped before the state word is touched.
    OBJ_tdst_GameObject* lonely = Prober({3, 0, 1}, {0, 0, -1}, 2, {});
    Zones(lonely)->uw_State = 0x1234;
    COL_ZonePass(world_);
    EXPECT_EQ(Zones(lonely)->uw_State, 0x1234);
    ExpectNear(Pos(lonely), 3, 0, 1);

    // Without the probe flag in its dynamics: not tested.
    OBJ_tdst_GameObject* still = Prober({-3, 0, 1}, {0, 0, -1}, 2, {floor});
    Dyn(still)->ul_DynFlags &= ~DYN_C_Flag_Probe;
    COL_ZonePass(world_);
    ExpectNear(Pos(still), -3, 0, 1);
    EXPECT_EQ(world_->ul_NbReports, 0u);
}

TEST_F(ZonePass, EqualFractionsKeepTheFirstReport) {
    OBJ_tdst_GameObject* first = Floor({0, 0, 0}, 5);
    OBJ_tdst_GameObject* second = Floor({0, 0, 0}, 5);
    OBJ_tdst_GameObject* a = Prober({0.5f, 0.2f, 1}, {0, 0, -1}, 2, {first, second});
    COL_ZonePass(world_);
    ASSERT_EQ(world_->ul_NbReports, 1u);
    EXPECT_EQ(world_->pst_Reports[0].pst_B, first);
    EXPECT_NEAR(Pos(a).z, 0.5f, 1e-4f);
}

TEST_F(ZonePass, ABestFractionOfZeroLeavesTheObjectAndItsReports) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
    // The sweep starts 0.075 behind: the sphere then just touches the floor.
    const float z = 0.5f - 0.075f;
    ASSERT_EQ(z + 0.075f, 0.5f);
    OBJ_tdst_GameObject* a = Prober({0.5f, 0.2f, z}, {0, 0, -1}, 1, {floor});
    COL_ZonePass(world_);
    ASSERT_GE(world_->ul_NbReports, 1u);
    EXPECT_EQ(Fraction(world_->pst_Reports[0]), 0.0f);
    ExpectNear(Pos(a), 0.5f, 0.2f, z, 0);
}

TEST_F(ZonePass, TrianglesThatGiveNoContact) {
    struct Case {
        const char* name;
        bool facing_down;
        uint32_t material;
        V dir;
    } cases[] = {
        {"facing away", true, 1, {0, 0, -1}},
        {"parallel to the move", false, 1, {1, 0, 0}},
        {"material 11", false, 11, {0, 0, -1}},
        {"material 12", false, 12, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetReports();
        OBJ_tdst_GameObject* floor =
            c.facing_down ? Triangles({0, 0, 0}, {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}}, {{0, 2, 1}}) : Floor({0, 0, 0}, 5);
        COL_pst_Geometry(OBJ_pst_GetCollision(floor)->pst_CobSet->dpst_Cob[0])->dst_Element[0].ul_MaterialId =
            c.material;
        OBJ_tdst_GameObject* a = Prober({1, -1, 1}, c.dir, 2, {floor});
        COL_ZonePass(world_);
        EXPECT_EQ(world_->ul_NbReports, 0u);
        ExpectNear(Pos(a), 1, -1, 1);
        Dyn(a)->ul_DynFlags &= ~DYN_C_Flag_Probe;
        floor->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
    }
}

TEST_F(ZonePass, ASlotNamedByTwoNumbersFollowsTheLowerOnesBit) {
    struct Case {
        uint16_t mask;
        uint32_t reports;
    } cases[] = {{0x0001, 1}, {0x0008, 0}};
    for (const Case& c : cases) {
        ResetReports();
        OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
        OBJ_tdst_GameObject* a = Prober({0, 0, 1}, {0, 0, -1}, 2, {floor});
        Zones(a)->pst_Definition->puc_ZdeToZone[3] = 0;
        Zones(a)->uw_ActiveMask = c.mask;
        COL_ZonePass(world_);
        EXPECT_EQ(world_->ul_NbReports, c.reports) << c.mask;
        Dyn(a)->ul_DynFlags &= ~DYN_C_Flag_Probe;
        floor->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
    }
}

TEST_F(ZonePass, ZoneAccessors) {
    ZoneSpec box{{0, 0, 0}, 0.5f};
    box.shape = COL_C_Shape_Box;
    OBJ_tdst_GameObject* o = Mover({10, 0, 0}, {box, {{1, 0, 0}, 0.25f}});
    auto* b = static_cast<COL_tdst_Box*>(Zones(o)->dpst_Slot[0].pst_Zone->p_Shape);
    *b = {{1, 2, 3}, {0, 0, 0}};
    EXPECT_FLOAT_EQ(COL_GetZoneExtent(o, 0), 3.0f);
    EXPECT_FLOAT_EQ(COL_GetZoneExtent(o, 1), 0.25f);
    EXPECT_FLOAT_EQ(COL_GetZoneExtent(o, 2), 0.0f);  // table entry 0xFF
    V centre{-1, -1, -1};
    COL_GetZoneCentre(o, 0, &centre);
    ExpectNear(centre, 10.5f, 1, 1.5f);
    COL_GetZoneCentre(o, 1, &centre);
    ExpectNear(centre, 11, 0, 0);

    // Shared zones keep their size and centre.
    const V size = {2, 2, 2}, at = {5, 5, 5};
    COL_SetZoneSize(o, 0, &size);
    COL_SetZoneCentre(o, 1, &at);
    EXPECT_FLOAT_EQ(COL_GetZoneExtent(o, 0), 3.0f);
    COL_GetZoneCentre(o, 1, &centre);
    ExpectNear(centre, 11, 0, 0);

    // Own zones change: the box about its centre, the sphere's radius from x.
    Zones(o)->uw_OwnMask = 0x3;
    COL_SetZoneSize(o, 0, &size);
    ExpectNear(b->st_Max, 1.5f, 2, 2.5f);
    ExpectNear(b->st_Min, -0.5f, 0, 0.5f);
    COL_SetZoneSize(o, 1, &size);
    EXPECT_FLOAT_EQ(COL_GetZoneExtent(o, 1), 2.0f);
    COL_SetZoneCentre(o, 0, &at);
    ExpectNear(b->st_Max, 6, 6, 6);
    ExpectNear(b->st_Min, 4, 4, 4);
    COL_SetZoneCentre(o, 1, &at);
    COL_GetZoneCentre(o, 1, &centre);
    ExpectNear(centre, 15, 5, 5);

    // Without zone identity flags nothing is read.
    o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Zones;
    EXPECT_FLOAT_EQ(COL_GetZoneExtent(o, 0), 0.0f);
    o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDM;
}

}  // namespace
}  // namespace dyntest
