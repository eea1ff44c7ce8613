#pragma once
// The display record's life: module start-up and close, creation, window and
// world attachment, the frame brackets. Engine thread only (the world loader
// thread runs the texture pass while the main thread waits).

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

// Starts the graphics modules, once, from the engine's module start.
void DSP_InitModules();
void DSP_CloseModules();

// A new zeroed record with its initial values, matrix stack, light list and
// work buffer, all from the main game allocator (a failure throws).
DisplayRecord* DSP_CreateDisplayData();
// Frees a record and its parts; nothing for none. The current display
// becomes none.
void DSP_DestroyDisplayData(DisplayRecord* display);
// Fills the 24 driver slots with the renderer's entries; returns 1.
int32_t Xbox_FillDriverTable(DisplayRecord* display, void* unused);

// Attaches the game window once the driver's data exists: 1 when the driver
// accepted the window (the world is then attached again), else 0 with the
// world left detached.
int32_t DSP_SetWindow(DisplayRecord* display, void* window);
// Driver slot 2's status (1 when a re-attach keeps the device).
int32_t DSP_AttachWindow(DisplayRecord* display, void* window);
// Driver slot 3's status (1 while a re-attach is under way).
int32_t DSP_DetachWindow(DisplayRecord* display);

// 0 for no display, else 1; runs the texture pass when the texture list has
// new textures.
int32_t DSP_AttachWorld(DisplayRecord* display, WOR_tdst_World* world);
// Frees the display's procedural textures and forgets the world; returns 1.
int32_t DSP_DetachWorld(DisplayRecord* display);

void DSP_BeginFrame(DisplayRecord* display);
void DSP_EndFrame(DisplayRecord* display);

// The argument of driver request 37: the colours (engine order, width x
// height of them) that replace every texel of a texture. The size travels
// with the buffer so that the driver never reads past it.
struct DSP_tdst_TextureColors {
    const uint32_t* pul_Colors;
    int32_t l_Texture;
    uint16_t uw_Width, uw_Height;
};
constexpr uint32_t DSP_C_RequestTextureColors = 37;

// Driver slot 11 of the given display.
uint32_t DSP_DriverRequest(DisplayRecord* display, uint32_t request, uintptr_t parameter);

// The current display's debug line list: emptied; emptied and freed.
void DSP_ResetLineList();
void DSP_FreeLineList();

// The current display's object being drawn, its shadow flag, its frame counter
// (each does nothing, or answers 0, without a current display).
void DSP_SetCurrentObject(OBJ_tdst_GameObject* object);
void DSP_SetShadowFlag(int on);
uint32_t DSP_GetFrameCounter();
// The current display's work buffer uses its first colour array again.
void DSP_ResetWorkBufferColors();
// The two uploaded-texture counts of the display back to 0 (a new world list).
void DSP_ResetWorldTexturePass(DisplayRecord* display);
