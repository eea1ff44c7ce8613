#pragma once
// Interim stand-ins for what the texture module uses of its neighbours: the
// procedural kinds' create and the animated-texture release (the
// moving-pictures issue), and the first layer's texture of a material (the
// materials issue).

#include <cstdint>

struct GraphicObject;

// The procedural kind's create: state for (kind data, length, width,
// height) as an engine address; 0 for no state.
uint32_t TEX_ProcKindCreate(uint16_t kind, const uint8_t* data, uint32_t length, uint16_t width,
                            uint16_t height);
// Releases an animated texture's record and its frame textures.
void TEX_AnimatedRelease(int16_t index);
// The texture index of a single material's first layer, -1 for none.
int16_t MTL_GetFirstLayerTexture(GraphicObject* material);

// ------------------------------------------------------------------ test support
void Interim_MTL_SetFirstLayerTexture(GraphicObject* material, int16_t texture);
