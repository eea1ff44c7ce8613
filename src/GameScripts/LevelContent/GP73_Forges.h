#pragma once
// The forge pipe puzzle: a flow shown by particle generators runs from a
// source through four dials of four positions each; only the furthest
// segment the flow reaches is lit. A dial starting to turn cuts the flow
// back to it and lights, for a moment, its own pipes for the position it
// leaves; when the last turning dial stops the flow is worked out again.
// Positions 2, 4, 3, 1 reach the last segment: the dials are switched off
// and two objects on. Object slots hold 32-bit engine words. Procedures take
// the puzzle's object first. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Keys of the functions (entries 228-230).
constexpr uint32_t GP73_Forges_C_Key_trk_ClearTimedPipes = 0x700001D9u;
constexpr uint32_t GP73_Forges_C_Key_trk_Init = 0x70000176u;
constexpr uint32_t GP73_Forges_C_Key_trk_Messages = 0x70000177u;

// clang-format off
constexpr int32_t GP73_Forges_mo_Segment3 = 0x00;
constexpr int32_t GP73_Forges_mo_Chain = 0x08;            // 9 words, segment s at + 4 s
constexpr int32_t GP73_Forges_mf_LastTurnStart = 0x2C;
constexpr int32_t GP73_Forges_mo_Segment0 = 0x30;
constexpr int32_t GP73_Forges_mo_Segment1 = 0x34;
constexpr int32_t GP73_Forges_mi_Lit = 0x38;
constexpr int32_t GP73_Forges_mo_SolvedA = 0x3C;
constexpr int32_t GP73_Forges_mi_Position = 0x44;         // 4 words, dial d at + 4 d
constexpr int32_t GP73_Forges_mo_Pipe0 = 0x54;
constexpr int32_t GP73_Forges_mo_Turning0 = 0x58;
constexpr int32_t GP73_Forges_mo_Pipe1 = 0x5C;
constexpr int32_t GP73_Forges_mi_Solution = 0x64;         // 4 words: 2, 4, 3, 1
constexpr int32_t GP73_Forges_mo_TimedPipes = 0x78;       // 10 words
constexpr int32_t GP73_Forges_mo_Turning1 = 0xA0;
constexpr int32_t GP73_Forges_mo_Segment2 = 0xA4;
constexpr int32_t GP73_Forges_mo_Pipe2 = 0xA8;
constexpr int32_t GP73_Forges_mo_Turning2 = 0xAC;
constexpr int32_t GP73_Forges_mo_Segment4 = 0xB0;
constexpr int32_t GP73_Forges_mo_Pipe3 = 0xB4;
constexpr int32_t GP73_Forges_mo_Turning3 = 0xB8;
constexpr int32_t GP73_Forges_mo_Segment6 = 0xBC;
constexpr int32_t GP73_Forges_mo_Segment8 = 0xC0;
constexpr int32_t GP73_Forges_mi_TurnsRunning = 0xC4;
constexpr int32_t GP73_Forges_mo_SolvedB = 0xC8;
constexpr int32_t GP73_Forges_mo_Dial0 = 0xCC;
constexpr int32_t GP73_Forges_mo_Dial1 = 0xD0;
constexpr int32_t GP73_Forges_mo_Pipe3At1 = 0xD4;
constexpr int32_t GP73_Forges_mo_Dial2 = 0xD8;
constexpr int32_t GP73_Forges_mo_Pipe2At3 = 0xDC;
constexpr int32_t GP73_Forges_mi_PreviousPosition = 0xE4; // 4 words
constexpr int32_t GP73_Forges_mo_Dial3 = 0xF4;
constexpr int32_t GP73_Forges_mo_Pipe1At4 = 0xF8;
constexpr int32_t GP73_Forges_mo_Segment7 = 0xFC;
constexpr int32_t GP73_Forges_mo_Pipe0At2 = 0x100;
constexpr int32_t GP73_Forges_mo_Segment5 = 0x104;
constexpr uint32_t GP73_Forges_C_BufferSize = 0x108;
// clang-format on

constexpr int32_t GP73_Forges_C_Slots = 10;
constexpr int32_t GP73_Forges_C_Segments = 9;

extern const char* const GP73_Forges_sz_OutOfSpace;
extern const char* const GP73_Forges_sz_NullDestination;
extern const AI_tdst_ModelLayout GP73_Forges_gst_Layout;

// The segment the flow reaches with the positions p0..p3 (1..4), -1 when
// the flow stays where it is (p0 1 or 4); *solved 1 for the last segment.
int32_t GP73_Forges_iFlowSegment(const int32_t p[4], int32_t* solved);

void GP73_Forges_fn_SendMessage(OBJ_tdst_GameObject* forge, int32_t type, int32_t id, OBJ_tdst_GameObject* target);
void GP73_Forges_fn_OnDialMessage(OBJ_tdst_GameObject* forge, OBJ_tdst_GameObject* sender, int32_t id);
void GP73_Forges_fn_StepDial(OBJ_tdst_GameObject* forge, int32_t dial, int32_t id);
void GP73_Forges_fn_ShowTurnPipes(OBJ_tdst_GameObject* forge, int32_t dial);
void GP73_Forges_fn_UpdateFlow(OBJ_tdst_GameObject* forge);

int32_t GP73_Forges_trk_ClearTimedPipes();
int32_t GP73_Forges_trk_Init();
int32_t GP73_Forges_trk_Messages();
