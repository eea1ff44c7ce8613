#pragma once
// Small models that wire level objects together: the two-input AND gate,
// the event-track sequence, the hit relay (destroyed with its neighbours),
// the proximity fader (lights up near the hero carrying a given weapon),
// the registration functions of registry type 13, the curve display, and
// the shared procedure that plays an object's event to the registry's
// listeners. Object references are 32-bit engine words (0, 1, 2 or an
// address). Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ AND gate
constexpr uint32_t IO_AndGate_C_Key_trk_Messages = 0x32001310u;
constexpr uint32_t IO_AndGate_C_Key_trk_Init = 0x32001315u;
constexpr uint32_t IO_AndGate_C_Key_trk_Start = 0x32001317u;
constexpr uint32_t IO_AndGate_C_Key_fn_Remove = 0x32001319u;

// clang-format off
constexpr int32_t IO_AndGate_mi_Output = 0x00;
constexpr int32_t IO_AndGate_mi_Input0 = 0x08;      // 8 on, 1 off
constexpr int32_t IO_AndGate_mi_Input1 = 0x0C;
constexpr int32_t IO_AndGate_mi_OnKind0 = 0x14;     // 0 type 110, 1 type 111, 2 id 206, 3 id 207
constexpr int32_t IO_AndGate_mi_OnKind1 = 0x18;
constexpr int32_t IO_AndGate_mi_OffKind0 = 0x20;
constexpr int32_t IO_AndGate_mi_OffKind1 = 0x24;
constexpr int32_t IO_AndGate_mo_Input0 = 0x2C;
constexpr int32_t IO_AndGate_mo_Input1 = 0x30;
constexpr int32_t IO_AndGate_mi_OneShot = 0x34;
constexpr int32_t IO_AndGate_mo_Output0 = 0x3C;
constexpr int32_t IO_AndGate_mo_Output1 = 0x40;
constexpr int32_t IO_AndGate_mk_owner = 0x44;
constexpr uint32_t IO_AndGate_C_BufferSize = 0x48;
// clang-format on

constexpr int32_t IO_AndGate_C_On = 8;
constexpr int32_t IO_AndGate_C_Off = 1;

extern const AI_tdst_ModelLayout IO_AndGate_gst_Layout;
extern const char* const IO_AndGate_sz_NoOwner;

int32_t IO_AndGate_trk_Messages();
int32_t IO_AndGate_trk_Init();
int32_t IO_AndGate_trk_Start();
int32_t IO_AndGate_fn_Remove();

// ------------------------------------------------------------ track sequence
constexpr uint32_t IO_TrackSequence_C_Key_trk_Check = 0x01000010u;
constexpr uint32_t IO_TrackSequence_C_Key_trk_LoadAndStart = 0x01000011u;
constexpr uint32_t IO_TrackSequence_C_Key_trk_Sequence = 0x01000022u;
constexpr uint32_t IO_TrackSequence_C_Key_trk_Messages = 0x01000012u;
// Run on type 7 id 5; the data gives its body, when it gives one.
constexpr uint32_t IO_TrackSequence_C_Key_OnRelease = 0x0100000Fu;

// clang-format off
constexpr int32_t IO_TrackSequence_mi_Step = 0x00;     // 6 start, 16 playing, 8 finishing
constexpr int32_t IO_TrackSequence_mi_State = 0x04;    // 6 ready, 8 done
constexpr int32_t IO_TrackSequence_mo_Told0 = 0x0C;
constexpr int32_t IO_TrackSequence_mo_Told1 = 0x10;
constexpr int32_t IO_TrackSequence_mi_TwoTracks = 0x14; // int [1][5], two dimension words first
constexpr int32_t IO_TrackSequence_mi_TwoTracks_Data = 0x1C;
constexpr int32_t IO_TrackSequence_mo_Objects = 0x48;  // 5 words
constexpr int32_t IO_TrackSequence_mk_owner = 0x5C;
constexpr uint32_t IO_TrackSequence_C_BufferSize = 0x60;
// clang-format on

constexpr int32_t IO_TrackSequence_C_Objects = 5;

extern const AI_tdst_ModelLayout IO_TrackSequence_gst_Layout;

int32_t IO_TrackSequence_trk_Check();
int32_t IO_TrackSequence_trk_LoadAndStart();
int32_t IO_TrackSequence_trk_Sequence();
int32_t IO_TrackSequence_trk_Messages();

// ---------------------------------------------------------------- hit relay
constexpr uint32_t IO_HitRelay_C_Key_trk_Messages = 0x33001182u;

// clang-format off
constexpr int32_t IO_HitRelay_mi_State = 0x00;            // 0..3 intact, 4 destroyed
constexpr int32_t IO_HitRelay_mo_Neighbours = 0x04;       // object [4][2], two dimension words first
constexpr int32_t IO_HitRelay_mo_Neighbours_Data = 0x0C;
constexpr int32_t IO_HitRelay_mi_Actions = 0x44;          // int [4], dimension word first
constexpr int32_t IO_HitRelay_mi_Actions_Data = 0x48;
constexpr uint32_t IO_HitRelay_C_BufferSize = 0x58;
// clang-format on

constexpr int32_t IO_HitRelay_C_Destroyed = 4;

extern const AI_tdst_ModelLayout IO_HitRelay_gst_Layout;

// Destroys the relay and, in turn, its neighbours; a destroyed relay ignores it.
void IO_HitRelay_fn_Destroy(OBJ_tdst_GameObject* relay);
int32_t IO_HitRelay_trk_Messages();

// --------------------------------------------------------- proximity fader
constexpr uint32_t IO_ProximityFader_C_Key_trk_Fade = 0x33000FFAu;
constexpr uint32_t IO_ProximityFader_C_Key_trk_Wait = 0x33000FFDu;
constexpr uint32_t IO_ProximityFader_C_Key_trk_CopyVisual = 0x33001003u;

constexpr int32_t IO_ProximityFader_mi_Weapon = 0x00;
constexpr uint32_t IO_ProximityFader_C_BufferSize = 0x04;

extern const AI_tdst_ModelLayout IO_ProximityFader_gst_Layout;

// The fader's value for a squared distance: 255 at 4 or less, 0 at 100 or more.
int32_t IO_ProximityFader_iValue(float squared_distance);
// Tests may watch the values the fader gives its layer.
extern void (*IO_ProximityFader_gpfn_ValueWatch)(OBJ_tdst_GameObject* fader, int32_t value);

int32_t IO_ProximityFader_trk_Fade();
int32_t IO_ProximityFader_trk_Wait();
int32_t IO_ProximityFader_trk_CopyVisual();

// ------------------------------------------------------ registry type 13
constexpr uint32_t RegistryMarker_C_Key_trk_Add = 0x0A0004FEu;
constexpr uint32_t RegistryMarker_C_Key_trk_Remove = 0x3200288Cu;
constexpr int32_t RegistryMarker_C_Type = 13;

// The id an object registers under, and plays its events with.
constexpr int32_t LevelObj_mi_EventId = 0x08;

constexpr uint32_t RegistryMarker_C_BufferSize = 0x0C;
extern const AI_tdst_ModelLayout RegistryMarker_gst_Layout;

int32_t RegistryMarker_trk_Add();
int32_t RegistryMarker_trk_Remove();

// ------------------------------------------------------------ curve display
constexpr uint32_t CurveDisplay_C_Key_trk_Init = 0x0A000443u;
constexpr uint32_t CurveDisplay_C_Key_trk_Draw = 0x0A000447u;

// clang-format off
constexpr int32_t CurveDisplay_mv_Control0 = 0x00;
constexpr int32_t CurveDisplay_mv_Control1 = 0x0C;
constexpr int32_t CurveDisplay_mv_Control2 = 0x18;
constexpr int32_t CurveDisplay_mi_Shown = 0x28;
constexpr uint32_t CurveDisplay_C_BufferSize = 0x2C;
// clang-format on

extern const AI_tdst_ModelLayout CurveDisplay_gst_Layout;

int32_t CurveDisplay_trk_Init();
int32_t CurveDisplay_trk_Draw();
