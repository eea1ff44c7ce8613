#include "Interim/EnemyHooks.h"

#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// ---------------------------------------------------------------- herotrans54
void Actor_Manager_fno_GetBestActorForMultiTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out,
                                                  int32_t group, OBJ_tdst_GameObject* searcher,
                                                  OBJ_tdst_GameObject* excluded, const MATH_tdst_Vector* direction,
                                                  float angle, float range, int32_t mode) {
    Interim_StandInRecord("Actor_Manager_fno_GetBestActorForMultiTarget",
                          {Interim_StandInObject(manager), double(group), Interim_StandInObject(searcher),
                           Interim_StandInObject(excluded), direction->x, direction->y, direction->z, angle, range,
                           double(mode)});
    *out = Interim_StandInAnswerObject("Actor_Manager_fno_GetBestActorForMultiTarget", 0);
}

// ------------------------------------------------------------------ heromove54
void Actor_Manager_fn_oGetNearestActor(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out, int32_t group,
                                       OBJ_tdst_GameObject* actor, float range) {
    Interim_StandInRecord("Actor_Manager_fn_oGetNearestActor",
                          {Interim_StandInObject(manager), double(group), Interim_StandInObject(actor), range});
    *out = Interim_StandInAnswerObject("Actor_Manager_fn_oGetNearestActor", 0);
}

// ------------------------------------------------------------------ enemy59a
void EnemyBrain_fn_StartPush(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* direction, float duration,
                             float speed) {
    Interim_StandInRecord("EnemyBrain_fn_StartPush", {Interim_StandInObject(enemy), direction->x, direction->y,
                                                      direction->z, duration, speed});
}

void EnemyBrain_fn_DispatchBehavior(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t code) {
    Interim_StandInRecord("EnemyBrain_fn_DispatchBehavior", {Interim_StandInObject(enemy), double(code)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_DispatchBehavior", 0, code);
}

void EnemyBrain_fn_SetAction(OBJ_tdst_GameObject* enemy, int32_t action) {
    Interim_StandInRecord("EnemyBrain_fn_SetAction", {Interim_StandInObject(enemy), double(action)});
}

void EnemyBrain_fn_iGetActionCode(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t action) {
    Interim_StandInRecord("EnemyBrain_fn_iGetActionCode", {Interim_StandInObject(enemy), double(action)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_iGetActionCode", 0, -1);
}

void EnemyBrain_fn_StartAction(OBJ_tdst_GameObject* enemy, int32_t action, int32_t restart, int32_t lookup) {
    Interim_StandInRecord("EnemyBrain_fn_StartAction",
                          {Interim_StandInObject(enemy), double(action), double(restart), double(lookup)});
}

void EnemyBrain_fn_ClassifyFacing(OBJ_tdst_GameObject* enemy, int32_t* out, const MATH_tdst_Vector* target_sight,
                                  const MATH_tdst_Vector* away) {
    Interim_StandInRecord(
        "EnemyBrain_fn_ClassifyFacing",
        {Interim_StandInObject(enemy), target_sight->x, target_sight->y, target_sight->z, away->x, away->y, away->z});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_ClassifyFacing", 0, 0);
}

void EnemyBrain_fn_StampReevaluation(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_StampReevaluation", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_bIsLinkWaiting(OBJ_tdst_GameObject* enemy, int32_t* out) {
    Interim_StandInRecord("EnemyBrain_fn_bIsLinkWaiting", {Interim_StandInObject(enemy)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_bIsLinkWaiting", 0, 0);
}

void EnemyBrain_fn_ClearTimeSegments(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ClearTimeSegments", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_ResetBodyEffects(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ResetBodyEffects", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_SetNoiseFx(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_SetNoiseFx", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_EndEffectFade(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_EndEffectFade", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_Unregister(OBJ_tdst_GameObject* enemy, int32_t instant) {
    Interim_StandInRecord("EnemyBrain_fn_Unregister", {Interim_StandInObject(enemy), double(instant)});
}

void EnemyBrain_fn_DestroyAttachedObjects(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_DestroyAttachedObjects", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_ClearHitHistory(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ClearHitHistory", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_ClearWeaponActive(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ClearWeaponActive", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_ResetTimeSegments(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ResetTimeSegments", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_PushTimeSegment(OBJ_tdst_GameObject* enemy, float duration, float factor) {
    Interim_StandInRecord("EnemyBrain_fn_PushTimeSegment",
                          {Interim_StandInObject(enemy), double(duration), double(factor)});
}

void EnemyBrain_fn_SetSlowFxParams(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* body, float duration) {
    Interim_StandInRecord("EnemyBrain_fn_SetSlowFxParams",
                          {Interim_StandInObject(enemy), Interim_StandInObject(body), double(duration)});
}

void EnemyBrain_fn_ClearSlowFxParams(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* body) {
    Interim_StandInRecord("EnemyBrain_fn_ClearSlowFxParams",
                          {Interim_StandInObject(enemy), Interim_StandInObject(body)});
}

void EnemyBrain_fn_vGetBestPosition(OBJ_tdst_GameObject* enemy, MATH_tdst_Vector* out, OBJ_tdst_GameObject* object) {
    Interim_StandInRecord("EnemyBrain_fn_vGetBestPosition",
                          {Interim_StandInObject(enemy), Interim_StandInObject(object)});
    *out = MATH_tdst_Vector{Interim_StandInAnswerFloat("EnemyBrain_fn_vGetBestPosition", 0),
                            Interim_StandInAnswerFloat("EnemyBrain_fn_vGetBestPosition", 1),
                            Interim_StandInAnswerFloat("EnemyBrain_fn_vGetBestPosition", 2)};
}

void EnemyBrain_fn_PrepareHiddenSpawn(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_PrepareHiddenSpawn", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_UpdateSelf(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_UpdateSelf", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_UpdateTargetData(OBJ_tdst_GameObject* enemy, uint32_t target) {
    Interim_StandInRecord("EnemyBrain_fn_UpdateTargetData", {Interim_StandInObject(enemy), double(target)});
}

void EnemyBrain_fn_MarkGridCell(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_MarkGridCell", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_RegisterActions(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_RegisterActions", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_ApplyShapeChannels(OBJ_tdst_GameObject* enemy, OBJ_tdst_GameObject* self,
                                      OBJ_tdst_GameObject* pelvis) {
    Interim_StandInRecord("EnemyBrain_fn_ApplyShapeChannels",
                          {Interim_StandInObject(enemy), Interim_StandInObject(self), Interim_StandInObject(pelvis)});
}

void EnemyBrain_fn_iProcessHurtMessage(OBJ_tdst_GameObject* enemy, int32_t* out, const AI_Message* message) {
    Interim_StandInRecord("EnemyBrain_fn_iProcessHurtMessage", {Interim_StandInObject(enemy), double(message->i_Type),
                                                                double(message->i_Id), double(message->i_Param)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_iProcessHurtMessage", 0, 0);
}

void EnemyBrain_fn_ClearWeaponHits(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_ClearWeaponHits", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_OpenWeaponWindows(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_OpenWeaponWindows", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_CloseWeaponWindows(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_CloseWeaponWindows", {Interim_StandInObject(enemy)});
}

void EnemyBrain_fn_iGetWeaponSlot(OBJ_tdst_GameObject* enemy, int32_t* out, int32_t parameter) {
    Interim_StandInRecord("EnemyBrain_fn_iGetWeaponSlot", {Interim_StandInObject(enemy), double(parameter)});
    *out = Interim_StandInAnswerInt("EnemyBrain_fn_iGetWeaponSlot", 0, 0);
}

void EnemyBrain_fn_SetTrailMode(OBJ_tdst_GameObject* enemy, int32_t slot, int32_t mode) {
    Interim_StandInRecord("EnemyBrain_fn_SetTrailMode", {Interim_StandInObject(enemy), double(slot), double(mode)});
}

void EnemyBrain_fn_HoldByActor(OBJ_tdst_GameObject* enemy, int32_t parameter) {
    Interim_StandInRecord("EnemyBrain_fn_HoldByActor", {Interim_StandInObject(enemy), double(parameter)});
}

void EnemyBrain_fn_ReleaseByActor(OBJ_tdst_GameObject* enemy, int32_t parameter) {
    Interim_StandInRecord("EnemyBrain_fn_ReleaseByActor", {Interim_StandInObject(enemy), double(parameter)});
}

void EnemyBrain_fn_SetTurnTime(OBJ_tdst_GameObject* enemy, float seconds) {
    Interim_StandInRecord("EnemyBrain_fn_SetTurnTime", {Interim_StandInObject(enemy), double(seconds)});
}

void EnemyBrain_fn_CheckTrailMessages(OBJ_tdst_GameObject* enemy, int32_t id) {
    Interim_StandInRecord("EnemyBrain_fn_CheckTrailMessages", {Interim_StandInObject(enemy), double(id)});
}

void EnemyBrain_fn_RestoreNormalBody(OBJ_tdst_GameObject* enemy) {
    Interim_StandInRecord("EnemyBrain_fn_RestoreNormalBody", {Interim_StandInObject(enemy)});
}
