#include "Interim/CompanionHooks.h"

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// ------------------------------------------------------------------ companion65
namespace {
int32_t Started(const char* name, OBJ_tdst_GameObject* companion) {
    Interim_StandInRecord(name, {Interim_StandInObject(companion)});
    return Interim_StandInAnswerInt(name, 0, 0);
}
}  // namespace

void Nalith_fn_bUseLadder(OBJ_tdst_GameObject* companion, int32_t* out) {
    *out = Started("Nalith_fn_bUseLadder", companion);
}
void Nalith_fn_bDescendLedge(OBJ_tdst_GameObject* companion, int32_t* out) {
    *out = Started("Nalith_fn_bDescendLedge", companion);
}
void Nalith_fn_bGrabLedge(OBJ_tdst_GameObject* companion, int32_t* out) {
    *out = Started("Nalith_fn_bGrabLedge", companion);
}
void Nalith_fn_bStartInteraction(OBJ_tdst_GameObject* companion, int32_t* out) {
    *out = Started("Nalith_fn_bStartInteraction", companion);
}
void Nalith_fn_UpdatePlayerProximity(OBJ_tdst_GameObject* companion) {
    Interim_StandInRecord("Nalith_fn_UpdatePlayerProximity", {Interim_StandInObject(companion)});
}
void Nalith_fn_StepAside(OBJ_tdst_GameObject* companion) {
    Interim_StandInRecord("Nalith_fn_StepAside", {Interim_StandInObject(companion)});
}
void Nalith_fn_bCanTalkToTarvo(OBJ_tdst_GameObject* companion, int32_t* out, float distance, float eye_height) {
    Interim_StandInRecord("Nalith_fn_bCanTalkToTarvo", {Interim_StandInObject(companion), distance, eye_height});
    *out = Interim_StandInAnswerInt("Nalith_fn_bCanTalkToTarvo", 0, 0);
}
void Nalith_fn_JoinCombat(OBJ_tdst_GameObject* companion, int32_t action) {
    Interim_StandInRecord("Nalith_fn_JoinCombat", {Interim_StandInObject(companion), double(action)});
}
void Nalith_fn_GetAimOffset(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, OBJ_tdst_GameObject* target) {
    Interim_StandInRecord("Nalith_fn_GetAimOffset", {Interim_StandInObject(companion), Interim_StandInObject(target)});
    out->x = Interim_StandInAnswerFloat("Nalith_fn_GetAimOffset", 0);
    out->y = Interim_StandInAnswerFloat("Nalith_fn_GetAimOffset", 1);
    out->z = Interim_StandInAnswerFloat("Nalith_fn_GetAimOffset", 2);
}
void Nalith_fn_SetFaceAction(OBJ_tdst_GameObject* companion, int32_t action) {
    Interim_StandInRecord("Nalith_fn_SetFaceAction", {Interim_StandInObject(companion), double(action)});
}
void Nalith_fn_StartTalkFace(OBJ_tdst_GameObject* companion, float seconds) {
    Interim_StandInRecord("Nalith_fn_StartTalkFace", {Interim_StandInObject(companion), seconds});
}
void Nalith_fn_SaveState(OBJ_tdst_GameObject* companion) {
    Interim_StandInRecord("Nalith_fn_SaveState", {Interim_StandInObject(companion)});
}
void Nalith_fn_RestoreState(OBJ_tdst_GameObject* companion) {
    Interim_StandInRecord("Nalith_fn_RestoreState", {Interim_StandInObject(companion)});
}

// ------------------------------------------------------------------ flow64d
void Nalith_fn_bIsPlaceKept(OBJ_tdst_GameObject* companion, int32_t* out) {
    Interim_StandInRecord("Nalith_fn_bIsPlaceKept", {Interim_StandInObject(companion)});
    *out = Interim_StandInAnswerInt("Nalith_fn_bIsPlaceKept", 0);
}
