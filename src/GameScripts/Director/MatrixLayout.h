#pragma once
// The rings of attack slots the director keeps around the protagonists
// (the hero and the companion): which protagonist owns which of the two
// rings. Procedures run on the director's object; main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Gives the protagonist a ring: *out its target index (0 or 1), the one it
// has when it owns one already; -1 when both are taken.
void MatrixLayout_AddActor(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor);
// Takes the protagonist's ring away: its holders are told (type 2, id 557,
// the protagonist in the message's second object); they keep their slots.
void MatrixLayout_RemoveActor(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* actor);
