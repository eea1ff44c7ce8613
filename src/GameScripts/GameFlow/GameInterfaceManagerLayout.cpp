/*
 * Describes the interface manager's variable block as plain data. Each row ties a name to a byte
 * offset from the header and a type, and some rows add a starting value. The layout at the end
 * joins these rows to the model name and the block size. The offsets come from the header's
 * constants, so moving a variable there moves its row too.
 */
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"

namespace {

using T = AI_LayoutType;
// Holds -1 both as the integer and as the first float component, so one constant serves Int and
// Float rows alike.
constexpr AI_tdst_LayoutInit kNone{-1, {-1.0f, 0.0f, 0.0f}};

// Rows that stop early leave the rest to the row type's defaults. No row covers bytes 44 to 47, so
// the offsets jump from 40 to 48.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_CompanionFx", GameInterfaceManager_mi_CompanionFx, T::Int, 0, 0, kNone},
    {"mi_DeactivateCount", GameInterfaceManager_mi_DeactivateCount, T::Int},
    {"mi_Life", GameInterfaceManager_mi_Life, T::Int},
    {"mi_EffectMode", GameInterfaceManager_mi_EffectMode, T::Int},
    {"mi_LifeMax", GameInterfaceManager_mi_LifeMax, T::Int},
    {"mi_PowerProgress", GameInterfaceManager_mi_PowerProgress, T::Int},
    {"mf_FadeInLength", GameInterfaceManager_mf_FadeInLength, T::Float, 0, 0, {0, {0.5f, 0.0f, 0.0f}}},
    {"mi_TanksFilled", GameInterfaceManager_mi_TanksFilled, T::Int},
    {"mi_Suppression", GameInterfaceManager_mi_Suppression, T::Int},
    {"mb_GaugesEnabled", GameInterfaceManager_mb_GaugesEnabled, T::Int},
    {"mi_TankCount", GameInterfaceManager_mi_TankCount, T::Int},
    {"mf_ReactivateStart", GameInterfaceManager_mf_ReactivateStart, T::Float, 0, 0, kNone},
    {"mi_Heartbeat", GameInterfaceManager_mi_Heartbeat, T::Int, 0, 0, kNone},
    {"mf_ShowLength", GameInterfaceManager_mf_ShowLength, T::Float},
    {"mi_PowerPoints", GameInterfaceManager_mi_PowerPoints, T::Int},
    {"mf_ShowStart", GameInterfaceManager_mf_ShowStart, T::Float, 0, 0, kNone},
    {"mi_PowerCells", GameInterfaceManager_mi_PowerCells, T::Int},
    {"mf_FadeOutLength", GameInterfaceManager_mf_FadeOutLength, T::Float, 0, 0, {0, {1.0f, 0.0f, 0.0f}}},
    {"mf_HeartbeatCycle", GameInterfaceManager_mf_HeartbeatCycle, T::Float, 0, 0, kNone},
    {"mi_TankProgress", GameInterfaceManager_mi_TankProgress, T::Int},
    {"mb_Changed", GameInterfaceManager_mb_Changed, T::Int},
    {"mf_FadeInStart", GameInterfaceManager_mf_FadeInStart, T::Float, 0, 0, kNone},
    {"mf_LastPulse", GameInterfaceManager_mf_LastPulse, T::Float, 0, 0, kNone},
    {"mo_Companion", GameInterfaceManager_mo_Companion, T::Object},
    {"mf_FrameTime", GameInterfaceManager_mf_FrameTime, T::Float},
    {"mi_CompanionMode", GameInterfaceManager_mi_CompanionMode, T::Int},
    {"mi_OverlayFx", GameInterfaceManager_mi_OverlayFx, T::Int, 0, 0, kNone},
    {"mb_ForceShown", GameInterfaceManager_mb_ForceShown, T::Int},
};

}  // namespace

// The size of 116 is the last offset, 112, plus its four bytes; a variable placed beyond it needs
// a larger size. The header's extern declaration gives this const object external linkage.
const AI_tdst_ModelLayout GameInterfaceManager_gst_Layout = {"GameInterfaceManager", 0,
                                                             GameInterfaceManager_C_BufferSize, kVars};
