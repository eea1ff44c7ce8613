#include "GameScripts/LevelContent/SwingPoleLayout.h"

namespace {

const AI_tdst_LayoutVar kVars[] = {
    {"mv_Axis", SwingPole_mv_Axis, AI_LayoutType::Vector},
};

}  // namespace

const AI_tdst_ModelLayout SwingPole_gst_Layout = {"SwingPole", SwingPole_C_ModelKey, SwingPole_mv_Axis + 12, kVars};
