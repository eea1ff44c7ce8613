/*
 * Declares the script functions for waypoint networks in two layers. The bodies ending in _C take
 * typed objects, networks and numbers and can be called straight from C++. The table handlers
 * share one signature, taking an AI_Node and returning one, so that a single table can hold them.
 * Objects and networks appear only as pointers, so forward declarations are enough here.
 */
#pragma once
// Waypoint network script functions (9500-9515). Main thread only: the
// walks share the engine's visited set of waypoints.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;
struct NET_tdst_Network;

// The cheapest way keeps at most this many open and closed waypoints; a
// search that would need more finds no way.
constexpr int32_t AI_C_NetShortWayRoom = 1000;

// ------------------------------------------------------------------ direct bodies
// Object arrays hold 32-bit object values.
OBJ_tdst_GameObject* AI_EvalFunc_NETRootGet_C(NET_tdst_Network* network);
// Unlike most of the bodies, this one gets no network: the waypoint alone has to lead to it.
NET_tdst_Network* AI_EvalFunc_NETOfWaypointGet_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_NETLinkCountGet_C(NET_tdst_Network* network, OBJ_tdst_GameObject* waypoint);
int32_t AI_EvalFunc_NETLinkExists_C(NET_tdst_Network* network, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to);
// The bits to set and the bits to clear are separate arguments, so one call can carry both
// changes. Passing 0 for one of them names no bits for it.
void AI_EvalFunc_NETLinkFlagsSet_C(NET_tdst_Network* network, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to,
                                   int32_t set, int32_t clear);
int32_t AI_EvalFunc_NETLinkFlagsGet_C(NET_tdst_Network* network, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* to);
void AI_EvalFunc_NETLinkWeightSet_C(NET_tdst_Network* network, OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b,
                                    float weight);
float AI_EvalFunc_NETLinkWeightGet_C(NET_tdst_Network* network, OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b);
OBJ_tdst_GameObject* AI_EvalFunc_NETLinkPrevGet_C(OBJ_tdst_GameObject* o, NET_tdst_Network* network,
                                                  OBJ_tdst_GameObject* waypoint);
OBJ_tdst_GameObject* AI_EvalFunc_NETLinkChoose_C(OBJ_tdst_GameObject* o, NET_tdst_Network* network,
                                                 OBJ_tdst_GameObject* waypoint, int32_t mode, int32_t value);
// Writes at most `room` waypoints (the table handler passes its array's size).
int32_t AI_EvalFunc_NETWaypointsCollect_C(NET_tdst_Network* network, OBJ_tdst_GameObject* start, uint32_t* out,
                                          uint32_t room = 0xFFFFFFFFu);
OBJ_tdst_GameObject* AI_EvalFunc_NETNearestWaypointFind_C(OBJ_tdst_GameObject* o, NET_tdst_Network* network,
                                                          int32_t any_mask, int32_t none_mask, int32_t kind);
// The default room is 0xFFFFFFFF, the largest uint32_t, which is no real limit. A caller that
// knows the size of its array should pass that size. The array takes 32-bit object values and not
// pointers, so its element size does not follow the pointer size of the platform.
int32_t AI_EvalFunc_NETShortWay_C(OBJ_tdst_GameObject* o, NET_tdst_Network* network, uint32_t* out,
                                  OBJ_tdst_GameObject* start, OBJ_tdst_GameObject* goal,
                                  uint32_t room = 0xFFFFFFFFu);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_NETRootGet(AI_Node* node);
AI_Node* AI_EvalFunc_NETOfWaypointGet(AI_Node* node);
AI_Node* AI_EvalFunc_NETLinkCountGet(AI_Node* node);
AI_Node* AI_EvalFunc_NETLinkExists(AI_Node* node);
AI_Node* AI_EvalFunc_NETLinkFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_NETLinkFlagsGet(AI_Node* node);
// The byte pair has no _C body declared in this header, so it is used through a node. The same
// holds for NETNearestWaypointFind2 below.
AI_Node* AI_EvalFunc_NETLinkByteSet(AI_Node* node);
AI_Node* AI_EvalFunc_NETLinkByteGet(AI_Node* node);
AI_Node* AI_EvalFunc_NETLinkWeightSet(AI_Node* node);
AI_Node* AI_EvalFunc_NETLinkWeightGet(AI_Node* node);
AI_Node* AI_EvalFunc_NETLinkPrevGet(AI_Node* node);
AI_Node* AI_EvalFunc_NETLinkChoose(AI_Node* node);
AI_Node* AI_EvalFunc_NETWaypointsCollect(AI_Node* node);
AI_Node* AI_EvalFunc_NETNearestWaypointFind(AI_Node* node);
AI_Node* AI_EvalFunc_NETNearestWaypointFind2(AI_Node* node);
AI_Node* AI_EvalFunc_NETShortWay(AI_Node* node);
