#pragma once
// The destructible object: the hero breaks it by hitting it. It has 90
// points; an ordinary hit takes 30, any stronger one all of them, so it
// breaks in three stages, each a timed set of particle effects at marker
// objects with a sound and a pad rumble; the last one also shakes the camera,
// may change the music and give the hero an upgrade bit, then the object goes
// and announces its event. Apart from that it can be switched to its broken
// look (debris shown, intact parts hidden), which also takes it out of the
// rewind recording. Points and look are kept under its owner key.
// Procedures take the object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// The model's key: the hero's strikes know destructible objects by it.
constexpr uint32_t IO_Destructible_C_ModelKey = 0x32002A41u;

constexpr uint32_t IO_Destructible_C_Key_trk_Messages = 0x32002A3Au;  // track 0
constexpr uint32_t IO_Destructible_C_Key_trk_Init = 0x32002A3Bu;
constexpr uint32_t IO_Destructible_C_Key_trk_Break = 0x32002A3Du;     // track 2: the stages
constexpr uint32_t IO_Destructible_C_Key_trk_Save = 0x32002A43u;
constexpr uint32_t IO_Destructible_C_Key_trk_Restore = 0x3200E610u;

// Piece tables: 10 slots for each of 3 stages, entry (i, s) at i + 10 s.
constexpr int32_t IO_Destructible_C_Pieces = 10;
constexpr int32_t IO_Destructible_C_Stages = 3;

// clang-format off
constexpr int32_t IO_Destructible_maf_WaitStart = 0x00;
constexpr int32_t IO_Destructible_mi_Broken = 0x80;
constexpr int32_t IO_Destructible_mf_Points = 0x84;
constexpr int32_t IO_Destructible_mi_State = 0x88;
constexpr int32_t IO_Destructible_mai_Played = 0x8C;
constexpr int32_t IO_Destructible_maf_Delays = 0x10C;
constexpr int32_t IO_Destructible_ms_StageSound = 0x18C;
constexpr int32_t IO_Destructible_mi_MusicEvent = 0x190;
constexpr int32_t IO_Destructible_mi_Event = 0x194;
constexpr int32_t IO_Destructible_mo_Debris = 0x19C;       // 3 words
constexpr int32_t IO_Destructible_mi_UpgradeBit = 0x1A8;
constexpr int32_t IO_Destructible_mao_Generators = 0x1AC;
constexpr int32_t IO_Destructible_mao_Markers = 0x22C;
constexpr int32_t IO_Destructible_mo_Intact = 0x2B0;       // 3 words
constexpr int32_t IO_Destructible_mk_owner = 0x2BC;
constexpr int32_t IO_Destructible_ms_LastSound = 0x2C0;
constexpr int32_t IO_Destructible_mi_MinWeapon = 0x2C4;
constexpr uint32_t IO_Destructible_C_BufferSize = 0x2C8;
// clang-format on

extern const AI_tdst_ModelLayout IO_Destructible_gst_Layout;

// *out the lowest weapon index of the hero that breaks it.
void IO_Destructible_fn_iGetMinWeapon(OBJ_tdst_GameObject* object, int32_t* out);
// The broken look at once, and out of the rewind recording.
void IO_Destructible_fn_ExcludeFromRewind(OBJ_tdst_GameObject* object);
void IO_Destructible_fn_SaveState(OBJ_tdst_GameObject* object);
void IO_Destructible_fn_RestoreState(OBJ_tdst_GameObject* object);

int32_t IO_Destructible_trk_Messages();
int32_t IO_Destructible_trk_Init();
int32_t IO_Destructible_trk_Break();
int32_t IO_Destructible_trk_Save();
int32_t IO_Destructible_trk_Restore();
