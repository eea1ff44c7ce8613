/*
 * Checks how generators are read from files of versions 8 to 23, how the shared pool hands out
 * blocks of particles, and how an object's instance adds, removes and restarts its systems. A
 * description is written to a file image and loaded as a generator; an owner object then carries
 * the instance whose systems the calls change. The pool and the key counter are global, so the
 * pool test gives back what it takes and the key test sets the counter itself. Generators loaded
 * directly for the version checks are released by the tests.
 */
#include "ParticleFixture.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"

namespace parttest {
namespace {

using Generators = ParticleTest;
using gobjtools::ParticleGeneratorDesc;

// The same description is written in one version after another, and the table holds what must
// survive loading. A field that a version does not know falls back to a default, so a row shows
// from which version on a value counts.
TEST_F(Generators, VersionBands) {
    ParticleGeneratorDesc d;
    d.nb_particles = 20;
    d.flags = 0x8040;
    d.emit_rate = 5.0f;
    d.param[23] = 1.5f;
    d.color_birth = 0xFF0000FFu;
    d.color_life0 = 0xFF00FF00u;
    d.color_life1 = 0xFFFF0000u;
    d.color_death = 0x80808080u;
    d.atlas_columns = 2;
    d.atlas_rows = 3;
    d.atlas_ticks = 10;
    d.quad_axis_a = 1;
    d.quad_axis_b = 3;
    d.floor_sound = 0x1234;
    d.motion_mode = 2;
    d.motion_param = {1, 2, 3, 4, 5};
    d.attractor_scale = 7.0f;
    d.attractor_sink = {1, 2, 3};
    struct Case {
        uint32_t version;
        uint32_t flags;
        uint32_t life0;
        uint32_t life1;
        uint8_t ticks;
        uint8_t axis_b;
        uint32_t floor_sound;
        uint8_t motion;
        float sink_z;
    };
    // The expected life colours up to version 12 are the stored ones blended halfway with 0; from
    // version 15 on they arrive unchanged.
    const uint32_t half_green = MATH_BlendColor(0, 0xFF00FF00u, 0.5f);
    const uint32_t half_red = MATH_BlendColor(0, 0xFFFF0000u, 0.5f);
    // In versions 12 to 20 the stored 10 ticks are read as 40, four times as many. Versions 12 and
    // 15 also gain the top flag bit. The quad axis starts to count at 17, the floor sound at 18,
    // the motion mode at 22 and the attractor at 23.
    const Case cases[] = {
        {8, 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0},
        {9, 0xFFFF8040u, half_green, half_green, 0, 0, 0xFFFFFFFFu, 0, 0},  // 16 bits, sign-extended
        {10, 0x8040u, half_green, half_green, 0, 0, 0xFFFFFFFFu, 0, 0},     // one colour for all four
        {11, 0x8040u, half_green, half_red, 0, 0, 0xFFFFFFFFu, 0, 0},
        {12, 0x80008040u, half_green, half_red, 40, 0, 0xFFFFFFFFu, 0, 0},
        {15, 0x80008040u, 0xFF00FF00u, 0xFFFF0000u, 40, 0, 0xFFFFFFFFu, 0, 0},
        {16, 0x8040u, 0xFF00FF00u, 0xFFFF0000u, 40, 0, 0xFFFFFFFFu, 0, 0},
        {17, 0x8040u, 0xFF00FF00u, 0xFFFF0000u, 40, 3, 0xFFFFFFFFu, 0, 0},
        {18, 0x8040u, 0xFF00FF00u, 0xFFFF0000u, 40, 3, 0x1234u, 0, 0},
        {20, 0x8040u, 0xFF00FF00u, 0xFFFF0000u, 40, 3, 0x1234u, 0, 0},
        {21, 0x8040u, 0xFF00FF00u, 0xFFFF0000u, 10, 3, 0x1234u, 0, 0},  // ticks kept as stored
        {22, 0x8040u, 0xFF00FF00u, 0xFFFF0000u, 10, 3, 0x1234u, 2, 0},
        {23, 0x8040u, 0xFF00FF00u, 0xFFFF0000u, 10, 3, 0x1234u, 2, 3},
    };
    for (const Case& c : cases) {
        ParticleGenerator* g = Load(d, c.version);
        ASSERT_NE(g, nullptr) << c.version;
        EXPECT_EQ(g->ul_NbParticles, 20u) << c.version;
        EXPECT_EQ(g->ul_NbSystems, 1u);
        EXPECT_EQ(g->ul_Flags, c.flags) << c.version;
        EXPECT_EQ(g->ul_ColorLife0, c.life0) << c.version;
        EXPECT_EQ(g->ul_ColorLife1, c.life1) << c.version;
        EXPECT_EQ(g->uc_AtlasFrameTicks, c.ticks) << c.version;
        EXPECT_EQ(g->uc_QuadAxisB, c.axis_b) << c.version;
        EXPECT_EQ(g->ul_FloorSound, c.floor_sound) << c.version;
        EXPECT_EQ(g->uc_MotionMode, c.motion) << c.version;
        EXPECT_EQ(g->st_AttractorSink.z, c.sink_z) << c.version;
        EXPECT_EQ(g->f_EmitRate, c.version >= 9 ? 5.0f : 0.0f) << c.version;
        EXPECT_EQ(g->af_Param[23], c.version >= 9 ? 1.5f : 0.0f) << c.version;
        EXPECT_EQ(g->af_MotionParam[4], c.version >= 22 ? 5.0f : 0.0f) << c.version;
        EXPECT_EQ(g->f_AttractorScale, c.version == 23 ? 7.0f : 0.0f) << c.version;
        PART_Release(&g->st_Header);
    }
    // Every band also reads a truncated body as damaged.
    for (uint32_t v : {8u, 9u, 11u, 15u, 20u, 23u}) {
        // One missing byte is enough: the loader must return null rather than a generator with
        // part of its fields filled.
        gobjtools::Bytes file = gobjtools::BuildParticleGeneratorFile(d, v);
        file.pop_back();
        EXPECT_EQ(testsupport::LoadGraphicObjectFile(file), nullptr) << v;
    }
}

TEST_F(Generators, AtlasTicksUpToVersion20AndLoadRules) {
    ParticleGeneratorDesc d;
    d.atlas_ticks = 70;
    ParticleGenerator* g = Load(d, 20);
    // 70 times four is 280, which does not fit the byte, so the value stops at 255 instead of
    // wrapping to 24.
    EXPECT_EQ(g->uc_AtlasFrameTicks, 255);
    PART_Release(&g->st_Header);
    g = Load(d, 21);
    EXPECT_EQ(g->uc_AtlasFrameTicks, 70);
    PART_Release(&g->st_Header);
    // A count of 600 is not accepted and becomes 32. The two bits in flags2 show up in the loaded
    // flags as Active off and Motion on.
    d.nb_particles = 600;
    d.flags2 = 0x10 | 0x20;
    g = Load(d, 21);
    EXPECT_EQ(g->ul_NbParticles, 32u);
    EXPECT_EQ(g->ul_Flags & PART_C_Active, 0u);  // starts inactive
    EXPECT_NE(g->ul_Flags & PART_C_Motion, 0u);
    PART_Release(&g->st_Header);
    // An old body with its own version word under a newer header.
    d.nb_particles = 5;
    g = Load(d, 11, 20);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ul_NbParticles, 5u);
    EXPECT_EQ(g->ul_Flags, 0x40u);
    PART_Release(&g->st_Header);
}

TEST_F(Generators, PoolRuns) {
    // 33 particles take two blocks.
    Particle* a = PART_AllocBlocks(33);
    ASSERT_EQ(a, PART_PoolBase());
    EXPECT_TRUE(PART_BlockUsed(0));
    EXPECT_TRUE(PART_BlockUsed(1));
    EXPECT_FALSE(PART_BlockUsed(2));
    // A run across two words of the map is freed whole.
    Particle* b = PART_AllocBlocks(32 * 40);
    ASSERT_EQ(b, PART_PoolBase() + 2 * 32);
    PART_FreeBlocks(b, 32 * 40);
    for (uint32_t i = 2; i < 42; ++i) EXPECT_FALSE(PART_BlockUsed(i)) << i;
    PART_FreeBlocks(a, 33);
    // Only single blocks free, none adjacent: no run of two.
    std::vector<Particle*> singles;
    // Taking the pool one block at a time fills it completely, so the next request must return
    // null.
    for (uint32_t i = 0; i < PART_C_PoolBlocks; ++i) singles.push_back(PART_AllocBlocks(1));
    EXPECT_EQ(PART_AllocBlocks(1), nullptr);
    // Half the pool is free after this, but in single holes. A request for 33 needs two adjacent
    // blocks and fails, while 32 fits the first hole.
    for (uint32_t i = 0; i < PART_C_PoolBlocks; i += 2) PART_FreeBlocks(singles[i], 1);
    EXPECT_EQ(PART_AllocBlocks(33), nullptr);
    EXPECT_EQ(PART_AllocBlocks(32), singles[0]);
    // Block 0 was taken again just above, so it is freed a second time; the other even blocks are
    // free already.
    PART_FreeBlocks(singles[0], 1);
    for (uint32_t i = 1; i < PART_C_PoolBlocks; i += 2) PART_FreeBlocks(singles[i], 1);
    // A run over the whole pool succeeds only if the frees above left no block marked as used.
    EXPECT_EQ(PART_AllocBlocks(PART_C_PoolParticles), PART_PoolBase());
    PART_FreeBlocks(PART_PoolBase(), PART_C_PoolParticles);
}

TEST_F(Generators, InstancesGrowByTwoUpTo33) {
    ParticleGeneratorDesc d;
    ParticleGenerator* g = Load(d);
    OBJ_tdst_GameObject* o = Owner(g);
    ParticleInstance* inst = PART_GetInstance(o);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->ul_NbSystems, 1u);
    EXPECT_EQ(inst->dst_System[0].ul_Key, 1u);
    EXPECT_EQ(inst->dst_System[0].st_Matrix.ul_Type, 0u);
    std::vector<uint32_t> capacities;
    // The idle bit is set by hand so that the check after the loop can show that adding a system
    // clears it.
    o->uc_ExtraFlags = PART_C_IdleBit;
    const MATH_tdst_Vector at{1, 2, 3};
    for (int i = 0; i < 32; ++i) {
        const int32_t key = PART_AddInstance(g, o, &at, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(key, 2 + i);
        // Capacity goes from 1 to 3 with the first addition and then by two whenever it is full: 1
        // + 16 * 2 = 33 after 32 additions. Keys run from 2 to 33, as the first system already has
        // key 1.
        capacities.push_back(inst->l_MaxSystems);
    }
    EXPECT_EQ(o->uc_ExtraFlags & PART_C_IdleBit, 0);
    EXPECT_EQ(capacities.front(), 3u);
    EXPECT_EQ(capacities.back(), 33u);
    EXPECT_EQ(inst->ul_NbSystems, 33u);
    EXPECT_EQ(inst->dst_System[5].st_Matrix.T.y, 2.0f);
    EXPECT_NE(inst->dst_System[5].st_Matrix.ul_Type & 2, 0u);
    // At 33 systems the addition is refused with -1.
    EXPECT_EQ(PART_AddInstance(g, o, &at, nullptr, nullptr, nullptr, nullptr), -1);
    // Removing the last moves nothing; removing the first moves the last into its slot.
    PART_RemoveSystemByKey(inst, 33);
    EXPECT_EQ(inst->ul_NbSystems, 32u);
    EXPECT_EQ(inst->dst_System[31].ul_Key, 32u);
    PART_RemoveSystemByKey(inst, 1);
    EXPECT_EQ(inst->dst_System[0].ul_Key, 32u);
    EXPECT_EQ(inst->dst_System[31].ul_Key, 0u);
    // Axes build the matrix.
    const MATH_tdst_Vector i{0, 1, 0}, j{-1, 0, 0}, k{0, 0, 1};
    const int32_t key = PART_AddInstance(g, o, &at, &i, &j, &k, nullptr);
    EXPECT_EQ(inst->dst_System[inst->ul_NbSystems - 1].ul_Key, static_cast<uint32_t>(key));
    EXPECT_EQ(inst->dst_System[inst->ul_NbSystems - 1].st_Matrix.Iy, 1.0f);
    EXPECT_EQ(inst->dst_System[inst->ul_NbSystems - 1].st_Matrix.ul_Type, 6u);
}

TEST_F(Generators, KeysWrapAndRestartRebinds) {
    ParticleGenerator* g = Load({});
    OBJ_tdst_GameObject* o = Owner(g);
    // The wrap value itself is still handed out as a key. The counter then goes back to 2, not 1,
    // which is the key a new instance's first system carries.
    PART_SetGlobalCounter(PART_C_KeyWrap);
    EXPECT_EQ(PART_AddInstance(g, o, nullptr, nullptr, nullptr, nullptr, nullptr), static_cast<int32_t>(PART_C_KeyWrap));
    EXPECT_EQ(PART_GetGlobalCounter(), 2u);
    EXPECT_EQ(PART_AddInstance(g, o, nullptr, nullptr, nullptr, nullptr, nullptr), 2);
    ParticleInstance* inst = PART_GetInstance(o);
    EXPECT_EQ(inst->ul_NbSystems, 3u);
    // The restart works on the object named here, so the target is set just before the call and
    // cleared right after it.
    PART_SetRestartTarget(o);
    PART_Restart(g, 0);
    PART_SetRestartTarget(nullptr);
    EXPECT_EQ(inst->ul_NbSystems, 1u);
    // The restart shrinks the capacity as well as the count, so the instance is as small as a new
    // one. The matching stamp shows that it has caught up with the generator's restart count.
    EXPECT_EQ(inst->l_MaxSystems, 1u);
    EXPECT_EQ(inst->ul_RestartStamp, g->ul_RestartCount);
    // A copy is its own generator.
    GraphicObject* copy = PART_Duplicate(&g->st_Header, 0, 0);
    EXPECT_NE(copy, &g->st_Header);
    // The copy starts with no references, so nothing else will let it go and the test releases it
    // itself.
    EXPECT_EQ(copy->l_RefCount, 0);
    EXPECT_EQ(reinterpret_cast<ParticleGenerator*>(copy)->ul_Flags, g->ul_Flags);
    PART_Release(copy);
}

}  // namespace
}  // namespace parttest
