// Rigid-body rotation: inertia from the sphere zones, the rotation step and
// the rest test.

#include "DynamicsFixture.h"

namespace dyntest {
namespace {

// The bodies are built from sphere zones and given rigid dynamics. Most tests then set the torque,
// momentum or flags by hand and run one step.
class RigidBody : public DynamicsTest {
protected:
    OBJ_tdst_GameObject* Body(std::vector<ZoneSpec> zones, float mass = 1.0f) {
        OBJ_tdst_GameObject* o = Mover({0, 0, 0}, std::move(zones));
        const V zero = {0, 0, 0};
        // The dynamics are set up again with the rigid flag, since the tests work on the rigid
        // record that Rigid() returns.
        DYN_InitDynamics(Dyn(o), DYN_C_Flag_ObjectDefault | DYN_C_Flag_Rigid, mass, DYN_C_DefaultLimit,
                         DYN_C_DefaultLimit, &zero, &Pos(o));
        return o;
    }
    static DYN_tdst_Rigid* Rigid(OBJ_tdst_GameObject* o) { return Dyn(o)->pst_Rigid; }
};

// In the second case each sphere is 1 from the shared centre, along z. That adds 12 about x and y,
// from 8 to 20, and nothing about z. The z value also shows that the mass is shared between the
// spheres and not counted twice. Without a colliding sphere the inertia is 1 on the diagonal,
// which can still be inverted where 0 could not.
TEST_F(RigidBody, InertiaComesFromTheCollidingSpheres) {
    struct Case {
        const char* name;
        std::vector<ZoneSpec> zones;
        float mass;
        V centre;
        V diagonal;
    } cases[] = {
        {"one sphere", {{{0, 0, 0}, 1.0f}}, 3.0f, {0, 0, 0}, {8, 8, 8}},
        {"two spheres", {{{0, 0, 0}, 1.0f}, {{0, 0, 2}, 1.0f}}, 3.0f, {0, 0, 1}, {20, 20, 8}},
        {"a disabled sphere and a box add nothing",
         {{{0, 0, 0}, 1.0f}, {{0, 0, 5}, 1.0f, 0}, {{5, 0, 0}, 1.0f, COL_C_Zone_Collides, COL_C_Shape_Box}},
         3.0f,
         {0, 0, 0},
         {8, 8, 8}},
        {"no sphere: a unit inertia", {{{0, 0, 5}, 1.0f, 0}}, 3.0f, {0, 0, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = Body(c.zones, c.mass);
        DYN_ComputeInertia(o);
        const DYN_tdst_Rigid* r = Rigid(o);
        ExpectNear(r->st_CentreOfMass, c.centre.x, c.centre.y, c.centre.z);
        EXPECT_NEAR(r->st_Inertia.Ix, c.diagonal.x, 1e-4f);
        EXPECT_NEAR(r->st_Inertia.Jy, c.diagonal.y, 1e-4f);
        EXPECT_NEAR(r->st_Inertia.Kz, c.diagonal.z, 1e-4f);
        // The off-diagonal part is zero, so each diagonal entry of the inverse is simply one over
        // that of the inertia, as the next two checks use.
        EXPECT_EQ(r->st_Inertia.Iy, 0.0f);
        EXPECT_NEAR(r->st_InvInertia.Ix * r->st_Inertia.Ix, 1.0f, 1e-5f);
        EXPECT_NEAR(r->st_InvInertia.Kz * r->st_Inertia.Kz, 1.0f, 1e-5f);
        EXPECT_EQ(r->st_Inertia.ul_Type, MATH_Ci_TypeRotation);
    }
}

TEST_F(RigidBody, TorqueTurnsTheBodyAboutItsCentreOfMass) {
    OBJ_tdst_GameObject* o = Body({{{0, 0, 1}, 1.0f}});
    DYN_ComputeInertia(o);
    // The torque acts for one frame: 60 * 1/60 gives an angular momentum of 1. The step then
    // clears it, so a lasting torque has to be set again each frame.
    Rigid(o)->st_Torque = {0, 0, 60};
    TIM_gf_FrameTime = 1.0f / 60.0f;
    DYN_UpdateObject(o);
    ExpectNear(Rigid(o)->st_Torque, 0, 0, 0, 0);
    ExpectNear(Rigid(o)->st_AngularMomentum, 0, 0, 1);
    // Turned about z through the centre (0, 0, 1): the centre stays put.
    V centre;
    MATH_TransformVertex(&centre, &o->pst_Matrices[0], &Rigid(o)->st_CentreOfMass);
    ExpectNear(centre, 0, 0, 1, 1e-5f);
    // The entry is zero in an unturned matrix, so a value here shows that the body did turn.
    EXPECT_GT(std::fabs(o->pst_Matrices[0].Iy), 1e-4f);
    const V i_axis = MATH_GetRowI(&o->pst_Matrices[0]);
    // The turned axis must keep its length, or the body would grow or shrink over many steps.
    EXPECT_NEAR(MATH_fNormVector(&i_axis), 1.0f, 1e-5f);
    // The limit.
    Rigid(o)->f_MaxAngularMomentum = 0.5f;
    DYN_LimitAngularMomentum(Dyn(o));
    EXPECT_NEAR(MATH_fNormVector(&Rigid(o)->st_AngularMomentum), 0.5f, 1e-6f);
}

// The bytes are compared because a needless turn by zero, or a fresh normalisation, could alter
// the last bits and still pass a test with a tolerance. The rest flag stays set too: a body
// without angular momentum is left alone and not snapped upright.
TEST_F(RigidBody, ZeroAngularMomentumLeavesTheMatrixBitForBit) {
    OBJ_tdst_GameObject* o = Body({{{0, 0, 0}, 1.0f}});
    DYN_ComputeInertia(o);
    MATH_MakeRotationMatrixX(&o->pst_Matrices[0], 0.3f, 0);
    Rigid(o)->ul_Flags = DYN_C_Rigid_RestTest;
    const MATH_tdst_Matrix before = o->pst_Matrices[0];
    DYN_RigidStep(o, Dyn(o), 1.0f / 60.0f);
    EXPECT_EQ(std::memcmp(&before, &o->pst_Matrices[0], sizeof(before)), 0);
    EXPECT_EQ(Rigid(o)->ul_Flags, DYN_C_Rigid_RestTest);
}

// The body snaps when its K axis leans less than it would turn this frame: here 0.01 against 0.02.
// The axis becomes exactly upright, both momenta go to zero, and the rest flag is cleared, so the
// test is not made again.
TEST_F(RigidBody, TheRestTestSnapsALeaningAxisAndStops) {
    struct Case {
        const char* name;
        bool param;
        bool stop_on_ground;
        bool ground_report;
        bool still_active;
    } cases[] = {
        {"with its parameter record", true, false, false, true},
        {"without one", false, false, false, true},
        {"stopping on ground", true, true, true, false},
        {"stopping, but not on ground", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = Body({{{0, 0, 0}, 1.0f}});
        // The parameter record goes with its flag. The case without it checks that the snap does
        // not write the slide value through a missing record.
        if (c.param) DYN_ChangeFlags(Dyn(o), Dyn(o)->ul_DynFlags | DYN_C_Flag_Param, Dyn(o)->ul_DynFlags);
        DYN_ComputeInertia(o);
        MATH_MakeRotationMatrixX(&o->pst_Matrices[0], 0.01f, 0);  // K leans 0.01
        Pos(o) = {3, 4, 5};
        Rigid(o)->ul_Flags = DYN_C_Rigid_RestTest | (c.stop_on_ground ? DYN_C_Rigid_StopOnGround : 0u);
        TIM_gf_FrameTime = 1.0f / 60.0f;
        // An angular momentum of 0.02 * 60 = 1.2 over 1/60 s, with a mass of 1, comes to 0.02.
        Rigid(o)->st_AngularMomentum = {0.02f * 60.0f, 0, 0};  // would turn 0.02 this frame
        Dyn(o)->st_Momentum = {1, 1, 1};
        world_->ul_NbReports = 0;
        // Making the body inactive takes both the stop flag and a ground report with the body as
        // its A. The last case has the flag alone and stays active.
        if (c.ground_report) {
            world_->pst_Reports[0] = COL_tdst_Report{};
            world_->pst_Reports[0].pst_A = o;
            world_->pst_Reports[0].ul_Flags = COL_C_Report_Ground;
            world_->ul_NbReports = 1;
        }
        DYN_RigidStep(o, Dyn(o), TIM_gf_FrameTime);
        const MATH_tdst_Matrix& m = o->pst_Matrices[0];
        ExpectNear(MATH_GetRowK(&m), 0, 0, 1, 1e-6f);
        ExpectNear(Rigid(o)->st_AngularMomentum, 0, 0, 0, 0);
        ExpectNear(Dyn(o)->st_Momentum, 0, 0, 0, 0);
        ExpectNear(Pos(o), 3, 4, 5, 0);  // no turn this frame
        EXPECT_EQ(Rigid(o)->ul_Flags & DYN_C_Rigid_RestTest, 0u);
        if (c.param) {
            EXPECT_EQ(Dyn(o)->pst_Param->f_Slide, 0.0f);
        }
        EXPECT_EQ((Dyn(o)->ul_DynFlags & DYN_C_Flag_Active) != 0, c.still_active);
    }
}

// The counterpart of the snap: the axis leans 0.05 and this frame would turn it 0.02, so it cannot
// reach upright.
TEST_F(RigidBody, AnAxisLeaningMoreThanTheTurnKeepsTurning) {
    OBJ_tdst_GameObject* o = Body({{{0, 0, 0}, 1.0f}});
    DYN_ComputeInertia(o);
    MATH_MakeRotationMatrixX(&o->pst_Matrices[0], 0.05f, 0);
    Rigid(o)->ul_Flags = DYN_C_Rigid_RestTest;
    Rigid(o)->st_AngularMomentum = {0.02f * 60.0f, 0, 0};
    TIM_gf_FrameTime = 1.0f / 60.0f;
    // The direct call answers 0 for no snap. It comes before the step, as the step goes on to turn
    // the body and so changes the lean being tested.
    EXPECT_EQ(DYN_SnapToRest(o, &o->pst_Matrices[0], Rigid(o), Dyn(o)->f_InvMass), 0);
    DYN_RigidStep(o, Dyn(o), TIM_gf_FrameTime);
    // The flag survives, so the rest test is made again in the next frame.
    EXPECT_EQ(Rigid(o)->ul_Flags, DYN_C_Rigid_RestTest);
    EXPECT_GT(MATH_fNormVector(&Rigid(o)->st_AngularMomentum), 0.0f);
}

}  // namespace
}  // namespace dyntest
