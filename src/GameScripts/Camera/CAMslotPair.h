#pragma once
// The camera scripts' pair of object slots (+0x168 and +0x16c of an
// object's variables): objects that want the object to know them register
// in the first slot that is free. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

constexpr int32_t CAM_C_SlotPairFirst = 0x168;
constexpr int32_t CAM_C_SlotPairSecond = 0x16c;

// Stores the other object in the first of the two slots that is empty (or
// names a main actor that does not exist); *out 1 when stored, 0 when both
// are taken. An object whose variables end before the slots stores nothing.
void fn_RegisterInSlotPair(OBJ_tdst_GameObject* object, int32_t* out, OBJ_tdst_GameObject* other);
