#pragma once
// The orbit camera of mode 2: the camera keeps a horizontal circle around
// the followed actor's focus point, the camera stick turns it round and
// pulls it in and out, and it always looks at the focus point. Track
// function of the Camera model (track 2). Main thread only.

#include <cstdint>

constexpr uint32_t Camera_C_Key_trk_OrbitCamera = 0xb6002511u;

// Distance offsets of the orbit: the distance is |8 + offset|.
constexpr float Camera_C_OrbitBaseDistance = 8.0f;
constexpr float Camera_C_OrbitMinOffset = -7.5f;
constexpr float Camera_C_OrbitMaxOffset = 2.0f;
// Offset taken on entry without a zone (a distance of 3).
constexpr float Camera_C_OrbitEntryOffset = -5.0f;

int32_t Camera_trk_OrbitCamera();
