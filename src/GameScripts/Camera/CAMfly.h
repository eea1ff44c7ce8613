#pragma once
// Cameras a developer flies through the level with a pad: the Camera
// model's mode 3, and the small DebugFlyCamera model, which takes a world
// view of its own and has nothing to do with the game's camera. Track
// functions; main thread only.

#include <cstdint>

// The Camera model's mode 3 (track 2).
constexpr uint32_t Camera_C_Key_trk_DebugFlyCamera = 0x08002787u;
int32_t Camera_trk_DebugFlyCamera();

// The DebugFlyCamera model: its start takes the view and gives the track to
// the flight, which runs every frame.
constexpr uint32_t DebugFlyCamera_C_Key_trk_Fly = 0x0300203du;
constexpr uint32_t DebugFlyCamera_C_Key_trk_Start = 0x03002045u;
int32_t DebugFlyCamera_trk_Start();
int32_t DebugFlyCamera_trk_Fly();

// Pad buttons the flights read.
enum : int32_t {
    Camera_C_FlyButtonReplace = 1,
    Camera_C_FlyButtonRollRight = 4,
    Camera_C_FlyButtonRollLeft = 5,
    Camera_C_FlyButtonFast = 6,
    Camera_C_FlyButtonShift = 7,
    Camera_C_FlyButtonRise = 12,
    Camera_C_FlyButtonSink = 14,
};
