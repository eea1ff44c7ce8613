/*
 * Describes the checkpoint's variables to the script engine by name, offset and type.
 */
#include "GameScripts/GameFlow/DrellVisionLayout.h"

namespace {

using T = AI_LayoutType;

// The offsets come from the header, which trk_Run also uses; mi_State carries the value 1, the
// state its sequence begins with.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Trigger", DrellVisionCheckpoint_mi_Trigger, T::Int},
    {"mi_Number", DrellVisionCheckpoint_mi_Number, T::Int},
    {"mi_Group", DrellVisionCheckpoint_mi_Group, T::Int},
    {"mi_State", DrellVisionCheckpoint_mi_State, T::Int, 0, 0, {1, {0.0f, 0.0f, 0.0f}}},
    {"mo_Sector", DrellVisionCheckpoint_mo_Sector, T::Object},
};

}  // namespace

const AI_tdst_ModelLayout DrellVisionCheckpoint_gst_Layout = {"DrellVisionCheckpoint", 0,
                                                              DrellVisionCheckpoint_C_BufferSize, kVars};
