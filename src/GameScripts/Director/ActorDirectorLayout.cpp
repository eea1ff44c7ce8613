// The actor director's variable layout.

#include "GameScripts/Director/ActorDirectorLayout.h"

namespace {

using T = AI_LayoutType;

// Builds the starting value of an integer variable, with the vector part left at zero. The table
// uses it where an integer must start at something other than zero: mi_WaveSlot and mi_LayoutIndex
// at -1, mi_TimerLimitData at 2 and mi_SlotsPerRing at 4. The two zeros before it in those rows
// fill the dimension places, since a plain variable has no table size.
constexpr AI_tdst_LayoutInit Int(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// One word per target, and each place of the lists: element i of `name`
// is the variable `name`i at offset + 4 x i.
#define AD_AT(name, offset, type, i) {name #i, (offset) + 4 * (i), (type)}
// Covers both targets of a word kept per target: mf_EngagedTime at 0x0a8 becomes mf_EngagedTime0
// at 0x0a8 and mf_EngagedTime1 at 0x0ac. The pair is written out, so changing
// ActorDirector_C_Targets would not add entries here. The step of 4 bytes fits integers, floats
// and references only, which is why the two mv_TargetCell vectors have rows of their own, 12 bytes
// apart.
#define AD_PAIR(name, offset, type) AD_AT(name, offset, type, 0), AD_AT(name, offset, type, 1)
// The indexes are passed in so that a longer list can continue over several calls, each with the
// same name and base offset. The second mk_Short call takes 5 to 9, and its index 7 gives
// mk_Short7 at 0x140 + 4 x 7 = 0x15c. The index must be a plain number, because it is also turned
// into text and joined to the name: 5 + 2 would reach the right offset under a wrong name. A list
// that grows needs further indexes here as well as a larger count in the header.
#define AD_FIVE(name, offset, type, a, b, c, d, e)                                                  \
    AD_AT(name, offset, type, a), AD_AT(name, offset, type, b), AD_AT(name, offset, type, c),      \
        AD_AT(name, offset, type, d), AD_AT(name, offset, type, e)

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_MusicFlag", ActorDirector_mi_MusicFlag, T::Int},
    {"mi_WaveState", ActorDirector_mi_WaveState, T::Int},
    {"maf_AttackTimers", ActorDirector_maf_AttackTimers, T::Float, ActorDirector_C_Timers, ActorDirector_C_Targets},
    {"mi_WaveCount", ActorDirector_mi_WaveCount, T::Int},
    {"mi_AttackerValue", ActorDirector_mi_AttackerValue, T::Int},
    {"mf_RecoveryTime", ActorDirector_mf_RecoveryTime, T::Float},
    AD_PAIR("mf_EngagedTime", ActorDirector_mf_EngagedTime, T::Float),
    AD_PAIR("mi_AttackAllowed", ActorDirector_mi_AttackAllowed, T::Int),
    {"mf_CombatStamp", ActorDirector_mf_CombatStamp, T::Float},
    {"mf_FirstAttackTime", ActorDirector_mf_FirstAttackTime, T::Float},
    {"mv_TargetCell0", ActorDirector_mv_TargetCell, T::Vector},
    {"mv_TargetCell1", ActorDirector_mv_TargetCell + 12, T::Vector},
    AD_PAIR("mf_MarkedAttack", ActorDirector_mf_MarkedAttack, T::Float),
    AD_PAIR("mf_Countdown", ActorDirector_mf_Countdown, T::Float),
    {"mi_MusicHold", ActorDirector_mi_MusicHold, T::Int},
    {"mi_FightCount", ActorDirector_mi_FightCount, T::Int},
    AD_PAIR("mi_TargetCellValue", ActorDirector_mi_TargetCellValue, T::Int),
    AD_FIVE("mk_Short", ActorDirector_mk_ShortList, T::Object, 0, 1, 2, 3, 4),
    AD_FIVE("mk_Short", ActorDirector_mk_ShortList, T::Object, 5, 6, 7, 8, 9),
    {"mi_WaveSlot", ActorDirector_mi_WaveSlot, T::Int, 0, 0, Int(-1)},
    {"mf_LastCountedAttack", ActorDirector_mf_LastCountedAttack, T::Float},
    {"maf_SlotClaimTime", ActorDirector_maf_SlotClaimTime, T::Float, ActorDirector_C_Slots, ActorDirector_C_Targets},
    {"mf_ActorDataTime", ActorDirector_mf_ActorDataTime, T::Float},
    {"mi_ActorDataValue", ActorDirector_mi_ActorDataValue, T::Int},
    {"mi_MusicEndRequest", ActorDirector_mi_MusicEndRequest, T::Int},
    {"mf_CombatStamp2", ActorDirector_mf_CombatStamp2, T::Float},
    {"mi_TimerLimitData", ActorDirector_mi_TimerLimitData, T::Int, 0, 0, Int(2)},
    {"maf_SegmentLength", ActorDirector_maf_SegmentLength, T::Float, 1},
    {"mav_SlotDirection", ActorDirector_mav_SlotDirection, T::Vector, ActorDirector_C_Slots, ActorDirector_C_Targets},
    AD_PAIR("mi_AttackCount", ActorDirector_mi_AttackCount, T::Int),
    {"mak_SlotMarkers", ActorDirector_mak_SlotMarkers, T::Object, ActorDirector_C_Markers, ActorDirector_C_Targets},
    AD_PAIR("mf_RingAngle", ActorDirector_mf_RingAngle, T::Float),
    AD_FIVE("mk_Protagonist", ActorDirector_mk_Protagonists, T::Object, 0, 1, 2, 3, 4),
    {"mi_Busy", ActorDirector_mi_Busy, T::Int},
    {"mi_ActionBlock", ActorDirector_mi_ActionBlock, T::Int},
    {"mi_Run", ActorDirector_mi_Run, T::Int},
    {"mak_RayHitObject", ActorDirector_mak_RayHitObject, T::Object, ActorDirector_C_Rays * ActorDirector_C_Slots,
     ActorDirector_C_Targets},
    {"mv_ChosenSlot", ActorDirector_mv_ChosenSlot, T::Vector},
    {"mi_EventCounterA", ActorDirector_mi_EventCounterA, T::Int},
    {"mk_Self", ActorDirector_mk_Self, T::Object},
    AD_FIVE("mk_Enemy", ActorDirector_mk_Enemies, T::Object, 0, 1, 2, 3, 4),
    AD_FIVE("mk_Enemy", ActorDirector_mk_Enemies, T::Object, 5, 6, 7, 8, 9),
    AD_FIVE("mk_Enemy", ActorDirector_mk_Enemies, T::Object, 10, 11, 12, 13, 14),
    AD_FIVE("mk_Enemy", ActorDirector_mk_Enemies, T::Object, 15, 16, 17, 18, 19),
    {"mi_SlotsPerRing", ActorDirector_mi_SlotsPerRing, T::Int, 0, 0, Int(4)},
    AD_PAIR("mk_Target", ActorDirector_mk_Targets, T::Object),
    AD_PAIR("mi_SlotCount", ActorDirector_mi_SlotCount, T::Int),
    {"mv_ChosenSlotCopy", ActorDirector_mv_ChosenSlotCopy, T::Vector},
    {"mi_FirstSlot", ActorDirector_mi_FirstSlot, T::Int},
    AD_PAIR("mi_TimerLimit", ActorDirector_mi_TimerLimit, T::Int),
    {"mak_SlotHolder", ActorDirector_mak_SlotHolder, T::Object, ActorDirector_C_Slots, ActorDirector_C_Targets},
    {"mi_NextSlot", ActorDirector_mi_NextSlot, T::Int},
    {"mf_SlotAngle", ActorDirector_mf_SlotAngle, T::Float},
    {"mf_TimeEffectLevel", ActorDirector_mf_TimeEffectLevel, T::Float},
    AD_PAIR("mf_SegmentBuilt", ActorDirector_mf_SegmentBuilt, T::Float),
    AD_PAIR("mf_RingSpeed", ActorDirector_mf_RingSpeed, T::Float),
    {"mai_SlotScore", ActorDirector_mai_SlotScore, T::Int, ActorDirector_C_Slots, ActorDirector_C_Targets},
    {"maf_SlotReadyTime", ActorDirector_maf_SlotReadyTime, T::Float, ActorDirector_C_Slots, ActorDirector_C_Targets},
    {"mf_SlotDistance", ActorDirector_mf_SlotDistance, T::Float},
    {"mi_LayoutIndex", ActorDirector_mi_LayoutIndex, T::Int, 0, 0, Int(-1)},
    {"mk_TimeEffectOwner", ActorDirector_mk_TimeEffectOwner, T::Object},
    {"mo_MarkerTemplate", ActorDirector_mo_MarkerTemplate, T::Object},
    {"mf_SlotOffset", ActorDirector_mf_SlotOffset, T::Float},
    {"mi_MusicRunning", ActorDirector_mi_MusicRunning, T::Int},
    {"mav_RayNormal", ActorDirector_mav_RayNormal, T::Vector, ActorDirector_C_Rays * ActorDirector_C_Slots,
     ActorDirector_C_Targets},
    {"mai_SlotReady", ActorDirector_mai_SlotReady, T::Int, ActorDirector_C_Slots, ActorDirector_C_Targets},
    {"mi_MusicCleared", ActorDirector_mi_MusicCleared, T::Int},
    {"maf_BaseRadius", ActorDirector_maf_BaseRadius, T::Float, 1},
    {"mav_RayPoint", ActorDirector_mav_RayPoint, T::Vector, ActorDirector_C_Rays * ActorDirector_C_Slots,
     ActorDirector_C_Targets},
    {"mi_RayFrame", ActorDirector_mi_RayFrame, T::Int},
    {"mf_MusicStart", ActorDirector_mf_MusicStart, T::Float},
    {"mf_CalmStart", ActorDirector_mf_CalmStart, T::Float},
    {"mi_Refresh", ActorDirector_mi_Refresh, T::Int},
    AD_PAIR("mf_RadiusBuilt", ActorDirector_mf_RadiusBuilt, T::Float),
    {"mi_EventCounterB", ActorDirector_mi_EventCounterB, T::Int},
    {"mi_IdleCounter", ActorDirector_mi_IdleCounter, T::Int},
};
// clang-format on

#undef AD_PAIR
#undef AD_FIVE
#undef AD_AT

}  // namespace

// The size must reach past the last variable: mi_IdleCounter at 0x70c takes 4 bytes and ends
// exactly at 0x710. Rows with dimensions take a header plus all their elements. The attack timers,
// 4 x 2 floats, need 8 + 32 = 40 bytes from 0x074 and end at 0x09c, where mi_WaveCount begins. Ray
// tables fold rays and slots into one first dimension of 10, which matches
// ActorDirector_RayOffset: ray 1 of slot 3 of target 1 is element 1 + 6 + 10 = 17. Moving a
// variable means checking its neighbours in this way, as nothing here compares the ranges.
const AI_tdst_ModelLayout ActorDirector_gst_Layout = {"ActorDirector", 0, ActorDirector_C_VarBufferSize, kVars};
