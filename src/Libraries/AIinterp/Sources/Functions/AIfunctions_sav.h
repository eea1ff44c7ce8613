#pragma once
// The script clock (engine time without the spans spent in script pauses,
// pauses nesting), the global time scale, the script-time functions
// 7099-7110, and the save-game script buffer with the functions 6500-6510
// that fill, write, read and restore it. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

// ------------------------------------------------------------------ save buffer
constexpr uint32_t AI_C_SaveBufferSize = 36220;
constexpr uint32_t AI_C_SaveMagic = 327880;  // 0x000500C8
constexpr uint32_t AI_C_SaveVarsOffset = 16;
constexpr uint32_t AI_C_SaveVarsSize = 200;
constexpr uint32_t AI_C_SaveFactorySizeOffset = 216;
constexpr uint32_t AI_C_SaveFactoryOffset = 220;
constexpr uint32_t AI_C_FactoryRecordSize = 36;
constexpr uint32_t AI_C_FactoryMaxRecords = 1000;

// Header, saved variables of the global instance, factory size and records.
extern uint8_t AI_gac_SaveBuffer[AI_C_SaveBufferSize];

// Bytes the global instance's saved variables take in the buffer (their
// dimension words included); the loaders refuse a global model whose saved
// variables pass AI_C_SaveVarsSize.
uint64_t AI_SavedVarsSize(const AI_VarSet* set);
// Engine start: the buffer zeroed.
void AI_ClearSaveBuffer();

// The level table's index passed for a level code (its low 12 bits).
int32_t AI_SaveLevelIndex(int32_t level_code);
// The same, -1 for a code the table does not hold (the index above gives 0).
int32_t AI_SaveLevelSlot(int32_t level_code);
// Entry `index` of the level table (42 entries): its level code and the
// completion percent; false outside the table.
bool AI_SaveTableEntry(int32_t index, uint32_t& level_code, uint32_t& percent);

void AI_EvalFunc_SAVVarsStore_C();
void AI_EvalFunc_SAVSave_C(int32_t slot, int32_t level_code, int32_t value);
void AI_EvalFunc_SAVLoad_C(int32_t slot);
void AI_EvalFunc_SAVRestoreVars_C();
int32_t AI_EvalFunc_SAVSlotStateGet_C(int32_t slot);

// ------------------------------------------------------------------ script clock
uint64_t AI_TimeGetMicroseconds();
float AI_EvalFunc_TIMEGet_C();
int32_t AI_EvalFunc_TIMEElapsed_C(float start, float duration);
float AI_EvalFunc_TIMEFrameGet_C();
void AI_EvalFunc_TIMEScaleSet_C(float scale);
float AI_EvalFunc_TIMEScaleGet_C();
// Enter and leave one pause level; both return the new depth. Leaving
// decrements in every case, also from 0 to -1.
int32_t AI_EvalFunc_TIMEPause_C();
int32_t AI_EvalFunc_TIMEResume_C();
// Engine start: no pause, nothing paused yet.
void AI_ResetScriptClock();
// Paused totals (tests).
uint64_t AI_TimePausedMicroseconds();

// ------------------------------------------------------------------ handlers
AI_Node* AI_EvalFunc_SAVVarsStore(AI_Node* node);
AI_Node* AI_EvalFunc_SAVSave(AI_Node* node);
AI_Node* AI_EvalFunc_SAVLoad(AI_Node* node);
AI_Node* AI_EvalFunc_SAVRestoreVars(AI_Node* node);
AI_Node* AI_EvalFunc_SAVCodeTest(AI_Node* node);
AI_Node* AI_EvalFunc_SAVTextGet(AI_Node* node);
AI_Node* AI_EvalFunc_SAVAvailable(AI_Node* node);
AI_Node* AI_EvalFunc_SAVSlotStateGet(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEIsPaused(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEWait(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEGet(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEElapsed(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEFrameGet(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEScaleSet(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEPause(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEResume(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEGetMicroseconds(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEElapsedSince(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEScaleGet(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEGameReset(AI_Node* node);
