/*
 * Gives the rewind manager's variables their names, byte offsets and types in one constant table,
 * published as a model layout.
 */
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"

namespace {

using T = AI_LayoutType;

// Ten values of 4 bytes from offset 8 to 44 end exactly at the 48-byte buffer size; mi_EffectId
// carries -1, so 0 stays a possible id.
const AI_tdst_LayoutVar kVars[] = {
    {"mf_LastRewindEnd", VCR_Manager_mf_LastRewindEnd, T::Float},
    {"mf_RewindSpeed", VCR_Manager_mf_RewindSpeed, T::Float},
    {"mb_RewindFinished", VCR_Manager_mb_RewindFinished, T::Int},
    {"mi_EffectId", VCR_Manager_mi_EffectId, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mf_RewindStart", VCR_Manager_mf_RewindStart, T::Float},
    {"mb_StickControl", VCR_Manager_mb_StickControl, T::Int},
    {"mf_RewindLock", VCR_Manager_mf_RewindLock, T::Float},
    {"mb_ResetAtEnd", VCR_Manager_mb_ResetAtEnd, T::Int},
    {"mf_LastRewindEnd2", VCR_Manager_mf_LastRewindEnd2, T::Float},
    {"mf_MaxRewindTime", VCR_Manager_mf_MaxRewindTime, T::Float},
};

}  // namespace

const AI_tdst_ModelLayout VCR_Manager_gst_Layout = {"VCR_Manager", 0, VCR_Manager_C_BufferSize, kVars};
