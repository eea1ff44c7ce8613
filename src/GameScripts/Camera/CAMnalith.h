#pragma once
// The camera's two services for the companion's call-outs: whether she
// stands near the middle of the close view, and the move of the view onto
// her through the transition camera. Procedures take the camera object
// first. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// *out 1 in the close view (sub-mode 1) when her head projects strictly
// inside the middle half of the screen in both directions; else 0.
void Camera_fn_bIsNalithOnScreen(OBJ_tdst_GameObject* camera, int32_t* out);
// In the close view: the player is told (type 2, id 234), realigned and
// shown, and the camera leaves the close view by a blended move (type 3).
void Camera_fn_LookAtNalith(OBJ_tdst_GameObject* camera);
