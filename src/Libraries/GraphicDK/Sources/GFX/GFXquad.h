#pragma once
// Triangle helpers of the effect types that fill the temporary mesh.

#include <cstdint>

#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"

// A triangle whose UV indices are its point indices.
inline void GFX_SetTriangle(MeshTriangle* t, int32_t a, int32_t b, int32_t c) {
    *t = {};
    t->auw_Index[0] = t->auw_UV[0] = static_cast<uint16_t>(a);
    t->auw_Index[1] = t->auw_UV[1] = static_cast<uint16_t>(b);
    t->auw_Index[2] = t->auw_UV[2] = static_cast<uint16_t>(c);
}
