#pragma once
// Interim stand-ins for camera-family procedures and variables that later
// camera issues build; each records its call and answers what a test set,
// or 0. The camera issue that builds the last of them deletes this file.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ cammodel56
// Stand-ins for what the camera model's zone and mode code reads before its
// neighbours exist. Each records its call and answers what a test set, or 0.

// The camera trigger's mi_SnapFlags and mi_SnapEffect, read until the
// CameraTrigger model's layout exists.
int32_t CameraTrigger_mi_SnapFlags(OBJ_tdst_GameObject* trigger);
int32_t CameraTrigger_mi_SnapEffect(OBJ_tdst_GameObject* trigger);

// ------------------------------------------------------------------ camplace56
// The cinematic's field of view, which the camera's shared procedures call
// before its model exists. It records its call and answers what a test set,
// or 0.

// Cinematic->fn_fGetCameraFov: the field of view the camera takes at the cinematic.
void Cinematic_fn_fGetCameraFov(OBJ_tdst_GameObject* cinematic, float* fov);

// ------------------------------------------------------------------ herozones54
// Camera->fn_SetLookOffsetFlag: whether the hero has a look offset; a change
// restarts the camera's follow blend.
void Camera_fn_SetLookOffsetFlag(OBJ_tdst_GameObject* camera, int32_t flag);

// ------------------------------------------------------------------ enemy59a
// Cinematic->fn_bHasActor: *out 1 when the actor is one of the cinematic's actors.
void Cinematic_fn_bHasActor(OBJ_tdst_GameObject* cinematic, int32_t* out, OBJ_tdst_GameObject* actor);

// ------------------------------------------------------------------ cam57mgr
// What the camera manager's cinematic state asks of the cinematic and of
// the camera trigger that started it, before their models exist.

// Cinematic->fn_bHasStarted: 1 while the cinematic plays.
void Cinematic_fn_bHasStarted(OBJ_tdst_GameObject* cinematic, int32_t* started);
// The camera trigger's mi_State and mf_ShotTime, read until the
// CameraTrigger model's layout exists.
int32_t CameraTrigger_mi_State(OBJ_tdst_GameObject* trigger);
float CameraTrigger_mf_ShotTime(OBJ_tdst_GameObject* trigger);

// ------------------------------------------------------------------ hero61
// Camera->fn_SetRequestFlag: the camera's request flag (0 or 1).
void Camera_fn_SetRequestFlag(OBJ_tdst_GameObject* camera, int32_t flag);

// ------------------------------------------------------------------ director66
// ScriptedPath->fn_SetDone: the path's done word set.
void ScriptedPath_fn_SetDone(OBJ_tdst_GameObject* path);
// ScriptedPath->fn_SetPoint: the value bound to point i of the path.
void ScriptedPath_fn_SetPoint(OBJ_tdst_GameObject* path, uint32_t value, int32_t i);
// ScriptedPath->fn_vGetPointPosition: *out the position of point i (answer x y z, 0 by default).
struct MATH_tdst_Vector;
void ScriptedPath_fn_vGetPointPosition(OBJ_tdst_GameObject* path, MATH_tdst_Vector* out, int32_t i);
// fn_FightEndCue: the camera object's cue that a spawned fight is over.
void fn_FightEndCue(OBJ_tdst_GameObject* camera);
