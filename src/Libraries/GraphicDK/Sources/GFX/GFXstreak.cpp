// Streak (type 8): joins a point to where its camera-space position of the
// previous frame lies in the world now, so camera motion leaves a trail.

#include <cstring>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCtimer.h"

namespace {

// Compares the bits of x with a reserved pattern, so no separate flag is needed and no float
// comparison is involved.
bool HasPrevious(const StreakEffect* s) {
    uint32_t first;
    std::memcpy(&first, &s->st_PrevCam.x, sizeof first);
    return first != GFX_C_StreakNoPrevious;
}

}  // namespace

void* GFX_CreateStreak() {
    auto* s = OBJ_New<StreakEffect>();
    s->f_Time = 1.0f;
    s->f_Width = 1.0f;
    s->ul_Color = 0xFFFFFFFFu;
    const uint32_t none = GFX_C_StreakNoPrevious;
    // Marks the position as unset, so the first render only records it.
    std::memcpy(&s->st_PrevCam.x, &none, sizeof none);
    return s;
}

// Returns false once the time has run out or the recorded point lay behind the camera, otherwise
// true, even when nothing is drawn.
bool GFX_RenderStreak(StreakEffect* s) {
    s->f_Time -= TIM_gf_FrameTime;
    if (s->f_Time < 0.0f) return false;
    const DisplayRecord* d = CurrentDisplay;
    if (!d) return true;
    const DisplayCamera& cam = d->st_Camera;
    // The first frame has nothing to join to: it stores the camera-space position and draws
    // nothing.
    if (!HasPrevious(s)) {
        MATH_TransformVertex(&s->st_PrevCam, &cam.st_ViewMatrix, &s->st_Pos);
        return true;
    }
    if (s->st_PrevCam.z < 0.0f) return false;
    MATH_tdst_Vector P, dir;
    // Last frame's camera-space point goes through today's camera matrix. With a still camera and
    // point, P falls on the point itself.
    MATH_TransformVertex(&P, &cam.st_Matrix, &s->st_PrevCam);
    const MATH_tdst_Vector A = s->st_Pos;
    MATH_SubVector(&dir, &A, &P);
    // Overwritten only now, since P had to be derived from the old value first.
    MATH_TransformVertex(&s->st_PrevCam, &cam.st_ViewMatrix, &A);

    GFX_InitTempMesh(4, 4, 2, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return true;
    GFX_SetQuadUVsAndTriangles(m);
    const MATH_tdst_Vector eye = cam.st_Matrix.T;
    MATH_tdst_Vector view, side;
    MATH_SubVector(&view, &A, &eye);
    // Perpendicular to both the trail and the line from the eye, so the strip turns its flat side
    // to the viewer.
    MATH_CrossProduct(&side, &dir, &view);
    MATH_NormalizeVector(&side, &side);
    // Half the width goes to either side of the line.
    MATH_ScaleEqualVector(&side, s->f_Width / 2.0f);
    MATH_AddVector(&m->dst_Point[0], &A, &side);
    MATH_AddVector(&m->dst_Point[1], &P, &side);
    MATH_SubVector(&m->dst_Point[2], &P, &side);
    MATH_SubVector(&m->dst_Point[3], &A, &side);
    uint32_t* colors = GFX_TempColors();
    for (int k = 0; k < 4; ++k) colors[k] = s->ul_Color;
    GFX_DrawTempMeshFlat();
    return true;
}
