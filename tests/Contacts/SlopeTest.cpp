// The slope walk across a triangle cob, and the rolling-body helpers.

#include "Dynamics/DynamicsFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLray.h"
#include "Libraries/ENGine/Sources/COLlision/COLslope.h"

namespace dyntest {
namespace {

// Fires a ray at a wall, lets COL_FollowSlope walk from the hit across the wall's triangles, and
// checks the end point and the normal left behind. Mode 1 starts from the world's st_RayResult, so
// Hit must come before each such walk; mode 0 starts from the contact reports and leaves that
// record alone. The Rolling fixture further down builds a rigid body by hand and gives it a ground
// report, the two things COL_UpAxisTest is checked against.
class Slope : public DynamicsTest {
protected:
    // A wall in the plane x = 0 facing -x, y from -1 to 1, made of n unit
    // quads stacked from z = 0; the first `split` triangles form element 0.
    OBJ_tdst_GameObject* Wall(int n, uint32_t split = 0) {
        std::vector<V> points;
        std::vector<std::array<uint16_t, 3>> tris;
        for (int k = 0; k <= n; ++k) {
            points.push_back({0, -1, static_cast<float>(k)});
            points.push_back({0, 1, static_cast<float>(k)});
        }
        for (int k = 0; k < n; ++k) {
            // Each level adds two points, y = -1 then y = 1, so quad 0 has a = 0, b = 1, c = 3, d
            // = 2. The order a, c, b makes the normal point to -x, towards the ray in Hit;
            // swapping two corners would turn the wall into a back face.
            const auto a = static_cast<uint16_t>(2 * k), b = static_cast<uint16_t>(2 * k + 1),
                       c = static_cast<uint16_t>(2 * k + 3), d = static_cast<uint16_t>(2 * k + 2);
            tris.push_back({a, c, b});
            tris.push_back({a, d, c});
        }
        OBJ_tdst_GameObject* o = Triangles({0, 0, 0}, points, tris);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
        // Replaces the cob's single element by two, each with its own triangle array.
        if (split) {
            COL_tdst_CobGeometry* g = COL_pst_Geometry(OBJ_pst_GetCollision(o)->pst_CobSet->dpst_Cob[0]);
            COL_tdst_CobElement* old = g->dst_Element;
            auto* two = OBJ_NewArray<COL_tdst_CobElement>(2);
            // Wall(3, 2) has 6 triangles and gives 2 and 4. The split must not exceed the total,
            // as the subtraction is unsigned.
            const uint32_t counts[2] = {split, old->uw_NbTriangles - split};
            for (int e = 0; e < 2; ++e) {
                two[e].uw_NbTriangles = static_cast<uint16_t>(counts[e]);
                two[e].ul_MaterialId = 1;
                two[e].dst_Triangle = OBJ_NewArray<COL_tdst_CobTriangle>(counts[e]);
                // The second element copies from the split onwards, so its triangles are numbered
                // from 0 again.
                std::memcpy(two[e].dst_Triangle, old->dst_Triangle + (e ? split : 0),
                            counts[e] * sizeof(COL_tdst_CobTriangle));
            }
            // The old arrays go only after both copies are made, and the triangles before the
            // element through which they are reached.
            OBJ_Free(old->dst_Triangle);
            OBJ_Free(old);
            g->dst_Element = two;
            g->l_NbElements = 2;
        }
        return o;
    }
    // A horizontal cob ray cast at the wall from (-5, y, z).
    void Hit(float y, float z) {
        const V from = {-5, y, z}, dir = {1, 0, 0};
        ASSERT_NE(COL_RayCastCobs(world_, nullptr, &from, &dir, 10, 0x1000, 0, 0, nullptr, 0, 0, 0, 0), nullptr);
    }
};

TEST_F(Slope, TheWalkInModeOneStopsOnTheTopEdgeAndLeavesItsNormal) {
    // The top edge runs from y = -1 to 1. A margin of 0.1 moves the start's 0.95 to 0.9. A margin
    // of 1.5 at both ends would need 3 units where the edge has 2, so the middle, y = 0, is taken.
    struct Case {
        const char* name;
        float y, margin;
        int direction;
        V expected;
    } cases[] = {
        {"straight up", 0.2f, 0.1f, 0, {0, 0.2f, 1}},
        {"the margin kept from the end", 0.95f, 0.1f, 0, {0, 0.9f, 1}},
        {"short edges crossed at their middle", 0.2f, 1.5f, 0, {0, 0, 1}},
        {"downhill to the bottom edge", 0.2f, 0.1f, 1, {0, 0.2f, 0}},
    };
    Wall(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hit(c.y, 0.5f);
        V out;
        // Mode 1 needs no object, hence the null. Direction 0 climbs and 1 descends.
        COL_FollowSlope(nullptr, &out, c.margin, c.direction, 1);
        ExpectNear(out, c.expected.x, c.expected.y, c.expected.z, 1e-4f);
        ExpectNear(world_->st_RayResult.st_HitNormal, -1, 0, 0);
    }
}

TEST_F(Slope, AWalkLongerThanFifteenStepsEndsWithAZeroNormal) {
    // A quad takes two steps, one over the diagonal and one over the level edge, so fifteen steps
    // end some 7 or 8 quads up, far below the top at 20. The bounds of 5 and 10 leave room around
    // that.
    Wall(20);
    Hit(0.2f, 0.5f);
    V out;
    COL_FollowSlope(nullptr, &out, 0.1f, 0, 1);
    // The zero normal is how a caller tells a walk that ran out of steps from one that reached an
    // edge.
    ExpectNear(world_->st_RayResult.st_HitNormal, 0, 0, 0);
    EXPECT_GT(out.z, 5.0f);
    EXPECT_LT(out.z, 10.0f);
}

TEST_F(Slope, TheWalkStopsAtAnElementBorder) {
    Wall(3, 2);  // the bottom quad is element 0
    Hit(0.2f, 0.5f);
    // The border is expected at z = 1, which holds only if the walk starts in the bottom quad.
    ASSERT_EQ(world_->st_RayResult.l_HitElement, 0);
    V out;
    COL_FollowSlope(nullptr, &out, 0.1f, 0, 1);
    // The wall goes on to z = 3, but the next triangle belongs to element 1, so the walk ends as
    // it would on an outer edge and keeps the wall's normal.
    ExpectNear(out, 0, 0.2f, 1, 1e-4f);
    ExpectNear(world_->st_RayResult.st_HitNormal, -1, 0, 0);
}

TEST_F(Slope, ModeZeroStartsFromTheFirstWallOrCeilingReport) {
    OBJ_tdst_GameObject* wall = Wall(1);
    OBJ_tdst_GameObject* a = Object(OBJ_C_IdentityFlag_Dyna, {-0.5f, 0, 0.5f});
    // Starts away from zero, so the zero expected without a report must have been written by the
    // call.
    V out = {9, 9, 9};
    COL_FollowSlope(a, &out, 0.1f, 0, 0);
    ExpectNear(out, 0, 0, 0);  // no report: zero
    // Appends a report straight to the world's array and clears the slot first, so nothing old
    // remains in it. Triangle 0 is the lower half of the quad.
    auto add = [&](uint32_t flags, V point) {
        COL_tdst_Report& r = world_->pst_Reports[world_->ul_NbReports++];
        r = {};
        r.pst_A = a;
        r.pst_B = wall;
        r.st_Point = point;
        r.ul_Flags = flags;
        r.l_Element = 0;
        r.l_Triangle = 0;
    };
    // The three points have different y values, so the result tells which report was used: y = 0.2
    // belongs to the third. The first is ground, and the second lacks the contact kind.
    add(COL_C_Report_Ground | COL_C_Report_Face, {0, -0.5f, 0.1f});
    add(COL_C_Report_Wall, {0, 0.5f, 0.2f});  // no contact kind
    add(COL_C_Report_Wall | COL_C_Report_Face, {0, 0.2f, 0.5f});
    world_->st_RayResult.st_HitNormal = {7, 7, 7};
    COL_FollowSlope(a, &out, 0.1f, 0, 0);
    ExpectNear(out, 0, 0.2f, 1, 1e-4f);
    ExpectNear(world_->st_RayResult.st_HitNormal, 7, 7, 7);  // mode 0 leaves the ray record
}

class Rolling : public DynamicsTest {
protected:
    // The rigid flag is set before pst_Rigid is read. Identity inertia keeps the axes from mixing,
    // and zero momentum and torque give every body the same start.
    OBJ_tdst_GameObject* Body(V at) {
        OBJ_tdst_GameObject* o = Mover(at, {{{0, 0, 0}, 0.5f}});
        DYN_ChangeFlags(Dyn(o), Dyn(o)->ul_DynFlags | DYN_C_Flag_Rigid, Dyn(o)->ul_DynFlags);
        DYN_tdst_Rigid* r = Dyn(o)->pst_Rigid;
        MATH_SetIdentityMatrix(&r->st_Inertia);
        MATH_SetIdentityMatrix(&r->st_InvInertia);
        r->st_CentreOfMass = {0, 0, 0};
        r->st_AngularMomentum = {0, 0, 0};
        r->st_Torque = {0, 0, 0};
        return o;
    }
    // Puts the contact 0.5 below the body's position, which matches the radius of its zone.
    void Ground(OBJ_tdst_GameObject* o) {
        COL_tdst_Report& r = world_->pst_Reports[world_->ul_NbReports++];
        r = {};
        r.pst_A = o;
        r.st_Point = Pos(o);
        r.st_Point.z -= 0.5f;
        r.st_Normal = {0, 0, 1};
        r.ul_Flags = COL_C_Report_Ground | COL_C_Report_Face;
    }
};

// The length of the momentum, 2, is kept and its axis replaced. For the z row (0.6, 0, 0.8), the
// cross product with (0, 0, 1) is (0, -0.6, 0), which scaled to length 2 gives (0, -2, 0). With
// the z component negative the sign is turned round.
TEST_F(Rolling, UpAxisTest) {
    struct Case {
        const char* name;
        V k;  // the body's z row
        V expected;
    } cases[] = {
        {"flat: about a horizontal axis across its z row", {0.6f, 0, 0.8f}, {0, -2, 0}},
        {"upside down: the reversed axis", {0.6f, 0, -0.8f}, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the report of the case before, so the first check really runs without one.
        world_->ul_NbReports = 0;
        OBJ_tdst_GameObject* o = Body({0, 0, 0.5f});
        EXPECT_EQ(COL_UpAxisTest(o), 0);  // no ground report
        Ground(o);
        EXPECT_EQ(COL_UpAxisTest(o), 0);  // zero angular momentum left alone
        // A refused test must not leave the rest flag set, or the check after the accepted one
        // would prove nothing.
        EXPECT_EQ(Dyn(o)->pst_Rigid->ul_Flags & DYN_C_Rigid_RestTest, 0u);
        Dyn(o)->pst_Rigid->st_AngularMomentum = {0, 0, 2};
        MATH_SetRowK(&o->pst_Matrices[0], &c.k);
        EXPECT_EQ(COL_UpAxisTest(o), 1);
        ExpectNear(Dyn(o)->pst_Rigid->st_AngularMomentum, c.expected.x, c.expected.y, c.expected.z);
        EXPECT_NE(Dyn(o)->pst_Rigid->ul_Flags & DYN_C_Rigid_RestTest, 0u);
        // Moves this body out of the way, as the next case puts a new one on the same spot.
        Pos(o) = {100, 100, 100};
    }
}

}  // namespace
}  // namespace dyntest
