#pragma once
// The channel of base 1500: play messages only; event 0 puts the companion
// back behind the hero with her fighting allowed. Its fight-sound track
// plays a sound when the last enemy of a watched actor group is left and
// another when none is left.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct EventChannel_tdst_Layout;
struct OBJ_tdst_GameObject;

constexpr uint32_t Channel1500_C_Key_trk_Idle = 0x8A000650u;
constexpr uint32_t Channel1500_C_Key_trk_Start = 0x8A000651u;
constexpr uint32_t Channel1500_C_Key_trk_End = 0x8A000652u;
constexpr uint32_t Channel1500_C_Key_trk_FightSound = 0x64007831u;
constexpr uint32_t Channel1500_C_Key_trk_Main = 0x8A0018AAu;
constexpr uint32_t Channel1500_C_Key_trk_Save = 0x64008E76u;

constexpr int32_t Channel1500_mi_EventPlayed = 0;
constexpr int32_t Channel1500_mi_LastEnemySoundPlayed = 4;
constexpr int32_t Channel1500_mk_owner = 8;
constexpr int32_t Channel1500_mo_Tarvo = 12;
constexpr int32_t Channel1500_mk_ActorGroup = 16;
constexpr int32_t Channel1500_mo_Nalith = 20;
constexpr uint32_t Channel1500_C_BufferSize = 24;

// The sounds of the fight's end.
constexpr uint32_t Channel1500_C_Key_LastEnemySound = 0xF00701CAu;
constexpr uint32_t Channel1500_C_Key_AllClearSound = 0xF00701CDu;

extern const AI_tdst_ModelLayout Channel1500_gst_Layout;
extern const EventChannel_tdst_Layout Channel1500_gst_Channel;

// Tests watch the fight sounds played: each play is handed to it as well.
// Null for none; the game never sets it.
extern void (*Channel1500_gpfn_SoundWatch)(OBJ_tdst_GameObject* channel, int32_t family, uint32_t event);

int32_t Channel1500_trk_Main();
int32_t Channel1500_trk_FightSound();
int32_t Channel1500_trk_End();
int32_t Channel1500_trk_Start();
int32_t Channel1500_trk_Save();
