#pragma once
// The Global model (object key 0x4E000254): the game flow that belongs to no
// level object (restart after a death, map change, world reload, the end
// sequence, the count of running cinematics, game flags, timed pad locks,
// the delayed commit and discard of the factory records) and the filtered
// view of the two pads (sticks, settled stick, button times), the input
// reset, the debug chords and the ground particles. Procedures take the
// Global object first and give results through pointers; an object without
// Global's variables is left alone. Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t Global_C_Key_trk_Init = 0xBB000038u;
constexpr uint32_t Global_C_Key_trk_Main = 0xBB000039u;
constexpr uint32_t Global_C_Key_trk_Restart = 0xBB00003Bu;
constexpr uint32_t Global_C_Key_trk_ShowPictureFullScreen = 0xBB00003Cu;
constexpr uint32_t Global_C_Key_trk_ShowPictureBand = 0xBB00003Du;

// Start-up: particle tables, input reset, pad frame stepping on, then the
// main track.
int32_t Global_trk_Init();
// The per-frame track: countdowns, messages, world reload, pads, the end
// sequence and the input block.
int32_t Global_trk_Main();
// Track 2 after a restart request: waits 0.5 s, then goes to the latest
// checkpoint and hands back to the main track.
int32_t Global_trk_Restart();
int32_t Global_trk_ShowPictureFullScreen();
int32_t Global_trk_ShowPictureBand();

// ------------------------------------------------------------------ game flow
// Stores the map and start point in the game state, resets the input,
// suspends world 0 but Global, fades to black and starts the restart track.
void Global_fn_RequestRestart(OBJ_tdst_GameObject* global, int32_t map, int32_t start);
void Global_fn_RestartAtMap(OBJ_tdst_GameObject* global, int32_t map);
void Global_fn_RestartAtLatestCheckpoint(OBJ_tdst_GameObject* global);
// The death step: resumes world 0 and either asks a world reload (the map
// of the latest checkpoint is -1 or the current one) or a map change.
void Global_fn_GoToLatestCheckpoint(OBJ_tdst_GameObject* global);
// The end of the end sequence's post-effect ramp, by the end mode.
void Global_fn_FinishEndSequence(OBJ_tdst_GameObject* global);
void Global_fn_CinematicBegin(OBJ_tdst_GameObject* global);
// Never below 0.
void Global_fn_CinematicEnd(OBJ_tdst_GameObject* global);
void Global_fn_bIsCinematicRunning(OBJ_tdst_GameObject* global, int32_t* running);
void Global_fn_ChangeGameFlags(OBJ_tdst_GameObject* global, int32_t set, int32_t clear);
void Global_fn_bTestGameFlags(OBJ_tdst_GameObject* global, int32_t* out, int32_t mask);
// Bit n (modulo 32) of the game state's state-bit word, as the masked word.
void Global_fn_bTestStateBit(OBJ_tdst_GameObject* global, int32_t* out, int32_t n);
void Global_fn_SetStateBit(OBJ_tdst_GameObject* global, int32_t n, int32_t on);
// A lock longer than the one running disables the hero's pad until it runs
// out.
void Global_fn_DisablePadInputFor(OBJ_tdst_GameObject* global, float seconds);
void Global_fn_OpenInterfaceMenu(OBJ_tdst_GameObject* global);
// Commit of the factory records after that many frames.
void Global_fn_SetCommitDelay(OBJ_tdst_GameObject* global, int32_t frames);
void Global_fn_bIsCommitDone(OBJ_tdst_GameObject* global, int32_t* out);
void Global_fn_SavegameRequest(OBJ_tdst_GameObject* global);
void Global_fn_UpdateHoldEdge(OBJ_tdst_GameObject* global);
void Global_fn_UpdatePadLock(OBJ_tdst_GameObject* global);
void Global_fn_UpdateCommitDelay(OBJ_tdst_GameObject* global);
void Global_fn_UpdateDiscardDelay(OBJ_tdst_GameObject* global);

// ------------------------------------------------------------------ pads and particles
// Time of the last press of the button on the pad (0 after a reset); 0 for
// a button above 15 or a pad other than 0 and 1.
void Global_fn_fGetButtonPressTime(OBJ_tdst_GameObject* global, float* out, int32_t pad, int32_t button);
// Clears all pad state of both pads and the input manager's buttons, and
// keeps clearing them until pad 0 is idle.
void Global_fn_ResetInputState(OBJ_tdst_GameObject* global);
void Global_fn_bTestDebugFlags(OBJ_tdst_GameObject* global, int32_t* out, int32_t mask);
// Ground particles of a type (0 footstep, 1 weapon hit, 2, 3) by the
// material word's particle index, at a position along a normal.
void Global_fn_GenerateFootStepParticles(OBJ_tdst_GameObject* global, int32_t type, int32_t material,
                                         const MATH_tdst_Vector* position, const MATH_tdst_Vector* normal);
