#pragma once
// The DrellKomodo: a creature that lives on a climbable (a column or a
// ladder of the level's line events). Spawned onto a node next to one, it
// snaps onto it, idles, climbs and turns between bounds, jumps from node to
// node toward the player, attacks him by direction, falls off when its life
// ends, joins the fight on the ground and climbs back after a while.
// Procedures take the creature's object first; main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct AI_Message;
struct OBJ_tdst_GameObject;

constexpr uint32_t DrellKomodo_C_ModelKey = 0x33000a8du;
constexpr int32_t DrellKomodo_C_HitSlots = 3;

// clang-format off
constexpr int32_t DrellKomodo_mv_RestPosition = 0;      // kept at a fall, restored on revival
constexpr int32_t DrellKomodo_mo_NodeManager = 16;      // the climb-node manager
constexpr int32_t DrellKomodo_mi_ClimbDirection = 20;   // +1 or -1 along the climbable
constexpr int32_t DrellKomodo_mi_SubState = 24;         // see the state numbers below
constexpr int32_t DrellKomodo_mf_DeathTime = 28;        // the last fall, landing or death
constexpr int32_t DrellKomodo_mo_SpawnNode = 32;        // the node it occupies
constexpr int32_t DrellKomodo_mi_HitCount = 36;
constexpr int32_t DrellKomodo_mf_TimerStart = 40;
constexpr int32_t DrellKomodo_mf_TargetHeight = 44;
constexpr int32_t DrellKomodo_mf_TimerDuration = 48;
constexpr int32_t DrellKomodo_mf_ClimbBottom = 52;
constexpr int32_t DrellKomodo_mk_HitList = 56;          // object[3], elements from +60
constexpr int32_t DrellKomodo_mi_AttackMode = 72;       // 1: its special attacks
constexpr int32_t DrellKomodo_mo_Spawner = 76;          // told (525) when it disappears
constexpr int32_t DrellKomodo_mi_Flags = 80;
constexpr int32_t DrellKomodo_mf_ClimbTop = 84;
constexpr int32_t DrellKomodo_mi_IdleVariantAction = 88;
constexpr int32_t DrellKomodo_mv_Reference = 92;        // own position, every frame
constexpr int32_t DrellKomodo_mf_Damage = 104;          // of the pending hit taken
constexpr int32_t DrellKomodo_mi_ClimbKind = 108;       // 0 ladder, 1 column
constexpr int32_t DrellKomodo_mo_Bone1 = 112;           // its weapon zone follows it
constexpr int32_t DrellKomodo_mo_Network = 116;         // a network's engine address
constexpr int32_t DrellKomodo_mf_Life = 120;
constexpr int32_t DrellKomodo_mv_Sight = 124;           // own sight, every frame
constexpr int32_t DrellKomodo_mi_HurtAction = 136;
constexpr int32_t DrellKomodo_mf_LastTryTime = 140;     // its last jump
constexpr int32_t DrellKomodo_mi_ClimbAction = 144;
constexpr int32_t DrellKomodo_mi_TurnAction = 148;
constexpr int32_t DrellKomodo_mi_IdleAction = 152;
constexpr int32_t DrellKomodo_mi_Damage = 156;          // of its own attacks
constexpr uint32_t DrellKomodo_C_VarBufferSize = 160;
// clang-format on
constexpr int32_t DrellKomodo_mk_HitList_Data = DrellKomodo_mk_HitList + 4;

// The fight's names of the same variables.
constexpr int32_t DrellKomodo_mi_State = DrellKomodo_mi_SubState;
constexpr int32_t DrellKomodo_mk_NodeRegistry = DrellKomodo_mo_NodeManager;
constexpr int32_t DrellKomodo_mk_Node = DrellKomodo_mo_SpawnNode;
constexpr int32_t DrellKomodo_mi_Side = DrellKomodo_mi_ClimbDirection;
constexpr int32_t DrellKomodo_mf_StateTime = DrellKomodo_mf_DeathTime;
constexpr int32_t DrellKomodo_mf_WaitStart = DrellKomodo_mf_TimerStart;
constexpr int32_t DrellKomodo_mf_WaitTime = DrellKomodo_mf_TimerDuration;
constexpr int32_t DrellKomodo_mk_NotifyObject = DrellKomodo_mo_Spawner;
constexpr int32_t DrellKomodo_mv_Position = DrellKomodo_mv_Reference;
constexpr int32_t DrellKomodo_mv_Forward = DrellKomodo_mv_Sight;
constexpr int32_t DrellKomodo_mk_WeaponObject = DrellKomodo_mo_Bone1;
constexpr int32_t DrellKomodo_mk_Network = DrellKomodo_mo_Network;
constexpr int32_t DrellKomodo_mi_MoveAction = DrellKomodo_mi_ClimbAction;
constexpr int32_t DrellKomodo_mi_FlipAction = DrellKomodo_mi_TurnAction;

// States (mi_SubState).
enum : int32_t {
    DrellKomodo_C_StatePlaced = 0,
    DrellKomodo_C_StateIdle = 1,      // also: waiting for a place
    DrellKomodo_C_StateClimbing = 2,  // also: approaching the player
    DrellKomodo_C_StateAttacking = 3,
    DrellKomodo_C_StateJumping = 5,
    DrellKomodo_C_StateFalling = 6,
    DrellKomodo_C_StateLanded = 7,
    DrellKomodo_C_StateDying = 8,
    DrellKomodo_C_StateDead = 9,
};

// mi_Flags.
enum : int32_t {
    DrellKomodo_C_FlagHitPending = 1,
    DrellKomodo_C_FlagPlayerContact = 2,
    DrellKomodo_C_FlagRetrieveRequested = 4,
    DrellKomodo_C_FlagClimbingBack = 8,
    DrellKomodo_C_FlagDie = 0x10,
};

// Function keys of its tracks.
constexpr uint32_t DrellKomodo_C_Key_trk_Init = 0x33000a8au;      // entry 654
constexpr uint32_t DrellKomodo_C_Key_trk_Approach = 0x0a0006afu;  // entry 655
constexpr uint32_t DrellKomodo_C_Key_trk_Frame = 0x0a0006b2u;     // entry 656
constexpr uint32_t DrellKomodo_C_Key_trk_Messages = 0x0a0006b3u;  // entry 657
constexpr uint32_t DrellKomodo_C_Key_trk_Attack = 0x0a0006bcu;    // entry 658
constexpr uint32_t DrellKomodo_C_Key_trk_Landed = 0x0a0006c4u;    // entry 659
constexpr uint32_t DrellKomodo_C_Key_trk_Remains = 0x0a0006c5u;   // entry 660
constexpr uint32_t DrellKomodo_C_Key_trk_Destroy = 0x0a0006c6u;   // entry 661
constexpr uint32_t DrellKomodo_C_Key_trk_Jump = 0x0a0006f9u;      // entry 662
constexpr uint32_t DrellKomodo_C_Key_trk_Climb = 0x0a000709u;     // entry 663
constexpr uint32_t DrellKomodo_C_Key_trk_Nothing = 0x0a00073au;   // entry 664
constexpr uint32_t DrellKomodo_C_Key_trk_Revive = 0x0a00076du;    // entry 665
constexpr uint32_t DrellKomodo_C_Key_trk_Die = 0x0a000773u;       // entry 666

int32_t DrellKomodo_trk_Init();
int32_t DrellKomodo_trk_Approach();
int32_t DrellKomodo_trk_Frame();
int32_t DrellKomodo_trk_Messages();
int32_t DrellKomodo_trk_Attack();
int32_t DrellKomodo_trk_Landed();
int32_t DrellKomodo_trk_Remains();
int32_t DrellKomodo_trk_Destroy();
int32_t DrellKomodo_trk_Jump();
int32_t DrellKomodo_trk_Climb();
int32_t DrellKomodo_trk_Nothing();
int32_t DrellKomodo_trk_Revive();
int32_t DrellKomodo_trk_Die();

// Type-2 messages (213/214 weapon zone on/off, 550 spawn); *out always 0.
void DrellKomodo_fn_ProcessMessage(OBJ_tdst_GameObject* creature, int32_t* out, const AI_Message* message);
// A hit taken: pending until fn_ApplyHit (a second one replaces its damage); *out 0.
void DrellKomodo_fn_ProcessHurtMessage(OBJ_tdst_GameObject* creature, int32_t* out, const AI_Message* message);
// The pending hit: life lost, a hurt action, or the fall off the climbable.
void DrellKomodo_fn_ApplyHit(OBJ_tdst_GameObject* creature);
// The action set of the climbable within 0.7 of mv_Reference.
void DrellKomodo_fn_DetectClimbable(OBJ_tdst_GameObject* creature);
// Snaps onto the climbable within 1.0 of mv_Reference and reads its climb
// range; *out 0 when there is none.
void DrellKomodo_fn_bAttachToClimbable(OBJ_tdst_GameObject* creature, int32_t* out);
inline void DrellKomodo_fn_bClingToColumn(OBJ_tdst_GameObject* creature, int32_t* out) {
    DrellKomodo_fn_bAttachToClimbable(creature, out);
}
// *out 1 when the player stands by a free node of its network, or by its
// own node within its climb range widened by 4.
void DrellKomodo_fn_bIsPlayerNear(OBJ_tdst_GameObject* creature, int32_t* out);
inline void DrellKomodo_fn_bCanReachPlayer(OBJ_tdst_GameObject* creature, int32_t* out) {
    DrellKomodo_fn_bIsPlayerNear(creature, out);
}
// Body zone and cob flags follow whether the player hangs on a climbable.
void DrellKomodo_fn_UpdatePlayerContact(OBJ_tdst_GameObject* creature);
inline void DrellKomodo_fn_CheckPlayerState(OBJ_tdst_GameObject* creature) {
    DrellKomodo_fn_UpdatePlayerContact(creature);
}
// mv_Reference and mv_Sight from the object.
void DrellKomodo_fn_RefreshFrame(OBJ_tdst_GameObject* creature);
// Its weapon zone's hits of this attack (three at most); *out their number.
void DrellKomodo_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* creature, int32_t* out);
void DrellKomodo_fn_ClearHits(OBJ_tdst_GameObject* creature);
void DrellKomodo_fn_StartAttackAction(OBJ_tdst_GameObject* creature, int32_t action);

// The director's interaction handler of this model: retrieve (3) and frozen
// status (6) are taken, 4 and 5 set and clear the retrieve request; *out 1
// when taken.
void fn_iActionInteractionNone(OBJ_tdst_GameObject* creature, int32_t* out, int32_t code);

extern const AI_tdst_ModelLayout DrellKomodo_gst_Layout;
