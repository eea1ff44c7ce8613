/*
 * Describes to the script engine a single int, the interact flag, and ends the buffer right after
 * its four bytes.
 */
#include "GameScripts/LevelContent/HeldInteractiveLayout.h"

namespace {

const AI_tdst_LayoutVar kVars[] = {
    {"mi_InteractFlag", HeldInteractive_mi_InteractFlag, AI_LayoutType::Int},
};

}  // namespace

const AI_tdst_ModelLayout HeldInteractive_gst_Layout = {"HeldInteractive", HeldInteractive_C_ModelKey,
                                                        HeldInteractive_mi_InteractFlag + 4, kVars};
