#pragma once
// The event object: up to fifteen level objects act together once. Started
// by message (or by itself at start-up), it plays action 1 on its animated
// slots, restarts the event tracks of others and sends start messages to
// scripted ones, plays up to three sounds, copies an effect onto a waypoint
// and shows or hides up to five objects; when every active slot is done it
// applies its end state (actions, collisions, status flags, visibility,
// sounds, end messages, two notified objects). "Finished" is kept under the
// owner key, and an unfinished one is put back while the recorder rewinds.
// Object references are 32-bit engine words (0 none, 1 and 2 the main
// actors). Procedures take the event object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Keys of the functions (entries 908-913).
constexpr uint32_t EventObject_C_Key_trk_Check = 0x320028A6u;
constexpr uint32_t EventObject_C_Key_trk_Init = 0x320028A7u;
constexpr uint32_t EventObject_C_Key_trk_WaitDone = 0x320028A8u;
constexpr uint32_t EventObject_C_Key_trk_Messages = 0x320028AAu;
constexpr uint32_t EventObject_C_Key_trk_Save = 0x320028ACu;
constexpr uint32_t EventObject_C_Key_trk_RewindReset = 0x3204B0FAu;

constexpr int32_t EventObject_C_Slots = 15;
constexpr int32_t EventObject_C_Shown = 5;
constexpr int32_t EventObject_C_Sounds = 3;

// clang-format off
// Plain word tables: element i at offset + 4 i. Tables marked "array" carry
// their dimension word(s) first; their _Data offset is element 0.
constexpr int32_t EventObject_mi_Started = 0x000;
constexpr int32_t EventObject_mi_Finished = 0x004;
constexpr int32_t EventObject_mi_SlotState = 0x00C;         // 15: 0 idle, 1 running, 2 done
constexpr int32_t EventObject_mo_EffectCopy = 0x04C;
constexpr int32_t EventObject_mo_ResetColOn = 0x054;        // 15
constexpr int32_t EventObject_mo_EndTarget = 0x090;
constexpr int32_t EventObject_mo_Notified0 = 0x098;
constexpr int32_t EventObject_mo_Notified1 = 0x09C;
constexpr int32_t EventObject_mi_StartMessage = 0x0A0;      // array [2][15]: (0, i) type, (1, i) id
constexpr int32_t EventObject_mi_StartMessage_Data = 0x0A8;
constexpr int32_t EventObject_mi_ResetShown = 0x124;        // 5
constexpr int32_t EventObject_mi_EndMessage = 0x138;        // array [2][15]
constexpr int32_t EventObject_mi_EndMessage_Data = 0x140;
constexpr int32_t EventObject_mi_SoundFamily = 0x1BC;       // 3
constexpr int32_t EventObject_mi_StartShown = 0x1CC;        // 5
constexpr int32_t EventObject_ms_EndSounds = 0x1E0;         // array [3]
constexpr int32_t EventObject_ms_EndSounds_Data = 0x1E4;
constexpr int32_t EventObject_mi_NotifyKind = 0x1F0;
constexpr int32_t EventObject_mi_EndShown = 0x1F8;          // 5
constexpr int32_t EventObject_mi_AutoStart = 0x20C;
constexpr int32_t EventObject_mi_SaveRunningAsFinished = 0x210;
constexpr int32_t EventObject_mi_ResetHidden200000 = 0x218; // 15: status flag 0x200000 at reset
constexpr int32_t EventObject_mo_SoundObjects = 0x258;      // 3
constexpr int32_t EventObject_mi_EndHidden200000 = 0x268;   // 15: status flag 0x200000 at the end
constexpr int32_t EventObject_mi_ShownBone = 0x2A8;         // 5
constexpr int32_t EventObject_ms_StartSounds = 0x2BC;       // array [3]
constexpr int32_t EventObject_ms_StartSounds_Data = 0x2C0;
constexpr int32_t EventObject_mo_Slots = 0x2D0;             // 15
constexpr int32_t EventObject_mo_EndColOff = 0x310;         // 15
constexpr int32_t EventObject_mf_EndDelays = 0x34C;         // array [15]
constexpr int32_t EventObject_mf_EndDelays_Data = 0x350;
constexpr int32_t EventObject_mo_EffectTemplate = 0x390;
constexpr int32_t EventObject_mk_owner = 0x394;
constexpr int32_t EventObject_mi_EndAction2 = 0x39C;        // 15
constexpr int32_t EventObject_mo_Shown = 0x3DC;             // 5
constexpr int32_t EventObject_mi_Active = 0x3F4;            // 15
constexpr int32_t EventObject_mo_ResetColOff = 0x434;       // 15
constexpr int32_t EventObject_mf_StartDelays = 0x470;       // array [15]
constexpr int32_t EventObject_mf_StartDelays_Data = 0x474;
constexpr int32_t EventObject_mi_ResetMode = 0x4B4;         // 15: 1 replay, 0 stop
constexpr int32_t EventObject_mi_Kind = 0x4F4;              // 15: 1 action, 2 event tracks, 3 scripted
constexpr int32_t EventObject_mo_EndColOn = 0x534;          // 15
constexpr int32_t EventObject_mo_Reference = 0x570;
constexpr int32_t EventObject_mo_Waypoint = 0x578;
constexpr uint32_t EventObject_C_BufferSize = 0x57C;
// clang-format on

extern const AI_tdst_ModelLayout EventObject_gst_Layout;

void EventObject_fn_Start(OBJ_tdst_GameObject* event);
void EventObject_fn_CheckSetup(OBJ_tdst_GameObject* event);
// Applies the end state; `silent` leaves out messages, sounds and
// notifications. *stopped is 1 when destroying the effect copy ended the
// running script (the caller returns at once).
void EventObject_fn_Finish(OBJ_tdst_GameObject* event, int32_t silent, int32_t* stopped = nullptr);
void EventObject_fn_ForceFinish(OBJ_tdst_GameObject* event);
void EventObject_fn_Reset(OBJ_tdst_GameObject* event, int32_t keep_graphics);
void EventObject_fn_Save(OBJ_tdst_GameObject* event);
void EventObject_fn_Load(OBJ_tdst_GameObject* event);
void EventObject_fn_SendMessage(OBJ_tdst_GameObject* event, OBJ_tdst_GameObject* target, int32_t type, int32_t id,
                                float delay);

int32_t EventObject_trk_Check();
int32_t EventObject_trk_Init();
int32_t EventObject_trk_WaitDone();
int32_t EventObject_trk_Messages();
int32_t EventObject_trk_Save();
int32_t EventObject_trk_RewindReset();
