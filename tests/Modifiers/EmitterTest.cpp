/*
 * Drives a particle generator through the unapply callback of the particle emitter modifier and
 * checks what reaches the generator and its particles. The fixture joins three parts: a generator,
 * a particle object that shows it, and an emitter object whose modifier is pointed at the particle
 * object by the tests. The main-loop flag and the frame time, both globals, decide whether a call
 * also steps and emits, so the fixture saves and restores them.
 */
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFemitter.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "ModifiersFixture.h"
#include "PCShell/PCtimer.h"

namespace mdftest {
namespace {

// An emitter (the fixture's owner, given a matrix) driving the generator of
// a separate particle object: 60 particles a second from a point, long-lived.
class ParticleEmitter : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        // A fixed seed makes the particles the same on every run.
        MATH_srand(1);
        saved_loop_ = ENG_gb_InMainLoop;
        saved_time_ = TIM_gf_FrameTime;
        PART_InitModule();
        generator = PART_Create();
        generator->ul_Flags = PART_C_Active;
        generator->ul_NbParticles = 32;
        generator->f_EmitRate = 60.0f;
        float* P = generator->af_Param;
        P[8] = P[9] = P[10] = P[11] = 0.1f;
        P[12] = P[13] = 10.0f;
        particles = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        MATH_SetIdentityMatrix(&particles->pst_Matrices[0]);
        // The particle object's visual takes a counted reference to the generator.
        particles->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&generator->st_Header);
        emitter = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
        MATH_SetIdentityMatrix(&emitter->pst_Matrices[0]);
        // The modifier is never linked into the emitter's chain, so TearDown has to delete it
        // itself, and does so before the two objects go.
        m = MDF_Create(emitter, MDF_C_Type_ParticleEmitter, nullptr);
        data = static_cast<MDF_tdst_ParticleEmitter*>(m->p_Data);
    }
    void TearDown() override {
        MDF_Delete(m);
        OBJ_GameObject_Remove(particles, 0);
        OBJ_GameObject_Remove(emitter, 0);
        ENG_gb_InMainLoop = saved_loop_;
        TIM_gf_FrameTime = saved_time_;
        ModifiersTest::TearDown();
    }
    // The mesh pass's unapply after one drawn mesh of the emitter.
    void AfterMesh() { m->pst_Type->pfn_Unapply(m, nullptr); }
    // Counts the first system only, and gives 0 while the particle object has no instance or no
    // systems yet.
    uint32_t Live() {
        const ParticleInstance* inst = PART_GetInstance(particles);
        return inst && inst->dst_System ? inst->dst_System[0].uw_NbParticles : 0;
    }

    ParticleGenerator* generator = nullptr;
    OBJ_tdst_GameObject* particles = nullptr;
    OBJ_tdst_GameObject* emitter = nullptr;
    MDF_tdst_Modifier* m = nullptr;
    MDF_tdst_ParticleEmitter* data = nullptr;
    uint32_t saved_loop_ = 0;
    float saved_time_ = 0.0f;
};

// The main loop is on, so the missing particle object alone must stop the call. The generator
// keeps the 0x40 that SetUp wrote as its active flag, and no instance is made.
TEST_F(ParticleEmitter, WithoutAParticleObjectTheUnapplyDoesNothing) {
    EXPECT_EQ(m->ul_Flags & MDF_C_PassMask, 0u) << "the mesh pass";
    ASSERT_NE(m->pst_Type->pfn_Unapply, nullptr);
    ENG_gb_InMainLoop = 1;
    AfterMesh();
    EXPECT_EQ(generator->pst_SourceObject, nullptr);
    EXPECT_EQ(generator->ul_Flags, 0x40u);
    EXPECT_EQ(PART_GetInstance(particles), nullptr);
}

// The frame time is 0.1 s, enough for 6 particles in the loop, yet none may appear. The source
// object, the flags and the instance must be set up all the same.
TEST_F(ParticleEmitter, OutsideTheMainLoopTheGeneratorIsSetUpButNotAdvanced) {
    data->pst_Object = particles;
    data->ul_Flags = MDF_C_ParticleEmitterSurface;
    ENG_gb_InMainLoop = 0;
    TIM_gf_FrameTime = 0.1f;
    AfterMesh();
    EXPECT_EQ(generator->pst_SourceObject, emitter);
    EXPECT_EQ(generator->ul_Flags & (PART_C_NoEmission | PART_C_NoStep | PART_C_Surface),
              PART_C_NoEmission | PART_C_NoStep | PART_C_Surface);
    const ParticleInstance* inst = PART_GetInstance(particles);
    ASSERT_NE(inst, nullptr) << "the particle object gets its instance";
    EXPECT_EQ(inst->ul_RestartStamp, generator->ul_RestartCount) << "bound to the generator";
    ASSERT_NE(inst->dst_System, nullptr);
    EXPECT_EQ(Live(), 0u);
}

// Each call emits 60 * 0.1 = 6 particles, so two calls give 12, well below the generator's limit
// of 32.
TEST_F(ParticleEmitter, InTheMainLoopEachDrawnMeshStepsAndEmitsOnce) {
    data->pst_Object = particles;
    ENG_gb_InMainLoop = 1;
    TIM_gf_FrameTime = 0.1f;
    AfterMesh();
    EXPECT_EQ(Live(), 6u) << "60 a second for 0.1 s, although the generator no longer emits by itself";
    EXPECT_EQ(generator->ul_Flags & PART_C_Surface, 0u) << "flag bit 0 clear: off the surface";
    // Kept from before the second call, so that a drop in the first particle's remaining time
    // proves a step and not just new particles.
    const float remaining = PART_GetInstance(particles)->dst_System[0].dst_Particle[0].f_Remaining;
    // An emitter of two meshes drives the generator twice a frame.
    AfterMesh();
    EXPECT_EQ(Live(), 12u);
    EXPECT_LT(PART_GetInstance(particles)->dst_System[0].dst_Particle[0].f_Remaining, remaining) << "stepped";
    // Bit 0 set later: the generator takes the surface flag at the next drive.
    data->ul_Flags = MDF_C_ParticleEmitterSurface;
    generator->uc_EmitShape = 0;
    AfterMesh();
    EXPECT_NE(generator->ul_Flags & PART_C_Surface, 0u);
}

}  // namespace
}  // namespace mdftest
