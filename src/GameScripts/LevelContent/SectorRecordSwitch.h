#pragma once
// The sector record switch: once activated it adds a record for its object
// to its world's sector list (its placement and box, two values, a link and
// nine objects: the eight of its data and the global object) and takes no
// more messages. Whether it was activated survives checkpoint reloads under
// its owner key; while not activated no record of its object stays in the
// list. Procedures take the switch's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Function keys of the tracks (entries 946-948).
constexpr uint32_t SectorRecordSwitch_C_Key_trk_Init = 0x03001E43u;
constexpr uint32_t SectorRecordSwitch_C_Key_trk_Messages = 0x2B014DC3u;
constexpr uint32_t SectorRecordSwitch_C_Key_trk_Remove = 0x32014BA7u;
// The object that closes every record's list.
constexpr uint32_t SectorRecordSwitch_C_GlobalKey = 0x4E000254u;

// clang-format off
constexpr int32_t SectorRecordSwitch_mi_Activated = 0x00;
constexpr int32_t SectorRecordSwitch_mi_ActivatedAtSetUp = 0x04;
constexpr int32_t SectorRecordSwitch_mi_Link = 0x08;        // the sector's removal-yields word
constexpr int32_t SectorRecordSwitch_mi_WorldKey = 0x0C;
constexpr int32_t SectorRecordSwitch_mo_Objects = 0x14;     // 8 objects, element 0 (dimension word before)
constexpr int32_t SectorRecordSwitch_mk_owner = 0x34;
constexpr int32_t SectorRecordSwitch_mi_ListKey = 0x38;
constexpr uint32_t SectorRecordSwitch_C_BufferSize = 0x3C;
constexpr int32_t SectorRecordSwitch_C_Objects = 8;
// clang-format on

extern const AI_tdst_ModelLayout SectorRecordSwitch_gst_Layout;

void SectorRecordSwitch_fn_AddRecord(OBJ_tdst_GameObject* sw);
void SectorRecordSwitch_fn_Load(OBJ_tdst_GameObject* sw);
void SectorRecordSwitch_fn_Save(OBJ_tdst_GameObject* sw);

int32_t SectorRecordSwitch_trk_Init();
int32_t SectorRecordSwitch_trk_Messages();
int32_t SectorRecordSwitch_trk_Remove();
