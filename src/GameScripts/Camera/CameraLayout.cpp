/*
 * Gives the camera's two int flags by place, in a layout ending at 760, the second place plus 4.
 */
#include "GameScripts/Camera/CameraLayout.h"

namespace {

const AI_tdst_LayoutVar kVars[] = {
    {"mi_RequestFlag0", Camera_mi_RequestFlag0, AI_LayoutType::Int},
    {"mi_RequestFlag1", Camera_mi_RequestFlag1, AI_LayoutType::Int},
};

}  // namespace

const AI_tdst_ModelLayout Camera_gst_Layout = {"Camera", 0, Camera_mi_RequestFlag1 + 4, kVars};
