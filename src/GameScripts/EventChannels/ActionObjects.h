#pragma once
// Animated level objects driven by messages, their pose kept in the factory
// entry of their owner key: the sequence object goes once through two
// stages (actions 1 then 2, later 3 then 4); the toggle object moves towards
// its second rest pose (action 1, resting at 3) on one message and back
// (action 2, resting at 0) on another. Which message does what is a
// selector of the object: its low 16 bits a message type, its high 16 bits,
// when not 0, the id the message must carry.

#include <cstdint>

#include "GameScripts/AIlayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t ActionSequenceObject_C_Key_trk_Messages = 0x3200E5DCu;
constexpr uint32_t ActionSequenceObject_C_Key_trk_Init = 0x3200E5E0u;
constexpr uint32_t ActionSequenceObject_C_Key_trk_Save = 0x3200E5E1u;
constexpr uint32_t ActionSequenceObject_C_Key_trk_Sequence = 0x3200E5E5u;
constexpr uint32_t ActionToggleObject_C_Key_trk_Messages = 0x3200E601u;
constexpr uint32_t ActionToggleObject_C_Key_trk_Init = 0x3200E605u;
constexpr uint32_t ActionToggleObject_C_Key_trk_Save = 0x3200E606u;

constexpr int32_t ActionSequenceObject_mi_State = 0;
constexpr int32_t ActionSequenceObject_mi_TriggerMsg = 4;
constexpr int32_t ActionSequenceObject_mk_owner = 8;
constexpr uint32_t ActionSequenceObject_C_BufferSize = 12;

constexpr int32_t ActionToggleObject_mi_State = 0;
constexpr int32_t ActionToggleObject_mi_BackMsg = 4;
constexpr int32_t ActionToggleObject_mi_ForthMsg = 8;
constexpr int32_t ActionToggleObject_mk_owner = 12;
constexpr uint32_t ActionToggleObject_C_BufferSize = 16;

extern const AI_tdst_ModelLayout ActionSequenceObject_gst_Layout;
extern const AI_tdst_ModelLayout ActionToggleObject_gst_Layout;

// The message matches the selector.
bool ActionObject_bSelectorMatches(uint32_t selector, const AI_Message& message);

int32_t ActionSequenceObject_trk_Init();
int32_t ActionSequenceObject_trk_Messages();
int32_t ActionSequenceObject_trk_Sequence();
int32_t ActionSequenceObject_trk_Save();
void ActionSequenceObject_fn_SaveState(OBJ_tdst_GameObject* o);
void ActionSequenceObject_fn_LoadState(OBJ_tdst_GameObject* o);

int32_t ActionToggleObject_trk_Init();
int32_t ActionToggleObject_trk_Messages();
int32_t ActionToggleObject_trk_Save();
void ActionToggleObject_fn_SaveState(OBJ_tdst_GameObject* o);
void ActionToggleObject_fn_LoadState(OBJ_tdst_GameObject* o);
