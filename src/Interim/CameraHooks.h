#pragma once
// Interim stand-in for the camera scripts: until they exist nothing places
// the camera of a world's view 0, which then looks from the origin along the
// identity axes. The camera scripts' issue deletes this file.

struct WOR_tdst_World;

// The name of the object whose place the camera takes.
inline constexpr const char* Camera_C_ObjectName = "HarbourCamera";

// What the camera model's start-up does to world view 0: makes the world's
// object named Camera_C_ObjectName the object view 0 follows. Does nothing
// while view 0 follows an object, while the loader thread is busy, or when
// the world holds no such object (looked for again when its object table
// grows, or after a world load or reinit). Main thread, once a frame after
// the world is attached.
void Camera_StartFollowingCameraObject(WOR_tdst_World* world);
