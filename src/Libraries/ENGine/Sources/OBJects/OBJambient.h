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

// ------------------------------------------------------------------ reference record
// Two value triples that scripts set and copy between objects; their flags
// live beside them (the visual's word 18, the animation data's reference
// flags byte): 0x01, 0x02, 0x04 copied between objects, 0x08 changed,
// 0x10 and 0x20 the first and second reference object set by a script, 0x40
// cleared by script writes.
struct OBJ_tdst_RefValues {
    uint32_t aul_A[3];
    uint32_t aul_B[3];
};

enum : uint32_t {
    OBJ_C_RefFlag_Copied = 0x07,
    OBJ_C_RefFlag_Changed = 0x08,
    OBJ_C_RefFlag_Ref1ByScript = 0x10,
    OBJ_C_RefFlag_Ref2ByScript = 0x20,
    OBJ_C_RefFlag_Cleared = 0x40,
};
