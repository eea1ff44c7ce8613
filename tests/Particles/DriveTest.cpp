#include "ParticleFixture.h"

namespace parttest {
namespace {

using Drive = ParticleTest;

// Driven from outside its display, an instance steps and emits whatever its
// own display is told to skip; a frozen generator does neither, an inactive
// one only steps.
TEST_F(Drive, TheOuterDriveStepsAndEmitsWhatTheDisplaySkips) {
    const struct Case {
        const char* what;
        uint32_t flags;
        uint32_t live;      // particles after the drive
        bool stepped;       // the first particle aged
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
        EXPECT_EQ(System(o).dst_Particle[0].f_Remaining < before, c.stepped);
    }
}

}  // namespace
}  // namespace parttest
