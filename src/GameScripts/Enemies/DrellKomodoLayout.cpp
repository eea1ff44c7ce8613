// The DrellKomodo's and the climb-node manager's variable layouts.

#include "GameScripts/Enemies/ClimbNodeManager.h"
#include "GameScripts/Enemies/DrellKomodo.h"

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kKomodoVars[] = {
    {"mv_RestPosition", DrellKomodo_mv_RestPosition, T::Vector},
    {"mo_NodeManager", DrellKomodo_mo_NodeManager, T::Object},
    {"mi_ClimbDirection", DrellKomodo_mi_ClimbDirection, T::Int},
    {"mi_SubState", DrellKomodo_mi_SubState, T::Int},
    {"mf_DeathTime", DrellKomodo_mf_DeathTime, T::Float},
    {"mo_SpawnNode", DrellKomodo_mo_SpawnNode, T::Object},
    {"mi_HitCount", DrellKomodo_mi_HitCount, T::Int},
    {"mf_TimerStart", DrellKomodo_mf_TimerStart, T::Float},
    {"mf_TargetHeight", DrellKomodo_mf_TargetHeight, T::Float},
    {"mf_TimerDuration", DrellKomodo_mf_TimerDuration, T::Float},
    {"mf_ClimbBottom", DrellKomodo_mf_ClimbBottom, T::Float},
    {"mk_HitList", DrellKomodo_mk_HitList, T::Object, DrellKomodo_C_HitSlots},
    {"mi_AttackMode", DrellKomodo_mi_AttackMode, T::Int},
    {"mo_Spawner", DrellKomodo_mo_Spawner, T::Object},
    {"mi_Flags", DrellKomodo_mi_Flags, T::Int},
    {"mf_ClimbTop", DrellKomodo_mf_ClimbTop, T::Float},
    {"mi_IdleVariantAction", DrellKomodo_mi_IdleVariantAction, T::Int},
    {"mv_Reference", DrellKomodo_mv_Reference, T::Vector},
    {"mf_Damage", DrellKomodo_mf_Damage, T::Float},
    {"mi_ClimbKind", DrellKomodo_mi_ClimbKind, T::Int},
    {"mo_Bone1", DrellKomodo_mo_Bone1, T::Object},
    {"mo_Network", DrellKomodo_mo_Network, T::Object},
    {"mf_Life", DrellKomodo_mf_Life, T::Float},
    {"mv_Sight", DrellKomodo_mv_Sight, T::Vector},
    {"mi_HurtAction", DrellKomodo_mi_HurtAction, T::Int},
    {"mf_LastTryTime", DrellKomodo_mf_LastTryTime, T::Float},
    {"mi_ClimbAction", DrellKomodo_mi_ClimbAction, T::Int},
    {"mi_TurnAction", DrellKomodo_mi_TurnAction, T::Int},
    {"mi_IdleAction", DrellKomodo_mi_IdleAction, T::Int},
    {"mi_Damage", DrellKomodo_mi_Damage, T::Int},
};

// The two maao_ tables share the dimensions columns by nodes per column, and the other array rows
// run over the columns alone, so one column index serves them all. A row without a dimension
// describes a single value. Offsets come from the constants in ClimbNodeManager.h, so the order of
// the rows need not follow the buffer; a variable moved there needs no change here.
const AI_tdst_LayoutVar kManagerVars[] = {
    {"maao_Occupants", ClimbNodeManager_maao_Occupants, T::Object, ClimbNodeManager_C_Columns,
     ClimbNodeManager_C_NodesPerColumn},
    {"mi_ColumnCount", ClimbNodeManager_mi_ColumnCount, T::Int},
    {"maao_Nodes", ClimbNodeManager_maao_Nodes, T::Object, ClimbNodeManager_C_Columns,
     ClimbNodeManager_C_NodesPerColumn},
    {"maf_ColumnBottom", ClimbNodeManager_maf_ColumnBottom, T::Float, ClimbNodeManager_C_Columns},
    {"mao_Columns", ClimbNodeManager_mao_Columns, T::Object, ClimbNodeManager_C_Columns},
    {"mai_NodeCounts", ClimbNodeManager_mai_NodeCounts, T::Int, ClimbNodeManager_C_Columns},
    {"mo_Network", ClimbNodeManager_mo_Network, T::Object},
    {"maf_ColumnTop", ClimbNodeManager_maf_ColumnTop, T::Float, ClimbNodeManager_C_Columns},
};
// clang-format on

}  // namespace

// The buffer size must cover the last variable: mi_Damage starts at 156 and takes 4 bytes, which
// gives the 160 of DrellKomodo_C_VarBufferSize. An array also takes a leading word: mk_HitList at
// 56 holds its three elements from 60 to 71, so mi_AttackMode follows at 72. A namespace-scope
// const is internal by default, and only the extern declaration in the included header makes this
// one visible to other units.
const AI_tdst_ModelLayout DrellKomodo_gst_Layout = {"DrellKomodo", DrellKomodo_C_ModelKey,
                                                    DrellKomodo_C_VarBufferSize, kKomodoVars};
// The key is 0 here, where the creature's layout carries its model key. As above, the header's
// extern declaration gives the constant its external linkage.
const AI_tdst_ModelLayout ClimbNodeManager_gst_Layout = {"ClimbNodeManager", 0, ClimbNodeManager_C_VarBufferSize,
                                                         kManagerVars};
