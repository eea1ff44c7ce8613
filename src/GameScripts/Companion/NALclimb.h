#pragma once
// The companion on ladders and ledges: the ladder her path crosses (taken at
// either end), the ledge she catches while she falls, the ledge she lowers
// herself from, and the climbing machine that hangs, pulls her up or drops
// her (sub-states 3000-3011). The targets are the collision line events of
// the world. Procedures take her object first; the tracks run on her track
// 2. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// *out 1 when a ladder climb started.
void Nalith_fn_bUseLadder(OBJ_tdst_GameObject* companion, int32_t* out);
// *out 1 when she caught a ledge.
void Nalith_fn_bGrabLedge(OBJ_tdst_GameObject* companion, int32_t* out);
// *out 1 when she started lowering herself from a ledge.
void Nalith_fn_bDescendLedge(OBJ_tdst_GameObject* companion, int32_t* out);

int32_t Nalith_trk_Ladder();
int32_t Nalith_trk_LadderExit();
int32_t Nalith_trk_Climb();
