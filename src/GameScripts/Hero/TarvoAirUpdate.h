#pragma once
// The hero's air update (track function of entry 382, placed by the model's
// data): while he falls (move 1042) it pushes actors aside, finishes a grab
// jump, catches columns, poles, edges and walls, and lands him with the
// damage or death his fall height brings. And its landing helpers. Main
// thread, script pass.

#include <cstdint>

struct OBJ_tdst_GameObject;

int32_t Tarvo_trk_AirUpdate();
// Pushes him away from an edge of kind 0x40000 under his body; 1 when it did.
void Tarvo_fn_bPushAwayFromEdge(OBJ_tdst_GameObject* hero, int32_t* out);
// Bumps him off the edge next to him (forced action 399, facing the wall);
// 1 when it did.
void Tarvo_fn_bWallBump(OBJ_tdst_GameObject* hero, int32_t* out);
// The owner of the edge whose point at his grab point is that point (within
// 0.1); none when there is none.
void Tarvo_fn_oGetObjectAtGrabPoint(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject** out);

// The names the air track calls these by: the pole his jump aimed at is the
// owner of the edge at his grab point, a landing beside an edge he cannot
// stand on bumps him off it, and an edge of kind 0x40000 under him is a slide
// surface that pushes him off.
inline void Tarvo_fn_oFindPoleToGrab(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject** pole) {
    Tarvo_fn_oGetObjectAtGrabPoint(hero, pole);
}
inline void Tarvo_fn_bSlipOffOnLanding(OBJ_tdst_GameObject* hero, int32_t* acted) { Tarvo_fn_bWallBump(hero, acted); }
inline void Tarvo_fn_bIsOnSlideSurface(OBJ_tdst_GameObject* hero, int32_t* acted) {
    Tarvo_fn_bPushAwayFromEdge(hero, acted);
}
