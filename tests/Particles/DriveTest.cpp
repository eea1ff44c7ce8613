#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "ParticleFixture.h"

namespace parttest {
namespace {

using Drive = ParticleTest;

// Driven from outside its display, an instance's emission (PART_Render) and
// its step (PART_RenderAlt) run whatever its own display is told to skip; a
// frozen generator does neither, an inactive one only steps.
TEST_F(Drive, TheOuterUpdatesEmitAndStepWhatTheDisplaySkips) {
    const struct Case {
        const char* what;
        uint32_t flags;
        uint32_t live;  // particles after the emission
        bool stepped;   // the first particle aged by the step
    } cases[] = {
        {"own updates off", PART_C_Active | PART_C_NoEmission | PART_C_NoStep, 7, true},
        {"plain", PART_C_Active, 7, true},
        {"frozen", PART_C_Active | PART_C_Frozen, 1, false},
        {"inactive", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gobjtools::ParticleGeneratorDesc d;
        d.emit_rate = 60.0f;
        d.param[8] = d.param[9] = d.param[10] = d.param[11] = 0.1f;
        d.param[12] = d.param[13] = 10.0f;
        ParticleGenerator* g = Load(d);
        OBJ_tdst_GameObject* o = Owner(g);
        ParticleInstance* inst = PART_GetInstance(o);
        PART_EmitSystems(o, g, inst, 1.0f / 60.0f, 0, false);
        ASSERT_EQ(System(o).uw_NbParticles, 1);
        const float before = System(o).dst_Particle[0].f_Remaining;
        g->ul_Flags = c.flags;
        PART_Render(o, g, inst, 0.1f, 0, true);
        EXPECT_EQ(System(o).uw_NbParticles, c.live);
        EXPECT_EQ(System(o).dst_Particle[0].f_Remaining, before) << "the emission does not step";
        PART_RenderAlt(o, g, inst, 0.1f, true);
        EXPECT_EQ(System(o).uw_NbParticles, c.live) << "the step does not emit";
        EXPECT_EQ(System(o).dst_Particle[0].f_Remaining < before, c.stepped);
    }
}

// With sound on, the step's tenth floor kill plays the generator's floor
// sound on the particle object through an emitter slot, which keeps where
// the particle hit; the kills before it take no slot.
class DriveWithSound : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        saved_on_ = RUXA_gb_SoundOn;
        RUXA_gb_SoundOn = 1;
        RUXA_CreateEmitterSlots();
    }
    void TearDown() override {
        RUXA_FreeEmitterSlots();
        RUXA_gb_SoundOn = saved_on_;
        ParticleTest::TearDown();
    }
    uint8_t saved_on_ = 0;
};

TEST_F(DriveWithSound, TheTenthFloorKillOfTheStepPlaysTheFloorSoundWhereItFell) {
    gobjtools::ParticleGeneratorDesc d;
    d.emit_rate = 0.0f;
    d.flags = PART_C_Active | PART_C_Floor | PART_C_FloorKills | PART_C_NoEmission | PART_C_NoStep;
    d.param[8] = d.param[9] = 0.1f;
    d.param[12] = d.param[13] = 10.0f;
    d.param[23] = 0.0f;  // the floor
    d.floor_sound = 0x77;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    o->pst_Matrices[0].T = {0, 0, 0};
    ParticleInstance* inst = PART_GetInstance(o);
    bool played = false;
    for (int k = 0; k < 10 && !played; ++k) {
        SCOPED_TRACE(k);
        PART_EmitSystems(o, g, inst, 0.0f, 1, false);
        Particle& q = System(o).dst_Particle[System(o).uw_NbParticles - 1];
        const float x = static_cast<float>(k + 1);
        q.st_Pos = {x, 0, 0.01f};
        q.st_Speed = {0, 0, -10.0f};
        PART_Render(o, g, inst, 0.02f, 0, true);
        EXPECT_EQ(q.ul_State & PART_C_PhaseMask, PART_C_PhaseLife) << "the emission moves nothing";
        PART_RenderAlt(o, g, inst, 0.02f, true);
        EXPECT_EQ(q.ul_State & PART_C_PhaseMask, PART_C_PhaseDeath);
        float at[3];
        RUXA_GetEmitterPosition(o, at);
        played = PART_GetFloorKills() % 10 == 0;
        if (played) {
            EXPECT_EQ(at[0], x);
            EXPECT_EQ(at[1], 0.0f);
            EXPECT_EQ(at[2], 0.0f);
        } else {
            EXPECT_EQ(at[0], 0.0f) << "no slot before the tenth kill";
        }
        PART_RenderAlt(o, g, inst, 0.02f, true);  // the dead one goes
    }
    EXPECT_TRUE(played);
}

}  // namespace
}  // namespace parttest
