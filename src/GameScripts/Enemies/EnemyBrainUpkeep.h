#pragma once
// The enemy brain's per-frame upkeep procedures: the sensing word (ground,
// wall, ledges ahead and behind, trail touches, zone kinds, the target in
// sight), the allowed height band, the teleport request's service, the
// push-away, the fall death and the hurt result's reset. Each takes the
// enemy's object first and runs on it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Bits of the sensing word (mi_SenseFlags) the upkeep writes.
enum : int32_t {
    EnemyBrain_C_SenseWall = 0x1,
    EnemyBrain_C_SenseGround = 0x2,
    EnemyBrain_C_SenseTrail = 0x4,
    EnemyBrain_C_SenseZone1 = 0x8,
    EnemyBrain_C_SenseZone2 = 0x10,
    EnemyBrain_C_SenseTargetSeen = 0x1000,
    EnemyBrain_C_SenseLedgeAhead = 0x400000,
    EnemyBrain_C_SenseLedgeBehind = 0x800000,
};

void EnemyBrain_fn_UpdateSenseFlags(OBJ_tdst_GameObject* enemy);
// *out 16 or 8 by the zone value (2 or 1) of the first touching object
// that has one; 0 for none.
void EnemyBrain_fn_iGetZoneKindContact(OBJ_tdst_GameObject* enemy, int32_t* out);
// *out 1 when the line-of-sight ray meets the target first (asked again on
// a new aim or every 1.5 s; the kept bit otherwise).
void EnemyBrain_fn_bSeesTarget(OBJ_tdst_GameObject* enemy, int32_t* out);
// *out 1 when a ray from `height` above the feet along
// ((0, 0, -height) + offset) x (-scale) hits.
void EnemyBrain_fn_bGroundProbe(OBJ_tdst_GameObject* enemy, int32_t* out, const MATH_tdst_Vector* offset, float height,
                                float scale);
// Reports an enemy outside the height band about its goal object.
void EnemyBrain_fn_CheckHeightZone(OBJ_tdst_GameObject* enemy);
// Starts the teleport (action 94) once a request is old enough (0.25 s with
// a target, 10 s without); a cinematic keeps it waiting.
void EnemyBrain_fn_UpdateTeleportRequest(OBJ_tdst_GameObject* enemy);
// A push-away along the direction's horizontal part; ignored while one runs
// or in a hit reaction, and for a direction without a horizontal part.
void EnemyBrain_fn_StartPush(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* direction, float duration,
                             float speed);
void EnemyBrain_fn_UpdatePush(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_DieFromFall(OBJ_tdst_GameObject* enemy);
void EnemyBrain_fn_ClearHurtResult(OBJ_tdst_GameObject* enemy);
// *out 1 when the probe (a world vector) cast from the trail object's place
// meets the world's collision geometry.
void EnemyBrain_fn_bTrailTouches(OBJ_tdst_GameObject* enemy, int32_t* out, OBJ_tdst_GameObject* trail,
                                 const MATH_tdst_Vector* probe);
