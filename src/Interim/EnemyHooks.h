#pragma once
// Interim stand-ins for the procedures of the enemy models and of the actor
// registry that compiled code calls.
// Each records its call (StandIns.h) and answers what a test set, or
// "nothing done" (0). Each goes when its procedure is built.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ the body
// EnemyBrain->fn_ResetBodyEffects: the body's noise effect and modifier flag.
void EnemyBrain_fn_ResetBodyEffects(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_SetNoiseFx: the body's noise-effect parameters of six parts.
void EnemyBrain_fn_SetNoiseFx(OBJ_tdst_GameObject* enemy);
// EnemyBrain->fn_PrepareHiddenSpawn: prepares a hidden spawn at the start node.
void EnemyBrain_fn_PrepareHiddenSpawn(OBJ_tdst_GameObject* enemy);

// ------------------------------------------------------------------ the griffin
// DrellGriffin->fn_PlayerStep: the player step of the griffin's attack.
void DrellGriffin_fn_PlayerStep(OBJ_tdst_GameObject* griffin);

// ------------------------------------------------------------------
// EnemyBrain->fn_SetHurtItemFlags: body item flags for a hit direction.
void EnemyBrain_fn_SetHurtItemFlags(OBJ_tdst_GameObject* o, int32_t direction);
// EnemyBrain->fn_SetBodyPalette: sets up the body's palette.
void EnemyBrain_fn_SetBodyPalette(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* body);

// ------------------------------------------------------------------ the engagement track
// EnemyBrain->fn_iChooseNextAction: the next action for the current one (answer; -1 none by default).
void EnemyBrain_fn_iChooseNextAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t mode);

// ------------------------------------------------------------------ teleport
// EnemyBrain->fn_TeleportFlash: the screen flash of a teleport.
void EnemyBrain_fn_TeleportFlash(OBJ_tdst_GameObject* enemy);
