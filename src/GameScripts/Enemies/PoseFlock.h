#pragma once
// The pose-entry bat swarm: one flock object draws up to 15 bats as the
// entries of its own ScriptedPose modifier (no game object per bat). Each
// bat is a position and a velocity in the flock's variables; the flock
// generates them under a ceiling or in its volume, swarms them around the
// player when he comes near, bites him, is driven off by his swings, loses
// a bat to each blow of his blade, and sends the rest away toward the
// camera, where they leave the top of the screen. The number of bats taken
// is kept in the factory data across world loads. Procedures take the
// flock object first; main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

constexpr int32_t PoseFlock_C_Entries = 15;
constexpr int32_t PoseFlock_C_PoseObjects = 5;

// clang-format off
constexpr int32_t PoseFlock_mi_Status = 0;           // also the swarm's activity: 0 once it ended
constexpr int32_t PoseFlock_mf_LastKillTime = 4;
constexpr int32_t PoseFlock_mi_LeaderIndex = 8;
constexpr int32_t PoseFlock_mf_LastBiteTime = 12;
constexpr int32_t PoseFlock_mi_Mode = 16;            // 1 leaving, 2 finished, else swarming
constexpr int32_t PoseFlock_mi_GeneratedCount = 20;
constexpr int32_t PoseFlock_mi_SwarmResult = 24;     // 0 running, 1 stopped, 2 every bat killed
constexpr int32_t PoseFlock_mi_SwingCount = 28;
constexpr int32_t PoseFlock_mf_SpeedFactor = 32;
constexpr int32_t PoseFlock_mav_Positions = 36;      // vector[15], elements from +40
constexpr int32_t PoseFlock_mf_BiteInterval = 220;
constexpr int32_t PoseFlock_mi_RemovedCount = 224;   // bats taken (killed), saved
constexpr int32_t PoseFlock_mi_Count = 228;
constexpr int32_t PoseFlock_mi_UpdateIndex = 232;
constexpr int32_t PoseFlock_mi_WantedCount = 236;    // bats of the current wave
constexpr int32_t PoseFlock_mi_SwingActive = 240;
constexpr int32_t PoseFlock_mf_MinSpeed = 244;       // also the swarm's spread
constexpr int32_t PoseFlock_mf_TriggerTime = 248;
constexpr int32_t PoseFlock_mf_MaxSpeed = 252;       // also the swarm's third value
constexpr int32_t PoseFlock_mf_SeparationRadiusSq = 256; // also the swarm's radius
constexpr int32_t PoseFlock_mav_Velocities = 260;    // vector[15], elements from +264
constexpr int32_t PoseFlock_mi_Flags = 444;
constexpr int32_t PoseFlock_mo_SpawnVolume = 448;
constexpr int32_t PoseFlock_mf_TriggerRadiusSq = 452;
constexpr int32_t PoseFlock_mv_LeaveOffset = 456;
constexpr int32_t PoseFlock_mf_CruiseSpeed = 468;
constexpr int32_t PoseFlock_mf_BrakeRadius = 472;
constexpr int32_t PoseFlock_mb_TriggerNow = 476;
constexpr int32_t PoseFlock_mk_SaveKey = 480;        // -1 none
constexpr int32_t PoseFlock_mf_SteerLimit = 484;
constexpr int32_t PoseFlock_mi_TotalBats = 488;
constexpr int32_t PoseFlock_mf_MinCruiseSpeed = 492;
constexpr int32_t PoseFlock_mi_WaveSize = 496;
constexpr int32_t PoseFlock_mao_PoseObjects = 500;   // object[5], elements from +504
constexpr int32_t PoseFlock_mf_SwingTime = 524;
constexpr int32_t PoseFlock_mf_ModeTime = 528;
constexpr int32_t PoseFlock_mi_SwarmFlags = 532;     // flag 1 driven off, flag 2 on the player
constexpr int32_t PoseFlock_mi_PlacementMode = 536;  // 0 ceiling, 1 in the volume
constexpr int32_t PoseFlock_mk_EffectA = 540;
constexpr int32_t PoseFlock_mk_EffectB = 544;
constexpr int32_t PoseFlock_mk_EffectC = 548;
constexpr uint32_t PoseFlock_C_VarBufferSize = 552;
// clang-format on
constexpr int32_t PoseFlock_mav_Positions_Data = PoseFlock_mav_Positions + 4;
constexpr int32_t PoseFlock_mav_Velocities_Data = PoseFlock_mav_Velocities + 4;
constexpr int32_t PoseFlock_mao_PoseObjects_Data = PoseFlock_mao_PoseObjects + 4;
// The swarm's names of the same variables.
constexpr int32_t PoseFlock_mi_SwarmActive = PoseFlock_mi_Status;
constexpr int32_t PoseFlock_mi_Killed = PoseFlock_mi_RemovedCount;
constexpr int32_t PoseFlock_mi_ToGenerate = PoseFlock_mi_WantedCount;
constexpr int32_t PoseFlock_mf_SwarmRadius = PoseFlock_mf_SeparationRadiusSq;
constexpr int32_t PoseFlock_mf_SwarmSpread = PoseFlock_mf_MinSpeed;
constexpr int32_t PoseFlock_mf_SwarmParam = PoseFlock_mf_MaxSpeed;

// Function keys of its tracks. The update and sound tracks have keys of
// this project's own range.
constexpr uint32_t PoseFlock_C_Key_trk_Messages = 0x33000D6Cu;  // entry 645
constexpr uint32_t PoseFlock_C_Key_trk_Init = 0x33000D6Du;      // entry 646
constexpr uint32_t PoseFlock_C_Key_trk_Trigger = 0x33000D74u;   // entry 647
constexpr uint32_t PoseFlock_C_Key_trk_Generate = 0x33000D77u;  // entry 648
constexpr uint32_t PoseFlock_C_Key_trk_Attack = 0x33000D78u;    // entry 649
constexpr uint32_t PoseFlock_C_Key_trk_Update = 0x04002000u;    // entry 650
constexpr uint32_t PoseFlock_C_Key_trk_Sound = 0x04002001u;     // entry 651

// The effect objects put where a bat is taken, and the sounds.
constexpr uint32_t PoseFlock_C_Key_EffectA = 0x24018E74u;
constexpr uint32_t PoseFlock_C_Key_EffectB = 0x24018E75u;
constexpr uint32_t PoseFlock_C_Key_EffectC = 0x24018E76u;
constexpr uint32_t PoseFlock_C_Sound_Trigger = 0xF00500EDu;
constexpr uint32_t PoseFlock_C_Sound_End = 0xF00500EEu;
constexpr uint32_t PoseFlock_C_Sound_Kill = 0xF0030107u;

int32_t PoseFlock_trk_Messages();
int32_t PoseFlock_trk_Init();
int32_t PoseFlock_trk_Trigger();
int32_t PoseFlock_trk_Generate();
int32_t PoseFlock_trk_Attack();
int32_t PoseFlock_trk_Update();
int32_t PoseFlock_trk_Sound();

// Up to n entries of those still wanted; *out the entries placed (a ceiling
// ray that misses places none and is not counted).
void PoseFlock_fn_iGenerateOnCeiling(OBJ_tdst_GameObject* flock, int32_t* out, int32_t n);
void PoseFlock_fn_iGenerateInVolume(OBJ_tdst_GameObject* flock, int32_t* out, int32_t n);
// Entry `index` made active at the position, then counted.
void PoseFlock_fn_AddBat(OBJ_tdst_GameObject* flock, int32_t index, const MATH_tdst_Vector* position);
// *ok 0 when 15 are counted; flag 0 makes the new entry the leader.
void PoseFlock_fn_CountBat(OBJ_tdst_GameObject* flock, int32_t* ok, int32_t flag);
// Takes entry `index` out (the later ones move down); with the count flag
// the removed count grows. An index outside the live ones changes nothing.
void PoseFlock_fn_RemoveBat(OBJ_tdst_GameObject* flock, int32_t* out, int32_t index, int32_t count_flag);
void PoseFlock_fn_vGetSeparation(OBJ_tdst_GameObject* flock, MATH_tdst_Vector* out, int32_t index, float radius_sq);
void PoseFlock_fn_vArrive(OBJ_tdst_GameObject* flock, MATH_tdst_Vector* out, const MATH_tdst_Vector* target,
                          MATH_tdst_Vector* velocity, int32_t index);
void PoseFlock_fn_ShowPoseObjects(OBJ_tdst_GameObject* flock, int32_t show);
void PoseFlock_fn_LoadRemovedCount(OBJ_tdst_GameObject* flock);
void PoseFlock_fn_SaveRemovedCount(OBJ_tdst_GameObject* flock);

extern const AI_tdst_ModelLayout PoseFlock_gst_Layout;
