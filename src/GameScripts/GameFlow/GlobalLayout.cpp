#include "GameScripts/GameFlow/GlobalLayout.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"maf_ButtonPressTimes", Global_maf_ButtonPressTimes, T::Float, Global_C_ButtonCount, Global_C_PadCount},
    {"mi_FrameFlag", Global_mi_FrameFlag, T::Int},
    // cam57mgr
    {"mv_MoveStick", Global_mv_MoveStick, T::Vector, Global_C_PadCount},
    {"mv_CamStick", Global_mv_CamStick, T::Vector, Global_C_PadCount},
    {"maf_StickMagnitude", Global_maf_StickMagnitude, T::Float, Global_C_PadCount},
};

}  // namespace

const AI_tdst_ModelLayout Global_gst_Layout = {"Global", 0, Global_maf_StickMagnitude_Data + 4 * Global_C_PadCount,
                                               kVars};
