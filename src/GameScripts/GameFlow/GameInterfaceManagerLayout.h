#pragma once
// The variables of the in-game interface manager (object key 0x0E00027F):
// the values the gauges were last drawn for, its show window and fades, the
// heartbeat, the counted deactivation and its two graphic effects. Times are
// script times (-1 none), lengths seconds.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Id of the companion indicator (graphic effect type 23).
constexpr int32_t GameInterfaceManager_mi_CompanionFx = 0;
// How many deactivations are not yet matched by an activation (0: active).
constexpr int32_t GameInterfaceManager_mi_DeactivateCount = 4;
constexpr int32_t GameInterfaceManager_mi_Life = 8;
// The interface effect shown with a time effect: 0 the recorder, 1 and 2 the
// effect's charge, 3 the fifteen-second timer. The hero's time powers set it.
constexpr int32_t GameInterfaceManager_mi_EffectMode = 12;
constexpr int32_t GameInterfaceManager_mi_LifeMax = 16;
constexpr int32_t GameInterfaceManager_mi_PowerProgress = 20;
constexpr int32_t GameInterfaceManager_mf_FadeInLength = 24;
constexpr int32_t GameInterfaceManager_mi_TanksFilled = 28;
// 0 normal, 1 hidden by the display value, 2 just released.
constexpr int32_t GameInterfaceManager_mi_Suppression = 32;
constexpr int32_t GameInterfaceManager_mb_GaugesEnabled = 36;
constexpr int32_t GameInterfaceManager_mi_TankCount = 40;
constexpr int32_t GameInterfaceManager_mf_ReactivateStart = 48;
constexpr int32_t GameInterfaceManager_mi_Heartbeat = 52;
constexpr int32_t GameInterfaceManager_mf_ShowLength = 56;
constexpr int32_t GameInterfaceManager_mi_PowerPoints = 60;
constexpr int32_t GameInterfaceManager_mf_ShowStart = 64;
constexpr int32_t GameInterfaceManager_mi_PowerCells = 68;
constexpr int32_t GameInterfaceManager_mf_FadeOutLength = 72;
constexpr int32_t GameInterfaceManager_mf_HeartbeatCycle = 76;
constexpr int32_t GameInterfaceManager_mi_TankProgress = 80;
constexpr int32_t GameInterfaceManager_mb_Changed = 84;
constexpr int32_t GameInterfaceManager_mf_FadeInStart = 88;
constexpr int32_t GameInterfaceManager_mf_LastPulse = 92;
constexpr int32_t GameInterfaceManager_mo_Companion = 96;
constexpr int32_t GameInterfaceManager_mf_FrameTime = 100;
constexpr int32_t GameInterfaceManager_mi_CompanionMode = 104;
// Id of the overlay host (graphic effect type 24) that holds the gauges.
constexpr int32_t GameInterfaceManager_mi_OverlayFx = 108;
constexpr int32_t GameInterfaceManager_mb_ForceShown = 112;
constexpr uint32_t GameInterfaceManager_C_BufferSize = 116;

constexpr uint32_t GameInterfaceManager_C_ObjectKey = 0x0E00027Fu;

extern const AI_tdst_ModelLayout GameInterfaceManager_gst_Layout;
