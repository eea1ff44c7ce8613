#pragma once
// The world display pass: run by the display callback of every frame between
// the display's frame brackets, for every view of the world shown on that
// display. Main thread only.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

struct WOR_tdst_World;
struct WOR_tdst_View;
struct OBJ_tdst_GameObject;

constexpr uint32_t WOR_C_MaxFogVolumes = 16;

// Fog volumes of the view being drawn, rebuilt for every view.
extern uint32_t WOR_gi_FogVolumeCount;
// Index of the volume whose fog applies to the camera, -1 for none.
extern int32_t WOR_gi_CurrentFogVolume;
extern OBJ_tdst_GameObject* WOR_gapst_FogVolumes[WOR_C_MaxFogVolumes];
extern DSP_tdst_FogRecord WOR_gast_FogRecords[WOR_C_MaxFogVolumes];

void WOR_DisplayWorld(WOR_tdst_World* world, DisplayRecord* display);
// Places the current display's camera for a view.
void WOR_SetCameraFromView(WOR_tdst_View* view);
// Display level 1..255 from the share of the screen the object's bounding
// volume covers at the squared distance; 255 at distance 0 or without a
// current display.
uint8_t WOR_ComputeLOD(OBJ_tdst_GameObject* object, WOR_tdst_View* view, float squared_distance);
// Gives the objects of the visible list their display levels.
void WOR_ComputeVisibility(WOR_tdst_World* world, DisplayRecord* display);
void WOR_DrawVisibleObjects(WOR_tdst_World* world, DisplayRecord* display);
