#pragma once
// The bone attach trigger: switched on, it hangs two objects on two bones of
// a skeleton object, turns another object by half a turn about the
// vertical, switches two objects on and blocks up to two turn levers at
// their current angle. It keeps no state: every on message does it all
// again. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Keys of the functions (entries 231-232).
constexpr uint32_t BoneAttachTrigger_C_Key_trk_Messages = 0x700000D9u;  // track 0
constexpr uint32_t BoneAttachTrigger_C_Key_trk_Init = 0x700000DBu;

// clang-format off
constexpr int32_t BoneAttachTrigger_mo_Skeleton = 0x00;  // also switched on
constexpr int32_t BoneAttachTrigger_mo_Levers = 0x08;    // 2 words; the first empty slot ends the list
constexpr int32_t BoneAttachTrigger_mi_Bones = 0x14;     // 2 words
constexpr int32_t BoneAttachTrigger_mo_Turned = 0x1C;
constexpr int32_t BoneAttachTrigger_mo_SwitchedOn = 0x20;
constexpr int32_t BoneAttachTrigger_mo_Hung = 0x28;      // 2 words, object i on bone i
constexpr uint32_t BoneAttachTrigger_C_BufferSize = 0x30;
// clang-format on

extern const AI_tdst_ModelLayout BoneAttachTrigger_gst_Layout;

int32_t BoneAttachTrigger_trk_Messages();
int32_t BoneAttachTrigger_trk_Init();
