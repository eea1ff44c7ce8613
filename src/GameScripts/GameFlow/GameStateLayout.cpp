/*
 * Describes the script variables of the game-state block as one constant table and publishes it as
 * a model layout. Each row ties a name to a byte offset from the layout headers, with a type and,
 * where needed, an element count, a starting value and a saved flag. The code here runs no logic.
 * Other scripts reach the same words through the same offset constants, so a changed offset moves
 * both the description and the accesses.
 */
#include "GameScripts/GameFlow/GameStateLayout.h"

#include "GameScripts/GameFlow/HintManagerLayout.h"

namespace {

using T = AI_LayoutType;

// A row that stops after the type leaves its remaining members to the struct's defaults. The
// longer rows carry an element count, a zero, a starting value and flags: ma_HintCounts asks for
// 28 integers starting at 3. Words for which 0 would be a real value start at -1, such as the
// checkpoint map and the start point, and these two are also marked as saved. A word that must
// outlive the session needs AI_C_VarFlag_Saved in its own row, because nothing else here marks it.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_RewindManagerStarted", GameState_mi_RewindManagerStarted, T::Int},
    {"mi_RumbleManagerPresent", GameState_mi_RumbleManagerPresent, T::Int},
    {"mi_EquipmentWord", GameState_mi_EquipmentWord, T::Int},
    {"mi_UpgradeFlags", GameState_mi_UpgradeFlags, T::Int},
    {"mb_DebugKeys", GameState_mb_DebugKeys, T::Int},
    {"mk_CheckpointMap", GameState_mk_CheckpointMap, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}, AI_C_VarFlag_Saved},
    {"mk_CurrentMap", GameState_mk_CurrentMap, T::Int},
    {"mi_ActorManagerPresent", GameState_mi_ActorManagerPresent, T::Int},
    {"mb_DirectorBusy", GameState_mb_DirectorBusy, T::Int},
    {"mi_CreditsFromShell", GameState_mi_CreditsFromShell, T::Int},
    {"mb_LifeRegeneration", GameState_mb_LifeRegeneration, T::Int},
    // cam57mgr
    {"mi_CameraLevel", GameState_mi_CameraLevel, T::Int},
    {"mi_CamManagerPresent", GameState_mi_CamManagerPresent, T::Int},
    {"mi_DebugCamera", GameState_mi_DebugCamera, T::Int},
    {"mi_InvertCameraX", GameState_mi_InvertCameraX, T::Int},
    {"mi_InvertCameraY", GameState_mi_InvertCameraY, T::Int},
    {"mi_ForceActionShotA", GameState_mi_ForceActionShotA, T::Int},
    {"mi_ForceActionShotB", GameState_mi_ForceActionShotB, T::Int},
    {"mi_SlowMotionRequest", GameState_mi_SlowMotionRequest, T::Int},
    {"mi_SlowMotionRequestB", GameState_mi_SlowMotionRequestB, T::Int},
    {"mi_SlowMotionRequestC", GameState_mi_SlowMotionRequestC, T::Int},
    {"mi_RegistryAlive", GameState_mi_RegistryAlive, T::Int},
    {"mi_StoryStep", GameState_mi_StoryStep, T::Int},
    {"mi_StartPoint", GameState_mi_StartPoint, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}, AI_C_VarFlag_Saved},
    {"mi_StateBits", GameState_mi_StateBits, T::Int, 0, 0, {}, AI_C_VarFlag_Saved},
    {"mi_RestoreDone", GameState_mi_RestoreDone, T::Int},
    {"mi_RestoreFlag", GameState_mi_RestoreFlag, T::Int},
    {"mi_StatusQuery", GameState_mi_StatusQuery, T::Int},
    {"mk_MapToLoad", GameState_mk_MapToLoad, T::Int},
    {"mi_MapChangeCounter", GameState_mi_MapChangeCounter, T::Int},
    {"mi_SectorManagerPresent", GameState_mi_SectorManagerPresent, T::Int},
    {"mi_MapMovie", GameState_mi_MapMovie, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_ReloadRequest", GameState_mi_ReloadRequest, T::Int},
    // Saved for the start-up and the menus.
    {"mi_ProfileBits", GameState_mi_ProfileBits, T::Int, 0, 0, {}, AI_C_VarFlag_Saved},
    {"mi_StartUpState", GameState_mi_StartUpState, T::Int, 0, 0, {}, AI_C_VarFlag_Saved},
    {"mi_HintPhase", GameState_mi_HintPhase, T::Int, 0, 0, {}, AI_C_VarFlag_Saved},
    {"mi_Options", GameState_mi_Options, T::Int, 0, 0, {}, AI_C_VarFlag_Saved},
    {"mi_QuitToMenu", GameState_mi_QuitToMenu, T::Int},
    {"mi_DebugOption3", GameState_mi_DebugOption3, T::Int},
    {"mi_DebugOption2", GameState_mi_DebugOption2, T::Int, 0, 0, {1, {0.0f, 0.0f, 0.0f}}},
    {"mb_TutorialsOn", GameState_mb_TutorialsOn, T::Int, 0, 0, {1, {0.0f, 0.0f, 0.0f}}},
    {"mi_HintCountA", GameState_mi_HintCountA, T::Int},
    {"mi_HintCountB", GameState_mi_HintCountB, T::Int},
    {"mi_HintCountC", GameState_mi_HintCountC, T::Int},
    {"mi_HintFlag", GameState_mi_HintFlag, T::Int},
    {"mb_LookInversion", GameState_mb_LookInversion, T::Int},
    {"mb_NavInversion", GameState_mb_NavInversion, T::Int},
    {"mi_ActorDirectorPresent", GameState_mi_ActorDirectorPresent, T::Int},
    {"mi_HintCount", GameState_mi_HintCount, T::Int},
    {"mi_Played1201", GameState_mi_Played1201, T::Int},
    {"mi_TalkStage", GameState_mi_TalkStage, T::Int},
    {"mi_StageGate", GameState_mi_StageGate, T::Int},
    {"mi_Flags", GameState_mi_Flags, T::Int, 0, 0, {}, AI_C_VarFlag_Saved},
    // Each tutorial hint may be shown this many times at first.
    {"ma_HintCounts", GameState_ma_HintCounts, T::Int, 28, 0, {3, {0.0f, 0.0f, 0.0f}}},
};

}  // namespace

// The block size is the offset of mi_Flags plus its own four bytes, 364 + 4 = 368. That is the
// highest word among the constants of GameStateLayout.h, so a variable added behind it must also
// move this bound.
const AI_tdst_ModelLayout GameState_gst_Layout = {"GameState", 0, GameState_mi_Flags + 4, kVars};
