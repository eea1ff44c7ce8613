#pragma once
// Smaller pieces of the hero's traversal: the hang in which button 3 plays
// a chain of actions and the jump button drops him (entry 373), the landing
// on a ledge (entry 400), the probe of a landing point beside and behind him
// (entry 375), the hang point below him, and the two bumps against a nearby
// edge. Main thread, script pass.

#include <cstdint>

struct OBJ_tdst_GameObject;

int32_t Tarvo_trk_HangActionChain();
int32_t Tarvo_trk_LedgeLanding();
int32_t Tarvo_trk_ProbeSideLanding();
// The highest edge below him he can hang from after a drop: his grab point
// ((100000, 100000, 100000) for none); *value the edge's value, 0 for none.
void Tarvo_fn_iFindGrabPointBelow(OBJ_tdst_GameObject* hero, int32_t* value);
// The death track's bump against the edge next to him; 1 when it bumped.
void Tarvo_fn_bBumpNearEdge(OBJ_tdst_GameObject* hero, int32_t* out);
inline void Tarvo_fn_bBounceOffWall(OBJ_tdst_GameObject* hero, int32_t* out) { Tarvo_fn_bBumpNearEdge(hero, out); }
// The fight track's stumble on a marked edge underfoot; 1 when he stumbled.
void Tarvo_fn_bStumbleOnEdge(OBJ_tdst_GameObject* hero, int32_t* out);
// The air track's name of the stumble: a landing on a marked edge throws him
// back into the air.
inline void Tarvo_fn_bBounceOffSurface(OBJ_tdst_GameObject* hero, int32_t* acted) {
    Tarvo_fn_bStumbleOnEdge(hero, acted);
}
