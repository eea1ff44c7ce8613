#include "Interim/CameraHooks.h"

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// ------------------------------------------------------------------ cammodel56

int32_t CameraTrigger_mi_SnapFlags(OBJ_tdst_GameObject* trigger) {
    Interim_StandInRecord("CameraTrigger_mi_SnapFlags", {Interim_StandInObject(trigger)});
    return Interim_StandInAnswerInt("CameraTrigger_mi_SnapFlags", 0);
}

int32_t CameraTrigger_mi_SnapEffect(OBJ_tdst_GameObject* trigger) {
    Interim_StandInRecord("CameraTrigger_mi_SnapEffect", {Interim_StandInObject(trigger)});
    return Interim_StandInAnswerInt("CameraTrigger_mi_SnapEffect", 0);
}

// ------------------------------------------------------------------ camplace56

void Cinematic_fn_fGetCameraFov(OBJ_tdst_GameObject* cinematic, float* fov) {
    Interim_StandInRecord("Cinematic_fn_fGetCameraFov", {Interim_StandInObject(cinematic)});
    *fov = Interim_StandInAnswerFloat("Cinematic_fn_fGetCameraFov", 0);
}

// ------------------------------------------------------------------ herozones54

void Camera_fn_SetLookOffsetFlag(OBJ_tdst_GameObject* camera, int32_t flag) {
    Interim_StandInRecord("Camera_fn_SetLookOffsetFlag", {Interim_StandInObject(camera), double(flag)});
}

// ------------------------------------------------------------------ enemy59a
void Cinematic_fn_bHasActor(OBJ_tdst_GameObject* cinematic, int32_t* out, OBJ_tdst_GameObject* actor) {
    Interim_StandInRecord("Cinematic_fn_bHasActor", {Interim_StandInObject(cinematic), Interim_StandInObject(actor)});
    *out = Interim_StandInAnswerInt("Cinematic_fn_bHasActor", 0, 0);
}


// ------------------------------------------------------------------ cam57mgr

void Cinematic_fn_bHasStarted(OBJ_tdst_GameObject* cinematic, int32_t* started) {
    Interim_StandInRecord("Cinematic_fn_bHasStarted", {Interim_StandInObject(cinematic)});
    *started = Interim_StandInAnswerInt("Cinematic_fn_bHasStarted", 0);
}

int32_t CameraTrigger_mi_State(OBJ_tdst_GameObject* trigger) {
    Interim_StandInRecord("CameraTrigger_mi_State", {Interim_StandInObject(trigger)});
    return Interim_StandInAnswerInt("CameraTrigger_mi_State", 0);
}

float CameraTrigger_mf_ShotTime(OBJ_tdst_GameObject* trigger) {
    Interim_StandInRecord("CameraTrigger_mf_ShotTime", {Interim_StandInObject(trigger)});
    return Interim_StandInAnswerFloat("CameraTrigger_mf_ShotTime", 0);
}

// ------------------------------------------------------------------ hero61
void Camera_fn_SetRequestFlag(OBJ_tdst_GameObject* camera, int32_t flag) {
    Interim_StandInRecord("Camera_fn_SetRequestFlag", {Interim_StandInObject(camera), double(flag)});
}

// ------------------------------------------------------------------ director66
void ScriptedPath_fn_SetDone(OBJ_tdst_GameObject* path) {
    Interim_StandInRecord("ScriptedPath_fn_SetDone", {Interim_StandInObject(path)});
}

void ScriptedPath_fn_SetPoint(OBJ_tdst_GameObject* path, uint32_t value, int32_t i) {
    Interim_StandInRecord("ScriptedPath_fn_SetPoint", {Interim_StandInObject(path), double(value), double(i)});
}

void ScriptedPath_fn_vGetPointPosition(OBJ_tdst_GameObject* path, MATH_tdst_Vector* out, int32_t i) {
    Interim_StandInRecord("ScriptedPath_fn_vGetPointPosition", {Interim_StandInObject(path), double(i)});
    out->x = float(Interim_StandInAnswer("ScriptedPath_fn_vGetPointPosition", 0));
    out->y = float(Interim_StandInAnswer("ScriptedPath_fn_vGetPointPosition", 1));
    out->z = float(Interim_StandInAnswer("ScriptedPath_fn_vGetPointPosition", 2));
}

void fn_FightEndCue(OBJ_tdst_GameObject* camera) {
    Interim_StandInRecord("fn_FightEndCue", {Interim_StandInObject(camera)});
}
