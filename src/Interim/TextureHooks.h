#pragma once
// Interim stand-ins for what the texture module uses of its neighbours: the
// procedural kinds' create and the animated-texture release (the
// moving-pictures issue).

#include <cstdint>

struct GraphicObject;
struct DisplayRecord;
struct TEX_tdst_AnimFrame;

// The procedural kind's create: state for (kind data, length, width,
// height) as an engine address; 0 for no state.
uint32_t TEX_ProcKindCreate(uint16_t kind, const uint8_t* data, uint32_t length, uint16_t width,
                            uint16_t height);
// Releases an animated texture's record and its frame textures.
void TEX_AnimatedRelease(int16_t index);
// A procedural texture of the list, registered by the world texture pass.
void TEX_ProcAdd(int16_t index, uint16_t kind, uint16_t flags, uint32_t state);
// The pixel buffers of the registered procedural textures (end of the pass).
void TEX_ProcCreateResources(DisplayRecord* display);
// An animated texture's record takes its frames (an engine block it frees
// with the record); the entry shows frame 0's texture, or -1 without frames.
void TEX_AnimatedAdd(int16_t index, uint8_t count, uint16_t flags, TEX_tdst_AnimFrame* frames);

