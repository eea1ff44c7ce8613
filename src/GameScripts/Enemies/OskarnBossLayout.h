/*
 * Fixes where each piece of the drone's state sits in one untyped block of bytes, and names the
 * keys the drone's code refers to. The layout table pairs an offset with a name, a type and
 * sometimes a start value, while the drone's methods use the same constants through typed
 * accessors such as Int, Float, Vec and Elem. An offset carries no type, so the constant, its
 * table row and the accessor used on it have to agree. Moving a variable means checking its
 * neighbours by hand, because nothing here tests for overlap.
 */
#pragma once
// The boss drone's variable layout (byte offsets of its variable block),
// its model, track and object keys.
//
// Offsets other models read stay where the data puts them: the status at
// +88, the "targeted by the player" flag at +108, the second blade at
// +1288, the master at +1296. The path's points live past the fixed block
// (the array needs its dimension word before its first element).

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t Oskarn_Boss_C_Key_Model = 0x7000046au;

// Track functions, by key-table entry.
constexpr uint32_t Oskarn_Boss_C_Key_trk_Messages = 0x70000457u;      // 474
constexpr uint32_t Oskarn_Boss_C_Key_trk_Init = 0x7000045au;          // 475
constexpr uint32_t Oskarn_Boss_C_Key_trk_Register = 0x7000045bu;      // 476
constexpr uint32_t Oskarn_Boss_C_Key_trk_Remove = 0x7000045cu;        // 477
constexpr uint32_t Oskarn_Boss_C_Key_trk_Wait = 0x7000045du;          // 478
constexpr uint32_t Oskarn_Boss_C_Key_trk_CloseAttack = 0x7000045eu;   // 479
constexpr uint32_t Oskarn_Boss_C_Key_trk_ActionChain = 0x7000045fu;   // 480
constexpr uint32_t Oskarn_Boss_C_Key_trk_Dodge = 0x70000460u;         // 481
constexpr uint32_t Oskarn_Boss_C_Key_trk_Death = 0x70000461u;         // 482
constexpr uint32_t Oskarn_Boss_C_Key_trk_NavToTarget = 0x70000462u;   // 483
constexpr uint32_t Oskarn_Boss_C_Key_trk_IdleStatus = 0x70000463u;    // 484
constexpr uint32_t Oskarn_Boss_C_Key_trk_Sidestep = 0x70000464u;      // 485
constexpr uint32_t Oskarn_Boss_C_Key_trk_Counter = 0x70000465u;       // 486
constexpr uint32_t Oskarn_Boss_C_Key_trk_Guard = 0x70000466u;         // 487
// The keys are not evenly spaced although the entry numbers are: entry 487 is 0x70000466 and entry
// 488 is 0x7000046c. A key can't be worked out from its entry number.
constexpr uint32_t Oskarn_Boss_C_Key_trk_HitReaction = 0x7000046cu;   // 488
constexpr uint32_t Oskarn_Boss_C_Key_trk_Behaviour = 0x7000046eu;     // 489
constexpr uint32_t Oskarn_Boss_C_Key_trk_Strafe = 0x70000486u;        // 490
constexpr uint32_t Oskarn_Boss_C_Key_trk_Perception = 0x7000048au;    // 491
constexpr uint32_t Oskarn_Boss_C_Key_trk_Reposition = 0x70000531u;    // 492
constexpr uint32_t Oskarn_Boss_C_Key_trk_DodgeFollow = 0x700005b8u;   // 493
constexpr uint32_t Oskarn_Boss_C_Key_trk_Recoil = 0x700006b0u;        // 494
constexpr uint32_t Oskarn_Boss_C_Key_trk_Setup = 0x70001376u;         // 495
constexpr uint32_t Oskarn_Boss_C_Key_trk_Idle = 0x70001379u;          // 496
constexpr uint32_t Oskarn_Boss_C_Key_trk_Parry = 0x7000137au;         // 497
constexpr uint32_t Oskarn_Boss_C_Key_trk_Stagger = 0x700013aeu;       // 498

// Objects and models the drone names.
constexpr uint32_t Oskarn_Boss_C_Obj_ActorDirector = 0x08002717u;
constexpr uint32_t Oskarn_Boss_C_Obj_ActorManager = 0x080003b6u;
constexpr uint32_t Oskarn_Boss_C_Obj_VcrManager = 0x0a000411u;
constexpr uint32_t Oskarn_Boss_C_Obj_Blade = 0x6c0003f6u;
constexpr uint32_t Oskarn_Boss_C_Obj_SecondBlade = 0x1a0030d1u;
constexpr uint32_t Oskarn_Boss_C_Model_Player = 0xcc000230u;

constexpr int32_t Oskarn_Boss_mb_AttackWindow = 0;
constexpr int32_t Oskarn_Boss_mi_CounterChance = 4;
constexpr int32_t Oskarn_Boss_mb_PathActive = 8;
constexpr int32_t Oskarn_Boss_mf_WaypointDist2 = 12;
constexpr int32_t Oskarn_Boss_ms_Event = 16;  // 52 bytes
// The message before it takes 52 bytes, so 16 + 52 = 68; a vector takes 12, which puts the next
// variable at 80.
constexpr int32_t Oskarn_Boss_mv_Sight = 68;
constexpr int32_t Oskarn_Boss_mi_ReactionTime = 80;
constexpr int32_t Oskarn_Boss_mi_ActionKind = 88;
// The offsets leave gaps: mi_ActionKind ends at 92 and this one starts at 96. Don't derive an
// offset from the one before it by size alone.
constexpr int32_t Oskarn_Boss_mi_DodgeChance = 96;
constexpr int32_t Oskarn_Boss_mi_Behaviour = 100;
constexpr int32_t Oskarn_Boss_mf_WaitDelay = 104;
constexpr int32_t Oskarn_Boss_mb_IsPlayerTarget = 108;
constexpr int32_t Oskarn_Boss_mi_DodgeCount = 112;
constexpr int32_t Oskarn_Boss_mi_ParryChance = 116;
constexpr int32_t Oskarn_Boss_mi_PlayerStrength = 120;
// Holds the answer of the last path search: a waypoint count when 1 or more, -100 when no way was
// found, and another value below 1 when there is nothing to walk.
constexpr int32_t Oskarn_Boss_mi_PathResult = 128;
constexpr int32_t Oskarn_Boss_mv_TargetPrevSight = 132;
constexpr int32_t Oskarn_Boss_mf_StaggerWait = 144;
constexpr int32_t Oskarn_Boss_mf_StaggerStart = 148;
constexpr int32_t Oskarn_Boss_mi_GuardDodgeCount = 152;
constexpr int32_t Oskarn_Boss_mb_PlayerGuarding = 156;
constexpr int32_t Oskarn_Boss_mb_ReactionsEnabled = 160;
constexpr int32_t Oskarn_Boss_mf_FreeDirTime = 164;
constexpr int32_t Oskarn_Boss_mv_MoveDir = 168;
constexpr int32_t Oskarn_Boss_mf_TimeMark = 184;
// Starts at -1; after a search it is set to the last waypoint, and the walk counts it down to 0,
// the target's end of the path.
constexpr int32_t Oskarn_Boss_mi_WaypointIndex = 192;
constexpr int32_t Oskarn_Boss_mi_ReactionsInWindow = 200;
constexpr int32_t Oskarn_Boss_mi_SpawnIndex = 204;
constexpr int32_t Oskarn_Boss_mb_ReactionUsed = 208;
constexpr int32_t Oskarn_Boss_mb_PlayerAttacking = 212;
constexpr int32_t Oskarn_Boss_mv_Destination = 216;
constexpr int32_t Oskarn_Boss_mb_HitThisFrame = 228;
constexpr int32_t Oskarn_Boss_ms_Order = 232;  // 52 bytes
constexpr int32_t Oskarn_Boss_mf_GuardSince = 284;
constexpr int32_t Oskarn_Boss_mi_GuardParryCount = 288;
constexpr int32_t Oskarn_Boss_mv_TargetSight = 292;
constexpr int32_t Oskarn_Boss_mv_TargetPos = 304;
constexpr int32_t Oskarn_Boss_mv_Pos = 316;
constexpr int32_t Oskarn_Boss_mi_GuardParryChance = 328;
constexpr int32_t Oskarn_Boss_mb_Event = 332;
constexpr int32_t Oskarn_Boss_mb_Order = 336;
constexpr int32_t Oskarn_Boss_mi_FreeDirections = 348;
constexpr int32_t Oskarn_Boss_mai_PathKeep = 352;  // int[50]
// First element, 4 bytes past the dimension word at 352. Fifty ints take 200 bytes and end at 556,
// where mi_PlayerAttackClass begins, so there is no room to grow.
constexpr int32_t Oskarn_Boss_mai_PathKeep_Data = 356;
constexpr int32_t Oskarn_Boss_mi_PlayerAttackClass = 556;
constexpr int32_t Oskarn_Boss_mi_ParryCount = 560;
constexpr int32_t Oskarn_Boss_mb_ParryNext = 564;
// Bits, not a number: the navigation code sets 1, 2 and 4 here to choose how the drone moves on
// its next step.
constexpr int32_t Oskarn_Boss_mi_PathFlags = 580;
constexpr int32_t Oskarn_Boss_mv_TargetMotion = 584;
constexpr int32_t Oskarn_Boss_mv_TargetPrevPos = 596;
constexpr int32_t Oskarn_Boss_mi_CounterCount = 612;
constexpr int32_t Oskarn_Boss_mi_AttackAction = 616;
constexpr int32_t Oskarn_Boss_mb_PlayerDead = 620;
constexpr int32_t Oskarn_Boss_mi_GuardDodgeChance = 1232;
constexpr int32_t Oskarn_Boss_mv_NavDestination = 1236;
constexpr int32_t Oskarn_Boss_mi_ActionPhase = 1248;
constexpr int32_t Oskarn_Boss_mo_Bone3 = 1256;
constexpr int32_t Oskarn_Boss_mo_Weapon = 1260;
constexpr int32_t Oskarn_Boss_mi_GuardStep = 1264;
constexpr int32_t Oskarn_Boss_mi_CounterStep = 1272;
constexpr int32_t Oskarn_Boss_mi_CounterMissStep = 1280;
constexpr int32_t Oskarn_Boss_mo_WeaponBone = 1284;
constexpr int32_t Oskarn_Boss_mo_Weapon2 = 1288;
constexpr int32_t Oskarn_Boss_mo_Master = 1296;
constexpr int32_t Oskarn_Boss_mi_DodgeStep = 1300;
constexpr int32_t Oskarn_Boss_mb_StartAtOnce = 1316;
constexpr int32_t Oskarn_Boss_mo_Target = 1324;
constexpr int32_t Oskarn_Boss_mo_CombatManager = 1328;
constexpr int32_t Oskarn_Boss_mo_Weapon2Bone = 1336;
constexpr int32_t Oskarn_Boss_mav_Path = 1340;  // vector[50]
// Fifty vectors of 12 bytes run from 1344 to 1944, where mi_HitPoints begins; element i is at 1344
// + 12 * i, so element 2 is at 1368.
constexpr int32_t Oskarn_Boss_mav_Path_Data = 1344;
// The hit points, the hurt reaction and the stun of the attack reaction.
constexpr int32_t Oskarn_Boss_mi_HitPoints = 1944;
constexpr int32_t Oskarn_Boss_mi_HitPointsInit = 1948;
constexpr int32_t Oskarn_Boss_mi_SecondCount = 1952;
constexpr int32_t Oskarn_Boss_mi_SecondCountInit = 1956;
constexpr int32_t Oskarn_Boss_mi_HitAction = 1960;
constexpr int32_t Oskarn_Boss_mi_ReactsToAttacks = 1964;
constexpr int32_t Oskarn_Boss_mi_Staggered = 1968;
constexpr int32_t Oskarn_Boss_mf_ReactTime = 1972;
constexpr int32_t Oskarn_Boss_mf_StunTime = 1976;
constexpr int32_t Oskarn_Boss_mf_StunStep = 1980;
constexpr int32_t Oskarn_Boss_mf_TauntStunStep = 1984;
constexpr int32_t Oskarn_Boss_mf_StunAccum = 1988;
constexpr int32_t Oskarn_Boss_mi_CreatorParam = 1992;
constexpr int32_t Oskarn_Boss_mi_ReactToRequest = 1996;
constexpr int32_t Oskarn_Boss_mo_AttachedObject = 2000;
// The former value of the grid cell under the drone while its search marks it.
constexpr int32_t Oskarn_Boss_mi_OwnCellValue = 2004;
// End of the last variable, 2004 + 4. A variable added after it has to raise this, or it would lie
// outside the block.
constexpr uint32_t Oskarn_Boss_C_VarBufferSize = 2008;

// Serves both path arrays. A larger value needs the offsets behind them moved as well: with 60,
// the keep flags would run from 356 to 596 and cover mi_PlayerAttackClass, mi_PathFlags and
// others.
constexpr int32_t Oskarn_Boss_C_PathSize = 50;

extern const AI_tdst_ModelLayout Oskarn_Boss_gst_Layout;
