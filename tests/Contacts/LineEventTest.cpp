// Line events of cobs: the three queries, the query record, placing and the rest test.

#include <bit>
#include <new>

#include "Dynamics/DynamicsFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLline.h"
#include "Libraries/ENGine/Sources/COLlision/COLslope.h"
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"

namespace dyntest {
namespace {

// Hangs line events, segments given in the frame of their object, on cobs and checks what the
// engine makes of them. Sphere, box and rectangle queries collect the segments they meet into one
// of the world's two query records; the record then answers for points, ends, directions and
// neighbours of its hits. A query must therefore come before any reading, and the next query on
// the same record replaces its hits. Further tests cover the rest test, the turning of movable
// line events with their object, and the push a rolling body gets along one.
struct Seg {
    V a, b;
    bool movable = false;
    uint32_t flags = 0;
};

class LineEvents : public DynamicsTest {
protected:
    // Gives the cob a list of line events (its own segments, local frame).
    static std::vector<LineEvt*> Give(COL_tdst_Cob* cob, std::vector<Seg> segs) {
        // The list and its events come from the engine's allocators, as the cob holds them from
        // here on; the returned pointers just let a test recognise its events.
        auto* list = OBJ_New<LineEvt_tdst_List>();
        list->dpst_Events = OBJ_NewArray<LineEvt*>(segs.size());
        std::vector<LineEvt*> made;
        for (const Seg& s : segs) {
            LineEvt* e;
            if (s.movable) {
                auto* m = new (OBJ_p_Alloc(sizeof(LineEvtMovable))) LineEvtMovable;
                // The saved copy is the rest position that placing starts from; the live fields
                // below begin with the same values.
                m->st_SavedStart = s.a;
                m->st_SavedEnd = s.b;
                m->st_SavedNormal = {0, 1, 0};
                e = m;
            } else {
                e = new (OBJ_p_Alloc(sizeof(LineEvt))) LineEvt;
            }
            e->st_Start = s.a;
            e->st_End = s.b;
            e->st_Normal = {0, 1, 0};
            e->ul_Flags = s.flags;
            // The word holds the bits of a float, which GetHitRadius gives back as 0.25; a plain
            // conversion to an integer would have stored 0.
            e->ul_Value = std::bit_cast<uint32_t>(0.25f);
            e->ul_Extra = 77;
            list->dpst_Events[list->ul_Count++] = e;
            made.push_back(e);
        }
        cob->pst_LineEvents = list;
        return made;
    }
    static COL_tdst_Cob* FirstCob(OBJ_tdst_GameObject* o) { return OBJ_pst_GetCollision(o)->pst_CobSet->dpst_Cob[0]; }
    COL_QueryResult* Record(uint32_t n = 0) { return COL_GetQueryResult(world_, n); }
    // Returns 1 when something was hit and 0 when not, or when the record index is not 0 or 1.
    int Sphere(V c, float r, uint32_t n = 0) {
        const INT_tdst_Sphere s = {c, r};
        return COL_QueryLineEventsSphere(n, nullptr, &s);
    }
};

TEST_F(LineEvents, AQueryKeepsTheFirstTenInTableOrder) {
    OBJ_tdst_GameObject* a = Floor({0, 0, 0}, 2);
    OBJ_tdst_GameObject* b = Floor({0, 0, 1}, 2);
    std::vector<Seg> seven, five;
    // Rows 0.1 apart, all well within the radius of 3, so the limit of ten decides and not the
    // distance.
    for (int i = 0; i < 7; ++i) seven.push_back({{-1, static_cast<float>(i) * 0.1f, 0}, {1, static_cast<float>(i) * 0.1f, 0}});
    for (int i = 0; i < 5; ++i) five.push_back({{-1, static_cast<float>(i) * 0.1f, 0}, {1, static_cast<float>(i) * 0.1f, 0}});
    const auto ea = Give(FirstCob(a), seven);
    const auto eb = Give(FirstCob(b), five);
    ASSERT_EQ(Sphere({0, 0, 0.5f}, 3), 1);
    COL_QueryResult* q = Record();
    ASSERT_EQ(q->GetCount(), 10u);
    // Twelve segments are in reach: all seven of the first object fill places 0 to 6, and three of
    // the second's five fill 7 to 9.
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(q->ast_Hit[i].pst_LineEvt, ea[i]);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(q->ast_Hit[7 + i].pst_LineEvt, eb[i]);
        EXPECT_EQ(q->GetHitObject(7 + i), b);
    }
    EXPECT_EQ(q->ul_Shape, 2u);
    // Index 10 is one past the last hit and gives null.
    EXPECT_EQ(q->GetHitObject(10), nullptr);
    EXPECT_FLOAT_EQ(q->GetHitRadius(0), 0.25f);
    EXPECT_EQ(q->GetHitData(0), 77u);
    // A record index other than 0 and 1 does nothing.
    EXPECT_EQ(Sphere({0, 0, 0.5f}, 3, 2), 0);
    EXPECT_EQ(COL_GetQueryResult(world_, 2), nullptr);
}

TEST_F(LineEvents, OnlyObjectsWhoseFirstCobHasLineEventsTakePart) {
    OBJ_tdst_GameObject* o = Floor({0, 0, 0}, 2);
    auto* second = OBJ_New<COL_tdst_Cob>();
    second->uc_Kind = COL_C_Cob_Box;
    AddCob(o, second);
    Give(second, {{{-1, 0, 0}, {1, 0, 0}}});
    // The second cob's segment runs through the centre of the sphere, yet the object is passed
    // over because its first cob has no list.
    EXPECT_EQ(Sphere({0, 0, 0}, 1), 0);
    EXPECT_EQ(Record()->GetCount(), 0u);
    // With one on the first cob, the second's count too; a disabled cob gives none.
    Give(FirstCob(o), {{{-1, 0.5f, 0}, {1, 0.5f, 0}}});
    EXPECT_EQ(Sphere({0, 0, 0}, 1), 1);
    EXPECT_EQ(Record()->GetCount(), 2u);
    // One bit for each cob: with bit 0 alone the second cob is off and the count falls from 2 to
    // 1.
    OBJ_pst_GetCollision(o)->pst_CobSet->uc_EnableMask = 0x1;
    EXPECT_EQ(Sphere({0, 0, 0}, 1), 1);
    EXPECT_EQ(Record()->GetCount(), 1u);
}

// The segment passes at distance 1 from the centre: a radius of 1 misses it, 1.01 hits it.
TEST_F(LineEvents, ALineEventExactlyAtTheRadiusIsNoHit) {
    OBJ_tdst_GameObject* o = Floor({0, 0, 0}, 2);
    Give(FirstCob(o), {{{-1, 1, 0}, {1, 1, 0}}});
    EXPECT_EQ(Sphere({0, 0, 0}, 1), 0);
    EXPECT_EQ(Sphere({0, 0, 0}, 1.01f), 1);
    V p;
    ASSERT_EQ(Record()->GetHitPoint(0, &p), 1);
    // The hit point is the point of the segment nearest to the centre.
    ExpectNear(p, 0, 1, 0);
}

TEST_F(LineEvents, BoxAndRectangleQueries) {
    OBJ_tdst_GameObject* o = Floor({10, 0, 0}, 2);
    Give(FirstCob(o), {{{-1, 0, 0}, {1, 0, 0}}, {{-1, 1.5f, 0}, {1, 1.5f, 0}}});
    const V lo = {-0.5f, -0.5f, -0.5f}, hi = {0.5f, 0.5f, 0.5f};
    OBJ_tdst_GameObject* querier = Object(0, {10, 0, 0});
    // The box is given relative to the querier at x = 10. It reaches y = 0.5, so it takes the
    // segment at y = 0 and not the one at y = 1.5.
    ASSERT_EQ(COL_QueryAroundObjectB(1, querier, &lo, &hi), 1);
    EXPECT_EQ(COL_GetQueryResult(world_, 1)->GetCount(), 1u);
    EXPECT_EQ(COL_GetQueryResult(world_, 1)->ul_Shape, 1u);
    // A rectangle across x = 10 (normal -x), spanning y -2..0 and z 0..1 ... below z = 0 nothing.
    const INT_tdst_Rectangle crossing = {{10, -2, -0.5f}, {-1, 0, 0}, {0, 4, 0}, {0, 0, 1}};
    // The corner and the two sides span y from -2 to 2 and z from -0.5 to 0.5 at x = 10, so both
    // segments cross it.
    ASSERT_EQ(COL_QueryLineEventsC(0, nullptr, &crossing), 1);
    EXPECT_EQ(Record()->GetCount(), 2u);
    V untouched = {7, 7, 7};
    // After a rectangle query the call still returns 1 but writes no point: a caller finds its own
    // old values there, here the 7s.
    EXPECT_EQ(Record()->GetHitPoint(0, &untouched), 1);
    ExpectNear(untouched, 7, 7, 7);
    // Raised by 1, the rectangle begins at z = 0.5 and passes over the segments at z = 0.
    const INT_tdst_Rectangle above = {{10, -2, 0.5f}, {-1, 0, 0}, {0, 4, 0}, {0, 0, 1}};
    EXPECT_EQ(COL_QueryLineEventsC(0, nullptr, &above), 0);
}

TEST_F(LineEvents, ReadingOrderChainingAndNearestHit) {
    OBJ_tdst_GameObject* o = Floor({0, 0, 0}, 5);
    // Two segments meeting (within 0.05) at (1, 0, 0), the second stored backwards.
    Give(FirstCob(o), {{{0, 0, 0}, {1, 0, 0}}, {{2, 0, 0}, {1.05f, 0, 0}}, {{3, 3, 0}, {4, 3, 0}}});
    ASSERT_EQ(Sphere({0, 0, 0}, 10), 1);
    COL_QueryResult* q = Record();
    const V along = {1, 0, 0};
    // The stored way, from 2 to 1.05, runs against the vector, so the hit is marked as reversed
    // and its ends are read swapped.
    q->OrientHit(1, &along);
    V s, e;
    ASSERT_EQ(q->GetHitEnds(1, &s, &e), 1);
    ExpectNear(s, 1.05f, 0, 0);
    ExpectNear(e, 2, 0, 0);
    EXPECT_EQ(q->GetHitEnd(1, 0, &s), 1);
    ExpectNear(s, 1.05f, 0, 0);  // reversed: 0 gives the stored end
    // Clears the mark left by OrientHit, so that ChainHit has to set it by itself.
    q->ast_Hit[1].ul_Flags = 0;
    q->ChainHit(1, 0);  // end of 0 touches end of 1: opposite of 0's flag
    EXPECT_EQ(q->ast_Hit[1].ul_Flags & 1u, 1u);
    q->ast_Hit[1].ul_Flags = 1;
    // The first index is the hit to be oriented, the second the one it is fitted to. Hit 1 is
    // reversed and they meet end to end, so hit 0 must read forwards.
    q->ChainHit(0, 1);
    EXPECT_EQ(q->ast_Hit[0].ul_Flags & 1u, 0u);
    EXPECT_EQ(q->FindConnectedHit(0, 1, 0, 0), 1);
    EXPECT_EQ(q->ast_Hit[1].ul_Flags & 1u, 1u);  // oriented to continue from 0's end
    EXPECT_EQ(q->FindConnectedHit(0, 1, 0, 1), -1);
    EXPECT_EQ(q->FindConnectedHitAlong(0, 1, 0, &along, 0), 1);
    V dir;
    ASSERT_EQ(q->GetHitDirection(1, &dir), 1);
    // Not normalised: the length of 0.95 is that of the segment, and the sign follows the reversed
    // reading.
    ExpectNear(dir, 0.95f, 0, 0);
    const V near_third = {3.5f, 2.5f, 0};
    // The third segment passes 0.5 away from this point; the other two are more than 2 away.
    EXPECT_EQ(q->FindNearestHit(&near_third, 0, 0), 2);
    EXPECT_EQ(q->FindNearestHit(&near_third, 0, 0x4), -1);  // no flag word shares the mask
    // Index 5 is past the three hits, so nothing is read.
    EXPECT_EQ(q->GetHitEnd(5, 0, &s), 0);
}

TEST_F(LineEvents, SphereCrossingsKeepTheExitPointFirst) {
    OBJ_tdst_GameObject* o = Floor({0, 0, 0}, 5);
    Give(FirstCob(o), {{{-3, 0, 0}, {3, 0, 0}}});
    // The crossings are worked out from the record's hits, so a query wide enough to take the
    // segment has to run first.
    ASSERT_EQ(Sphere({0, 0, 0}, 4), 1);
    // The 9s show which places were written: with room for one result the second index must stay
    // as it was.
    uint32_t idx[2] = {9, 9};
    V pts[2];
    const V c = {0, 0, 0};
    // A sphere of radius 1 cuts the segment at x = -1 and x = 1. With room for one point the exit
    // is the one kept.
    EXPECT_EQ(Record()->SphereCrossings(&c, 1, 0, 0, idx, pts, 1), 1u);
    EXPECT_EQ(idx[0], 0u);
    ExpectNear(pts[0], 1, 0, 0);  // the exit, from -3 towards 3
    EXPECT_EQ(idx[1], 9u);
    EXPECT_EQ(Record()->SphereCrossings(&c, 1, 0, 0, idx, pts, 2), 2u);
    ExpectNear(pts[1], -1, 0, 0);
}

TEST_F(LineEvents, RestTest) {
    EXPECT_EQ(COL_IsObjectAtRest(nullptr), 1);
    OBJ_tdst_GameObject* plain = Object(0, {0, 0, 0});
    EXPECT_EQ(COL_IsObjectAtRest(plain), 1);  // no zones
    OBJ_tdst_GameObject* body = Mover({0, 0, 0}, {{{0, 0, 0}, 0.5f}});
    EXPECT_EQ(COL_IsObjectAtRest(body), 1);
    // Moved by 0.001 the body no longer counts as resting; moved by 0.00005 it does, so the
    // tolerance lies between the two.
    Pos(body).x = 0.001f;
    EXPECT_EQ(COL_IsObjectAtRest(body), 0);
    Pos(body).x = 0.00005f;
    EXPECT_EQ(COL_IsObjectAtRest(body), 1);
    DYN_ChangeFlags(Dyn(body), Dyn(body)->ul_DynFlags | DYN_C_Flag_Rigid, Dyn(body)->ul_DynFlags);
    // The body has not left its place, so the spin alone has to decide.
    Dyn(body)->pst_Rigid->st_AngularMomentum = {0, 0, 0.1f};
    EXPECT_EQ(COL_IsObjectAtRest(body), 0);  // resting, yet spinning
}

TEST_F(LineEvents, PlacingFollowsTheAxisThatPointsUp) {
    OBJ_tdst_GameObject* o = Floor({0, 0, 0}, 2);
    const auto e = Give(FirstCob(o), {{{0, 0, 1}, {1, 0, 1}, true}, {{0, 0, 1}, {1, 0, 1}}});
    // The cast holds because the first segment was given as movable; the second is a plain line
    // event.
    auto* mv = static_cast<LineEvtMovable*>(e[0]);
    const V centre = {0, 0, 0};
    struct Case {
        const char* name;
        // The z part of each row tells how far that axis points up, and the largest picks the
        // turn. In a tie z goes before x, and y before x.
        V i, j, k;  // rows
        V start, end;
        V orientation;  // the rest orientation (0, 1, 0) turned
    } cases[] = {
        // x up: a quarter turn about y (+pi/2) takes +z to +x.
        {"x up", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {1, 0, -1}, {0, 1, 0}},
        // upside down: a half turn about x.
        {"upside down", {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, -1}, {1, 0, -1}, {0, -1, 0}},
        // x and z equally up: the z branch, upright: reset.
        {"tie of x and z", {0.7071f, 0, 0.7071f}, {0, 1, 0}, {-0.7071f, 0, 0.7071f}, {0, 0, 1}, {1, 0, 1}, {0, 1, 0}},
        // x and y equally up, above z: the y branch (-pi/2 about x takes +z to +y).
        {"tie of x and y", {0.7071f, -0.5f, 0.5f}, {0, 0.7071f, 0.5f}, {0, 0, 0.1f}, {0, 1, 0}, {1, 1, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spoils the live values, so that the upright case too has to write them again from the
        // saved copy, and no case builds on the turn of the one before.
        mv->st_Start = {9, 9, 9};
        mv->st_Normal = {9, 9, 9};
        MATH_tdst_Matrix m;
        MATH_SetIdentityMatrix(&m);
        // The rows need not form a true rotation: the last case has a short third row, as it is
        // the upward parts that choose the branch.
        MATH_SetRowI(&m, &c.i);
        MATH_SetRowJ(&m, &c.j);
        MATH_SetRowK(&m, &c.k);
        COL_PlaceLineEvents(o, &m, &centre);
        ExpectNear(mv->st_Start, c.start.x, c.start.y, c.start.z, 1e-5f);
        ExpectNear(mv->st_End, c.end.x, c.end.y, c.end.z, 1e-5f);
        ExpectNear(*mv->GetOrientation(), c.orientation.x, c.orientation.y, c.orientation.z, 1e-5f);
        // A plain line event never moves.
        ExpectNear(e[1]->st_Start, 0, 0, 1);
    }
}


// The ball touches the ground at x = -0.3 with its centre at x = 0, so the way from the contact to
// the centre is +x. The push comes when the line event's orientation agrees with that; 15 degrees
// off, a cosine of 0.9659, is already too far.
TEST_F(LineEvents, ARollingBodyIsPushedAlongALineEventRunningAwayFromItsContact) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 2);
    const auto e = Give(FirstCob(floor), {{{-0.3f, -0.5f, 0}, {-0.3f, 0.5f, 0}}});
    OBJ_tdst_GameObject* o = Mover({0, 0, 0.5f}, {{{0, 0, 0}, 0.5f}});
    Gravity(o);
    DYN_ChangeFlags(Dyn(o), Dyn(o)->ul_DynFlags | DYN_C_Flag_Rigid, Dyn(o)->ul_DynFlags);
    DYN_tdst_Rigid* r = Dyn(o)->pst_Rigid;
    MATH_SetIdentityMatrix(&r->st_Inertia);
    r->st_CentreOfMass = {0, 0, 0};
    r->st_Torque = {0, 0, 0};
    Dyn(o)->st_Momentum = {0, 0, 0};
    // With an inverse mass of 1 and no momentum, the speed read at the end is exactly what the
    // push gave.
    Dyn(o)->f_InvMass = 1.0f;
    EXPECT_EQ(COL_SegmentSearch(o, 2, 3), 0);  // no ground or wall report
    COL_tdst_Report& g = world_->pst_Reports[world_->ul_NbReports++];
    g = {};
    g.pst_A = o;
    g.pst_B = floor;
    // The contact lies on the line event itself, halfway along it.
    g.st_Point = {-0.3f, 0, 0};
    g.ul_Flags = COL_C_Report_Ground | COL_C_Report_Face;
    struct Case {
        V orientation;
        int expected;
    } cases[] = {{{0.9659f, 0.2588f, 0}, 0},  // 15 degrees off the way from the contact to the centre
                 {{1, 0, 0}, 1}};
    for (const Case& c : cases) {
        // The refused case runs first and must leave no trace: a push there would add to the
        // torque and speed checked after the loop.
        e[0]->st_Normal = c.orientation;
        EXPECT_EQ(COL_SegmentSearch(o, 2, 3), c.expected);
    }
    // The 2 passed in arrives as speed along +x and the 3 as torque about +y, the axis about which
    // a ball rolls towards +x.
    ExpectNear(r->st_Torque, 0, 3, 0);
    V v;
    DYN_GetSpeed(Dyn(o), &v);
    ExpectNear(v, 2, 0, 0);
}

}  // namespace
}  // namespace dyntest
