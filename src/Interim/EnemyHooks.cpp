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

void EnemyBrain_fn_EndEffectFade(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_EndEffectFade", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_PrepareHiddenSpawn(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_PrepareHiddenSpawn", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_UpdateTargetData(OBJ_tdst_GameObject* enemy, uint32_t target) {
    Interim_StandInRecord("EnemyBrain_fn_UpdateTargetData", {Interim_StandInObject(enemy), double(target)});
}

void EnemyBrain_fn_HoldByActor(OBJ_tdst_GameObject* enemy, int32_t parameter) {
    Interim_StandInRecord("EnemyBrain_fn_HoldByActor", {Interim_StandInObject(enemy), double(parameter)});
}

void EnemyBrain_fn_ReleaseByActor(OBJ_tdst_GameObject* enemy, int32_t parameter) {
    Interim_StandInRecord("EnemyBrain_fn_ReleaseByActor", {Interim_StandInObject(enemy), double(parameter)});
}

void EnemyBrain_fn_CheckTrailMessages(OBJ_tdst_GameObject* enemy, int32_t id) {
    Interim_StandInRecord("EnemyBrain_fn_CheckTrailMessages", {Interim_StandInObject(enemy), double(id)});
}

// ------------------------------------------------------------------ the griffin
void DrellGriffin_fn_PlayerStep(OBJ_tdst_GameObject* griffin) {
    Interim_StandInRecord("DrellGriffin_fn_PlayerStep", {Interim_StandInObject(griffin)});
}

// ------------------------------------------------------------------
void EnemyBrain_fn_ClearContactTimes(OBJ_tdst_GameObject* o) {
    Interim_StandInRecord("EnemyBrain_fn_ClearContactTimes", {Interim_StandInObject(o)});
}

void EnemyBrain_fn_SetHurtItemFlags(OBJ_tdst_GameObject* o, int32_t direction) {
    Interim_StandInRecord("EnemyBrain_fn_SetHurtItemFlags", {Interim_StandInObject(o), double(direction)});
}

void EnemyBrain_fn_bWantsFall(OBJ_tdst_GameObject* o, int32_t* out, float roll) {
    Interim_StandInRecord("EnemyBrain_fn_bWantsFall", {Interim_StandInObject(o), roll});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bWantsFall", 0);
}

void EnemyBrain_fn_bWantsAction4(OBJ_tdst_GameObject* o, int32_t* out, float roll) {
    Interim_StandInRecord("EnemyBrain_fn_bWantsAction4", {Interim_StandInObject(o), roll});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bWantsAction4", 0);
}

void EnemyBrain_fn_bWantsGesture(OBJ_tdst_GameObject* o, int32_t* out, float roll) {
    Interim_StandInRecord("EnemyBrain_fn_bWantsGesture", {Interim_StandInObject(o), roll});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bWantsGesture", 0);
}

void EnemyBrain_fn_bWantsTeleport(OBJ_tdst_GameObject* o, int32_t* out, const MATH_tdst_Vector* point, float roll) {
    Interim_StandInRecord("EnemyBrain_fn_bWantsTeleport",
                          {Interim_StandInObject(o), point->x, point->y, point->z, roll});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bWantsTeleport", 0);
}

void EnemyBrain_fn_bCanSpecialAttack(OBJ_tdst_GameObject* o, int32_t* out, float distance, float height, float roll) {
    Interim_StandInRecord("EnemyBrain_fn_bCanSpecialAttack", {Interim_StandInObject(o), distance, height, roll});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bCanSpecialAttack", 0);
}

void EnemyBrain_fn_bFacingEachOther(OBJ_tdst_GameObject* o, int32_t* out, float distance) {
    Interim_StandInRecord("EnemyBrain_fn_bFacingEachOther", {Interim_StandInObject(o), distance});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bFacingEachOther", 0);
}

void EnemyBrain_fn_bRecentCharContact(OBJ_tdst_GameObject* o, int32_t* out) {
    Interim_StandInRecord("EnemyBrain_fn_bRecentCharContact", {Interim_StandInObject(o)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bRecentCharContact", 0);
}

void EnemyBrain_fn_bCanCharge(OBJ_tdst_GameObject* o, int32_t* out) {
    Interim_StandInRecord("EnemyBrain_fn_bCanCharge", {Interim_StandInObject(o)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bCanCharge", 0);
}

void EnemyBrain_fn_iChooseNextAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t mode) {
    Interim_StandInRecord("EnemyBrain_fn_iChooseNextAction", {Interim_StandInObject(o), double(current), double(mode)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_iChooseNextAction", 0, -1);
}

void EnemyBrain_fn_iGetActionCategory(OBJ_tdst_GameObject* o, int32_t* out, int32_t code) {
    Interim_StandInRecord("EnemyBrain_fn_iGetActionCategory", {Interim_StandInObject(o), double(code)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_iGetActionCategory", 0);
}

// ------------------------------------------------------------------
void EnemyBrain_fn_bTrailTouches(OBJ_tdst_GameObject* enemy, int32_t* out, OBJ_tdst_GameObject* trail,
                                 const MATH_tdst_Vector* probe) {
    Interim_StandInRecord("EnemyBrain_fn_bTrailTouches", {Interim_StandInObject(enemy), Interim_StandInObject(trail),
                                                          probe->x, probe->y, probe->z});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bTrailTouches", 0);
}

void EnemyBrain_fn_bHasReinforcements(OBJ_tdst_GameObject* enemy, int32_t* out) {
    Interim_StandInRecord("EnemyBrain_fn_bHasReinforcements", {Interim_StandInObject(enemy)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bHasReinforcements", 0);
}

void EnemyBrain_fn_UpdateEngagedModifiers(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_UpdateEngagedModifiers", {Interim_StandInObject(enemy)});
}

// ------------------------------------------------------------------
void EnemyBrain_fn_SetBodyPalette(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* body) {
    Interim_StandInRecord("EnemyBrain_fn_SetBodyPalette", {Interim_StandInObject(enemy), Interim_StandInObject(body)});
}

void EnemyBrain_fn_ClearHitMarks(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ClearHitMarks", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_ResumeAfterFastForward(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ResumeAfterFastForward", {Interim_StandInObject(enemy)});
}

// ------------------------------------------------------------------
void EnemyBrain_fn_ResetWeaponFlag(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ResetWeaponFlag", {Interim_StandInObject(enemy)});
}

// ------------------------------------------------------------------
void EnemyBrain_fn_SpendBlockCost(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_SpendBlockCost", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_iChooseReactionAction(OBJ_tdst_GameObject* enemy, int32_t* out) {
    Interim_StandInRecord("EnemyBrain_fn_iChooseReactionAction", {Interim_StandInObject(enemy)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_iChooseReactionAction", 0, -1);
}

void EnemyBrain_fn_ResetBodyState(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ResetBodyState", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_SwitchAllTrails(OBJ_tdst_GameObject* enemy, int32_t on) {
    Interim_StandInRecord("EnemyBrain_fn_SwitchAllTrails", {Interim_StandInObject(enemy), double(on)});
}

// ------------------------------------------------------------------ teleport and fall
void EnemyBrain_fn_TeleportFlash(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_TeleportFlash", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_HitTouchingObjects(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_HitTouchingObjects", {Interim_StandInObject(enemy)});
}

