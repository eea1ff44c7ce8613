#include <algorithm>

#include "fixtures/CallTrace.h"
#include "ParticleFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"

namespace parttest {
namespace {

using Simulation = ParticleTest;
using gobjtools::ParticleGeneratorDesc;

// A generator emitting at the origin straight down its owner's -J.
ParticleGeneratorDesc Plain(float rate, uint32_t count = 32) {
    ParticleGeneratorDesc d;
    d.nb_particles = count;
    d.emit_rate = rate;
    d.param[8] = d.param[9] = 0.1f;
    d.param[10] = d.param[11] = 0.1f;
    d.param[12] = d.param[13] = 10.0f;  // life
    return d;
}

TEST_F(Simulation, RateAndRemainders) {
    ParticleGenerator* g = Load(Plain(10.0f));
    OBJ_tdst_GameObject* o = Owner(g);
    ParticleInstance* inst = PART_GetInstance(o);
    std::vector<int> emitted_at;
    for (int frame = 1; frame <= 60; ++frame) {
        const uint32_t before = System(o).uw_NbParticles;
        PART_EmitSystems(o, g, inst, 1.0f / 60.0f, 0, false);
        if (System(o).uw_NbParticles != before) emitted_at.push_back(frame);
    }
    EXPECT_EQ(emitted_at, (std::vector<int>{6, 12, 18, 24, 30, 36, 42, 48, 54, 60}));
    // Fixed steps: 0.02 s runs one and keeps the rest; 0.01 s none, then one.
    PART_Step(o, g, inst, 0.02f, false);
    EXPECT_NEAR(System(o).f_StepAccumulator, 0.02f - 0.016667f, 1e-6f);
    System(o).f_StepAccumulator = 0.0f;
    const float before = System(o).dst_Particle[0].f_Remaining;
    PART_Step(o, g, inst, 0.01f, false);
    EXPECT_EQ(System(o).dst_Particle[0].f_Remaining, before);
    EXPECT_NEAR(System(o).f_StepAccumulator, 0.01f, 1e-7f);
    PART_Step(o, g, inst, 0.01f, false);
    EXPECT_NEAR(System(o).dst_Particle[0].f_Remaining, before - 0.016667f, 1e-5f);
}

TEST_F(Simulation, LimitedEmissionAndShortBirth) {
    ParticleGeneratorDesc d = Plain(1000.0f, 50);
    d.flags |= PART_C_Limited;
    d.param[16] = d.param[17] = 0.001f;  // birth shorter than one step
    d.param[12] = d.param[13] = 0.0f;
    d.param[14] = d.param[15] = 0.5f;   // no life: straight to death
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    ParticleInstance* inst = PART_GetInstance(o);
    PART_EmitSystems(o, g, inst, 0.02f, 0, false);
    EXPECT_EQ(System(o).uw_NbParticles, 20);
    EXPECT_EQ(System(o).dst_Particle[0].ul_State & PART_C_PhaseMask, PART_C_PhaseBirth);
    PART_Step(o, g, inst, 1.0f / 60.0f, false);
    // Birth and life ended in the same step.
    EXPECT_EQ(System(o).dst_Particle[0].ul_State & PART_C_PhaseMask, PART_C_PhaseDeath);
    for (int i = 0; i < 10; ++i) PART_EmitSystems(o, g, inst, 0.02f, 0, false);
    EXPECT_EQ(System(o).uw_NbParticles, 50);
    EXPECT_EQ(System(o).l_EmitBudget, 0u);
    for (int i = 0; i < 60; ++i) PART_Step(o, g, inst, 1.0f / 60.0f, false);
    EXPECT_EQ(System(o).uw_NbParticles, 0);
    // Empty with nothing left to emit: the run went back to the pool, and
    // the owner is idle.
    EXPECT_EQ(System(o).dst_Particle, nullptr);
    EXPECT_NE(o->uc_ExtraFlags & PART_C_IdleBit, 0);
}

TEST_F(Simulation, FloorBounceAndKill) {
    ParticleGeneratorDesc d = Plain(0.0f);
    d.flags |= PART_C_Floor;
    d.param[23] = 0.0f;
    d.param[24] = 0.5f;
    d.param[10] = d.param[11] = 0.0f;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    ParticleInstance* inst = PART_GetInstance(o);
    PART_EmitSystems(o, g, inst, 0.0f, 1, false);
    Particle& p = System(o).dst_Particle[0];
    p.st_Pos = {0, 0, 0.05f};
    p.st_Speed = {0, 0, -10.0f};
    PART_Step(o, g, inst, 1.0f / 60.0f, false);
    EXPECT_EQ(p.st_Pos.z, 0.0f);
    EXPECT_FLOAT_EQ(p.st_Speed.z, 5.0f);
    // With the kill flag: death at once, then gone, each kill counted (every
    // tenth plays the floor sound when sound is on; it is off here).
    g->ul_Flags |= PART_C_FloorKills;
    g->ul_FloorSound = 0x77;
    System(o).uw_NbParticles = 0;  // the bouncing one is done
    const uint32_t kills = PART_GetFloorKills();
    for (int i = 0; i < 10; ++i) {
        PART_EmitSystems(o, g, inst, 0.0f, 1, false);
        Particle& q = System(o).dst_Particle[System(o).uw_NbParticles - 1];
        q.st_Pos = {0, 0, 0.01f};
        q.st_Speed = {0, 0, -10.0f};
        PART_Step(o, g, inst, 0.02f, false);
        EXPECT_EQ(q.ul_State & PART_C_PhaseMask, PART_C_PhaseDeath);
        PART_Step(o, g, inst, 0.02f, false);
    }
    EXPECT_EQ(PART_GetFloorKills() - kills, 10u);
}

TEST_F(Simulation, AtlasAnimation) {
    ParticleGeneratorDesc d = Plain(0.0f);
    d.atlas_columns = 4;
    d.atlas_rows = 2;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    ParticleInstance* inst = PART_GetInstance(o);
    PART_EmitSystems(o, g, inst, 0.0f, 1, false);
    auto frames = [&](int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            PART_Step(o, g, inst, 0.0f, false);
            out.push_back(static_cast<int>((System(o).dst_Particle[0].ul_State >> 8) & 0x7F));
        }
        return out;
    };
    EXPECT_EQ(frames(9), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 7, 7}));
    System(o).dst_Particle[0].ul_State &= ~0xFFFF00u;
    g->ul_Flags2 = PART_C_AtlasPingPong;
    EXPECT_EQ(frames(16), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}));
    // Ticks hold a frame: 120ths of a second at the frame time.
    System(o).dst_Particle[0].ul_State &= ~0xFFFF00u;
    g->ul_Flags2 = 0;
    g->uc_AtlasFrameTicks = 4;
    TIM_gf_FrameTime = 1.0f / 60.0f;
    EXPECT_EQ(frames(3), (std::vector<int>{0, 0, 1}));
}

TEST_F(Simulation, StaticEmissionNeverFillsTheLastSlot) {
    ParticleGenerator* g = Load(Plain(0.0f, 1));
    OBJ_tdst_GameObject* o = Owner(g);
    const MATH_tdst_Vector at{1, 2, 3}, i{1, 0, 0}, j{0, 1, 0}, k{0, 0, 1};
    PART_Emit(g, o, &at, &i, &j, &k, 0x10);
    EXPECT_EQ(System(o).uw_NbParticles, 0);
    EXPECT_EQ(System(o).dst_Particle, nullptr);
    ParticleGenerator* g2 = Load(Plain(0.0f, 3));
    OBJ_tdst_GameObject* o2 = Owner(g2);
    o2->uc_ExtraFlags = PART_C_IdleBit;
    PART_Emit(g2, o2, &at, &i, &j, &k, 0x10);
    ASSERT_EQ(System(o2).uw_NbParticles, 1);
    const Particle& p = System(o2).dst_Particle[0];
    EXPECT_EQ(p.ul_State & (PART_C_Static | 0x30), PART_C_Static | 0x10u);
    EXPECT_EQ(p.st_Pos.z, 3.0f);
    EXPECT_EQ(o2->uc_ExtraFlags & PART_C_IdleBit, 0);
    // Static particles age but never move.
    PART_Step(o2, g2, PART_GetInstance(o2), 1.0f / 60.0f, false);
    EXPECT_EQ(p.st_Pos.z, 3.0f);
}

TEST_F(Simulation, SubEmittersFireOnDeathAndRemoval) {
    ParticleGenerator* sub = Load(Plain(0.0f));
    OBJ_tdst_GameObject* sub_owner = Owner(sub);
    ParticleGeneratorDesc d = Plain(0.0f);
    d.param[12] = d.param[13] = 0.01f;  // life ends in the first step
    d.param[14] = d.param[15] = 0.02f;  // death ends in the third
    ParticleGenerator* g = Load(d);
    g->pst_DeathEmitter = sub_owner;
    g->uw_DeathEmitCount = 2;
    g->pst_EndEmitter = sub_owner;
    g->uw_EndEmitCount = 3;
    OBJ_tdst_GameObject* o = Owner(g);
    ParticleInstance* inst = PART_GetInstance(o);
    PART_EmitSystems(o, g, inst, 0.0f, 1, false);
    System(o).dst_Particle[0].st_Pos = {4, 5, 6};
    PART_Step(o, g, inst, 0.02f, false);
    EXPECT_EQ(System(sub_owner).uw_NbParticles, 2);
    EXPECT_EQ(System(sub_owner).dst_Particle[0].st_Pos.x, 4.0f);
    PART_Step(o, g, inst, 0.0167f, false);
    EXPECT_EQ(System(o).uw_NbParticles, 1);
    EXPECT_EQ(System(sub_owner).uw_NbParticles, 2);
    PART_Step(o, g, inst, 0.0167f, false);
    EXPECT_EQ(System(o).uw_NbParticles, 0);
    EXPECT_EQ(System(sub_owner).uw_NbParticles, 5);
}

TEST_F(Simulation, MotionModesAndForceField) {
    // Pull: halfway to the centre object each step (no axis part).
    ParticleGeneratorDesc d = Plain(0.0f);
    d.flags |= PART_C_Motion;
    d.motion_mode = 2;
    d.motion_param = {0.0f, 0.5f, 0, 0, 0};
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    OBJ_tdst_GameObject* centre = OBJ_GameObject_Create(0);
    objects_.push_back(centre);
    MATH_SetIdentityMatrix(&centre->pst_Matrices[0]);
    centre->pst_Matrices[0].T = {2, 0, 0};
    g->pst_CentreObject = centre;
    ParticleInstance* inst = PART_GetInstance(o);
    PART_EmitSystems(o, g, inst, 0.0f, 1, false);
    PART_Step(o, g, inst, 1.0f / 60.0f, false);
    EXPECT_FLOAT_EQ(System(o).dst_Particle[0].st_Pos.x, 1.0f);
    // Attractor: the sink catches a particle close to it.
    g->uc_MotionMode = 3;
    g->f_AttractorScale = 1.0f;
    g->st_AttractorSink = {1, 0, 0};
    g->af_MotionParam[4] = 0.01f;
    g->af_MotionParam[0] = 0.0f;
    PART_Step(o, g, inst, 0.02f, false);
    EXPECT_EQ(System(o).dst_Particle[0].ul_State & PART_C_Sink, PART_C_Sink);
    // Swirl: the angle shrinks by the centre's pull, the particle enters death under pi / 8.
    g->uc_MotionMode = 1;
    g->af_MotionParam[0] = 1.0f;
    g->pst_CentreObject = nullptr;
    Particle& p = System(o).dst_Particle[0];
    p.ul_State = PART_C_PhaseLife;
    p.f_Remaining = 5.0f;
    p.st_Pos = {1, 0, 0};
    p.st_Speed = {1.0f, 0.4f, 0.0f};
    PART_Step(o, g, inst, 0.02f, false);
    EXPECT_NEAR(p.st_Speed.y, 0.4f - 0.5f * 0.016667f * 4.0f * 3.14159265f, 1e-5f);
    EXPECT_EQ(p.ul_State & PART_C_PhaseMask, PART_C_PhaseDeath);
    // The force field: away from the centre, the centre itself still.
    System(o).dst_Particle[0].st_Pos = {2, 0, 0};
    const MATH_tdst_Vector c{0, 0, 0};
    PART_ApplyForceField(inst, &c, -4.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(System(o).dst_Particle[0].st_Speed.x, 4.0f);
    System(o).dst_Particle[0].st_Pos = c;
    PART_ApplyForceField(inst, &c, -4.0f, 1.0f, 0.0f);
    EXPECT_EQ(System(o).dst_Particle[0].st_Speed.x, 0.0f);
    EXPECT_EQ(System(o).dst_Particle[0].st_Speed.z, 0.0f);
}

TEST_F(Simulation, ShapesAndSpeedsFollowTheRandomSequence) {
    ParticleGeneratorDesc d = Plain(0.0f);
    d.emit_shape = 1;  // rectangle on I and K
    d.param[1] = 2.0f;
    d.param[2] = 3.0f;
    d.param[4] = d.param[5] = 6.0f;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    MATH_srand(7);
    PART_EmitSystems(o, g, PART_GetInstance(o), 0.0f, 1, false);
    // Size draws come first (P8..P11 are equal: the draws still happen).
    MATH_srand(7);
    for (int i = 0; i < 3; ++i) MATH_rand();  // life, width, height
    const float r1 = MATH_rand() / 32767.0f, r2 = MATH_rand() / 32767.0f;
    const Particle& p = System(o).dst_Particle[0];
    EXPECT_NEAR(p.st_Pos.x, (2 * r1 - 1) * 2.0f, 1e-5f);
    EXPECT_NEAR(p.st_Pos.z, (2 * r2 - 1) * 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p.st_Speed.y, -6.0f);  // along -J
    // Mesh points: every particle starts on a point of the source mesh.
    const std::vector<MATH_tdst_Vector> pts{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    MeshRecord* mesh = testsupport::LoadTestMesh(pts);
    OBJ_tdst_GameObject* src = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
    objects_.push_back(src);
    MATH_SetIdentityMatrix(&src->pst_Matrices[0]);
    src->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&mesh->st_Header);
    g->pst_SourceObject = src;
    g->uc_EmitShape = 6;
    for (int i = 0; i < 20; ++i) PART_EmitSystems(o, g, PART_GetInstance(o), 0.0f, 1, false);
    for (int i = 1; i < System(o).uw_NbParticles; ++i) {
        const MATH_tdst_Vector& q = System(o).dst_Particle[i].st_Pos;
        EXPECT_FLOAT_EQ(q.x + q.y + q.z, 1.0f) << i;
    }
}

}  // namespace
}  // namespace parttest
