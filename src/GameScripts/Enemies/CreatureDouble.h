#pragma once
// The creature double: a copy of a creature's object that carries on the
// creature's animation, from the frame it had, at the creature's time
// factor, then hides and goes. Its time factor can follow a small stack of
// timed entries (each a duration, a start and a target factor): the top
// entry blends the factor toward its target, and an entry's time only runs
// while it is the top. Procedures take the copy's object first; tracks run
// as the copy. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// clang-format off
constexpr int32_t CreatureDouble_mf_Value = 0;            // value of the start message
constexpr int32_t CreatureDouble_mf_TimeFactor = 4;
constexpr int32_t CreatureDouble_mf_StartTime = 8;
constexpr int32_t CreatureDouble_mf_EndTime = 12;         // when its animation ended
constexpr int32_t CreatureDouble_mf_Extra = 20;
constexpr int32_t CreatureDouble_mi_Frame = 24;           // frame kept across the action change
constexpr int32_t CreatureDouble_mo_Pelvis = 28;          // bone object 3
constexpr int32_t CreatureDouble_mi_StackCount = 32;
constexpr int32_t CreatureDouble_mb_Flash = 36;           // flash at the start, never hidden at the end
constexpr int32_t CreatureDouble_maf_StackDurations = 40; // float[4]
constexpr int32_t CreatureDouble_maf_StackStarts = 60;    // float[4]
constexpr int32_t CreatureDouble_mo_Source = 80;
constexpr int32_t CreatureDouble_maf_StackFactors = 84;   // float[4]
constexpr uint32_t CreatureDouble_C_VarBufferSize = 104;
// clang-format on

// Each stack array is a dimension word and its entries: 20 bytes hold four.
constexpr int32_t CreatureDouble_C_StackSize = 4;
constexpr int32_t CreatureDouble_maf_StackDurations_Data = CreatureDouble_maf_StackDurations + 4;
constexpr int32_t CreatureDouble_maf_StackStarts_Data = CreatureDouble_maf_StackStarts + 4;
constexpr int32_t CreatureDouble_maf_StackFactors_Data = CreatureDouble_maf_StackFactors + 4;

// Messages it takes (type 2).
constexpr int32_t CreatureDouble_C_MsgSource = 551;  // second object: its source
constexpr int32_t CreatureDouble_C_MsgStart = 554;   // values, action and start time: play

// Function keys of its tracks.
constexpr uint32_t CreatureDouble_C_Key_trk_Messages = 0x3200180Bu;  // entry 565
constexpr uint32_t CreatureDouble_C_Key_trk_Init = 0x3200180Cu;      // entry 566
constexpr uint32_t CreatureDouble_C_Key_trk_Start = 0x3200180Du;     // entry 567
constexpr uint32_t CreatureDouble_C_Key_trk_Expire = 0x32001F83u;    // entry 568
constexpr uint32_t CreatureDouble_C_Key_trk_Play = 0x32001812u;      // entry 569

int32_t CreatureDouble_trk_Messages();
int32_t CreatureDouble_trk_Init();
int32_t CreatureDouble_trk_Start();
int32_t CreatureDouble_trk_Expire();
int32_t CreatureDouble_trk_Play();

// The copy's mf_TimeFactor := value (applied to the object by the stack's
// next step or the start message, not here).
void CreatureDouble_fn_SetTimeFactor(OBJ_tdst_GameObject* copy, float value);
// One step of the time-factor stack (see the header comment).
void CreatureDouble_fn_UpdateTimeFactor(OBJ_tdst_GameObject* copy);

extern const AI_tdst_ModelLayout CreatureDouble_gst_Layout;
