#pragma once
// The variables of the rewind manager (object key 0x0A000411): the rewind
// lock and the state of a running rewind. Times are script times, lengths
// seconds.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// End of the last rewind (also kept in mf_LastRewindEnd2).
constexpr int32_t VCR_Manager_mf_LastRewindEnd = 8;
constexpr int32_t VCR_Manager_mf_RewindSpeed = 12;
constexpr int32_t VCR_Manager_mb_RewindFinished = 16;
// Id of the rewind screen effect; -1 none.
constexpr int32_t VCR_Manager_mi_EffectId = 20;
constexpr int32_t VCR_Manager_mf_RewindStart = 24;
// The speed follows the movement stick and the rewind ends when the rewind
// button is released.
constexpr int32_t VCR_Manager_mb_StickControl = 28;
// Seconds during which no rewind is allowed; 0 or below: no lock.
constexpr int32_t VCR_Manager_mf_RewindLock = 32;
// Reset the recorder when the rewind ends.
constexpr int32_t VCR_Manager_mb_ResetAtEnd = 36;
constexpr int32_t VCR_Manager_mf_LastRewindEnd2 = 40;
// Longest rewind given to the last start.
constexpr int32_t VCR_Manager_mf_MaxRewindTime = 44;
constexpr uint32_t VCR_Manager_C_BufferSize = 48;

constexpr uint32_t VCR_Manager_C_ObjectKey = 0x0A000411u;

extern const AI_tdst_ModelLayout VCR_Manager_gst_Layout;
