#pragma once
// Vision checkpoints: on their trigger message they fire the checkpoint
// sector of the vision, hold the rewind for a second, wait until the
// checkpoint's records are committed and offer the save through the
// in-game menus' save box. Procedures take the checkpoint's object first.
// Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

constexpr uint32_t DrellVisionCheckpoint_C_Key_trk_WaitTrigger = 0x32010018u;
constexpr uint32_t DrellVisionCheckpoint_C_Key_trk_Sleep = 0x3201001Cu;
// The companion model binds the same start-up body under its own key.
constexpr uint32_t DrellVisionCheckpoint_C_Key_trk_SleepCompanion = 0x320036C6u;
constexpr uint32_t DrellVisionCheckpoint_C_Key_trk_Start = 0x3201001Du;
constexpr uint32_t DrellVisionCheckpoint_C_Key_trk_Run = 0x3201001Fu;

// Track 0: waits for the trigger message and starts the sequence.
int32_t DrellVisionCheckpoint_trk_WaitTrigger();
// Start-up: the message box and the extended flag 0x4000.
int32_t DrellVisionCheckpoint_trk_Sleep();
// Start-up: puts the trigger wait on track 0.
int32_t DrellVisionCheckpoint_trk_Start();
// Track 2: the checkpoint and save sequence, one state a frame.
int32_t DrellVisionCheckpoint_trk_Run();

void DrellVisionCheckpoint_fn_bIsDone(OBJ_tdst_GameObject* o, int32_t* out);
void DrellVisionCheckpoint_fn_Rearm(OBJ_tdst_GameObject* o);
void DrellVisionCheckpoint_fn_FireCheckpoint(OBJ_tdst_GameObject* o);
void DrellVisionCheckpoint_fn_OpenSaveBox(OBJ_tdst_GameObject* o);
