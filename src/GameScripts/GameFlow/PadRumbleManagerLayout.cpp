#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_PulseCount", PadRumbleManager_mi_PulseCount, T::Int},
    {"maf_PulseStrength", PadRumbleManager_maf_PulseStrength, T::Float, PadRumbleManager_C_MaxPulses},
    {"maf_PulseDiscount", PadRumbleManager_maf_PulseDiscount, T::Float, PadRumbleManager_C_MaxPulses},
    {"maf_PulseTime", PadRumbleManager_maf_PulseTime, T::Float, PadRumbleManager_C_MaxPulses},
};

}  // namespace

const AI_tdst_ModelLayout PadRumbleManager_gst_Layout = {
    "PadRumbleManager", 0, PadRumbleManager_maf_PulseTime_Data + 4 * PadRumbleManager_C_MaxPulses, kVars};
