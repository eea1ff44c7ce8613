#include "Interim/EnemyHooks.h"

#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// ------------------------------------------------------------------
void EnemyBrain_fn_ResetBodyEffects(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ResetBodyEffects", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_SetNoiseFx(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_SetNoiseFx", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_PrepareHiddenSpawn(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_PrepareHiddenSpawn", {Interim_StandInObject(enemy)});
}

// ------------------------------------------------------------------ the griffin
void DrellGriffin_fn_PlayerStep(OBJ_tdst_GameObject* griffin) {
    Interim_StandInRecord("DrellGriffin_fn_PlayerStep", {Interim_StandInObject(griffin)});
}

// ------------------------------------------------------------------
void EnemyBrain_fn_SetHurtItemFlags(OBJ_tdst_GameObject* o, int32_t direction) {
    Interim_StandInRecord("EnemyBrain_fn_SetHurtItemFlags", {Interim_StandInObject(o), double(direction)});
}

// ------------------------------------------------------------------
// ------------------------------------------------------------------
void EnemyBrain_fn_SetBodyPalette(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* body) {
    Interim_StandInRecord("EnemyBrain_fn_SetBodyPalette", {Interim_StandInObject(enemy), Interim_StandInObject(body)});
}

// ------------------------------------------------------------------
// ------------------------------------------------------------------
// ------------------------------------------------------------------ teleport and fall
void EnemyBrain_fn_TeleportFlash(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_TeleportFlash", {Interim_StandInObject(enemy)});
}

// ------------------------------------------------------------------ the engagement track
void EnemyBrain_fn_iChooseNextAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t mode) {
    Interim_StandInRecord("EnemyBrain_fn_iChooseNextAction", {Interim_StandInObject(o), double(current), double(mode)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_iChooseNextAction", 0, -1);
}
