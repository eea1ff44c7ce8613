// Questions to the frame's reports: the selection rules, report indexes,
// normals as seen by each object, materials, distinct normals, lists.

#include "DynamicsFixture.h"

namespace dyntest {
namespace {

// The tests write reports straight into the world's array and run no collision step, so a report's
// index is the order of its Add call. One object, a_, has a zone; b_ and c_ are plain
// collision-map objects that serve as the other side of a report.
class Queries : public DynamicsTest {
protected:
    void SetUp() override {
        DynamicsTest::SetUp();
        a_ = Mover({0, 0, 0}, {{{0, 0, 0}, 0.5f}});
        b_ = Object(OBJ_C_IdentityFlag_ColMap, {0, 0, 0});
        c_ = Object(OBJ_C_IdentityFlag_ColMap, {0, 0, 0});
        // The fields of the two records differ from one another, so a getter that reads the wrong
        // field or the wrong record gives a wrong number.
        materials_[0] = {0x11, 1.5f, 2.5f, 7, 9, 3};
        materials_[1] = {0x22, 0.5f, 0.25f, 4, 1, 8};
        // Add writes at this count, so it has to be zero for the first report of a test to get
        // index 0.
        world_->ul_NbReports = 0;
    }
    COL_tdst_Report& Add(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, uint32_t flags, V normal, V point = {1, 1, 1},
                         COL_tdst_GameMaterial* m = nullptr) {
        COL_tdst_Report& r = world_->pst_Reports[world_->ul_NbReports++];
        // The slot may hold values of an earlier report. Clearing it leaves the fields not set
        // below, such as the triangle and the value, at zero.
        r = COL_tdst_Report{};
        r.pst_A = a;
        r.pst_B = b;
        r.ul_Flags = flags;
        r.st_Normal = normal;
        r.st_Point = point;
        r.pst_Material = m;
        return r;
    }
    OBJ_tdst_GameObject *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
    COL_tdst_GameMaterial materials_[2];
};

// Some state bits bar a report from a search unless the mask names them: 0x1000 fails under mask
// 0x40 but passes under 0x40 | 0x1000. A mask of 0 asks for no bit, so a plain report passes both
// rules. The bit 0x40000000 in a mask is passed over, which makes the last row behave like mask 0.
TEST(ReportSelection, AllOfAndAnyOfRules) {
    struct Case {
        uint32_t flags, mask;
        bool all_of, any_of;
    } cases[] = {
        {0x40, 0x40, true, true},
        {0x40 | 0x1000, 0x40, false, false},         // superseded
        {0x40 | 0x1000, 0x40 | 0x1000, true, true},
        {0x40 | 0x2000, 0x40, false, false},         // ignored
        {0x40 | 0x40000, 0x40, false, false},        // touching
        {0x40 | 0x80000000, 0x40, false, false},     // discarded
        {0x40 | 0x800, 0x40, false, false},          // reserved
        {0x40 | 0x20000, 0x40, false, false},
        {0x40 | 0x20, 0x40, true, true},             // other plain bits do not matter
        {0x80, 0x40 | 0x80, false, true},            // all of, or any of
        {0x40 | 0x80, 0x40 | 0x80, true, true},
        {0x80, 0, true, true},
        {0x80, 0x40000000, true, true},              // never required
    };
    for (const Case& c : cases) {
        EXPECT_EQ(COL_b_AllOf(c.flags, c.mask), c.all_of) << std::hex << c.flags << " " << c.mask;
        EXPECT_EQ(COL_b_AnyOf(c.flags, c.mask), c.any_of) << std::hex << c.flags << " " << c.mask;
    }
}

// The four reports are 0: b_ and c_, wall; 1: a_ and b_, superseded ground; 2: a_ and b_, wall; 3:
// c_ and a_, ground. A search for a_ therefore has only 2 and 3 to find, unless its mask names the
// superseded bit.
TEST_F(Queries, ReportsAreFoundByMaskOrIndex) {
    Add(b_, c_, COL_C_Report_Wall, {1, 0, 0});
    Add(a_, b_, COL_C_Report_Ground | COL_C_Report_Superseded, {0, 0, 1}, {9, 9, 9});
    Add(a_, b_, COL_C_Report_Wall, {0, 1, 0}, {2, 0, 0});
    Add(c_, a_, COL_C_Report_Ground, {0, 0.6f, 0.8f}, {3, 0, 0});
    EXPECT_EQ(COL_ObjectHasReport(a_, world_, COL_C_Report_Ground), 1u);  // as the B of report 3
    EXPECT_EQ(COL_ObjectHasReport(b_, world_, COL_C_Report_Ceiling), 0u);
    // Naming the superseded bit lets report 1 in, which has both bits.
    EXPECT_EQ(COL_ObjectHasReport(a_, world_, COL_C_Report_Ground | COL_C_Report_Superseded), 1u);
    V n;
    COL_GetReportNormal(a_, world_, &n, COL_C_Report_Ground);
    ExpectNear(n, 0, -0.6f, -0.8f);  // a_ is that report's B: reversed
    COL_GetReportNormal(a_, world_, &n, COL_C_Report_Wall);
    ExpectNear(n, 0, 1, 0);
    // With the top bit set, the argument is an index and not a mask: 0x80000003 is report 3.
    COL_GetReportNormal(a_, world_, &n, 0x80000003);  // report 3 by index, whatever its flags
    ExpectNear(n, 0, -0.6f, -0.8f);
    // b_ is neither side of report 3. The normal is reversed just for the report's B, so here it
    // comes back as stored.
    COL_GetReportNormal(b_, world_, &n, 0x80000003);
    ExpectNear(n, 0, 0.6f, 0.8f);
    // For an object that is not the report's A, the answer is A, even though b_ has no part in
    // this report.
    EXPECT_EQ(COL_GetReportOtherObject(b_, world_, 0x80000003), c_);
    EXPECT_EQ(COL_GetReportOtherObject(a_, world_, COL_C_Report_Wall), b_);
    // An index past the count names nothing.
    COL_GetReportNormal(a_, world_, &n, 0x80000004);
    ExpectNear(n, 0, 0, 0, 0);
    EXPECT_EQ(COL_GetReportOtherObject(a_, world_, 0x80000010), nullptr);
    V p;
    // Mask 0 takes the first usable report of a_: report 0 does not name it and report 1 is
    // superseded, which leaves report 2 and its point (2, 0, 0).
    ASSERT_EQ(COL_GetReportPoint(a_, world_, 0, &p), 1);
    ExpectNear(p, 2, 0, 0);
    // All bits of the mask must be in one report. c_ has a wall in report 0 and a ground in report
    // 3, but no report with both.
    EXPECT_EQ(COL_GetReportPoint(c_, world_, COL_C_Report_Wall | COL_C_Report_Ground, &p), 0);
    // Report 2 has the normal (0, 1, 0), with no part along z, so the search goes on to report 3,
    // whose part along z is 0.8 in size and passes the limit of 0.5. Both normals have x = 0, so
    // the same search along x finds nothing.
    ASSERT_EQ(COL_GetReportNormalAlong(a_, world_, 0, &MATH_gst_AxisZ, 0.5f, &n), 1);
    ExpectNear(n, 0, -0.6f, -0.8f);
    EXPECT_EQ(COL_GetReportNormalAlong(a_, world_, 0, &MATH_gst_AxisX, 0.5f, &n), 0);
    // The mean of the points of reports 2 and 3: (2 + 3) / 2 = 2.5. The (9, 9, 9) of the
    // superseded report would show at once.
    ASSERT_EQ(COL_AverageReportPoints(a_, world_, 0, &p), 1);
    ExpectNear(p, 2.5f, 0, 0);
}

// No report is added here. The answer comes from the state word of the object's zone set, and it
// is 2 where a found report gives 1.
TEST_F(Queries, TheSentBackStateAnswersTwo) {
    EXPECT_EQ(COL_ObjectHasReport(a_, world_, COL_C_Query_SentBack), 0u);
    Zones(a_)->uw_State = COL_C_State_SentBack;
    EXPECT_EQ(COL_ObjectHasReport(a_, world_, COL_C_Query_SentBack), 2u);
    EXPECT_EQ(COL_ObjectHasReport(b_, world_, COL_C_Query_SentBack), 0u);  // no zone set
}

// Report 0 has no material, report 1 has the first record and report 2 the second. A search by
// mask passes over report 0, while an index goes straight to its report and gives the empty answer
// if there is no material.
TEST_F(Queries, MaterialsOfReportsAndOfTheLastRayHit) {
    Add(a_, b_, COL_C_Report_Wall, {1, 0, 0});
    Add(a_, c_, COL_C_Report_Ground, {0, 0, 1}, {1, 1, 1}, &materials_[0]);
    Add(a_, c_, COL_C_Report_Ground, {0, 0, 1}, {1, 1, 1}, &materials_[1]);
    EXPECT_EQ(COL_GetReportMaterialFlags(a_, world_, 0), 0x11u);  // the first that has one
    EXPECT_EQ(COL_GetReportMaterialFlags(a_, world_, 0x80000002), 0x22u);
    EXPECT_EQ(COL_GetReportMaterialFlags(a_, world_, 0x80000000), 0u);
    EXPECT_EQ(COL_GetReportMaterialFloatA(a_, world_, 0), 1.5f);
    EXPECT_EQ(COL_GetReportMaterialFloatB(a_, world_, 0), 2.5f);
    EXPECT_EQ(COL_GetContactMaterial(a_, world_, 0), 7u);
    EXPECT_EQ(COL_GetReportMaterialExtra(a_, world_, 0), 9u);
    EXPECT_EQ(COL_GetReportMaterialId(a_, world_, 0), 3);
    // Without a material the id is -1, while the flags getter above answers 0.
    EXPECT_EQ(COL_GetReportMaterialId(a_, world_, COL_C_Report_Wall), -1);
    // 0x11 & 0x20 is 0 and 0x22 & 0x20 is not, so report 2 is found. The result has the top bit
    // set, so it can be passed back to the other queries as an index.
    EXPECT_EQ(COL_FindReportByMaterialFlags(a_, world_, 0, 0x20), static_cast<int32_t>(0x80000002));
    EXPECT_EQ(COL_FindReportByMaterialId(a_, world_, 0, 3), static_cast<int32_t>(0x80000001));
    // The second record does hold a 4, but as its contact material. Its id is 8, so nothing
    // matches.
    EXPECT_EQ(COL_FindReportByMaterialId(a_, world_, 0, 4), -1);
    V p;
    // Both searches below must write the index, since 0 is the answer to neither: a hit gives the
    // marked index, a miss -1.
    int32_t index = 0;
    COL_GetReportPointByMaterial(a_, world_, 0x02, &p, &index);
    EXPECT_EQ(index, static_cast<int32_t>(0x80000002));
    COL_GetReportPointByMaterial(a_, world_, 0x100, &p, &index);
    EXPECT_EQ(index, -1);
    // The ray-cast material, with or without reports.
    world_->st_RayResult.pst_HitMaterial = &materials_[1];
    // This query reads the world's ray result and not the reports, so the object does not matter:
    // b_ has just a report without material, and the next call passes no object at all.
    EXPECT_EQ(COL_GetReportMaterialFlags(b_, world_, COL_C_Query_RayHit), 0x22u);
    EXPECT_EQ(COL_GetContactMaterial(nullptr, world_, COL_C_Query_RayHit), 4u);
    world_->st_RayResult.pst_HitMaterial = nullptr;
    EXPECT_EQ(COL_GetReportMaterialFlags(a_, world_, COL_C_Query_RayHit), 0u);
    // A null world is accepted and gives the empty answer.
    EXPECT_EQ(COL_GetContactMaterial(a_, nullptr, 0), 0u);
}

// As a_ sees them, the wall normals are x, x again within the tolerance, and y. The ground adds z.
// The last report is superseded, and its normal turns into y once reversed for a_.
TEST_F(Queries, DistinctNormalsAndListsStopAtTheirRoom) {
    Add(a_, b_, COL_C_Report_Wall, {1, 0, 0}, {1, 0, 0});
    Add(a_, b_, COL_C_Report_Wall, {1.0005f, 0.0009f, 0}, {2, 0, 0});  // the same within 0.001
    Add(a_, c_, COL_C_Report_Wall, {0, 1, 0}, {3, 0, 0});
    Add(a_, c_, COL_C_Report_Ground, {0, 0, 1}, {4, 0, 0});
    Add(c_, a_, COL_C_Report_Wall | COL_C_Report_Superseded, {0, -1, 0}, {5, 0, 0});
    // Reports 0 and 1 count as one, since their normals differ by 0.0005 in x and 0.0009 in y.
    // With report 2 that makes 2, and mask 0 adds the ground normal for 3.
    EXPECT_EQ(COL_CountDistinctNormals(a_, world_, COL_C_Report_Wall), 2u);
    EXPECT_EQ(COL_CountDistinctNormals(a_, world_, 0), 3u);
    V normals[4] = {};
    EXPECT_EQ(COL_CopyDistinctNormals(a_, world_, normals, 1, 0), 1u);
    ExpectNear(normals[1], 0, 0, 0, 0);  // nothing past the room given
    V sum;
    ASSERT_EQ(COL_SumReportNormals(a_, world_, COL_C_Report_Wall, &sum), 1);
    // The wall normals add up to something well over length 1, so the result must have been
    // normalised.
    EXPECT_NEAR(MATH_fNormVector(&sum), 1.0f, 1e-5f);
    V points[8];
    EXPECT_EQ(COL_ListReportPoints(world_, a_, points, 2, 0), 2u);
    // The list takes reports with any of the bits: none of the four has both wall and ground. With
    // all bits required, the count would be 0.
    EXPECT_EQ(COL_ListReportPoints(world_, a_, points, 8, COL_C_Report_Wall | COL_C_Report_Ground), 4u);
    // Naming the superseded bit lifts the bar on such reports without requiring the bit, so the
    // four plain ones are listed as well.
    EXPECT_EQ(COL_ListReportPoints(world_, a_, points, 8, COL_C_Report_Superseded), 5u);
    OBJ_tdst_GameObject* others[8];
    // Each object is listed once, in the order of its first report, though both have more than one
    // report with a_.
    ASSERT_EQ(COL_ListCollidingObjects(world_, a_, 0, others, 8), 2u);
    EXPECT_EQ(others[0], b_);
    EXPECT_EQ(others[1], c_);
    EXPECT_EQ(COL_ListCollidingObjects(world_, a_, 0, others, 1), 1u);
    // The zone list of an object with cobs, capped by the caller's room.
    OBJ_tdst_GameObject* hits[1];
    EXPECT_EQ(COL_ListZoneReports(c_, world_, hits, 1, nullptr, COL_C_Report_Wall), 1u);
    const V away = {-1, 0, 0};
    EXPECT_EQ(COL_ListZoneReports(c_, world_, hits, 1, &away, COL_C_Report_Wall), 0u);  // its normal is (0, 1, 0)
    // Reports 0 and 1 both pair b_ with a_, but the caller has room for one.
    EXPECT_EQ(COL_ListZoneReports(b_, world_, hits, 1, nullptr, COL_C_Report_Wall), 1u);
    EXPECT_EQ(hits[0], a_);
}

// Against the direction (1, 0, 0) the three normals score 0.5, 0.9 and 1. The best one is
// superseded, so the first search must settle for report 1 and c_.
TEST_F(Queries, TheNearestWallAgainstADirection) {
    Add(a_, b_, COL_C_Report_Wall, {-0.5f, 0.866f, 0});
    Add(a_, c_, COL_C_Report_Wall, {-0.9f, 0.43589f, 0});
    Add(a_, b_, COL_C_Report_Wall | COL_C_Report_Superseded, {-1, 0, 0});
    const V dir = {1, 0, 0};
    int32_t index = 0;
    EXPECT_EQ(COL_FindNearestReportObject(a_, world_, &dir, 0.0f, &index), c_);
    EXPECT_EQ(index, static_cast<int32_t>(0x80000001));
    // A limit equal to the score is still met. The next call asks for 1.1, more than unit vectors
    // can reach, and gets a null object and index -1.
    EXPECT_EQ(COL_FindNearestReportObject(a_, world_, &dir, 0.9f, &index), c_);
    EXPECT_EQ(COL_FindNearestReportObject(a_, world_, &dir, 1.1f, &index), nullptr);
    EXPECT_EQ(index, -1);
    // Superseded reports count for the other search.
    EXPECT_EQ(COL_FindReportAgainstDirection(a_, world_, &dir, 0.0f, &index), b_);
    EXPECT_EQ(COL_FindCollidingObject(a_, world_, COL_C_Report_Ground, COL_C_Report_Wall), c_);
    EXPECT_EQ(COL_FindCollidingObject(a_, world_, COL_C_Report_Wall, 0), b_);
}

}  // namespace
}  // namespace dyntest
