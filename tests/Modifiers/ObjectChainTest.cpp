// The object chain: links of the owner's group hanging below the head at
// their link length, above the floor, turned along the chain, and the
// script operations that push and pull them.
#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"

namespace mdftest {
namespace {

MATH_tdst_Vector V(float x, float y, float z) { return {x, y, z}; }

class ObjectChains : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        saved_dt_ = TIM_gf_FrameTime;
        TIM_gf_FrameTime = 1.0f / 30.0f;
    }
    void TearDown() override {
        for (GRP_tdst_Group* g : groups_) GRP_Free(g);
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        TIM_gf_FrameTime = saved_dt_;
        ModifiersTest::TearDown();
    }
    OBJ_tdst_GameObject* Object(const MATH_tdst_Vector& p) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
        OBJ_SetPosition(o, &p);
        objects_.push_back(o);
        return o;
    }
    // A chain of `links` objects of length `length` on the owner at `head`;
    // the links start laid out from the head along `along`.
    MDF_tdst_Modifier* Chain(const MATH_tdst_Vector& head, uint32_t links, float length, float floor,
                             OBJ_tdst_GameObject* on = nullptr, MATH_tdst_Vector along = {1, 0, 0}) {
        OBJ_tdst_GameObject* o = on ? on : owner;
        OBJ_SetPosition(o, &head);
        GRP_tdst_Group* g = GRP_CreateGroup();
        groups_.push_back(g);
        for (uint32_t i = 0; i < links; ++i) {
            const float k = length * static_cast<float>(i + 1);
            GRP_AddObject(g, Object(V(head.x + k * along.x, head.y + k * along.y, head.z + k * along.z)));
        }
        MDF_tdst_Modifier* m = MDF_Create(o, MDF_C_Type_ObjectChain, nullptr);
        m->pst_Group = g;
        o->pst_Extended->pst_Modifiers = m;
        MDF_tdst_ObjectChain* d = D(m);
        d->ul_LinkCount = links;
        d->f_LinkLength = length;
        d->f_Floor = floor;
        d->st_Gravity = V(0, 0, -10);
        MDF_ReinitChain(o);
        return m;
    }
    static MDF_tdst_ObjectChain* D(MDF_tdst_Modifier* m) { return static_cast<MDF_tdst_ObjectChain*>(m->p_Data); }
    static const MATH_tdst_Vector& Link(MDF_tdst_Modifier* m, uint32_t i) { return D(m)->apst_Matrices[i]->T; }

    std::vector<GRP_tdst_Group*> groups_;
    std::vector<OBJ_tdst_GameObject*> objects_;
    float saved_dt_ = 0.0f;
};

TEST_F(ObjectChains, LengthPassMovesTheFirstLinkAllTheWayAndSharesTheRest) {
    MDF_tdst_Modifier* m = Chain(V(0, 0, 0), 2, 4.0f, -100.0f);
    const struct {
        MATH_tdst_Vector a, b, expected_a, expected_b;
    } cases[] = {
        {{10, 0, 0}, {14, 0, 0}, {7, 0, 0}, {11, 0, 0}},  // the first moves 6, then gives 3 back
        {{4, 0, 0}, {10, 0, 0}, {5, 0, 0}, {9, 0, 0}},   // shared half and half
        {{0, 0, 0}, {0, 0, 4}, {0, 0, 0}, {0, 0, 4}},    // a link on the head cannot be pushed away
    };
    for (const auto& c : cases) {
        D(m)->apst_Matrices[0]->T = c.a;
        D(m)->apst_Matrices[1]->T = c.b;
        MDF_ObjectChain_SolveLengths(D(m));
        EXPECT_FLOAT_EQ(Link(m, 0).x, c.expected_a.x) << c.a.x;
        EXPECT_FLOAT_EQ(Link(m, 0).z, c.expected_a.z) << c.a.x;
        EXPECT_FLOAT_EQ(Link(m, 1).x, c.expected_b.x) << c.a.x;
        EXPECT_FLOAT_EQ(Link(m, 1).z, c.expected_b.z) << c.a.x;
        EXPECT_TRUE(std::isfinite(Link(m, 0).x));
    }
}

TEST_F(ObjectChains, LinksHangAtTheirLengthTurnedAlongTheChain) {
    MDF_tdst_Modifier* m = Chain(V(0, 0, 10), 4, 1.0f, -100.0f, nullptr, V(0, 0, -1));
    for (int frame = 0; frame < 300; ++frame) MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
    MATH_tdst_Vector previous = owner->pst_Matrices[0].T;
    for (uint32_t i = 0; i < 4; ++i) {
        const MATH_tdst_Vector p = Link(m, i);
        // Five length passes a frame leave gravity a stretch under 1%.
        EXPECT_NEAR(MATH_fDistance(&p, &previous), 1.0f, 1e-2f) << i;
        EXPECT_NEAR(p.x, 0.0f, 1e-5f) << i;  // straight down
        EXPECT_LT(p.z, previous.z - 0.99f) << i;
        // Row K points from the link before to this one.
        const MATH_tdst_Vector K = MATH_GetRowK(D(m)->apst_Matrices[i]);
        EXPECT_NEAR(K.z, -1.0f, 1e-2f) << i;
        previous = p;
    }
}

TEST_F(ObjectChains, ASwingingChainKeepsItsLengthsAndTheFloorHoldsItUp) {
    OBJ_tdst_GameObject* other = OBJ_GameObject_Create(0x2000);
    objects_.push_back(other);
    MDF_tdst_Modifier* floored = Chain(V(0, 0, 10), 4, 1.0f, 8.5f);
    MDF_tdst_Modifier* loose = Chain(V(0, 0, 10), 4, 1.0f, -100.0f, other);
    float lowest_free = 10.0f;
    for (int frame = 0; frame < 120; ++frame) {
        MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
        MDF_ApplyChainFlagged(other, MDF_C_DisplayPass);
        for (uint32_t i = 0; i < 4; ++i) {
            ASSERT_GE(Link(floored, i).z, 8.5f - 0.05f) << frame << " " << i;
            ASSERT_TRUE(std::isfinite(Link(loose, i).z));
        }
        MATH_tdst_Vector previous = other->pst_Matrices[0].T;
        for (uint32_t i = 0; i < 4; ++i) {
            ASSERT_NEAR(MATH_fDistance(&Link(loose, i), &previous), 1.0f, 0.05f) << frame << " " << i;
            previous = Link(loose, i);
        }
        lowest_free = std::min(lowest_free, Link(loose, 3).z);
    }
    EXPECT_LT(lowest_free, 7.0f);  // without the floor the end falls well below it
}

TEST_F(ObjectChains, AFrameTimeOfZeroStepsAsASixtiethOfASecond) {
    OBJ_tdst_GameObject* other = OBJ_GameObject_Create(0x2000);
    objects_.push_back(other);
    MDF_tdst_Modifier* paused = Chain(V(0, 0, 10), 3, 1.0f, -100.0f);
    MDF_tdst_Modifier* sixty = Chain(V(0, 0, 10), 3, 1.0f, -100.0f, other);
    for (int frame = 0; frame < 5; ++frame) {
        TIM_gf_FrameTime = 0.0f;
        MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
        TIM_gf_FrameTime = 1.0f / 60.0f;
        MDF_ApplyChainFlagged(other, MDF_C_DisplayPass);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(Link(paused, i).z, Link(sixty, i).z) << i;
        EXPECT_LT(Link(paused, i).z, 10.0f);
    }
    // Pushes divide by the step the same way.
    TIM_gf_FrameTime = 0.0f;
    const MATH_tdst_Vector push = V(1, 0, 0);
    MDF_ObjectChain_PushLink(paused, D(paused)->apst_Links[1], &push);
    EXPECT_FLOAT_EQ(D(paused)->ast_Impulses[1].x, 60.0f);
    EXPECT_TRUE(std::isfinite(D(paused)->ast_Impulses[1].x));
}

TEST_F(ObjectChains, ScriptOperationsFindTheirLinkByObject) {
    MDF_tdst_Modifier* m = Chain(V(0, 0, 10), 3, 1.0f, -100.0f);
    MDF_tdst_ObjectChain* d = D(m);
    TIM_gf_FrameTime = 0.5f;
    const MATH_tdst_Vector v = V(0, 2, 0);
    MDF_ObjectChain_AddToLink(m, d->apst_Links[0], 3.0f);
    MDF_ObjectChain_PullLink(m, d->apst_Links[2], &v, 1.0f);
    MDF_ObjectChain_PushLink(m, owner, &v);  // not a link
    EXPECT_FLOAT_EQ(d->ast_Forces[0].z, -3.0f);
    EXPECT_FLOAT_EQ(d->ast_Forces[2].z, -1.0f);
    EXPECT_FLOAT_EQ(d->ast_Impulses[2].y, 4.0f);
    EXPECT_FLOAT_EQ(d->ast_Impulses[0].y, 0.0f);
    // The next step consumes the impulse and keeps the force.
    MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
    EXPECT_FLOAT_EQ(d->ast_Impulses[2].y, 0.0f);
    EXPECT_FLOAT_EQ(d->ast_Accelerations[2].y, 4.0f);
    EXPECT_FLOAT_EQ(d->ast_Forces[2].z, -1.0f);
    MDF_ObjectChain_ClearForces(m);
    EXPECT_FLOAT_EQ(d->ast_Forces[0].z, 0.0f);
}

TEST_F(ObjectChains, ReinitCapsTheCountAndAMissingLinkEndsTheWalk) {
    MDF_tdst_Modifier* m = Chain(V(0, 0, 10), 2, 1.0f, -100.0f);
    MDF_tdst_ObjectChain* d = D(m);
    d->ast_Forces[5] = V(1, 1, 1);
    d->ul_LinkCount = 70;
    MDF_ReinitChain(owner);
    EXPECT_EQ(d->ul_LinkCount, 50u);
    EXPECT_EQ(d->ast_Forces[5].x, 0.0f);
    // Links 0 and 1 exist; index 2 names nothing in the group, so the object
    // bound at 3 is never moved.
    EXPECT_EQ(d->apst_Matrices[2], nullptr);
    OBJ_tdst_GameObject* stray = Object(V(7, 7, 7));
    d->apst_Links[3] = stray;
    d->apst_Matrices[3] = &stray->pst_Matrices[0];
    for (int frame = 0; frame < 10; ++frame) MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
    EXPECT_EQ(stray->pst_Matrices[0].T.z, 7.0f);
    EXPECT_LT(Link(m, 1).z, 10.0f);
}

TEST_F(ObjectChains, ARewindFreezesTheLinksAndTheStepAfterItRunsAtTheRecorderSpeedAsAVelocityBack) {
    OBJ_tdst_GameObject* other = OBJ_GameObject_Create(0x2000);
    objects_.push_back(other);
    MDF_tdst_Modifier* rewound = Chain(V(0, 0, 10), 2, 1.0f, -100.0f);
    MDF_tdst_Modifier* plain = Chain(V(0, 0, 10), 2, 1.0f, -100.0f, other);
    const MATH_tdst_Vector start[2] = {Link(rewound, 0), Link(rewound, 1)};
    ASSERT_TRUE(EventTrackPlayerManager::Create());
    EventTrackPlayerManager_gpst->f_Speed = 2.0f;
    EventTrackPlayerManager_gpst->ul_State = 3;
    for (int frame = 0; frame < 3; ++frame) MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
    EXPECT_EQ(D(rewound)->l_Rewind, 1);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Link(rewound, i).z, start[i].z) << i;  // frozen, without velocity
        EXPECT_EQ(D(rewound)->ast_Previous[i].z, start[i].z) << i;
    }
    // The first frame after it steps twice the frame time, then puts the
    // links back: the step is only a velocity pointing back.
    EventTrackPlayerManager_gpst->ul_State = 0;
    MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
    TIM_gf_FrameTime = 2.0f / 30.0f;
    MDF_ApplyChainFlagged(other, MDF_C_DisplayPass);
    EXPECT_EQ(D(rewound)->l_Rewind, 0);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(Link(rewound, i).x, start[i].x) << i;
        EXPECT_FLOAT_EQ(Link(rewound, i).z, start[i].z) << i;
        EXPECT_FLOAT_EQ(D(rewound)->ast_Previous[i].x, Link(plain, i).x) << i;
        EXPECT_FLOAT_EQ(D(rewound)->ast_Previous[i].z, Link(plain, i).z) << i;
        EXPECT_LT(Link(plain, i).z, start[i].z) << i;
    }
    // So the next frame moves the links up, away from where gravity took them.
    TIM_gf_FrameTime = 1.0f / 30.0f;
    MDF_ApplyChainFlagged(owner, MDF_C_DisplayPass);
    EXPECT_GT(Link(rewound, 1).z, start[1].z);
    EventTrackPlayerManager::Destroy();
}

}  // namespace
}  // namespace mdftest
