#pragma once
// The warp zone: a volume that waits until each of its actors (up to three,
// mostly the hero and the companion) stands inside it, tells the registry's
// listeners, and fires: after an optional timed sequence with a screen
// effect and a raised rewind lock it can place each actor at its
// destination (the hero through his own placement, in the destination's
// world) and switches on up to two targets. It re-arms or fires once. It
// keeps nothing across a reload. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Keys of the functions.
constexpr uint32_t IO_WarpZone_C_Key_trk_Messages = 0x320028D9u;  // track 0
constexpr uint32_t IO_WarpZone_C_Key_trk_Init = 0x320028DAu;
constexpr uint32_t IO_WarpZone_C_Key_trk_Init2 = 0x320028DBu;
constexpr uint32_t IO_WarpZone_C_Key_trk_Main = 0x320028DEu;  // track 2

// clang-format off
// Variables: the actors' lists are words in a row (element i at the offset
// + 4 i); the hero's sounds are an array (dimension word, then the sounds).
constexpr int32_t IO_WarpZone_mi_ActorState = 0x04;     // 3 words: 0 waiting, 1 sequence, 2 to place, 3 placed
constexpr int32_t IO_WarpZone_mi_Phase = 0x10;          // 0 none, 1 start, 2 effect, 3 hold
constexpr int32_t IO_WarpZone_mf_SequenceStart = 0x14;
constexpr int32_t IO_WarpZone_mi_Done = 0x18;
constexpr int32_t IO_WarpZone_mi_Orient = 0x1C;
constexpr int32_t IO_WarpZone_mo_Targets = 0x24;        // 2 words
constexpr int32_t IO_WarpZone_mi_Event = 0x2C;
constexpr int32_t IO_WarpZone_mi_Send104 = 0x30;
constexpr int32_t IO_WarpZone_mi_StartRunning = 0x38;
constexpr int32_t IO_WarpZone_mo_Actors = 0x40;         // 3 words
constexpr int32_t IO_WarpZone_mi_Repeat = 0x4C;
constexpr int32_t IO_WarpZone_mi_Send106 = 0x50;
constexpr int32_t IO_WarpZone_ms_HeroSounds = 0x54;
constexpr int32_t IO_WarpZone_ms_HeroSounds_Data = 0x58;
constexpr int32_t IO_WarpZone_mk_owner = 0x60;
constexpr int32_t IO_WarpZone_mi_EffectParam = 0x64;
constexpr int32_t IO_WarpZone_mi_Timed = 0x68;
constexpr int32_t IO_WarpZone_mi_Place = 0x6C;
constexpr int32_t IO_WarpZone_mo_Destinations = 0x74;   // 3 words
constexpr int32_t IO_WarpZone_mi_SoundFamilies = 0x84;  // 2 words
constexpr uint32_t IO_WarpZone_C_BufferSize = 0x8C;
constexpr int32_t IO_WarpZone_C_Actors = 3;
// At most this many objects are looked at in the zone.
constexpr int32_t IO_WarpZone_C_Collected = 10;
// The actors' zone that meets the warp zone's volume.
constexpr int32_t IO_WarpZone_C_ActorZone = 2;
// clang-format on

extern const AI_tdst_ModelLayout IO_WarpZone_gst_Layout;

int32_t IO_WarpZone_trk_Messages();
int32_t IO_WarpZone_trk_Init();
int32_t IO_WarpZone_trk_Init2();
int32_t IO_WarpZone_trk_Main();
