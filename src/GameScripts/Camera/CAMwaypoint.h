#pragma once
// The waypoint camera of zones of type 3: the camera keeps to the
// horizontal line from the zone's waypoint through the followed actor,
// half a unit beyond him and 5 to 15 units from the waypoint, at his
// height plus the zone's camera offset. It gets there axis by axis with a
// speed that accelerates and brakes, all axes moving by the fraction the
// farthest one allows, and looks at the zone's target or at his focus.
// Track function of the Camera model (track 2). Main thread only.

#include <cstdint>

constexpr uint32_t Camera_C_Key_trk_WaypointCamera = 0x080009c9u;

// Distances of the camera from the waypoint.
constexpr float Camera_C_WaypointNear = 5.0f;
constexpr float Camera_C_WaypointFar = 15.0f;

int32_t Camera_trk_WaypointCamera();
