/*
 * Traces each waypoint loader call and returns null, leaving the locator unread and nothing
 * loaded.
 */
#include "Interim/EngineCoreHooks.h"

#include "Interim/Trace.h"

#define HOOK(name) Interim_Trace(#name)

void* NET_ul_CallbackLoadWaypointLinks(uint32_t) {
    HOOK(NET_ul_CallbackLoadWaypointLinks);
    return nullptr;
}

void* NET_ul_CallbackLoadNetworkList(uint32_t) {
    HOOK(NET_ul_CallbackLoadNetworkList);
    return nullptr;
}
