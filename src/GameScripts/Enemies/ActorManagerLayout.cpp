// The actor registry's variable layout.

#include "GameScripts/Enemies/ActorManagerLayout.h"

namespace {

using T = AI_LayoutType;

// Builds an integer starting value with the vector part left at zero. The flags key needs it: it
// must start at -1, which means no factory entry.
constexpr AI_tdst_LayoutInit Int(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kManagerVars[] = {
    {"mf_DelayStart", Actor_Manager_mf_DelayStart, T::Float},
    {"mi_GroupFlags", Actor_Manager_mi_GroupFlags, T::Int},
    {"mi_ActiveCount", Actor_Manager_mi_ActiveCount, T::Int, 3, 0},
    {"mk_InactiveActors", Actor_Manager_mk_InactiveActors, T::Object, 50, 3},
    {"mi_GroupFlagsKey", Actor_Manager_mi_GroupFlagsKey, T::Int, 0, 0, Int(-1)},
    {"mk_ActiveActors", Actor_Manager_mk_ActiveActors, T::Object, 50, 3},
    {"mi_InactiveCount", Actor_Manager_mi_InactiveCount, T::Int, 3, 0},
};
// clang-format on

}  // namespace

// The size ends with the last variable: 1460 + 16 = 1476, one leading word and three counts.
const AI_tdst_ModelLayout Actor_Manager_gst_Layout = {"Actor_Manager", 0, Actor_Manager_C_VarBufferSize, kManagerVars};
