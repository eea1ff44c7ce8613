#pragma once
// The mechanical traps: one model for every kind. A message switches a trap
// on; it arms, then strikes (animating, opening its hit zones and hurting
// each actor they touch, at most once per hit-slot lifetime), pauses and
// strikes again until it is told to stop, then resets and goes idle. What
// each kind adds (weapons on its bones, props, the slide along local -Y, the
// two-sided BladeWall) is in IO_TrapKinds. Its state is kept under its owner
// key. Procedures take the trap's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;
struct AI_Message;

constexpr uint32_t IO_Traps_C_Key_trk_Messages = 0x080000DDu;  // track 0 after start
constexpr uint32_t IO_Traps_C_Key_trk_KindSetup = 0x320029C5u; // track 4
constexpr uint32_t IO_Traps_C_Key_trk_Active = 0x080000DEu;    // track 2: states 4-6
constexpr uint32_t IO_Traps_C_Key_trk_Remove = 0x32001FD2u;
constexpr uint32_t IO_Traps_C_Key_trk_Init = 0x32000009u;
constexpr uint32_t IO_Traps_C_Key_trk_Init2 = 0x3200000Au;
constexpr uint32_t IO_Traps_C_Key_trk_Arming = 0x32001C0Cu;    // track 2: states 1-3
constexpr uint32_t IO_Traps_C_Key_trk_Reset = 0x32001C0Du;     // track 2: states 7-9
constexpr uint32_t IO_Traps_C_Key_trk_Follow = 0x330057CBu;
constexpr uint32_t IO_Traps_C_Key_trk_Save = 0x320389F6u;

// Actions of a trap's kit.
constexpr int32_t IO_Traps_C_Action_Idle = int32_t(0x80000000u);
constexpr int32_t IO_Traps_C_Action_Arm = int32_t(0x80000002u);
constexpr int32_t IO_Traps_C_Action_StrikeA = int32_t(0x80000004u);
constexpr int32_t IO_Traps_C_Action_StrikeB = int32_t(0x80000005u);
constexpr int32_t IO_Traps_C_Action_Reset = int32_t(0x80000007u);

// clang-format off
constexpr int32_t IO_Traps_mi_ZonesWanted = 0x00;
constexpr int32_t IO_Traps_mf_StrikeStart = 0x04;   // kind 1
constexpr int32_t IO_Traps_mi_Cleared = 0x08;
constexpr int32_t IO_Traps_mv_Slide = 0x0C;
constexpr int32_t IO_Traps_maf_SlotTimes = 0x18;    // [2]
constexpr int32_t IO_Traps_maf_SlotTimes_Data = 0x1C;
constexpr int32_t IO_Traps_mo_Slots = 0x28;         // 2 words
constexpr int32_t IO_Traps_mi_State = 0x30;
constexpr int32_t IO_Traps_mi_Pending = 0x34;
constexpr int32_t IO_Traps_mf_StateTime = 0x38;     // 0: not started
constexpr int32_t IO_Traps_mf_SlideTarget = 0x44;
constexpr int32_t IO_Traps_mf_SlideOffset = 0x48;
constexpr int32_t IO_Traps_mi_StopAsked = 0x4C;
constexpr int32_t IO_Traps_mi_StopsWhileResetting = 0x50;
constexpr int32_t IO_Traps_mf_Speed = 0x54;
constexpr int32_t IO_Traps_mf_Frequency = 0x58;
constexpr int32_t IO_Traps_mf_SpeedTarget = 0x5C;
constexpr int32_t IO_Traps_mo_Activator = 0x60;
constexpr int32_t IO_Traps_mv_Sight = 0x64;
constexpr int32_t IO_Traps_mi_Silenced = 0x70;
constexpr int32_t IO_Traps_mv_Home = 0x74;
constexpr int32_t IO_Traps_mi_HurtParam = 0x80;
constexpr int32_t IO_Traps_mf_SlideSpeed = 0x84;
constexpr int32_t IO_Traps_mi_SideCode = 0x88;
constexpr int32_t IO_Traps_mi_Subtype = 0x8C;
constexpr int32_t IO_Traps_mo_Weapons = 0x94;       // 3 words: channel 10, (unused), channel 20
constexpr int32_t IO_Traps_mi_Trace = 0xA0;
constexpr int32_t IO_Traps_mi_Kind = 0xA4;
constexpr int32_t IO_Traps_mi_AttachHit = 0xA8;
constexpr int32_t IO_Traps_mf_SlotLife = 0xAC;
constexpr int32_t IO_Traps_mo_Prop0 = 0xB0;
constexpr int32_t IO_Traps_mf_ResetDelay = 0xB4;
constexpr int32_t IO_Traps_mo_Prop1 = 0xB8;
constexpr int32_t IO_Traps_mi_SilencedApplied = 0xBC;
constexpr int32_t IO_Traps_mi_StartActive = 0xC0;
constexpr int32_t IO_Traps_mi_PlayArm = 0xC4;
constexpr int32_t IO_Traps_mf_ActiveSpeed = 0xC8;
constexpr int32_t IO_Traps_mo_Prop2 = 0xCC;
constexpr int32_t IO_Traps_mf_StrikeDelay = 0xD4;
constexpr int32_t IO_Traps_mf_ArmDelay = 0xD8;
constexpr int32_t IO_Traps_mi_SideB = 0xDC;
constexpr int32_t IO_Traps_mf_RearmDelay = 0xE0;
constexpr int32_t IO_Traps_mi_ZonesApplied = 0xE8;
constexpr int32_t IO_Traps_mk_owner = 0xEC;
constexpr int32_t IO_Traps_mi_Frames = 0xF0;
constexpr int32_t IO_Traps_mi_PlayReset = 0xF4;
constexpr int32_t IO_Traps_mf_Travel = 0xF8;
constexpr int32_t IO_Traps_mi_SideA = 0xFC;
constexpr int32_t IO_Traps_mf_Pause = 0x100;
constexpr uint32_t IO_Traps_C_BufferSize = 0x104;
// clang-format on

extern const AI_tdst_ModelLayout IO_Traps_gst_Layout;

// True when the object runs a trap's variables.
bool IO_Traps_bIsTrap(const OBJ_tdst_GameObject* object);
// The trap's hurt message (type 1) for an actor its own zone touched.
void IO_Traps_fn_BuildHurtMessage(OBJ_tdst_GameObject* trap, AI_Message* out, OBJ_tdst_GameObject* actor);
// Activation with a value (0: the player), stop.
void IO_Traps_fn_Activate(OBJ_tdst_GameObject* trap, uint32_t activator);
void IO_Traps_fn_Stop(OBJ_tdst_GameObject* trap);
// Zone 3 of the trap and its weapons on or off.
void IO_Traps_fn_SetZones(OBJ_tdst_GameObject* trap, int32_t on);
// Starts an action of the trap's kit at the current speed factor.
void IO_Traps_fn_StartAction(OBJ_tdst_GameObject* trap, int32_t action);
void IO_Traps_fn_SaveState(OBJ_tdst_GameObject* trap);
void IO_Traps_fn_RestoreState(OBJ_tdst_GameObject* trap);

int32_t IO_Traps_trk_Messages();
int32_t IO_Traps_trk_Active();
int32_t IO_Traps_trk_Remove();
int32_t IO_Traps_trk_Init();
int32_t IO_Traps_trk_Init2();
int32_t IO_Traps_trk_Arming();
int32_t IO_Traps_trk_Reset();
int32_t IO_Traps_trk_Follow();
int32_t IO_Traps_trk_Save();
