#pragma once
// Interim stand-ins for the waypoint network file loaders of the animation
// subsystem, which the world and object loaders queue.

#include <cstdint>

void* NET_ul_CallbackLoadWaypointLinks(uint32_t locator);
void* NET_ul_CallbackLoadNetworkList(uint32_t locator);
