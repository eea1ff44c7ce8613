#pragma once
// The camera trigger: on a start message or after a delay it takes the
// camera from the player for a while and shows a camera zone or a
// cinematic (its target), optionally freezing the world and locking the
// pad; on an end message or a delay it gives the camera back. Its uses
// left are saved under its owner key. Track functions run on the trigger
// and return 1000; procedures take the trigger first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;
struct AI_Instance;

// Function keys (entries 711-716).
constexpr uint32_t CameraTrigger_C_Key_trk_Arm = 0x030040C2u;          // 711
constexpr uint32_t CameraTrigger_C_Key_trk_Main = 0x030040C9u;         // 712
constexpr uint32_t CameraTrigger_C_Key_trk_SaveOnReset = 0x320024FFu;  // 713
constexpr uint32_t CameraTrigger_C_Key_trk_Save = 0x3200475Eu;         // 714
constexpr uint32_t CameraTrigger_C_Key_trk_Restore = 0x3200666Au;      // 715
constexpr uint32_t CameraTrigger_C_Key_trk_Hold = 0x55000113u;         // 716
// Senders whose start messages are used up without a start, and the
// model of a second object that makes the trigger wait for the camera's
// hanging sequence.
constexpr uint32_t CameraTrigger_C_Key_IgnoredSenderModel = 0x057CCBB2u;
constexpr uint32_t CameraTrigger_C_Key_HangSequenceModel = 0x32000854u;

// States.
constexpr int32_t CameraTrigger_C_StateWaitStart = 0;
constexpr int32_t CameraTrigger_C_StateHeld = 1;
constexpr int32_t CameraTrigger_C_StateAltZoneWait = 2;
constexpr int32_t CameraTrigger_C_StateAfterRelease = 3;
constexpr int32_t CameraTrigger_C_StateApproach = 4;
constexpr int32_t CameraTrigger_C_StateAfterHang = 5;
constexpr int32_t CameraTrigger_C_StateShot = 6;
constexpr int32_t CameraTrigger_C_StateWaitHang = 7;

// Seconds the rewind stays locked after each release.
constexpr float CameraTrigger_C_RewindLock = 0.25f;

// clang-format off
constexpr int32_t CameraTrigger_mi_State = 0;
constexpr int32_t CameraTrigger_mi_TimerRunning = 4;
constexpr int32_t CameraTrigger_mi_UsesLeft = 8;
constexpr int32_t CameraTrigger_mi_WorldFrozen = 12;
constexpr int32_t CameraTrigger_mf_StateTime = 16;
constexpr int32_t CameraTrigger_mi_WaitSequence = 20;
constexpr int32_t CameraTrigger_mi_StartWait = 24;
constexpr int32_t CameraTrigger_mi_EndParam = 28;
constexpr int32_t CameraTrigger_mi_EndWait = 32;
constexpr int32_t CameraTrigger_mf_TimerStart = 36;
constexpr int32_t CameraTrigger_mi_FreezeWorld = 40;
constexpr int32_t CameraTrigger_mi_TransitionEffect = 44;
constexpr int32_t CameraTrigger_mi_SnapEffect = 48;
constexpr int32_t CameraTrigger_mf_ShotTime = 52;
constexpr int32_t CameraTrigger_mi_EndKey = 56;
constexpr int32_t CameraTrigger_mi_TargetMode = 60;
constexpr int32_t CameraTrigger_mf_StartDelay = 64;
constexpr int32_t CameraTrigger_mi_LockPad = 68;
constexpr int32_t CameraTrigger_mk_Target = 72;
constexpr int32_t CameraTrigger_mk_KeepAwake = 76;  // object[10] (dimension word first)
constexpr int32_t CameraTrigger_mi_SnapOnAltZone = 120;
constexpr int32_t CameraTrigger_mi_OwnerKey = 124;
constexpr int32_t CameraTrigger_mk_Sender = 128;
constexpr int32_t CameraTrigger_mf_HoldTime = 132;
constexpr int32_t CameraTrigger_mi_EndMode = 136;
constexpr int32_t CameraTrigger_mf_MinMessageValue = 140;
constexpr int32_t CameraTrigger_mi_SnapFlags = 144;
constexpr int32_t CameraTrigger_mi_StartKey = 148;
constexpr int32_t CameraTrigger_mf_AltZoneDelay = 152;
constexpr int32_t CameraTrigger_mf_EndDelay = 156;
constexpr int32_t CameraTrigger_mf_ApproachTime = 160;
constexpr int32_t CameraTrigger_mi_ShotEffect = 164;
constexpr uint32_t CameraTrigger_C_BufferSize = 168;
constexpr int32_t CameraTrigger_mk_KeepAwake_Count = 10;
// clang-format on

extern const AI_tdst_ModelLayout CameraTrigger_gst_Layout;

// The trigger's variables when the object runs the camera trigger's model
// (its variable set carries the layout); null for any other object or none.
// Others read a trigger's words only through it.
AI_Instance* CameraTrigger_pst_Vars(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ tracks
int32_t CameraTrigger_trk_Arm();
int32_t CameraTrigger_trk_Main();
int32_t CameraTrigger_trk_SaveOnReset();
int32_t CameraTrigger_trk_Save();
int32_t CameraTrigger_trk_Restore();
int32_t CameraTrigger_trk_Hold();

// ------------------------------------------------------------------ procedures
// Takes the newest start or end message of the key; *out 1 when one starts
// or ends the trigger.
void CameraTrigger_fn_bWaitMessage(OBJ_tdst_GameObject* trigger, int32_t* out, int32_t key);
// *out 1 when more than `seconds` passed since mf_TimerStart.
void CameraTrigger_fn_bTimerElapsed(OBJ_tdst_GameObject* trigger, int32_t* out, float seconds);
// Freezes world 0 except the trigger, its target, the camera manager, the
// camera, the objects it keeps awake and the companion.
void CameraTrigger_fn_FreezeWorld(OBJ_tdst_GameObject* trigger);
void CameraTrigger_fn_UnfreezeWorld(OBJ_tdst_GameObject* trigger);
void CameraTrigger_fn_SaveUses(OBJ_tdst_GameObject* trigger);
void CameraTrigger_fn_RestoreUses(OBJ_tdst_GameObject* trigger);
