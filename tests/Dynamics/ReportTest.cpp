// Collision reports: contact classification and pushes, report writing and
// its limits, the requeue list, report removal.

#include <algorithm>

#include "DynamicsFixture.h"

namespace dyntest {
namespace {

// The tests fill the global collision context by hand, then call the contact and report functions
// one at a time. Results are read back from the context, from the world's array and from the state
// word of a_'s zone set.
class Reports : public DynamicsTest {
protected:
    void SetUp() override {
        DynamicsTest::SetUp();
        a_ = Mover({0, 0, 0}, {{{0, 0, 0}, 0.5f}});
        b_ = ShapeCob({0, 0, 0}, COL_C_Cob_Box, {0, 0, -1}, 1.0f);
        ResetReports();
        COL_tdst_Context& c = COL_gst_Context;
        COL_SetCurrentPair(a_, b_);
        // The inverse is made from the matrix the context points to, so the pair has to be set
        // first.
        MATH_InvertMatrix(&c.st_InvMatrixB, c.pst_MatrixB);
        c.pst_ZoneSet = Zones(a_);
        c.pst_Cob = OBJ_pst_GetCollision(b_)->pst_CobSet->dpst_Cob[0];
        // The context outlives a test, so pointers from earlier work are cleared here: the
        // contacts below are with the box cob and not with an element of a mesh.
        c.pst_Element = nullptr;
        c.pst_Triangle = nullptr;
        // The same radius as a_'s zone. The pushes expected below follow from it, as radius less
        // distance for a plain overlap.
        c.f_ZoneRadius = 0.5f;
    }
    // The zone now and before, along the normal from the hit point (0, 0, 0).
    void Zone(V now, V before) {
        COL_gst_Context.st_ZoneNow = now;
        COL_gst_Context.st_ZonePrev = before;
    }
    struct Built {
        int kept;
        uint32_t flags;
        V push;
    };
    // COL_BuildContact changes the flags in place, so they are handed back beside its return
    // value. A call can also set bits in the zone set's state and add to the requeue list, which
    // carries over to the next call.
    Built Build(V normal, uint32_t flags) {
        const V hit = {0, 0, 0};
        V point, n, push;
        const int kept = COL_BuildContact(&hit, &normal, &point, &n, &push, &flags, -1, &COL_gst_Context, nullptr);
        return {kept, flags, push};
    }
    // The two objects of the report are taken from the context's current pair, not from these
    // arguments.
    void Add(uint32_t flags, V normal, V push) {
        const V point = {0, 0, 0};
        COL_AddReport(&point, &normal, &push, 0, flags, -1, -1, &COL_gst_Context);
    }
    OBJ_tdst_GameObject* a_ = nullptr;
    OBJ_tdst_GameObject* b_ = nullptr;
};

// For a box, ground starts at a normal z of 0.5 inclusive, and -0.5 is still a wall while -0.7 is
// a ceiling. A cylinder gives no ground: even straight up counts as a wall.
TEST_F(Reports, TheSlopeLimitClassifiesContacts) {
    struct Case {
        float z;
        uint32_t shape;
        uint32_t expected;
    } cases[] = {
        {1.0f, COL_C_Report_BoxCob, COL_C_Report_Ground},     {0.3f, COL_C_Report_BoxCob, COL_C_Report_Wall},
        {-0.7f, COL_C_Report_BoxCob, COL_C_Report_Ceiling},   {0.5f, COL_C_Report_BoxCob, COL_C_Report_Ground},
        {-0.5f, COL_C_Report_BoxCob, COL_C_Report_Wall},      {1.0f, COL_C_Report_CylinderCob, COL_C_Report_Wall},
        {-1.0f, COL_C_Report_CylinderCob, COL_C_Report_Ceiling},
    };
    constexpr uint32_t kClass = COL_C_Report_Ground | COL_C_Report_Wall | COL_C_Report_Ceiling;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << " " << c.shape);
        // A ground contact leaves its bit in the state, and a wall met with that bit set is
        // discarded. Without this reset the 0.3 case would fail after the 1.0 case before it.
        Zones(a_)->uw_State = 0;
        // The x part makes the normal a unit vector: for z = 0.3 it is about 0.954.
        const V n = {std::sqrt(1.0f - c.z * c.z), 0, c.z};
        V now, before;
        // The zone comes from 0.6 to 0.3 in front of the surface, so it is 0.2 deep with a radius
        // of 0.5: neither just touching nor coming from behind.
        MATH_ScaleVector(&now, &n, 0.3f);
        MATH_ScaleVector(&before, &n, 0.6f);
        Zone(now, before);
        const Built b = Build(n, c.shape | COL_C_Report_Overlap);
        EXPECT_EQ(b.kept, 1);
        EXPECT_EQ(b.flags & kClass, c.expected);
        EXPECT_EQ(b.flags & COL_C_Report_Discarded, 0u);
        EXPECT_EQ((Zones(a_)->uw_State & COL_C_State_Ground) != 0, c.expected == COL_C_Report_Ground);
    }
}

// An overlap on a face or box is pushed by 0.5 - 0.3 = 0.2. At the edge the centre is 0.3 to the
// side, where the sphere reaches down sqrt(0.25 - 0.09) = 0.4, and 0.4 - 0.2 = 0.2. A swept
// contact brings the centre back to the hit point, from -0.3 to 0, without adding the radius.
TEST_F(Reports, PushesOfFaceEdgeAndSweptContacts) {
    struct Case {
        const char* name;
        uint32_t flags;
        V now, before;
        float push_z;
    } cases[] = {
        {"box overlap", COL_C_Report_BoxCob | COL_C_Report_Overlap, {0, 0, 0.3f}, {0, 0, 0.6f}, 0.2f},
        {"face", COL_C_Report_Face | COL_C_Report_Overlap, {0, 0, 0.3f}, {0, 0, 0.6f}, 0.2f},
        {"edge", COL_C_Report_Edge01 | COL_C_Report_Overlap, {0, 0.3f, 0.2f}, {0, 0.3f, 0.6f}, 0.2f},
        {"swept", COL_C_Report_Face | COL_C_Report_Swept, {0, 0, -0.3f}, {0, 0, 1.0f}, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zones(a_)->uw_State = 0;
        Zone(c.now, c.before);
        const Built b = Build({0, 0, 1}, c.flags);
        ASSERT_EQ(b.kept, 1);
        EXPECT_EQ(b.flags & COL_C_Report_Touching, 0u);
        // A push has a margin of 0.00001 added to it. The tolerance is smaller than that, so a
        // missing margin fails.
        ExpectNear(b.push, 0, 0, c.push_z + 0.00001f, 1e-6f);
    }
}

TEST_F(Reports, TouchingAndBehindContacts) {
    // The depth is 0.5 - 0.4995 = 0.0005, small enough to count as touching: the contact is kept,
    // but with a push of exactly zero.
    Zone({0, 0, 0.4995f}, {0, 0, 1});
    Built b = Build({0, 0, 1}, COL_C_Report_BoxCob | COL_C_Report_Overlap);
    EXPECT_EQ(b.kept, 1);
    EXPECT_EQ(b.flags & COL_C_Report_Touching, COL_C_Report_Touching);
    ExpectNear(b.push, 0, 0, 0, 0);
    // The zone came from behind the face.
    Zone({0, 0, 0.3f}, {0, 0, -0.2f});
    b = Build({0, 0, 1}, COL_C_Report_BoxCob | COL_C_Report_Overlap);
    EXPECT_EQ(b.flags & (COL_C_Report_Discarded | COL_C_Report_Superseded),
              COL_C_Report_Discarded | COL_C_Report_Superseded);
    // A wall while the object already stands on ground this pass.
    Zones(a_)->uw_State = COL_C_State_Ground;
    // This wall is 0.2 deep and approached from the front, so the ground bit is the one reason to
    // discard it. The object is requeued for another pass and its state records the dropped wall.
    Zone({0.3f, 0, 0}, {0.6f, 0, 0});
    b = Build({1, 0, 0}, COL_C_Report_BoxCob | COL_C_Report_Overlap);
    EXPECT_EQ(b.flags & COL_C_Report_Discarded, COL_C_Report_Discarded);
    EXPECT_EQ(COL_gst_Context.uc_NbRequeue, 1);
    EXPECT_EQ(COL_gst_Context.apst_Requeue[0], a_);
    EXPECT_NE(Zones(a_)->uw_State & COL_C_State_WallDropped, 0);
}

// Overlap walls with the same normal compete, and the one with the longer push stays. On a tie the
// newer stays. The x and y normals do not compete, and the last report lacks the overlap bit, so
// its short push of 0.01 survives.
TEST_F(Reports, AnOverlapWallAlongAnotherIsSuperseded) {
    constexpr uint32_t kWall = COL_C_Report_Overlap | COL_C_Report_Wall | COL_C_Report_BoxCob;
    Add(kWall, {1, 0, 0}, {0.1f, 0, 0});
    Add(kWall, {1, 0, 0}, {0.2f, 0, 0});       // longer push: the first goes
    Add(kWall, {0, 1, 0}, {0, 0.05f, 0});      // another face
    Add(kWall, {0, 1, 0}, {0, 0.05f, 0});      // equal: the older goes
    Add(COL_C_Report_Wall | COL_C_Report_BoxCob, {0, 1, 0}, {0, 0.01f, 0});  // swept: not compared
    ASSERT_EQ(world_->ul_NbReports, 5u);
    // A masked flag is either 0 or the bit itself, so the table holds the bit and not a 1.
    const uint32_t expected[] = {COL_C_Report_Superseded, 0, COL_C_Report_Superseded, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(world_->pst_Reports[i].ul_Flags & COL_C_Report_Superseded, expected[i]) << i;
    EXPECT_EQ(world_->pst_Reports[1].pst_A, a_);
    EXPECT_EQ(world_->pst_Reports[1].pst_B, b_);
    EXPECT_EQ(world_->pst_Reports[1].l_Triangle, -1);
}

// The last five reports are dropped, not written over the end: the push holds the loop number, and
// slot 999 still has 999. The world's count and the context's count must agree.
TEST_F(Reports, TheArrayHoldsAThousand) {
    for (int i = 0; i < 1005; ++i) Add(COL_C_Report_Ground, {0, 0, 1}, {0, 0, static_cast<float>(i)});
    EXPECT_EQ(world_->ul_NbReports, COL_C_NbReports);
    EXPECT_EQ(COL_gst_Context.ul_NbReports, COL_C_NbReports);
    EXPECT_EQ(world_->pst_Reports[999].st_Push.z, 999.0f);
}

TEST_F(Reports, TheRequeueListHoldsFifty) {
    std::vector<OBJ_tdst_GameObject*> many;
    for (int i = 0; i < 55; ++i) many.push_back(Mover({static_cast<float>(i), 0, 0}, {{{0, 0, 0}, 0.5f}}));
    // A return of 1 means the object was added. At 50 entries the call gives 0, before it touches
    // the object's state.
    for (size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(COL_RequeueObject(&COL_gst_Context, many[i], COL_C_State_Reduced), i < 50 ? 1 : 0) << i;
    EXPECT_EQ(COL_gst_Context.uc_NbRequeue, COL_C_MaxRequeue);
    EXPECT_EQ(Zones(many[52])->uw_State, 0);  // dropped, untouched
    // With the count cut to 3, the object at index 1 is still listed. Asking again adds no second
    // entry, hence the 0, but the new state bit joins the old one. So 0 stands for a full list and
    // for an object already in it.
    COL_gst_Context.uc_NbRequeue = 3;
    EXPECT_EQ(COL_RequeueObject(&COL_gst_Context, many[1], COL_C_State_Mirrored), 0);
    EXPECT_EQ(Zones(many[1])->uw_State, COL_C_State_Reduced | COL_C_State_Mirrored);
    EXPECT_EQ(COL_gst_Context.uc_NbRequeue, 3);
}

// Reports 0, 2 and 4 name a_, as A or as B, and must go. The reports with a null B check that an
// empty side does no harm.
TEST_F(Reports, RemovalTakesEveryReportNamingTheObject) {
    OBJ_tdst_GameObject* other = Mover({5, 0, 0}, {{{0, 0, 0}, 0.5f}});
    struct Pair {
        OBJ_tdst_GameObject *a, *b;
    } pairs[] = {{a_, b_}, {other, b_}, {other, a_}, {other, nullptr}, {a_, nullptr}, {other, b_}};
    for (size_t i = 0; i < std::size(pairs); ++i) {
        COL_tdst_Report& r = world_->pst_Reports[i];
        r = COL_tdst_Report{};
        r.pst_A = pairs[i].a;
        r.pst_B = pairs[i].b;
        // The value carries the first index of the report, so it can be traced after the removal
        // has moved it.
        r.ul_Value = static_cast<uint32_t>(i);
    }
    world_->ul_NbReports = std::size(pairs);
    COL_RemoveObjectReports(a_, world_);
    ASSERT_EQ(world_->ul_NbReports, 3u);
    std::vector<uint32_t> left;
    for (uint32_t i = 0; i < 3; ++i) {
        const COL_tdst_Report& r = world_->pst_Reports[i];
        EXPECT_TRUE(r.pst_A != a_ && r.pst_B != a_);
        // A report that was moved must arrive whole, with the pair it had before.
        EXPECT_EQ(r.pst_A, pairs[r.ul_Value].a);
        EXPECT_EQ(r.pst_B, pairs[r.ul_Value].b);
        left.push_back(r.ul_Value);
    }
    // The order of the remaining reports is not part of the check, so they are sorted first.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<uint32_t>{1, 3, 5}));
    // An object without cobs or detecting zones has no reports to lose.
    OBJ_tdst_GameObject* plain = Object(0, {0, 0, 0});
    // The report names the object, yet it stays: the removal turns back at the object's kind,
    // before it searches the array.
    world_->pst_Reports[0].pst_A = plain;
    COL_RemoveObjectReports(plain, world_);
    EXPECT_EQ(world_->ul_NbReports, 3u);
}

}  // namespace
}  // namespace dyntest
