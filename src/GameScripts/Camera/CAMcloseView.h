#pragma once
// The close view: the camera sits at the player's head and the camera
// stick looks around while he stands still; the first step he takes (in a
// zone that ignores his moves, only once his life changed as well) hands
// the view back through the transition camera. Track function of the
// Camera model (track 2). Main thread only.

#include <cstdint>

constexpr uint32_t Camera_C_Key_trk_CloseView = 0x5500002du;

// Turn and pitch speed of the look at full stick, radians per second.
constexpr float Camera_C_CloseViewLookSpeed = 1.25f;

int32_t Camera_trk_CloseView();
