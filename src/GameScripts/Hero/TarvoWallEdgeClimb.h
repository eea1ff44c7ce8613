#pragma once
// Climbing onto the edge of a wall the hero runs or pushes into (0.7 to 2.5
// above his feet), vaulting over edges that allow it, and the track that
// ends such a climb.

#include <cstdint>

struct OBJ_tdst_GameObject;

// *out 1 when a climb started; `mask` the line-event values taken.
void Tarvo_fn_bClimbWallEdge(OBJ_tdst_GameObject* hero, int32_t* out, int32_t mask);

int32_t Tarvo_trk_ClimbUpFinish();
