/*
 * Exercises the type 13 effect from parameter setters through emission, stepping and drawing to
 * the four bursts of a flash. Make puts a burst in the scene list; a test then either calls
 * GFX_StepBurst to check the arithmetic of one step, or goes through GFX_RenderAll and reads the
 * mesh back from Draws(). Frame length, the main-loop flag and the random table are globals shared
 * by the bursts, so what one test or burst leaves there can change another's result. Particles are
 * often written straight into their slots, which keeps the expected numbers exact.
 */
#include <algorithm>
#include <cstring>

#include "EffectsFixture.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXburst.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"

namespace fxtest {
namespace {

class Burst : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // With the flag at 0 a render does not move particles, so a test that calls GFX_StepBurst
        // decides itself how much time passes.
        ENG_gb_InMainLoop = 0;
        owner_ = Owner(nullptr);
        owner_->uc_LOD = 1;
    }
    void TearDown() override {
        ENG_gb_InMainLoop = 0;
        EffectsTest::TearDown();
    }
    // Builds an active burst with stage times of 0.3 and 0.5 seconds. Float parameters travel as
    // raw bits, hence FloatBits. The returned pointer is the effect's own data and must not be
    // used once the effect has left the list; id_ names the latest burst made.
    BurstEffect* Make(int32_t count, int32_t to_emit, float interval) {
        id_ = GFX_CreateInPool2(&scene, 13, owner_);
        EXPECT_NE(id_, -1);
        GFX_SetFlag(&scene, id_, 0, 1);
        GFX_SetIntParam(&scene, id_, 13100, count);
        GFX_SetIntParam(&scene, id_, 13106, to_emit);
        GFX_SetFloatParam(&scene, id_, 13008, FloatBits(interval));
        GFX_SetFloatParam(&scene, id_, 13003, FloatBits(0.3f));
        GFX_SetFloatParam(&scene, id_, 13004, FloatBits(0.5f));
        return static_cast<BurstEffect*>(GFX_SelectById(&scene, id_)->p_Data);
    }
    static int Alive(const BurstEffect* b) {
        int n = 0;
        for (int32_t i = 0; i < b->l_Count; ++i) n += b->dst_Particle[i].w_Dead ? 0 : 1;
        return n;
    }
    OBJ_tdst_GameObject* owner_ = nullptr;
    int32_t id_ = -1;
};

TEST_F(Burst, SettersStoreKeepFactorsAndInverses) {
    BurstEffect* b = Make(4, 4, 0.1f);
    // Compared by bits, so the starting floor must match exactly and not just closely.
    EXPECT_EQ(FloatBits(b->f_Floor), 0xD1BA43B7u);
    // New slots start dead, which is what makes them free for emission.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(b->dst_Particle[i].w_Dead, 1);
    EXPECT_FLOAT_EQ(b->f_InvColorTime1, 1.0f / 0.3f);
    EXPECT_FLOAT_EQ(b->f_InvColorTime2, 2.0f);
    // The setter stores one minus the given value: 1 - 0.25 = 0.75.
    GFX_SetFloatParam(&scene, id_, 13002, FloatBits(0.25f));
    EXPECT_EQ(b->f_GrowKeep, 0.75f);
    const MATH_tdst_Vector v{0.5f, 0.25f, 1.0f};
    GFX_SetRefParam(&scene, id_, 13203, &v);
    GFX_SetRefParam(&scene, id_, 13206, &v);
    GFX_SetRefParam(&scene, id_, 13204, &v);
    // The keep factors are also stored as one minus the input, so 0.25 becomes 0.75 and 1.0
    // becomes 0. The acceleration is stored as given.
    EXPECT_EQ(b->st_Keep.y, 0.75f);
    EXPECT_EQ(b->st_Keep.z, 0.0f);
    EXPECT_EQ(b->st_VelocityKeep.x, 0.5f);
    EXPECT_EQ(b->st_Accel.y, 0.25f);
    GFX_SetIntParam(&scene, id_, 13105, static_cast<int32_t>(0xFF102030u));
    EXPECT_EQ(b->ul_Color3, 0xFF102030u);
    // The plain getters answer nothing; indices without a field change nothing.
    EXPECT_EQ(GFX_GetIntParam(&scene, id_, 13105), 0);
    // A copy of the whole struct lets one comparison catch a stray write to a field that is not
    // named here.
    const BurstEffect before = *b;
    GFX_SetFloatParam(&scene, id_, 13016, FloatBits(3.0f));
    GFX_SetIntParam(&scene, id_, 13117, 3);
    GFX_SetRefParam(&scene, id_, 13219, &v);
    EXPECT_EQ(std::memcmp(&before, b, sizeof before), 0);
    // Resizing frees every slot and keeps what is left to emit.
    GFX_SetIntParam(&scene, id_, 13100, 2);
    EXPECT_EQ(b->l_Count, 2);
    EXPECT_EQ(b->l_ToEmit, 4);
}

// Free slots, the amount left and the time due each limit a frame's emission. With interval 0 time
// sets no limit: 3 of 3 go into five slots, while 10 fill the five slots and leave 5. At interval
// 0.1 a frame of 0.35 gives four, one at once and one for each of three whole intervals. The
// main-loop flag is 0 here, so emission does not depend on it.
TEST_F(Burst, EmissionTakesFreeSlotsWhileDueAndLeftToEmit) {
    struct Case {
        int32_t count, to_emit;
        float interval, frame;
        int alive, left;
    };
    for (const Case& c : {Case{5, 3, 0.0f, 0.01f, 3, 0}, Case{5, 10, 0.0f, 0.01f, 5, 5}, Case{8, 8, 0.1f, 0.35f, 4, 4},
                          Case{0, 4, 0.0f, 0.01f, 0, 4}}) {
        SCOPED_TRACE(c.to_emit);
        BurstEffect* b = Make(c.count, c.to_emit, c.interval);
        TIM_gf_FrameTime = c.frame;
        GFX_RenderAll(&scene, 0);
        EXPECT_EQ(c.count ? Alive(b) : 0, c.alive);
        EXPECT_EQ(b->l_ToEmit, c.left);
        EXPECT_EQ(b->l_Live, c.alive);
        // Empties the list for the next case; b is dangling from here on.
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(Burst, ColourStagesAndDeathStillMoving) {
    // Nothing is left to emit, so the three slots hold just what the test writes into them.
    BurstEffect* b = Make(3, 0, 0.0f);
    b->ul_Color1 = 0xFF0000FF;
    b->ul_Color2 = 0xFF00FF00;
    b->ul_Color3 = 0x00FF0000;
    // Far below the particles, so the bounce cannot disturb the positions checked later.
    b->f_Floor = -100.0f;
    BurstParticle* p = b->dst_Particle;
    for (int i = 0; i < 3; ++i) {
        p[i].w_Dead = 0;
        p[i].st_Velocity = {1, 0, 0};
    }
    p[0].f_Age = 0.15f;
    p[1].f_Age = 0.5f;
    p[2].f_Age = 0.9f;  // past 0.3 + 0.5
    // Colour comes from the age before the step adds to it: 0.15 / 0.3 = 0.5 and (0.5 - 0.3) * 2 =
    // 0.4.
    GFX_StepBurst(b, 0.1f);
    // Ages 0.15 and 0.5: half of the first stage, two fifths of the second.
    EXPECT_EQ(p[0].ul_Color, MATH_BlendColor(0xFF0000FF, 0xFF00FF00, 0.15f * b->f_InvColorTime1));
    EXPECT_EQ(p[1].ul_Color, MATH_BlendColor(0xFF00FF00, 0x00FF0000, (0.5f - 0.3f) * b->f_InvColorTime2));
    EXPECT_NE(p[0].ul_Color, p[1].ul_Color);
    EXPECT_EQ(p[2].ul_Color, 0u);
    EXPECT_EQ(p[2].w_Dead, 1);
    EXPECT_FLOAT_EQ(p[2].st_Pos.x, 0.1f);  // moved on the step it died
    EXPECT_FLOAT_EQ(p[2].f_Age, 1.0f);
    // The two living ones are drawn; the dead one no longer.
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(Draws().size(), 1u);
    // Two living particles with four corners each.
    EXPECT_EQ(Draws()[0].points.size(), 8u);
    // Once none is alive or coloured and nothing is left to emit, the burst ends and goes.
    for (int i = 0; i < 2; ++i) p[i] = {0, 0, 1, 0, 0, 0, {0, 0, 0}, {0, 0, 0}, 0};
    // Two passes, because an ended effect leaves the list on the pass after its end. b and p are
    // invalid afterwards.
    GFX_RenderAll(&scene, 0);
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(scene, nullptr);
}

// One step traced through: z goes from 0.1 to 0.1 - 0.4 = -0.3, under the floor, and is set back
// to 0. The fall is reversed and cut to a tenth, and the floor halves the sideways velocity before
// the keep factors apply, so x goes 2, 1, 0.5. Size and burst position use the rates from before
// damping: 1 + 2 * 0.1 = 1.2 and 2 * 0.1 = 0.2.
TEST_F(Burst, TheFloorBouncesAndTheFactorsDamp) {
    BurstEffect* b = Make(1, 0, 0.0f);
    b->f_Floor = 0.0f;
    b->f_Gravity = -10.0f;
    b->st_Keep = {0.5f, 1.0f, 1.0f};
    b->f_GrowKeep = 0.5f;
    b->st_Velocity = {2, 0, 0};
    b->st_VelocityKeep = {0.5f, 1, 1};
    BurstParticle& p = b->dst_Particle[0];
    p = {0, 0, 0, 1.0f, 2.0f, -4.0f, {0, 0, 0.1f}, {2, 4, 0}, 0.0f};
    // Long stages keep the particle alive through the step. Writing the fields directly leaves the
    // stored inverses as they were, which is fine here because no colour is checked.
    b->f_ColorTime1 = b->f_ColorTime2 = 10.0f;
    GFX_StepBurst(b, 0.1f);
    EXPECT_EQ(p.st_Pos.z, 0.0f);
    // Fall -4 bounced to 0.4, then gravity: 0.4 - 1.
    EXPECT_FLOAT_EQ(p.f_Fall, 0.4f - 1.0f);
    // Velocity halved by the floor, then the keep factors.
    EXPECT_FLOAT_EQ(p.st_Velocity.x, 0.5f);
    EXPECT_FLOAT_EQ(p.st_Velocity.y, 2.0f);
    EXPECT_FLOAT_EQ(p.f_Size, 1.2f);
    EXPECT_FLOAT_EQ(p.f_Grow, 1.0f);
    EXPECT_FLOAT_EQ(b->st_Pos.x, 0.2f);
    EXPECT_FLOAT_EQ(b->st_Velocity.x, 1.0f);
}

// The random table is shared: a new burst changes the ageing of particles
// already flying in another.
TEST_F(Burst, ANewBurstRefillsTheSharedAgeingTable) {
    BurstEffect* b = Make(1, 0, 0.0f);
    b->f_AgeJitter = 1.0f;
    // Jitter can at most double the ageing, so two steps add no more than 0.4 and the particle
    // stays far from its death.
    b->f_ColorTime1 = b->f_ColorTime2 = 100.0f;
    b->dst_Particle[0].w_Dead = 0;
    // Has to be a copy, since the next creation overwrites the table in place.
    std::vector<float> first(GFX_gaf_BurstRandom, GFX_gaf_BurstRandom + 256);
    GFX_StepBurst(b, 0.1f);
    EXPECT_FLOAT_EQ(b->dst_Particle[0].f_Age, 0.1f * (first[0] + 1.0f));
    // Created just for its side effect on the table; the first burst is not touched.
    ASSERT_NE(GFX_CreateInPool2(&scene, 13, nullptr), -1);
    const std::vector<float> second(GFX_gaf_BurstRandom, GFX_gaf_BurstRandom + 256);
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](float r) { return r >= 0.0f && r <= 1.0f; }));
    const float age = b->dst_Particle[0].f_Age;
    GFX_StepBurst(b, 0.1f);
    EXPECT_FLOAT_EQ(b->dst_Particle[0].f_Age, age + 0.1f * (second[0] + 1.0f));
}

TEST_F(Burst, SimulatedOnlyInTheMainLoopAndDrawnInEightTurns) {
    struct Case {
        uint32_t in_loop;
        float x;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{1, 0.05f}}) {
        SCOPED_TRACE(c.in_loop);
        ENG_gb_InMainLoop = c.in_loop;
        BurstEffect* b = Make(2, 0, 0.0f);
        b->f_ColorTime1 = b->f_ColorTime2 = 10.0f;
        // Factors of 1 switch damping off, so the move is simply 1 * 0.05.
        b->st_Keep = {1, 1, 1};
        b->dst_Particle[0] = {0xFF112233, 0, 0, 0.5f, 0, 0, {0, 0, 5}, {1, 0, 0}, 0};
        // The second field is the rotation: 64 selects turn 2, a quarter turn.
        b->dst_Particle[1] = {0xFF445566, 64, 0, 0.5f, 0, 0, {0, 0, 5}, {1, 0, 0}, 0};
        TIM_gf_FrameTime = 0.05f;
        // Draws() keeps growing across renders, so the previous case's draw has to go first.
        Draws().clear();
        GFX_RenderAll(&scene, 0);
        EXPECT_FLOAT_EQ(b->dst_Particle[0].st_Pos.x, c.x);
        ASSERT_EQ(Draws().size(), 1u);
        const Draw& d = Draws()[0];
        // Turn 0: A = right, B = up; turn 2: A = up, B = -right.
        const std::vector<std::pair<float, float>> corners = {{0.5f, 0.5f},  {0.5f, -0.5f}, {-0.5f, -0.5f},
                                                              {-0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f},
                                                              {0.5f, -0.5f}, {-0.5f, -0.5f}};
        ASSERT_EQ(d.points.size(), 8u);
        for (size_t k = 0; k < 8; ++k) {
            // The corners are the same in both cases although the second one moves the particle by
            // 0.05, so the mesh shows positions from before the step.
            EXPECT_NEAR(d.points[k].x, corners[k].first, 1e-6f) << k;
            EXPECT_NEAR(d.points[k].y, corners[k].second, 1e-6f) << k;
        }
        EXPECT_EQ(d.colors, (std::vector<uint32_t>{0xFF112233, 0xFF112233, 0xFF112233, 0xFF112233, 0xFF445566,
                                                   0xFF445566, 0xFF445566, 0xFF445566}));
        EXPECT_EQ(d.elements.at(0).triangles, (std::vector<Tri>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}));
        // Texture corners are shared between the squares: the last triangle uses point 7 but
        // texture corner 3.
        EXPECT_EQ(GFX_gpst_TempMesh->dst_Element[0].dst_Triangle[3].auw_UV[2], 3);
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(Burst, AFlashIsFourStartedBurstsInTheSceneList) {
    OBJ_tdst_GameObject* owner = Owner(nullptr);
    GraphicObject* material = MTL_CreateSingle();
    const MATH_tdst_Vector at{1, 2, 3};
    GFX_CreateFlash(&scene, 2.0f, 0.5f, &at, owner, material);
    std::vector<EffectRecord*> bursts;
    // New effects go to the head of the list, so inserting at the front restores the order of
    // creation.
    for (EffectRecord* e = scene; e; e = e->pst_Next) bursts.insert(bursts.begin(), e);  // creation order
    ASSERT_EQ(bursts.size(), 4u);
    // inv 2, f 4, q 4.
    const int32_t counts[4] = {10, 80, 30, 50};
    const int32_t materials[4] = {1, 2, 1, 0};
    const float gravity[4] = {0.6f, -10.0f, 0.02f, 0.08f};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const EffectRecord* e = bursts[i];
        const auto* b = static_cast<const BurstEffect*>(e->p_Data);
        EXPECT_EQ(e->uc_Type, 13);
        EXPECT_EQ(e->uw_Flags, GFX_Flag_Active | GFX_Flag_DrawSelect | GFX_Flag_AutoRemove);
        EXPECT_EQ(e->pst_Owner, owner);
        EXPECT_EQ(e->pst_Material, material);
        EXPECT_EQ(b->l_Count, counts[i]);
        EXPECT_EQ(b->l_ToEmit, counts[i]);
        EXPECT_EQ(b->l_Material, materials[i]);
        EXPECT_FLOAT_EQ(b->f_Gravity, gravity[i]);
        EXPECT_FLOAT_EQ(b->st_Pos.z, 3.1f);
    }
    const auto* b1 = static_cast<const BurstEffect*>(bursts[0]->p_Data);
    // The first floor lies at the flash's own height and the second 0.4 below it; the third keeps
    // the value a new burst starts with.
    EXPECT_FLOAT_EQ(b1->f_Floor, 3.0f);
    EXPECT_FLOAT_EQ(b1->st_Keep.x, 0.8f);
    EXPECT_FLOAT_EQ(b1->st_Keep.z, 0.0f);
    EXPECT_FLOAT_EQ(b1->f_GrowKeep, 0.8f);
    EXPECT_FLOAT_EQ(b1->f_ColorTime1, 0.015f);
    EXPECT_EQ(b1->ul_Color2, 0x00FFFFFFu);
    const auto* b2 = static_cast<const BurstEffect*>(bursts[1]->p_Data);
    EXPECT_FLOAT_EQ(b2->f_Floor, 2.6f);
    EXPECT_FLOAT_EQ(b2->f_SizeMax, 0.01f);
    EXPECT_EQ(b2->st_DirMax.z, 2.0f);
    const auto* b3 = static_cast<const BurstEffect*>(bursts[2]->p_Data);
    EXPECT_EQ(FloatBits(b3->f_Floor), 0xD1BA43B7u);
    const auto* b4 = static_cast<const BurstEffect*>(bursts[3]->p_Data);
    EXPECT_FLOAT_EQ(b4->f_AgeJitter, 4.0f);
    EXPECT_FLOAT_EQ(b4->f_SpeedMax, 2.0f);
    EXPECT_FLOAT_EQ(b4->st_DirMax.z, 0.0f);
    EXPECT_FLOAT_EQ(b4->st_DirMin.z, 1.2f);
    GFX_RemoveAll(&scene, 0);
    // Gives back the test's own reference, after the bursts that use the material are gone.
    GOBJ_CallRelease(material);
}

}  // namespace
}  // namespace fxtest
