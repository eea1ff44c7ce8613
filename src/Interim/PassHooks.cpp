#include "Interim/PassHooks.h"

#include <map>

#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"

namespace {

std::map<const OBJ_tdst_GameObject*, Interim_WaterSurface*>& Surfaces() {
    static std::map<const OBJ_tdst_GameObject*, Interim_WaterSurface*> surfaces;
    return surfaces;
}
std::map<const GraphicObject*, Interim_MeshParts*>& Meshes() {
    static std::map<const GraphicObject*, Interim_MeshParts*> meshes;
    return meshes;
}

}  // namespace

Interim_WaterSurface* MDF_Water_GetSurface(OBJ_tdst_GameObject* o) {
    auto it = Surfaces().find(o);
    return it == Surfaces().end() ? nullptr : it->second;
}

void Interim_SetWaterSurface(OBJ_tdst_GameObject* o, Interim_WaterSurface* surface) { Surfaces()[o] = surface; }

void MDF_Water_DrawSurface(OBJ_tdst_GameObject*, Interim_WaterSurface* s) {
    Interim_Trace("MDF_Water_DrawSurface");
    if (!s || !s->pst_Element || !s->dst_Points) return;
    Xbox_l_DrawElement(s->pst_Element, s->dst_Points, s->daf_UVs, 0);
}

float MDF_Halo_GetSize(void* halo, int which) {
    return halo ? static_cast<Interim_Halo*>(halo)->af_Size[which ? 1 : 0] : 0.0f;
}
float MDF_Halo_GetDepthOffset(void* halo) { return halo ? static_cast<Interim_Halo*>(halo)->f_DepthOffset : 0.0f; }
void MDF_Halo_SetCurrentSize(void* halo, float size) {
    if (halo) static_cast<Interim_Halo*>(halo)->f_CurrentSize = size;
}

void MDF_Halo_Draw(void* halo, float ratio) {
    auto* h = static_cast<Interim_Halo*>(halo);
    if (!h || !h->pst_Centre) return;
    h->f_LastRatio = ratio;
    ++h->l_Draws;
    // A square of the current size facing the camera: its corners along the
    // camera's own axes, drawn as one element in world space.
    static MATH_tdst_Vector points[4];
    static float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static PCElementTriangle triangles[2] = {{{0, 1, 2}, {0, 1, 2}, 0}, {{0, 2, 3}, {0, 2, 3}, 0}};
    static PCElement element{2, 0, triangles, nullptr, nullptr};
    MATH_tdst_Vector right{1, 0, 0}, up{0, 1, 0};
    if (CurrentDisplay) {
        const MATH_tdst_Matrix& cam = CurrentDisplay->st_Camera.st_Matrix;
        right = {cam.Ix, cam.Iy, cam.Iz};
        up = {cam.Jx, cam.Jy, cam.Jz};
    }
    const float r = h->f_CurrentSize / 2.0f;
    const MATH_tdst_Vector& c = *h->pst_Centre;
    const float sx[4] = {-r, r, r, -r}, sy[4] = {r, r, -r, -r};
    for (int i = 0; i < 4; ++i) {
        points[i].x = c.x + sx[i] * right.x + sy[i] * up.x;
        points[i].y = c.y + sx[i] * right.y + sy[i] * up.y;
        points[i].z = c.z + sx[i] * right.z + sy[i] * up.z;
    }
    MATH_tdst_Matrix identity;
    MATH_SetIdentityMatrix(&identity);
    Xbox_v_SetWorldMatrix(&identity);
    uint32_t colour = h->ul_Colour;
    const auto alpha = static_cast<uint32_t>(static_cast<float>(colour >> 24) * ratio);
    colour = (colour & 0x00FFFFFFu) | (alpha << 24);
    uint32_t* saved = nullptr;
    uint32_t saved_constant = 0;
    DSP_tdst_WorkBuffer* wb = CurrentDisplay ? CurrentDisplay->pst_WorkBuffer : nullptr;
    if (wb) {
        saved = wb->pul_VertexColors;
        saved_constant = wb->ul_ConstantColor;
        wb->pul_VertexColors = nullptr;
        wb->ul_ConstantColor = colour;
    }
    Xbox_l_DrawElement(&element, points, uvs, 4);
    if (wb) {
        wb->pul_VertexColors = saved;
        wb->ul_ConstantColor = saved_constant;
    }
}

uint32_t Interim_gul_ShadowColour = 0xFF808080u;
uint32_t MDF_Shadow_GetColour(void* shadow_data) { return shadow_data ? Interim_gul_ShadowColour : 0xFFFFFFFFu; }

Interim_MeshParts* MESH_GetParts(GraphicObject* mesh) {
    auto it = Meshes().find(mesh);
    return it == Meshes().end() ? nullptr : it->second;
}
void Interim_SetMeshParts(GraphicObject* mesh, Interim_MeshParts* parts) { Meshes()[mesh] = parts; }

bool Interim_gb_VolumesIntersect = true;
bool COL_IntersectBV(const float*, const MATH_tdst_Vector*, const float*, const MATH_tdst_Vector*) {
    return Interim_gb_VolumesIntersect;
}

void Interim_ClearPassHooks() {
    Surfaces().clear();
    Meshes().clear();
    Interim_gb_VolumesIntersect = true;
}
