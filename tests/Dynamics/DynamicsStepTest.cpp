// The dynamics record and step: forces, friction, limits, integration,
// constraints, orientation by speed, the world pass, the optional records.

#include <functional>
#include <string>

#include "DynamicsFixture.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"

namespace dyntest {
namespace {

// Checks the dynamics code against results worked out by hand. A test makes a body, writes
// momentum, limits and flags straight into its record, runs a whole update or one part of it, and
// reads back position or momentum. TIM_gf_FrameTime and TIM_gf_TimeFactor are globals shared with
// the code under test, so a test whose numbers depend on them sets them before the call. Optional
// records such as forces and constraints have to be created, through Gravity or DYN_ChangeFlags,
// before a test writes into them.
class DynamicsStep : public DynamicsTest {
protected:
    OBJ_tdst_GameObject* Body(V at = {0, 0, 0}) { return Object(OBJ_C_IdentityFlag_Dyna, at); }
    // A forces record without gravity and with the given friction.
    static void Forces(OBJ_tdst_GameObject* o, float friction) {
        // This has to come first: a new body has no forces record, and the next line writes
        // through pst_Forces. With zero gravity, friction alone changes the momentum.
        Gravity(o, {0, 0, 0});
        Dyn(o)->pst_Forces->f_Friction = friction;
    }
};

// An ASSERT inside run leaves that lambda only, so the loop below still goes on to the next case.
struct NumericCase {
    const char* name;
    std::function<void(DynamicsStep&, OBJ_tdst_GameObject*)> run;
};

TEST_F(DynamicsStep, NumericCases) {
    const NumericCase cases[] = {
        {"momentum of mass 2",
         [](DynamicsStep&, OBJ_tdst_GameObject* o) {
             const V speed = {1, 0, 0};
             DYN_InitDynamics(Dyn(o), DYN_C_Flag_ObjectDefault, 2.0f, DYN_C_DefaultLimit, DYN_C_DefaultLimit, &speed,
                              &Pos(o));
             // The speed handed in is stored as momentum, 1 x 2 = 2, and DYN_GetSpeed divides the
             // mass out again.
             ExpectNear(Dyn(o)->st_Momentum, 2, 0, 0);
             V out;
             DYN_GetSpeed(Dyn(o), &out);
             ExpectNear(out, 1, 0, 0);
         }},
        {"friction 0.00005 is none",
         [](DynamicsStep&, OBJ_tdst_GameObject* o) {
             Forces(o, 0.00005f);
             Dyn(o)->st_Momentum = {10, 0, 0};
             DYN_ApplyForces(o, Dyn(o), 0.5f);
             // The comparison is exact on purpose: damping by exp(-0.5 x 0.00005) would give about
             // 9.99975, which a loose tolerance could let pass.
             EXPECT_EQ(Dyn(o)->st_Momentum.x, 10.0f);
         }},
        {"friction 0.0001 damps",
         [](DynamicsStep&, OBJ_tdst_GameObject* o) {
             Forces(o, 0.0001f);
             Dyn(o)->st_Momentum = {10, 0, 0};
             DYN_ApplyForces(o, Dyn(o), 0.5f);
             // The expected loss is about 0.0005, some fifty times the tolerance, so a step that
             // skipped this friction would fail here.
             EXPECT_NEAR(Dyn(o)->st_Momentum.x, 10.0f * std::exp(-0.5f * 0.0001f), 1e-5f);
             EXPECT_LT(Dyn(o)->st_Momentum.x, 10.0f);
         }},
        {"friction 1 over half a second",
         [](DynamicsStep&, OBJ_tdst_GameObject* o) {
             Forces(o, 1.0f);
             Dyn(o)->st_Momentum = {10, 0, 0};
             DYN_ApplyForces(o, Dyn(o), 0.5f);
             // Friction decays the momentum exponentially: 10 x exp(-1 x 0.5) = 6.0653. A linear
             // step, 10 x (1 - 0.5), would give 5.
             EXPECT_NEAR(Dyn(o)->st_Momentum.x, 6.0653066f, 1e-5f);
         }},
        {"equal limits of 5",
         [](DynamicsStep&, OBJ_tdst_GameObject* o) {
             Dyn(o)->f_SpeedLimit = Dyn(o)->f_VerticalSpeedLimit = 5.0f;
             Dyn(o)->st_Momentum = {6, 8, 0};
             DYN_LimitSpeed(Dyn(o));
             // With equal limits the whole vector is scaled and keeps its direction: length 10 is
             // cut to 5, so (6, 8) becomes (3, 4). Clamping each axis would give (5, 5).
             ExpectNear(Dyn(o)->st_Momentum, 3, 4, 0);
             Dyn(o)->st_Momentum = {0, 3, 0};
             DYN_LimitSpeed(Dyn(o));
             ExpectNear(Dyn(o)->st_Momentum, 0, 3, 0);
         }},
        {"limits 5 across and 2 along gravity",
         [](DynamicsStep&, OBJ_tdst_GameObject* o) {
             // Gravity gives the axis that splits the momentum. The part along it, 4 downwards, is
             // cut to 2, and the part across it, 6, is cut to 5, each without regard to the other.
             Gravity(o, {0, 0, -9.8f});
             Dyn(o)->f_SpeedLimit = 5.0f;
             Dyn(o)->f_VerticalSpeedLimit = 2.0f;
             Dyn(o)->st_Momentum = {6, 0, -4};
             DYN_LimitSpeed(Dyn(o));
             ExpectNear(Dyn(o)->st_Momentum, 5, 0, -2);
         }},
        {"different limits without forces take gravity down",
         [](DynamicsStep&, OBJ_tdst_GameObject* o) {
             // Makes sure the fallback is what runs: with no forces record there is no gravity
             // vector to take the axis from. The numbers repeat the case above, so -z must have
             // been used.
             ASSERT_EQ(Dyn(o)->pst_Forces, nullptr);
             Dyn(o)->f_SpeedLimit = 5.0f;
             Dyn(o)->f_VerticalSpeedLimit = 2.0f;
             Dyn(o)->st_Momentum = {6, 0, -4};
             DYN_LimitSpeed(Dyn(o));
             ExpectNear(Dyn(o)->st_Momentum, 5, 0, -2);
         }},
        {"the target stop",
         [](DynamicsStep&, OBJ_tdst_GameObject* o) {
             Dyn(o)->ul_DynFlags |= DYN_C_Flag_Target;
             Dyn(o)->st_Target = {1.25f, 0, 0};
             Dyn(o)->st_Momentum = {10, 0, 0};
             TIM_gf_FrameTime = 0.5f;
             DYN_UpdateObject(o);
             // Half a second at speed 10 would carry the object 5 units, well past the target at
             // 1.25. It must land on the target exactly, hence no tolerance.
             EXPECT_EQ(Pos(o).x, 1.25f);
             EXPECT_EQ(Pos(o).y, 0.0f);
         }},
        {"unscaled time with the factor 0.5",
         [](DynamicsStep&, OBJ_tdst_GameObject* o) {
             Dyn(o)->ul_DynFlags |= DYN_C_Flag_UnscaledTime;
             Dyn(o)->st_Momentum = {1, 0, 0};
             TIM_gf_TimeFactor = 0.5f;
             TIM_gf_FrameTime = 0.02f;
             DYN_UpdateObject(o);
             // The frame time of 0.02 already contains the factor 0.5, so the unscaled step is
             // 0.02 / 0.5 = 0.04, and speed 1 moves the object by that much.
             EXPECT_NEAR(Pos(o).x, 0.04f, 1e-7f);
             // Other code reads the same global, so the unscaled step must not stay behind in it
             // after the update.
             EXPECT_FLOAT_EQ(TIM_gf_FrameTime, 0.02f);
         }},
        {"forces with the constant force",
         [](DynamicsStep&, OBJ_tdst_GameObject* o) {
             DYN_ChangeFlags(Dyn(o), DYN_C_Flag_Active | DYN_C_Flag_Forces | DYN_C_Flag_ConstantForce, Dyn(o)->ul_DynFlags);
             // When both sources are asked for, the forces record wins: the constant force bit is
             // dropped from the stored word, which can therefore differ from the word passed in.
             EXPECT_EQ(Dyn(o)->ul_DynFlags & DYN_C_Flag_ConstantForce, 0u);
             EXPECT_EQ(Dyn(o)->ul_DynFlags & DYN_C_Flag_NoForceSource, 0u);
             ASSERT_NE(Dyn(o)->pst_Forces, nullptr);
         }},
    };
    for (const NumericCase& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = Body();
        // Cases change these globals and do not put them back; the unscaled one leaves a factor of
        // 0.5. Setting them here keeps the cases independent of their order.
        TIM_gf_TimeFactor = 1.0f;
        TIM_gf_FrameTime = 1.0f / 60.0f;
        c.run(*this, o);
    }
}

TEST_F(DynamicsStep, GravityMovesWithTheAveragedSpeed) {
    OBJ_tdst_GameObject* o = Body({0, 0, 10});
    Gravity(o);
    TIM_gf_FrameTime = 0.1f;
    DYN_UpdateObject(o);
    // Speed -0.981 after the step; the position moves by the mean of 0 and it.
    EXPECT_NEAR(Dyn(o)->st_Momentum.z, -0.981f, 1e-5f);
    EXPECT_NEAR(Pos(o).z, 10.0f - 0.04905f, 1e-5f);
    // The force summed for the step can still be read after the update.
    EXPECT_NEAR(Dyn(o)->st_Force.z, -9.81f, 1e-5f);
    // Without averaging, the end speed alone.
    Dyn(o)->ul_DynFlags |= DYN_C_Flag_NoAveraging;
    const float z = Pos(o).z;
    DYN_UpdateObject(o);
    // The second step takes the speed from -0.981 to -1.962, and the end speed times 0.1 is
    // 0.1962. The mean of the two speeds would give 0.14715.
    EXPECT_NEAR(Pos(o).z, z - 0.1962f, 1e-5f);
}

TEST_F(DynamicsStep, AnInactiveRecordIsLeftAlone) {
    OBJ_tdst_GameObject* o = Body({1, 2, 3});
    Dyn(o)->st_Momentum = {1, 1, 1};
    Dyn(o)->ul_DynFlags &= ~DYN_C_Flag_Active;
    DYN_UpdateObject(o);
    // The last argument is the tolerance; at 0, even a tiny move along the momentum of (1, 1, 1)
    // fails.
    ExpectNear(Pos(o), 1, 2, 3, 0);
}

TEST_F(DynamicsStep, FathersGoFirstAndNobodyTwice) {
    // The child comes first in the table.
    OBJ_tdst_GameObject* child = Object(OBJ_C_IdentityFlag_Dyna | OBJ_C_IdentityFlag_Hierarchy, {0, 0, 1});
    OBJ_tdst_GameObject* father = Body({0, 0, 0});
    OBJ_tdst_HierarchyLink* link = child->pst_Base->pst_Hierarchy;
    ASSERT_NE(link, nullptr);
    link->pst_Father = link->pst_FatherInit = father;
    MATH_SetIdentityMatrix(&link->st_LocalMatrix);
    link->st_LocalMatrix.T = {0, 0, 1};
    // T was written by hand, so the type word has to record that the matrix now holds a
    // translation.
    link->st_LocalMatrix.ul_Type |= MATH_Ci_TypeTranslation;
    Dyn(father)->st_Momentum = {1, 0, 0};
    TIM_gf_FrameTime = 1.0f;
    const uint32_t pass = world_->ul_DynamicsFrame;
    DYN_UpdateWorld(world_);
    EXPECT_EQ(world_->ul_DynamicsFrame, pass + 1);
    ExpectNear(Pos(father), 1, 0, 0);  // once, not twice
    ExpectNear(Pos(child), 1, 0, 1);   // placed from the father's new matrix
    // A second pass must move the father again: being done already counts for one pass, not for
    // good.
    DYN_UpdateWorld(world_);
    ExpectNear(Pos(father), 2, 0, 0);
    ExpectNear(Pos(child), 2, 0, 1);
}

TEST_F(DynamicsStep, PerAxisFrictionWorksInTheObjectsFrame) {
    struct Case {
        float angle;  // about z
        float expected_y;
    } cases[] = {{0.0f, 10.0f}, {1.5707964f, 6.0653066f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        OBJ_tdst_GameObject* o = Body();
        // After a quarter turn the object's x axis lies along the world's y, so the friction of 1
        // now acts on the momentum: 10 x exp(-0.5) = 6.0653. Unturned, world y meets the object's
        // y friction of 0 and stays 10.
        MATH_MakeRotationMatrixZ(&o->pst_Matrices[0], c.angle, 1);
        Gravity(o, {0, 0, 0});
        DYN_tdst_Forces* f = Dyn(o)->pst_Forces;
        f->f_Friction = 1.0f;  // along the object's x only
        f->f_FrictionY = 0.0f;
        f->f_FrictionZ = 0.0f;
        Dyn(o)->ul_DynFlags |= DYN_C_Flag_AxisFriction;
        Dyn(o)->st_Momentum = {0, 10, 0};
        DYN_ApplyForces(o, Dyn(o), 0.5f);
        EXPECT_NEAR(Dyn(o)->st_Momentum.y, c.expected_y, 1e-4f);
        EXPECT_NEAR(Dyn(o)->st_Momentum.x, 0.0f, 1e-4f);
    }
}

TEST_F(DynamicsStep, DrivenModeImposesMomentumAndDisplacement) {
    OBJ_tdst_GameObject* o = Body();
    Gravity(o);
    Dyn(o)->ul_DynFlags |= DYN_C_Flag_Driven;
    Dyn(o)->pst_Forces->st_Force2 = {0.5f, 0, 0};
    // Driven mode replaces the momentum. If it added to the old value, or let gravity in, the
    // sevens or a z part would show in the result.
    Dyn(o)->st_Momentum = {7, 7, 7};
    DYN_UpdateObject(o);
    ExpectNear(Dyn(o)->st_Momentum, 0.5f, 0, 0);
    ExpectNear(Pos(o), 0.5f, 0, 0);  // a displacement per frame, whatever the frame time
}

TEST_F(DynamicsStep, ConstraintsHoldTheObjectAndItsSpeed) {
    OBJ_tdst_GameObject* o = Body({1, 0, 0});
    // Turning the flag on creates the constraint record, which DYN_SetConstraint fills in next.
    DYN_ChangeFlags(Dyn(o), Dyn(o)->ul_DynFlags | DYN_C_Flag_Constraint, Dyn(o)->ul_DynFlags);
    const V a = {0, 0, 0}, b = {10, 0, 0};
    DYN_SetConstraint(Dyn(o)->pst_Constraint, DYN_C_Constraint_Segment, &a, &b, nullptr, 0.0f);
    Dyn(o)->st_Momentum = {1, 1, 0};
    TIM_gf_FrameTime = 1.0f;
    DYN_UpdateObject(o);
    // Unconstrained, one second would lead to (2, 1, 0). The segment along x pulls the point back
    // to (2, 0, 0), and the momentum loses its part across the tangent.
    ExpectNear(Pos(o), 2, 0, 0);
    ExpectNear(Dyn(o)->pst_Constraint->st_Tangent, 1, 0, 0);
    ExpectNear(Dyn(o)->st_Momentum, 1, 0, 0);
    // Past the end: clamped.
    Dyn(o)->st_Momentum = {20, 0, 0};
    DYN_UpdateObject(o);
    // From x = 2 the step would reach 22, beyond the segment's end at 10.
    ExpectNear(Pos(o), 10, 0, 0);

    // The parabolic arc: the speed follows the unit tangent there.
    OBJ_tdst_GameObject* p = Body({0, 0, 0});
    DYN_ChangeFlags(Dyn(p), Dyn(p)->ul_DynFlags | DYN_C_Flag_Constraint, Dyn(p)->ul_DynFlags);
    const V c = {0, 0, 1}, e = {4, 0, 0};
    DYN_SetConstraint(Dyn(p)->pst_Constraint, DYN_C_Constraint_Parabola, &a, &e, &c, 1.0f);
    Dyn(p)->st_Momentum = {1, 0, 0};
    TIM_gf_FrameTime = 0.1f;
    DYN_UpdateObject(p);
    const V& t = Dyn(p)->pst_Constraint->st_Tangent;
    EXPECT_NEAR(MATH_fNormVector(&t), 1.0f, 1e-4f);
    V cross;
    MATH_CrossProduct(&cross, &Dyn(p)->st_Momentum, &t);
    // A zero cross product means that the momentum lies along the tangent, in either direction.
    EXPECT_NEAR(MATH_fNormVector(&cross), 0.0f, 1e-4f);
}

TEST_F(DynamicsStep, OrientationFollowsTheSpeedAtItsRate) {
    const float dt = 0.1f;
    for (uint32_t rate = 0; rate < 4; ++rate) {
        SCOPED_TRACE(rate);
        OBJ_tdst_GameObject* o = Body();
        // The rate is a two-bit number, 0 to 3, held in the flag word from bit 10 up. Rate 0 turns
        // the object at once; rates 1 to 3 use entries 0 to 2 of the factor table.
        Dyn(o)->ul_DynFlags |= DYN_C_Flag_OrientBySpeed | (rate << 10);
        Dyn(o)->st_Momentum = {2, 0, 0};
        // The old sight has to be read before the call, as the expected value starts from it.
        V before;
        OBJ_SightGet(o, &before);
        MATH_NormalizeInPlace(&before);
        DYN_OrientBySpeed(o, Dyn(o), dt);
        V expected = {1, 0, 0};
        if (rate) {
            const float k = std::exp(DYN_gaf_OrientationFactors[rate - 1] * dt);
            // k is the share of the old difference that remains. From sight (0, 1, 0) with k = 0.5
            // the blend is (0.5, 0.5, 0), which has to be normalized again before it is compared.
            expected = {1 + (before.x - 1) * k, before.y * k, before.z * k};
        }
        MATH_NormalizeInPlace(&expected);
        V sight;
        OBJ_SightGet(o, &sight);
        MATH_NormalizeInPlace(&sight);
        ExpectNear(sight, expected.x, expected.y, expected.z, 1e-4f);
    }
    // A momentum below 0.01 on every axis turns nothing.
    OBJ_tdst_GameObject* slow = Body();
    const MATH_tdst_Matrix m = slow->pst_Matrices[0];
    // The length of this vector is about 0.0127, above 0.01, so the case also shows that the
    // threshold is tested per axis and not on the length.
    Dyn(slow)->st_Momentum = {0.009f, -0.009f, 0};
    DYN_OrientBySpeed(slow, Dyn(slow), dt);
    EXPECT_EQ(std::memcmp(&m, &slow->pst_Matrices[0], sizeof(m)), 0);
}

TEST_F(DynamicsStep, OptionalRecordsFollowTheirFlags) {
    OBJ_tdst_GameObject* o = Body();
    DYN_tdst_Dynamics* d = Dyn(o);
    const uint32_t base = d->ul_DynFlags;
    DYN_ChangeFlags(d, base | DYN_C_Flag_Forces | DYN_C_Flag_Rigid | DYN_C_Flag_Param | DYN_C_Flag_Constraint, base);
    ASSERT_TRUE(d->pst_Forces && d->pst_Rigid && d->pst_Param && d->pst_Constraint);
    EXPECT_EQ(d->pst_Forces->f_Friction, 1.0f);
    ExpectNear(d->pst_Forces->st_Gravity, 0, 0, 0, 0);
    EXPECT_EQ(d->pst_Rigid->f_MaxAngularMomentum, DYN_C_DefaultLimit);
    EXPECT_EQ(d->pst_Rigid->ul_Flags, 0u);
    EXPECT_EQ(d->pst_Param->f_Bounce, 0.0f);
    EXPECT_EQ(d->pst_Param->f_Slide, 1.0f);
    EXPECT_EQ(d->pst_Param->f_Floor, 1.0f);
    EXPECT_EQ(d->pst_Constraint->uc_Type, DYN_C_Constraint_None);
    // A flag kept keeps its record.
    DYN_tdst_Forces* forces = d->pst_Forces;
    // A value other than the default of 1 reveals a record that was freed and made anew, even if
    // it came back at the same address.
    forces->f_Friction = 0.25f;
    // Read back from the record, because DYN_ChangeFlags may store a different word from the one
    // it was given, and it needs the current word as its last argument.
    const uint32_t all = d->ul_DynFlags;
    DYN_ChangeFlags(d, all & ~(DYN_C_Flag_Rigid | DYN_C_Flag_Constraint), all);
    EXPECT_EQ(d->pst_Forces, forces);
    EXPECT_EQ(d->pst_Forces->f_Friction, 0.25f);
    EXPECT_EQ(d->pst_Rigid, nullptr);
    EXPECT_EQ(d->pst_Constraint, nullptr);
    EXPECT_NE(d->pst_Param, nullptr);
    // Without any force source, bit 0.
    DYN_ChangeFlags(d, DYN_C_Flag_Active | DYN_C_Flag_Param, d->ul_DynFlags);
    EXPECT_EQ(d->pst_Forces, nullptr);
    // The whole word is compared: NoForceSource was not asked for, DYN_ChangeFlags adds it by
    // itself.
    EXPECT_EQ(d->ul_DynFlags, DYN_C_Flag_Active | DYN_C_Flag_Param | DYN_C_Flag_NoForceSource);
    // The object's removal frees what is left (the sanitizer build checks).
}

TEST_F(DynamicsStep, SpeedSettersConvertThroughTheMass) {
    OBJ_tdst_GameObject* o = Body();
    const V zero = {0, 0, 0};
    DYN_InitDynamics(Dyn(o), DYN_C_Flag_ObjectDefault, 4.0f, DYN_C_DefaultLimit, DYN_C_DefaultLimit, &zero, &Pos(o));
    Gravity(o, {0, 0, -10});
    const V v = {1, 2, 3};
    DYN_SetHorizontalSpeed(Dyn(o), &v);
    // The part along gravity is dropped, leaving (1, 2, 0), and the mass of 4 turns that into (4,
    // 8, 0).
    ExpectNear(Dyn(o)->st_Momentum, 4, 8, 0);
    Dyn(o)->st_Momentum = {0, 0, -8};  // falling at 2
    // The vertical speed already present is added to the one passed in, not overwritten by it.
    DYN_SetSpeedKeepVertical(Dyn(o), &v);
    ExpectNear(Dyn(o)->st_Momentum, 4, 8, 4);  // (1, 2, 3 - 2) x 4
    // The speed is now (1, 2, 1), about 2.45 long, so this call has to lengthen it. Reading it
    // through DYN_GetSpeed takes the mass out; the momentum itself is 12 long.
    DYN_SetSpeedNorm(Dyn(o), 3.0f);
    V s;
    DYN_GetSpeed(Dyn(o), &s);
    EXPECT_NEAR(MATH_fNormVector(&s), 3.0f, 1e-5f);
}

}  // namespace
}  // namespace dyntest
