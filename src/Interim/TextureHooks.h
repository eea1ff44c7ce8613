#pragma once
// Interim stand-ins for what the texture module uses of its neighbours: the
// first layer's texture of a material (the materials issue).

#include <cstdint>

struct GraphicObject;
// The texture index of a single material's first layer, -1 for none.
int16_t MTL_GetFirstLayerTexture(GraphicObject* material);

// ------------------------------------------------------------------ test support
void Interim_MTL_SetFirstLayerTexture(GraphicObject* material, int16_t texture);
