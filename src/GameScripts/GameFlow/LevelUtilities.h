#pragma once
// Small models level designers put on objects: a two-state toggle switched
// by message codes, a flickering palette light, objects attached to bones
// (kept attached, or a copy made once), objects shown at the hero, a mover
// that goes back and forth, the registration with an actor group and an
// enemy reference check. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t StateToggle_C_Key_trk_Messages = 0x32005821u;
constexpr uint32_t StateToggle_C_Key_trk_Idle = 0x32005824u;
constexpr uint32_t StateToggle_C_Key_trk_Start = 0x32005825u;
constexpr uint32_t PaletteFxFlicker_C_Key_trk_Messages = 0x32003797u;
constexpr uint32_t PaletteFxFlicker_C_Key_trk_Start = 0x3200379Au;
constexpr uint32_t BoneAttachments_C_Key_trk_Main = 0x3200E5AAu;
constexpr uint32_t BoneAttachedCopy_C_Key_trk_Main = 0x057CC968u;
// The object every bone-attached copy is made from.
constexpr uint32_t BoneAttachedCopy_C_TemplateKey = 0x057CC7FFu;
constexpr uint32_t ShowAtHero_C_Key_trk_Messages = 0x330012D0u;
constexpr uint32_t ShowAtHero_C_Key_trk_Idle = 0x330012D3u;
constexpr uint32_t ShowAtHero_C_Key_trk_Hide = 0x330012D4u;
constexpr uint32_t PingPongMover_C_Key_trk_Start = 0x0A00018Eu;
constexpr uint32_t PingPongMover_C_Key_trk_OnEvent = 0x0A00018Fu;
constexpr uint32_t ActorGroupRegistration_C_Key_trk_Main = 0x3300011Au;
constexpr uint32_t EnemyReferenceCheck_C_Key_trk_Clear = 0x3202A4FBu;
constexpr uint32_t EnemyReferenceCheck_C_Key_trk_Check = 0x3202A4FCu;

// clang-format off
constexpr int32_t StateToggle_mi_CodeA = 0x00;       // message code: type low, id high (0 any)
constexpr int32_t StateToggle_mi_ModifierA = 0x04;
constexpr int32_t StateToggle_mi_CollisionB = 0x08;
constexpr int32_t StateToggle_mb_StartInB = 0x0c;
constexpr int32_t StateToggle_mi_CollisionA = 0x10;
constexpr int32_t StateToggle_mi_ModifierB = 0x14;
constexpr int32_t StateToggle_mi_CodeB = 0x18;
constexpr int32_t StateToggle_mi_ModifierType = 0x1c;
constexpr uint32_t StateToggle_C_BufferSize = 0x20;

constexpr int32_t PaletteFxFlicker_mo_Lit = 0x00;
constexpr int32_t PaletteFxFlicker_mi_Bone0 = 0x08;  // three bone numbers, 4 bytes apart
constexpr int32_t PaletteFxFlicker_mi_LitBone = 0x18;
constexpr uint32_t PaletteFxFlicker_C_BufferSize = 0x1c;

constexpr int32_t BoneAttachments_mo_Object0 = 0x04;  // the second at +0x08
// Three lists of two vectors (a dimension word, then the vectors): the
// local axes of each object.
constexpr int32_t BoneAttachments_mav_AxisX = 0x0c;
constexpr int32_t BoneAttachments_mav_Sight = 0x28;
constexpr int32_t BoneAttachments_mav_AxisZ = 0x44;
constexpr int32_t BoneAttachments_mi_Bone0 = 0x64;    // the second at +0x68
constexpr uint32_t BoneAttachments_C_BufferSize = 0x6c;

constexpr int32_t ShowAtHero_mo_Object0 = 0x04;       // four objects, 4 bytes apart
constexpr uint32_t ShowAtHero_C_BufferSize = 0x14;

constexpr int32_t PingPongMover_mv_Start = 0x00;
constexpr int32_t PingPongMover_mv_End = 0x0c;
constexpr int32_t PingPongMover_mf_Distance = 0x18;
constexpr int32_t PingPongMover_mf_Speed = 0x1c;
constexpr uint32_t PingPongMover_C_BufferSize = 0x20;

constexpr int32_t EnemyReferenceCheck_mo_Object = 0x00;
constexpr uint32_t EnemyReferenceCheck_C_BufferSize = 0x04;
// clang-format on

extern const AI_tdst_ModelLayout StateToggle_gst_Layout;
extern const AI_tdst_ModelLayout PaletteFxFlicker_gst_Layout;
extern const AI_tdst_ModelLayout BoneAttachments_gst_Layout;
extern const AI_tdst_ModelLayout ShowAtHero_gst_Layout;
extern const AI_tdst_ModelLayout PingPongMover_gst_Layout;
extern const AI_tdst_ModelLayout EnemyReferenceCheck_gst_Layout;

// Track 0: a message of code A applies state A, else one of code B state B.
int32_t StateToggle_trk_Messages();
int32_t StateToggle_trk_Idle();
// State B when the data says so, else A; then the message track on 0.
int32_t StateToggle_trk_Start();
// A state: the modifiers of the type on or off, shown or hidden, and the
// collision flags all set or all cleared.
void StateToggle_fn_ApplyA(OBJ_tdst_GameObject* o);
void StateToggle_fn_ApplyB(OBJ_tdst_GameObject* o);

// Message type 8 id 100 triggers the lit object's palette effect.
int32_t PaletteFxFlicker_trk_Messages();
int32_t PaletteFxFlicker_trk_Start();

// Each run: both objects attached to their bones with their stored axes.
int32_t BoneAttachments_trk_Main();
// A copy of the template at bone 20, attached to it; then the track ends.
int32_t BoneAttachedCopy_trk_Main();

// Message type 2 id 248 moves the four objects to the hero and shows them.
int32_t ShowAtHero_trk_Messages();
int32_t ShowAtHero_trk_Idle();
int32_t ShowAtHero_trk_Hide();

// Sets the run from the object's position along its sight and ends.
int32_t PingPongMover_trk_Start();
// Event 2: past the distance from the start, the two points swap.
int32_t PingPongMover_trk_OnEvent();

// Adds the object to group 1 of the actor manager; the track ends.
int32_t ActorGroupRegistration_trk_Main();

int32_t EnemyReferenceCheck_trk_Clear();
int32_t EnemyReferenceCheck_trk_Check();
// Tells the diagnostic hook when the object it keeps is a common enemy.
void EnemyReferenceCheck_fn_Check(OBJ_tdst_GameObject* o);
