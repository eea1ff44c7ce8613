#pragma once
// The rumble manager (object key 0x320031FA): timed pulses (at most ten),
// the emitters' per-frame hold request and strength, combined once a frame
// into one hold request and one strength (0 to 255) for the pad-vibration
// output; and the level's receiver of effect messages (type 8). Procedures
// take the manager object first and leave an object without the manager's
// variables alone. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

constexpr uint32_t PadRumbleManager_C_Key_trk_Messages = 0x320031F3u;
constexpr uint32_t PadRumbleManager_C_Key_trk_Init = 0x320031F6u;
constexpr uint32_t PadRumbleManager_C_Key_trk_ClearPresence = 0x320031F8u;

// Track 0: stop on hold/release (7/2, 7/3); of the effect messages (type 8)
// the pulse (50) and the stop (51); then the output.
int32_t PadRumbleManager_trk_Messages();
// Start-up: message box on, the game state's presence word set, all reset.
int32_t PadRumbleManager_trk_Init();
// Clears the game state's presence word.
int32_t PadRumbleManager_trk_ClearPresence();

// Modes 1 and 2 queue a pulse (when fewer than ten are queued) lasting the
// duration less this frame, at least 0.0001 s; modes 0 and 2 raise the hold
// time to that value.
void PadRumbleManager_fn_AddPulse(OBJ_tdst_GameObject* manager, int32_t mode, float duration, float strength,
                                  float discount);
// Kind 1 adds a strength for this frame, kind 0 a hold request.
void PadRumbleManager_fn_AddEmitterValue(OBJ_tdst_GameObject* manager, int32_t kind, int32_t emitter_mode,
                                         float value, float discount);
void PadRumbleManager_fn_bIsHolding(OBJ_tdst_GameObject* manager, int32_t* holding);
// The pulses' strengths summed; stacked pulses give their strength less
// their discount (every pulse after the first, and the first when stacked).
void PadRumbleManager_fn_iGetPulseStrength(OBJ_tdst_GameObject* manager, int32_t* strength, int32_t stacked);
void PadRumbleManager_fn_Reset(OBJ_tdst_GameObject* manager);
// Drops the pulses and tells the output to stop.
void PadRumbleManager_fn_Stop(OBJ_tdst_GameObject* manager);
// Hands this frame's hold and strength to the output, clears the frame's
// emitter values and ages the pulses.
void PadRumbleManager_fn_Output(OBJ_tdst_GameObject* manager);
void PadRumbleManager_fn_AgePulses(OBJ_tdst_GameObject* manager);
