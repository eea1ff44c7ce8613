#pragma once
// The network spawner: a level object that flies along a waypoint network,
// following the first link out of each waypoint, with up to five copies of
// its templates dragged along with it. Its speed alternates between two
// phases of random lengths and target speeds and changes at a rate that
// eases toward a random value; it turns smoothly toward the next waypoint,
// pauses 5 s at a waypoint whose link is marked, and tells the player how
// near it is. Its copies are destroyed when it leaves its world. Procedures
// take the spawner's object first; main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

constexpr int32_t NetSpawner_C_Copies = 5;

// clang-format off
constexpr int32_t NetSpawner_mf_TargetSpeed = 0;
constexpr int32_t NetSpawner_mo_HomeWaypoint = 4;
constexpr int32_t NetSpawner_mf_Phase1SpeedMin = 8;
constexpr int32_t NetSpawner_mf_Phase1SpeedMax = 12;
constexpr int32_t NetSpawner_mao_SpawnTemplates = 16;  // object[5], elements from +20
constexpr int32_t NetSpawner_mo_CurrentWaypoint = 40;  // the waypoint last reached
constexpr int32_t NetSpawner_mf_Phase1TimeMin = 44;
constexpr int32_t NetSpawner_mf_Phase1TimeMax = 48;
constexpr int32_t NetSpawner_mv_Direction = 52;
constexpr int32_t NetSpawner_mf_Speed = 64;
constexpr int32_t NetSpawner_mi_CreateCopies = 68;
constexpr int32_t NetSpawner_mb_AutoSpawn = 72;        // also: launched by the start message
constexpr int32_t NetSpawner_mf_PauseStart = 76;
constexpr int32_t NetSpawner_mf_RateTarget = 80;
constexpr int32_t NetSpawner_mf_SlowDownRateMin = 84;
constexpr int32_t NetSpawner_mf_SlowDownRateMax = 88;
constexpr int32_t NetSpawner_mo_NetWaypoint = 92;      // the waypoint flown to
constexpr int32_t NetSpawner_mf_Rate = 96;
constexpr int32_t NetSpawner_mf_Phase2TimeMin = 100;
constexpr int32_t NetSpawner_mao_Spawned = 104;        // object[5], elements from +108
constexpr int32_t NetSpawner_mf_Phase2TimeMax = 128;
constexpr int32_t NetSpawner_mf_SpeedUpRateMin = 132;
constexpr int32_t NetSpawner_mo_SpawnNetwork = 136;    // a network's engine address
constexpr int32_t NetSpawner_mf_SpeedUpRateMax = 140;
constexpr int32_t NetSpawner_mf_MoveSpeed = 144;
constexpr int32_t NetSpawner_mf_Phase2SpeedMin = 148;
constexpr int32_t NetSpawner_mf_Phase2SpeedMax = 152;
constexpr int32_t NetSpawner_mf_PhaseTimer = 156;
constexpr int32_t NetSpawner_mi_InPhase1 = 160;
constexpr int32_t NetSpawner_mf_PauseLength = 164;
constexpr int32_t NetSpawner_mf_TurnRate = 168;
constexpr uint32_t NetSpawner_C_VarBufferSize = 172;
// clang-format on
constexpr int32_t NetSpawner_mao_SpawnTemplates_Data = NetSpawner_mao_SpawnTemplates + 4;
constexpr int32_t NetSpawner_mao_Spawned_Data = NetSpawner_mao_Spawned + 4;
// The flight's names of the same variables.
constexpr int32_t NetSpawner_mk_TargetWaypoint = NetSpawner_mo_NetWaypoint;
constexpr int32_t NetSpawner_mi_Launched = NetSpawner_mb_AutoSpawn;

// Function keys of its tracks.
constexpr uint32_t NetSpawner_C_Key_trk_Init = 0x010000A1u;            // entry 634
constexpr uint32_t NetSpawner_C_Key_trk_Place = 0x010000A2u;           // entry 635
constexpr uint32_t NetSpawner_C_Key_trk_Messages = 0x010000A3u;        // entry 636
constexpr uint32_t NetSpawner_C_Key_trk_Fly = 0x010000A4u;             // entry 637
constexpr uint32_t NetSpawner_C_Key_trk_Spawn = 0x320029C1u;           // entry 638
constexpr uint32_t NetSpawner_C_Key_trk_DestroySpawned = 0x32002EE0u;  // entry 639

int32_t NetSpawner_trk_Init();
int32_t NetSpawner_trk_Place();
int32_t NetSpawner_trk_Messages();
int32_t NetSpawner_trk_Fly();
int32_t NetSpawner_trk_Spawn();
int32_t NetSpawner_trk_DestroySpawned();

// Copies of the templates that have none yet, at the spawner, facing its way.
void NetSpawner_fn_SpawnCopies(OBJ_tdst_GameObject* spawner);
inline void NetSpawner_fn_CreateCopies(OBJ_tdst_GameObject* spawner) { NetSpawner_fn_SpawnCopies(spawner); }
// Raises the player's nearness level: 1 within 3 units, 0 from 10.
void NetSpawner_fn_SetPlayerNearness(OBJ_tdst_GameObject* spawner);
inline void NetSpawner_fn_SignalProximity(OBJ_tdst_GameObject* spawner) { NetSpawner_fn_SetPlayerNearness(spawner); }

extern const AI_tdst_ModelLayout NetSpawner_gst_Layout;
