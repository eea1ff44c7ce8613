/*
 * Maps the antagonist's script variables to fixed byte positions in one flat buffer per instance.
 * The tracks and procedures read and write these words through accessors such as Int, Float, Vec
 * and Obj, so an offset carries its type only in how it is used. A vector takes 12 bytes and the
 * other kinds 4, and two names must not overlap. The tracks share no other state: one track raises
 * a flag here and another sees it on a later run.
 */
#pragma once
// Byte offsets of the antagonist's variables (model key 0x6C0000D0). The
// offsets up to +672 are those of the variable set his data brings; the
// words from +676 on (the defeat track's own step, the watched positions,
// the taunt clock, the effect ramps) are ours, after them.
//
// A ramp is three floats: the current value, the change per second and the
// target (Oskarn_Ramp*).

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t Oskarn_C_ModelKey = 0x6C0000D0u;
// Bounds the index that Oskarn_fn_PlaceAtPoint accepts (0 to 2) and must match the room kept at
// Oskarn_mao_SpawnPoints.
constexpr int32_t Oskarn_C_SpawnPoints = 3;

// clang-format off
constexpr int32_t Oskarn_mi_HitCount = 0;
constexpr int32_t Oskarn_mv_Sight = 4;
constexpr int32_t Oskarn_mb_DroneCloseAttack = 20;
constexpr int32_t Oskarn_mb_DroneHitPlayer = 24;
constexpr int32_t Oskarn_mi_Status = 28;
constexpr int32_t Oskarn_mb_DroneHurt = 32;
constexpr int32_t Oskarn_mo_Drone = 36;
constexpr int32_t Oskarn_mb_PlayerLine = 56;
constexpr int32_t Oskarn_mb_LineOnNextHit = 60;
constexpr int32_t Oskarn_mb_FinalHit = 76;
constexpr int32_t Oskarn_mb_DroneSpecial = 80;
constexpr int32_t Oskarn_mv_Pos = 84;
constexpr int32_t Oskarn_mb_DroneKilled = 136;
constexpr int32_t Oskarn_mb_Reacting = 148;
// Step within the current state's track. The state tracks share this one word, so a change of
// state has to reset it or the next track starts midway.
constexpr int32_t Oskarn_mi_Phase = 156;
constexpr int32_t Oskarn_mb_CanReact = 160;
constexpr int32_t Oskarn_mb_Active = 164;
constexpr int32_t Oskarn_mi_SetupStep = 168;
// The first word comes before the elements, which lie at 180, 184 and 188; the next variable
// follows at 192.
constexpr int32_t Oskarn_mao_SpawnPoints = 176;  // object[3]
constexpr int32_t Oskarn_mo_DroneBone3 = 192;
constexpr int32_t Oskarn_mo_Fx1 = 212;
constexpr int32_t Oskarn_mo_Blade = 216;
constexpr int32_t Oskarn_mo_Bone3 = 220;
constexpr int32_t Oskarn_mi_State = 224;
constexpr int32_t Oskarn_mo_Fx2 = 236;
constexpr int32_t Oskarn_mb_Effect6 = 240;
constexpr int32_t Oskarn_mi_DronesSpawned = 244;
constexpr int32_t Oskarn_mo_PartnerBone30 = 248;
constexpr int32_t Oskarn_mo_Fx3 = 252;
constexpr int32_t Oskarn_mb_Effect12 = 264;
constexpr int32_t Oskarn_mk_Effect10Sound = 268;
constexpr int32_t Oskarn_mi_Effect1Phase = 272;
constexpr int32_t Oskarn_mo_Fx4 = 276;
constexpr int32_t Oskarn_mb_Effect3 = 280;
constexpr int32_t Oskarn_mo_Fx5 = 284;
constexpr int32_t Oskarn_mb_Effect2 = 288;
constexpr int32_t Oskarn_mb_Effect10 = 292;
constexpr int32_t Oskarn_mo_Bone50 = 300;
constexpr int32_t Oskarn_mv_Bone50Pos = 304;
constexpr int32_t Oskarn_mo_Fx6 = 316;
constexpr int32_t Oskarn_mi_Effect3Phase = 320;
constexpr int32_t Oskarn_mo_Fx7 = 324;
constexpr int32_t Oskarn_mb_Effect7 = 332;
constexpr int32_t Oskarn_mi_Effect11Phase = 344;
constexpr int32_t Oskarn_mo_SpawnPoint = 352;
constexpr int32_t Oskarn_mk_Effect9Sound = 368;
constexpr int32_t Oskarn_mi_Effect2Phase = 372;
constexpr int32_t Oskarn_mi_Effect6Phase = 380;
constexpr int32_t Oskarn_mo_Fx9 = 384;
constexpr int32_t Oskarn_mo_Weapon2 = 392;
constexpr int32_t Oskarn_mo_BladeBone = 396;
constexpr int32_t Oskarn_mo_DroneBone10 = 400;
constexpr int32_t Oskarn_mi_Effect4Phase = 412;
constexpr int32_t Oskarn_mo_Fx10 = 416;
constexpr int32_t Oskarn_mo_Fx11 = 420;
constexpr int32_t Oskarn_mk_Effect7Sound = 428;
constexpr int32_t Oskarn_mo_Partner = 432;
constexpr int32_t Oskarn_mb_Effect1 = 436;
constexpr int32_t Oskarn_mo_Fx12 = 448;
constexpr int32_t Oskarn_mo_DefeatTarget = 464;
constexpr int32_t Oskarn_mk_State4Sound = 468;
constexpr int32_t Oskarn_mb_Effect5 = 476;
constexpr int32_t Oskarn_mb_Effect4 = 480;
constexpr int32_t Oskarn_mi_Effect12Phase = 488;
constexpr int32_t Oskarn_mo_DroneWeaponBone30 = 496;
constexpr int32_t Oskarn_mf_BoneSpan = 516;
constexpr int32_t Oskarn_mf_Effect1Progress = 520;
constexpr int32_t Oskarn_mo_Glow1 = 532;
constexpr int32_t Oskarn_mi_Effect10Phase = 536;
constexpr int32_t Oskarn_mi_Effect7Phase = 548;
constexpr int32_t Oskarn_mb_Effect11 = 556;
constexpr int32_t Oskarn_mo_Player = 568;
constexpr int32_t Oskarn_mo_Weapon2Bone = 588;
constexpr int32_t Oskarn_mb_Effect9 = 608;
constexpr int32_t Oskarn_mo_DroneTemplate = 620;
constexpr int32_t Oskarn_mo_Shield = 632;
constexpr int32_t Oskarn_mo_Bone40 = 636;
constexpr int32_t Oskarn_mv_Bone40Pos = 640;
constexpr int32_t Oskarn_mi_Effect5Phase = 652;
constexpr int32_t Oskarn_mi_Effect9Phase = 668;
constexpr int32_t Oskarn_mo_Glow2 = 672;
// Ours.
constexpr int32_t Oskarn_mi_DefeatStep = 676;
// This and the three vectors after it are refreshed by Oskarn_trk_Frame. When the hero or the
// drone is missing, its pair keeps the last values stored.
constexpr int32_t Oskarn_mv_TargetPos = 680;
constexpr int32_t Oskarn_mv_TargetSight = 692;
constexpr int32_t Oskarn_mv_DronePos = 704;
constexpr int32_t Oskarn_mv_DroneSight = 716;
constexpr int32_t Oskarn_mf_PhaseTimer = 728;
constexpr int32_t Oskarn_mf_PhaseLimit = 732;
constexpr int32_t Oskarn_mf_TauntTime = 736;
constexpr int32_t Oskarn_mf_TauntInterval = 740;
constexpr int32_t Oskarn_mi_IntroDone = 744;
constexpr int32_t Oskarn_mo_EndNotify = 748;
constexpr int32_t Oskarn_mo_EndHideA = 752;
constexpr int32_t Oskarn_mo_EndHideB = 756;
// Written as a pair with Oskarn_mb_Guarded: Oskarn_fn_SetStateFlagsA and Oskarn_fn_SetStateFlagsB
// set one and clear the other.
constexpr int32_t Oskarn_mb_Exposed = 760;
constexpr int32_t Oskarn_mb_Guarded = 764;
// Four ramps of 12 bytes fill 768 to 815, so the progress rate can start at 816. Another ramp
// would shift every offset after it.
constexpr int32_t Oskarn_mf_Effect1Ramps = 768;   // parameters 0, 3, 10, 4
constexpr int32_t Oskarn_mf_Effect1ProgressRate = 816;
constexpr int32_t Oskarn_mf_Effect1ProgressTarget = 820;
constexpr int32_t Oskarn_mf_Effect1Time = 824;
constexpr int32_t Oskarn_mf_Effect2Ramps = 828;   // parameters 0, 3, 10, colour items 1 and 0
constexpr int32_t Oskarn_mf_Effect2Time = 888;
constexpr int32_t Oskarn_mf_Effect6Ramp = 892;    // colour item 0
constexpr int32_t Oskarn_mf_Effect12Ramps = 904;  // parameters 0, 3, 10, colour item 1
constexpr int32_t Oskarn_mf_Effect12Time = 952;
// The last word starts at 952 and takes 4 bytes, which gives 956. A variable added at the end must
// raise this too.
constexpr uint32_t Oskarn_C_VarBufferSize = 956;
// clang-format on

constexpr int32_t Oskarn_C_RampBytes = 12;
// Ramp r of a block of ramps: its value, rate and target words.
constexpr int32_t Oskarn_RampValue(int32_t block, int32_t r) { return block + Oskarn_C_RampBytes * r; }
// For example, the rate of ramp 2 in the block at 768 is 768 + 24 + 4 = 796. The index is not
// checked against the length of the block.
constexpr int32_t Oskarn_RampRate(int32_t block, int32_t r) { return block + Oskarn_C_RampBytes * r + 4; }
constexpr int32_t Oskarn_RampTarget(int32_t block, int32_t r) { return block + Oskarn_C_RampBytes * r + 8; }
// Element i of the spawn points.
constexpr int32_t Oskarn_SpawnPoint(int32_t i) { return Oskarn_mao_SpawnPoints + 4 + 4 * i; }

extern const AI_tdst_ModelLayout Oskarn_gst_Layout;
