#pragma once
// A stand for trying out the companion's moves at a row of nine stations.
// While switched on it hides the hero and four level objects, keeps the
// hero on the companion's spot, and lets the first pad pick a station and
// send her through it: put at its start place, she walks to its destination
// or, at stations 3 to 6, to an interaction object. No event channel: it
// takes no event messages.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

constexpr uint32_t NalithStations_C_Key_trk_Main = 0x64001DB5u;
constexpr uint32_t NalithStations_C_Key_trk_Start = 0x64001DB8u;

constexpr int32_t NalithStations_C_Interactions = 4;
constexpr int32_t NalithStations_C_Stations = 9;
constexpr int32_t NalithStations_mo_Interactions = 0;  // object[4]; its dimension word is the first word
constexpr int32_t NalithStations_mo_Interactions_Data = 4;
constexpr int32_t NalithStations_mi_Active = 20;
constexpr int32_t NalithStations_mi_Station = 24;
constexpr int32_t NalithStations_mo_StationPlaces = 28;  // object[18]: start, destination per station
constexpr int32_t NalithStations_mo_StationPlaces_Data = 32;
constexpr int32_t NalithStations_mo_Tarvo = 104;
constexpr int32_t NalithStations_mo_Nalith = 108;
constexpr uint32_t NalithStations_C_BufferSize = 112;

// The level objects the stand hides while it runs.
constexpr uint32_t NalithStations_C_HiddenKeys[] = {0x130033FDu, 0x057CC800u, 0x3F000E2Fu, 0x2E010F40u};

extern const AI_tdst_ModelLayout NalithStations_gst_Layout;

// The companion put at station i's start place, facing +x.
void NalithStations_fn_PlaceAtStation(OBJ_tdst_GameObject* stand, int32_t i);
// The same, then sent on: to interaction object i - 3 at stations 3 to 6,
// else to the station's destination.
void NalithStations_fn_RunStation(OBJ_tdst_GameObject* stand, int32_t i);

int32_t NalithStations_trk_Main();
int32_t NalithStations_trk_Start();
