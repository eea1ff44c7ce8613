#pragma once
// The light graphic object (type 2): the record the renderer's hardware
// lights read. Lights are never drawn themselves.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"

enum : uint32_t {
    LGT_C_KindMask = 0xF,  // 0 omni, 1 directional, 2 spot, 3 fog zone
};

struct LightRecord {
    GraphicObject st_Header;
    uint32_t ul_Flags;
    uint32_t ul_Color;
    float f_Near;    // fog zones: fog start
    float f_Far;     // fog zones: fog end
    float f_ParamA;  // spot: inner cone angle; fog zones: density
    float f_ParamB;  // spot: outer cone angle; fog zones: the object list
    float f_ParamC;  // fog zones: the box list
    uint8_t uc_FogSlot;
    uint8_t uc_FogState;
    uint8_t auc_Spare[2];
};
