/*
 * Binds the name of each variable of the Global object to its byte offset, type, array extents
 * and, for a few, a start value, and exports the table with the block size as one layout record.
 * Scripts written in C++ reach the same memory through the offset constants, so an entry here and
 * its constant in the header describe one and the same slot. Arrays carry a header of 4 bytes per
 * dimension before their data, which is why offsets cannot be packed by element size alone.
 */
#include "GameScripts/GameFlow/GlobalLayout.h"

namespace {

using T = AI_LayoutType;
// One start value serves both kinds of entry: the integer -1 for Int variables, -1.0 in the first
// component for Float ones. Zero would not do as the idle mark, since a restart wait of 0 already
// counts as running.
constexpr AI_tdst_LayoutInit kMinusOne{-1, {-1.0f, 0.0f, 0.0f}};

// For two-dimensional arrays the first extent is the one that varies fastest. The press times show
// the sizes: 8 bytes of header and 16 x 2 floats from 0x11c end at 0x1a4, where the next variable
// starts.
const AI_tdst_LayoutVar kVars[] = {
    {"maf_PrevCamMagnitude", Global_maf_PrevCamMagnitude, T::Float, Global_C_PadCount},
    {"mav_PrevCamStick", Global_mav_PrevCamStick, T::Vector, Global_C_PadCount},
    {"mav_SettledStick", Global_mav_SettledStick, T::Vector, Global_C_PadCount},
    {"maf_PrevSettledMagnitude", Global_maf_PrevSettledMagnitude, T::Float, Global_C_PadCount},
    {"maf_ButtonReleaseTimes", Global_maf_ButtonReleaseTimes, T::Float, Global_C_ButtonCount, Global_C_PadCount},
    {"mav_PrevSettledStick", Global_mav_PrevSettledStick, T::Vector, Global_C_PadCount},
    {"maf_MoveStartTime", Global_maf_MoveStartTime, T::Float, Global_C_PadCount},
    {"mi_ButtonClearPending", Global_mi_ButtonClearPending, T::Int},
    {"mf_PadLockTime", Global_mf_PadLockTime, T::Float},
    {"maf_SettledMagnitude", Global_maf_SettledMagnitude, T::Float, Global_C_PadCount},
    {"maf_ButtonPressTimes", Global_maf_ButtonPressTimes, T::Float, Global_C_ButtonCount, Global_C_PadCount},
    {"maf_PrevStickMagnitude", Global_maf_PrevStickMagnitude, T::Float, Global_C_PadCount},
    {"mi_StickMoving0", Global_mi_StickMoving0, T::Int},
    {"mi_StickMoving1", Global_mi_StickMoving1, T::Int},
    {"mav_PrevMoveStick", Global_mav_PrevMoveStick, T::Vector, Global_C_PadCount},
    {"mi_BandEffectId", Global_mi_BandEffectId, T::Int},
    {"mf_BlackFadeStart", Global_mf_BlackFadeStart, T::Float, 0, 0, kMinusOne},
    {"mi_FrameFlag", Global_mi_FrameFlag, T::Int},
    {"mv_MoveStick", Global_mv_MoveStick, T::Vector, Global_C_PadCount},
    {"mk_EndMap", Global_mk_EndMap, T::Int},
    {"mi_DeathMovie", Global_mi_DeathMovie, T::Int, 0, 0, kMinusOne},
    {"mi_EndMode", Global_mi_EndMode, T::Int},
    {"mi_Trace", Global_mi_Trace, T::Int},
    {"mi_DebugBits", Global_mi_DebugBits, T::Int},
    {"mi_PostEffectCountdown", Global_mi_PostEffectCountdown, T::Int},
    {"maf_CamMagnitude", Global_maf_CamMagnitude, T::Float, Global_C_PadCount},
    {"mi_CinematicCount", Global_mi_CinematicCount, T::Int},
    {"mf_RampStart", Global_mf_RampStart, T::Float, 0, 0, kMinusOne},
    {"mo_CurrentCell", Global_mo_CurrentCell, T::Object},
    {"mi_CommitDelay", Global_mi_CommitDelay, T::Int, 0, 0, kMinusOne},
    {"mi_PictureEffectId", Global_mi_PictureEffectId, T::Int},
    {"mi_EndFadeDone", Global_mi_EndFadeDone, T::Int},
    {"mv_CamStick", Global_mv_CamStick, T::Vector, Global_C_PadCount},
    {"mi_GameFlags", Global_mi_GameFlags, T::Int},
    {"maf_StickMagnitude", Global_maf_StickMagnitude, T::Float, Global_C_PadCount},
    {"mi_DiscardDelay", Global_mi_DiscardDelay, T::Int, 0, 0, kMinusOne},
    {"mf_InputBlockStart", Global_mf_InputBlockStart, T::Float},
    {"mao_FootstepParticles", Global_mao_FootstepParticles, T::Object, Global_C_SlotCount,
     Global_C_GroundIndexCount},
    {"mao_Type3Particles", Global_mao_Type3Particles, T::Object, Global_C_SlotCount, Global_C_GroundIndexCount},
    {"mi_HoldEdge", Global_mi_HoldEdge, T::Int},
    {"mf_RestartWait", Global_mf_RestartWait, T::Float, 0, 0, kMinusOne},
    {"mi_WhiteFadeId", Global_mi_WhiteFadeId, T::Int, 0, 0, kMinusOne},
    {"mi_HoldRequest", Global_mi_HoldRequest, T::Int},
    {"mao_WeaponHitParticles", Global_mao_WeaponHitParticles, T::Object, Global_C_WeaponHitCount},
    {"mao_Type2Particles", Global_mao_Type2Particles, T::Object, Global_C_GroundIndexCount},
};

}  // namespace

// The block size must reach past the last table: type 2 particles at 0x330, 4 bytes of header and
// five 4-byte references end at 0x348.
const AI_tdst_ModelLayout Global_gst_Layout = {"Global", 0, Global_C_BufferSize, kVars};
