#pragma once
// What the camera's tracks read of the pad through the Global object: the
// two sticks of a pad as Global's per-frame track stores them, and the
// camera's dead zone. Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// The sticks of Global's per-pad arrays.
enum : int32_t {
    Camera_C_MoveStick = 0,
    Camera_C_CamStick = 1,
};

// The stick (x, y; z 0) of a pad; (0, 0, 0) when the Global object is not
// loaded, carries no stick arrays, or the pad is not one of its pads.
MATH_tdst_Vector Camera_GetPadStick(int32_t stick, int32_t pad);

// A stick axis acts from 0.3 on; then its strength grows from 0 at 0.3 to
// 1 at full deflection, with the axis' sign. Below 0.3 (and for NaN) 0.
float Camera_StickStrength(float axis);
