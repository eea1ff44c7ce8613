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

// Fills the table entries of every type (called by MDF_InitTypeTable).
void MDF_FillTypeEntries(MDF_tdst_ModifierDesc* table);
