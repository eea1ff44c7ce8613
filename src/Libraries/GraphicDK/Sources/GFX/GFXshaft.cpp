// Shaft (type 21): a quad standing at a point along an axis that stretches
// along the axis as the line of sight lines up with it.

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// The position and axis come from the owner: without one there is nothing
// to stand the shaft on, and the creation is refused.
void* GFX_CreateShaft(OBJ_tdst_GameObject* owner) {
    if (!owner || !owner->pst_Matrices) return nullptr;
    const MATH_tdst_Matrix& mat = owner->pst_Matrices[0];
    auto* s = OBJ_New<ShaftEffect>();
    s->st_Pos = mat.T;
    s->st_Axis = {-mat.Jx, -mat.Jy, -mat.Jz};
    s->f_Width = 1.0f;
    s->f_MaxFactor = 0.8f;
    s->ul_Color = 0xFFFFFFFFu;
    return s;
}

bool GFX_RenderShaft(ShaftEffect* s) {
    const OBJ_tdst_GameObject* owner = GFX_gpst_CurrentEffect ? GFX_gpst_CurrentEffect->pst_Owner : nullptr;
    if (!owner || !owner->uc_LOD) return true;
    const MATH_tdst_Vector cam = GFX_CameraPosition();
    MATH_tdst_Vector v, S, T, W, C;
    MATH_SubVector(&v, &s->st_Pos, &cam);
    MATH_NormalizeVector(&v, &v);
    MATH_CrossProduct(&S, &s->st_Axis, &v);
    MATH_NormalizeVector(&S, &S);
    MATH_ScaleEqualVector(&S, s->f_Width);
    MATH_CrossProduct(&T, &s->st_Axis, &S);
    MATH_NegVector(&W, &T);
    float g = MATH_fDotProduct(&v, &s->st_Axis) + 1.0f;
    if (g > s->f_MaxFactor) g = s->f_MaxFactor;
    MATH_AddScaleVector(&C, &s->st_Pos, &s->st_Axis, g * s->f_Length);
    if (MATH_fDotProduct(&T, &v) > 0.0f) {
        MATH_AddScaleVector(&T, &T, &s->st_Axis, g * s->f_Width);
        MATH_AddScaleVector(&W, &W, &s->st_Axis, -g * s->f_Length);
    } else {
        MATH_AddScaleVector(&W, &W, &s->st_Axis, g * s->f_Width);
        MATH_AddScaleVector(&T, &T, &s->st_Axis, -g * s->f_Length);
    }
    GFX_InitTempMesh(4, 4, 2, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return true;
    GFX_SetQuadUVsAndTriangles(m);
    MATH_AddVector(&m->dst_Point[0], &C, &S);
    MATH_AddVector(&m->dst_Point[1], &C, &T);
    MATH_SubVector(&m->dst_Point[2], &C, &S);
    MATH_AddVector(&m->dst_Point[3], &C, &W);
    uint32_t* colors = GFX_TempColors();
    for (int k = 0; k < 4; ++k) colors[k] = s->ul_Color;
    GFX_DrawTempMeshFlat();
    return true;
}
