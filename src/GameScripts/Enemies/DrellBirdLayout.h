/*
 * Fixes where each DrellBird variable lies in the bird's variable buffer and names the keys of its
 * model and track functions. The flight code passes these offsets to typed accessors such as Int,
 * Float, Vec and Ref, so the prefix of a name tells which accessor fits. The layout table
 * registers the same offsets with their types. Because other objects read some of these places
 * directly, a variable must not be moved, and the gaps between some offsets must not be closed up.
 */
#pragma once
// Byte offsets of the DrellBird's variables, its model and function keys.
// The bird's spawner, the zones that hold it and the director read several
// of them (+0x34, +0x48, +0x4c, +0xb0, +0xec, +0x184, +0x194), so the places
// are fixed. Some variables carry a second name in the code that calls
// them; the name kept here is given first:
//   mf_IdleDuration = mf_RestTime, mv_PreviousVelocity = mv_PrevVelocity,
//   mi_PerchActionB = mi_PerchAction, mo_Spawner = mk_Handler,
//   mf_IdleStartTime = mf_StateStart, mf_SlowStartTime = mf_HitTime,
//   mo_SpawnWaypoint = mk_Waypoint, mf_ArrivalTime = mf_PhaseTime,
//   mf_BankAngle = mf_Bank, mi_HurtMode = mi_Status,
//   mi_PerchCount = mi_RepeatCount, mf_FallStartTime = mf_DeathTime,
//   mo_Network = mk_Network, mo_ParryEffect = mk_RepulseEffect,
//   mo_Pelvis = mk_EffectObject, mo_AttackAnchor = mk_PathObject.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t DrellBird_C_ModelKey = 0x33000908u;
// The model of the objects that hold birds and let them go (fn_ReleaseBird).
constexpr uint32_t DrellBird_C_HandlerModelKey = 0x6c00016du;

// The slot counts also fix the room the arrays take below, so raising one would run into the
// variable that follows the array.
constexpr int32_t DrellBird_C_WoundSlots = 6;
constexpr int32_t DrellBird_C_HitSlots = 3;

// clang-format off
constexpr int32_t DrellBird_maf_WoundTimes = 0;          // float[6]
// An array starts with one 4-byte word and its elements follow. Here they fill 4 to 27, six of 4
// bytes, and the next variable begins at 28.
constexpr int32_t DrellBird_maf_WoundTimes_Data = 4;
constexpr int32_t DrellBird_mf_IdleDuration = 28;
constexpr int32_t DrellBird_mf_HoverTime = 32;
// A vector takes 12 bytes, three floats, so this one covers 36 to 47.
constexpr int32_t DrellBird_mv_PreviousVelocity = 36;
constexpr int32_t DrellBird_mi_PerchActionB = 48;
// This is +0x34 in the list above; the others there are mi_State (+0x48), mf_Life (+0x4c),
// mi_HurtMode (+0xb0), mi_PerchSide (+0xec), mb_DescentOnDeath (+0x184) and mo_AttackAnchor
// (+0x194).
constexpr int32_t DrellBird_mo_Spawner = 52;
constexpr int32_t DrellBird_mo_Anchor = 56;
constexpr int32_t DrellBird_mi_PerchActionC = 60;
constexpr int32_t DrellBird_mf_IdleStartTime = 64;
constexpr int32_t DrellBird_mf_SlowStartTime = 68;
constexpr int32_t DrellBird_mi_State = 72;
constexpr int32_t DrellBird_mf_Life = 76;
constexpr int32_t DrellBird_mf_Duration = 80;
// Despite the name it changes during patrol: each leg stores the newly drawn waypoint here and
// draws the next one from it.
constexpr int32_t DrellBird_mo_SpawnWaypoint = 84;
constexpr int32_t DrellBird_mf_AttackInterval = 88;
constexpr int32_t DrellBird_mf_HeightOffset = 92;
constexpr int32_t DrellBird_mv_Velocity = 96;
constexpr int32_t DrellBird_mf_ChargeSpeed = 108;
constexpr int32_t DrellBird_mi_PerchActionA = 112;
constexpr int32_t DrellBird_mi_Arrived = 116;
constexpr int32_t DrellBird_mai_WoundStates = 120;       // int[6]
// Elements run from 124 to 147, right up to mf_TimeFactor at 148.
constexpr int32_t DrellBird_mai_WoundStates_Data = 124;
constexpr int32_t DrellBird_mf_TimeFactor = 148;
// Stamped by both approach and chase, and paired with mf_Duration.
constexpr int32_t DrellBird_mf_ApproachStart = 152;
constexpr int32_t DrellBird_mf_ArrivalTime = 156;
constexpr int32_t DrellBird_mv_Target = 160;
constexpr int32_t DrellBird_mf_BankAngle = 172;
constexpr int32_t DrellBird_mi_HurtMode = 176;
// A finer step within mi_State. The flight code writes the pair together, with the state as the
// hundreds: 2 with 200, 3 with 300 or 302.
constexpr int32_t DrellBird_mi_StateCode = 180;
constexpr int32_t DrellBird_mi_RetrieveRequested = 184;
constexpr int32_t DrellBird_mf_RestMin = 188;
constexpr int32_t DrellBird_mf_RestMax = 192;
constexpr int32_t DrellBird_mf_MinSpeed = 196;
constexpr int32_t DrellBird_mf_MaxSpeed = 200;
constexpr int32_t DrellBird_mo_RemainsTemplate = 204;
constexpr int32_t DrellBird_mf_SteerMaxSpeed = 208;
// Zero or less turns slowing off in vSteer, which then holds the full maximum speed as its cap.
constexpr int32_t DrellBird_mf_SteerSlowDistance = 212;
constexpr int32_t DrellBird_mf_SteerMinSpeed = 216;
constexpr int32_t DrellBird_mi_Alerted = 220;
constexpr int32_t DrellBird_mf_PatrolStart = 224;
constexpr int32_t DrellBird_mf_LifeMax = 228;
constexpr int32_t DrellBird_mi_PerchCount = 232;
constexpr int32_t DrellBird_mi_PerchSide = 236;
// Eased from frame to frame towards a value between 10 and 30, so it has to persist between calls.
constexpr int32_t DrellBird_mf_FlapFrequency = 240;
constexpr int32_t DrellBird_mi_HitCount = 244;
constexpr int32_t DrellBird_mao_HitObjects = 252;        // object[3]
// Three elements from 256 to 267, followed directly by mi_Flags at 268.
constexpr int32_t DrellBird_mao_HitObjects_Data = 256;
constexpr int32_t DrellBird_mi_Flags = 268;
constexpr int32_t DrellBird_mf_FallStartTime = 272;
constexpr int32_t DrellBird_mf_HoverDuration = 276;
constexpr int32_t DrellBird_mo_Network = 284;
constexpr int32_t DrellBird_mo_HitEffect = 292;
constexpr int32_t DrellBird_mo_ParryEffect = 300;
constexpr int32_t DrellBird_mf_MinHurtPause = 304;
constexpr int32_t DrellBird_mo_PerchNeighbour = 308;
// Steering measures from this stored position, while the distance procedures ask the object
// itself, so it must be kept current for steering to aim correctly.
constexpr int32_t DrellBird_mv_Position = 312;
constexpr int32_t DrellBird_mf_MaxHurtPause = 324;
constexpr int32_t DrellBird_mb_Registered = 328;
constexpr int32_t DrellBird_mv_Sight = 348;
constexpr int32_t DrellBird_mo_Pelvis = 360;
// Nonzero makes LeavePerchCheck send the bird off its perch.
constexpr int32_t DrellBird_mb_InActorManager = 376;
constexpr int32_t DrellBird_mi_HitValue = 384;
constexpr int32_t DrellBird_mb_DescentOnDeath = 388;
constexpr int32_t DrellBird_mo_AttackAnchor = 404;
constexpr int32_t DrellBird_mo_Bone30 = 412;
// The end of the last variable, 412 + 4. Anything added after it needs a larger size.
constexpr uint32_t DrellBird_C_VarBufferSize = 416;
// clang-format on

// Bits of mi_Flags.
constexpr int32_t DrellBird_C_FlagSlowed = 2;
// This is the sign bit, hence the cast. Once it is set mi_Flags is negative, so test flags with a
// mask and not with a comparison against zero.
constexpr int32_t DrellBird_C_FlagSetUp = int32_t(0x80000000u);

// Track functions by key (key-table entries 531-563).
// clang-format off
constexpr uint32_t DrellBird_C_Key_trk_Init = 0x33000905u;              // 531
// The keys do not rise steadily with the entry numbers, so neither can be worked out from the
// other.
constexpr uint32_t DrellBird_C_Key_trk_Register = 0x33000906u;          // 532
constexpr uint32_t DrellBird_C_Key_trk_Unregister = 0x3300090au;        // 533
constexpr uint32_t DrellBird_C_Key_trk_Patrol = 0x0a0005a3u;            // 534
constexpr uint32_t DrellBird_C_Key_trk_PerchIdle = 0x0a0005a4u;         // 535
constexpr uint32_t DrellBird_C_Key_trk_Frame = 0x0a0005a8u;             // 536
constexpr uint32_t DrellBird_C_Key_trk_Fall = 0x0a0005aeu;              // 537
constexpr uint32_t DrellBird_C_Key_trk_Dying = 0x0a0005b7u;             // 538
constexpr uint32_t DrellBird_C_Key_trk_Messages = 0x0a0005b9u;          // 539
constexpr uint32_t DrellBird_C_Key_trk_Chase = 0x3300091cu;             // 540
constexpr uint32_t DrellBird_C_Key_trk_Charge = 0x3300091eu;            // 541
constexpr uint32_t DrellBird_C_Key_trk_Approach = 0x3300092au;          // 542
constexpr uint32_t DrellBird_C_Key_trk_Destroy = 0x0a000652u;           // 543
constexpr uint32_t DrellBird_C_Key_trk_PerchWait = 0x6c000226u;         // 544
constexpr uint32_t DrellBird_C_Key_trk_Nothing = 0x330051d1u;           // 545
constexpr uint32_t DrellBird_C_Key_trk_Strike = 0x6c000184u;            // 546
constexpr uint32_t DrellBird_C_Key_trk_FacePlayer = 0x6c000186u;        // 547
constexpr uint32_t DrellBird_C_Key_trk_HurtEnd = 0x6c000196u;           // 548
constexpr uint32_t DrellBird_C_Key_trk_Recover = 0x6c0001b3u;           // 549
constexpr uint32_t DrellBird_C_Key_trk_Stunned = 0x6c0001b6u;           // 550
constexpr uint32_t DrellBird_C_Key_trk_DieAtAnimEnd = 0x6c0001b8u;      // 551
constexpr uint32_t DrellBird_C_Key_trk_RecoverAtAnimEnd = 0x6c0001beu;  // 552
constexpr uint32_t DrellBird_C_Key_trk_Repulsed = 0x6c0001c1u;          // 553
// A separate key from DieAtAnimEnd, with its own table entry, so the two are not interchangeable.
constexpr uint32_t DrellBird_C_Key_trk_DieAtAnimEnd2 = 0x6c0001c7u;     // 554
constexpr uint32_t DrellBird_C_Key_trk_AttackEnd = 0x6c0001cdu;         // 555
constexpr uint32_t DrellBird_C_Key_trk_Fading = 0x6c000220u;            // 556
constexpr uint32_t DrellBird_C_Key_trk_LeaveRemains = 0x6c0002ccu;      // 557
constexpr uint32_t DrellBird_C_Key_trk_CloseAttack = 0x6c00031eu;       // 558
constexpr uint32_t DrellBird_C_Key_trk_FollowPlayer = 0x6c000320u;      // 559
constexpr uint32_t DrellBird_C_Key_trk_PerchLook = 0x6c000351u;         // 560
constexpr uint32_t DrellBird_C_Key_trk_PerchNudge = 0x6c000353u;        // 561
constexpr uint32_t DrellBird_C_Key_trk_PerchRepeat = 0x6c000355u;       // 562
constexpr uint32_t DrellBird_C_Key_trk_PerchTurn = 0x6c00038cu;         // 563
// clang-format on

extern const AI_tdst_ModelLayout DrellBird_gst_Layout;
