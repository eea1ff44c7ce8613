#pragma once
// The climb-node manager: the level object that owns the spawn nodes of the
// DrellKomodo creatures. It reads up to ten columns (each with one or two
// node waypoints), keeps the free nodes of the column the player stands at
// 2.5 above or below him, and records which node is occupied by which
// creature. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct NET_tdst_Network;
struct OBJ_tdst_GameObject;

constexpr int32_t ClimbNodeManager_C_Columns = 10;
constexpr int32_t ClimbNodeManager_C_NodesPerColumn = 2;

// clang-format off
constexpr int32_t ClimbNodeManager_maao_Occupants = 0;   // object[10][2], elements from +8
constexpr int32_t ClimbNodeManager_mi_ColumnCount = 88;
constexpr int32_t ClimbNodeManager_maao_Nodes = 92;      // object[10][2], elements from +100
constexpr int32_t ClimbNodeManager_maf_ColumnBottom = 180;  // float[10], elements from +184
// The column objects and their node counts start at +228 and +272, each
// array's dimension word just before.
constexpr int32_t ClimbNodeManager_mao_Columns = 224;    // object[10], elements from +228
constexpr int32_t ClimbNodeManager_mai_NodeCounts = 268; // int[10], elements from +272
constexpr int32_t ClimbNodeManager_mo_Network = 312;     // a network's engine address
constexpr int32_t ClimbNodeManager_maf_ColumnTop = 316;  // float[10], elements from +320
constexpr uint32_t ClimbNodeManager_C_VarBufferSize = 360;
// clang-format on
constexpr int32_t ClimbNodeManager_maao_Occupants_Data = ClimbNodeManager_maao_Occupants + 8;
constexpr int32_t ClimbNodeManager_maao_Nodes_Data = ClimbNodeManager_maao_Nodes + 8;
constexpr int32_t ClimbNodeManager_maf_ColumnBottom_Data = ClimbNodeManager_maf_ColumnBottom + 4;
constexpr int32_t ClimbNodeManager_mao_Columns_Data = ClimbNodeManager_mao_Columns + 4;
constexpr int32_t ClimbNodeManager_mai_NodeCounts_Data = ClimbNodeManager_mai_NodeCounts + 4;
constexpr int32_t ClimbNodeManager_maf_ColumnTop_Data = ClimbNodeManager_maf_ColumnTop + 4;

constexpr uint32_t ClimbNodeManager_C_Key_trk_Init = 0x0a00071eu;         // entry 652
constexpr uint32_t ClimbNodeManager_C_Key_trk_UpdateNodes = 0x0a000722u;  // entry 653

int32_t ClimbNodeManager_trk_Init();
int32_t ClimbNodeManager_trk_UpdateNodes();

// Marks the node (and the links to it from its neighbours) occupied (flag 1)
// or free (0), and records the occupant (none when freed) in the node's
// place. A node the manager has no place for is left as it is.
void ClimbNodeManager_fn_SetNodeOccupied(OBJ_tdst_GameObject* manager, NET_tdst_Network* network,
                                         OBJ_tdst_GameObject* node, int32_t occupied, OBJ_tdst_GameObject* occupant);
inline void ClimbNodeManager_fn_SetNodeTaken(OBJ_tdst_GameObject* manager, NET_tdst_Network* network,
                                             OBJ_tdst_GameObject* node, int32_t occupied,
                                             OBJ_tdst_GameObject* occupant) {
    ClimbNodeManager_fn_SetNodeOccupied(manager, network, node, occupied, occupant);
}

extern const AI_tdst_ModelLayout ClimbNodeManager_gst_Layout;
