#pragma once
// The death by a cutting blow (track 3, actions 74 and 76): the cut kind
// from the blow, a second half copied from a template, the bones each half
// hides by the shape table, the cut animations, the dissolve of both halves
// in slow motion, and the death.

#include <cstdint>

struct OBJ_tdst_GameObject;

int32_t EnemyBrain_trk_SliceDeath();  // 611

// Hides the four bones of a shape-table selection (0-5) on the body (a
// reference; 1 and 2 the main actors). Another selection or no body hides
// nothing.
void EnemyBrain_fn_HideShapeBones(OBJ_tdst_GameObject* enemy, int32_t selection, uint32_t body);
