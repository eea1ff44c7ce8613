// The sounding pendulum: copies of the owner hanging from their pivots, which
// settle when nobody is near, are pushed by passing bodies and play a sound
// on the body that pushes hard.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Dynamics/DynamicsFixture.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Modifiers/SoundOn.h"
#include "fixtures/RecordingDriver.h"

namespace dyntest {
namespace {

constexpr uint32_t kPushSound = 777;
constexpr uint32_t kDrawing = 0x8;

class SoundPendulums : public DynamicsTest {
protected:
    void SetUp() override {
        DynamicsTest::SetUp();
        RUXA_gb_SoundOn = 0;
        WindList_Free();
        WindList_Create();
        CurrentDisplay = display_.get();
        MATH_SetIdentityMatrix(&CurrentDisplay->st_Camera.st_Matrix);
        Camera({0, 0, 500});  // far away unless a test brings it close
        player_ = Object(0, {1000, 0, 0});
        AI_gpst_MainActors[1] = player_;
        TIM_gf_FrameTime = 1.0f / 30.0f;
    }
    void TearDown() override {
        CurrentDisplay = nullptr;
        AI_gpst_MainActors[1] = nullptr;
        WindList_Free();
        DynamicsTest::TearDown();
    }
    static void Camera(V at) { CurrentDisplay->st_Camera.st_Matrix.T = at; }

    // A SoundPendulum on a visual owner with one copy per pivot, each bob 2
    // below its pivot; reinitialised.
    MDF_tdst_Modifier* Pendulums(std::vector<V> pivots, int32_t sound = -1) {
        owner_ = Object(OBJ_C_IdentityFlag_Visual, {0, 0, 0});
        COL_CreatePartnerList(owner_);
        MDF_tdst_Modifier* m = MDF_Create(owner_, MDF_C_Type_SoundPendulum, nullptr);
        owner_->pst_Extended->pst_Modifiers = m;
        MDF_tdst_SoundPendulum* d = D(m);
        d->l_SoundId = sound;
        d->ul_Count = static_cast<uint32_t>(pivots.size());
        d->dst_Elements = OBJ_NewArray<MDF_tdst_SoundPendulumElement>(pivots.size());
        for (size_t i = 0; i < pivots.size(); ++i) {
            MDF_tdst_SoundPendulumElement& e = d->dst_Elements[i];
            MATH_SetIdentityMatrix(&e.st_A);
            e.st_A.T = {0, 0, -2};
            e.st_A.ul_Type |= MATH_Ci_TypeTranslation;
            MATH_SetIdentityMatrix(&e.st_C);
            e.st_C.T = pivots[i];
            e.st_C.ul_Type |= MATH_Ci_TypeTranslation;
            MDF_tdst_Pendulum& p = e.st_Pendulum;
            p.ul_Flags = MDF_C_PendulumAxisK;
            p.f_PivotFollow = p.f_TimeScale = 1.0f;
            p.f_WindFactor = 2.0f;
            p.st_Gravity = {0, 0, -10};
        }
        MDF_ReinitChain(owner_);
        return m;
    }
    static MDF_tdst_SoundPendulum* D(MDF_tdst_Modifier* m) { return static_cast<MDF_tdst_SoundPendulum*>(m->p_Data); }
    // A moving body at `at` with the speed given (unit mass), pushing the owner's copies.
    OBJ_tdst_GameObject* Pusher(V at, V speed, bool dynamics = true) {
        OBJ_tdst_GameObject* v = Object(dynamics ? uint32_t{OBJ_C_IdentityFlag_Dyna} : 0u, at);
        if (dynamics) {
            Dyn(v)->st_Momentum = speed;
            Dyn(v)->f_InvMass = 1.0f;
        }
        COL_tdst_PartnerList* list = OBJ_pst_GetCollision(owner_)->pst_Partners;
        list->dpst_Object[list->ul_NbObjects++] = v;
        return v;
    }
    void Draw() { MDF_ApplyChainFlagged(owner_, MDF_C_DisplayPass); }

    testsupport::TestDisplay display_;
    OBJ_tdst_GameObject* owner_ = nullptr;
    OBJ_tdst_GameObject* player_ = nullptr;
};

TEST_F(SoundPendulums, TheModeFollowsTheCameraThePlayerAndHowSettledTheCopyIs) {
    MDF_tdst_Modifier* m = Pendulums({{0, 0, 10}});
    MDF_tdst_SoundPendulumElement& e = D(m)->dst_Elements[0];
    ASSERT_EQ(e.st_Pendulum.ul_Flags & MDF_C_PendulumAxisMask, MDF_C_PendulumAxisK);
    const struct {
        V camera, player;
        bool has_player;
        float tilt_cos;  // of the current axis against the rest axis
        int mode;
        bool velocity_kept;
    } cases[] = {
        {{0, 0, 17.9f}, {1000, 0, 0}, true, 0.5f, 1, true},   // camera within 8
        {{0, 0, 500}, {0, 2.9f, 10}, true, 0.5f, 1, true},     // player within 3
        {{0, 0, 500}, {1000, 0, 0}, false, 1.0f, 1, true},     // no player: always the full step
        {{0, 0, 18.1f}, {0, 3.1f, 10}, true, 1.0f, 0, false},  // settled at rest
        {{0, 0, 500}, {1000, 0, 0}, true, 0.99f, 0, false},    // within 0.99 counts as settled
        {{0, 0, 500}, {1000, 0, 0}, true, 0.98f, 2, false},    // nearly settled: stopped, still stepped
        {{0, 0, 500}, {1000, 0, 0}, true, 0.9f, 2, true},
    };
    for (const auto& c : cases) {
        Camera(c.camera);
        Pos(player_) = c.player;
        AI_gpst_MainActors[1] = c.has_player ? player_ : nullptr;
        const float s = std::sqrt(1.0f - c.tilt_cos * c.tilt_cos);
        e.st_B = e.st_A;
        e.st_B.Jy = c.tilt_cos, e.st_B.Jz = -s;
        e.st_B.Ky = s, e.st_B.Kz = c.tilt_cos;
        e.st_Pendulum.st_Velocity = {1, 0, 0};
        EXPECT_EQ(MDF_SoundPendulum_ChooseMode(&e), c.mode) << c.tilt_cos;
        EXPECT_EQ(e.st_Pendulum.st_Velocity.x, c.velocity_kept ? 1.0f : 0.0f) << c.tilt_cos;
    }
}

TEST_F(SoundPendulums, ASettledCopyKeepsItsPoseAndTheOwnerIsDrawnInPlace) {
    MDF_tdst_Modifier* m = Pendulums({{0, 0, 10}, {5, 0, 10}});
    MDF_tdst_SoundPendulumElement& e = D(m)->dst_Elements[1];
    OBJ_tdst_Visual* visual = OBJ_pst_GetVisual(owner_);
    ASSERT_NE(visual, nullptr);
    visual->ul_DrawMask |= kDrawing;
    const MATH_tdst_Matrix before = owner_->pst_Matrices[0];
    // A tilted copy with a velocity, far from camera and player: it stops
    // and stays while it is within 0.99 of its rest axis.
    e.st_B.Jy = 0.995f, e.st_B.Jz = -0.0998749f;
    e.st_B.Ky = 0.0998749f, e.st_B.Kz = 0.995f;
    const MATH_tdst_Matrix tilted = e.st_B;
    e.st_Pendulum.st_Velocity = {0, 3, 0};
    Draw();
    EXPECT_EQ(std::memcmp(&e.st_B, &tilted, sizeof tilted), 0);
    EXPECT_EQ(e.st_Pendulum.st_Velocity.y, 0.0f);
    // The owner's matrix and its drawing bit are its own again.
    EXPECT_EQ(std::memcmp(&owner_->pst_Matrices[0], &before, sizeof before), 0);
    EXPECT_EQ(visual->ul_DrawMask & kDrawing, 0u);

    // Frozen: neither steps nor touches the visual.
    visual->ul_DrawMask |= kDrawing;
    Camera({0, 0, 12});
    e.st_Pendulum.st_Velocity = {0, 3, 0};
    m->ul_Flags |= MDF_C_Frozen;
    Draw();
    EXPECT_EQ(std::memcmp(&e.st_B, &tilted, sizeof tilted), 0);
    EXPECT_NE(visual->ul_DrawMask & kDrawing, 0u);
    // Thawed with the camera near: the full step swings it.
    m->ul_Flags &= ~MDF_C_Frozen;
    Draw();
    EXPECT_NE(e.st_B.T.y, tilted.T.y);
    EXPECT_NEAR(MATH_fNormVector(&e.st_B.T), 2.0f, 1e-4f);  // the rod keeps its length
}

TEST_F(SoundPendulums, OnlyMovingBodiesNearTheBobPushIt) {
    const struct {
        V at;
        bool dynamics;
        bool pushed;
    } cases[] = {
        {{0, 0, 8.5f}, true, true},    // 0.5 from the bob
        {{0, 0, 7.0f}, true, false},   // 1 away: outside the push radius
        {{0, 0, 8.5f}, false, false},  // no dynamics: never pushes
    };
    float x = 0.0f;
    for (const auto& c : cases) {
        x += 10.0f;
        MDF_tdst_Modifier* m = Pendulums({{x, 0, 10}});
        Camera({x, 0, 12});
        Pusher({x + c.at.x, c.at.y, c.at.z}, {0, 10, 4}, c.dynamics);
        Draw();
        const MATH_tdst_Vector& rod = D(m)->dst_Elements[0].st_B.T;
        if (c.pushed) {
            EXPECT_GT(rod.y, 0.01f) << c.at.z << c.dynamics;
        } else {
            EXPECT_NEAR(rod.y, 0.0f, 1e-6f) << c.at.z << c.dynamics;
        }
        EXPECT_NEAR(rod.z, -2.0f, 1e-3f);
    }
}

TEST_F(SoundPendulums, HardPushesSoundOnTheirBodiesThreeAtATime) {
    mdftest::SoundOn sound({kPushSound});
    ASSERT_TRUE(sound.Started());
    MDF_tdst_Modifier* m = Pendulums({{0, 0, 10}}, kPushSound);
    MDF_tdst_SoundPendulum* d = D(m);
    for (const MDF_tdst_SoundPendulumSlot& s : d->ast_Slots) EXPECT_EQ(s.l_Handle, -1);
    Camera({0, 0, 12});
    // Push = speed x 2 + (0, 0, -8): squared 225 exactly is silent, more sounds.
    Pusher({0, 0, 8.5f}, {7.5f, 0, 4});
    Draw();
    EXPECT_EQ(ruxa::EffectLogCount(), 0u);
    std::vector<OBJ_tdst_GameObject*> hard;
    for (int i = 0; i < 4; ++i) hard.push_back(Pusher({0, 0.1f * static_cast<float>(i), 8.5f}, {7.6f, 0, 4}));
    Draw();
    // Three slots, filled from the last; the fourth body finds none.
    EXPECT_EQ(ruxa::EffectLogCount(), 3u);
    EXPECT_EQ(d->ast_Slots[2].pst_Object, hard[0]);
    EXPECT_EQ(d->ast_Slots[1].pst_Object, hard[1]);
    EXPECT_EQ(d->ast_Slots[0].pst_Object, hard[2]);
    for (const MDF_tdst_SoundPendulumSlot& s : d->ast_Slots) EXPECT_TRUE(RUXA_IsSoundPlaying(s.l_Handle));
    // A body already sounding gets no second sound.
    Draw();
    EXPECT_EQ(ruxa::EffectLogCount(), 3u);
    // A slot whose sound ended is freed by the next draw and taken again by
    // the first body in the list without one.
    RUXA_StopSound(d->ast_Slots[1].l_Handle, 0.0f);
    mdftest::SoundOn::Advance(50);
    Draw();
    EXPECT_EQ(ruxa::EffectLogCount(), 4u);
    EXPECT_EQ(d->ast_Slots[1].pst_Object, hard[1]);
    EXPECT_TRUE(RUXA_IsSoundPlaying(d->ast_Slots[1].l_Handle));
    // Reinit frees every slot.
    MDF_ReinitChain(owner_);
    for (const MDF_tdst_SoundPendulumSlot& s : d->ast_Slots) {
        EXPECT_EQ(s.pst_Object, nullptr);
        EXPECT_EQ(s.l_Handle, -1);
    }
}

}  // namespace
}  // namespace dyntest
