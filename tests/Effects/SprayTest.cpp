/*
 * These tests drive the particle spray, effect kind 22, from its parameters to the draws it
 * produces. A spray is created in the scene list and sized, then GFX_RenderAll revives dead
 * particles that are due, draws the live ones and, in the main loop only, steps them. Checks read
 * either the effect's own struct or the recorded draws. Frame time and the main loop flag are
 * globals, so a test sets them before it renders.
 */
#include "EffectsFixture.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXspray.h"

namespace fxtest {
namespace {

class Spray : public EffectsTest {
protected:
    // With the main loop flag at 0 a render emits and draws but does not move anything, so
    // particles can be checked exactly where they were born. The owner needs a nonzero LOD, since
    // a spray whose owner has LOD 0 is not drawn.
    void SetUp() override {
        EffectsTest::SetUp();
        ENG_gb_InMainLoop = 0;
        owner_ = Owner(nullptr);
        owner_->uc_LOD = 1;
    }
    void TearDown() override {
        // The flag is global and a failed ASSERT leaves a test early, so it is cleared here too,
        // or later tests would start stepping their particles.
        ENG_gb_InMainLoop = 0;
        EffectsTest::TearDown();
    }
    // An active spray of `pool` particles, all born at `origin` with one
    // velocity and half-size, emitted every `interval` seconds.
    ParticleSprayEffect* Make(int32_t pool, float interval, MATH_tdst_Vector origin = {1, 2, 3},
                              MATH_tdst_Vector velocity = {0, 0, 0}, OBJ_tdst_GameObject* owner = nullptr) {
        id_ = GFX_CreateInPool2(&scene, 22, owner ? owner : owner_);
        EXPECT_NE(id_, -1);
        GFX_SetFlag(&scene, id_, 0, 1);
        GFX_SetIntParam(&scene, id_, 22100, pool);
        GFX_SetIntParam(&scene, id_, 22101, 2);
        // Float parameters travel as their bit patterns. Equal minimum and maximum, here for the
        // half-size and below for the velocity, take the randomness out of emission.
        GFX_SetFloatParam(&scene, id_, 22000, FloatBits(0.5f));
        GFX_SetFloatParam(&scene, id_, 22001, FloatBits(0.5f));
        GFX_SetFloatParam(&scene, id_, 22003, FloatBits(interval));
        GFX_SetFloatParam(&scene, id_, 22005, FloatBits(10.0f));
        GFX_SetRefParam(&scene, id_, 22200, &origin);
        GFX_SetRefParam(&scene, id_, 22201, &velocity);
        GFX_SetRefParam(&scene, id_, 22202, &velocity);
        return static_cast<ParticleSprayEffect*>(GFX_SelectById(&scene, id_)->p_Data);
    }
    // Counts the dead marks themselves, which gives a figure independent of l_Alive to compare it
    // with.
    static int Alive(const ParticleSprayEffect* s) {
        int n = 0;
        for (int32_t i = 0; i < s->l_Count; ++i) n += s->ast_Particles[i].uw_Dead ? 0 : 1;
        return n;
    }
    OBJ_tdst_GameObject* owner_ = nullptr;
    int32_t id_ = -1;
};

TEST_F(Spray, ParametersGoThroughTheOwnSetters) {
    ParticleSprayEffect* s = Make(5, 0.1f);
    EXPECT_EQ(s->l_Count, 5);
    EXPECT_EQ(s->l_MaterialIndex, 2);
    EXPECT_EQ(FloatBits(s->f_Floor), 0xD1BA43B7u);
    EXPECT_EQ(s->f_Interval, 0.1f);
    EXPECT_EQ(s->st_Origin.y, 2.0f);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(s->ast_Particles[i].uw_Dead, 1);
    // The plain getters answer nothing for the spray.
    EXPECT_EQ(GFX_GetIntParam(&scene, id_, 22100), 0);
    EXPECT_EQ(GFX_GetFloatParam(&scene, id_, 22003), 0.0f);
    EXPECT_EQ(GFX_GetRefParam(&scene, id_, 22200), nullptr);
    GFX_SetFloatParam(&scene, id_, 22004, FloatBits(-2.0f));
    EXPECT_EQ(s->f_Floor, -2.0f);
    GFX_SetIntParam(&scene, id_, 22102, 9);
    EXPECT_EQ(s->l_Spare, 9);
    // Resizing kills every particle and resets the floor.
    GFX_RenderAll(&scene, 0);
    GFX_SetIntParam(&scene, id_, 22100, 3);
    EXPECT_EQ(Alive(s), 0);
    EXPECT_EQ(FloatBits(s->f_Floor), 0xD1BA43B7u);
    // A negative size ends as an empty pool: count 0 and no array.
    GFX_SetIntParam(&scene, id_, 22100, -4);
    EXPECT_EQ(s->l_Count, 0);
    EXPECT_EQ(s->ast_Particles, nullptr);
}

// Emission revives dead particles while the next emission time is due.
TEST_F(Spray, EmissionRevivesWhatIsDueInTheFrame) {
    struct Case {
        int32_t pool;
        float interval, frame;
        int alive;
    };
    // At clock 0.35 the emissions at 0, 0.1, 0.2 and 0.3 are due; interval 0
    // fills the pool at once; a pool smaller than what is due stops at its end.
    for (const Case& c : {Case{6, 0.1f, 0.35f, 4}, Case{6, 0.0f, 0.01f, 6}, Case{2, 0.1f, 0.35f, 2},
                          Case{6, 0.5f, 0.35f, 1}}) {
        SCOPED_TRACE(c.interval);
        ParticleSprayEffect* s = Make(c.pool, c.interval, {1, 2, 3}, {4, 5, 6});
        TIM_gf_FrameTime = c.frame;
        GFX_RenderAll(&scene, 0);
        EXPECT_EQ(Alive(s), c.alive);
        EXPECT_EQ(s->l_Alive, c.alive);
        // Slot 0 is checked even in the case with one live particle, so emission has to fill the
        // pool from its front.
        const SprayParticle& p = s->ast_Particles[0];
        EXPECT_EQ(p.st_Velocity.z, 6.0f);
        EXPECT_EQ(p.f_HalfSize, 0.5f);
        // Still at the origin despite a velocity of 4 along x, because the particles are not
        // stepped outside the main loop.
        EXPECT_EQ(p.st_Pos.x, 1.0f);
        // Frees the scene for the next case; s and p must not be used after this.
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(Spray, RandomVelocitiesAndSizesStayInTheirRanges) {
    ParticleSprayEffect* s = Make(20, 0.0f);
    const MATH_tdst_Vector lo{-1, 0, 2}, hi{1, 0.5f, 4};
    GFX_SetRefParam(&scene, id_, 22201, &lo);
    GFX_SetRefParam(&scene, id_, 22202, &hi);
    GFX_SetFloatParam(&scene, id_, 22000, FloatBits(0.1f));
    GFX_SetFloatParam(&scene, id_, 22001, FloatBits(0.3f));
    GFX_RenderAll(&scene, 0);
    float spread = 0.0f;
    for (int32_t i = 0; i < 20; ++i) {
        const SprayParticle& p = s->ast_Particles[i];
        EXPECT_GE(p.st_Velocity.x, -1.0f);
        EXPECT_LE(p.st_Velocity.x, 1.0f);
        EXPECT_GE(p.st_Velocity.z, 2.0f);
        EXPECT_LE(p.st_Velocity.z, 4.0f);
        EXPECT_GE(p.f_HalfSize, 0.1f);
        EXPECT_LE(p.f_HalfSize, 0.3f);
        spread = std::max(spread, std::fabs(p.st_Velocity.x - s->ast_Particles[0].st_Velocity.x));
    }
    // One value shared by all particles would pass every range check above. The spread shows that
    // velocities differ between particles.
    EXPECT_GT(spread, 0.1f);
}

TEST_F(Spray, TheFloorBouncesAndOldParticlesDie) {
    ParticleSprayEffect* s = Make(2, 0.0f);
    // Written after Make, because sizing the pool resets the floor.
    s->f_Floor = 0.0f;
    s->f_Life = 1.0f;
    SprayParticle& hit = s->ast_Particles[0];
    // Height 0.1 with fall speed -4 over 0.1 s would reach -0.3, so the particle is put back on
    // the floor at 0. The fall speed turns round and keeps a tenth (0.4), and the sideways
    // velocity is halved. The x position is 0.2, not 0.1: the move uses the velocity from before
    // the bounce.
    hit = {0, 0, 0.5f, {0, 0, 0.1f}, {2, 4, 0}, 0.0f, -4.0f};
    SprayParticle& old = s->ast_Particles[1];
    // Age 1.5 is already past the life of 1, so this one is killed before any movement.
    old = {0, 0, 0.5f, {0, 0, 5}, {1, 1, 1}, 1.5f, 0.0f};
    GFX_StepParticleSpray(s, 0.1f);
    EXPECT_EQ(hit.st_Pos.z, 0.0f);
    EXPECT_FLOAT_EQ(hit.f_FallSpeed, 0.4f);
    EXPECT_FLOAT_EQ(hit.st_Velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(hit.st_Velocity.y, 2.0f);
    EXPECT_FLOAT_EQ(hit.st_Pos.x, 0.2f);
    EXPECT_FLOAT_EQ(hit.f_Age, 0.1f);
    EXPECT_EQ(old.uw_Dead, 1);
    EXPECT_EQ(old.st_Pos.z, 5.0f);  // dead without moving
}

// The simulation runs only in the main loop, in steps of at most 0.02 s:
// under gravity the fall of a frame tells how it was cut.
TEST_F(Spray, AFrameIsSteppedInPiecesOfAtMostTwoHundredths) {
    struct Case {
        uint32_t in_loop;
        float frame;
        float z;
    };
    // 0.05 as 0.02, 0.02, 0.01 with gravity -10: 0 - 0.004 - 0.004 below 5.
    for (const Case& c : {Case{1, 0.05f, 5.0f - 0.008f}, Case{1, 0.02f, 5.0f}, Case{0, 0.05f, 5.0f}}) {
        SCOPED_TRACE(c.frame);
        ENG_gb_InMainLoop = c.in_loop;
        ParticleSprayEffect* s = Make(1, 100.0f, {0, 0, 5});
        GFX_SetFloatParam(&scene, id_, 22002, FloatBits(-10.0f));
        TIM_gf_FrameTime = c.frame;
        // Draws accumulate over the cases, and the check below expects exactly one.
        Draws().clear();
        GFX_RenderAll(&scene, 0);
        EXPECT_NEAR(s->ast_Particles[0].st_Pos.z, c.z, 1e-6f);
        EXPECT_FLOAT_EQ(s->ast_Particles[0].f_Age, c.in_loop ? c.frame : 0.0f);
        // Drawn where it was born, before the step.
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(Draws()[0].points.at(0).z, 5.0f);
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(Spray, LiveParticlesAreCameraFacingSquares) {
    // The camera looks along z with x to the right and y up.
    Make(3, 0.0f, {1, 2, 3});
    GFX_RenderAll(&scene, 0);
    ASSERT_EQ(Draws().size(), 1u);
    const Draw& d = Draws()[0];
    ASSERT_EQ(d.points.size(), 12u);
    // Centre (1, 2) and half-size 0.5, starting at the upper right and going round by the lower
    // right.
    const std::vector<std::pair<float, float>> corners = {{1.5f, 2.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}, {0.5f, 2.5f}};
    for (size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(d.points[k].x, corners[k % 4].first) << k;
        EXPECT_EQ(d.points[k].y, corners[k % 4].second) << k;
        EXPECT_EQ(d.points[k].z, 3.0f) << k;
    }
    EXPECT_EQ(d.elements.at(0).triangles,
              (std::vector<Tri>{{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {8, 9, 10}, {8, 10, 11}}));
    EXPECT_EQ(d.elements.at(0).material, 2);
    EXPECT_EQ(d.colors, std::vector<uint32_t>(12, 0xFFFFFFFFu));
    EXPECT_EQ(d.uvs, (std::vector<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(d.draw_flags & (0x20u | 0x100u | 0x800u), 0x800u);
    // Every square's triangles share the four UVs.
    const MeshTriangle& last = GFX_gpst_TempMesh->dst_Element[0].dst_Triangle[5];
    // Triangle 5 is the second half of the third square: its points are 8, 10 and 11, but its UV
    // indices are 0, 2 and 3.
    EXPECT_EQ(last.auw_UV[0], 0);
    EXPECT_EQ(last.auw_UV[2], 3);
}

TEST_F(Spray, NothingIsDrawnWithoutParticlesOrAVisibleOwner) {
    Make(0, 0.0f);
    Make(4, 0.0f)->st_Origin = {0, 0, 0};
    OBJ_tdst_GameObject* culled = Owner(nullptr);
    culled->uc_LOD = 0;
    Make(4, 0.0f, {1, 2, 3}, {0, 0, 0}, culled);
    // Active, but never given a pool size, so rendering has to cope with a spray that has no
    // particles.
    const int32_t no_pool = GFX_CreateInPool2(&scene, 22, owner_);
    GFX_SetFlag(&scene, no_pool, 0, 1);
    TIM_gf_FrameTime = 0.1f;
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(Draws().size(), 1u);  // the second spray only
    // Relative to the owner with flag 0x100.
    GFX_RemoveAll(&scene, 0);
    owner_->pst_Matrices[0].T = {10, 0, 0};
    ParticleSprayEffect* s = Make(1, 0.0f, {1, 2, 3});
    // The flag is given by bit number: 8 is 0x100. It must be set before the render, since the
    // position is fixed at birth: owner x 10 plus origin x 1 gives 11.
    GFX_SetFlag(&scene, id_, 8, 1);
    GFX_RenderAll(&scene, 0);
    EXPECT_EQ(s->ast_Particles[0].st_Pos.x, 11.0f);
}

}  // namespace
}  // namespace fxtest
