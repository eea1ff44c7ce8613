#pragma once
// A zone that asks the player a two-choice question while he stands in its
// bounding volume: the game and every sound pause, the menus' message box
// asks, and the answer sends the player to one of two places (the first
// answer ends the zone's work). A partner (a vision checkpoint) first runs
// its checkpoint and save offer, and how that offer ended decides whether
// the question comes at all. A guarded object whose cob flags are found
// clear shows a one-time message box. A rotating object's angle messages
// are relayed to three targets, and its half turn starts the check. Track 2
// runs the zone as a chain of track functions handing over to each other.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t PromptZone_C_Key_trk_RotationRelay = 0x330027FFu;
constexpr uint32_t PromptZone_C_Key_trk_StartCheck = 0x33002803u;
constexpr uint32_t PromptZone_C_Key_trk_Check = 0x7B01FA85u;
constexpr uint32_t PromptZone_C_Key_trk_AfterYes = 0x7B01FA8Au;
constexpr uint32_t PromptZone_C_Key_trk_AfterNo = 0x7B01FA8Bu;
constexpr uint32_t PromptZone_C_Key_trk_Answer = 0x7B01FA8Du;
constexpr uint32_t PromptZone_C_Key_trk_WaitPartner = 0x7B02196Cu;
constexpr uint32_t PromptZone_C_Key_trk_FirstUseBox = 0x7B023EDCu;

constexpr int32_t PromptZone_C_RelayTargets = 3;
constexpr int32_t PromptZone_mo_YesPlace = 0;
constexpr int32_t PromptZone_mo_Partner = 4;
constexpr int32_t PromptZone_mo_RelayTargets = 8;  // object[3]; its dimension word first
constexpr int32_t PromptZone_mo_RelayTargets_Data = 12;
constexpr int32_t PromptZone_mf_CountDown = 24;
constexpr int32_t PromptZone_mi_HiddenPresses = 28;
constexpr int32_t PromptZone_mo_Rotator = 32;
constexpr int32_t PromptZone_mo_NoPlace = 36;
constexpr int32_t PromptZone_mo_Guard = 40;
constexpr int32_t PromptZone_mi_BoxHandle = 44;
constexpr int32_t PromptZone_mo_FirstUseTarget = 48;
constexpr int32_t PromptZone_mf_FirstUseDelay = 52;
constexpr int32_t PromptZone_mi_PartnerReady = 56;
constexpr uint32_t PromptZone_C_BufferSize = 60;

// Messages of the zone: the relayed rotation ids (type 2), the checkpoint
// and the end of the first-use box, and the player's move.
constexpr int32_t PromptZone_C_MsgId_Rotation = 206;
constexpr int32_t PromptZone_C_MsgId_RotationOff = 207;
constexpr int32_t PromptZone_C_MsgType_Checkpoint = 110;
constexpr int32_t PromptZone_C_MsgType_FirstUseDone = 111;
constexpr int32_t PromptZone_C_Msg_PlayerMove = 241;
// The game-state flag the first-use box was shown under.
constexpr int32_t PromptZone_C_FirstUseFlag = 0x1000;

// Entries of the menus' text bank the zone shows.
constexpr int32_t PromptZone_C_TextQuestion = 16;
constexpr int32_t PromptZone_C_TextYes = 12;
constexpr int32_t PromptZone_C_TextNo = 11;
constexpr int32_t PromptZone_C_TextFirstUse = 18;

// Texts the zone's own functions carry: the question's third choice, the
// first-use box's choices, and the movie of the hidden input (a plain name
// inside the movie folder).
constexpr const char* PromptZone_C_QuestionExtra = "-";
constexpr const char* PromptZone_C_FirstUseChoices[3] = {"OK", "-", "-"};
constexpr const char* PromptZone_C_HiddenMovie = "Extra_01.int";

extern const AI_tdst_ModelLayout PromptZone_gst_Layout;

// Message track: relays the rotator's angle messages.
int32_t PromptZone_trk_RotationRelay();
// Puts the check on track 2.
int32_t PromptZone_trk_StartCheck();
// Track 2 functions.
int32_t PromptZone_trk_Check();
int32_t PromptZone_trk_AfterYes();
int32_t PromptZone_trk_AfterNo();
int32_t PromptZone_trk_Answer();
int32_t PromptZone_trk_WaitPartner();
int32_t PromptZone_trk_FirstUseBox();
