// Contact resolution: the speed a body keeps after the frame's reports.

#include "Dynamics/DynamicsFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLcontact.h"

namespace dyntest {
namespace {

// Checks what contact resolution does to the speed of bodies, from reports written by hand instead
// of found by a collision pass. A test makes a body with a speed, may give it a parameter record,
// appends reports to the world's array, calls the resolver and reads the speed back from the
// momentum. The report count is shared state and Report adds at its end, so a test that resolves
// several times sets it back to 0 in between. Normals point from the second body of a report
// towards the first.
class Contacts : public DynamicsTest {
protected:
    OBJ_tdst_GameObject* Body(V at, V speed, float inv_mass = 0.5f) {
        OBJ_tdst_GameObject* o = Object(OBJ_C_IdentityFlag_Dyna, at);
        DYN_tdst_Dynamics* d = Dyn(o);
        d->f_InvMass = inv_mass;
        d->f_SpeedLimit = d->f_VerticalSpeedLimit = DYN_C_DefaultLimit;
        // Starts without these flags, so that a test can see the resolver set Active and chooses
        // itself which bodies are pushable.
        d->ul_DynFlags &= ~(DYN_C_Flag_Active | DYN_C_Flag_Pushable);
        // After the inverse mass is stored, as SetSpeed divides by it.
        SetSpeed(o, speed);
        return o;
    }
    static void SetSpeed(OBJ_tdst_GameObject* o, V speed) {
        DYN_tdst_Dynamics* d = Dyn(o);
        // Momentum is speed over inverse mass: -1 at 0.5 gives -2. With an inverse mass of 0 there
        // is nothing to divide by, and the speed's numbers are stored as the momentum.
        d->st_Momentum = d->f_InvMass != 0.0f ? V{speed.x / d->f_InvMass, speed.y / d->f_InvMass, speed.z / d->f_InvMass}
                                              : speed;
    }
    static V Speed(OBJ_tdst_GameObject* o) {
        V v;
        DYN_GetSpeed(Dyn(o), &v);
        return v;
    }
    // The parameter record at its creation values, with a bounce.
    static void Params(OBJ_tdst_GameObject* o, float bounce = 0.0f) {
        // Raising the flag through this call, not by writing the word, is what makes the record
        // exist; the assert below relies on it.
        DYN_ChangeFlags(Dyn(o), Dyn(o)->ul_DynFlags | DYN_C_Flag_Param, Dyn(o)->ul_DynFlags);
        ASSERT_NE(Dyn(o)->pst_Param, nullptr);
        *Dyn(o)->pst_Param = {};
        Dyn(o)->pst_Param->f_Bounce = bounce;
        // Keeps the whole part of the speed along the surface; at 0 the body would stop as it does
        // without a record.
        Dyn(o)->pst_Param->f_Slide = 1.0f;
        Dyn(o)->pst_Param->f_Floor = 1.0f;
    }
    void Report(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, V normal, uint32_t flags, V point = {0, 0, 0}) {
        COL_tdst_Report& r = world_->pst_Reports[world_->ul_NbReports++];
        r = {};
        r.pst_A = a;
        r.pst_B = b;
        // Tests may write a normal of any length, such as (1, 0, 1).
        MATH_NormalizeVector(&r.st_Normal, &normal);
        r.st_Point = point;
        r.ul_Flags = flags | COL_C_Report_Face;
    }
};

// The rule takes the part of the speed into the face away and gives it back times the bounce. On
// the 45 degree face, (0, 0, -1) has 0.707 going in; removing that along the normal leaves (0.5,
// 0, -0.5).
TEST_F(Contacts, SingleBodySpeedRule) {
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* name;
        bool params;
        float bounce;
        V speed, normal;
        V expected;
    } cases[] = {
        // No parameter record: slide and bounce factors are 0, the body stops.
        {"no record stops at a floor", false, 0, {1, 0, -2}, {0, 0, 1}, {0, 0, 0}},
        // Default record on a 45 degree face: the part into the face is lost.
        {"slides along a tilted face", true, 0, {0, 0, -1}, {1, 0, 1}, {0.5f, 0, -0.5f}},
        // Level floor: the direction used is straight against gravity.
        {"level floor keeps the horizontal", true, 0, {1, 2, -2}, {0, 0, 1}, {1, 2, 0}},
        {"bounce kept", true, 0.5f, {0, 0, -1}, {0, 0, 1}, {0, 0, 0.5f}},
        {"bounce below 0.01 dropped", true, 0.005f, {0, 0, -1}, {0, 0, 1}, {0, 0, 0}},
        {"moving away untouched", false, 0, {1, 0, 1}, {0, 0, 1}, {1, 0, 1}},
        {"moving away from a tilted face untouched", true, 0, {h, 0, h}, {1, 0, 1}, {h, 0, h}},
    };
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new body for each case, so that no parameter record or speed is carried over from the
        // one before.
        OBJ_tdst_GameObject* a = Body({0, 0, 0.5f}, c.speed);
        Gravity(a);
        if (c.params) Params(a, c.bounce);
        world_->ul_NbReports = 0;
        Report(a, floor, c.normal, COL_C_Report_Ground);
        COL_ResolveContacts(world_, 0);
        ExpectNear(Speed(a), c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST_F(Contacts, WallReportsLoseTheirVerticalPart) {
    // A wall normal with a vertical part acts as its horizontal direction.
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
    OBJ_tdst_GameObject* a = Body({0, 0, 0.5f}, {-1, 0, -1});
    Params(a);
    Report(a, floor, {1, 0, 1}, COL_C_Report_Wall);
    COL_ResolveContacts(world_, 0);
    // The normal becomes (1, 0, 0), which takes the x part alone. The tilted normal would have met
    // the speed head-on and stopped the body altogether.
    ExpectNear(Speed(a), 0, 0, -1);
}

TEST_F(Contacts, OnlyTheLastReportOfAPairAndClassIsResolved) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
    OBJ_tdst_GameObject* a = Body({0, 0, 0.5f}, {-1, 0, -1});
    Params(a);
    // Resolving the first too would stop the body: (-1, 0, 0), then 0.
    Report(a, floor, {0, 0, 1}, COL_C_Report_Ground);
    // Same pair and same class as the report before it, so this one replaces it: x is lost and the
    // fall of -1 stays.
    Report(a, floor, {1, 0, 0}, COL_C_Report_Ground);
    COL_ResolveContacts(world_, 0);
    ExpectNear(Speed(a), 0, 0, -1);

    // Reports before the first index are left alone.
    SetSpeed(a, {0, 0, -1});
    world_->ul_NbReports = 0;
    Report(a, floor, {0, 0, 1}, COL_C_Report_Ground);
    COL_ResolveContacts(world_, 1);
    ExpectNear(Speed(a), 0, 0, -1);

    // Zone-pass and ignored reports are not resolved.
    for (uint32_t flag : {COL_C_Report_ZonePass, COL_C_Report_Ignored, COL_C_Report_Discarded}) {
        world_->ul_NbReports = 0;
        // The speed is not set again between the flags: as none of these reports may change it,
        // the same -1 has to survive all three.
        Report(a, floor, {0, 0, 1}, COL_C_Report_Ground | flag);
        COL_ResolveContacts(world_, 0);
        ExpectNear(Speed(a), 0, 0, -1);
    }
}

TEST_F(Contacts, SortingPutsTheMostOpposedNormalFirst) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
    OBJ_tdst_GameObject* a = Body({0, 0, 0.5f}, {0, 0, -1});
    Report(a, floor, {1, 0, 0}, COL_C_Report_Wall);
    // Against the speed (0, 0, -1) this normal gives -1 and the wall's gives 0. It is added
    // second, so the sort has to swap the two.
    Report(a, floor, {0, 0, 1}, COL_C_Report_Ground);
    COL_SortContactReports(world_);
    ExpectNear(world_->pst_Reports[0].st_Normal, 0, 0, 1);
    ExpectNear(world_->pst_Reports[1].st_Normal, 1, 0, 0);
}

// In the closing case both end at -0.5: nothing bounces, and the momentum of -2 that A brought is
// now split evenly, -1 each.
TEST_F(Contacts, PushableBodiesAtAWallShareAnImpulse) {
    struct Case {
        const char* name;
        V speed_a, speed_b;
        V expected_a, expected_b;
    } cases[] = {
        // Along the horizontal normal (1, 0, 0): j = 1, each inverse mass 0.5.
        {"closing", {-1, 0, 0}, {0, 0, 0}, {-0.5f, 0, 0}, {-0.5f, 0, 0}},
        {"separating", {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_->ul_NbReports = 0;
        OBJ_tdst_GameObject* a = Body({1, 0, 0}, c.speed_a);
        OBJ_tdst_GameObject* b = Body({0, 0, 0}, c.speed_b);
        Dyn(a)->ul_DynFlags |= DYN_C_Flag_Pushable;
        Dyn(b)->ul_DynFlags |= DYN_C_Flag_Pushable;
        Report(a, b, {1, 0, 0.5f}, COL_C_Report_Wall, {0.5f, 0, 0});
        COL_ResolveContacts(world_, 0);
        ExpectNear(Speed(a), c.expected_a.x, c.expected_a.y, c.expected_a.z);
        ExpectNear(Speed(b), c.expected_b.x, c.expected_b.y, c.expected_b.z);
        // Holds in the separating case too, where no impulse passes: the contact alone makes both
        // bodies active.
        EXPECT_TRUE(Dyn(a)->ul_DynFlags & DYN_C_Flag_Active);
        EXPECT_TRUE(Dyn(b)->ul_DynFlags & DYN_C_Flag_Active);
    }
}

TEST_F(Contacts, RigidBodiesTakeTheImpulseAboutTheirCentres) {
    OBJ_tdst_GameObject* a = Body({1, 0, 0}, {-1, 0, 0});
    OBJ_tdst_GameObject* b = Body({0, 0, 0}, {0, 0, 0});
    for (OBJ_tdst_GameObject* o : {a, b}) {
        DYN_ChangeFlags(Dyn(o), Dyn(o)->ul_DynFlags | DYN_C_Flag_Rigid, Dyn(o)->ul_DynFlags);
        ASSERT_NE(Dyn(o)->pst_Rigid, nullptr);
        // With unit inertia the angular numbers below are just lever arm times impulse.
        MATH_SetIdentityMatrix(&Dyn(o)->pst_Rigid->st_InvInertia);
        MATH_SetIdentityMatrix(&Dyn(o)->pst_Rigid->st_Inertia);
        Dyn(o)->pst_Rigid->st_AngularMomentum = {0, 0, 0};
        // The centres lie at the objects' places, so the arms to the hit point are (-0.5, 0.5, 0)
        // for A and (0.5, 0.5, 0) for B.
        Dyn(o)->pst_Rigid->st_CentreOfMass = {0, 0, 0};
    }
    V va, vb;
    // Hit off-centre (y = 0.5): the impulse also spins both bodies about z.
    const V n = {1, 0, 0}, p = {0.5f, 0.5f, 0};
    // The new speeds come back in va and vb, while the angular momentum is changed in the bodies'
    // own records.
    COL_ComputePairImpulse(&va, &vb, Dyn(a), Dyn(b), &a->pst_Matrices[0], &b->pst_Matrices[0], &n, &p, 1);
    // D = 0.5 + 0.25 (A) + 0.5 + 0.25 (B) = 1.5; j = 1 / 1.5.
    const float j = 1.0f / 1.5f;
    // About -0.667 for A and -0.333 for B. With the spin added, both bodies move at -0.5 along x
    // at the hit point, so they no longer close there.
    ExpectNear(va, -1 + 0.5f * j, 0, 0);
    ExpectNear(vb, -0.5f * j, 0, 0);
    // The impulse acts along +x on A and along -x on B, at the same height above both centres,
    // hence the opposite signs.
    ExpectNear(Dyn(a)->pst_Rigid->st_AngularMomentum, 0, 0, -0.5f * j);
    ExpectNear(Dyn(b)->pst_Rigid->st_AngularMomentum, 0, 0, 0.5f * j);
}

TEST_F(Contacts, ABodyWithoutInverseMassKeepsItsMomentum) {
    OBJ_tdst_GameObject* floor = Floor({0, 0, 0}, 5);
    OBJ_tdst_GameObject* a = Body({0, 0, 0.5f}, {0, 0, -3}, 0.0f);
    Report(a, floor, {0, 0, 1}, COL_C_Report_Ground);
    COL_ResolveContacts(world_, 0);
    // Compares the momentum itself, since SetSpeed stored the -3 undivided for this body.
    ExpectNear(Dyn(a)->st_Momentum, 0, 0, -3);

    // Pushed by a pushable body, it does not move either.
    OBJ_tdst_GameObject* b = Body({1, 0, 0}, {-1, 0, 0});
    Dyn(a)->ul_DynFlags |= DYN_C_Flag_Pushable;
    Dyn(b)->ul_DynFlags |= DYN_C_Flag_Pushable;
    world_->ul_NbReports = 0;
    Report(b, a, {1, 0, 0}, COL_C_Report_Wall, {0.5f, 0, 0.5f});
    COL_ResolveContacts(world_, 0);
    ExpectNear(Dyn(a)->st_Momentum, 0, 0, -3);
    // One inverse mass of 0 in the pair must not spoil the division for the other body.
    EXPECT_TRUE(std::isfinite(Speed(b).x));
}

}  // namespace
}  // namespace dyntest
