/*
 * Pairs the DebugFlyCamera variables' names with their buffer offsets and types; the five 4-byte
 * entries end at 20, so a new one must raise DebugFlyCamera_C_BufferSize too.
 */
#include "GameScripts/Camera/CAMflyLayout.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mf_FlyMoveSpeed", DebugFlyCamera_mf_FlyMoveSpeed, T::Float},
    {"mi_FlyPad", DebugFlyCamera_mi_FlyPad, T::Int},
    {"mf_FlyTurnSpeed", DebugFlyCamera_mf_FlyTurnSpeed, T::Float},
    {"mf_FlyFov", DebugFlyCamera_mf_FlyFov, T::Float},
    {"mi_FlyView", DebugFlyCamera_mi_FlyView, T::Int},
};

}  // namespace

const AI_tdst_ModelLayout DebugFlyCamera_gst_Layout = {"DebugFlyCamera", 0, DebugFlyCamera_C_BufferSize, kVars};
