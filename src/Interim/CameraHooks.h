#pragma once
// Interim stand-ins for camera-family procedures and variables that later
// camera issues build; each records its call and answers what a test set,
// or 0. The camera issue that builds the last of them deletes this file.

#include <cstdint>

#include "Interim/StandIns.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------
// Camera->fn_SetLookOffsetFlag: whether the hero has a look offset; a change
// restarts the camera's follow blend.
void Camera_fn_SetLookOffsetFlag(OBJ_tdst_GameObject* camera, int32_t flag);

// ------------------------------------------------------------------
// Camera->fn_SetRequestFlag: the camera's request flag (0 or 1).
void Camera_fn_SetRequestFlag(OBJ_tdst_GameObject* camera, int32_t flag);

