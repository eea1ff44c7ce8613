#pragma once
// The rumble manager (object key 0x320031FA): timed pulses (at most ten),
// the emitters' per-frame hold request and strength, combined once a frame
// into one hold request and one strength (0 to 255) for the pad-vibration
// output; and the level's receiver of effect messages (type 8). Procedures
// take the manager object first and leave an object without the manager's
// variables alone. Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t PadRumbleManager_C_Key_trk_Messages = 0x320031F3u;
constexpr uint32_t PadRumbleManager_C_Key_trk_Init = 0x320031F6u;
constexpr uint32_t PadRumbleManager_C_Key_trk_ClearPresence = 0x320031F8u;
constexpr uint32_t PadRumbleManager_C_Key_trk_ResetOnRewind = 0x32060A17u;

// Track 0: stop on hold/release (7/2, 7/3) and the effect messages (type
// 8): visual flag 0x40000 off (1) and on (2) and the modifiers off (3) on the
// sender or its bone object, camera shakes (10-15), visual entries on the
// ground-particle generators (30-32, 40), the pulse (50), the stop (51) and
// the hero teleported to a checkpoint (110); then the output. Messages that
// need a second object do nothing without one.
int32_t PadRumbleManager_trk_Messages();
// Start-up: message box on, the game state's presence word set, all reset.
int32_t PadRumbleManager_trk_Init();
// Clears the game state's presence word.
int32_t PadRumbleManager_trk_ClearPresence();
// Every frame: everything reset while the recorder is in its rewind state 5.
int32_t PadRumbleManager_trk_ResetOnRewind();

// The camera shake of an effect message id 10 to 15: its first vector (the
// second is null); false for another id.
bool PadRumbleManager_bShakeLevel(int32_t id, MATH_tdst_Vector* first);
// Sends the camera (when it runs a script) a message of type 115 with the
// two vectors.
void PadRumbleManager_fn_SendCameraShake(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* camera,
                                         const MATH_tdst_Vector* first, const MATH_tdst_Vector* second);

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
