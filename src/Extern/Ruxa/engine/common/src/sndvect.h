#pragma once
// Vectors of three 16.16 values and the table arctangent. Pure; no locks.

#include "sndtypes.h"

struct SND_tdst_Vector {
    SndReal x, y, z;
};

// (x >> 8)^2 + (y >> 8)^2 + (z >> 8)^2: the squared length, no root.
SndReal SND_fn_rNormeVectorSnd(const SND_tdst_Vector* v);
// max(m, |z|) + min(m, |z|) / 2 with m = max(|x|, |y|) + min(|x|, |y|) / 2.
SndReal SND_fn_rPseudoNormeVectorSnd(const SND_tdst_Vector* v);
SndReal SND_fn_rScalaireVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v);
SndReal SND_fn_rPseudoScalaireNormeVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v);
void SND_fn_vProduitVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v, SND_tdst_Vector* out);
// The angle of a tangent in turns, to the whole degree, with the sign of x.
float SND_fn_fTableAtanTurns(float x);
