#pragma once
// The aim view: the camera stands at the current zone's aim zone, looks at
// that zone's target, and the camera stick's vertical axis zooms by
// narrowing or widening the field of view; as the view narrows, the sight
// turns towards the player's head. With it, the camera object's removal
// callback, which lets go of the sound listener. Track functions of the
// Camera model. Main thread only.

#include <cstdint>

constexpr uint32_t Camera_C_Key_trk_AimView = 0x55000048u;

// The narrowest field of view the stick reaches.
constexpr float Camera_C_AimMinFov = 0.1f;

int32_t Camera_trk_AimView();
int32_t Camera_trk_OnRemoved();
