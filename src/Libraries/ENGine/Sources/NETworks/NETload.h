#pragma once
// Loader callbacks of the waypoint network files: a network (its root
// waypoint), a waypoint's link file and a world's network list. Each reads
// its file through the loader's buffer, checks every count against the file
// before it allocates, and returns the new record, or null when the file
// cannot be read. They run on whichever thread runs the loader.

#include <cstdint>

void* NET_ul_CallbackLoadNetwork(uint32_t locator);
void* NET_ul_CallbackLoadWaypointLinks(uint32_t locator);
void* NET_ul_CallbackLoadNetworkList(uint32_t locator);

// The same from a file's bytes (the callbacks read the file, then call these).
void* NET_LoadNetworkFromBuffer(const uint8_t* data, uint32_t length);
void* NET_LoadWaypointLinksFromBuffer(const uint8_t* data, uint32_t length);
void* NET_LoadNetworkListFromBuffer(const uint8_t* data, uint32_t length);
