// The world collision step over frames: objects landing and resting, stopping
// at walls, sent back after the extra passes; reduction, mirroring and the
// one-object step.

#include "DynamicsFixture.h"

namespace dyntest {
namespace {

// These tests run whole frames, or call the reduce, apply and one-object functions on reports set
// by hand.
class WorldStep : public DynamicsTest {
protected:
    // One frame as the world update runs it.
    void Step() {
        // The sweep tables must know the objects a test has created before the frame looks for
        // pairs. Clearing the mark keeps later frames from rebuilding them.
        if (world_->b_TablesChanged) {
            COL_SAP_Rebuild(world_->pst_BroadPhase, &world_->st_ActivObjects);
            world_->b_TablesChanged = 0;
        }
        Frame();
    }
    // Counts reports with the object as A. All the given bits must be set, and 0 takes every
    // report of the object, superseded or discarded ones too, unlike the query functions.
    uint32_t ReportsOf(const OBJ_tdst_GameObject* o, uint32_t flags) {
        uint32_t n = 0;
        for (const COL_tdst_Report& r : Reports()) n += r.pst_A == o && (r.ul_Flags & flags) == flags;
        return n;
    }
    // A wall in the plane x = at facing -x (sign -1) or +x (sign 1).
    OBJ_tdst_GameObject* Wall(float at, float sign) {
        const std::vector<V> points = {{0, -2, -1}, {0, 2, -1}, {0, 2, 3}, {0, -2, 3}};
        // The order of the corners decides the facing: 0, 1, 2 goes along y and then up z, which
        // gives a normal along +x. The other list swaps two corners of each triangle and faces -x.
        if (sign > 0) return Triangles({at, 0, 0}, points, {{0, 1, 2}, {0, 2, 3}});
        return Triangles({at, 0, 0}, points, {{0, 2, 1}, {0, 3, 2}});
    }
};

TEST_F(WorldStep, ADroppedBoxComesToRestOnTheFloor) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5.0f);
    // The sphere is centred 0.4 above the object's origin with a radius of 0.4, so its lowest
    // point is the origin and the box should rest at z = 0.
    OBJ_tdst_GameObject* box = Mover({0, 0, 2}, {{{0, 0, 0.4f}, 0.4f}});
    Gravity(box);
    int landed = -1, resting = -1;
    for (int frame = 0; frame < 120; ++frame) {
        const V before = Pos(box);
        Step();
        if (landed < 0 && ReportsOf(box, COL_C_Report_Ground)) {
            landed = frame;
            EXPECT_EQ(Reports()[0].pst_B, floor);
            EXPECT_NE(Dyn(box)->ul_DynFlags & DYN_C_Flag_OnGround, 0u);
        }
        // Rest is expected from the very next frame after landing. From then on the position must
        // not change by a single bit, which also rules out a slow sinking that a tolerance would
        // let through.
        if (landed >= 0 && frame > landed && resting < 0) resting = frame;
        if (resting >= 0) {
            // At rest: exactly back where it stood, still, and untested.
            EXPECT_EQ(std::memcmp(&Pos(box), &before, sizeof(V)), 0) << frame;
            EXPECT_EQ(ReportsOf(box, 0), 0u) << frame;
            ExpectNear(Dyn(box)->st_Momentum, 0, 0, 0, 0);
        }
    }
    // A fall of 0.64 s is about 38 frames at 60 a second, so 30 leaves some room but still catches
    // a contact reported in mid-air.
    ASSERT_GE(landed, 30);  // about 0.64 s of fall
    ASSERT_GT(resting, landed);
    EXPECT_GE(Pos(box).z, 0.0f);
    EXPECT_LT(Pos(box).z, 0.01f);
    EXPECT_NE(Dyn(box)->ul_DynFlags & DYN_C_Flag_OnGround, 0u);
}

// The wall is at x = 1 and faces the mover, so a sphere of radius 0.5 has to stop with its centre
// at 0.5.
TEST_F(WorldStep, AMoverStopsAtAWall) {
    Wall(1.0f, -1.0f);
    OBJ_tdst_GameObject* mover = Mover({0, 0, 0.5f}, {{{0, 0, 0}, 0.5f}});
    Dyn(mover)->st_Momentum = {3, 0, 0};
    bool walled = false;
    for (int frame = 0; frame < 60; ++frame) {
        Step();
        walled |= ReportsOf(mover, COL_C_Report_Wall) > 0;
        // One frame at speed 3 covers 3 / 60 = 0.05. The remaining 0.001 is slack for rounding and
        // margins.
        EXPECT_LT(Pos(mover).x, 0.5f + 0.051f) << frame;  // never more than one frame's move into it
    }
    EXPECT_TRUE(walled);
    EXPECT_NEAR(Pos(mover).x, 0.5f, 0.01f);
    // The wall pushes along x alone, so a change in y or z would mean a wrong normal or push.
    EXPECT_NEAR(Pos(mover).y, 0.0f, 1e-5f);
    EXPECT_NEAR(Pos(mover).z, 0.5f, 1e-5f);
}

TEST_F(WorldStep, AnObjectStillAskingAfterSixPassesGoesBack) {
    // Both walls face inward and are 0.6 apart, while the sphere is 1 across, so no position
    // between them is free.
    Wall(-0.3f, 1.0f);
    Wall(0.3f, -1.0f);
    // Squeezed between two walls closer than its diameter: each pass pushes
    // it out of one into the other.
    OBJ_tdst_GameObject* o = Mover({0, 0, 1}, {{{0, 0, 0}, 0.5f}}, false);
    // This moves the object but not its previous matrix, which still holds (0, 0, 1). That is how
    // the check can tell the parts apart: x = 0 comes from the previous place, z = 0.5 from the
    // current one.
    Pos(o) = {0.05f, 0, 0.5f};
    Step();
    ASSERT_GT(ReportsOf(o, COL_C_Report_Wall), 0u);
    EXPECT_EQ(ReportsOf(o, COL_C_Report_Ground), 0u);
    // Back to where it was, but at the height the walls left it.
    ExpectNear(Pos(o), 0, 0, 0.5f);
    EXPECT_NE(Zones(o)->uw_State & COL_C_State_SentBack, 0);
    // The query and the state word agree, so callers can ask through either.
    EXPECT_EQ(COL_ObjectHasReport(o, world_, COL_C_Query_SentBack), COL_C_State_SentBack);
    EXPECT_EQ(COL_gb_LastPass, 0u);
    // The next step starts from there.
    ExpectNear(Zones(o)->pst_PreviousMatrix->T, 0, 0, 0.5f);
}

// Both rounds use the same shapes and heights, so the father link is the one thing that can
// explain why the first gives no reports and the second does.
TEST_F(WorldStep, AChildIsNeverTestedByItsFather) {
    for (bool attached : {true, false}) {
        SCOPED_TRACE(attached);
        const float x = attached ? 0.0f : 20.0f;  // the two cases apart
        OBJ_tdst_GameObject* father = Mover({x, 0, 0.3f}, {{{0, 0, 0}, 0.5f}}, false);
        // The earlier place is slightly higher, so the father approaches the floor from its front.
        // With a radius of 0.5 at height 0.3 it overlaps by 0.2, and a report is due if the pair
        // is tested at all.
        Zones(father)->pst_PreviousMatrix->T = {x, 0, 0.35f};
        OBJ_tdst_GameObject* child = Floor({x, 0, 0}, 2.0f);
        if (attached) {
            child->ul_IdentityFlags |= OBJ_C_IdentityFlag_Hierarchy;
            child->pst_Base->pst_Hierarchy = OBJ_CreateHierarchyLink();
            child->pst_Base->pst_Hierarchy->pst_Father = child->pst_Base->pst_Hierarchy->pst_FatherInit = father;
        }
        // The second round creates objects after Step has cleared the mark, so it is set again to
        // get them into the tables.
        world_->b_TablesChanged = 1;
        Step();
        EXPECT_EQ(ReportsOf(father, 0) > 0, !attached);
    }
}

// The push of report 2 has length sqrt(0.01 + 0.09), about 0.32, against 0.1 in report 0. The
// first ground report stays in its slot but takes over the other object, push and normal of the
// stronger one.
TEST_F(WorldStep, TwoGroundReportsKeepTheGreaterPush) {
    OBJ_tdst_GameObject* a = Mover({0, 0, 0}, {{{0, 0, 0}, 0.5f}}, false);
    OBJ_tdst_GameObject* b = Floor({0, 0, 0}, 1.0f);
    OBJ_tdst_GameObject* c = Floor({0, 0, 0}, 1.0f);
    COL_tdst_Report* r = world_->pst_Reports;
    r[0] = {a, b, {0, 0, 0}, {0, 0, 0.1f}, {0, 0, 1}, nullptr, COL_C_Report_Ground | COL_C_Report_Overlap, 0, 0, 0};
    r[1] = {a, b, {1, 0, 0}, {-0.2f, 0, 0}, {-1, 0, 0}, nullptr, COL_C_Report_Wall | COL_C_Report_Overlap, 0, 0, 1};
    r[2] = {a, c, {0, 0, 0}, {0, 0.1f, 0.3f}, {0, 0.3f, 0.95f}, nullptr, COL_C_Report_Ground | COL_C_Report_Overlap,
            4, 0, 2};
    world_->ul_NbReports = 3;
    COL_tdst_Context& ctx = COL_gst_Context;
    ctx.pst_World = world_;
    // The context keeps its own count beside the world's, and reports set by hand need both.
    ctx.ul_NbReports = 3;
    ctx.b_FromFirst = 0;
    ctx.uc_NbRequeue = 0;
    COL_ReduceReports(&ctx);
    EXPECT_EQ(r[0].pst_B, c);
    ExpectNear(r[0].st_Push, 0, 0.1f, 0.3f);
    ExpectNear(r[0].st_Normal, 0, 0.3f, 0.95f);
    EXPECT_EQ(r[0].l_Triangle, 0);  // keeps its own triangle and value
    EXPECT_EQ(r[0].ul_Value, 0u);
    EXPECT_EQ(r[0].ul_Flags & COL_C_Report_Superseded, 0u);
    // The wall has a longer push than the first ground report, but ground takes precedence. The
    // object is requeued with the dropped wall noted in its state.
    EXPECT_NE(r[1].ul_Flags & COL_C_Report_Superseded, 0u);
    EXPECT_NE(r[2].ul_Flags & COL_C_Report_Superseded, 0u);
    ASSERT_EQ(ctx.uc_NbRequeue, 1);
    EXPECT_EQ(ctx.apst_Requeue[0], a);
    EXPECT_NE(Zones(a)->uw_State & COL_C_State_WallDropped, 0);
}

// When both objects are pushable, the report is turned round: a new one with b as its A is
// appended, with push and normal negated and the point unchanged, and the first is superseded.
TEST_F(WorldStep, PushablePairsMirrorTheirReports) {
    OBJ_tdst_GameObject* a = Mover({0, 0, 0}, {{{0, 0, 0}, 0.5f}});
    OBJ_tdst_GameObject* b = Mover({1, 0, 0}, {{{0, 0, 0}, 0.5f}});
    Dyn(a)->ul_DynFlags |= DYN_C_Flag_Pushable;
    Dyn(b)->ul_DynFlags |= DYN_C_Flag_Pushable;
    COL_tdst_Report* r = world_->pst_Reports;
    r[0] = {a, b, {0.5f, 0, 0}, {-0.1f, 0, 0}, {-1, 0, 0}, nullptr, COL_C_Report_Wall | COL_C_Report_Overlap, -1, -1, 0};
    world_->ul_NbReports = 1;
    COL_tdst_Context& ctx = COL_gst_Context;
    ctx.pst_World = world_;
    ctx.ul_NbReports = 1;
    ctx.b_FromFirst = 0;
    ctx.uc_NbRequeue = 0;
    COL_ReduceReports(&ctx);
    ASSERT_EQ(world_->ul_NbReports, 2u);
    EXPECT_NE(r[0].ul_Flags & COL_C_Report_Superseded, 0u);
    EXPECT_EQ(r[1].pst_A, b);
    EXPECT_EQ(r[1].pst_B, a);
    ExpectNear(r[1].st_Push, 0.1f, 0, 0);
    ExpectNear(r[1].st_Normal, 1, 0, 0);
    ExpectNear(r[1].st_Point, 0.5f, 0, 0);
    // The new report also joins two pushable objects. It must not be turned round again, or the
    // pair would go on adding reports.
    EXPECT_EQ(r[1].ul_Flags & COL_C_Report_Superseded, 0u);  // not mirrored back
    EXPECT_NE(Zones(b)->uw_State & COL_C_State_Mirrored, 0);
    // Applied: b is pushed, a is not.
    ctx.ul_NbReports = 2;
    ctx.uc_NbRequeue = 0;
    // The array is put back to the single report of a, with the mirrored state cleared. Applying
    // it must do the mirroring itself: b goes from 1 to 1.1, where an unmirrored report would have
    // moved a to -0.1.
    r[0].ul_Flags = COL_C_Report_Wall | COL_C_Report_Overlap;
    world_->ul_NbReports = 1;
    ctx.ul_NbReports = 1;
    Zones(b)->uw_State = 0;
    COL_ApplyReports(&ctx);
    ExpectNear(Pos(a), 0, 0, 0);
    ExpectNear(Pos(b), 1.1f, 0, 0);
    EXPECT_NE(Dyn(b)->ul_DynFlags & DYN_C_Flag_Touching, 0u);
}

// Reports already in the array must survive a step for one object. The values from 100 up mark the
// three old ones, so an overwritten or moved report is noticed.
TEST_F(WorldStep, TheOneObjectStepAppendsItsReports) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 2.0f);
    OBJ_tdst_GameObject* o = Mover({0, 0, 0.3f}, {{{0, 0, 0}, 0.5f}});
    // No Step runs here to rebuild the tables, so both objects are added by hand.
    COL_SAP_AddObject(floor, world_->pst_BroadPhase);
    COL_SAP_AddObject(o, world_->pst_BroadPhase);
    for (uint32_t i = 0; i < 3; ++i) {
        world_->pst_Reports[i] = COL_tdst_Report{};
        world_->pst_Reports[i].pst_A = floor;
        world_->pst_Reports[i].ul_Value = 100 + i;
        world_->pst_Reports[i].ul_Flags = COL_C_Report_Wall;
    }
    world_->ul_NbReports = 3;
    COL_ObjectCollisionStep(o);
    ASSERT_GT(world_->ul_NbReports, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(world_->pst_Reports[i].ul_Value, 100 + i);
        EXPECT_EQ(world_->pst_Reports[i].ul_Flags, COL_C_Report_Wall);
    }
    // The new reports start right after the old ones, at index 3, with the stepped object as A.
    EXPECT_EQ(world_->pst_Reports[3].pst_A, o);
    EXPECT_EQ(world_->pst_Reports[3].pst_B, floor);
    // The sphere begins at height 0.3 with a radius of 0.5, so the push out of the floor is 0.2.
    EXPECT_NEAR(Pos(o).z, 0.5f, 1e-3f);  // pushed out of the floor
    // The context is shared with the full step, so the one-object mode must be off again
    // afterwards.
    EXPECT_EQ(COL_gst_Context.b_OneObject, 0u);
    ExpectNear(Zones(o)->pst_PreviousMatrix->T, 0, 0, Pos(o).z);
}

}  // namespace
}  // namespace dyntest
