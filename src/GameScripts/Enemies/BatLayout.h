#pragma once
// Byte offsets of the bat's variables. The flock manager reads and writes a
// few of them on its members (the wake flag, the state, the swarm values);
// arrays: element i lies after the array's dimension word.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr int32_t Bat_C_HitSlots = 3;
// Waypoints a flight path holds.
constexpr int32_t Bat_C_PathSlots = 16;

// clang-format off
constexpr int32_t Bat_mf_WanderDuration = 0;     // also the flight time of a path flight
constexpr int32_t Bat_mi_PathIndex = 4;
constexpr int32_t Bat_mv_PreviousDirection = 8;
constexpr int32_t Bat_mo_Owner = 20;             // told with 2/525 when the bat vanishes
constexpr int32_t Bat_mf_WanderStartTime = 24;
constexpr int32_t Bat_mf_SlowStartTime = 28;
constexpr int32_t Bat_mi_State = 32;
constexpr int32_t Bat_mi_ActivationValue = 36;
constexpr int32_t Bat_mf_Life = 40;
constexpr int32_t Bat_mo_Waypoint = 44;
constexpr int32_t Bat_mf_AttackInterval = 48;    // rest before the next swoop
constexpr int32_t Bat_mf_HeightOffset = 52;
constexpr int32_t Bat_mv_Direction = 56;         // the velocity being built during a frame
constexpr int32_t Bat_mf_Speed = 68;             // swoop speed
constexpr int32_t Bat_mf_SeparationRadius = 72;
constexpr int32_t Bat_mf_TimeFactor = 76;
constexpr int32_t Bat_mb_Start = 80;
constexpr int32_t Bat_mf_ArrivalTime = 84;
constexpr int32_t Bat_mv_Target = 88;
constexpr int32_t Bat_mf_BankAngle = 100;
constexpr int32_t Bat_mi_StateCode = 104;
constexpr int32_t Bat_mf_MinSpeed = 108;
constexpr int32_t Bat_mk_HitList = 112;          // object[3]
constexpr int32_t Bat_mi_HitCount = 128;
constexpr int32_t Bat_mi_Damage = 132;
constexpr int32_t Bat_mi_IsCombatActor = 136;
constexpr int32_t Bat_mb_Awake = 152;
constexpr int32_t Bat_mf_MaxSpeed = 156;
constexpr int32_t Bat_mi_SwarmMemberFlags = 160; // value 2: left out of the swarm's counts
constexpr int32_t Bat_mf_StateTime = 164;
constexpr int32_t Bat_mf_WingFrequency = 180;
constexpr int32_t Bat_mi_Flags = 184;
constexpr int32_t Bat_mf_EndTime = 188;          // vanishing, fall or death time
constexpr int32_t Bat_mf_HoverDuration = 192;
constexpr int32_t Bat_mf_LastAttackTime = 196;
constexpr int32_t Bat_mo_Network = 200;          // a network's engine address
constexpr int32_t Bat_mo_Flock = 204;
constexpr int32_t Bat_mv_Position = 208;
constexpr int32_t Bat_mb_Swarm = 224;
constexpr int32_t Bat_mf_ActivationRadius = 228;
constexpr int32_t Bat_mf_MinFollowSpeed = 232;
constexpr int32_t Bat_mf_MaxFollowSpeed = 236;
constexpr int32_t Bat_mv_Sight = 240;
constexpr int32_t Bat_mf_CruiseSpeed = 256;
constexpr int32_t Bat_mf_BrakeRadius = 260;
constexpr int32_t Bat_mf_StartTime = 264;
constexpr int32_t Bat_mi_ActivationSource = 272;
constexpr int32_t Bat_mf_MinCruiseSpeed = 280;
constexpr int32_t Bat_mf_MaxLeaderSpeed = 284;
constexpr int32_t Bat_mk_Path = 288;             // object[16]
constexpr uint32_t Bat_C_VarBufferSize = 356;
// clang-format on

// The flock's swarm attack steers its members through their separation
// radius and speed bounds.
constexpr int32_t Bat_mf_SwarmRadius = Bat_mf_SeparationRadius;
constexpr int32_t Bat_mf_SwarmSpread = Bat_mf_MinSpeed;
constexpr int32_t Bat_mf_SwarmParam = Bat_mf_MaxSpeed;
constexpr int32_t Bat_mk_HitList_Data = Bat_mk_HitList + 4;
constexpr int32_t Bat_mk_Path_Data = Bat_mk_Path + 4;

// States and their codes.
constexpr int32_t Bat_C_StateNew = 0;
constexpr int32_t Bat_C_StateFlock = 2;
constexpr int32_t Bat_C_StateDead = 4;
constexpr int32_t Bat_C_StateSwarm = 5;
constexpr int32_t Bat_C_StateGone = 6;
constexpr int32_t Bat_C_StateLeaving = 7;
constexpr int32_t Bat_C_StateFrozen = 20;

// mi_Flags.
constexpr int32_t Bat_C_FlagLeaving = 1;
constexpr int32_t Bat_C_FlagSlowed = 2;
constexpr uint32_t Bat_C_FlagSetUp = 0x80000000u;

extern const AI_tdst_ModelLayout Bat_gst_Layout;
