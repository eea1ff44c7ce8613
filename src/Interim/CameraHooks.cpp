/*
 * Records each camera call under its procedure's name, with the camera and flag as arguments, and
 * changes nothing on the camera itself.
 */
#include "Interim/CameraHooks.h"

// ------------------------------------------------------------------

void Camera_fn_SetLookOffsetFlag(OBJ_tdst_GameObject* camera, int32_t flag) {
    Interim_StandInRecord("Camera_fn_SetLookOffsetFlag", {Interim_StandInObject(camera), double(flag)});
}

// ------------------------------------------------------------------
void Camera_fn_SetRequestFlag(OBJ_tdst_GameObject* camera, int32_t flag) {
    Interim_StandInRecord("Camera_fn_SetRequestFlag", {Interim_StandInObject(camera), double(flag)});
}
