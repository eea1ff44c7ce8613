#pragma once
// The companion on foot: the track on her track 2 that each frame makes her
// fall, take a ladder, wait, walk or run her path, turn, look at the
// player, jump a gap, climb and join a fight, and its small helpers.
// Helpers take her object first. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

int32_t Nalith_trk_Main();
void Nalith_fn_iGetIdleAction(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_iGetWalkAction(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_bIsIdle(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_bIsWalking(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_bIsFidgetAction(OBJ_tdst_GameObject* companion, int32_t* out, int32_t action);
void Nalith_fn_iChooseFidget(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_bIsJustStarted(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_oRayToDestination(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out);
void Nalith_fn_oRayToStep(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out);
// The z of her look direction, kept finite: above a quarter turn between
// her sight and (sight.x, sight.y, z) it is divided by asin(a) / acos(a),
// a clamped to [-1, 1], and at a = 1 it is 0.
float Nalith_LookDirZ(float z, float angle);
