// Children lagging behind their fathers: the inertial follower, the lazy
// forward axis and the lagging bone chain, and the vector turn they share.
#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"

namespace mdftest {
namespace {

MATH_tdst_Vector V(float x, float y, float z) { return {x, y, z}; }
constexpr uint32_t kChild = OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject |
                            OBJ_C_IdentityFlag_Hierarchy;

TEST(TurnVectorToward, TurnsByTheFractionOfTheAngleKeepingTheLength) {
    const struct {
        MATH_tdst_Vector a, b;
        float t;
        MATH_tdst_Vector expected;
    } cases[] = {
        {{2, 0, 0}, {0, 1, 0}, 0.0f, {2, 0, 0}},
        {{2, 0, 0}, {0, 1, 0}, 1.0f, {0, 2, 0}},
        {{2, 0, 0}, {0, 1, 0}, 3.0f, {0, 2, 0}},  // clamped to 1
        {{2, 0, 0}, {0, 1, 0}, 0.5f, {1.4142135f, 1.4142135f, 0}},
        {{0, 0, 0}, {0, 1, 0}, 0.5f, {0, 1, 0}},  // a zero a gives b
        {{2, 0, 0}, {0, 0, 0}, 0.5f, {2, 0, 0}},  // a zero b gives a
        {{2, 0, 0}, {5, 0, 0}, 0.5f, {2, 0, 0}},  // already along b
    };
    for (const auto& c : cases) {
        MATH_tdst_Vector out;
        MATH_TurnVectorToward(&c.a, &c.b, c.t, &out);
        EXPECT_NEAR(out.x, c.expected.x, 1e-5f) << c.t;
        EXPECT_NEAR(out.y, c.expected.y, 1e-5f) << c.t;
        EXPECT_NEAR(out.z, c.expected.z, 1e-5f) << c.t;
    }
    // Opposite vectors turn about some perpendicular axis.
    const MATH_tdst_Vector a = V(0, 0, 3), b = V(0, 0, -1);
    MATH_tdst_Vector out;
    MATH_TurnVectorToward(&a, &b, 0.5f, &out);
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
    EXPECT_NEAR(MATH_fNormVector(&out), 3.0f, 1e-5f);
}

class Followers : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        saved_dt_ = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 0.1f;
    }
    void TearDown() override {
        if (group_) GRP_Free(group_);
        for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) OBJ_GameObject_Remove(*it, 0);
        TIM_gf_FrameTime = saved_dt_;
        ModifiersTest::TearDown();
    }
    OBJ_tdst_GameObject* Object(uint32_t identity, const MATH_tdst_Vector& p) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
        OBJ_SetPosition(o, &p);
        objects_.push_back(o);
        return o;
    }
    OBJ_tdst_GameObject* Child(OBJ_tdst_GameObject* father, const MATH_tdst_Vector& p) {
        OBJ_tdst_GameObject* o = Object(kChild, p);
        OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
        link->pst_Father = link->pst_FatherInit = father;
        OBJ_ComputeLocalFromGlobal(o);
        return o;
    }
    MDF_tdst_Modifier* With(OBJ_tdst_GameObject* o, uint32_t type) {
        MDF_tdst_Modifier* m = MDF_Create(o, type, nullptr);
        o->pst_Extended->pst_Modifiers = m;
        MDF_ReinitChain(o);
        return m;
    }

    GRP_tdst_Group* group_ = nullptr;
    std::vector<OBJ_tdst_GameObject*> objects_;
    float saved_dt_ = 0.0f;
};

TEST_F(Followers, AnInertialChildAtItsPointFeelsOnlyGravityAndStaysInItsBox) {
    OBJ_tdst_GameObject* father = Object(OBJ_C_IdentityFlag_BaseObject, V(0, 0, 5));
    OBJ_tdst_GameObject* child = Child(father, V(0, 1, 6));
    MDF_tdst_Modifier* m = With(child, MDF_C_Type_InertialFollow);
    auto* d = static_cast<MDF_tdst_InertialFollow*>(m->p_Data);
    EXPECT_FLOAT_EQ(d->st_RestOffset.z, 1.0f);
    MDF_ApplyChainFlagged(child, MDF_C_DisplayPass);
    EXPECT_FLOAT_EQ(child->pst_Matrices[0].T.z, 6.0f - 10.0f * 0.01f);  // r = 0: gravity alone
    EXPECT_FLOAT_EQ(OBJ_pst_GetLink(child)->st_LocalMatrix.T.z, 0.9f);
    // Dragged far along X and below the father: clamped on those axes only.
    d->st_LastPosition = V(9, 1, 0);
    d->st_BeforeLast = d->st_LastPosition;
    MDF_ApplyChainFlagged(child, MDF_C_DisplayPass);
    EXPECT_FLOAT_EQ(OBJ_pst_GetLink(child)->st_LocalMatrix.T.x, 2.0f);
    EXPECT_FLOAT_EQ(OBJ_pst_GetLink(child)->st_LocalMatrix.T.z, 0.0f);
    EXPECT_GT(OBJ_pst_GetLink(child)->st_LocalMatrix.T.y, 0.0f);
    EXPECT_LT(OBJ_pst_GetLink(child)->st_LocalMatrix.T.y, 2.0f);
    // A paused frame and a child without a current father are left alone.
    const MATH_tdst_Vector at = child->pst_Matrices[0].T;
    TIM_gf_FrameTime = 0.0f;
    MDF_ApplyChainFlagged(child, MDF_C_DisplayPass);
    EXPECT_EQ(child->pst_Matrices[0].T.x, at.x);
    TIM_gf_FrameTime = 0.1f;
    OBJ_pst_GetLink(child)->pst_Father = nullptr;
    MDF_ApplyChainFlagged(child, MDF_C_DisplayPass);
    EXPECT_EQ(child->pst_Matrices[0].T.z, at.z);
}

TEST_F(Followers, TheLazyAxisWaitsForReinitAndLagsAtItsRates) {
    OBJ_tdst_GameObject* father = Object(OBJ_C_IdentityFlag_BaseObject, V(0, 0, 0));
    OBJ_tdst_GameObject* child = Child(father, V(0, 0, 0));
    MDF_tdst_Modifier* m = MDF_Create(child, MDF_C_Type_LazyOrientation, nullptr);
    child->pst_Extended->pst_Modifiers = m;
    auto* d = static_cast<MDF_tdst_LazyOrientation*>(m->p_Data);
    EXPECT_EQ(d->pst_Father, nullptr);  // waits for a reinit
    MDF_ReinitChain(child);
    EXPECT_EQ(d->pst_Father, father);
    EXPECT_FLOAT_EQ(d->st_RestForward.z, 1.0f);
    // The father tips a quarter about X; with no lag rate the child's
    // forward axis keeps its world direction.
    d->st_Rates = V(0, 0, 0);
    MATH_RotateMatrixLocalX(&father->pst_Matrices[0], 1.5707964f);
    const MATH_tdst_Vector before = MATH_GetRowK(&child->pst_Matrices[0]);
    MDF_ApplyChainFlagged(child, MDF_C_DisplayPass);
    MATH_tdst_Vector world;
    const MATH_tdst_Vector local_k = MATH_GetRowK(&OBJ_pst_GetLink(child)->st_LocalMatrix);
    MATH_TransformVector(&world, &father->pst_Matrices[0], &local_k);
    EXPECT_NEAR(world.x, before.x, 1e-5f);
    EXPECT_NEAR(world.y, before.y, 1e-5f);
    EXPECT_NEAR(world.z, before.z, 1e-5f);
    EXPECT_LT(std::fabs(local_k.z), 1e-4f);  // no longer the rest axis in the father's frame
    // A rate of 1/dt or more snaps it back to rest.
    MATH_tdst_Matrix& L = OBJ_pst_GetLink(child)->st_LocalMatrix;
    const MATH_tdst_Vector tilted = V(0.6f, 0, 0.8f);
    MATH_SetRowK(&L, &tilted);
    OBJ_ComputeGlobalWithLocal(child);
    d->st_Rates = V(10, 20, 10);
    MDF_ApplyChainFlagged(child, MDF_C_DisplayPass);
    EXPECT_NEAR(L.Kx, 0.0f, 1e-5f);
    EXPECT_NEAR(L.Kz, 1.0f, 1e-5f);
}

TEST_F(Followers, ABoneChainLagsBehindItsRootAtItsRates) {
    OBJ_tdst_GameObject* bones[3];
    group_ = GRP_CreateGroup();
    for (int i = 0; i < 3; ++i) {
        bones[i] = Object(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_HasInitialMatrix,
                          V(0, 0, 10.0f - 2.0f * static_cast<float>(i)));
        bones[i]->pst_Matrices[1] = bones[i]->pst_Matrices[0];
        GRP_AddObject(group_, bones[i]);
    }
    MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_BoneChainLag, nullptr);
    m->pst_Group = group_;
    owner->pst_Extended->pst_Modifiers = m;
    auto* d = static_cast<MDF_tdst_BoneChainLag*>(m->p_Data);
    d->l_Count = 3;
    for (uint32_t i = 0; i < 3; ++i) d->aul_Indices[i] = i;
    MDF_ReinitChain(owner);
    ASSERT_EQ(d->pst_Root, bones[0]);
    EXPECT_FLOAT_EQ(d->af_RestLengths[1], 2.0f);

    const struct {
        float turn, stretch;
        bool aligned;  // the segment takes the direction of the one before at once
    } cases[] = {{0, 0, false}, {10, 0, true}};
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) OBJ_RestoreInitialMatrix(bones[i]);
        d->f_TurnRate = c.turn;
        d->f_StretchRate = c.stretch;
        d->f_TurnStep = 0.0f;
        // The root steps aside; its K row points down the chain.
        bones[0]->pst_Matrices[0].T.x = 1.0f;
        const MATH_tdst_Vector down = V(0, 0, -1);
        MATH_SetRowK(&bones[0]->pst_Matrices[0], &down);
        MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
        for (int i = 1; i < 3; ++i) {
            const float length = MATH_fDistance(&bones[i]->pst_Matrices[0].T, &bones[i - 1]->pst_Matrices[0].T);
            EXPECT_NEAR(length, 2.0f, 1e-4f) << c.turn << " bone " << i;  // stretch 0: rest lengths
        }
        if (c.aligned) {
            EXPECT_NEAR(bones[1]->pst_Matrices[0].T.x, 1.0f, 1e-4f);  // straight below the root
            EXPECT_NEAR(bones[2]->pst_Matrices[0].T.x, 1.0f, 1e-4f);
        } else {
            // Turn rate 0: the first segment keeps its direction toward the
            // old place, pulled to its rest length.
            EXPECT_LT(bones[1]->pst_Matrices[0].T.x, 1.0f);
        }
    }
    // An index the group lacks: no root, nothing moves.
    d->aul_Indices[2] = 9;
    MDF_ReinitChain(owner);
    EXPECT_EQ(d->pst_Root, nullptr);
}

TEST_F(Followers, WhileRewindingTheRelativeSpeedAndTheWindTurnButGravityAndTheSpringDoNot) {
    WindSource* s = WindSource_Create(nullptr);
    s->st_Wind = V(1, 0, 0);
    ASSERT_TRUE(EventTrackPlayerManager::Create());
    // A father at rest, the child 0.4 above its point and coming down by 0.1
    // a frame: stiffness 10, damping 0.1, wind factor 5, gravity -10, dt 0.1.
    const struct {
        uint32_t state;
        float x, z;
    } cases[] = {
        // rv = -1: pull -(-0.1 + 4); the last step carries on; wind +5.
        {0, 0.05f, 6.4f - 0.1f - 13.9f * 0.01f},
        // rv = +1: pull -(0.1 + 4); the last step turns; wind -5.
        {3, -0.05f, 6.4f + 0.1f - 14.1f * 0.01f},
    };
    for (const auto& c : cases) {
        OBJ_tdst_GameObject* father = Object(OBJ_C_IdentityFlag_BaseObject, V(0, 0, 5));
        OBJ_tdst_GameObject* child = Child(father, V(0, 0, 6));
        MDF_tdst_Modifier* m = With(child, MDF_C_Type_InertialFollow);
        WindReceiverLinked* r = WindReceiverLinked_Create();
        r->pst_Source = s;
        WindSource_AddRef(s);
        child->pst_Extended->pst_WindReceiver = r;
        auto* d = static_cast<MDF_tdst_InertialFollow*>(m->p_Data);
        d->ul_Started = 1;
        d->st_LastTarget = V(0, 0, 6);
        d->st_BeforeLast = V(0, 0, 6.5f);
        d->st_LastPosition = V(0, 0, 6.4f);
        EventTrackPlayerManager_gpst->ul_State = c.state;
        MDF_ApplyChainFlagged(child, MDF_C_DisplayPass);
        EXPECT_NEAR(child->pst_Matrices[0].T.x, c.x, 1e-5f) << c.state;
        EXPECT_NEAR(child->pst_Matrices[0].T.z, c.z, 1e-5f) << c.state;
        EXPECT_NEAR(OBJ_pst_GetLink(child)->st_LocalMatrix.T.z, c.z - 5.0f, 1e-5f) << c.state;
        // The history moves on the same way in both.
        EXPECT_FLOAT_EQ(d->st_BeforeLast.z, 6.4f);
        EXPECT_FLOAT_EQ(d->st_LastPosition.z, child->pst_Matrices[0].T.z);
    }
    EventTrackPlayerManager::Destroy();
    WindSource_Release(s);
}

}  // namespace
}  // namespace mdftest
