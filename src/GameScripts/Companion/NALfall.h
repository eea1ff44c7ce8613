#pragma once
// The companion in the air and over obstacles: the fall track (ledge
// catching, landing by the height of the drop, death past 9.1 m), the jump
// take-off, the push off an edge she lands on, the climb over an obstacle
// by its height, and moving supports. Procedures take her object first;
// the tracks run on her track 2. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

int32_t Nalith_trk_Fall();
int32_t Nalith_trk_Jump();
void Nalith_fn_PushOffEdge(OBJ_tdst_GameObject* companion);
void Nalith_fn_bClimbObstacle(OBJ_tdst_GameObject* companion, int32_t* out, int32_t mask);
int32_t Nalith_trk_ClimbObstacle();
// An object with extended flag bit 1 becomes her father; another (or none)
// detaches her from the one she has.
void Nalith_fn_AttachToSupport(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* support);
// What a landing after a drop of that many metres does: 23 her death (past
// 9.1 m), else the landing action (109 for a gap jump still in its first
// item, 22 past 5 m, 21 past 2.5 m, 109 past 0.9 m), -1 none.
int32_t Nalith_LandingAction(float drop, int32_t action, int32_t item);
// 1 when none of four rays around her meets ground within 0.75 m below her.
void Nalith_fn_bHasNoGroundBelow(OBJ_tdst_GameObject* companion, int32_t* out);
