#pragma once
// The companion's fights: joining and leaving (with her registration as a
// protagonist of the actor director), the aim offset of a target, the
// interception point of a moving target, and the combat track: aiming with
// two blend channels, turning her feet, the shot of a copy of her missile
// template with its launch message. Procedures take her object first; the
// track runs on her track 2. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

void Nalith_fn_JoinCombat(OBJ_tdst_GameObject* companion, int32_t action);
void Nalith_fn_LeaveCombat(OBJ_tdst_GameObject* companion, int32_t action);
// (0, 0, 0.5) while her combat target is of the low-aimed model, else (0, 0, 1).
void Nalith_fn_GetAimOffset(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, OBJ_tdst_GameObject* target);
// Where a shot of speed v from S meets a target at T moving with V; T
// itself when the target stands or no interception time exists.
void Nalith_fn_PredictInterceptPoint(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out,
                                     const MATH_tdst_Vector* shooter, const MATH_tdst_Vector* target, float speed,
                                     const MATH_tdst_Vector* velocity);
// The missile speed for a target at that distance: 10, 20, 30 or 60.
float Nalith_MissileSpeed(float distance);
int32_t Nalith_trk_Combat();
