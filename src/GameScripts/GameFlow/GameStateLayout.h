#pragma once
// The words of the game-state block (the global script instance, key
// 0xCC00008E) that the hero reads at fixed places. The game flow's own code
// adds the rest of the block.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Set to 1 by the rewind manager's start-up.
constexpr int32_t GameState_mi_RewindManagerStarted = 4;
// 1 while a rumble manager exists.
constexpr int32_t GameState_mi_RumbleManagerPresent = 12;
// Upgrade flags (bits 1, 2, 4) the hero's fn_MarkGameStateFlag sets
// (heropad54).
constexpr int32_t GameState_mi_UpgradeFlags = 184;
// The equipment word: bit 0 the secondary weapon carried (time powers allowed),
// bit 1 the sword carried.
constexpr int32_t GameState_mi_EquipmentWord = 172;
// Debug switch: enables the debug keys and chords.
constexpr int32_t GameState_mb_DebugKeys = 216;
// Map key of the latest checkpoint, the restart target; -1 none.
constexpr int32_t GameState_mk_CheckpointMap = 272;
// Key of the current map; 0 before the first map.
constexpr int32_t GameState_mk_CurrentMap = 296;
// Set while the actor registry (Actor_Manager) is in play.
constexpr int32_t GameState_mi_ActorManagerPresent = 292;
// Set while the actor director's lists are in use.
constexpr int32_t GameState_mb_DirectorBusy = 304;
// 1 while the credits run that the shell asked for.
constexpr int32_t GameState_mi_CreditsFromShell = 0x134;

// herozones54: the life-regeneration switch: while set the hero regains a
// point of life a second.
constexpr int32_t GameState_mb_LifeRegeneration = 320;

// cam57mgr: the camera's words. The camera level (0-3) kept across worlds.
constexpr int32_t GameState_mi_CameraLevel = 284;
// 1 while the camera manager exists.
constexpr int32_t GameState_mi_CamManagerPresent = 324;
// Debug switch of the camera (it refuses the recentre button while set).
constexpr int32_t GameState_mi_DebugCamera = 328;
// Camera stick axis inversions.
constexpr int32_t GameState_mi_InvertCameraX = 332;
constexpr int32_t GameState_mi_InvertCameraY = 336;
// Force the next action shot of the combat orbit camera; the camera clears them.
constexpr int32_t GameState_mi_ForceActionShotA = 340;
constexpr int32_t GameState_mi_ForceActionShotB = 344;
// Requests of a camera slow motion (10 s, 5 s, 5 s); the camera clears them.
constexpr int32_t GameState_mi_SlowMotionRequest = 348;
constexpr int32_t GameState_mi_SlowMotionRequestB = 352;
constexpr int32_t GameState_mi_SlowMotionRequestC = 356;

// 1 while the object registry exists; level objects register and
// unregister only while it is set.
constexpr int32_t GameState_mi_RegistryAlive = 280;
// The story step the event channels write (the companion holds
// back from a lone enemy at step 7).
constexpr int32_t GameState_mi_StoryStep = 360;

// The game flow's words.
// Start point to use after the next restart (a checkpoint id); -1 the map's
// default start.
constexpr int32_t GameState_mi_StartPoint = 0x00;
// State-bit word of Global's state-bit procedures.
constexpr int32_t GameState_mi_StateBits = 0x94;
// Checkpoint restore: done and flag. A checkpoint restore writes its value
// into the equipment word (+0xac).
constexpr int32_t GameState_mi_RestoreDone = 0xa4;
constexpr int32_t GameState_mi_RestoreFlag = 0xa8;
// Follows a status query that always answers 0.
constexpr int32_t GameState_mi_StatusQuery = 0xdc;
// Key of the map to be loaded; equal to the current map when no change is
// pending.
constexpr int32_t GameState_mk_MapToLoad = 0xf0;
// Map-change frame counter; 3 means change now.
constexpr int32_t GameState_mi_MapChangeCounter = 0x100;
// 1 while a sector manager exists.
constexpr int32_t GameState_mi_SectorManagerPresent = 0x104;
// Movie to play with the next map change; -1 none.
constexpr int32_t GameState_mi_MapMovie = 0x108;
// World-reload request.
constexpr int32_t GameState_mi_ReloadRequest = 0x114;
// Words the start-up and the menus keep with a saved game: the profile
// bits (12-15), the start-up state word, the hint phase and the options
// word.
constexpr int32_t GameState_mi_ProfileBits = 0x08;
constexpr int32_t GameState_mi_StartUpState = 0xb0;
constexpr int32_t GameState_mi_HintPhase = 0xe8;
constexpr int32_t GameState_mi_Options = 0xfc;

// The in-game menus' words. Set when the player quits to the main
// menu (the front end reads it).
constexpr int32_t GameState_mi_QuitToMenu = 0x9c;
// Debug option 3.
constexpr int32_t GameState_mi_DebugOption3 = 0x98;
// Debug option 2: the in-game interface is shown only while it is set.
constexpr int32_t GameState_mi_DebugOption2 = 0xbc;
constexpr int32_t GameState_mb_TutorialsOn = 0xc0;
// Counters of the first, second and third phase's special hint lines, and a
// flag of the later phases.
constexpr int32_t GameState_mi_HintCountA = 0xc8;
constexpr int32_t GameState_mi_HintCountB = 0xcc;
constexpr int32_t GameState_mi_HintCountC = 0xd0;
constexpr int32_t GameState_mi_HintFlag = 0xd4;
constexpr int32_t GameState_mb_LookInversion = 0xf4;
constexpr int32_t GameState_mb_NavInversion = 0x10;

// Set while the companion must register with the actor director.
constexpr int32_t GameState_mi_ActorDirectorPresent = 300;

// The counter the hint channel raises (its values 0 and 1 pick
// the variant of the hero's hint lines).
constexpr int32_t GameState_mi_HintCount = 236;
// Words of one channel's hero lines: a talk stage and the gate that picks
// how it goes on.
constexpr int32_t GameState_mi_TalkStage = 224;
constexpr int32_t GameState_mi_StageGate = 228;

// Set once the 1200 channel's event 1 was played.
constexpr int32_t GameState_mi_Played1201 = 0x14;

// Flag word of the level models; bit 0x1000: a prompt zone's first-use box
// was shown (once per game).
constexpr int32_t GameState_mi_Flags = 364;

constexpr uint32_t GameState_C_ObjectKey = 0xCC00008Eu;

extern const AI_tdst_ModelLayout GameState_gst_Layout;
