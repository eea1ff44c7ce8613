#pragma once
// The camera's mode dispatcher. Modes: 0 none, 1 the zone camera (the
// Freecam zone camera in a zone of type 4), 2 the orbit camera, 3 the fly
// camera, 4 the hold mode of cinematics; the mode's function runs on track 2
// and the zone switcher on track 3. Procedures take the camera object first.
// Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Keys of the track functions the dispatcher puts on the camera's tracks.
enum : uint32_t {
    Camera_C_Key_ZoneCamera = 0xb6002512u,      // mode 1
    Camera_C_Key_FreecamZone = 0x55000018u,     // mode 1 in a Freecam zone
    Camera_C_Key_OrbitCamera = 0xb6002511u,     // mode 2
    Camera_C_Key_DebugFlyCamera = 0x08002787u,  // mode 3
    Camera_C_Key_Hold = 0x32000451u,            // mode 4
    Camera_C_Key_CombatOrbit = 0x5500003eu,
    Camera_C_Key_ZoneChange = 0xb60025bdu,  // the cut into a zone
    Camera_C_Key_ZoneSwitcher = 0x08000010u,
};

// Starts the requested mode on track `track` when it is not the running one.
void Camera_fn_UpdateMode(OBJ_tdst_GameObject* camera, int32_t track);
// Asks for a mode and starts it on track 2.
void Camera_fn_RequestMode(OBJ_tdst_GameObject* camera, int32_t mode);
