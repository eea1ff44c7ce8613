#pragma once
// The bat flock: a level object that generates bats (copies of the bat
// object) under the ceiling above its spawn volume or inside it, keeps
// them in a packed member list of 25, wakes them when the player comes
// near, leads them against him as a swarm (bites, driven off by his
// strikes) and releases them when few are left. Procedures take the flock
// object first; main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

constexpr int32_t FlockManager_C_MemberSlots = 25;

// clang-format off
constexpr int32_t FlockManager_mi_LeaderIndex = 0;
constexpr int32_t FlockManager_mf_LastBiteTime = 4;
constexpr int32_t FlockManager_mf_BiteInterval = 8;
constexpr int32_t FlockManager_mb_Dissolved = 12;     // also 1 while the swarm is not in play
constexpr int32_t FlockManager_mi_GeneratedCount = 16;
constexpr int32_t FlockManager_mf_ModeTime = 20;
constexpr int32_t FlockManager_mao_Members = 24;      // object[25], elements from +28
constexpr int32_t FlockManager_mi_MemberCount = 128;
constexpr int32_t FlockManager_mf_WakeTime = 132;
constexpr int32_t FlockManager_mi_WakeFlags = 136;
constexpr int32_t FlockManager_mo_SpawnVolume = 140;
constexpr int32_t FlockManager_mf_WakeRadiusSq = 144; // the level's radius, squared by the swarm start
constexpr int32_t FlockManager_mo_Network = 148;      // a network's engine address
constexpr int32_t FlockManager_mi_FlockMode = 152;
constexpr int32_t FlockManager_mi_WantedCount = 156;
constexpr int32_t FlockManager_mb_FirstIsLeader = 160;
constexpr int32_t FlockManager_mi_SwarmFlags = 164;   // value 1 driven off, 2 on the player
constexpr uint32_t FlockManager_C_VarBufferSize = 168;
// clang-format on
constexpr int32_t FlockManager_mao_Members_Data = FlockManager_mao_Members + 4;

// Function keys of its tracks.
constexpr uint32_t FlockManager_C_Key_trk_SwarmStart = 0x0A00060Eu;   // entry 640
constexpr uint32_t FlockManager_C_Key_trk_SwarmAttack = 0x0A00061Cu;  // entry 641
constexpr uint32_t FlockManager_C_Key_trk_Messages = 0x0A000668u;     // entry 642
constexpr uint32_t FlockManager_C_Key_trk_Generate = 0x33000AC1u;     // entry 643
constexpr uint32_t FlockManager_C_Key_trk_Wake = 0x33000ABCu;         // entry 644

// The bite the swarm gives the player.
constexpr int32_t FlockManager_C_MsgBite = 2117652;

int32_t FlockManager_trk_SwarmStart();
int32_t FlockManager_trk_SwarmAttack();
int32_t FlockManager_trk_Messages();
int32_t FlockManager_trk_Generate();
int32_t FlockManager_trk_Wake();

// *ok 0 when the list is full or the bat is listed already; a member added
// with follower flag 0 becomes the leader.
void FlockManager_fn_AddMember(OBJ_tdst_GameObject* flock, int32_t* ok, OBJ_tdst_GameObject* bat, int32_t follower);
// Takes a listed bat out and closes the list up; the leader index stays as
// it was. *out 0.
void FlockManager_fn_RemoveMember(OBJ_tdst_GameObject* flock, int32_t* out, OBJ_tdst_GameObject* bat);
// The member at the leader index; null for none.
void FlockManager_fn_oGetLeader(OBJ_tdst_GameObject* flock, OBJ_tdst_GameObject** out);
// Sum of (bat - member) over the other members strictly within the squared
// radius; null for a bat that is not listed.
void FlockManager_fn_vGetSeparation(OBJ_tdst_GameObject* flock, MATH_tdst_Vector* out, OBJ_tdst_GameObject* bat,
                                    float radius_sq);
// Sends every member the dispersal and empties the list.
void FlockManager_fn_Dissolve(OBJ_tdst_GameObject* flock);
inline void FlockManager_fn_ReleaseMembers(OBJ_tdst_GameObject* flock) { FlockManager_fn_Dissolve(flock); }
// A new bat at the position, listed and told to start.
void FlockManager_fn_SpawnBat(OBJ_tdst_GameObject* flock, const MATH_tdst_Vector* position);
// A listed bat started again (moved there when it had gone).
void FlockManager_fn_ReuseBat(OBJ_tdst_GameObject* flock, OBJ_tdst_GameObject* bat, const MATH_tdst_Vector* position);
// Up to n bats of those still wanted; *out how many slots were handled.
void FlockManager_fn_iGenerateOnCeiling(OBJ_tdst_GameObject* flock, int32_t* out, int32_t n);
void FlockManager_fn_iGenerateInVolume(OBJ_tdst_GameObject* flock, int32_t* out, int32_t n);

extern const AI_tdst_ModelLayout FlockManager_gst_Layout;
