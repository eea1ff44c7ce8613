#pragma once
// The hero on the ground: the movement track that turns the stick into a
// facing, a movement class and its action, and that leaves plain movement
// by jumping, climbing, grabbing, using, drawing the sword or fighting; and
// the ground test that sends him falling when the ground under him is gone.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Track function of the ground movement (behaviour state 3, move 1031):
// returns 1000, or the code of a track it ran at once when that is not 1000.
int32_t Tarvo_trk_Movement();

// Four probes down around him; when none finds ground within 0.2 below his
// feet (or he stands on an object that gives way), he is pushed off and
// sent into the air: *fell 1. The flag chooses the fall action (70 after an
// object, else 69) and the jump options.
void Tarvo_fn_bCheckGroundLoss(OBJ_tdst_GameObject* o, int32_t* fell, int32_t flag);
// The landing's and the finishing strike's name of the same test: a support
// that gives way (extended flag 8) drops him at once.
inline void Tarvo_fn_bFallOffUnstableSupport(OBJ_tdst_GameObject* o, int32_t* fell, int32_t mode) {
    Tarvo_fn_bCheckGroundLoss(o, fell, mode);
}
