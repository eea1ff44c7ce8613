#pragma once
// The director's two questions about a target that the enemies ask: is the
// target reserved (the grid-cell word the director keeps for it holds both
// cost bits, or is exactly 16), and is it locked (never, whatever the word
// holds). They run on the director's object and read its variables at
// their places; a target the director does not hold, or a director whose
// variable block is too small, answers 0. Main thread only.

#include <cstdint>

#include "GameScripts/Director/ActorDirectorLayout.h"

struct OBJ_tdst_GameObject;

void ActorDirector_fn_bIsTargetReserved(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target);
void ActorDirector_fn_bIsTargetLocked(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* target);
// The enemies' other name of the reserved test: the actor is out of reach
// of attacks while the director's word for it says so.
inline void ActorDirector_fn_bIsActorUnavailable(OBJ_tdst_GameObject* director, int32_t* out,
                                                 OBJ_tdst_GameObject* actor) {
    ActorDirector_fn_bIsTargetReserved(director, out, actor);
}
