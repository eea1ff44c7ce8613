#pragma once
// Byte offsets of the actor director's variables (one level object, key
// 0x08002717). The enemy, hero and camera models read some of these words.
//
// Words kept per target (index 0 or 1 of the two targets) and the lists are
// plain consecutive words: element i lies 4 x i bytes after the first. The
// per-slot, per-ray and four-per-target tables are two-dimension arrays:
// their elements follow an 8-byte header, element (i, t) at
// _Data + (i + t x first dimension) x size.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t ActorDirector_C_ObjectKey = 0x08002717u;

constexpr int32_t ActorDirector_C_Targets = 2;
constexpr int32_t ActorDirector_C_Slots = 5;       // places of a slot table per target
constexpr int32_t ActorDirector_C_Markers = 4;     // slot markers per target
constexpr int32_t ActorDirector_C_Timers = 4;      // attack timers per target
constexpr int32_t ActorDirector_C_Rays = 2;        // rays per slot
constexpr int32_t ActorDirector_C_Protagonists = 5;
constexpr int32_t ActorDirector_C_Enemies = 20;
constexpr int32_t ActorDirector_C_ShortList = 10;

// clang-format off
constexpr int32_t ActorDirector_mi_MusicFlag = 0x000;
constexpr int32_t ActorDirector_mi_WaveState = 0x008;
constexpr int32_t ActorDirector_maf_AttackTimers = 0x074;    // float[4][2]
constexpr int32_t ActorDirector_mi_WaveCount = 0x09c;
constexpr int32_t ActorDirector_mi_AttackerValue = 0x0a0;
constexpr int32_t ActorDirector_mf_RecoveryTime = 0x0a4;
constexpr int32_t ActorDirector_mf_EngagedTime = 0x0a8;      // per target
constexpr int32_t ActorDirector_mi_AttackAllowed = 0x0b8;    // per target
constexpr int32_t ActorDirector_mf_CombatStamp = 0x0c0;
constexpr int32_t ActorDirector_mf_FirstAttackTime = 0x0cc;
constexpr int32_t ActorDirector_mv_TargetCell = 0x0d4;       // vector per target
constexpr int32_t ActorDirector_mf_MarkedAttack = 0x0f0;     // per target
constexpr int32_t ActorDirector_mf_Countdown = 0x11c;        // per target
constexpr int32_t ActorDirector_mi_MusicHold = 0x128;
constexpr int32_t ActorDirector_mi_FightCount = 0x12c;
constexpr int32_t ActorDirector_mi_TargetCellValue = 0x134;  // per target
constexpr int32_t ActorDirector_mk_ShortList = 0x140;        // reference[10]
constexpr int32_t ActorDirector_mi_WaveSlot = 0x168;
constexpr int32_t ActorDirector_mf_LastCountedAttack = 0x16c;
constexpr int32_t ActorDirector_maf_SlotClaimTime = 0x170;   // float[5][2]
constexpr int32_t ActorDirector_mf_ActorDataTime = 0x1a4;
constexpr int32_t ActorDirector_mi_ActorDataValue = 0x1a8;
constexpr int32_t ActorDirector_mi_MusicEndRequest = 0x1ac;
constexpr int32_t ActorDirector_mf_CombatStamp2 = 0x1b0;
constexpr int32_t ActorDirector_mi_TimerLimitData = 0x1b4;   // level data
constexpr int32_t ActorDirector_maf_SegmentLength = 0x1b8;   // float[1], level data
constexpr int32_t ActorDirector_mav_SlotDirection = 0x1c0;   // vector[5][2]
constexpr int32_t ActorDirector_mi_AttackCount = 0x248;      // per target
constexpr int32_t ActorDirector_mak_SlotMarkers = 0x250;     // object[4][2]
constexpr int32_t ActorDirector_mf_RingAngle = 0x278;        // per target
constexpr int32_t ActorDirector_mk_Protagonists = 0x298;     // reference[5]
constexpr int32_t ActorDirector_mi_Busy = 0x2ac;
constexpr int32_t ActorDirector_mi_ActionBlock = 0x2b0;
constexpr int32_t ActorDirector_mi_Run = 0x2b8;              // level data
constexpr int32_t ActorDirector_mak_RayHitObject = 0x2bc;    // object[2 x 5][2]
constexpr int32_t ActorDirector_mv_ChosenSlot = 0x318;
constexpr int32_t ActorDirector_mi_EventCounterA = 0x324;
constexpr int32_t ActorDirector_mk_Self = 0x32c;
constexpr int32_t ActorDirector_mk_Enemies = 0x334;          // reference[20]
constexpr int32_t ActorDirector_mi_SlotsPerRing = 0x388;     // level data
constexpr int32_t ActorDirector_mk_Targets = 0x394;          // reference[2]
constexpr int32_t ActorDirector_mi_SlotCount = 0x39c;        // per target
constexpr int32_t ActorDirector_mv_ChosenSlotCopy = 0x3ac;
constexpr int32_t ActorDirector_mi_FirstSlot = 0x3b8;
constexpr int32_t ActorDirector_mi_TimerLimit = 0x3c0;       // per target
constexpr int32_t ActorDirector_mak_SlotHolder = 0x3c8;      // reference[5][2]
constexpr int32_t ActorDirector_mi_NextSlot = 0x3fc;
constexpr int32_t ActorDirector_mf_SlotAngle = 0x404;
constexpr int32_t ActorDirector_mf_TimeEffectLevel = 0x408;
constexpr int32_t ActorDirector_mf_SegmentBuilt = 0x40c;     // per target
constexpr int32_t ActorDirector_mf_RingSpeed = 0x41c;        // per target, level data
constexpr int32_t ActorDirector_mai_SlotScore = 0x430;       // int[5][2]
constexpr int32_t ActorDirector_maf_SlotReadyTime = 0x464;   // float[5][2]
constexpr int32_t ActorDirector_mf_SlotDistance = 0x498;
constexpr int32_t ActorDirector_mi_LayoutIndex = 0x49c;
constexpr int32_t ActorDirector_mk_TimeEffectOwner = 0x4a0;
constexpr int32_t ActorDirector_mo_MarkerTemplate = 0x4a4;   // level data
constexpr int32_t ActorDirector_mf_SlotOffset = 0x4a8;
constexpr int32_t ActorDirector_mi_MusicRunning = 0x4ac;
constexpr int32_t ActorDirector_mav_RayNormal = 0x4b0;       // vector[2 x 5][2]
constexpr int32_t ActorDirector_mai_SlotReady = 0x5ac;       // int[5][2]
constexpr int32_t ActorDirector_mi_MusicCleared = 0x5e0;
constexpr int32_t ActorDirector_maf_BaseRadius = 0x5e4;      // float[1], level data
constexpr int32_t ActorDirector_mav_RayPoint = 0x5ec;        // vector[2 x 5][2]
constexpr int32_t ActorDirector_mi_RayFrame = 0x6e8;
constexpr int32_t ActorDirector_mf_MusicStart = 0x6ec;
constexpr int32_t ActorDirector_mf_CalmStart = 0x6f0;
constexpr int32_t ActorDirector_mi_Refresh = 0x6f4;
constexpr int32_t ActorDirector_mf_RadiusBuilt = 0x6f8;      // per target
constexpr int32_t ActorDirector_mi_EventCounterB = 0x708;
constexpr int32_t ActorDirector_mi_IdleCounter = 0x70c;
constexpr uint32_t ActorDirector_C_VarBufferSize = 0x710;
// clang-format on

// First element of a one- or two-dimension table.
constexpr int32_t ActorDirector_Data1(int32_t offset) { return offset + 4; }
constexpr int32_t ActorDirector_Data2(int32_t offset) { return offset + 8; }

// Place of slot s of target t in a per-slot table of `size`-byte elements.
constexpr int32_t ActorDirector_SlotOffset(int32_t table, int32_t slot, int32_t target, int32_t size = 4) {
    return ActorDirector_Data2(table) + (slot + target * ActorDirector_C_Slots) * size;
}
// Place of timer i of target t.
constexpr int32_t ActorDirector_TimerOffset(int32_t timer, int32_t target) {
    return ActorDirector_Data2(ActorDirector_maf_AttackTimers) + (timer + target * ActorDirector_C_Timers) * 4;
}
// Place of marker i of target t.
constexpr int32_t ActorDirector_MarkerOffset(int32_t marker, int32_t target) {
    return ActorDirector_Data2(ActorDirector_mak_SlotMarkers) + (marker + target * ActorDirector_C_Markers) * 4;
}
// Place of ray r of slot s of target t in a per-ray table.
constexpr int32_t ActorDirector_RayOffset(int32_t table, int32_t ray, int32_t slot, int32_t target, int32_t size) {
    return ActorDirector_Data2(table) +
           (ray + slot * ActorDirector_C_Rays + target * ActorDirector_C_Rays * ActorDirector_C_Slots) * size;
}

extern const AI_tdst_ModelLayout ActorDirector_gst_Layout;
