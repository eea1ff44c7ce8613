#pragma once
// The rotating lever: a turn lever the hero pushes about its vertical axis,
// between two limits or a quarter turn at a time. It drives other objects
// with drive messages (type 213: its position as a ratio between its limits,
// or its turn step), tells its targets when a limit is reached, a movement
// starts or stops, or it is grabbed or released, raises events for the
// registry's listeners, and keeps its angle, flags and quarter-turn target
// under its owner key. It registers in the object registry as type 2.
// Procedures take the lever's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Function keys of the tracks (entries 887-892).
constexpr uint32_t IO_RotatingLever_C_Key_trk_Init = 0x0A00068Fu;
constexpr uint32_t IO_RotatingLever_C_Key_trk_Messages = 0x0A000694u;
constexpr uint32_t IO_RotatingLever_C_Key_trk_Register = 0x0A000697u;
constexpr uint32_t IO_RotatingLever_C_Key_trk_Remove = 0x0A000698u;
constexpr uint32_t IO_RotatingLever_C_Key_trk_TurnEnd = 0x33000B5Bu;
constexpr uint32_t IO_RotatingLever_C_Key_trk_GrabDelay = 0x70005DB1u;

// clang-format off
// Variables. The per-target and per-driven lists are ten words in a row
// (element i at the offset + 4 i); the delays are an array variable.
constexpr int32_t IO_RotatingLever_mf_FirstLimit = 0x000;      // degrees in the data (>= 0), radians after set-up
constexpr int32_t IO_RotatingLever_mf_AppliedStep = 0x004;
constexpr int32_t IO_RotatingLever_mf_SecondLimit = 0x008;     // degrees in the data (<= 0), radians after set-up
constexpr int32_t IO_RotatingLever_mf_QuarterTarget = 0x00C;
constexpr int32_t IO_RotatingLever_mi_Flags = 0x010;
constexpr int32_t IO_RotatingLever_mf_Angle = 0x014;
constexpr int32_t IO_RotatingLever_mf_TargetDelays = 0x018;    // float[10]
constexpr int32_t IO_RotatingLever_ms_LeaveFirst = 0x044;
constexpr int32_t IO_RotatingLever_ms_ReachSecond = 0x048;
constexpr int32_t IO_RotatingLever_mi_Register = 0x050;
constexpr int32_t IO_RotatingLever_ms_ReachFirst = 0x054;
constexpr int32_t IO_RotatingLever_ms_Stop = 0x058;
constexpr int32_t IO_RotatingLever_mi_LimitEvent = 0x05C;      // also the registry id
constexpr int32_t IO_RotatingLever_mi_NotifyMode = 0x060;
constexpr int32_t IO_RotatingLever_mi_TargetCount = 0x064;
constexpr int32_t IO_RotatingLever_mi_LeverType = 0x068;
constexpr int32_t IO_RotatingLever_mi_GrabMessages = 0x06C;
constexpr int32_t IO_RotatingLever_mv_ZeroSight = 0x070;
constexpr int32_t IO_RotatingLever_mi_ChoiceFirst = 0x080;     // 10 words
constexpr int32_t IO_RotatingLever_mi_SoundFamily = 0x0A8;
constexpr int32_t IO_RotatingLever_ms_LeaveSecond = 0x0AC;
constexpr int32_t IO_RotatingLever_mf_StepFactor = 0x0B4;
constexpr int32_t IO_RotatingLever_mi_ChoiceStop = 0x0C0;      // 10 words
constexpr int32_t IO_RotatingLever_mk_owner = 0x0E8;
constexpr int32_t IO_RotatingLever_mo_Driven = 0x0F0;          // 10 words
constexpr int32_t IO_RotatingLever_mi_DriveKind = 0x118;
constexpr int32_t IO_RotatingLever_mi_LockAtLimit = 0x11C;
constexpr int32_t IO_RotatingLever_mo_Targets = 0x124;         // 10 words
constexpr int32_t IO_RotatingLever_mf_GrabTime = 0x14C;
constexpr int32_t IO_RotatingLever_mi_Mode = 0x150;
constexpr int32_t IO_RotatingLever_mi_DrivenCount = 0x158;
constexpr int32_t IO_RotatingLever_ms_StartPositive = 0x15C;
constexpr int32_t IO_RotatingLever_ms_StartNegative = 0x160;
constexpr int32_t IO_RotatingLever_mi_ChoiceSecond = 0x168;    // 10 words
constexpr int32_t IO_RotatingLever_mi_DirectionMessages = 0x190;
constexpr int32_t IO_RotatingLever_mf_GrabDelay = 0x194;
constexpr int32_t IO_RotatingLever_mi_StopEvent = 0x198;
constexpr uint32_t IO_RotatingLever_C_BufferSize = 0x19C;
constexpr int32_t IO_RotatingLever_C_ListSize = 10;
// clang-format on

// Flags (mi_Flags).
constexpr int32_t IO_RotatingLever_C_Held = 0x01;
constexpr int32_t IO_RotatingLever_C_Moving = 0x02;
constexpr int32_t IO_RotatingLever_C_QuarterStop = 0x04;
constexpr int32_t IO_RotatingLever_C_AtFirst = 0x08;
constexpr int32_t IO_RotatingLever_C_AtSecond = 0x10;
constexpr int32_t IO_RotatingLever_C_Locked = 0x20;

extern const AI_tdst_ModelLayout IO_RotatingLever_gst_Layout;

// Starts a push: *out 0 when the lever is held already, else 1.
void IO_RotatingLever_fn_bGrab(OBJ_tdst_GameObject* lever, int32_t* out);
// Ends a push; *out 1.
void IO_RotatingLever_fn_Release(OBJ_tdst_GameObject* lever, int32_t* out);
// The step of this frame for the actor pushing in the direction (1 or -1);
// 0 while locked and for an empty actor.
void IO_RotatingLever_fn_fGetTurnStep(OBJ_tdst_GameObject* lever, float* out, OBJ_tdst_GameObject* actor,
                                      float ignored, int32_t direction);
// Applies a step; *out the part of it that was applied. With notify set the
// driven objects get their drive messages.
void IO_RotatingLever_fn_Turn(OBJ_tdst_GameObject* lever, float* out, float step, int32_t notify);
// *out 0 while locked or when the direction lies on the side of a reached
// limit, else 1.
void IO_RotatingLever_fn_bCanTurnTowards(OBJ_tdst_GameObject* lever, int32_t* out, const MATH_tdst_Vector* direction);
// *out 4 when the movement stopped at a quarter turn, else 0.
void IO_RotatingLever_fn_bIsBlocked(OBJ_tdst_GameObject* lever, int32_t* out);
// Puts the actor into pushing position: `along` the lever's sight line and
// `back` from it, facing it.
void IO_RotatingLever_fn_PlaceActor(OBJ_tdst_GameObject* lever, OBJ_tdst_GameObject* actor, float along, float back);
// Both limits relative to the current angle (radians; a negative value makes
// the current angle that limit, 0 removes it).
void IO_RotatingLever_fn_SetTurnLimits(OBJ_tdst_GameObject* lever, float first, float second);
void IO_RotatingLever_fn_SetLocked(OBJ_tdst_GameObject* lever, int32_t locked);
// The grab point's distance factor: 1.2 for lever types 0 to 2, else 1.0.
void IO_Lever_fn_fGetSpeedFactor(OBJ_tdst_GameObject* lever, float* out);
// which: 0 first limit reached, 1 second limit reached, 2 movement stopped.
void IO_RotatingLever_fn_NotifyLimit(OBJ_tdst_GameObject* lever, int32_t which);
void IO_RotatingLever_fn_SendToTargets(OBJ_tdst_GameObject* lever, int32_t id);
void IO_RotatingLever_fn_SendDirection(OBJ_tdst_GameObject* lever, int32_t id);
void IO_RotatingLever_fn_SaveState(OBJ_tdst_GameObject* lever);
void IO_RotatingLever_fn_RestoreState(OBJ_tdst_GameObject* lever);

int32_t IO_RotatingLever_trk_Init();
int32_t IO_RotatingLever_trk_Messages();
int32_t IO_RotatingLever_trk_Register();
int32_t IO_RotatingLever_trk_Remove();
int32_t IO_RotatingLever_trk_TurnEnd();
int32_t IO_RotatingLever_trk_GrabDelay();
