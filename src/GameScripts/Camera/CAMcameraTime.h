#pragma once
// The camera's slow motion, its frame time in real seconds, showing and
// hiding the player when the camera comes too close, and the requests the
// player's and enemies' scripts make of the camera. Procedures of the
// Camera model: the camera object first, results through the last
// pointer; an object without the camera's variables is left alone and
// gets 0. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Sets the script time scale. A scale below 1 reports the camera's time
// effect to the actor director; going back to exactly 1 from below ends it
// through the director and the player's cancel procedure (which restores
// the scale); any other scale is stored as it is. The same scale again
// does nothing.
void Camera_fn_SetTimeScale(OBJ_tdst_GameObject* camera, float scale, int32_t end_player_effect);
// Lets go of the camera's time effect and puts the scale back to 1.
void Camera_fn_EndTimeEffect(OBJ_tdst_GameObject* camera);
// *held 1 while the camera holds a time effect.
void Camera_fn_bTimeEffectHeld(OBJ_tdst_GameObject* camera, int32_t* held);
// The frame time in real seconds: the scaled frame time divided by the
// stored scale (the plain frame time while the scale is not above 0).
void Camera_fn_fGetRealFrameTime(OBJ_tdst_GameObject* camera, float* seconds);
// Shows (1) or hides (0) the player with the objects that go with him.
void Camera_fn_SetPlayerVisible(OBJ_tdst_GameObject* camera, int32_t show);
// Whether the camera aims at the player's camera point; a change starts a
// blend from where the camera stands.
void Camera_fn_SetUsePlayerPoint(OBJ_tdst_GameObject* camera, int32_t use);
// The player's name for it: he has a look offset (a point of his own for the
// camera) or not.
inline void Camera_fn_SetLookOffsetFlag(OBJ_tdst_GameObject* camera, int32_t flag) {
    Camera_fn_SetUsePlayerPoint(camera, flag);
}
// The next action shot skips its chance draw.
void Camera_fn_ForceNextShot(OBJ_tdst_GameObject* camera);
// Asks for an attack sequence of the kind; only kind 10 (a trap) is taken,
// and only while the camera may start one.
void Camera_fn_RequestSequence(OBJ_tdst_GameObject* camera, int32_t kind);
void Camera_fn_RequestTrapSequence(OBJ_tdst_GameObject* camera);
// 0 raises the player's slow-motion request A, 1 request B; other values
// do nothing.
void Camera_fn_SetPlayerRequest(OBJ_tdst_GameObject* camera, int32_t which);
inline void Camera_fn_SetRequestFlag(OBJ_tdst_GameObject* camera, int32_t which) {
    Camera_fn_SetPlayerRequest(camera, which);
}
