#pragma once
// The rewind manager (object key 0x0A000411): the rewind lock, a time during
// which the hero may not rewind and the recorder's stored time is spent
// every frame, so that nothing from before the lock can be rewound.
// Procedures take the manager object first and give results through
// pointers; an object without the manager's variables is left alone.
// Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;

// Keys of the track functions.
constexpr uint32_t VCR_Manager_C_Key_trk_UpdateLock = 0x3200582Fu;
constexpr uint32_t VCR_Manager_C_Key_trk_Init = 0x0A000410u;
constexpr uint32_t VCR_Manager_C_Key_trk_Messages = 0x24020A2Au;
constexpr uint32_t VCR_Manager_C_Key_trk_Rewind = 0x0A00040Du;

// Track 4: counts the lock down every frame.
int32_t VCR_Manager_trk_UpdateLock();
// Start-up: enables the message box, marks the game state, and gives track 4
// the lock count-down and track 0 the message track.
int32_t VCR_Manager_trk_Init();
// Track 0: messages 150 create the rewind screen effect; 151 and 3 end it.
int32_t VCR_Manager_trk_Messages();
// Track 2 while a rewind runs: the speed blends towards 0.7 in the first
// second, then towards 0.5 to 2.0 by the movement stick (with stick
// control); the rewind ends when the record runs out or, with stick
// control, when button 4 is released.
int32_t VCR_Manager_trk_Rewind();

// Starts a rewind of at most max_seconds (0: 10 s) with stick control and
// the recorder reset at its end; *started 0 while a rewind runs already.
void VCR_Manager_fn_StartRewind(OBJ_tdst_GameObject* manager, int32_t* started, float max_seconds,
                                int32_t stick_control, int32_t reset_at_end);

// Creates the rewind screen effect (type 26, running) at the current speed;
// its id goes into mi_EffectId.
void VCR_Manager_fn_SetupRewindEffect(OBJ_tdst_GameObject* manager);

// *locked 1 while more than 0.2 s of lock remain; otherwise the actor
// director's answer whether an action blocks the rewind.
void VCR_Manager_fn_bIsRewindLocked(OBJ_tdst_GameObject* manager, int32_t* locked);
// Ends the hero's time effect, then sets the lock to the seconds (a
// negative time is reported and still stored; it counts as no lock).
void VCR_Manager_fn_SetRewindLock(OBJ_tdst_GameObject* manager, float seconds);
// Ends the hero's time effect; a time above the current lock replaces it
// and spends the recorder's stored time at once.
void VCR_Manager_fn_RaiseRewindLock(OBJ_tdst_GameObject* manager, float seconds);
// The lock counts down by the scaled frame time, not below 0; while it is
// still above 0 the recorder's stored time is spent.
void VCR_Manager_fn_UpdateRewindLock(OBJ_tdst_GameObject* manager);
