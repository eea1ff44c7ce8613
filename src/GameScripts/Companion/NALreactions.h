#pragma once
// The companion's reactions to the player while she stands idle: stepping
// aside when he bumps into her or stands on or under her, a remark inside
// a short window that scripts open, and the call-out while he looks at her
// through the close view; with them the test whether he can hear her.
// Procedures take her object first. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// *out 1 when the player is within the distance and, with need_sight, a ray
// from his position raised by the eye height meets her first.
void Nalith_fn_bCanTalkToTarvo(OBJ_tdst_GameObject* companion, int32_t* out, float distance, int32_t need_sight,
                               float eye_height);
// Steps back from the player, else to one side, where the way is free and
// ground follows; *out is always 0.
void Nalith_fn_StepAside(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_UpdatePlayerProximity(OBJ_tdst_GameObject* companion);
void Nalith_fn_UpdateCallOut(OBJ_tdst_GameObject* companion);
int32_t Nalith_trk_StartRemarkWindow();
