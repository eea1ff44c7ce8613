// Helpers shared by the world-space band effects: the camera position, the
// camera-facing side of a band, the owner's level of detail and the quad.

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

MATH_tdst_Vector GFX_CameraPosition() {
    return CurrentDisplay ? CurrentDisplay->st_Camera.st_Matrix.T : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

// With a (0,0,0), b (10,0,0) and the camera at (5,-5,0), s is 50 / 100 = 0.5, the closest point k
// is (5,0,0) and the side comes out along z, at right angles to both the band and the view.
MATH_tdst_Vector GFX_BandSide(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, const MATH_tdst_Vector& fallback,
                              float half_width) {
    const MATH_tdst_Vector cam = GFX_CameraPosition();
    MATH_tdst_Vector d, to_cam;
    MATH_SubVector(&d, &b, &a);
    MATH_SubVector(&to_cam, &cam, &a);
    const float dd = MATH_fDotProduct(&d, &d);
    // A band without length has dd 0. Leaving s at 0 avoids the division, and the null cross
    // product below then picks the fallback.
    const float s = dd != 0.0f ? MATH_fDotProduct(&d, &to_cam) / dd : 0.0f;
    MATH_tdst_Vector k;
    if (s < 0.0f) {
        k = a;
    } else if (s > 1.0f) {
        k = b;
    } else {
        MATH_AddScaleVector(&k, &a, &d, s);
    }
    MATH_tdst_Vector v, side;
    MATH_SubVector(&v, &k, &cam);
    MATH_CrossProduct(&side, &d, &v);
    // The cross product is also null when the camera lies on the band's own line. The fallback is
    // not normalised, so its length multiplies half_width.
    if (MATH_IsNullVector(&side)) {
        side = fallback;
    } else {
        MATH_NormalizeVector(&side, &side);
    }
    MATH_ScaleEqualVector(&side, half_width);
    return side;
}

bool GFX_OwnerShown() {
    const OBJ_tdst_GameObject* owner = GFX_gpst_CurrentEffect ? GFX_gpst_CurrentEffect->pst_Owner : nullptr;
    return !owner || owner->uc_LOD != 0;
}

void GFX_SetQuadUVsAndTriangles(MeshRecord* m) {
    static const float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        m->dst_UV[k][0] = kUV[k][0];
        m->dst_UV[k][1] = kUV[k][1];
    }
    // The mesh must already have element 0 with room for two triangles, and four UV pairs.
    MeshTriangle* t = m->dst_Element[0].dst_Triangle;
    t[0] = {{0, 1, 2}, {0, 1, 2}, 0};
    t[1] = {{2, 3, 0}, {2, 3, 0}, 0};
}
