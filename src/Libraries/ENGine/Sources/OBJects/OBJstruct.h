#pragma once
// The game object record and the sub-records that its identity flags select.
// Only what the flags name is allocated; every pointer field is null while its
// flag is clear. All of it comes from the main game allocator.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJambient.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct WOR_tdst_World;
struct GraphicObject;
class GOBJ_SharedRecord;
struct ANI_tdst_Data;
struct AI_Instance;
struct GRP_tdst_Group;
struct MDF_tdst_Modifier;
struct EVE_TrackList;
struct NET_tdst_Links;
struct DYN_tdst_Dynamics;
struct COL_tdst_CollisionData;
struct WindReceiver;
struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ identity flags
enum : uint32_t {
    OBJ_C_IdentityFlag_Bone = 0x1,
    OBJ_C_IdentityFlag_Anims = 0x2,
    OBJ_C_IdentityFlag_Dyna = 0x4,
    OBJ_C_IdentityFlag_SharedMatrix = 0x8,
    OBJ_C_IdentityFlag_Lights = 0x10,
    OBJ_C_IdentityFlag_AI = 0x20,
    OBJ_C_IdentityFlag_DesignStruct = 0x40,
    OBJ_C_IdentityFlag_UnitVolume = 0x80,
    OBJ_C_IdentityFlag_ColMap = 0x100,
    OBJ_C_IdentityFlag_ZDM = 0x200,
    OBJ_C_IdentityFlag_ZDE = 0x400,
    OBJ_C_IdentityFlag_SecondaryAction = 0x800,
    OBJ_C_IdentityFlag_BaseObject = 0x1000,
    OBJ_C_IdentityFlag_ExtendedObject = 0x2000,
    OBJ_C_IdentityFlag_Visual = 0x4000,
    OBJ_C_IdentityFlag_Msg = 0x8000,
    OBJ_C_IdentityFlag_HasInitialMatrix = 0x10000,
    OBJ_C_IdentityFlag_Generated = 0x20000,
    OBJ_C_IdentityFlag_Waypoints = 0x40000,
    OBJ_C_IdentityFlag_LargeVolume = 0x80000,
    OBJ_C_IdentityFlag_AdditionalMatrix = 0x200000,
    OBJ_C_IdentityFlag_Hierarchy = 0x400000,
    OBJ_C_IdentityFlag_Group = 0x800000,
    OBJ_C_IdentityFlag_AddMatArePointer = 0x1000000,
    OBJ_C_IdentityFlag_Events = 0x2000000,
    OBJ_C_IdentityFlag_ExtraMatrix = 0x4000000,
    OBJ_C_IdentityFlag_FileOnly = 0x8000000,
    OBJ_C_IdentityFlag_BlendedAnims = 0x10000000,
    OBJ_C_IdentityFlag_Sound = 0x20000000,
    OBJ_C_IdentityFlag_SecondDisplay = 0x40000000,

    OBJ_C_IdentityFlag_Zones = OBJ_C_IdentityFlag_ZDM | OBJ_C_IdentityFlag_ZDE,
    OBJ_C_IdentityFlag_Collision = OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_Zones,
};

// ------------------------------------------------------------------ status flags
enum : uint32_t {
    OBJ_C_StatusFlag_Active = 0x1,
    OBJ_C_StatusFlag_Visible = 0x2,
    OBJ_C_StatusFlag_Looked = 0x4,
    OBJ_C_StatusFlag_Overlap = 0x20,
    OBJ_C_StatusFlag_IsFather = 0x40,
    OBJ_C_StatusFlag_HasCobs = 0x80,
    OBJ_C_StatusFlag_FileByte = 0xFF00,
    OBJ_C_StatusFlag_Live = 0x40000,
    OBJ_C_StatusFlag_KeepOverlap = 0x100000,
    OBJ_C_StatusFlag_Hidden = 0x200000,
    OBJ_C_StatusFlag_Deactivated = 0x400000,
    OBJ_C_StatusFlag_FixedVolume = 0x2000000,
    OBJ_C_StatusFlag_CannotActivate = 0x4000000,
    OBJ_C_StatusFlag_HiddenAtLoad = 0x20000000,
    OBJ_C_StatusFlag_DeactivatedAtLoad = 0x40000000,
};

// ------------------------------------------------------------------ control and extra flags
enum : uint8_t {
    OBJ_C_ControlFlag_LoadedBits = 0x0C,  // copied into 0x1 and 0x2 at load
    OBJ_C_ControlFlag_InSuperWorld = 0x10,
    OBJ_C_ControlFlag_DynaParity = 0x40,
    OBJ_C_ControlFlag_HierarchyParity = 0x80,

    OBJ_C_ExtraFlag_ListDropEvent = 0x1,
    OBJ_C_ExtraFlag_PostLoadDone = 0x2,
    OBJ_C_ExtraFlag_SetUp = 0x4,
    OBJ_C_ExtraFlag_SkipDisplay = 0x8,
    OBJ_C_ExtraFlag_WindLinked = 0x10,  // a linked wind receiver, with its data
    OBJ_C_ExtraFlag_WindAuto = 0x20,    // an automatic wind receiver
};

// ------------------------------------------------------------------ visual
// Words numbered as the visual's users know them; 19 words are copied whole.
// Byte 17 is the light-set byte (bit 1: the character's lights are chosen
// every frame), byte 18 the light-group mask (a light of group g counts only
// while bit g is clear).
struct OBJ_tdst_Visual {
    GraphicObject* pst_GO;        // 0
    GraphicObject* pst_Material;  // 1
    uint32_t ul_DrawMask;         // 2: visual flags
    uint32_t* pul_Words;          // 3: count n, then n words; or null
    uint8_t uc_Byte16;            // 4: bytes 16 to 19
    uint8_t uc_Byte17;
    uint8_t uc_Byte18;
    int8_t c_Byte19;
    void* pst_VertexBuffer;          // 5: the visual's own prebuilt vertex buffer
    uint32_t aul_Words6_7[2];        // 6-7
    GOBJ_SharedRecord* pst_SharedRecord;  // 8: shared by the copies, counting its uses
    void* pst_SharedTexture;         // 9
    OBJ_tdst_GameObject* pst_RefObject1;  // 10
    OBJ_tdst_GameObject* pst_RefObject2;  // 11
    void* pst_ParticleData;          // 12: per-object data of a particle generator
    // 13-17 and one word more: the reference record's six values (nothing
    // reaches them by word number).
    OBJ_tdst_RefValues st_RefValues;
    uint32_t ul_RefFlags;            // 18
    // Kept by the drawing code, not copied.
    OBJ_tdst_AmbientState st_Ambient;
    uint8_t uc_ClipFlags;  // written by the view-volume test
};

enum : uint32_t {
    OBJ_C_VisualFlags_Default = 0x0D2255FF,
    OBJ_C_VisualRefFlag_Default = 0x8,
};

// ------------------------------------------------------------------ base record parts
struct OBJ_tdst_HierarchyLink {
    OBJ_tdst_GameObject* pst_FatherInit;  // the father named by the file
    OBJ_tdst_GameObject* pst_Father;      // the father followed now
    MATH_tdst_Matrix st_LocalMatrix;      // relative to the current father
};

// An attached-matrix entry that links an object instead of holding a matrix.
struct OBJ_tdst_AttachedObject {
    uint32_t ul_First;
    OBJ_tdst_GameObject* pst_Object;
    uint32_t ul_Value;
};

struct OBJ_tdst_AttachedMatrices {
    uint32_t ul_Count;
    // MATH_tdst_Matrix entries, or OBJ_tdst_AttachedObject entries with
    // identity flag 0x1000000.
    void* p_Entries;
};

struct OBJ_tdst_Base {
    // Visual record (identity 0x4000) or animation data (0x2), never both.
    union {
        OBJ_tdst_Visual* pst_Visual;
        ANI_tdst_Data* pst_AnimData;
    };
    DYN_tdst_Dynamics* pst_Dyna;
    OBJ_tdst_HierarchyLink* pst_Hierarchy;
    OBJ_tdst_AttachedMatrices* pst_AddMatrix;
    void* pst_MaterialOverride;  // set by scripts from another object's material
};

// ------------------------------------------------------------------ extended record parts
// 22 words from the file; words 11 to 14 hold object keys until the world's
// post-load pass turns them into engine addresses of the loaded objects.
struct OBJ_tdst_ScriptParams {
    uint32_t aul_Head[5];          // 0-4
    MATH_tdst_Vector st_Vector1;   // 5-7
    MATH_tdst_Vector st_Vector2;   // 8-10
    uint32_t aul_Objects[4];       // 11-14
    uint32_t aul_Tail[7];          // 15-21 (word 19 mirrors word 20 after a load)
};
static_assert(sizeof(OBJ_tdst_ScriptParams) == 88);

struct OBJ_tdst_SoundParams {
    int32_t l_Id;       // -1 at creation
    uint32_t ul_Word1;
    uint32_t ul_Word2;
    float f_Value1;     // -1.0 at creation
    float f_Value2;     // -1.0 at creation
    uint32_t ul_Query1; // what the sound engine's object callback answers to query 1
};
static_assert(sizeof(OBJ_tdst_SoundParams) == 24);

constexpr uint32_t OBJ_C_MessageBoxSize = 264;
constexpr uint32_t OBJ_C_ScriptOrderDefault = 127;
constexpr uint16_t OBJ_C_RecorderFlags_Player = 0xFFE3;

struct OBJ_tdst_Extended {
    COL_tdst_CollisionData* pst_Col;
    AI_Instance* pst_Ai;
    OBJ_tdst_ScriptParams* pst_Design;
    GRP_tdst_Group* pst_Group;
    GraphicObject* pst_Light;
    void* pst_Msg;
    NET_tdst_Links* pst_Links;
    MDF_tdst_Modifier* pst_Modifiers;
    EVE_TrackList* pst_Events;
    OBJ_tdst_SoundParams* pst_Sound;
    uint16_t uw_CustomFlags;
    uint16_t uw_CustomFlagsLoaded;
    uint8_t uc_ScriptOrder;
    uint8_t uc_FileByte;
    uint16_t uw_RecorderFlags;
    uint32_t ul_FileValue;
    float f_VisibilityDistance;
    int16_t w_Index1;
    int16_t w_Index2;
    float f_TimeFactor;
    WindReceiver* pst_WindReceiver;
};

// ------------------------------------------------------------------ game object
struct OBJ_tdst_GameObject {
    uint32_t ul_IdentityFlags;
    uint32_t ul_StatusFlags;
    uint8_t uc_ExtraFlags;
    uint8_t uc_ExtraByte;
    int16_t w_SAPIndex;
    // One to three matrices: current; initial (0x10000); extra (0x4000000).
    MATH_tdst_Matrix* pst_Matrices;
    float* pst_BV;  // 12 floats, 18 with identity 0x80000
    OBJ_tdst_Base* pst_Base;
    OBJ_tdst_Extended* pst_Extended;
    uint8_t uc_LOD;
    uint8_t uc_LODDistance;
    uint8_t uc_CustomBits;
    uint8_t uc_ControlFlags;
    int32_t l_WorldCount;
    WOR_tdst_World* pst_World;
};

// Number of matrices a block holds for the given identity flags.
inline uint32_t OBJ_ul_MatrixCount(uint32_t ul_Identity) {
    return 1 + ((ul_Identity & OBJ_C_IdentityFlag_HasInitialMatrix) ? 1 : 0) +
           ((ul_Identity & OBJ_C_IdentityFlag_ExtraMatrix) ? 1 : 0);
}

inline OBJ_tdst_Visual* OBJ_pst_GetVisual(const OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual) && o->pst_Base ? o->pst_Base->pst_Visual
                                                                             : nullptr;
}
inline ANI_tdst_Data* OBJ_pst_GetAnimData(const OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) && o->pst_Base
               ? o->pst_Base->pst_AnimData
               : nullptr;
}
inline OBJ_tdst_HierarchyLink* OBJ_pst_GetLink(const OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && o->pst_Base
               ? o->pst_Base->pst_Hierarchy
               : nullptr;
}
