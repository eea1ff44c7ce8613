#pragma once
// The time-strike mode the fight stance starts on a full power: for at most
// 15 seconds the hero waits while the distortion fades on his body, and
// each press of the attack button (at most one every 0.3 s) carries him to
// the best enemy in the stick's direction and strikes it. Button 1, or the
// end of the time, takes him back to the fight.

#include <cstdint>

struct OBJ_tdst_GameObject;

int32_t Tarvo_trk_TimeStrikeMode();
// *result 1 when he was carried to a target and struck it; 0 when there was
// no target, it could not be struck, or no ground was found next to it
// (nothing moved then).
void Tarvo_fn_bTimeStrike(OBJ_tdst_GameObject* hero, int32_t* result);
