#pragma once

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// ------------------------------------------------------------------ ambient lighting
// Where an object's ambient colour stands, carried across frames so that a
// change of ambient source fades in over distance (vertex lighting).
enum : uint8_t {
    OBJ_C_Ambient_Flag = 0x01,         // the ambient flag now
    OBJ_C_Ambient_ChangeFlag = 0x02,   // the ambient flag of the running change
    OBJ_C_Ambient_PreviousFlag = 0x04,
    OBJ_C_Ambient_FirstUse = 0x08,     // set at creation
    OBJ_C_Ambient_Changing = 0x40,
};
struct OBJ_tdst_AmbientState {
    MATH_tdst_Vector st_ChangePos;  // where the last change began
    uint32_t ul_Current;
    uint32_t ul_Target;
    uint32_t ul_Previous;
    uint8_t uc_State;
};
