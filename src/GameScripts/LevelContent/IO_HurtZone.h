#pragma once
// The hurt zone: while switched on, every actor the actor register finds in
// its bounding volume gets a hurt message at a fixed interval. It builds
// that message (the register sends it); it is switched by the generic on/off
// messages or by two message codes of its data, and keeps its on/off state
// under its owner key. Procedures take the zone's object first. Main thread
// only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;
struct AI_Message;

constexpr uint32_t IO_HurtZone_C_Key_trk_Messages = 0x32002496u;  // track 0
constexpr uint32_t IO_HurtZone_C_Key_trk_Hurt = 0x32002497u;      // track 2 while on
constexpr uint32_t IO_HurtZone_C_Key_trk_InitCheck = 0x3200249Au;
constexpr uint32_t IO_HurtZone_C_Key_trk_Init = 0x3200249Bu;
constexpr uint32_t IO_HurtZone_C_Key_trk_Save = 0x3201C926u;

// clang-format off
constexpr int32_t IO_HurtZone_mf_LastHit = 0x00;
constexpr int32_t IO_HurtZone_mi_On = 0x04;
constexpr int32_t IO_HurtZone_mi_OnCode = 0x08;      // type low 16 bits, id high 16 bits (0: any id)
constexpr int32_t IO_HurtZone_mi_CustomCodes = 0x0C;
constexpr int32_t IO_HurtZone_mf_Damage = 0x10;
constexpr int32_t IO_HurtZone_mi_OffCode = 0x14;
constexpr int32_t IO_HurtZone_mf_Interval = 0x18;
constexpr int32_t IO_HurtZone_mi_ModeOneId = 0x1C;
constexpr int32_t IO_HurtZone_mi_Mode = 0x24;        // also the hurt subtype (0 becomes 12)
constexpr int32_t IO_HurtZone_mk_owner = 0x28;
constexpr int32_t IO_HurtZone_mi_Param = 0x2C;
constexpr int32_t IO_HurtZone_mi_CellsX = 0x30;
constexpr int32_t IO_HurtZone_mi_CellsY = 0x34;
constexpr uint32_t IO_HurtZone_C_BufferSize = 0x38;
// clang-format on

extern const AI_tdst_ModelLayout IO_HurtZone_gst_Layout;

// True when the object runs a hurt zone's variables.
bool IO_HurtZone_bIsHurtZone(const OBJ_tdst_GameObject* object);
// The zone's hurt message for the actor (type 1).
void IO_HurtZone_fn_BuildHurtMessage(OBJ_tdst_GameObject* zone, AI_Message* out, OBJ_tdst_GameObject* actor);
void IO_HurtZone_fn_SaveState(OBJ_tdst_GameObject* zone);
void IO_HurtZone_fn_RestoreState(OBJ_tdst_GameObject* zone);

int32_t IO_HurtZone_trk_Messages();
int32_t IO_HurtZone_trk_Hurt();
int32_t IO_HurtZone_trk_InitCheck();
int32_t IO_HurtZone_trk_Init();
int32_t IO_HurtZone_trk_Save();
