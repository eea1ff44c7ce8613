#pragma once
// Particle generators (graphic object type 11): the shared generator record,
// one instance per visual with up to 33 systems, each with a run of
// particles from one global pool; emission, the fixed-step simulation and the
// drawing through the effects' temporary mesh. Main thread only: the pool,
// the key counter, the emitter matrix and the floor-kill counter are
// unguarded.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct OBJ_tdst_Visual;
struct LOA_tdst_Handle;

constexpr uint32_t PART_C_PoolParticles = 10240;
constexpr uint32_t PART_C_BlockParticles = 32;
constexpr uint32_t PART_C_PoolBlocks = PART_C_PoolParticles / PART_C_BlockParticles;
constexpr uint32_t PART_C_MaxLoadedParticles = 500;
constexpr int32_t PART_C_MaxSystems = 33;
constexpr uint32_t PART_C_KeyWrap = 0x7FFFFFF;

// ul_Flags.
enum : uint32_t {
    PART_C_RenderList = 0x1,
    PART_C_FadeColor = 0x2,
    PART_C_Square = 0x4,
    PART_C_DeathFade = 0x8,
    PART_C_DeathShrink = 0x10,
    PART_C_DeathGrow = 0x20,
    PART_C_Active = 0x40,
    PART_C_Frozen = 0x80,
    PART_C_BirthFade = 0x100,
    PART_C_BirthScale = 0x200,
    PART_C_Floor = 0x400,
    PART_C_Ceiling = 0x800,
    PART_C_Spin = 0x1000,
    PART_C_Drag = 0x2000,
    PART_C_Limited = 0x10000,
    PART_C_NoEmission = 0x40000,
    PART_C_AxesIK = 0x80000,
    PART_C_Attached = 0x100000,
    PART_C_Interpolate = 0x200000,
    PART_C_NoStep = 0x400000,
    PART_C_Surface = 0x800000,
    PART_C_SurfaceNormals = 0x1000000,
    PART_C_Motion = 0x2000000,
    PART_C_AxesJK = 0x4000000,
    PART_C_AxesIJ = 0x8000000,
    PART_C_Objects = 0x10000000,
    PART_C_FloorKills = 0x20000000,
    PART_C_CeilingKills = 0x40000000,
    PART_C_HalfHeight = 0x80000000,
};
// ul_Flags2.
enum : uint32_t {
    PART_C_AtlasLoop = 0x1,
    PART_C_AtlasRandom = 0x2,
    PART_C_AtlasPingPong = 0x4,
    PART_C_OffWhenDone = 0x8,
    PART_C_StartOff = 0x10,
    PART_C_StartMotion = 0x20,
    PART_C_OffWhenEmpty = 0x40,
};
// Particle word.
enum : uint32_t {
    PART_C_PhaseMask = 0x3,
    PART_C_PhaseLife = 0,
    PART_C_PhaseBirth = 1,
    PART_C_PhaseDeath = 2,
    PART_C_Sink = 6,
    PART_C_Static = 0x8,
    PART_C_PingPongDown = 0x8000,
    PART_C_OnSurface = 0x10000000,
    PART_C_OnBone = 0x20000000,
};
// The owner's idle bit (extra flags) and the status bit that stops updates.
constexpr uint8_t PART_C_IdleBit = 0x8;
constexpr uint32_t PART_C_NoUpdateStatus = 0x4000000;

struct ParticleGenerator {
    GraphicObject st_Header;
    uint32_t ul_NbParticles;
    uint32_t ul_RestartCount;
    uint32_t ul_NbSystems;
    uint32_t ul_Flags;
    uint32_t ul_Flags2;
    uint8_t uc_EmitShape;
    uint8_t uc_VelocityMode;
    uint8_t uc_MotionMode;
    OBJ_tdst_GameObject* pst_SourceObject;
    OBJ_tdst_GameObject* pst_ParticleObject;
    OBJ_tdst_GameObject* pst_CentreObject;
    OBJ_tdst_GameObject* pst_DeathEmitter;
    OBJ_tdst_GameObject* pst_EndEmitter;
    OBJ_tdst_GameObject* pst_EndEmitter2;
    uint16_t uw_DeathEmitCount, uw_EndEmitCount, uw_EndEmitCount2;
    float af_Param[31];
    float af_Rotation2[8];
    float f_EmitRate;
    uint32_t ul_ColorLife0, ul_ColorLife1, ul_ColorBirth, ul_ColorDeath;
    uint8_t uc_AtlasColumns, uc_AtlasRows;
    uint8_t uc_AtlasFrameTicks;
    uint8_t uc_QuadAxisA, uc_QuadAxisB;
    MATH_tdst_Matrix st_WorkMatrix;
    float af_MotionParam[5];
    float f_AttractorScale;
    MATH_tdst_Vector st_AttractorSink;
    uint32_t ul_FloorSound;
    // Values only scripts read and write: parameter 32 (8 bits), parameters
    // 33 and 34, and the three raw words of the graphic-parameter setter.
    uint8_t uc_ScriptParam32;
    uint32_t aul_ScriptParam33[2];
    uint32_t aul_ScriptValue[3];
};

struct Particle {
    uint32_t ul_State;
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Speed;
    uint32_t ul_Angle;
    float f_InvDuration;
    float f_Remaining;
    float f_Width, f_Height;
};

struct ParticleSystem {
    MATH_tdst_Matrix st_Matrix;
    uint32_t ul_Key;
    float f_EmitAccumulator;
    uint32_t l_EmitBudget;
    MATH_tdst_Matrix st_LocalMatrix;
    LOA_tdst_Handle* h_Follow;
    MATH_tdst_Vector st_PrevEmitter;
    uint8_t uc_PrevValid;
    uint16_t uw_NbParticles;
    Particle* dst_Particle;
    uint32_t* dul_Extra;
    float f_StepAccumulator;
};

struct ParticleInstance {
    ParticleSystem* dst_System;
    uint32_t ul_NbSystems;
    uint32_t ul_NbParticles;
    uint32_t l_MaxSystems;
    uint32_t ul_RestartStamp;
    uint32_t ul_FrameStamp;
};

// ------------------------------------------------------------------ module and slots
void PART_InitModule();
GraphicObject* PART_Load(GraphicObject* header, const uint8_t** cursor, const uint8_t* end, uint32_t context,
                         uint32_t version);
ParticleGenerator* PART_Create();
GraphicObject* PART_DuplicateSlot(GraphicObject* go);
// The copy for a copied object (reference count 0); other kinds come back as they are.
GraphicObject* PART_Duplicate(GraphicObject* go, int a, int b);
int32_t PART_Release(GraphicObject* go);
void PART_Reset(GraphicObject* go);
void PART_RenderObject(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ pool
Particle* PART_AllocBlocks(uint32_t count);
void PART_FreeBlocks(Particle* particles, uint32_t count);
// 1 when the block is in use (tests look at the map).
bool PART_BlockUsed(uint32_t block);
Particle* PART_PoolBase();

// ------------------------------------------------------------------ instances and systems
ParticleGenerator* PART_GetGenerator(const OBJ_tdst_GameObject* o);
ParticleInstance* PART_GetInstance(const OBJ_tdst_GameObject* o);
void PART_CreateInstance(OBJ_tdst_Visual* visual);
void PART_BindInstance(ParticleGenerator* g, ParticleInstance* inst);
void PART_ResetInstance(ParticleInstance* inst);
void PART_FreeInstanceSystems(void* instance);
int32_t PART_AddInstance(ParticleGenerator* g, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
                         const MATH_tdst_Vector* axis_i, const MATH_tdst_Vector* axis_j, const MATH_tdst_Vector* axis_k,
                         OBJ_tdst_GameObject* follow);
void PART_RemoveSystemByKey(ParticleInstance* inst, uint32_t key);
void PART_RemoveFinishedSystems(ParticleGenerator* g, ParticleInstance* inst);
void PART_Restart(ParticleGenerator* g, int32_t value);
// The object whose instance a restart rebinds (set by the caller around the call).
void PART_SetRestartTarget(OBJ_tdst_GameObject* o);
uint32_t PART_GetGlobalCounter();
// Tests and saves set the counter.
void PART_SetGlobalCounter(uint32_t value);
void PART_SetEmitterMatrix(const MATH_tdst_Matrix* m, int32_t bone);
bool PART_AllocSystemParticles(ParticleGenerator* g, ParticleInstance* inst, ParticleSystem* s);

// ------------------------------------------------------------------ emission and simulation
void PART_EmitSystems(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleInstance* inst, float time,
                      int32_t forced, bool display_points);
void PART_Step(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleInstance* inst, float time,
               bool display_points);
void PART_Emit(ParticleGenerator* g, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
               const MATH_tdst_Vector* axis_i, const MATH_tdst_Vector* axis_j, const MATH_tdst_Vector* axis_k,
               uint32_t flags);
void PART_ApplyForceField(ParticleInstance* inst, const MATH_tdst_Vector* centre, float strength, float falloff,
                          float randomness);
void PART_DetachParticles(ParticleGenerator* g, ParticleInstance* inst, bool display_points);
// The generator's update of an instance: its anchored particles let go
// (`PART_DetachParticles`); graphic objects of other types are ignored.
void PART_Update(GraphicObject* go, ParticleInstance* inst, int32_t use_display_points);
// Floor kills so far (every tenth plays the floor sound).
uint32_t PART_GetFloorKills();

// ------------------------------------------------------------------ drawing
// The colour and size factor of a particle in its phase.
uint32_t PART_ParticleColor(const ParticleGenerator* g, const Particle* p, float* size);
bool PART_GetQuadAxes(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleSystem* s, MATH_tdst_Vector* r,
                      MATH_tdst_Vector* u);
void PART_Draw(OBJ_tdst_GameObject* o);
void PART_DrawObjects(OBJ_tdst_GameObject* o);
// The two updates of an instance driven from outside its own display
// (modifiers that set PART_C_NoEmission, and PART_C_NoStep, so that the
// render slot leaves them to the caller); each runs whatever those flags say
// and nothing while the generator is frozen.
// The emission; nothing while the generator is off.
void PART_Render(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleInstance* inst, float time, int32_t forced,
                 bool display_points);
// The simulation step, with its floor kills and their impact sound (every
// tenth plays the generator's floor sound through the emitter slots).
void PART_RenderAlt(OBJ_tdst_GameObject* o, ParticleGenerator* g, ParticleInstance* inst, float time,
                    bool display_points);
