#pragma once
// Interim stand-ins for the display's modifier passes, as the world and
// display code uses them.

#include <cstdint>

// ------------------------------------------------ the display's modifier passes
void MDF_Shadow_MarkTextures(uint8_t* table);
void MDF_Shadow_SubmitAll();
void MDF_FlushPendingList();
void MDF_WaterRipples_BeginFrame();
void MDF_DrawMotionTrails();
void MDF_NoiseEffect_DrawQueued();
