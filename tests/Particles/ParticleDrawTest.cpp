/*
 * Checks what a particle system puts into the temporary mesh when it is drawn: corners, atlas
 * coordinates and triangles, plus the colour and size worked out for one particle. Each test loads
 * a generator, gives it an owner, fills the system by a direct emission or by rendered frames,
 * then draws and reads the copies in DrawnMeshes(). Those copies pile up within a test, so index 0
 * is its first draw and index 1 its second.
 */
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "ParticleFixture.h"

namespace parttest {
namespace {

using ParticleDraw = ParticleTest;
using gobjtools::ParticleGeneratorDesc;

// Each pair of parameters holds equal values, so the random draw between them has no spread and
// sizes can be compared exactly. Half sizes of 0.5 and 0.25 give quads 1.0 by 0.5.
ParticleGeneratorDesc Still() {
    ParticleGeneratorDesc d;
    d.nb_particles = 8;
    d.param[8] = d.param[9] = 0.5f;
    d.param[10] = d.param[11] = 0.25f;
    d.param[12] = d.param[13] = 2.0f;
    d.color_life0 = 0xFF00FF00u;
    d.color_life1 = 0xFFFF0000u;
    d.color_death = 0x00000000u;
    return d;
}

TEST_F(ParticleDraw, RenderListFlagDefersTheDraw) {
    ParticleGeneratorDesc d = Still();
    d.flags |= PART_C_RenderList;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    // No time passes, so the count of 1 alone decides how many particles appear; that one gives
    // the 4 points below.
    PART_EmitSystems(o, g, PART_GetInstance(o), 0.0f, 1, false);
    PART_RenderObject(o);
    EXPECT_TRUE(DrawnMeshes().empty());
    RLIST_FlushAll();
    ASSERT_EQ(DrawnMeshes().size(), 1u);
    EXPECT_TRUE(DrawnMeshes()[0].from_flush);
    EXPECT_EQ(DrawnMeshes()[0].points.size(), 4u);
}

TEST_F(ParticleDraw, FirstFileByteZeroStillSimulates) {
    ParticleGeneratorDesc d = Still();
    // At the fixture's frame time of 1/60 s this emits one particle per new frame: 3 after the
    // loop, 4 after the drawn frame, hence 16 points.
    d.emit_rate = 60.0f;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    // Clears bits 8 to 15, which Owner set to 1: the system is still stepped but nothing reaches
    // the mesh.
    o->ul_StatusFlags &= ~0xFF00u;
    ENG_gb_InMainLoop = 1;
    for (int i = 0; i < 3; ++i) {
        ++display->ul_FrameCounter;
        PART_RenderObject(o);
    }
    PART_RenderObject(o);  // same frame: no second step
    EXPECT_EQ(System(o).uw_NbParticles, 3);
    EXPECT_TRUE(DrawnMeshes().empty());
    o->ul_StatusFlags |= 0x100u;
    ++display->ul_FrameCounter;
    PART_RenderObject(o);
    ASSERT_EQ(DrawnMeshes().size(), 1u);
    EXPECT_EQ(DrawnMeshes()[0].points.size(), 16u);
    // Frozen, or stopped by the object's status bit: nothing moves.
    o->ul_StatusFlags |= PART_C_NoUpdateStatus;
    // The counter moves on, so a count still at 4 is due to the status bit and not to the
    // same-frame rule.
    ++display->ul_FrameCounter;
    PART_RenderObject(o);
    EXPECT_EQ(System(o).uw_NbParticles, 4);
    ENG_gb_InMainLoop = 0;
    // Switched off: the owner goes idle.
    g->ul_Flags &= ~PART_C_Active;
    PART_RenderObject(o);
    EXPECT_NE(o->uc_ExtraFlags & PART_C_IdleBit, 0);
}

TEST_F(ParticleDraw, AtlasFramesAndTheirCoordinates) {
    ParticleGeneratorDesc d = Still();
    d.atlas_columns = 4;
    d.atlas_rows = 4;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    PART_EmitSystems(o, g, PART_GetInstance(o), 0.0f, 2, false);
    // The frame number sits in the state from bit 8 up. Or-ing it in works because a new particle
    // starts at frame 0.
    System(o).dst_Particle[0].ul_State |= 5u << 8;
    System(o).dst_Particle[1].ul_State |= 40u << 8;  // past the frames the coordinates hold
    PART_Draw(o);
    ASSERT_EQ(DrawnMeshes().size(), 1u);
    const Drawn& m = DrawnMeshes()[0];
    ASSERT_EQ(m.uvs.size(), 64u);
    // Frame 5 of a 4 by 4 atlas is column 1, row 1: u runs from 0.25 to 0.5 and v from 0.75 down
    // to 0.5, as rows count down from v = 1. Its corners start at 5 x 4 = 20.
    const std::pair<float, float> frame5[4] = {{0.25f, 0.75f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.75f}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.uvs[20 + i], frame5[i]) << i;
    ASSERT_EQ(m.triangles.size(), 4u);
    EXPECT_EQ(m.triangles[0].auw_UV[0], 20);
    EXPECT_EQ(m.triangles[1].auw_UV[1], 23);
    EXPECT_EQ(m.triangles[2].auw_UV[0], 60);  // frame 15 of the 16 coordinates
    EXPECT_EQ(m.triangles[3].auw_Index[2], 4);
}

TEST_F(ParticleDraw, PhaseColoursAndSizes) {
    ParticleGeneratorDesc d = Still();
    d.flags |= PART_C_DeathFade | PART_C_DeathShrink;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    PART_EmitSystems(o, g, PART_GetInstance(o), 0.0f, 2, false);
    Particle& life = System(o).dst_Particle[0];
    Particle& death = System(o).dst_Particle[1];
    life.f_Remaining = 0.0f;  // the end of its life
    death.ul_State = PART_C_PhaseDeath;
    death.f_Remaining = 0.5f;
    death.f_InvDuration = 1.0f;
    float size;
    EXPECT_EQ(PART_ParticleColor(g, &life, &size), 0xFFFF0000u);
    // Alpha drops twice: the blend towards the zero death colour halves it, then the fade scales
    // it by 0.5 again, to about a quarter.
    const uint32_t half = MATH_BlendColor(0, 0xFFFF0000u, 0.5f);
    const uint32_t c = PART_ParticleColor(g, &death, &size);
    EXPECT_EQ(c & 0x00FFFFFFu, half & 0x00FFFFFFu);  // the colour stays
    EXPECT_EQ(c >> 24, MATH_ScaleColor(half, 0.5f) >> 24);  // only alpha fades
    EXPECT_EQ(size, 0.5f);
    g->ul_Flags |= PART_C_FadeColor;
    EXPECT_EQ(PART_ParticleColor(g, &death, &size), MATH_ScaleColor(half, 0.5f));
    // One size for all: the axes are scaled once and death does not shrink them.
    PART_Draw(o);
    ASSERT_EQ(DrawnMeshes().size(), 1u);
    const auto& p = DrawnMeshes()[0].points;
    EXPECT_FLOAT_EQ(p[2].x - p[0].x, 1.0f);  // 2 x 0.5 on the camera's I axis
    EXPECT_FLOAT_EQ(p[6].x - p[4].x, 1.0f);
    EXPECT_FLOAT_EQ(p[6].y - p[4].y, 0.5f);
    // Sizes per particle: the dying one shrinks.
    g->ul_Flags |= PART_C_RenderList;
    // Called directly, PART_Draw fills the mesh at once even with this flag; the deferral belongs
    // to PART_RenderObject.
    PART_Draw(o);
    const auto& q = DrawnMeshes()[1].points;
    EXPECT_FLOAT_EQ(q[2].x - q[0].x, 1.0f);
    EXPECT_FLOAT_EQ(q[6].x - q[4].x, 0.5f);
}

}  // namespace
}  // namespace parttest
