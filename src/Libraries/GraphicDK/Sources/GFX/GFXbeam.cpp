// Beam (type 1): a camera-facing band between two points, plain or with
// ends that taper to transparent over `f_Taper`.

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace {

// The mesh's colours become the object's own colour table for the draw.
void DrawWithOwnColors() {
    OBJ_tdst_Visual* v = GFX_gpst_TempObject ? GFX_gpst_TempObject->pst_Base->pst_Visual : nullptr;
    if (v) v->pul_Words = GFX_gpst_TempMesh->dul_PointColors;
    GFX_DrawTempMeshFlat();
    // Cleared so that the visual does not keep pointing at the temporary mesh's table after the
    // draw.
    if (v) v->pul_Words = nullptr;
}

void SetUV(MeshRecord* m, int i, float u, float v) {
    m->dst_UV[i][0] = u;
    m->dst_UV[i][1] = v;
}

}  // namespace

void* GFX_CreateBeam() {
    auto* b = OBJ_New<BeamEffect>();
    b->st_Start = {-10.0f, 0.0f, 0.0f};
    b->st_End = {10.0f, 10.0f, 0.0f};
    b->st_Side = {0.0f, 0.0f, 1.0f};
    b->f_HalfWidth = 0.1f;
    b->ul_Color = 0xFFFFFFFFu;
    return b;
}

void GFX_RenderBeam(BeamEffect* b) {
    if (b->f_Taper > 0.0f) {
        GFX_RenderTaperedBeam(b);
        return;
    }
    GFX_InitTempMesh(4, 4, 2, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return;
    const MATH_tdst_Vector side = GFX_BandSide(b->st_Start, b->st_End, b->st_Side, b->f_HalfWidth);
    // The corners run around the quad: start plus side, start minus, end minus, end plus. Both
    // triangles can therefore share the diagonal from 0 to 2.
    MATH_AddVector(&m->dst_Point[0], &b->st_Start, &side);
    MATH_SubVector(&m->dst_Point[1], &b->st_Start, &side);
    MATH_SubVector(&m->dst_Point[2], &b->st_End, &side);
    MATH_AddVector(&m->dst_Point[3], &b->st_End, &side);
    uint32_t* colors = GFX_TempColors();
    for (int k = 0; k < 4; ++k) colors[k] = b->ul_Color;
    SetUV(m, 0, 0, 0);
    SetUV(m, 1, 0, 1);
    SetUV(m, 2, 1, 1);
    SetUV(m, 3, 1, 0);
    MeshTriangle* t = m->dst_Element[0].dst_Triangle;
    t[0] = {{0, 1, 2}, {0, 1, 2}, 0};
    t[1] = {{2, 3, 0}, {2, 3, 0}, 0};
    DrawWithOwnColors();
}

void GFX_RenderTaperedBeam(BeamEffect* b) {
    GFX_InitTempMesh(8, 8, 6, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return;
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &b->st_End, &b->st_Start);
    // Coinciding ends leave here with nothing drawn, before the division by len below.
    if (MATH_IsNullVector(&d)) return;
    const MATH_tdst_Vector side = GFX_BandSide(b->st_Start, b->st_End, b->st_Side, b->f_HalfWidth);
    const float len = MATH_fNormVector(&d);
    float taper = b->f_Taper;
    float inner = len - 2.0f * taper;
    // Two tapers longer than the beam are shortened to meet in the middle. Length 10 with taper 2
    // leaves an inner part of 6; length 3 with taper 2 would leave -1, so inner becomes 0 and
    // taper 1.5.
    if (inner < 0.0f) {
        inner = 0.0f;
        taper = len / 2.0f;
    }
    MATH_tdst_Vector e, A, B;
    MATH_ScaleVector(&e, &d, taper / len);
    MATH_AddVector(&A, &b->st_Start, &e);
    MATH_SubVector(&B, &b->st_End, &e);
    MATH_tdst_Vector* p = m->dst_Point;
    MATH_AddVector(&p[0], &A, &side);
    MATH_SubVector(&p[1], &A, &side);
    MATH_SubVector(&p[2], &B, &side);
    MATH_AddVector(&p[3], &B, &side);
    MATH_AddVector(&p[4], &b->st_Start, &side);
    MATH_SubVector(&p[5], &b->st_Start, &side);
    MATH_SubVector(&p[6], &b->st_End, &side);
    MATH_AddVector(&p[7], &b->st_End, &side);
    uint32_t* colors = GFX_TempColors();
    // Points 0 to 3 bound the inner part and 4 to 7 lie at the beam's ends. The ends keep their
    // RGB but get a zero top byte, so only the alpha changes along a taper.
    for (int k = 0; k < 8; ++k) colors[k] = k < 4 ? b->ul_Color : b->ul_Color & 0x00FFFFFFu;
    // One unit of u covers 10 units of length, so the texture keeps its scale on beams of
    // different lengths: an inner part of 6 gives ua = 0.6.
    const float ua = inner / 10.0f, ub = taper / 10.0f;
    SetUV(m, 0, 0, 0);
    SetUV(m, 1, 0, 1);
    SetUV(m, 2, ua, 1);
    SetUV(m, 3, ua, 0);
    SetUV(m, 4, ub, 0);
    SetUV(m, 5, -ub, 1);
    SetUV(m, 6, ua + ub, 1);
    SetUV(m, 7, ua + ub, 0);
    // Two triangles each for the middle, the start taper and the end taper. Each point has its own
    // UV entry, so the same indices serve both.
    static const uint16_t kTris[6][3] = {{0, 1, 2}, {2, 3, 0}, {4, 5, 1}, {1, 0, 4}, {3, 2, 6}, {6, 7, 3}};
    MeshTriangle* t = m->dst_Element[0].dst_Triangle;
    for (int i = 0; i < 6; ++i) {
        t[i] = {{kTris[i][0], kTris[i][1], kTris[i][2]}, {kTris[i][0], kTris[i][1], kTris[i][2]}, 0};
    }
    DrawWithOwnColors();
}
