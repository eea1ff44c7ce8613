#pragma once
// Waypoint networks. Waypoints are game objects (identity flag 0x40000) whose
// extended record holds, for every network they belong to, the links that
// leave them. A world lists its networks, each starting from a root
// waypoint. Every walk over a network meets each waypoint once through one
// visited set shared by the whole engine, emptied before each walk.
//
// Networks are walked on the main thread, and measured when a world is
// prepared, which the loader thread does too (the two never run at once).

#include <cstdint>

#include "Libraries/Sdk/Sources/TABles/TABkey.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

// A network: its root waypoint and a word of its own (bit 0x4: the network
// was already in the merged world when another world was merged).
struct NET_tdst_Network {
    OBJ_tdst_GameObject* pst_Root;
    uint32_t ul_Flags;
};
constexpr uint32_t NET_C_Flag_AlreadyMerged = 0x4;

// One link from a waypoint: flags now and as loaded, its length (the scripts
// also use it as its weight), its target, a byte now and as loaded, a value.
struct NET_tdst_Link {
    uint16_t uw_Flags;
    uint16_t uw_FlagsLoaded;
    float f_Length;
    OBJ_tdst_GameObject* pst_Target;
    uint8_t uc_Byte;
    uint8_t uc_ByteLoaded;
    uint16_t uw_Value;
};

// A waypoint's links in one network.
struct NET_tdst_Entry {
    NET_tdst_Network* pst_Network;
    NET_tdst_Link* dst_Links;  // null without links
    uint32_t ul_NbLinks;
};

// The waypoint links of an object (extended record, identity 0x40000).
struct NET_tdst_Links {
    NET_tdst_Entry* dst_Entries;
    uint32_t ul_NbEntries;
};

// A world's networks.
struct NET_tdst_NetworkList {
    NET_tdst_Network** dpst_Networks;
    uint32_t ul_NbNetworks;
};

constexpr int32_t NET_C_VisitedRoom = 1000;

// Waypoints met by the current walk (key and value: the waypoint's engine
// address).
extern TAB_tdst_KeyArray NET_gst_Visited;

// Engine start and close: make and free the visited set.
void NET_InitModule();
void NET_CloseModule();

// Empties the visited set (every walk starts with it).
void NET_ClearVisited();
// Adds the waypoint; false when the walk has met it already.
bool NET_Visit(OBJ_tdst_GameObject* waypoint);

// The waypoint's entry for the network; null without extended record, links
// record, entries, or an entry for it.
NET_tdst_Entry* NET_FindWaypointNetwork(OBJ_tdst_GameObject* waypoint, NET_tdst_Network* network);
// The entry's first link to the target, or null.
NET_tdst_Link* NET_FindLink(NET_tdst_Entry* entry, OBJ_tdst_GameObject* target);
// Current flags and byte back to their loaded values.
void NET_ResetLinks(NET_tdst_Links* links);

// Measures every link of every network of the world.
void NET_ComputeWorldLinkLengths(WOR_tdst_World* world);
// Measures, depth first in link order from the waypoint, every link reachable
// over links once per listing waypoint; a link to the stop waypoint ends the
// walk over that waypoint's links. The walk keeps its own stack, so that a
// long chain of waypoints cannot exhaust the thread's.
void NET_ComputeLinkLengths(NET_tdst_Network* network, OBJ_tdst_GameObject* waypoint,
                            OBJ_tdst_GameObject* stop);

// An empty links record, and its release (links, entries, record; the record
// is forgotten in the loaded-object tables).
NET_tdst_Links* NET_CreateLinkRecord();
void NET_FreeWaypointLinks(NET_tdst_Links* record);
void NET_FreeLinkRecord(NET_tdst_Links* record);
// Frees a world's network list (every network, the array, the list) and
// clears the field.
void NET_FreeNetworkList(void** field);
