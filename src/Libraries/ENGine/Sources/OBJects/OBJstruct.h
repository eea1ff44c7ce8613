#pragma once
// The game object record and the sub-records that the frame step touches.

#include <cstdint>

struct WOR_tdst_World;
struct OBJ_tdst_Visual;
struct ANI_tdst_Data;

enum : uint32_t {
    OBJ_C_IdentityFlag_Visual = 0x4000,
};

struct OBJ_tdst_Base {
    // Visual record (identity 0x4000) or animation data (0x2), never both.
    union {
        OBJ_tdst_Visual* pst_Visual;
        ANI_tdst_Data* pst_AnimData;
    };
    void* pst_Dyna;
    void* pst_Hierarchy;
    void* pst_AddMatrix;
    void* p_Unused;
};

struct OBJ_tdst_GameObject {
    uint32_t ul_IdentityFlags;
    uint32_t ul_StatusFlags;
    uint8_t uc_ExtraFlags;
    uint8_t uc_ExtraByte;
    int16_t w_SAPIndex;
    void* pst_Matrices;
    void* pst_BV;
    OBJ_tdst_Base* pst_Base;
    void* pst_Extended;
    uint8_t uc_LOD;
    uint8_t uc_LODDistance;
    uint8_t uc_CustomBits;
    uint8_t uc_ControlFlags;
    int32_t l_WorldCount;
    WOR_tdst_World* pst_World;
};
