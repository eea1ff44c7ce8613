/*
 * Names and types the pole's variables at their byte offsets; SwingPole.cpp checks the running
 * instance against this layout before it touches them.
 */
#include "GameScripts/LevelContent/SwingPoleLayout.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mf_Bend", SwingPole_mf_Bend, T::Float},
    {"mf_Amplitude", SwingPole_mf_Amplitude, T::Float},
    {"mv_ReleaseSight", SwingPole_mv_ReleaseSight, T::Vector},
    {"mf_Phase", SwingPole_mf_Phase, T::Float},
    {"mv_Axis", SwingPole_mv_Axis, T::Vector},
};

}  // namespace

const AI_tdst_ModelLayout SwingPole_gst_Layout = {"SwingPole", SwingPole_C_ModelKey, SwingPole_C_BufferSize, kVars};
