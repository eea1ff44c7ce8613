#pragma once
// The enemy brain's perception and frame upkeep track (one of the enemy's
// tracks, every frame, for as long as it lives), and the side-step and
// re-path requests it makes when the way ahead is blocked.

#include <cstdint>

struct OBJ_tdst_GameObject;

constexpr uint32_t EnemyBrain_C_Key_trk_Perception = 0x32000875u;  // 601

int32_t EnemyBrain_trk_Perception();
// Asks for a strafe to a free side, or a path to the best place near the
// target, when the cell ahead is a wall.
void EnemyBrain_fn_RequestSideStep(OBJ_tdst_GameObject* enemy);
// Forgets the last contacts with a character and with a non-character
// (their times 0: no contact).
void EnemyBrain_fn_ClearContactTimes(OBJ_tdst_GameObject* enemy);
