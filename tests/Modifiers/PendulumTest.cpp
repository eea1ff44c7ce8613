// The pendulum step and the Pendulum and PendulumSet modifiers: a child
// swinging under its father, the axis it turns, its limits, the wind, and
// attached matrices swinging under their owner.
#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"

namespace mdftest {
namespace {

// A bob needs the hierarchy part for its link to the father and the extended part for its modifier
// chain.
constexpr uint32_t kChild = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject |
                            OBJ_C_IdentityFlag_Hierarchy;

MATH_tdst_Vector V(float x, float y, float z) { return {x, y, z}; }
float Dist(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return MATH_fDistance(&a, &b); }
// Walks fifteen floats starting at Ix, so it relies on the matrix keeping them next to each other
// in memory.
bool Finite(const MATH_tdst_Matrix& m) {
    const float* f = &m.Ix;
    for (int i = 0; i < 15; ++i) {
        if (!std::isfinite(f[i])) return false;
    }
    return true;
}

// Holds the frame clock at 1/30 s and restores both time globals afterwards, since other tests
// share them. Objects made through the helpers are recorded and removed in reverse order, so a bob
// goes before the pivot its link points to.
class Pendulums : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        saved_dt_ = TIM_gf_FrameTime;
        saved_time_ = TIM_gf_CurrentTime;
        TIM_gf_FrameTime = 1.0f / 30.0f;
    }
    void TearDown() override {
        for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) OBJ_GameObject_Remove(*it, 0);
        TIM_gf_FrameTime = saved_dt_;
        TIM_gf_CurrentTime = saved_time_;
        ModifiersTest::TearDown();
    }
    OBJ_tdst_GameObject* Object(uint32_t identity, const MATH_tdst_Vector& p) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        OBJ_SetPosition(o, &p);
        objects_.push_back(o);
        return o;
    }
    // A child hanging from the father at the given place, with a pendulum.
    OBJ_tdst_GameObject* Bob(OBJ_tdst_GameObject* father, const MATH_tdst_Vector& p, MDF_tdst_Modifier** m) {
        OBJ_tdst_GameObject* o = Object(kChild, p);
        OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
        EXPECT_NE(link, nullptr);
        // Both the current and the initial father are set. The local matrix is worked out from the
        // father's, so the link has to be in place before the next call.
        link->pst_Father = link->pst_FatherInit = father;
        OBJ_ComputeLocalFromGlobal(o);
        *m = MDF_Create(o, MDF_C_Type_Pendulum, nullptr);
        o->pst_Extended->pst_Modifiers = *m;
        // Must follow the placing and linking: the reinit reads the rod length and the axis from
        // where bob and father stand at that moment.
        MDF_ReinitChain(o);
        return o;
    }
    static MDF_tdst_Pendulum* P(MDF_tdst_Modifier* m) { return static_cast<MDF_tdst_Pendulum*>(m->p_Data); }

    std::vector<OBJ_tdst_GameObject*> objects_;
    float saved_dt_ = 0.0f, saved_time_ = 0.0f;
};

// The reinit finds no father and marks the modifier inactive, and the display pass then leaves the
// owner where it was.
TEST_F(Pendulums, WithoutAFatherThePendulumIsInactive) {
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_Pendulum, nullptr);
    owner->pst_Extended->pst_Modifiers = m;
    MDF_ReinitChain(owner);
    EXPECT_NE(m->ul_Flags & MDF_C_Inactive, 0u);
    const MATH_tdst_Vector before = owner->pst_Matrices[0].T;
    MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
    EXPECT_EQ(owner->pst_Matrices[0].T.x, before.x);
    EXPECT_EQ(owner->pst_Matrices[0].T.z, before.z);
}

// The bob starts level with the pivot, two units out, so the lowest point it can reach is z = 8.
// The run of 120 frames covers four seconds, and the rod length is checked on every one, so slow
// drift would show up as well as a sudden jump.
TEST_F(Pendulums, GravityAloneSwingsTheBobOnARodOfFixedLength) {
    OBJ_tdst_GameObject* pivot = Object(OBJ_C_IdentityFlag_BaseObject, V(0, 0, 10));
    MDF_tdst_Modifier* m = nullptr;
    OBJ_tdst_GameObject* bob = Bob(pivot, V(2, 0, 10), &m);
    ASSERT_EQ(m->ul_Flags & MDF_C_Inactive, 0u);
    EXPECT_FLOAT_EQ(P(m)->f_RodLength, 2.0f);
    // From the bob the pivot lies along -I: axis I, reversed.
    EXPECT_EQ(P(m)->ul_Flags & MDF_C_PendulumAxisMask, MDF_C_PendulumAxisI | MDF_C_PendulumReversed);
    float lowest = 10.0f, smallest_x = 2.0f;
    for (int frame = 0; frame < 120; ++frame) {
        MDF_ApplyChainFlagged(bob, MDF_C_DisplayPass);
        const MATH_tdst_Matrix& M = bob->pst_Matrices[0];
        ASSERT_TRUE(Finite(M)) << frame;
        ASSERT_NEAR(Dist(M.T, pivot->pst_Matrices[0].T), 2.0f, 1e-4f) << frame;
        EXPECT_NEAR(M.T.y, 0.0f, 1e-5f);  // gravity alone: the swing stays in its plane
        lowest = std::min(lowest, M.T.z);
        smallest_x = std::min(smallest_x, M.T.x);
        // The chosen axis follows the rod, away from the pivot.
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &M.T, &pivot->pst_Matrices[0].T);
        MATH_NormalizeInPlace(&d);
        const MATH_tdst_Vector I = MATH_GetRowI(&M);
        ASSERT_GT(MATH_fDotProduct(&I, &d), 0.999f) << frame;
    }
    EXPECT_LT(lowest, 8.1f);       // swung through the bottom
    EXPECT_LT(smallest_x, -1.0f);  // and up the other side
    // The local matrix follows the global one.
    EXPECT_NEAR(OBJ_GetLocalMatrix(bob)->T.z, bob->pst_Matrices[0].T.z - 10.0f, 1e-4f);
}

// With a frame time of zero, any division by it would give infinities or NaN, hence the finite
// check first. The velocity must stay zero too, or gravity would be felt once time resumed.
TEST_F(Pendulums, APausedFrameLeavesTheBobAlone) {
    OBJ_tdst_GameObject* pivot = Object(OBJ_C_IdentityFlag_BaseObject, V(0, 0, 10));
    MDF_tdst_Modifier* m = nullptr;
    OBJ_tdst_GameObject* bob = Bob(pivot, V(2, 0, 10), &m);
    TIM_gf_FrameTime = 0.0f;
    MDF_ApplyChainFlagged(bob, MDF_C_DisplayPass);
    EXPECT_TRUE(Finite(bob->pst_Matrices[0]));
    EXPECT_EQ(bob->pst_Matrices[0].T.x, 2.0f);
    EXPECT_EQ(bob->pst_Matrices[0].T.z, 10.0f);
    EXPECT_EQ(P(m)->st_Velocity.z, 0.0f);
}

// One wind source serves two bobs that differ in their wind factor. Each hangs straight down with
// gravity off, so the sideways shift comes from the wind, and doubling the factor from 2 to 4
// should about double it.
TEST_F(Pendulums, TheWindPushesByItsFactorAndAMovingPivotDragsTheBob) {
    WindSource* s = WindSource_Create(nullptr);
    s->st_Wind = V(1, 0, 0);
    float pushed[2];
    const float factors[2] = {2.0f, 4.0f};
    for (int k = 0; k < 2; ++k) {
        OBJ_tdst_GameObject* pivot = Object(OBJ_C_IdentityFlag_BaseObject, V(0, 0, 10));
        MDF_tdst_Modifier* m = nullptr;
        OBJ_tdst_GameObject* bob = Bob(pivot, V(0, 0, 8), &m);
        P(m)->f_WindFactor = factors[k];
        P(m)->st_Gravity = V(0, 0, 0);
        WindReceiverLinked* r = WindReceiverLinked_Create();
        r->pst_Source = s;
        // The receiver's pointer is assigned directly, so its reference is counted here by hand.
        // The test gives up its own reference after the loop.
        WindSource_AddRef(s);
        bob->pst_Extended->pst_WindReceiver = r;
        MDF_ApplyChainFlagged(bob, MDF_C_DisplayPass);
        pushed[k] = bob->pst_Matrices[0].T.x;
    }
    EXPECT_GT(pushed[0], 0.0f);
    EXPECT_NEAR(pushed[1] / pushed[0], 2.0f, 1e-2f);
    WindSource_Release(s);

    // No receiver: no wind. The pivot moving along +X leaves the bob behind.
    OBJ_tdst_GameObject* pivot = Object(OBJ_C_IdentityFlag_BaseObject, V(0, 0, 10));
    MDF_tdst_Modifier* m = nullptr;
    OBJ_tdst_GameObject* bob = Bob(pivot, V(0, 0, 8), &m);
    // A frame with the pivot at rest comes first, to show that nothing else moves the bob
    // sideways. After the pivot shifts by 0.1 the bob has to trail behind it, yet still end up two
    // units away.
    MDF_ApplyChainFlagged(bob, MDF_C_DisplayPass);
    EXPECT_NEAR(bob->pst_Matrices[0].T.x, 0.0f, 1e-6f);
    pivot->pst_Matrices[0].T.x = 0.1f;
    MDF_ApplyChainFlagged(bob, MDF_C_DisplayPass);
    EXPECT_LT(bob->pst_Matrices[0].T.x, 0.1f);
    EXPECT_NEAR(Dist(bob->pst_Matrices[0].T, pivot->pst_Matrices[0].T), 2.0f, 1e-4f);
}

// The row with the largest absolute alignment wins, and a negative alignment adds the reversed
// flag. For (-3, 1, 0) that is I, reversed. On equal values the later row takes over, so (1, 1, 1)
// ends at K.
TEST_F(Pendulums, TheAxisGoesToTheBestAlignedRowWithTiesToJThenK) {
    const struct {
        MATH_tdst_Vector pivot;
        uint32_t flags;
    } cases[] = {
        {{1, 1, 0}, MDF_C_PendulumAxisJ},
        {{1, 0, 1}, MDF_C_PendulumAxisK},
        {{0, 1, 1}, MDF_C_PendulumAxisK},
        {{1, 1, 1}, MDF_C_PendulumAxisK},
        {{-3, 1, 0}, MDF_C_PendulumAxisI | MDF_C_PendulumReversed},
        {{0, -2, 1}, MDF_C_PendulumAxisJ | MDF_C_PendulumReversed},
        {{0, 0, -1}, MDF_C_PendulumAxisK | MDF_C_PendulumReversed},
    };
    MATH_tdst_Matrix M;
    MATH_SetIdentityMatrix(&M);
    for (const auto& c : cases) {
        // A zeroed pendulum for each case allows an exact comparison of the flags, with no bits
        // left over from the previous one.
        MDF_tdst_Pendulum p{};
        p.st_SavedPivot = c.pivot;
        MDF_Pendulum_ChooseAxis(&p, &M);
        EXPECT_EQ(p.ul_Flags, c.flags) << c.pivot.x << " " << c.pivot.y << " " << c.pivot.z;
    }
}

// A negative dot product with a plane's normal means the direction is past it. (-1, 1, 0) fails A
// and gives 1, (1, -1, 0) fails B and gives 2, and failing both gives 5. For (1, 3, 2), C gives 3
// - 2 = 1 but D gives 1 - 2 = -1, so the kind is 3. For (1, 1, 2) both give -1 and C decides, so
// the kind is 4.
TEST_F(Pendulums, LimitsClassifyTheRodDirection) {
    MDF_tdst_PendulumLimit l{};
    l.st_A = V(1, 0, 0);
    l.st_B = V(0, 1, 0);
    l.st_C = V(0, 1, -1);  // inside B, past it when z > y
    l.st_D = V(1, 0, -1);
    const struct {
        MATH_tdst_Vector v;
        int kind;
        float ratio;
    } cases[] = {
        {{1, 1, 0}, 0, 0},    {{-1, 1, 0}, 1, 0},    {{1, -1, 0}, 2, 0},
        {{-1, -1, 0}, 5, 0},  {{1, 1, 2}, 4, 1.0f},  {{1, 3, 2}, 3, 1.0f},
    };
    for (const auto& c : cases) {
        // Reset for each case, so the expected 0 holds whether the call writes it or leaves the
        // ratio alone.
        float ratio = 0.0f;
        EXPECT_EQ(PendulumLimit_Classify(&l, &c.v, &ratio), c.kind) << c.v.x << c.v.y << c.v.z;
        EXPECT_FLOAT_EQ(ratio, c.ratio);
    }
    EXPECT_TRUE(PendulumLimit_InsideA(&l, &cases[0].v));
    EXPECT_FALSE(PendulumLimit_InsideB(&l, &cases[2].v));
}

// The effect on the velocity is read from the rod after a single step, by comparing a limited
// pendulum with a free one. Gravity is zero, so the starting velocity is what drives the motion.
TEST_F(Pendulums, AHardLimitStopsOnlyAVelocityThatCrossesIt) {
    MATH_tdst_Matrix pivot, rest;
    MATH_SetIdentityMatrix(&pivot);
    MATH_SetIdentityMatrix(&rest);
    MDF_tdst_PendulumLimit limit{};
    limit.st_A = V(1, 0, 0);  // the rod (-1, 0, 0) lies outside A
    limit.st_B = V(0, 0, 1);
    limit.st_C = V(0, 0, 1);
    limit.st_D = V(1, 0, 0);
    // Each call builds a new pendulum and copies the rest matrix, so the runs cannot influence one
    // another. The follow and time scales are set to 1 because the pendulum starts zeroed.
    auto step = [&](const MATH_tdst_Vector& v, bool limited) {
        MDF_tdst_Pendulum p{};
        p.ul_Flags = MDF_C_PendulumAxisI | MDF_C_PendulumReversed;
        p.f_RodLength = 1.0f;
        p.f_PivotFollow = p.f_TimeScale = 1.0f;
        p.st_Rod = V(-1, 0, 0);
        p.st_Velocity = v;
        p.ul_LimitCount = limited ? 1 : 0;
        p.dst_Limits = limited ? &limit : nullptr;
        MATH_tdst_Matrix bob = rest;
        MDF_Pendulum_Step(&p, &bob, &rest, &pivot, nullptr, nullptr, 1);
        return p.st_Rod;
    };
    // Leaving the plane (A . v >= 0): untouched.
    const MATH_tdst_Vector away = step(V(2, 0, -3), true), free_away = step(V(2, 0, -3), false);
    EXPECT_FLOAT_EQ(away.x, free_away.x);
    EXPECT_FLOAT_EQ(away.z, free_away.z);
    // Crossing it: the velocity is projected on the plane.
    const MATH_tdst_Vector into = step(V(-2, 0, -3), true), projected = step(V(0, 0, -3), false);
    EXPECT_FLOAT_EQ(into.x, projected.x);
    EXPECT_FLOAT_EQ(into.z, projected.z);
    EXPECT_NE(into.x, step(V(-2, 0, -3), false).x);
}

// Each element swings one attached matrix around the owner's origin, in the owner's space. Element
// 0 names matrix 1; element 1 names index 7 of an array of two and must be passed over without
// harm.
TEST_F(Pendulums, APendulumSetSwingsAttachedMatricesAndReinitPutsThemBack) {
    OBJ_tdst_GameObject* o = Object(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject |
                                        OBJ_C_IdentityFlag_AdditionalMatrix,
                                    V(0, 0, 5));
    OBJ_tdst_AttachedMatrices* a = o->pst_Base->pst_AddMatrix;
    ASSERT_NE(a, nullptr);
    OBJ_FreeAttachedMatrices(a);
    o->pst_Base->pst_AddMatrix = a = OBJ_CreateAttachedMatrices(2, false);
    auto* matrices = static_cast<MATH_tdst_Matrix*>(a->p_Entries);
    MDF_tdst_Modifier* m = MDF_Create(o, MDF_C_Type_PendulumSet, nullptr);
    o->pst_Extended->pst_Modifiers = m;
    auto* d = static_cast<MDF_tdst_PendulumSet*>(m->p_Data);
    d->ul_Count = 2;
    d->dst_Elements = OBJ_NewArray<MDF_tdst_PendulumSetElement>(2);
    for (uint32_t i = 0; i < 2; ++i) {
        MDF_tdst_PendulumSetElement& e = d->dst_Elements[i];
        MATH_SetIdentityMatrix(&e.st_Rest);
        e.st_Rest.T = V(1.5f, 0, 0);
        // T was written by hand on an identity matrix, so the type has to be told that a
        // translation is now present.
        e.st_Rest.ul_Type |= MATH_Ci_TypeTranslation;
        e.st_Pendulum.ul_Flags = 8;
        e.st_Pendulum.f_PivotFollow = e.st_Pendulum.f_TimeScale = 1.0f;
        e.st_Pendulum.st_Gravity = V(0, 0, -10);
        e.ul_MatrixIndex = i == 0 ? 1 : 7;  // the second names nothing
    }
    MATH_SetIdentityMatrix(&matrices[0]);
    matrices[1] = matrices[0];
    // Moved away from rest on purpose, so the reinit has something to put back.
    matrices[1].T = V(0, 3, 3);
    MDF_ReinitChain(o);
    EXPECT_FLOAT_EQ(matrices[1].T.x, 1.5f);  // back at rest
    EXPECT_FLOAT_EQ(matrices[1].T.y, 0.0f);
    EXPECT_FLOAT_EQ(d->dst_Elements[0].st_Pendulum.f_RodLength, 1.5f);
    // The inverse of the rest matrix is prepared even for the element that names no matrix.
    EXPECT_FLOAT_EQ(d->dst_Elements[1].st_InverseRest.T.x, -1.5f);
    // Twenty frames are two thirds of a second, starting level with the owner. The distance from
    // the owner's origin must still be the rod length of 1.5.
    for (int frame = 0; frame < 20; ++frame) MDF_ApplyChainFlagged(o, MDF_C_DisplayPass);
    EXPECT_LT(matrices[1].T.z, -0.5f);  // fell, relative to the owner
    EXPECT_NEAR(MATH_fNormVector(&matrices[1].T), 1.5f, 1e-4f);
    EXPECT_EQ(matrices[0].T.z, 0.0f);  // not named: untouched

    // An owner without attached matrices is left alone.
    OBJ_tdst_GameObject* bare = Object(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject, V(0, 0, 5));
    // Creating from existing data must give the copy its own element array, or a write to one set
    // would show up in the other.
    MDF_tdst_Modifier* copy = MDF_Create(bare, MDF_C_Type_PendulumSet, d);
    bare->pst_Extended->pst_Modifiers = copy;
    MDF_tdst_Pendulum& copied = static_cast<MDF_tdst_PendulumSet*>(copy->p_Data)->dst_Elements[0].st_Pendulum;
    EXPECT_NE(&copied, &d->dst_Elements[0].st_Pendulum);
    // Values that a reinit or a step would change: a reset would bring the length back to 1.5, and
    // a step would alter the velocity.
    copied.f_RodLength = 9.0f;
    copied.st_Velocity = V(1, 2, 3);
    MDF_ReinitChain(bare);
    MDF_ApplyChainFlagged(bare, MDF_C_DisplayPass);
    EXPECT_EQ(copied.f_RodLength, 9.0f);  // no reset
    EXPECT_EQ(copied.st_Velocity.y, 2.0f);  // no step
    EXPECT_EQ(bare->pst_Matrices[0].T.z, 5.0f);
}

}  // namespace
}  // namespace mdftest
