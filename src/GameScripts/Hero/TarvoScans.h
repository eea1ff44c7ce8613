#pragma once
// The hero's scans of the line events around him: the direction to turn to
// for a jump, the grab point above him a jump can reach, and the two jump
// target scans (track functions of entries 385 and 409) that leave their
// answer in his jump target. They change nothing else but the places of
// the marker objects. Main thread, script pass.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// The horizontal unit direction to the nearest suitable line event in a box
// `width` to each side and `range` ahead: among events with a bit of the
// mask, within the range and less than `max_angle` from the scan direction,
// the one most along it; the null vector when none qualifies.
void Tarvo_fn_vScanForNearbyAutoOrientObject(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out,
                                             const MATH_tdst_Vector* direction, float width, float range,
                                             float max_angle, int32_t mask);
// The grab point on an edge ahead between `lowest` and `highest` above his
// feet whose signed horizontal distance lies between `nearest` and
// `farthest`, the one most straight ahead; (100000, 100000, 100000) when
// none. Kept in his grab point; a chosen point also sets his grab normal and
// grab kind.
void Tarvo_fn_vFindJumpGrabPoint(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out, float nearest, float farthest,
                                 float lowest, float highest);

// Track functions: the jump target from the edges straight ahead, and the
// same only near a drop.
int32_t Tarvo_trk_JumpTargetScan();
int32_t Tarvo_trk_JumpTargetScanDown();
