#pragma once
// The hero swinging on a rope: the swing kept going and turned with the
// stick, damped near walls, bounced off what it meets, let go when the hold
// button is released, and the jump off toward a hang point ahead.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

int32_t Tarvo_trk_RopeSwing();

// The hang point a jump of `distance` off the rope reaches: below the
// nearest edge ahead that faces him, or the zero vector when there is none.
void Tarvo_fn_vFindRopeJumpTarget(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out, float distance);
