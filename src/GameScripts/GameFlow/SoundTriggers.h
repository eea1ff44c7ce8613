#pragma once
// Message-driven sounds and music of the levels: a sound switch that plays
// one of two sounds on messages of its two filters by an on state kept
// under its owner key, a burst of up to five sounds at once, and a music
// trigger that moves between two pieces of music and silence on three
// activation messages. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t SoundSwitch_C_Key_trk_Messages = 0x3204B0EDu;
// Bound to the shared body that enables the message box.
constexpr uint32_t SoundSwitch_C_Key_EnableMessages = 0x3204B0F0u;
constexpr uint32_t SoundSwitch_C_Key_trk_Start = 0x3204B0F1u;
constexpr uint32_t SoundSwitch_C_Key_trk_Save = 0x3204B0F2u;

constexpr uint32_t SoundBurst_C_Key_trk_Play = 0x3200031Fu;

constexpr uint32_t MusicTrigger_C_Key_trk_Disable = 0x320003F5u;
// Bound to the shared body that waits for a message (extended flag 0x4000).
constexpr uint32_t MusicTrigger_C_Key_AwaitMessage = 0x320003F6u;
constexpr uint32_t MusicTrigger_C_Key_trk_Messages = 0x320003F8u;
constexpr uint32_t MusicTrigger_C_Key_trk_Idle = 0x32000407u;

// clang-format off
constexpr int32_t SoundSwitch_mb_On = 0x00;       // saved under the owner key
// A filter: the message type in bits 0-15, the id (signed, 0 any) in 16-31.
constexpr int32_t SoundSwitch_mi_FilterA = 0x04;
constexpr int32_t SoundSwitch_ms_SoundA = 0x08;   // 0 none
constexpr int32_t SoundSwitch_mi_FilterB = 0x0c;
constexpr int32_t SoundSwitch_mi_Family = 0x10;   // 0 music, 1 voices, 2 effects
constexpr int32_t SoundSwitch_mk_Owner = 0x14;    // -1 none
constexpr int32_t SoundSwitch_ms_SoundB = 0x18;
constexpr uint32_t SoundSwitch_C_BufferSize = 0x1c;

constexpr int32_t SoundBurst_C_Sounds = 5;
constexpr int32_t SoundBurst_mas_Sounds = 0x00;   // a dimension word, then the five events
constexpr int32_t SoundBurst_mi_Family0 = 0x1c;   // element i's family at +0x1c + 4i
constexpr uint32_t SoundBurst_C_BufferSize = 0x30;

constexpr int32_t MusicTrigger_mb_AOn = 0x04;
constexpr int32_t MusicTrigger_mb_Restarting = 0x08;  // set by a message of type 111
constexpr int32_t MusicTrigger_mb_BOn = 0x0c;
constexpr int32_t MusicTrigger_ms_StopB = 0x10;
constexpr int32_t MusicTrigger_ms_StopA = 0x14;
constexpr int32_t MusicTrigger_ms_StartB = 0x18;
constexpr int32_t MusicTrigger_ms_StartA = 0x1c;
constexpr int32_t MusicTrigger_mb_Trace = 0x2c;
constexpr uint32_t MusicTrigger_C_BufferSize = 0x30;
// clang-format on

extern const AI_tdst_ModelLayout SoundSwitch_gst_Layout;
extern const AI_tdst_ModelLayout SoundBurst_gst_Layout;
extern const AI_tdst_ModelLayout MusicTrigger_gst_Layout;

// Track 0: sound A on a message of the first filter while off, sound B on
// one of the second while on; the checkpoint message saves the state.
int32_t SoundSwitch_trk_Messages();
// Loads the state, plays sound A when on, and puts the message track on 0.
int32_t SoundSwitch_trk_Start();
int32_t SoundSwitch_trk_Save();
// The state from the save record under the owner key, when there is one.
void SoundSwitch_fn_Load(OBJ_tdst_GameObject* o);
// The state into the save record under the owner key (none with key -1).
void SoundSwitch_fn_Save(OBJ_tdst_GameObject* o);

// Plays every set sound of the array, then clears track 2.
int32_t SoundBurst_trk_Play();

int32_t MusicTrigger_trk_Disable();
// Marks the running object as waiting for a message (extended flag 0x4000).
int32_t MusicTrigger_trk_AwaitMessage();
// Messages 220 (to music A), 221 (to music B), 222 (to silence) and 111.
int32_t MusicTrigger_trk_Messages();
int32_t MusicTrigger_trk_Idle();
