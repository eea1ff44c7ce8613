#pragma once
// The modifier types' data: each type's record, its load (every version of
// its block, in the archive and the speed-mode form), its create (defaults, or
// a copy that owns its own arrays) and its destroy. The per-frame work of the
// types (apply, unapply and the types' other entry points) lives with the
// subsystems that drive them; until then their apply slot is MDF_ApplyNone.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct GraphicObject;
struct WindSource;

enum : uint32_t {
    MDF_C_Type_VertexBoneLink = 0,
    MDF_C_Type_VertexWave = 1,
    MDF_C_Type_VertexPhysics = 2,
    MDF_C_Type_TwoBoneIK = 3,
    MDF_C_Type_Morph = 4,
    MDF_C_Type_FaceCamera = 5,
    MDF_C_Type_Shadow = 6,
    MDF_C_Type_CameraLock = 7,
    MDF_C_Type_SoundGen = 8,
    MDF_C_Type_MotionTrail = 9,
    MDF_C_Type_ObjectChain = 10,
    MDF_C_Type_SurfaceSprites = 11,
    MDF_C_Type_Mirror = 12,
    MDF_C_Type_LazyOrientation = 13,
    MDF_C_Type_BoneChainLag = 14,
    MDF_C_Type_SoundEvents = 15,
    MDF_C_Type_ParamBlock16 = 16,
    MDF_C_Type_RippleTexture = 17,
    MDF_C_Type_PointDynamics = 18,
    MDF_C_Type_InertialFollow = 19,
    MDF_C_Type_Rope2D = 20,
    MDF_C_Type_WaterRipples = 21,
    MDF_C_Type_Pendulum = 22,
    MDF_C_Type_LightShafts = 23,
    MDF_C_Type_WaterDisturber = 24,
    MDF_C_Type_TwoBoneIKLimited = 25,
    MDF_C_Type_NoiseWobble = 26,
    MDF_C_Type_WindField = 27,
    MDF_C_Type_PaletteFx = 28,
    MDF_C_Type_SpringSurface = 29,
    MDF_C_Type_ParticleEmitter = 30,
    MDF_C_Type_ScriptedPose = 31,
    MDF_C_Type_GlowHalo = 32,
    MDF_C_Type_PendulumSet = 33,
    MDF_C_Type_SoundPendulum = 34,
    MDF_C_Type_VoiceBank = 35,
    MDF_C_Type_VisibilityVolume = 36,
};

// ------------------------------------------------------------------ 1 VertexWave
struct MDF_tdst_VertexWave {
    uint32_t ul_Flags;
    float f_Phase, f_Amplitude, f_Frequency, f_Speed;
    int32_t l_ElementId;  // -1: every vertex
};

// ------------------------------------------------------------------ 0 VertexBoneLink
struct MDF_tdst_VertexBoneLinkEntry {
    uint32_t ul_Target, ul_Source;
    MATH_tdst_Vector st_Saved;
};
struct MDF_tdst_VertexBoneLink {
    OBJ_tdst_GameObject* pst_Source;
    uint32_t ul_Count;
    MDF_tdst_VertexBoneLinkEntry* dst_Links;
};

// ------------------------------------------------------------------ 3 TwoBoneIK, 25 TwoBoneIKLimited
// An object named by a key (resolved by the loader) or, with flag 0x10, an
// index into the modifier's group.
union MDF_tdst_ObjectRef {
    OBJ_tdst_GameObject* pst_Object;
    uint32_t ul_Index;
};
struct MeshRecord;
// Type 2: the owner's mesh split into triangles of their own, which fly
// outwards along their directions (the split mesh's normals) and fall.
struct MDF_tdst_VertexPhysics {
    MeshRecord* pst_SplitMesh;     // owned; shares the owner mesh's texture coordinates
    GraphicObject* pst_OwnerMesh;  // the visual's own graphic object
    int32_t l_NbTriangles;
    int32_t l_NbVertices;
    int32_t l_NbElements;
    float f_Time;
    float f_Speed;
    float f_Fall;
};
void MDF_VertexPhysics_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source);
void MDF_VertexPhysics_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_VertexPhysics_Unapply(MDF_tdst_Modifier* m, void* target);
void MDF_VertexPhysics_Reinit(MDF_tdst_Modifier* m);
void MDF_VertexPhysics_Destroy(MDF_tdst_Modifier* m);

struct MDF_tdst_TwoBoneIK {
    MDF_tdst_ObjectRef st_Root, st_End;
    float f_Length1, f_Length2;
    MDF_tdst_ObjectRef st_Third;
    uint32_t ul_Flags;  // 0x10 group indices, 0x20 measure lengths, 0x40 measured
};
struct MDF_tdst_TwoBoneIKLimited {
    uint32_t ul_Word;
    float f_Limit;
    OBJ_tdst_GameObject *pst_Root, *pst_Middle, *pst_End;
    float f_Length1, f_Length2;
    MATH_tdst_Matrix st_RootPose, st_MiddlePose, st_EndPose;
};

// ------------------------------------------------------------------ 6 Shadow
struct MDF_tdst_Shadow {
    uint32_t ul_Flags;
    uint32_t ul_TextureKey;
    float f_Param1, f_Param2;
    int32_t l_Texture;  // one reference held while not -1
    MDF_tdst_Shadow* pst_Next;
    OBJ_tdst_GameObject* pst_Owner;
    float f_Param3;
    uint32_t ul_Param4, ul_Param5;
    MATH_tdst_Vector st_Param6;
    float f_Param7, f_Param8;
    uint8_t uc_Param9;
};
extern MDF_tdst_Shadow* MDF_gpst_ShadowList;

// ------------------------------------------------------------------ 7 CameraLock
struct MDF_tdst_CameraLock {
    uint8_t uc_Mode;
    int32_t l_GroupIndex;
    OBJ_tdst_GameObject* pst_Target;
    float f_Distance, f_Value2, f_Value3;
};

// ------------------------------------------------------------------ 12 Mirror, 13 LazyOrientation, 14 BoneChainLag
struct MDF_tdst_Mirror {
    uint32_t ul_Flags;
    float f_Plane;
};
struct MDF_tdst_LazyOrientation {
    OBJ_tdst_GameObject* pst_Father;
    uint32_t ul_Spare1;
    MATH_tdst_Vector st_Rates;
    uint32_t ul_Spare2;
    MATH_tdst_Vector st_RestForward;
};
constexpr uint32_t MDF_C_BoneChainLagMax = 20;
struct MDF_tdst_BoneChainLag {
    OBJ_tdst_GameObject* apst_Bones[MDF_C_BoneChainLagMax];
    OBJ_tdst_GameObject* pst_Root;
    uint32_t ul_Spare;
    float af_RestLengths[MDF_C_BoneChainLagMax - 1];
    int32_t l_Count;
    uint32_t aul_Indices[MDF_C_BoneChainLagMax];
    float f_TurnRate, f_StretchRate, f_TurnStep;
};
// Binds the bones to the objects of the modifier's group at their indexes,
// each put back at its initial placement, and measures the rest lengths; no
// root (the modifier rests) with fewer than two bones, no group, or a bone
// the group lacks.
void MDF_BoneChainLag_Resolve(MDF_tdst_Modifier* m);

// ------------------------------------------------------------------ 15 SoundEvents
struct MDF_tdst_SoundZone {
    uint8_t uc_Shape;  // 1 box, 2 sphere, else none
    float* pf_Data;    // box: min, max (6 floats); sphere: centre, radius (4)
};
struct MDF_tdst_SoundEvents {
    uint32_t ul_Flags;
    uint32_t ul_EnterCount;
    uint32_t* pul_EnterFamilies;
    uint32_t* pul_EnterEvents;
    uint32_t ul_ExitCount;
    uint32_t* pul_ExitFamilies;
    uint32_t* pul_ExitEvents;
    MDF_tdst_SoundZone st_EnterZone;
    MDF_tdst_SoundZone* pst_ExitZone;  // the enter zone when there is no separate one
};

// ------------------------------------------------------------------ 16 ParamBlock16
struct MDF_tdst_ParamBlock16 {
    uint32_t ul_Version;
    uint32_t ul_State;
    uint32_t ul_Param1;
    float f_Param2, f_Param3;
    uint32_t ul_Param4, ul_Param5, ul_Param6;
    float f_Param7;
    uint32_t ul_Param8;
    char asz_Text[256];
};

// ------------------------------------------------------------------ 19 InertialFollow
struct MDF_tdst_InertialFollow {
    uint32_t ul_Started;
    float f_Stiffness, f_Damping, f_WindFactor;
    MATH_tdst_Vector st_BoxMin, st_BoxMax, st_Gravity;
    MATH_tdst_Vector st_LastTarget, st_BeforeLast, st_LastPosition, st_RestOffset;
};

// ------------------------------------------------------------------ 22 Pendulum, 33 PendulumSet, 34 SoundPendulum
struct MDF_tdst_PendulumLimit {
    MATH_tdst_Vector st_A, st_B, st_D, st_C;
};
struct MDF_tdst_Pendulum {
    uint32_t ul_Flags;
    float f_RodLength, f_PivotFollow, f_TimeScale, f_WindFactor;
    MATH_tdst_Vector st_Gravity, st_SavedPivot, st_Rod, st_Velocity;
    uint32_t ul_LimitCount;
    MDF_tdst_PendulumLimit* dst_Limits;
};
struct MDF_tdst_PendulumSetElement {
    uint32_t ul_MatrixIndex;
    MATH_tdst_Matrix st_Rest;
    MATH_tdst_Matrix st_InverseRest;
    MDF_tdst_Pendulum st_Pendulum;
};
struct MDF_tdst_PendulumSet {
    uint32_t ul_Count;
    MDF_tdst_PendulumSetElement* dst_Elements;
    float f_Spare;
    void* p_Extra;
    uint32_t ul_Spare;
};
struct MDF_tdst_SoundPendulumElement {
    MATH_tdst_Matrix st_A, st_B, st_C;
    MDF_tdst_Pendulum st_Pendulum;
};
struct MDF_tdst_SoundPendulumSlot {
    OBJ_tdst_GameObject* pst_Object;
    int32_t l_Handle;
};
struct MDF_tdst_SoundPendulum {
    float f_PushRadius2, f_PushStrength, f_PushLift;
    uint32_t ul_Count;
    MDF_tdst_SoundPendulumElement* dst_Elements;
    int32_t l_SoundId;
    float f_SoundThreshold;
    MDF_tdst_SoundPendulumSlot ast_Slots[3];
};

// ------------------------------------------------------------------ 23 LightShafts
struct MDF_tdst_LightShaftsRay {
    MATH_tdst_Vector st_Start, st_Direction;
    float f_Length;
};
struct MDF_tdst_LightShaftsSkinPoint {
    MATH_tdst_Vector st_Point;
    uint8_t auc_Bones[4];
    uint8_t auc_Weights[4];
};
struct MDF_tdst_LightShafts {
    uint32_t ul_Mode;
    uint32_t ul_Flags;
    int32_t l_CountU, l_CountV;
    OBJ_tdst_GameObject* pst_Source;
    MDF_tdst_LightShaftsSkinPoint* dst_Skin;
    float f_Length, f_LengthNoiseAmp, f_LengthNoiseFreq;
    float f_Width, f_WidthNoiseAmp, f_WidthNoiseFreq;
    float f_PosNoiseAmp, f_PosNoiseFreq;
    float f_DirNoiseAmp, f_DirNoiseFreq;
    float f_Alpha, f_AlphaNoiseAmp, f_AlphaNoiseFreq;
    uint32_t ul_StartColor, ul_EndColor, ul_CapColor;
    MDF_tdst_LightShaftsRay* dst_Rays;
    uint32_t ul_RayCount;
    uint32_t ul_Id;
    MATH_tdst_Vector st_Normal, st_Edge1, st_Edge2;
    struct MDF_tdst_LightShaftsBuild* pst_Build;  // the quads last built, none before the first build
    GraphicObject* pst_Material;
    uint32_t ul_MaterialKey;
    uint32_t ul_NeedsBuild;
};

// ------------------------------------------------------------------ 26 NoiseWobble
struct MDF_tdst_NoiseWobble {
    MATH_tdst_Vector st_Min, st_Max, st_Speed, st_Scale, st_SavedScale;
};
// Smooth gradient noise of x over the engine's noise table; 0 at every whole
// x, period 256.
float MDF_PerlinNoise1D(float x);
// The same over the plane, from the same tables; 0 at every whole point.
float MDF_PerlinNoise2D(float x, float y);

// ------------------------------------------------------------------ 27 WindField
struct MDF_tdst_WindField {
    WindSource* pst_Source;
};

// ------------------------------------------------------------------ 30 ParticleEmitter
struct MDF_tdst_ParticleEmitter {
    uint32_t ul_Flags;
    uint32_t ul_Spare;
    OBJ_tdst_GameObject* pst_Object;
};

// ------------------------------------------------------------------ 32 GlowHalo
struct MDF_tdst_GlowHalo {
    int32_t l_Enabled;
    float f_Value, f_Size;
    MATH_tdst_Vector st_Offset;
    float f_MinIntensity, f_MaxIntensity, f_Push;
    GraphicObject* pst_Material;
    uint32_t ul_MaterialKey;
    GraphicObject* pst_SpriteMesh;  // built at first use, owned
};

// ------------------------------------------------------------------ 35 VoiceBank, 36 VisibilityVolume
struct MDF_tdst_VoiceBank {
    uint32_t ul_BankId;
    uint32_t ul_Count;
    uint32_t* pul_Events;
};
struct MDF_tdst_VisibilityVolume {
    uint32_t ul_Kind;  // 0 room, 1 portal
    uint32_t ul_KeyA, ul_KeyB;
    uint32_t ul_Flags;  // bit 0: registered
};
void MDF_VisibilityVolume_Apply(MDF_tdst_Modifier* m, void* target);

// ------------------------------------------------------------------ 4 Morph
struct MDF_tdst_MorphTarget {
    int32_t l_Count;
    uint32_t* pul_Indices;
    MATH_tdst_Vector* dst_Offsets;
};
struct MDF_tdst_MorphChannel {
    int32_t l_Count;
    uint32_t* pul_Targets;
    float f_Weight, f_Position;
};
struct MDF_tdst_Morph {
    uint32_t ul_Mode, ul_Spare;
    int32_t l_TargetCount;
    MDF_tdst_MorphTarget* dst_Targets;
    int32_t l_ChannelCount;
    MDF_tdst_MorphChannel* dst_Channels;
    uint32_t ul_VertexCount;
    float f_SweepDuration, f_Softness, f_MinPeriod, f_MaxPeriod, f_NoiseFrequency, f_NoiseAmount;
    float f_Time, f_Period;
};

// ------------------------------------------------------------------ 9 MotionTrail
struct MDF_tdst_MotionTrailLine {
    uint32_t ul_MatrixIndex;
    float f_Width;
};
constexpr uint32_t MDF_C_MotionTrailSamples = 8;
struct MDF_tdst_MotionTrailSample {
    MATH_tdst_Vector st_A, st_B;
};
struct MDF_tdst_MotionTrail {
    uint32_t ul_Flags, ul_LineCount, ul_Ring, ul_Spare, ul_AxisType, ul_MaterialKey;
    GraphicObject* pst_Material;
    MDF_tdst_MotionTrailLine* dst_Lines;
    OBJ_tdst_GameObject* pst_Owner;
    MDF_tdst_MotionTrailSample* dst_Samples;  // line count rings of 8
    float f_Period, f_Timer;
    uint32_t ul_Id, ul_LastDrawn;
    MATH_tdst_Vector st_Offset;
};

// ------------------------------------------------------------------ 10 ObjectChain
constexpr uint32_t MDF_C_ObjectChainMax = 50;
struct MDF_tdst_ObjectChain {
    int32_t l_Spare;
    OBJ_tdst_GameObject *pst_Owner, *pst_Head;
    uint32_t ul_Flags;
    float f_LinkLength;
    MATH_tdst_Vector st_Gravity;
    float f_ParamA, f_Floor, f_ParamB, f_ParamC;
    MATH_tdst_Vector ast_Accelerations[MDF_C_ObjectChainMax], ast_Forces[MDF_C_ObjectChainMax],
        ast_Impulses[MDF_C_ObjectChainMax];
    uint32_t ul_LinkCount;
    int32_t l_HeadIndex;
    uint32_t aul_Indices[MDF_C_ObjectChainMax];
    OBJ_tdst_GameObject* apst_Links[MDF_C_ObjectChainMax];
    MATH_tdst_Matrix* apst_Matrices[MDF_C_ObjectChainMax];
    MATH_tdst_Vector ast_Previous[MDF_C_ObjectChainMax];
    MATH_tdst_Vector st_PlaneNormal, st_LastOwnerPosition;
    int32_t l_Rewind;
};

constexpr uint32_t MDF_C_ObjectChainLinked = 0x4;
// Binds the links (and the head, when its index names one) to the objects of
// the modifier's group at their indexes; nothing more without a group.
void MDF_ObjectChain_ResolveLinks(MDF_tdst_Modifier* m);

// ------------------------------------------------------------------ 11 SurfaceSprites
struct MDF_tdst_SpriteLayer {
    uint32_t ul_Material;
    float f_Size, f_SizeJitter, f_Value;
};
constexpr uint32_t MDF_C_SpritePathPoints = 49;
struct MDF_tdst_SurfaceSprites {
    MATH_tdst_Vector ast_PathPoints[MDF_C_SpritePathPoints], ast_PathDirections[MDF_C_SpritePathPoints];
    OBJ_tdst_GameObject* apst_PathObjects[MDF_C_SpritePathPoints];
    int32_t l_PathCount, l_Word;
    GraphicObject* pst_Material;
    float f_SizeScale, f_ValueScale, f_ShellOffset, f_SubdivDistance, f_Jitter;
    int32_t l_MaxLevel;
    uint32_t ul_ElementMask;
    float f_Fade;
    uint8_t auc_LayerBytes[4][8];
    MDF_tdst_SpriteLayer ast_Layers[4];
    uint32_t ul_Flags;
    float f_CameraPush;
    void* pst_Network;
    float f_EdgeAlpha, f_FaceAlpha;
    uint32_t ul_PathMode;
    float f_WaveAmplitude, f_WavePhase, f_PhaseSpeed, f_WaveFrequency;
    float af_Values[2];
    float f_SecondPhase, f_SecondPhaseSpeed;
};

// ------------------------------------------------------------------ 17 RippleTexture
struct MDF_tdst_RippleTexture {
    int32_t l_SubMaterial, l_Layer;
    uint32_t ul_RowBytes, ul_ColumnBytes;
    uint8_t* puc_RowCounts;
    uint8_t* puc_Columns;
    uint32_t ul_State;
    MATH_tdst_Vector st_Origin, st_U, st_V;
    int32_t l_Width, l_Height;
    uint16_t uw_Image, uw_Target;
    int16_t* pw_Previous;
    int16_t* pw_Current;
    uint8_t* puc_Slopes;
    OBJ_tdst_GameObject* pst_Owner;
    MDF_tdst_RippleTexture* pst_Next;
    uint32_t* pul_Colors;
};

// The colours of the slopes of every ripple texture, rebuilt by each reset.
extern uint32_t MDF_gaul_RipplePalette[256];
// Rebuilds the palette and empties the record (its buffers and mask freed).
void MDF_RippleTexture_Reset(MDF_tdst_RippleTexture* d);

// ------------------------------------------------------------------ 18 PointDynamics
struct MDF_tdst_PointDynamicsPoint {
    uint32_t ul_Flags, ul_Index;
    MATH_tdst_Vector* pst_Source;
    MATH_tdst_Vector st_Previous, st_Acceleration, st_Wind, st_Extra;
    float f_NoiseU, f_NoiseV;
};
struct MDF_tdst_PointDynamicsSpring {
    uint32_t ul_A, ul_B;
    float f_Rest;
};
struct MDF_tdst_PointDynamicsPlane {
    MATH_tdst_Vector st_Normal;
    float f_D;
};
struct MDF_tdst_PointDynamics {
    uint32_t ul_Flags;
    OBJ_tdst_GameObject* pst_Owner;
    uint32_t ul_Iterations, ul_Passes, ul_PointCount, ul_SpringCount, ul_PlaneCount;
    MDF_tdst_PointDynamicsPoint* dst_Points;
    MDF_tdst_PointDynamicsSpring* dst_Springs;
    MDF_tdst_PointDynamicsPlane* dst_Planes;
    MATH_tdst_Vector st_Gravity;
    float f_Smoothing;
    MATH_tdst_Vector st_WindLow, st_WindHigh;
    float f_NoiseScaleU, f_NoiseScaleV, f_NoiseSpeedU, f_NoiseSpeedV;
    float f_RestingFriction, f_SlidingFriction, f_SmoothedStep, f_NoiseOffsetU, f_NoiseOffsetV;
    OBJ_tdst_GameObject* pst_Collided;
    MATH_tdst_Matrix st_OwnerInverse;
};

constexpr uint32_t MDF_C_PointDynamicsLinked = 0x1;
// Binds each point to the position of the group's object at its index, or
// without a group to the translation of the owner's attached matrix at its
// index; a bound point starts at rest there. 0 when there is neither a group
// nor attached matrices.
int MDF_PointDynamics_ResolveLinks(MDF_tdst_Modifier* m);

// ------------------------------------------------------------------ 20 Rope2D
struct MDF_tdst_Rope2DSegment {
    uint32_t ul_Kind;
    union {
        float af_Point[3];  // kinds 4 and 8
        struct {
            uint32_t ul_Index;
            OBJ_tdst_GameObject* pst_Object;
        } st_Link;
    };
    MATH_tdst_Vector st_Target, st_Previous, st_Acceleration;
    OBJ_tdst_GameObject* pst_Reference;
};
// The swing oscillator of a rope's grab point.
struct Rope2D {
    float m_fPosition, m_fPrevPosition;
    int32_t m_bReversed;
    float m_fRamp, m_fAmplitude, m_fPeriod, m_fAccelarationTime;
    int32_t m_bStarted;
    float m_fPhase;

    // Starts once until ResetMotion: from ramp 0 over t seconds (t > 0) or
    // at full amplitude; a negative direction starts half a period on.
    void StartSwing(int32_t direction, float t);
    // The same, always, with the ramp and the period given.
    void InitSwing(int32_t direction, float t, float ramp, float period);
    void ResetMotion();
    float GetSpeed(float t) const;
    // Advances the phase by dt; a fatal assertion when the ramp is below 1
    // with no acceleration time.
    void Update(float dt);
    void SetPhaseFromPosition();
    void ReflectPhase();
};
using MDF_tdst_Rope2DSwing = Rope2D;
struct MDF_tdst_Rope2D {
    OBJ_tdst_GameObject* pst_Owner;
    uint32_t ul_Flags;
    float f_SegmentLength;
    MATH_tdst_Vector st_Acceleration;
    float f_ParamA, f_ParamB, f_Damping, f_Spring, f_ParamC, f_ParamD;
    uint32_t ul_SegmentCount;
    MDF_tdst_Rope2DSegment* dst_Segments;
    MATH_tdst_Vector st_LastOwnerPosition;
    int32_t l_Rewind;
    float f_TurnSpeed, f_TurnAcceleration, f_TurnRamp, f_TurnRate, f_Turned;
    int32_t l_Sound;
    MDF_tdst_Rope2DSwing st_Swing;
};

// ------------------------------------------------------------------ 21 WaterRipples
struct MDF_tdst_WaterRipples {
    int32_t l_Built;
    OBJ_tdst_GameObject* pst_Owner;
    MDF_tdst_WaterRipples* pst_Next;
    float f_Damping, f_Speed, f_ImpactScale, f_ImpactFactor, f_DropStrength;
    int32_t l_Drops;
    float f_Near, f_FarDamping;
    int32_t l_NoFarDrops;
    float f_Far;
    void** dpst_Tiles;
    int32_t l_TilesAcross, l_TilesDown, l_Resolution;
    uint32_t ul_Word1;
    MATH_tdst_Matrix st_Surface;
    int32_t l_Updated, l_Rendered;
    uint32_t ul_Word2;
};

// ------------------------------------------------------------------ 24 WaterDisturber
struct MDF_tdst_WaterDisturber {
    uint32_t ul_Started;
    float f_StrengthFactor;
    uint32_t ul_PointCount;
    MATH_tdst_Vector* dst_Points;
    float* pf_Strengths;
    uint32_t ul_RandomMode;
    float f_RandomRange, f_Period, f_Timer;
    uint32_t ul_Spare;
    uint32_t aul_SpareValues[7];
    OBJ_tdst_GameObject* apst_SpareObjects[3];
};

// ------------------------------------------------------------------ 28 PaletteFx
// A track runs from its attached matrix toward its main successor's (or
// along one row of its matrix without a successor).
struct MDF_tdst_PaletteFxTrack {
    float af_Start[7], af_End[7];
    float f_StartTime, f_Length, f_EndTime;
    uint8_t uc_Unused;
    uint8_t auc_Next[7];  // 255 = none; the first is the main successor
    uint8_t uc_Mask;      // variants sharing a bit use the track; 0x20/0x40 pick the J/K row
    uint8_t auc_Spare[3];
};
static_assert(sizeof(MDF_tdst_PaletteFxTrack) == 80);
constexpr uint8_t MDF_C_PaletteFxNoTrack = 255;
constexpr uint32_t MDF_C_PaletteFxStates = 15;
struct MDF_tdst_PaletteFxTrackState {
    MATH_tdst_Vector st_Position, st_Direction;
    float f_Value;
    uint8_t uc_Current, uc_Next;
    uint8_t uc_Flags;  // bit 0 active, bits 1-2 the value slot
    uint8_t uc_Spare;
};
// Mode 0: the dissolve.
struct MDF_tdst_PaletteFxDissolve {
    uint32_t ul_Options;    // 1 third-generator variant, 2 alpha-weighted fade, 4 done, 8 generators lose 0x400
    uint32_t ul_MainState;  // 0 idle, 1 start requested, 2 running, 3 ending, 4 end fade
    OBJ_tdst_GameObject* apst_Particles[3];
    OBJ_tdst_GameObject* pst_Target;
    MATH_tdst_Matrix st_TargetMatrix;
    float f_MainTimer, f_MainDuration, f_EndTimer, f_EndDuration;
    uint32_t ul_Variant;
    int32_t l_SubMaterial, l_SubMaterial2;  // the second -1 for none
    uint32_t ul_StartTrack;
    uint32_t ul_TrackCount;
    MDF_tdst_PaletteFxTrack* dst_Tracks;  // owned by every record, copies included
    MDF_tdst_PaletteFxTrackState ast_States[MDF_C_PaletteFxStates];
    uint32_t ul_TrackTimeOffset;
    uint32_t ul_PaletteState;
    float f_PaletteFade, f_PaletteHold, f_PaletteHoldTimer, f_SpareDuration, f_Softness, f_PaletteProgress;
    float f_GlowSpeed, f_GlowPhaseOffset, f_GlowAmplitude, f_GlowValue, f_GlowPhase, f_GlowDirection;
    float f_PaletteRatio, f_FadeOutDuration;
    uint32_t ul_FadeState;
    float f_FadeInDuration, f_FadeTimer;
    uint32_t ul_SavedShadowAlpha;
    uint32_t* apul_SavedPalettes[2];  // owned
    uint32_t ul_Tint;
};
// Mode 1: the burst.
struct MDF_tdst_PaletteFxBurst {
    uint32_t ul_Trigger;
    struct {
        OBJ_tdst_GameObject* pst_Object;
        MATH_tdst_Vector st_Offset;
    } ast_Emitters[4];
    float f_TriggerTime, f_HideDelay;
};
// Mode 3: the lit tint.
struct MDF_tdst_PaletteFxLitTint {
    uint32_t ul_BaseColor;
    int32_t l_SubMaterial;
    uint8_t uc_LightMask;
};
struct MDF_tdst_PaletteFx {
    uint32_t ul_Mode;
    uint32_t ul_CopyFlags;  // bit 0: a copy, whose particle objects are its own duplicates
    union {
        MDF_tdst_PaletteFxDissolve st_Dissolve;
        MDF_tdst_PaletteFxBurst st_Burst;
        struct {
            MATH_tdst_Vector st_Vector;
            float f_Value;
        } st_Mode2;
        MDF_tdst_PaletteFxLitTint st_LitTint;
    };
    uint32_t ul_Key;  // the number the scripts address the modifier by
};
constexpr uint32_t MDF_C_PaletteFxCopy = 1;
constexpr uint32_t MDF_C_PaletteFxDone = 4;

// ------------------------------------------------------------------ 29 SpringSurface
struct MDF_tdst_SpringSurfaceWeight {
    uint8_t uc_Point;
    float f_Blend;
};
struct MDF_tdst_SpringSurface {
    uint32_t ul_Flags, ul_PointCount;
    float f_SegmentLength;
    MATH_tdst_Vector *dst_Rest, *dst_Positions, *dst_Previous, *dst_Displacements, *dst_Accelerations;
    MATH_tdst_Vector st_Gravity;
    float f_Weight, f_WindFactor, f_Smoothing, f_SmoothedStep;
    uint32_t ul_ContactCount;
    OBJ_tdst_GameObject* apst_Contacts[5];
    uint32_t ul_PreviousCount;
    OBJ_tdst_GameObject* apst_Previous[5];
    uint32_t ul_MeshWeightCount, ul_CollisionWeightCount;
    MDF_tdst_SpringSurfaceWeight* dst_MeshWeights;
    MDF_tdst_SpringSurfaceWeight* dst_CollisionWeights;
};

// ------------------------------------------------------------------ 31 ScriptedPose
struct MDF_tdst_ScriptedPoseEntry {
    MATH_tdst_Matrix st_Matrix;
    int32_t l_Slot, l_Active;
};
struct MDF_tdst_ScriptedPose {
    OBJ_tdst_GameObject* apst_Slots[5];
    int32_t l_Count;
    MDF_tdst_ScriptedPoseEntry* dst_Entries;
    int32_t l_Capacity;
};

// The entries of the types of MDFmodifier_SIM.
void MDF_FillSimulatedTypeEntries(MDF_tdst_ModifierDesc* table);

// Fills the table entries of every type (called by MDF_InitTypeTable).
void MDF_FillTypeEntries(MDF_tdst_ModifierDesc* table);
