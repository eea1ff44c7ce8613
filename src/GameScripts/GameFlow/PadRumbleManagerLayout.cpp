/*
 * Describes the manager's variables as a table of names, offsets and types, built from the same
 * offset constants that the procedures use, so the two cannot drift apart.
 */
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"

namespace {

using T = AI_LayoutType;

// An array's row gives the offset of its dimension word; its first float lies 4 bytes further on.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_PulseCount", PadRumbleManager_mi_PulseCount, T::Int},
    {"maf_PulseStrength", PadRumbleManager_maf_PulseStrength, T::Float, PadRumbleManager_C_MaxPulses},
    {"mi_HoldRequest", PadRumbleManager_mi_HoldRequest, T::Int},
    {"maf_PulseDiscount", PadRumbleManager_maf_PulseDiscount, T::Float, PadRumbleManager_C_MaxPulses},
    {"mi_OwnerMode", PadRumbleManager_mi_OwnerMode, T::Int},
    {"mf_HoldTime", PadRumbleManager_mf_HoldTime, T::Float},
    {"mi_Cleared", PadRumbleManager_mi_Cleared, T::Int},
    {"mo_Burst", PadRumbleManager_mo_Burst, T::Object},
    {"mi_SecondMode", PadRumbleManager_mi_SecondMode, T::Int},
    {"mi_Strength", PadRumbleManager_mi_Strength, T::Int},
    {"maf_PulseTime", PadRumbleManager_maf_PulseTime, T::Float, PadRumbleManager_C_MaxPulses},
};

}  // namespace

// The block is 164 bytes long: the last array's floats start at 124 and take 40.
const AI_tdst_ModelLayout PadRumbleManager_gst_Layout = {
    "PadRumbleManager", 0, PadRumbleManager_C_BufferSize, kVars};
