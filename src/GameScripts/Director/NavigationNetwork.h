#pragma once
// The object that stands for a waypoint network: creatures walking the
// network ask it for the next node after the one they are at, and for the
// flags of a link. Its variables: the network, a radius, the straight
// choice and the kind (2: no network, queries are refused). Main thread.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t NavigationNetwork_C_Key_trk_Start = 0x0800287eu;
constexpr uint32_t NavigationNetwork_C_Key_trk_Quiet = 0x0800287fu;

// clang-format off
constexpr int32_t NavigationNetwork_mo_Network = 0x00;   // the network, as an engine address
constexpr int32_t NavigationNetwork_mf_Radius = 0x04;
constexpr int32_t NavigationNetwork_mb_Straight = 0x08;
constexpr int32_t NavigationNetwork_mi_Kind = 0x0c;
constexpr uint32_t NavigationNetwork_C_VarBufferSize = 0x10;
// clang-format on
constexpr int32_t NavigationNetwork_C_KindNone = 2;

extern const AI_tdst_ModelLayout NavigationNetwork_gst_Layout;

int32_t NavigationNetwork_trk_Start();
// Sets the extended flag 0x4000.
int32_t NavigationNetwork_trk_Quiet();

// *out the node to walk to after `node`, asked of the network's object (a
// waypoint of the network that may run this model; without its variables
// it is an ordinary network of kind 0 whose network is its waypoint's).
void fn_oGetNextNavigationNode(OBJ_tdst_GameObject* network_object, OBJ_tdst_GameObject** out,
                               OBJ_tdst_GameObject* node);
// *out the flags of the link from `from` to `to`; 0 unless the kind is 0,
// both are given and linked.
void NavigationNetwork_fn_iGetLinkFlags(OBJ_tdst_GameObject* network_object, int32_t* out, OBJ_tdst_GameObject* from,
                                        OBJ_tdst_GameObject* to);
